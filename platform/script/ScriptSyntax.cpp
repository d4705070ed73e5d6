/*
 * Passes the kit readers' syntax check on to script::syntaxError unchanged.
 */
#include "platform/script/ScriptSyntax.h"

#include "platform/script/ScriptVM.h"

namespace pellavo {

std::optional<QString> scriptSyntaxError(const QString& source) { return script::syntaxError(source); }

}  // namespace pellavo
