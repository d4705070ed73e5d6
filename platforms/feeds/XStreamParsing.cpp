/*
 * Turns the raw bytes of the activity stream into events. ObjectFramer keeps its place between
 * bytes and returns an object when the closing brace arrives; parseEvent() reads that object,
 * checks which user it belongs to and passes the payload to chat() or follow(), or builds the
 * removal itself. The small field readers answer none or an empty object when a field is missing
 * or has the wrong type, so an unexpected reply costs a value or an event and nothing more.
 * errorDetail() stands apart and reads a whole error body.
 */
#include "platforms/feeds/XStreamParsing.h"

#include "net/api/JsonPath.h"
#include "net/api/WebHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace pellavo::xstream {

// Takes one byte at a time, so an object may be split across network chunks at any point. At depth
// 0 everything but an opening brace is skipped, which swallows the line breaks between objects. In
// {"a":"}"} the first closing brace lies inside a string and is ignored, and the last one brings
// depth_ from 1 to 0 and returns all nine bytes.
std::optional<QByteArray> ObjectFramer::feed(char byte) {
  if (depth_ == 0) {
    if (byte == '{') {
      buffer_.clear();
      buffer_.append(byte);
      depth_ = 1;
      // An object given up for its size can leave these flags set, so they are reset with each new
      // object.
      inString_ = false;
      escaped_ = false;
    }
    return std::nullopt;
  }
  // Bounds the memory an unclosed object can take. An object of exactly 2,000,000 bytes still gets
  // through; one more byte discards it.
  if (buffer_.size() >= kMaxObject) {
    buffer_.clear();
    depth_ = 0;
    return std::nullopt;
  }
  buffer_.append(byte);
  if (inString_) {
    // The byte after a backslash is taken as it is, so an escaped quote does not end the string
    // and an escaped backslash does not escape what follows.
    if (escaped_) {
      escaped_ = false;
    } else if (byte == '"') {
      inString_ = false;
    } else if (byte == '\\') {
      escaped_ = true;
    }
    return std::nullopt;
  }
  if (byte == '}') {
    if (--depth_ == 0) {
      QByteArray object = buffer_;
      buffer_.clear();  // QByteArray::clear drops the storage; keep the capacity instead
      buffer_.reserve(object.size());
      return object;
    }
  } else if (byte == '{') {
    ++depth_;
  } else if (byte == '"') {
    inString_ = true;
  }
  return std::nullopt;
}

std::optional<QString> textValue(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isBool()) return QString::number(value.toBool() ? 1 : 0);
  if (value.isDouble()) {
    const double d = value.toDouble();
    // Whole numbers below 9.0e15 are exact in a double, whose limit is 2^53 or about 9.007e15, and
    // are written as plain digits: 42.0 gives "42". Others keep up to 17 significant digits, so
    // 1.5 gives "1.5".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
  }
  return std::nullopt;
}

namespace {

std::optional<QString> textAt(const QJsonObject& o, const QString& path) {
  auto v = jsonValue(QJsonValue(o), path);
  if (!v) return std::nullopt;
  return textValue(*v);
}

std::optional<QString> stringAt(const QJsonObject& o, const QString& path) {
  auto v = jsonValue(QJsonValue(o), path);
  if (v && v->isString()) return v->toString();
  return std::nullopt;
}

QJsonObject objectAt(const QJsonObject& o, const QString& path) {
  auto v = jsonValue(QJsonValue(o), path);
  return v && v->isObject() ? v->toObject() : QJsonObject();
}

bool hasObject(const QJsonObject& o, const QString& path) {
  auto v = jsonValue(QJsonValue(o), path);
  return v && v->isObject();
}

// None means the age is unknown; chat() and follow() then skip their age check.
std::optional<QDateTime> createdAt(const QJsonObject& data) {
  auto text = stringAt(data, QStringLiteral("created_at"));
  if (!text) return std::nullopt;
  QDateTime t = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(*text, Qt::ISODate);
  // Internet date-times carry their zone; a local-time reading would shift them.
  if (!t.isValid() || t.timeSpec() == Qt::LocalTime) return std::nullopt;
  return t.toUTC();
}

// Takes the nested form, such as "author.data", when it holds an object, and otherwise the plain
// field. The result is empty if neither is there.
QJsonObject firstObject(const QJsonObject& payload, const QString& dataPath, const QString& plain) {
  if (hasObject(payload, dataPath)) return objectAt(payload, dataPath);
  return objectAt(payload, plain);
}

// With a broadcast set, a message must belong to it, though one that names no broadcast is let
// through and age does not matter. With none set, messages created before since are dropped. A
// message without an id or without text gives no event.
std::optional<Event> chat(const QJsonObject& payload, const QString& userID, const std::optional<QString>& broadcast,
                          const QDateTime& since, const std::optional<QDateTime>& created) {
  if (broadcast) {
    auto id = textAt(payload, QStringLiteral("broadcast_id"));
    if (id && *id != *broadcast) return std::nullopt;
  } else if (created && *created < since) {
    return std::nullopt;
  }
  auto id = textAt(payload, QStringLiteral("message_id"));
  if (!id) id = textAt(payload, QStringLiteral("id"));
  if (!id) return std::nullopt;
  QString text;
  // "message" may be the text itself or an object with a "text" field; a plain "text" is the last
  // choice.
  if (auto t = stringAt(payload, QStringLiteral("message"))) {
    text = *t;
  } else if (auto t2 = stringAt(payload, QStringLiteral("message.text"))) {
    text = *t2;
  } else if (auto t3 = stringAt(payload, QStringLiteral("text"))) {
    text = *t3;
  }
  const QJsonObject author = firstObject(payload, QStringLiteral("author.data"), QStringLiteral("author"));
  const auto username = stringAt(author, QStringLiteral("username"));
  QString name = QStringLiteral("X");
  if (auto n = stringAt(author, QStringLiteral("name")); n && !n->isEmpty()) {
    name = *n;
  } else if (username) {
    name = *username;
  }
  if (text.isEmpty()) return std::nullopt;
  ChatMessage m;
  m.id = QStringLiteral("x-") + *id;
  m.platform = Platform::x;
  m.author = name;
  m.text = text;
  if (auto picture = stringAt(author, QStringLiteral("profile_image_url"))) {
    const QUrl url(*picture, QUrl::StrictMode);
    // A relative address has no scheme and could not be loaded, so the avatar stays unset.
    if (url.isValid() && !url.scheme().isEmpty()) m.avatar = url;
  }
  m.time = created.value_or(QDateTime::currentDateTimeUtc());
  if (username) m.handle = QStringLiteral("@") + *username;
  // The sender's id may stand in the author object or directly in the payload. It is read as text,
  // so a numeric id can still match userID in the owner check below.
  m.sender = textAt(author, QStringLiteral("id"));
  if (!m.sender) m.sender = textAt(payload, QStringLiteral("author_id"));
  if (!m.sender) m.sender = textAt(payload, QStringLiteral("user_id"));
  m.owner = m.sender && *m.sender == userID;
  const QJsonValue moderator = payload.value(QStringLiteral("is_moderator"));
  // Only a JSON true makes a moderator; a string or a number does not.
  m.mod = moderator.isBool() && moderator.toBool();
  return MessageEvent{m};
}

// Drops follows of another account and those older than since; a missing target id or creation
// time passes. The message is stamped with the time it is read, not with the creation time.
std::optional<Event> follow(const QJsonObject& payload, const QString& userID, const QDateTime& since,
                            const std::optional<QDateTime>& created) {
  const QJsonObject source = firstObject(payload, QStringLiteral("source.data"), QStringLiteral("source"));
  const QJsonObject target = firstObject(payload, QStringLiteral("target.data"), QStringLiteral("target"));
  if (auto id = textAt(target, QStringLiteral("id")); id && *id != userID) return std::nullopt;
  if (created && *created < since) return std::nullopt;
  auto key = textAt(source, QStringLiteral("id"));
  const auto username = stringAt(source, QStringLiteral("username"));
  if (!key) key = username;
  if (!key) return std::nullopt;
  ChatMessage m;
  // Built from the follower and not from the event, so a repeated follow by account 123 gives
  // "x-follow-123" again. The username stands in when the id is missing.
  m.id = QStringLiteral("x-follow-") + *key;
  m.platform = Platform::x;
  m.author = QStringLiteral("X");
  if (auto n = stringAt(source, QStringLiteral("name")); n && !n->isEmpty()) {
    m.author = *n;
  } else if (username) {
    m.author = *username;
  }
  m.kind = ChatMessage::Follow{};
  m.time = QDateTime::currentDateTimeUtc();
  return MessageEvent{m};
}

}  // namespace

std::optional<Event> parseEvent(const QJsonObject& object, const QString& userID, const std::optional<QString>& broadcast,
                                const QDateTime& since) {
  if (!hasObject(object, QStringLiteral("data"))) return std::nullopt;
  const QJsonObject data = objectAt(object, QStringLiteral("data"));
  const auto type = stringAt(data, QStringLiteral("event_type"));
  if (!type) return std::nullopt;
  const QJsonObject payload = objectAt(data, QStringLiteral("payload"));
  // An event without a filter passes; only one that names a different user is dropped.
  if (auto filter = textAt(data, QStringLiteral("filter.user_id")); filter && *filter != userID) return std::nullopt;
  const auto created = createdAt(data);
  if (*type == QStringLiteral("broadcast.chat")) return chat(payload, userID, broadcast, since, created);
  if (*type == QStringLiteral("broadcast.chat.remove")) {
    auto id = textAt(payload, QStringLiteral("message_id"));
    if (!id) return std::nullopt;
    // The prefix must match the one chat() puts on its ids, or the removal would not find its
    // message: message_id 77 is "x-77" in both.
    return RemovedEvent{QStringLiteral("x-") + *id};
  }
  if (*type == QStringLiteral("follow.follow")) return follow(payload, userID, since, created);
  return std::nullopt;
}

// Looks for a reason in the order detail, title, first entry of errors, error. A JSON object with
// none of these gives none, so the caller falls back on its own text and raw JSON is not shown.
std::optional<QString> errorDetail(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error == QJsonParseError::NoError && document.isObject()) {
    const QJsonObject o = document.object();
    if (auto d = stringAt(o, QStringLiteral("detail"))) return d;
    if (auto t = stringAt(o, QStringLiteral("title"))) return t;
    const QJsonValue errors = o.value(QStringLiteral("errors"));
    if (errors.isArray() && !errors.toArray().isEmpty() && errors.toArray().first().isObject()) {
      const QJsonObject first = errors.toArray().first().toObject();
      if (auto m = stringAt(first, QStringLiteral("message"))) return m;
      if (auto d = stringAt(first, QStringLiteral("detail"))) return d;
    }
    if (auto e = stringAt(o, QStringLiteral("error"))) return e;
    return std::nullopt;
  }
  // A body that is not a JSON object, such as an HTML page, is cut to its first 160 bytes to keep
  // the status line short.
  const QString text = utf8String(bytes.left(160)).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace pellavo::xstream
