/*
 * Keeps the items' values in memory and writes the whole map back to the defaults after each edit,
 * unless saving is off. change() edits under the lock and then calls onChange without it; set()
 * and clear() leave both the locking and the notice to their caller. Between processes the path is
 * announce() in one, then busSignal() and settingsChanged() in the other, which rereads the store
 * and calls onChange there. values(), soundOn() and level() take the lock themselves, so a caller
 * already holding it must use value() instead.
 */
#include "kits/library/ItemSettings.h"

#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/ProcessSwitches.h"
#include "support/SettingsKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace pellavo {

namespace {

// "kit.settings" as item → values; any entry that is not an object spoils the whole.
std::map<QString, QJsonObject> readAll(const Defaults& defaults) {
  std::map<QString, QJsonObject> out;
  const auto stored = findSetting(defaults, keys::kitSettings);
  if (!stored) return out;
  for (auto it = stored->begin(); it != stored->end(); ++it) {
    if (!it.value().isObject()) return {};
    // Empty items are left out, as set() erases them too, so values_ holds no empty object from
    // either path.
    if (!it.value().toObject().isEmpty()) out[it.key()] = it.value().toObject();
  }
  return out;
}

}  // namespace

bool ItemSettingsHold::read(const std::function<void(const ItemSettings&)>& read) const {
  // Held for the whole callback, which is what makes release() wait. The callback must not call
  // read() on the same hold, since the mutex is not recursive.
  std::lock_guard guard(lock_);
  if (!settings_) return false;
  read(*settings_);
  return true;
}

void ItemSettingsHold::release() {
  std::lock_guard guard(lock_);
  settings_ = nullptr;
}

ItemSettings::ItemSettings(Defaults& defaults, bool listen, QObject* parent) : QObject(parent), defaults_(defaults) {
  {
    std::lock_guard guard(lock);
    reload();
  }
  if (!listen) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The empty service name accepts the signal from any sender; path, interface and name must
  // match.
  if (!bus.isConnected() ||
      !bus.connect(QString(), QString::fromLatin1(kBusPath), QString::fromLatin1(kBusInterface),
                   QString::fromLatin1(kBusSignal), this, SLOT(busSignal(QDBusMessage)))) {
    static std::once_flag logged;
    std::call_once(logged, [] {
      logLine(QStringLiteral("[paket] oturum veri yolu yok; ayar değişiklikleri yalnızca bu süreçte"));
    });
    return;
  }
  ownBusName_ = bus.baseService();
}

// The body runs before any member is destroyed, so a reader still inside the hold finishes with
// values_ intact.
ItemSettings::~ItemSettings() { hold_->release(); }

QJsonObject ItemSettings::values(const QString& itemID) const {
  std::lock_guard guard(lock);
  auto it = values_.find(itemID);
  return it == values_.end() ? QJsonObject() : it->second;
}

QJsonValue ItemSettings::value(const QString& itemID, const QString& key) const {
  auto it = values_.find(itemID);
  // Undefined is also what QJsonObject gives for a missing key, so callers need not tell the two
  // cases apart.
  if (it == values_.end()) return QJsonValue(QJsonValue::Undefined);
  return it->second.value(key);
}

bool ItemSettings::soundOn(const QString& itemID) const {
  std::lock_guard guard(lock);
  const QJsonValue v = value(itemID, QString::fromLatin1(kSoundKey));
  // A stored number counts as on unless it is 0. Anything else, a missing value included, means
  // on.
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) return v.toDouble() != 0;
  return true;
}

double ItemSettings::level(const QString& itemID) const {
  std::lock_guard guard(lock);
  const QJsonValue v = value(itemID, QString::fromLatin1(kLevelKey));
  return v.isDouble() ? v.toDouble() : 1.0;
}

void ItemSettings::change(const QString& itemID, const QString& key, const std::optional<QJsonValue>& value) {
  {
    std::lock_guard guard(lock);
    set(itemID, key, value);
  }
  if (onChange) onChange();
}

void ItemSettings::set(const QString& itemID, const QString& key, const std::optional<QJsonValue>& value) {
  // Creates the item if it is new. Removing a key from an unknown item therefore makes an empty
  // entry, which is erased again below.
  QJsonObject& item = values_[itemID];
  if (!value || value->isUndefined() || value->isNull()) item.remove(key);
  else item.insert(key, *value);
  if (item.isEmpty()) values_.erase(itemID);
  save();
}

void ItemSettings::clear(const QString& itemID) {
  values_.erase(itemID);
  save();
}

void ItemSettings::save() {
  if (transient.load() || suppressSaves()) return;
  QJsonObject all;
  for (const auto& [id, item] : values_) all.insert(id, item);
  // With nothing left the key itself goes, rather than an empty object being stored.
  if (all.isEmpty()) removeSetting(defaults_, keys::kitSettings);
  else (void)writeSetting(defaults_, keys::kitSettings, all);
}

// Replaces the whole map, so changes that were kept only in memory are gone afterwards.
void ItemSettings::reload() { values_ = readAll(defaults_); }

void ItemSettings::announce() {
  // The reader takes the value from the file, so it must be there first.
  (void)defaults_.flush();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.send(QDBusMessage::createSignal(QString::fromLatin1(kBusPath), QString::fromLatin1(kBusInterface),
                                      QString::fromLatin1(kBusSignal)));
  // The signal leaves on the bus's own thread, and a process that ends right
  // after (the tool server at the end of its input) would drop it. The bus
  // answers a call only after it took everything sent before it.
  (void)bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

void ItemSettings::settingsChanged() {
  // Must come before reload(), which reads through defaults_ and would otherwise see the old
  // values.
  defaults_.reload(keys::kitSettings.key());
  {
    std::lock_guard guard(lock);
    reload();
  }
  if (onChange) onChange();
}

void ItemSettings::busSignal(const QDBusMessage& message) {
  // The bus also delivers this process's own signal, whose values are already in memory. Without a
  // bus name nothing is filtered.
  if (!ownBusName_.isEmpty() && message.service() == ownBusName_) return;
  settingsChanged();
}

}  // namespace pellavo
