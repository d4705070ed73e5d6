/*
 * Checks the status sentence and the symbol name produced for a tool call, with one table row per
 * combination of tool and step state.
 */
#include "agent/chat/ToolSteps.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using State = AgentChat::StepState;

TEST(ToolSteps, TextsAndSymbols) {
  struct Row {
    const char* tool;
    State state;
    QString text;
    const char* symbol;
  };
  // Save_scene with a capital S expects the generic sentence and symbol, so names match by exact
  // case. add_other expects them too, so the add_ prefix alone does not earn a text of its own.
  const Row rows[] = {
      {"preview_scene", State::running, localized("Önizleme çiziliyor"), "eye"},
      {"preview_look", State::running, localized("Önizleme çiziliyor"), "eye"},
      {"save_alert", State::failed, localized("Kaydedilemedi"), "tray.and.arrow.down"},
      {"validate_moment", State::failed, localized("Denetimde düzeltilecek bir şey çıktı"), "checklist"},
      {"get_guide", State::stopped, localized("Rehber okundu"), "book"},
      {"add_interaction_script", State::done, localized("Betik eklendi"), "curlybraces"},
      {"add_script", State::running, localized("Betik ekleniyor"), "curlybraces"},
      {"add_asset", State::done, localized("Dosya eklendi"), "paperclip"},
      {"add_other", State::done, localized("%@ çalıştı", QStringLiteral("add_other")), "wrench.and.screwdriver"},
      {"shell", State::failed, localized("Komut çalışmadı"), "terminal"},
      {"Save_scene", State::running, localized("%@ çalışıyor", QStringLiteral("Save_scene")), "wrench.and.screwdriver"},
      {"?", State::running, localized("%@ çalışıyor", QStringLiteral("?")), "wrench.and.screwdriver"},
      {"?", State::failed, localized("%@ hata verdi", QStringLiteral("?")), "wrench.and.screwdriver"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch. The streamed tool name points to the failing
  // row, while the two "?" rows differ by their expected text.
  for (const Row& row : rows) {
    EXPECT_EQ(toolStatusText(QString::fromLatin1(row.tool), row.state), row.text) << row.tool;
    EXPECT_EQ(toolSymbol(QString::fromLatin1(row.tool)), QString::fromLatin1(row.symbol)) << row.tool;
  }
}

}  // namespace
}  // namespace pellavo
