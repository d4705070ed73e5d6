#pragma once
// The rounded cell fill of the side-panel sections (the sound section's source
// box, and the selectable cells of the moments, interactions and page view
// sections): ink when on, else the primary colour at 11 % under the pointer
// and 6 % otherwise.

#include "studio/widgets/Appearance.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace pellavo {

QColor panelCellFill(bool hover, bool on, Appearance appearance);
void paintPanelCell(QPainter& painter, const QRectF& box, bool hover, bool on, Appearance appearance);

// The fill as a widget that takes the whole space it is given.
class PanelCellBackground : public QWidget {
  Q_OBJECT
 public:
  explicit PanelCellBackground(QWidget* parent = nullptr);
  void setHover(bool hover);
  void setOn(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool hover_ = false;
  bool on_ = false;
};

}  // namespace pellavo
