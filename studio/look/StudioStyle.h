#pragma once
// Fusion, dressed in the palette: every window gets the QPalette of its
// appearance so stock widgets (fields, combo boxes, sliders, push buttons,
// scroll areas) match the custom-painted controls. No style sheets.

#include <QProxyStyle>

class QApplication;

namespace pellavo {

class StudioStyle : public QProxyStyle {
  Q_OBJECT
 public:
  StudioStyle();
  void polish(QWidget* widget) override;
  using QProxyStyle::polish;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// Installs the style and the interface font on the application, and follows
// the desktop's appearance from then on.
void applyStudioLook(QApplication& app);

}  // namespace pellavo
