/*
 * Carries values from page script to the lab as console lines and keeps the frame times they
 * bring. bridgeScript writes a line as prefix, handler name, newline and JSON, and
 * readConsoleMessage takes that layout apart, so the two must change together. Frames::receive
 * sorts the decoded bodies into the ready flag and the table of times.
 */
#include "diagnostics/labs/weblab/PageMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cmath>

namespace pellavo::WebLayerLab {

void Frames::receive(const QJsonValue& body) {
  if (!body.isObject()) return;
  const QJsonObject message = body.toObject();
  // The key alone counts, whatever its value, and an "f" in the same message is then ignored.
  if (message.contains(QStringLiteral("ready"))) {
    ready = true;
    return;
  }
  const QJsonValue f = message.value(QStringLiteral("f")), t = message.value(QStringLiteral("t"));
  if (!f.isDouble() || !t.isDouble()) return;
  const double number = f.toDouble();
  // Only whole numbers in a range a double holds exactly.
  if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 9.0e15) return;
  // A repeated frame number replaces its earlier time but still adds to the count.
  times.insert(qint64(number), t.toDouble());
  ++count;
  // The 8001st distinct number empties the table, its own entry included, so a frame just counted
  // can be missing from it.
  if (times.size() > kMaxTimes) times.clear();
}

QString newMessagePrefix() {
  return QStringLiteral("pellavo-lab-%1:")
      .arg(QString::number(QRandomGenerator::system()->generate64(), 36));
}

QString bridgeScript(const QString& prefix) {
  // The prefix goes in as a JSON string, so no text of it can end the literal.
  const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{prefix}).toJson(QJsonDocument::Compact));
  // log and stringify are captured before page code runs, so a page that later replaces
  // console.log or JSON.stringify does not break the channel.
  return QStringLiteral(
             "(function () {\n"
             "  var log = console.log.bind(console), prefix = %1[0], stringify = JSON.stringify;\n"
             "  var handlers = new Proxy({}, {get: function (o, name) {\n"
             "    return {postMessage: function (value) { log(prefix + String(name) + '\\n' + stringify(value)); }};\n"
             "  }});\n"
             "  Object.defineProperty(window, 'webkit', {value: Object.freeze({messageHandlers: handlers})});\n"
             "})();\n")
      .arg(quoted);
}

std::optional<PageMessage> readConsoleMessage(const QString& prefix, const QString& text) {
  if (prefix.isEmpty() || !text.startsWith(prefix)) return std::nullopt;
  const qsizetype end = text.indexOf(QLatin1Char('\n'), prefix.size());
  if (end < 0) return std::nullopt;
  PageMessage message;
  message.handler = text.mid(prefix.size(), end - prefix.size());
  // Wrapped in a list, so that a bare value ("7", "null") reads too.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson("[" + text.mid(end + 1).toUtf8() + "]", &error);
  // The size check refuses an empty body and one like "1,2", which is valid inside the brackets
  // but holds two values.
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
  message.body = doc.array().at(0);
  return message;
}

}  // namespace pellavo::WebLayerLab
