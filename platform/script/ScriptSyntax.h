#pragma once
// The JavaScript syntax check of kit scripts: parsed in a fresh context, never run.

#include <QString>

#include <optional>

namespace pellavo {

// None when `source` parses; otherwise "line N: message", "syntax error"
// when the engine gives no message, or "JavaScript could not be started".
std::optional<QString> scriptSyntaxError(const QString& source);

}  // namespace pellavo
