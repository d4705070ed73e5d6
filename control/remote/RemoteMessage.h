#pragma once
// The phone remote's wire format: one JSON object per line, each a
// RemoteMessage, and the receive buffer that cuts the byte stream into lines.

#include "control/remote/RemoteRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace pellavo {

struct RemoteChat {
  QString id;
  QString platform;
  QString author;
  QString text;
  std::optional<QString> color;
  std::optional<QString> event;
  double time = 0;
  std::optional<bool> user;
  std::optional<bool> mod;  // written only as true
  std::optional<QString> can;

  bool operator==(const RemoteChat& o) const;
};

struct RemoteMessage {
  QString t;
  std::optional<QString> name;
  std::optional<int64_t> version;
  std::optional<RemoteAction> action;
  std::optional<RemoteDial> dial;
  std::optional<double> delta;
  std::optional<RemoteCatalog> catalog;
  std::optional<RemoteState> state;
  std::optional<std::map<QString, double>> levels;
  std::optional<std::vector<RemoteChat>> chat;
  std::optional<QStringList> ids;
  std::optional<QString> id;
  std::optional<QString> data;
  std::optional<QString> text;
  std::optional<bool> on;

  // Compact JSON and one line feed; nothing when a double in it is not finite
  // (JSON has no form for it and the writer would put null).
  std::optional<QByteArray> encodedLine() const;
  // One line's message; nothing when the line is not a well-formed message.
  static std::optional<RemoteMessage> decode(const QByteArray& line);
};

// The receive buffer of one peer.
class RemoteLines {
 public:
  static constexpr qsizetype kLimit = 8 * 1024 * 1024;

  std::vector<RemoteMessage> append(const QByteArray& bytes);
  qsizetype buffered() const { return buffer_.size(); }

 private:
  QByteArray buffer_;
};

QJsonObject toJson(const RemoteChat& c);
std::optional<RemoteChat> remoteChatFromJson(const QJsonValue& v);

}  // namespace pellavo
