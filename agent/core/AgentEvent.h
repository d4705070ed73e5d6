#pragma once
// One parsed event of an agent's output.

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pellavo {

namespace AgentEvents {
struct Session {
  QString id;
  bool operator==(const Session&) const = default;
};
struct Delta {
  QString text;
  bool operator==(const Delta&) const = default;
};
struct Text {
  QString text;
  bool operator==(const Text&) const = default;
};
struct ToolStart {
  QString id;
  QString tool;
  std::optional<QString> arg;
  bool operator==(const ToolStart&) const = default;
};
struct ToolEnd {
  QString id;
  std::optional<QString> tool;
  bool ok = false;
  QString detail;
  QStringList images;  // file names in the images folder
  bool operator==(const ToolEnd&) const = default;
};
struct Problem {
  QString text;
  bool operator==(const Problem&) const = default;
};
struct Done {
  std::optional<QString> failure;
  bool operator==(const Done&) const = default;
};
}  // namespace AgentEvents

using AgentEvent = std::variant<AgentEvents::Session, AgentEvents::Delta, AgentEvents::Text, AgentEvents::ToolStart,
                                AgentEvents::ToolEnd, AgentEvents::Problem, AgentEvents::Done>;

}  // namespace pellavo
