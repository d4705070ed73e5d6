#pragma once
// A platform's mark on its coloured rounded tile; every measure is a fraction
// of the tile's edge, so the mark keeps its proportions at any size.

#include "platforms/account/Platform.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace pellavo {

// The tile's fill where it is one colour; Instagram's gradient is drawn by drawPlatformGlyph.
QColor platformTileColor(Platform platform);
// Black tiles (X, TikTok) get a faint white edge so they do not vanish on dark panels.
bool platformTileHasEdge(Platform platform);
void drawPlatformGlyph(QPainter& painter, const QRectF& box, Platform platform);

class PlatformGlyph : public QWidget {
  Q_OBJECT
 public:
  PlatformGlyph(Platform platform, double size, QWidget* parent = nullptr);
  Platform platform() const { return platform_; }
  void setPlatform(Platform platform);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Platform platform_;
  double size_;
};

}  // namespace pellavo
