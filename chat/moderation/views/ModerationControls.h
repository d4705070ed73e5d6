#pragma once
// Small painted controls of the moderation views (internal to them): a button
// that shows one symbol, and the platforms' brand symbols.

#include "platforms/account/Platform.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "platform/gfx/UiFont.h"

#include <functional>

namespace pellavo {

// The brand symbol of a platform that can carry chat; empty for the others.
QString platformSymbol(Platform platform);

class SymbolButton : public PressButton {
  Q_OBJECT
 public:
  // `look` gives the symbol, its colour and its opacity when drawn.
  struct Look {
    QString symbol;
    QColor colour;
    double opacity = 1;
  };
  SymbolButton(QSize size, double symbolPx, std::function<Look(Appearance)> look, double pressScale = 0.95,
               QWidget* parent = nullptr);
  QSize sizeHint() const override { return size_; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QSize size_;
  double px_;
  std::function<Look(Appearance)> look_;
};

}  // namespace pellavo
