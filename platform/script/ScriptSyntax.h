#pragma once
// The JavaScript syntax check of kit scripts: parsed in a fresh context, never
// run (the engine layer's own check, under the name the kit readers use).

#include <QString>

#include <optional>

namespace pellavo {

// None when `source` parses; otherwise "line N: message", "syntax error"
// when the engine gives no message, or "JavaScript could not be started".
std::optional<QString> scriptSyntaxError(const QString& source);

}  // namespace pellavo
