// Live progress of streamed calls: what claude's partial answer already
// holds (items with a title, recognition fixes), and one figure per stage
// when several calls of a stage run at once.

#include "shorts/finder/ShortAI.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace pellavo::shorts {

// Updates the reader from one streamed line and returns a copy of its current state. Lines that
// are not stream events, or do not parse, give nullopt and leave the reader untouched.
std::optional<ShortAI::Stream> ShortAI::readStreamLine(const QByteArray& line, StreamReader& reader) {
  // A cheap text search that spares other lines the JSON parse.
  if (!line.contains("\"stream_event\"")) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue eventValue = doc.object().value(QStringLiteral("event"));
  if (!eventValue.isObject()) return std::nullopt;
  const QJsonObject event = eventValue.toObject();
  const QString type = event.value(QStringLiteral("type")).toString();
  // Taken after parsing, so it covers the shared state alone. combineStreams() reads info under
  // the same lock.
  std::lock_guard<std::mutex> hold(reader.lock);
  if (type == QLatin1String("content_block_start")) {
    reader.info.thinking = event.value(QStringLiteral("content_block")).toObject().value(QStringLiteral("type")).toString() ==
                           QLatin1String("thinking");
  } else if (type == QLatin1String("content_block_delta")) {
    const QJsonObject delta = event.value(QStringLiteral("delta")).toObject();
    if (delta.value(QStringLiteral("type")).toString() == QLatin1String("input_json_delta")) {
      // A fragment may end inside a key or a title, so pieces are collected and the whole buffer
      // is scanned again. The counts are therefore assigned, not added.
      reader.buf += delta.value(QStringLiteral("partial_json")).toString();
      reader.info.thinking = false;
      // The closing quote is required, so a half-written title is not counted, and escaped quotes
      // do not end it.
      static const QRegularExpression title(QStringLiteral(R"("title"\s*:\s*("(?:[^"\\]|\\.)*"))"));
      static const QRegularExpression wrong(QStringLiteral(R"("wrong"\s*:)"));
      int items = 0;
      QString last;
      for (auto it = title.globalMatch(reader.buf); it.hasNext();) {
        last = it.next().captured(1);
        ++items;
      }
      reader.info.items = items;
      if (items > 0) {
        // The captured value is a whole JSON string; the array around it decodes it.
        const QJsonDocument decoded = QJsonDocument::fromJson((QLatin1Char('[') + last + QLatin1Char(']')).toUtf8());
        if (decoded.isArray() && decoded.array().first().isString()) reader.info.title = decoded.array().first().toString();
      }
      int fixes = 0;
      for (auto it = wrong.globalMatch(reader.buf); it.hasNext(); it.next()) ++fixes;
      reader.info.fixes = fixes;
    }
  }
  return reader.info;
}

// Copies each matching reader's state under its own lock, then sums the copies without holding
// any. Final and stage come from the first match.
ShortAI::Stream ShortAI::combineStreams(Readers& readers, int stage) {
  std::vector<Stream> infos;
  for (const auto& [key, reader] : readers.list) {
    if (key != stage || !reader) continue;
    std::lock_guard<std::mutex> hold(reader->lock);
    infos.push_back(reader->info);
  }
  Stream out;
  if (infos.empty()) return out;  // stage -1, not final
  out.final = infos.front().final;
  out.stage = infos.front().stage;
  bool anyThinking = false;
  for (const Stream& s : infos) {
    out.items += s.items;
    out.fixes += s.fixes;
    anyThinking = anyThinking || s.thinking;
  }
  // Once any call has produced an item, thinking in the others is no longer shown.
  out.thinking = out.items == 0 && anyThinking;
  std::optional<QString> newest, chosen;
  for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
    if (!it->title || it->title->isEmpty()) continue;
    if (!newest) newest = it->title;
    // Prefers a title other than the last one shown, searching from the back. With titles A and B
    // and B shown last, A is chosen, then B again, so parallel calls take turns. If there is no
    // other title, the newest is repeated.
    if (readers.lastTitle && *it->title != *readers.lastTitle) {
      chosen = it->title;
      break;
    }
  }
  if (!chosen) chosen = newest;
  if (chosen) readers.lastTitle = chosen;
  out.title = chosen;
  return out;
}

}  // namespace pellavo::shorts
