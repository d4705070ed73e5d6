#pragma once
// Fusion, dressed in the palette: every window gets the QPalette of its
// appearance, and the stock push buttons, combo boxes (and their lists),
// line edits, text boxes, spin boxes, check boxes, sliders, progress bars,
// scroll bars, menus and the menu bar are drawn flat in the studio's own
// shapes (the header button's capsule tint, the filled button for a default,
// the input well, the settings slider's groove and white knob, a raised menu
// surface with rounded hover tints, a thin capsule for scrolling), so a plain
// Qt control never shows a bevel or a gradient beside the custom-painted
// ones. No style sheets.

#include <QProxyStyle>

class QApplication;
class QPushButton;

namespace pellavo {

class StudioStyle : public QProxyStyle {
  Q_OBJECT
 public:
  StudioStyle();
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override;
};

// A push button whose action destroys or ends something: the studio style
// draws its words in the live red, moved as far as its ground needs to read.
void markDestructive(QPushButton* button);

// Installs the style and the interface font on the application, and follows
// the desktop's appearance from then on.
void applyStudioLook(QApplication& app);

// One studio style for a control that must keep the studio's shapes in its
// window's appearance whatever style the application runs (a painted list's
// own scroll bar, drawn headless too). It lives to the end of the process.
QStyle& studioStyle();

}  // namespace pellavo
