#include "app/settings/SettingsServices.h"

#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"


namespace pellavo {

bool repairedRecently(const Defaults& defaults, const QDateTime& now) {
  std::optional<QDateTime> at;
  if (const auto seconds = defaults.number(QStringLiteral("vcam.repairedAt")))
    at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*seconds * 1000), Qt::UTC);
  else if (const auto text = defaults.string(QStringLiteral("vcam.repairedAt")))
    if (const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs); parsed.isValid()) at = parsed;
  if (!at) return false;
  const qint64 age = at->msecsTo(now);
  return age >= 0 && age < 1'800'000;
}

SecretGuardServices::SecretGuardServices(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}
bool SecretGuardServices::on() const { return defaults_.boolean(QStringLiteral("secretGuard.enabled")).value_or(false); }
bool SecretGuardServices::hard() const { return defaults_.boolean(QStringLiteral("secretGuard.strict")).value_or(false); }
QStringList SecretGuardServices::words() const {
  return defaults_.stringList(QStringLiteral("secretGuard.words")).value_or(QStringList{});
}

ScreenShareServices::ScreenShareServices(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}
bool ScreenShareServices::includeSelf() const {
  return defaults_.boolean(QStringLiteral("screen.includeSelf")).value_or(false);
}

CrashReportsServices::CrashReportsServices(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}
QString CrashReportsServices::mode() const {
  const QString stored = defaults_.string(QStringLiteral("diagnostics.mode")).value_or(QString());
  if (stored == QLatin1String("always") || stored == QLatin1String("never")) return stored;
  return QStringLiteral("ask");
}

SettingsServices::SettingsServices(Defaults& store)
    : defaults(&store),
      camera(std::make_shared<VirtualCameraSetupServices>()),
      microphone(std::make_shared<VirtualMicServices>()),
      activity(std::make_shared<StudioActivity>()),
      secretGuard(std::make_shared<SecretGuardServices>(store)),
      screenShare(std::make_shared<ScreenShareServices>(store)),
      crashReports(std::make_shared<CrashReportsServices>(store)),
      transitionKits(std::make_shared<TransitionKitServices>()),
      relaunch([] {
        if (const auto done = relaunchApp(); !done.ok())
          logLine(QStringLiteral("[ayarlar] yeniden başlatılamadı: ") + done.failure().message);
      }),
      bases_{camera.get(),      microphone.get(),   activity.get(),      secretGuard.get(),
             screenShare.get(), crashReports.get(), transitionKits.get()} {}

SettingsServices& settingsServices() {
  static SettingsServices* neighbours = new SettingsServices(Defaults::shared());
  return *neighbours;
}

}  // namespace pellavo
