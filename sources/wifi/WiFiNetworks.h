#pragma once
// The Wi-Fi networks handed to cameras: their passwords in the keychain (one
// secret per network name), the names in the user defaults ("wifi.networks",
// and "wifi.last" for the one saved last), and the name of the network this
// computer is on, read from NetworkManager over D-Bus.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class Defaults;

// The network of the first Wi-Fi device with an active access point; none at
// once when NetworkManager is not running or the computer is on no Wi-Fi.
std::optional<QString> currentWiFiName();

class WiFiNetworks {
 public:
  using Network = std::pair<QString, QString>;  // name, password
  // The names are kept in `defaults`.
  explicit WiFiNetworks(Defaults& defaults);

  // Replaces the network's password and makes it the last one saved.
  void save(const QString& name, const QString& password);
  std::optional<QString> password(const QString& name) const;
  // Saved networks whose password can be read, oldest first.
  std::vector<Network> saved() const;
  // The current network when its password is known, else the last saved,
  // else the first saved one.
  std::optional<Network> bestKnown(const std::optional<QString>& current = currentWiFiName()) const;
  std::optional<QString> last() const;

  static QString keychainKey(const QString& name) { return QStringLiteral("wifi:") + name; }

 private:
  Defaults& defaults_;
};

}  // namespace pellavo
