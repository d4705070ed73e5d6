/*
 * Finds the name of the computer's Wi-Fi through NetworkManager on the system bus, and keeps saved
 * networks in two places: the names in the settings, each password in the keychain under a key
 * made from its name. Reading a network back joins the two, so a name whose password cannot be
 * read drops out. A failed bus call or a missing password comes back as an empty value.
 */
#include "sources/wifi/WiFiNetworks.h"

#include "platform/keychain/Keychain.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace pellavo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
constexpr int kCallTimeoutMs = 1000;
constexpr uint kWifiDevice = 2;

// An invalid QVariant stands for a failed read. Converted, it gives 0, an empty path or empty
// bytes, which the checks in currentWiFiName() pass over.
QVariant property(const QString& path, const QString& interface, const QString& name) {
  QDBusInterface properties(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QDBusConnection::systemBus());
  properties.setTimeout(kCallTimeoutMs);
  QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
  return reply.isValid() ? reply.value().variant() : QVariant();
}

}  // namespace

std::optional<QString> currentWiFiName() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) return std::nullopt;
  QDBusInterface manager(kService, QStringLiteral("/org/freedesktop/NetworkManager"), kService, bus);
  manager.setTimeout(kCallTimeoutMs);
  QDBusReply<QList<QDBusObjectPath>> devices = manager.call(QStringLiteral("GetDevices"));
  if (!devices.isValid()) return std::nullopt;
  for (const QDBusObjectPath& device : devices.value()) {
    if (property(device.path(), kService + ".Device", "DeviceType").toUInt() != kWifiDevice) continue;
    const auto point = property(device.path(), kService + ".Device.Wireless", "ActiveAccessPoint").value<QDBusObjectPath>();
    // NetworkManager answers "/" for a device with no access point; an empty path means that the
    // read failed.
    if (point.path().isEmpty() || point.path() == "/") continue;
    const QByteArray ssid = property(point.path(), kService + ".AccessPoint", "Ssid").toByteArray();
    if (!ssid.isEmpty()) return QString::fromUtf8(ssid);
  }
  return std::nullopt;
}

WiFiNetworks::WiFiNetworks(Defaults& defaults) : defaults_(defaults) {}

void WiFiNetworks::save(const QString& name, const QString& password) {
  keychainWrite(password, keychainKey(name));
  QStringList names = readSetting(defaults_, keys::wifiNetworks);
  // A name already listed keeps its place: with A and B saved, saving A again leaves the order A,
  // B and only makes A the last.
  if (!names.contains(name)) {
    names << name;
    (void)writeSetting(defaults_, keys::wifiNetworks, names);
  }
  (void)writeSetting(defaults_, keys::wifiLast, name);
}

std::optional<QString> WiFiNetworks::password(const QString& name) const {
  // An empty name would otherwise look up the bare prefix "wifi:".
  if (name.isEmpty()) return std::nullopt;
  return keychainRead(keychainKey(name));
}

std::optional<QString> WiFiNetworks::last() const { return findSetting(defaults_, keys::wifiLast); }

std::vector<WiFiNetworks::Network> WiFiNetworks::saved() const {
  std::vector<Network> list;
  for (const QString& name : readSetting(defaults_, keys::wifiNetworks))
    if (auto p = password(name)) list.push_back({name, *p});
  return list;
}

// Each step falls through when its password cannot be read. Called without an argument, it asks
// NetworkManager first and may wait for the bus.
std::optional<WiFiNetworks::Network> WiFiNetworks::bestKnown(const std::optional<QString>& current) const {
  if (current)
    if (auto p = password(*current)) return Network{*current, *p};
  if (auto name = last())
    if (auto p = password(*name)) return Network{*name, *p};
  const auto list = saved();
  if (!list.empty()) return list.front();
  return std::nullopt;
}

}  // namespace pellavo
