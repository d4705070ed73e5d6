/*
 * Turns a tool name and a step's state into the localized status line and the symbol name shown
 * for it. Both public functions look the name up through rowFor in one constant table, so text and
 * symbol come from the same row. A name that fits no row still gets a general sentence holding the
 * raw name, and a wrench as its symbol.
 */
#include "agent/chat/ToolSteps.h"

#include "support/Localized.h"

#include <array>

namespace pellavo {

namespace {

struct Row {
  const char* name;
  // When true, name is matched against the start of the tool name; when false, the whole name must
  // be equal.
  bool prefix;
  const char* running;
  const char* done;
  const char* failed;
  const char* symbol;
};

// Matched from the top; the first row that fits wins.
constexpr std::array<Row, 16> kRows{{
    {"preview_", true, "Önizleme çiziliyor", "Önizleme çizildi", "Önizleme çizilemedi", "eye"},
    {"save_", true, "Taslağa kaydediliyor", "Taslağa kaydedildi", "Kaydedilemedi", "tray.and.arrow.down"},
    {"validate_", true, "Denetleniyor", "Denetlendi", "Denetimde düzeltilecek bir şey çıktı", "checklist"},
    {"get_guide", false, "Rehber okunuyor", "Rehber okundu", "Rehber okunamadı", "book"},
    {"create_draft", false, "Taslak açılıyor", "Taslak açıldı", "Taslak açılamadı", "shippingbox"},
    {"add_asset", false, "Dosya ekleniyor", "Dosya eklendi", "Dosya eklenemedi", "paperclip"},
    {"add_shader", false, "Shader derleniyor", "Shader derlendi", "Shader derlenemedi", "cpu"},
    {"add_script", false, "Betik ekleniyor", "Betik eklendi", "Betik eklenemedi", "curlybraces"},
    {"add_interaction_script", false, "Betik ekleniyor", "Betik eklendi", "Betik eklenemedi", "curlybraces"},
    {"add_chat_script", false, "Betik ekleniyor", "Betik eklendi", "Betik eklenemedi", "curlybraces"},
    {"add_alert_script", false, "Betik ekleniyor", "Betik eklendi", "Betik eklenemedi", "curlybraces"},
    {"list_drafts", false, "Taslaklara bakılıyor", "Taslaklara bakıldı", "Taslaklar okunamadı", "square.stack.3d.up"},
    {"get_draft", false, "Taslak okunuyor", "Taslak okundu", "Taslak okunamadı", "square.stack.3d.up"},
    {"list_interactions", false, "Etkileşimlere bakılıyor", "Etkileşimlere bakıldı", "Etkileşimler okunamadı", "slider.horizontal.3"},
    {"set_interaction_settings", false, "Etkileşim ayarlanıyor", "Etkileşim ayarlandı", "Etkileşim ayarlanamadı",
     "slider.horizontal.3"},
    {"shell", false, "Komut çalışıyor", "Komut çalıştı", "Komut çalışmadı", "terminal"},
}};

// The result points into the constant table, so it stays valid; it is null when no row fits, which
// both callers handle.
const Row* rowFor(const QString& tool) {
  for (const Row& row : kRows) {
    const QLatin1String name(row.name);
    // The comparison is case-sensitive. "save_scene" fits the "save_" row by its start, while
    // "get_drafts" does not fit "get_draft", which must match whole.
    if (row.prefix ? tool.startsWith(name) : tool == name) return &row;
  }
  return nullptr;
}

}  // namespace

QString toolStatusText(const QString& tool, AgentChat::StepState state) {
  const Row* row = rowFor(tool);
  if (!row) {
    if (state == AgentChat::StepState::running) return localized("%@ çalışıyor", tool);
    if (state == AgentChat::StepState::failed) return localized("%@ hata verdi", tool);
    return localized("%@ çalıştı", tool);
  }
  // A stopped step falls through both tests and shows the done text.
  if (state == AgentChat::StepState::running) return localized(row->running);
  if (state == AgentChat::StepState::failed) return localized(row->failed);
  return localized(row->done);
}

QString toolSymbol(const QString& tool) {
  const Row* row = rowFor(tool);
  return QString::fromLatin1(row ? row->symbol : "wrench.and.screwdriver");
}

}  // namespace pellavo
