#include "agent/core/AgentParser.h"

#include "support/Localized.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace pellavo {

using namespace AgentEvents;

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QString> text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

QJsonObject object(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toObject(); }

int64_t outputTokens(const QJsonValue& usage) {
  const QJsonValue v = usage.toObject().value(QStringLiteral("outputTokens"));
  if (!v.isDouble()) return 0;
  const double d = v.toDouble();
  // A count past int64's range (or not a number) counts as none: the cast
  // below is undefined for it.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  if (d != static_cast<double>(static_cast<int64_t>(d))) return 0;
  return static_cast<int64_t>(d);
}

QString cutDetail(const QString& s) {
  const QString t = s.trimmed();
  if (t.size() > AgentParser::kDetailLimit) return t.left(AgentParser::kDetailLimit) + QStringLiteral("…");
  return t;
}

}  // namespace

AgentParser::AgentParser(AgentKind kind, QString imagesFolder) : kind_(kind), images_(std::move(imagesFolder)) {}

std::vector<AgentEvent> AgentParser::feed(const QByteArray& chunk) {
  std::vector<AgentEvent> events;
  qsizetype start = 0;
  for (;;) {
    const qsizetype nl = chunk.indexOf('\n', start);
    if (nl < 0) break;
    if (skipping_) {
      skipping_ = false;
    } else {
      buffer_.append(chunk.constData() + start, nl - start);
      for (AgentEvent& e : parseLine(buffer_)) events.push_back(std::move(e));
    }
    buffer_.clear();
    start = nl + 1;
  }
  if (!skipping_) buffer_.append(chunk.constData() + start, chunk.size() - start);
  if (buffer_.size() > kLineLimit) {
    buffer_.clear();
    skipping_ = true;
  }
  return events;
}

std::vector<AgentEvent> AgentParser::finish() {
  std::vector<AgentEvent> events;
  if (!buffer_.isEmpty() && !skipping_) events = parseLine(buffer_);
  buffer_.clear();
  skipping_ = false;
  return events;
}

std::vector<AgentEvent> AgentParser::parseLine(const QByteArray& line) {
  if (line.trimmed().isEmpty()) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(line);
  const std::optional<QString> type = doc.isObject() ? text(doc.object(), "type") : std::nullopt;
  if (!type) {
    ++unread_;
    return {};
  }
  ++read_;
  const QJsonObject o = doc.object();
  return kind_ == AgentKind::claude ? parseClaudeLine(*type, o) : parseCodexLine(*type, o);
}

std::vector<AgentEvent> AgentParser::parseClaudeLine(const QString& type, const QJsonObject& line) {
  if (line.value(QStringLiteral("parent_tool_use_id")).isString()) return {};
  std::vector<AgentEvent> events;
  if (type == QLatin1String("system")) {
    if (text(line, "subtype") != QStringLiteral("init")) return {};
    if (auto id = text(line, "session_id")) events.push_back(Session{*id});
    for (const QJsonValue& v : line.value(QStringLiteral("mcp_servers")).toArray()) {
      const QJsonObject server = v.toObject();
      if (text(server, "name") != QStringLiteral("pellavo")) continue;
      const std::optional<QString> status = text(server, "status");
      if (status && *status != QLatin1String("connected"))
        events.push_back(Problem{localized("Pellavo araçları açılamadı (%@).", *status)});
      break;
    }
  } else if (type == QLatin1String("stream_event")) {
    const QJsonObject event = object(line, "event");
    const QJsonObject delta = object(event, "delta");
    if (text(event, "type") == QStringLiteral("content_block_delta") && text(delta, "type") == QStringLiteral("text_delta"))
      if (auto t = text(delta, "text")) events.push_back(Delta{*t});
  } else if (type == QLatin1String("assistant")) {
    const QJsonObject message = object(line, "message");
    const bool synthetic = text(message, "model") == QStringLiteral("<synthetic>");
    for (const QJsonValue& v : message.value(QStringLiteral("content")).toArray()) {
      const QJsonObject block = v.toObject();
      const std::optional<QString> blockType = text(block, "type");
      if (blockType == QStringLiteral("text")) {
        if (auto t = text(block, "text")) {
          if (synthetic) events.push_back(Problem{*t});
          else events.push_back(Text{*t});
        }
      } else if (blockType == QStringLiteral("tool_use")) {
        QString tool = text(block, "name").value_or(QStringLiteral("?"));
        if (tool.startsWith(QLatin1String("mcp__pellavo__"))) tool = tool.mid(14);
        events.push_back(ToolStart{text(block, "id").value_or(newId()), tool,
                                   toolArgument(tool, block.value(QStringLiteral("input")))});
      }
    }
  } else if (type == QLatin1String("user")) {
    for (const QJsonValue& v : object(line, "message").value(QStringLiteral("content")).toArray())
      if (auto e = toolResult(v.toObject())) events.push_back(std::move(*e));
  } else if (type == QLatin1String("result")) {
    const QJsonValue usageValue = line.value(QStringLiteral("modelUsage"));
    if (usageValue.isObject() && !usageValue.toObject().isEmpty()) {
      const QJsonObject usageObject = usageValue.toObject();
      // The object's own order is lost in Qt's reader, so equal counts go to
      // the first key in sorted order; the file's order is not meaningful.
      std::optional<std::pair<QString, QJsonValue>> best;
      for (auto it = usageObject.begin(); it != usageObject.end(); ++it) {
        std::pair<QString, QJsonValue> entry{it.key(), it.value()};
        if (!best || usage(*best, entry)) best = entry;
      }
      answering_ = best->first;
    }
    if (line.value(QStringLiteral("is_error")) != QJsonValue(true)) {
      events.push_back(Done{});
    } else if (auto result = text(line, "result"); result && !result->isEmpty()) {
      events.push_back(Done{*result});
    } else if (auto subtype = text(line, "subtype")) {
      events.push_back(Done{localized("Yapay zeka durdu: %@", *subtype)});
    } else {
      events.push_back(Done{localized("Yapay zeka bir sorun bildirdi.")});
    }
  }
  return events;
}

std::optional<AgentEvent> AgentParser::toolResult(const QJsonObject& block) const {
  if (text(block, "type") != QStringLiteral("tool_result")) return std::nullopt;
  const std::optional<QString> id = text(block, "tool_use_id");
  if (!id) return std::nullopt;
  auto [detail, images] = resultContent(block.value(QStringLiteral("content")));
  return ToolEnd{*id, std::nullopt, block.value(QStringLiteral("is_error")) != QJsonValue(true), detail, images};
}

std::vector<AgentEvent> AgentParser::parseCodexLine(const QString& type, const QJsonObject& line) {
  if (type == QLatin1String("thread.started")) {
    if (auto id = text(line, "thread_id")) return {Session{*id}};
    return {};
  }
  if (type == QLatin1String("item.started") || type == QLatin1String("item.completed"))
    return codexItem(object(line, "item"), type == QLatin1String("item.completed"));
  if (type == QLatin1String("turn.completed")) return {Done{}};
  if (type == QLatin1String("turn.failed"))
    return {Done{text(object(line, "error"), "message").value_or(localized("Codex işi tamamlayamadı."))}};
  if (type == QLatin1String("error")) return {Problem{text(line, "message").value_or(QString())}};
  return {};
}

std::vector<AgentEvent> AgentParser::codexItem(const QJsonObject& item, bool completed) const {
  const std::optional<QString> itemType = text(item, "type");
  const QString id = text(item, "id").value_or(newId());
  if (itemType == QStringLiteral("agent_message")) {
    if (!completed) return {};
    return {Text{text(item, "text").value_or(QString())}};
  }
  if (itemType == QStringLiteral("mcp_tool_call")) {
    const QString tool = text(item, "tool").value_or(QStringLiteral("?"));
    ToolStart start{id, tool, toolArgument(tool, item.value(QStringLiteral("arguments")))};
    if (!completed) return {start};
    const QJsonValue resultValue = item.value(QStringLiteral("result"));
    const QJsonObject result = resultValue.toObject();
    auto [detail, images] = resultContent(result.value(QStringLiteral("content")));
    bool ok;
    if (text(item, "status") == QStringLiteral("failed")) ok = false;
    else if (!resultValue.isObject()) ok = true;
    else ok = result.value(QStringLiteral("isError")) != QJsonValue(true);
    const QJsonValue error = item.value(QStringLiteral("error"));
    if (error.isObject()) {
      ok = false;
      if (auto message = text(error.toObject(), "message")) detail = *message;
    } else if (error.isString() && !error.toString().isEmpty()) {
      ok = false;
      detail = error.toString();
    }
    return {start, ToolEnd{id, tool, ok, detail, images}};
  }
  if (itemType == QStringLiteral("command_execution")) {
    ToolStart start{id, QStringLiteral("shell"), text(item, "command")};
    if (!completed) return {start};
    const QJsonValue code = item.value(QStringLiteral("exit_code"));
    const bool ok = code.isDouble() && code.toDouble() == 0.0;
    return {start, ToolEnd{id, QStringLiteral("shell"), ok, text(item, "aggregated_output").value_or(QString()), {}}};
  }
  if (itemType == QStringLiteral("error")) {
    if (!completed) return {};
    return {Problem{text(item, "message").value_or(QString())}};
  }
  return {};
}

std::pair<QString, QStringList> AgentParser::resultContent(const QJsonValue& content) const {
  if (content.isString()) return {cutDetail(content.toString()), {}};
  if (!content.isArray()) return {QString(), {}};
  QStringList texts, images;
  for (const QJsonValue& v : content.toArray()) {
    const QJsonObject block = v.toObject();
    const std::optional<QString> type = text(block, "type");
    if (type == QStringLiteral("text")) {
      if (auto t = text(block, "text")) texts << *t;
    } else if (type == QStringLiteral("image")) {
      const QJsonValue sourceValue = block.value(QStringLiteral("source"));
      const QJsonObject source = sourceValue.toObject();
      const bool hasSource = sourceValue.isObject();
      const QString data = (hasSource ? text(source, "data") : text(block, "data")).value_or(QString());
      const QString media = (hasSource ? text(source, "media_type") : std::nullopt)
                                .value_or(text(block, "mimeType").value_or(text(block, "mime_type").value_or(QString())));
      const QByteArray bytes = QByteArray::fromBase64(data.toLatin1());
      if (bytes.isEmpty()) continue;
      const QString name = newId() + (media.contains(QLatin1String("png")) ? QStringLiteral(".png") : QStringLiteral(".jpg"));
      QFile file(images_ + QLatin1Char('/') + name);
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.remove();
        continue;
      }
      images << name;
    }
  }
  return {cutDetail(texts.join(QLatin1Char('\n'))), images};
}

std::optional<QString> AgentParser::toolArgument(const QString& tool, const QJsonValue& inputValue) {
  if (!inputValue.isObject()) return std::nullopt;
  const QJsonObject input = inputValue.toObject();
  if (tool == QLatin1String("get_guide")) return text(input, "topic");
  if (tool == QLatin1String("create_draft")) return localizedText(input.value(QStringLiteral("title")));
  if (tool.startsWith(QLatin1String("add_")))
    if (auto name = text(input, "name")) return name;
  for (const char* key : {"scene", "moment", "transition", "look", "lens", "background", "page", "interaction", "chat", "alert"}) {
    const QJsonValue item = input.value(QLatin1String(key));
    if (!item.isObject()) continue;
    if (auto name = localizedText(item.toObject().value(QStringLiteral("name")))) return name;
  }
  return text(input, "interaction");
}

std::optional<QString> AgentParser::localizedText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  for (const QString& key : {appLanguage(), QStringLiteral("en"), QStringLiteral("tr")}) {
    if (!o.contains(key)) continue;
    const QJsonValue entry = o.value(key);
    if (!entry.isString()) return std::nullopt;
    return entry.toString();
  }
  return std::nullopt;
}

bool AgentParser::usage(const std::pair<QString, QJsonValue>& a, const std::pair<QString, QJsonValue>& b) {
  return outputTokens(a.second) < outputTokens(b.second);
}

}  // namespace pellavo
