#pragma once
// What the maker's signalling service sends the host about a room, read from
// one JSON object. Everything here is outside input: members of the wrong
// type count as absent and unknown kinds read as nothing.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pellavo {

struct GuestIceServer {
  QStringList urls;
  std::optional<QString> username;
  std::optional<QString> credential;
  bool operator==(const GuestIceServer&) const = default;
  bool relay() const;  // a URL beginning with "turn"
};

struct GuestCandidate {
  QString sdp;
  std::optional<QString> mid;
  int line = 0;
  bool operator==(const GuestCandidate&) const = default;
  // None without a "candidate" text or with an index that is no 32-bit number.
  static std::optional<GuestCandidate> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
};

namespace guestsignal {

struct WelcomeEntry {
  QString id;
  bool admitted = false;
  QJsonObject entry;  // "name", "handle", "device", "browser" are read by the door
};
struct Welcome {
  QList<GuestIceServer> ice;
  std::optional<bool> relay;
  QList<WelcomeEntry> guests;
};
struct IceServers {
  QList<GuestIceServer> ice;
};
struct Knock {
  QString from;
  QJsonObject message;
};
struct Snap {
  QString from;
  std::optional<QByteArray> image;  // the data URL's bytes, when they were strict Base64
  double level = 0;                 // clamped to 0…1
};
struct Sdp {  // only offers are read
  QString from;
  QString sdp;
};
struct Ice {
  QString from;
  GuestCandidate candidate;
};
struct Gone {
  QString from;
  bool final = false;
};

}  // namespace guestsignal

using GuestSignalMessage = std::variant<guestsignal::Welcome, guestsignal::IceServers, guestsignal::Knock,
                                        guestsignal::Snap, guestsignal::Sdp, guestsignal::Ice, guestsignal::Gone>;

inline constexpr int kSnapTextLimit = 64'000;

std::optional<GuestSignalMessage> readGuestSignal(const QJsonObject& message);
QList<GuestIceServer> readIceServers(const QJsonValue& value);

}  // namespace pellavo
