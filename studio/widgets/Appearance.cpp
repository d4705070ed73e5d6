/*
 * Keeps the application's look and motion preference in step with the desktop's settings and works
 * out the look of a single widget. Values arrive through readAll() or onSettingChanged() and pass
 * through setters that act on real changes alone. A new look is stored first, then palettes and
 * windows are refreshed, then the signal goes out. Looks of single windows and widgets are kept as
 * dynamic properties on them, which appearanceOf() reads each time it is asked.
 */
#include "studio/widgets/Appearance.h"

#include "studio/widgets/Palette.h"

#include <QApplication>
#include <QWidget>

namespace pellavo {
namespace {

const char* const kWindowAppearance = "pellavoAppearance";
const char* const kGroundAppearance = "pellavoGroundAppearance";
// Set by the studio style on the windows whose QPalette it gives.
const char* const kStyledWindow = "pellavoStyledWindow";
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");

// Windows without the studio style's mark keep their palette and are just repainted.
void refresh(QWidget* window) {
  if (window->property(kStyledWindow).toBool()) window->setPalette(qtPalette(appearanceOf(window)));
  window->update();
}

void refreshAll() {
  if (!qApp) return;
  applyApplicationPalette();
  for (QWidget* window : QApplication::topLevelWidgets()) refresh(window);
}

}  // namespace

StudioAppearance& StudioAppearance::shared() {
  static StudioAppearance* instance = [] {
    auto* made = new StudioAppearance;
    made->setSource(makeDesktopPortalSettings());
    return made;
  }();
  return *instance;
}

void StudioAppearance::setSource(std::unique_ptr<PortalSettings> source) {
  source_ = std::move(source);
  // Connected before the first read, so a change announced in between is not lost. The old source
  // is destroyed by the assignment above, and its connection goes with it.
  if (source_)
    connect(source_.get(), &PortalSettings::settingChanged, this, &StudioAppearance::onSettingChanged);
  readAll();
}

// Light needs a value that converts to the number 2. A missing value, one that does not convert
// and other numbers all give dark.
Appearance StudioAppearance::fromColorScheme(const std::optional<QVariant>& value) {
  if (!value) return Appearance::dark;
  bool ok = false;
  const uint scheme = value->toUInt(&ok);
  return ok && scheme == 2 ? Appearance::light : Appearance::dark;
}

void StudioAppearance::readAll() {
  setAppearance(fromColorScheme(source_ ? source_->read(kAppearanceGroup, QStringLiteral("color-scheme")) : std::nullopt));
  const auto animations = source_ ? source_->read(kInterfaceGroup, QStringLiteral("enable-animations")) : std::nullopt;
  // Motion is reduced on a clear boolean false; a missing answer or another type leaves animations
  // on.
  setReduceMotion(animations && animations->typeId() == QMetaType::Bool && !animations->toBool());
}

// Unlike readAll(), a notice whose animation value is not a boolean is ignored, and the last
// preference stays.
void StudioAppearance::onSettingChanged(const QString& group, const QString& key, const QVariant& value) {
  if (group == kAppearanceGroup && key == QLatin1String("color-scheme"))
    setAppearance(fromColorScheme(value));
  else if (group == kInterfaceGroup && key == QLatin1String("enable-animations") && value.typeId() == QMetaType::Bool)
    setReduceMotion(!value.toBool());
}

void StudioAppearance::setAppearance(Appearance appearance) {
  if (appearance == appearance_) return;
  // Stored before the refresh, because the palettes are made from this value. The signal comes
  // last, so listeners find the windows already updated.
  appearance_ = appearance;
  refreshAll();
  emit appearanceChanged(appearance);
}

void StudioAppearance::setReduceMotion(bool on) {
  if (on == reduceMotion_) return;
  reduceMotion_ = on;
  emit reduceMotionChanged(on);
}

void applyApplicationPalette() {
  // A widget with a style sheet takes the application's palette, not its
  // window's: it must be the look's too, or its text is drawn black on dark.
  if (qApp) QApplication::setPalette(qtPalette(StudioAppearance::shared().appearance()));
}

Appearance appearanceOf(const QWidget* widget) {
  if (widget) {
    // Just the widget's own property is read here; a ground set on its parent does not carry over.
    const QVariant ground = widget->property(kGroundAppearance);
    if (ground.isValid()) return ground.toString() == QLatin1String("light") ? Appearance::light : Appearance::dark;
  }
  const QWidget* window = widget ? widget->window() : nullptr;
  // A menu or a combo box's list is a window of its own with no look of its
  // own: it takes the look of the window it opened from.
  while (window && !window->property(kWindowAppearance).isValid() && window->parentWidget() &&
         (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
    window = window->parentWidget()->window();
  if (window) {
    const QVariant own = window->property(kWindowAppearance);
    if (own.isValid()) return own.toString() == QLatin1String("light") ? Appearance::light : Appearance::dark;
  }
  return StudioAppearance::shared().appearance();
}

void setGroundAppearance(QWidget* widget, std::optional<Appearance> appearance) {
  if (appearance)
    widget->setProperty(kGroundAppearance, *appearance == Appearance::light ? "light" : "dark");
  else
    widget->setProperty(kGroundAppearance, QVariant());
  widget->update();
}

void setWindowAppearance(QWidget* window, std::optional<Appearance> appearance) {
  // A widget inside the window may be passed too. The property must be set before refresh(), which
  // reads it back through appearanceOf().
  window = window->window();
  if (appearance)
    window->setProperty(kWindowAppearance, *appearance == Appearance::light ? "light" : "dark");
  else
    window->setProperty(kWindowAppearance, QVariant());
  refresh(window);
}

}  // namespace pellavo
