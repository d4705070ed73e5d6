#pragma once
// Dark or light: the appearance every palette colour resolves against.
// The application follows the desktop's colour-scheme preference, read from
// the desktop portal; a window may carry its own.

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo {

enum class Appearance { dark, light };

// Where the desktop's preferences come from. Tests inject their own answers.
class PortalSettings : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The value of `key` in `group`, or nothing when the portal has no answer.
  virtual std::optional<QVariant> read(const QString& group, const QString& key) = 0;
 signals:
  void settingChanged(const QString& group, const QString& key, const QVariant& value);
};

// The freedesktop portal's Settings interface on the session bus.
std::unique_ptr<PortalSettings> makeDesktopPortalSettings();

// The application's appearance and the reduce-motion preference.
class StudioAppearance : public QObject {
  Q_OBJECT
  Q_PROPERTY(Appearance appearance READ appearance NOTIFY appearanceChanged)
  Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
 public:
  // Process-wide: the desktop's appearance and motion preference are the process's, and every view follows the one answer.
  static StudioAppearance& shared();

  // Replaces where the preferences come from and reads them again.
  void setSource(std::unique_ptr<PortalSettings> source);

  Appearance appearance() const { return appearance_; }
  bool reduceMotion() const { return reduceMotion_; }
  // For tests and snapshots: fixes the application's appearance.
  void setAppearance(Appearance appearance);

  // Portal colour-scheme value → appearance: 1 dark, 2 light, else dark.
  static Appearance fromColorScheme(const std::optional<QVariant>& value);

 signals:
  void appearanceChanged(pellavo::Appearance appearance);
  void reduceMotionChanged(bool on);

 private:
  StudioAppearance() = default;
  void readAll();
  void onSettingChanged(const QString& group, const QString& key, const QVariant& value);
  void setReduceMotion(bool on);

  std::unique_ptr<PortalSettings> source_;
  Appearance appearance_ = Appearance::dark;
  bool reduceMotion_ = false;
};

// The appearance a widget draws in: its own ground's (below), else its
// top-level window's own, else the application's.
Appearance appearanceOf(const QWidget* widget);
// A control that stands on a dark picture in any look (a player's scrubber
// over its video) draws in the dark look; nothing gives it back to its window's.
void setGroundAppearance(QWidget* widget, std::optional<Appearance> appearance);
// Gives the application the QPalette of the desktop's look (followed on every
// change): the palette of widgets outside the studio style's windows.
void applyApplicationPalette();
// Gives a window its own appearance (nothing: follow the application) and repaints it.
void setWindowAppearance(QWidget* window, std::optional<Appearance> appearance);

}  // namespace pellavo

Q_DECLARE_METATYPE(pellavo::Appearance)
