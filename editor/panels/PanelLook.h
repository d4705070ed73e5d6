#pragma once
// The colours and the one painted button of the editor's side panels. Every
// colour is an opacity of white on the dark palette and of black on the light one.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo::panellook {

inline QColor ink(const PanelTones& p, double darkAlpha, double lightAlpha) {
  return p.dark() ? QColor::fromRgbF(1, 1, 1, float(darkAlpha)) : QColor::fromRgbF(0, 0, 0, float(lightAlpha));
}
inline QColor strong(const PanelTones& p) { return ink(p, 0.96, 0.90); }
inline QColor muted(const PanelTones& p) { return ink(p, 0.66, 0.62); }
inline QColor buttonFill(const PanelTones& p) { return ink(p, 0.085, 0.06); }
inline QColor rowFill(const PanelTones& p) { return ink(p, 0.045, 0.035); }
inline QColor hairline(const PanelTones& p) { return ink(p, 0.10, 0.11); }
inline QColor hint(const PanelTones& p) { return ink(p, 0.52, 0.58); }
inline QColor selectedPill(const PanelTones& p) { return p.dark() ? QColor::fromRgbF(1, 1, 1, 0.17f) : QColor(Qt::white); }
QColor warning(const PanelTones& p);

// A filled, rounded button with an optional leading symbol, a title and an
// optional trailing symbol; pressed it shrinks to 0.95.
class PanelButton final : public PressButton {
  Q_OBJECT
 public:
  struct Style {
    double height = 30;
    double radius = 7;
    double fontPx = 12;
    gfx::UiWeight weight = gfx::UiWeight::medium;
    double inset = 10;
    bool centred = true;
    bool filled = true;  // the button fill, else the row fill
    bool plate = true;   // false: no fill but the hover's
  };
  PanelButton(const QString& symbol, const QString& title, Style style, QWidget* parent = nullptr);
  void setPalette(const PanelTones& p);
  void setTrailingSymbol(const QString& symbol) { trailing_ = symbol; update(); }
  void setTimeText(const QString& text) { time_ = text; update(); }
  void setLeadingColor(std::optional<QColor> color) { leadingColor_ = color; update(); }
  // A drag of 4 points offers this text as a plain string instead of clicking.
  void setDragText(const QString& text) { dragText_ = text; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QString symbol_, title_, trailing_, time_, dragText_;
  std::optional<QPoint> press_;
  std::optional<QColor> leadingColor_;
  Style style_;
  PanelTones palette_;
};

}  // namespace pellavo::panellook
