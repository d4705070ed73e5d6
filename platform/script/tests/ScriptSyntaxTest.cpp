/*
 * Runs scriptSyntaxError over a table of sources and compares the whole message, line number
 * included.
 */
#include "platform/script/ScriptSyntax.h"

#include <gtest/gtest.h>

namespace pellavo {

TEST(ScriptSyntax, ReportsTheLineAndTheEnginesMessage) {
  struct Case {
    QString source;
    std::optional<QString> error;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"function row(m, W, s) { return [m.text]; }", std::nullopt},
      {"let x = 1;\nlet y = ;\n", QString("line 2: SyntaxError: Unexpected token ';'")},
      {"function a() {\n  return 1;\n", QString("line 3: SyntaxError: Unexpected end of script")},
      {"function a() {\n  if (x) {\n  return 1;\n}\n", QString("line 5: SyntaxError: Unexpected end of script")},
      // Never run: an endless loop only parses.
      {"while (true) {}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scriptSyntaxError(c.source), c.error) << c.source.toStdString();
}

}  // namespace pellavo
