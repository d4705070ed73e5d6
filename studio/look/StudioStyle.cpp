#include "studio/look/StudioStyle.h"

#include "platform/gfx/UiFont.h"
#include "studio/look/Palette.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace pellavo {

StudioStyle::StudioStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void StudioStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (widget->isWindow()) {
    widget->setProperty("pellavoStyledWindow", true);
    widget->setPalette(qtPalette(appearanceOf(widget)));
  }
}

int StudioStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent: return 10;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void applyStudioLook(QApplication& app) {
  app.setStyle(new StudioStyle);
  app.setFont(gfx::uiFont(13));
  StudioAppearance::shared();
}

}  // namespace pellavo
