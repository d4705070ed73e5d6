#pragma once
// Turns an agent's standard output (JSON lines: claude's stream format or
// codex's exec events) into events. One parser per run, on the one thread
// that reads that run's output. Pictures in tool results are written to the
// images folder; claude's answering model is kept in the user defaults.

#include "agent/core/AgentEvent.h"
#include "agent/core/AgentKind.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class AgentParser {
 public:
  AgentParser(AgentKind kind, QString imagesFolder);

  std::vector<AgentEvent> feed(const QByteArray& chunk);
  std::vector<AgentEvent> finish();
  std::vector<AgentEvent> parseLine(const QByteArray& line);
  // The model that wrote most in a result line read since the last call
  // (claude), for the caller to remember; none when there was none.
  std::optional<QString> takeAnsweringModel() { return std::exchange(answering_, std::nullopt); }
  // True when the agent wrote lines and none of them was one of its events:
  // output of another format, or garbage.
  bool unreadable() const { return unread_ > 0 && read_ == 0; }

  // Longest result text kept for a step; longer ones are cut and marked.
  static constexpr qsizetype kDetailLimit = 1500;
  // Bytes a line may grow to without a line feed before it is dropped: a
  // stream that never ends its line must not grow the buffer without bound.
  static constexpr qsizetype kLineLimit = 64 * 1024 * 1024;

  std::pair<QString, QStringList> resultContent(const QJsonValue& content) const;
  static std::optional<QString> toolArgument(const QString& tool, const QJsonValue& input);
  static std::optional<QString> localizedText(const QJsonValue& value);
  // Whether the first (model, usage) entry wrote fewer output tokens than the second.
  static bool usage(const std::pair<QString, QJsonValue>& a, const std::pair<QString, QJsonValue>& b);

 private:
  std::vector<AgentEvent> parseClaudeLine(const QString& type, const QJsonObject& line);
  std::vector<AgentEvent> parseCodexLine(const QString& type, const QJsonObject& line);
  std::optional<AgentEvent> toolResult(const QJsonObject& block) const;
  std::vector<AgentEvent> codexItem(const QJsonObject& item, bool completed) const;

  AgentKind kind_;
  QString images_;
  std::optional<QString> answering_;
  QByteArray buffer_;
  bool skipping_ = false;  // inside an overlong line, until its line feed
  int64_t read_ = 0, unread_ = 0;
};

}  // namespace pellavo
