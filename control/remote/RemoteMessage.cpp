/*
 * Turns messages into lines of compact JSON and back. On the way out, encodedLine() refuses
 * numbers JSON cannot carry, then writes the members that are set. On the way in,
 * RemoteLines::append() collects bytes until a line is complete and gives it to decode(), which
 * yields a whole message or nothing. Simple members go through one Reader whose ok is tested last,
 * while nested records and lists end the decoding at their first bad value.
 */
#include "control/remote/RemoteMessage.h"

#include "control/remote/RemoteJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace pellavo {

using remotejson::put;
using remotejson::Reader;

// A field added to the record must be added here too, or two chats that differ in it compare as
// equal.
bool RemoteChat::operator==(const RemoteChat& o) const {
  return sameText(id, o.id) && sameText(platform, o.platform) && sameText(author, o.author) &&
         sameText(text, o.text) && sameText(color, o.color) && sameText(event, o.event) && time == o.time &&
         user == o.user && mod == o.mod && sameText(can, o.can);
}

QJsonObject toJson(const RemoteChat& c) {
  QJsonObject o{{QStringLiteral("id"), c.id},
                {QStringLiteral("platform"), c.platform},
                {QStringLiteral("author"), c.author},
                {QStringLiteral("text"), c.text},
                {QStringLiteral("time"), c.time}};
  put(o, "color", c.color);
  put(o, "event", c.event);
  put(o, "user", c.user);
  // False is left out like an unset value, so it reads back as empty; user, in contrast, is
  // written even when false.
  if (c.mod.value_or(false)) o.insert(QStringLiteral("mod"), true);
  put(o, "can", c.can);
  return o;
}

// All members are read before ok is tested, so one bad member, such as a missing time, rejects the
// chat.
std::optional<RemoteChat> remoteChatFromJson(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  Reader r{o};
  RemoteChat c;
  c.id = r.text("id");
  c.platform = r.text("platform");
  c.author = r.text("author");
  c.text = r.text("text");
  c.color = r.optText("color");
  c.event = r.optText("event");
  c.time = r.number("time");
  c.user = r.optFlag("user");
  c.mod = r.optFlag("mod");
  c.can = r.optText("can");
  return r.ok ? std::optional(c) : std::nullopt;
}

std::optional<QByteArray> RemoteMessage::encodedLine() const {
  // JSON has no form for NaN or infinity. The checks run before anything is built, so a bad number
  // gives no line at all.
  if (delta && !std::isfinite(*delta)) return std::nullopt;
  if (state && !isFinite(*state)) return std::nullopt;
  if (levels)
    for (const auto& [key, level] : *levels)
      if (!std::isfinite(level)) return std::nullopt;
  if (chat)
    for (const RemoteChat& c : *chat)
      if (!std::isfinite(c.time)) return std::nullopt;

  QJsonObject o{{QStringLiteral("t"), t}};
  put(o, "name", name);
  if (version) o.insert(QStringLiteral("version"), double(*version));
  if (action) o.insert(QStringLiteral("action"), toJson(*action));
  if (dial) o.insert(QStringLiteral("dial"), toJson(*dial));
  put(o, "delta", delta);
  if (catalog) o.insert(QStringLiteral("catalog"), toJson(*catalog));
  if (state) o.insert(QStringLiteral("state"), toJson(*state));
  if (levels) {
    QJsonObject lo;
    for (const auto& [key, level] : *levels) lo.insert(key, level);
    o.insert(QStringLiteral("levels"), lo);
  }
  if (chat) {
    QJsonArray ca;
    for (const RemoteChat& c : *chat) ca.append(toJson(c));
    o.insert(QStringLiteral("chat"), ca);
  }
  if (ids) o.insert(QStringLiteral("ids"), QJsonArray::fromStringList(*ids));
  put(o, "id", id);
  put(o, "data", data);
  put(o, "text", text);
  put(o, "on", on);
  // Compact output has no line breaks and those inside texts are escaped, so the byte added here
  // is the one newline in the line, which append() relies on to split.
  QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
  line.append('\n');
  return line;
}

std::optional<RemoteMessage> RemoteMessage::decode(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  Reader r{o};
  RemoteMessage m;
  m.t = r.text("t");
  m.name = r.optText("name");
  m.version = r.optInteger("version");
  // Absent and malformed are kept apart: a missing or null action leaves the member empty, while
  // one that is there but does not parse rejects the message. The other nested members follow the
  // same rule.
  if (const QJsonValue v = r.present("action"); !v.isUndefined()) {
    m.action = remoteActionFromJson(v);
    if (!m.action) return std::nullopt;
  }
  if (const QJsonValue v = r.present("dial"); !v.isUndefined()) {
    m.dial = remoteDialFromJson(v);
    if (!m.dial) return std::nullopt;
  }
  m.delta = r.optNumber("delta");
  if (const QJsonValue v = r.present("catalog"); !v.isUndefined()) {
    m.catalog = remoteCatalogFromJson(v);
    if (!m.catalog) return std::nullopt;
  }
  if (const QJsonValue v = r.present("state"); !v.isUndefined()) {
    m.state = remoteStateFromJson(v);
    if (!m.state) return std::nullopt;
  }
  if (const QJsonValue v = r.present("levels"); !v.isUndefined()) {
    if (!v.isObject()) return std::nullopt;
    // Filled aside and moved in once complete. An empty object still sets levels, to an empty map,
    // which differs from no levels.
    std::map<QString, double> levels;
    const QJsonObject lo = v.toObject();
    for (auto it = lo.begin(); it != lo.end(); ++it) {
      if (!it->isDouble()) return std::nullopt;
      levels[it.key()] = it->toDouble();
    }
    m.levels = std::move(levels);
  }
  if (const QJsonValue v = r.present("chat"); !v.isUndefined()) {
    if (!v.isArray()) return std::nullopt;
    std::vector<RemoteChat> chat;
    for (const QJsonValue& cv : v.toArray()) {
      auto c = remoteChatFromJson(cv);
      if (!c) return std::nullopt;
      chat.push_back(std::move(*c));
    }
    m.chat = std::move(chat);
  }
  if (const QJsonValue v = r.present("ids"); !v.isUndefined()) {
    if (!v.isArray()) return std::nullopt;
    QStringList ids;
    for (const QJsonValue& iv : v.toArray()) {
      if (!iv.isString()) return std::nullopt;
      ids.append(iv.toString());
    }
    m.ids = std::move(ids);
  }
  m.id = r.optText("id");
  m.data = r.optText("data");
  m.text = r.optText("text");
  m.on = r.optFlag("on");
  // Catches what the Reader noted on the way, such as a missing t or an "on" given as 1.
  return r.ok ? std::optional(std::move(m)) : std::nullopt;
}

// Bytes may end anywhere in a line. With "ab\n\ncd" buffered, the first newline at 2 yields "ab",
// the next at 3 closes an empty line that is skipped, and "cd" waits for the next call. Lines that
// fail to decode are dropped and the ones after them still count.
std::vector<RemoteMessage> RemoteLines::append(const QByteArray& bytes) {
  buffer_.append(bytes);
  std::vector<RemoteMessage> out;
  qsizetype start = 0;
  for (;;) {
    const qsizetype nl = buffer_.indexOf('\n', start);
    if (nl < 0) break;
    if (nl > start) {
      if (auto m = RemoteMessage::decode(buffer_.sliced(start, nl - start))) out.push_back(std::move(*m));
    }
    start = nl + 1;
  }
  // Cut once after the loop, since removing inside it would shift the offsets in start and nl.
  if (start > 0) buffer_.remove(0, start);
  // An unfinished line past the limit is thrown away whole; its tail, when it
  // ends, fails to decode on its own.
  if (buffer_.size() > kLimit) buffer_.clear();
  return out;
}

}  // namespace pellavo
