/*
 * Reads the settings behind the base services and builds the set of services the panes start with.
 * The readers ask the store on each call, so a changed value shows at the next read and nothing is
 * cached here. The constructor fills the slots with base forms and notes their addresses, by which
 * unset() later tells a replaced service from a base one.
 */
#include "app/settings/SettingsServices.h"

#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"


namespace pellavo {

// The stored value may be a number or a text; any other type, or a text that is no date, leaves
// `at` empty and counts as no repair.
bool repairedRecently(const Defaults& defaults, const QDateTime& now) {
  std::optional<QDateTime> at;
  const QJsonValue stored = readSetting(defaults, keys::vcamRepairedAt);
  if (stored.isDouble())
    at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(stored.toDouble() * 1000), Qt::UTC);
  else if (stored.isString())
    if (const QDateTime parsed = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs); parsed.isValid()) at = parsed;
  if (!at) return false;
  const qint64 age = at->msecsTo(now);
  // Ages from 0 to 1,799,999 ms count; a repair exactly 30 minutes old no longer does.
  return age >= 0 && age < 1'800'000;
}

SecretGuardServices::SecretGuardServices(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}
// Where there is no guard to ask, a switch the user never touched shows off.
bool SecretGuardServices::on() const { return findSetting(defaults_, keys::secretGuardEnabled).value_or(false); }
bool SecretGuardServices::hard() const { return findSetting(defaults_, keys::secretGuardStrict).value_or(false); }
QStringList SecretGuardServices::words() const {
  return readSetting(defaults_, keys::secretGuardWords);
}

ScreenShareServices::ScreenShareServices(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}
bool ScreenShareServices::includeSelf() const {
  return readSetting(defaults_, keys::screenIncludeSelf);
}

CrashReportsServices::CrashReportsServices(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}
QString CrashReportsServices::mode() const {
  const QString stored = readSetting(defaults_, keys::diagnosticsMode);
  // Any other stored text reads as "ask", so callers meet only the three modes.
  if (stored == QLatin1String("always") || stored == QLatin1String("never")) return stored;
  return QStringLiteral("ask");
}

// `bases_` is declared after the services, so their pointers are set when it copies them. The
// relaunch closure holds `store` by reference: the store must outlive it.
SettingsServices::SettingsServices(Defaults& store)
    : defaults(&store),
      camera(std::make_shared<VirtualCameraSetupServices>()),
      microphone(std::make_shared<VirtualMicServices>()),
      activity(std::make_shared<StudioActivity>()),
      secretGuard(std::make_shared<SecretGuardServices>(store)),
      screenShare(std::make_shared<ScreenShareServices>(store)),
      crashReports(std::make_shared<CrashReportsServices>(store)),
      transitionKits(std::make_shared<TransitionKitServices>()),
      relaunch([&store] {
        // The successor reads the settings at once, the language just chosen among them.
        (void)store.flush();
        if (const auto done = relaunchApp(); !done.ok())
          logLine(QStringLiteral("[ayarlar] yeniden başlatılamadı: ") + done.failure().message);
      }),
      bases_{camera.get(),      microphone.get(),   activity.get(),      secretGuard.get(),
             screenShare.get(), crashReports.get(), transitionKits.get()} {}

}  // namespace pellavo
