#pragma once
// The pure pieces of the X activity stream: cutting the reply body into whole
// JSON objects, turning one object into a chat-hub event, and a short reason
// from an error reply.

#include "platforms/chatmessage/ChatMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace pellavo::xstream {

struct MessageEvent {
  ChatMessage message;
  bool operator==(const MessageEvent&) const = default;
};
struct RemovedEvent {  // "x-" + the platform's message id
  QString id;
  bool operator==(const RemovedEvent&) const = default;
};
using Event = std::variant<MessageEvent, RemovedEvent>;

// Cuts a byte stream into top-level JSON objects; braces inside strings do not
// count. One framer per connection.
class ObjectFramer {
 public:
  static constexpr qsizetype kMaxObject = 2'000'000;
  // The complete object this byte closes, or none.
  std::optional<QByteArray> feed(char byte);

 private:
  QByteArray buffer_;
  int64_t depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
};

// Strings as they are, numbers as their digits (booleans as 1 or 0); none otherwise.
std::optional<QString> textValue(const QJsonValue& value);

std::optional<Event> parseEvent(const QJsonObject& object, const QString& userID, const std::optional<QString>& broadcast,
                                const QDateTime& since);

std::optional<QString> errorDetail(const QByteArray& bytes);

}  // namespace pellavo::xstream
