// A filter layer: the look it lays over every video below it for its
// duration, its timing, and its strength.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/inspector/InspectorSections.h"
#include "studio/widgets/StudioSlider.h"
#include "engine/model/StudioScene.h"
#include "support/Localized.h"

#include <QVBoxLayout>

namespace pellavo {

// The coalesce key is made from the layer's id, so the many writes of one slider drag share a key
// while two layers never do. The percent is stored as a fraction: 65 becomes 0.65.
void InspectorSections::setFilterAmount(const QUuid& title, double percent) {
  doc_.history().coalesce(QStringLiteral("fl-") + uuidText(title), [&] {
    doc_.operations().updateTitle(title, [percent](EditorEdit::TitleItem& t) { t.amount = percent / 100; });
  });
}

// Adds nothing, not even a header, when the id names no title item or the item has no `adjust`.
void InspectorSections::filterSection(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title || !title->adjust) return;
  // The raw `adjust` text stays as the header's name unless a look lookup is set, finds it and
  // gives a title that isn't empty.
  QString name = *title->adjust;
  if (const auto& lookup = doc_.libraries().look)
    if (const auto facts = lookup(*title->adjust); facts && !facts->title.isEmpty()) name = facts->title;
  itemHeader(column, name, localized("Filtre katmanı"));
  for (const EditorAttached& row : doc_.timeline().titleClips)
    if (row.item == id) {
      foldSection(column, localized("Zaman"), [this, row](QVBoxLayout* c) { titleRowTiming(c, row); });
      break;
    }
  foldSection(column, localized("Yoğunluk"), [this, id](QVBoxLayout* c) {
    c->addWidget(sliderRow(
        localized("Yoğunluk"),
        [this, id] {
          // Looked up by id at each read, so an undo shows too; a layer without an amount, or one
          // that is gone, reads as 100.
          const auto t = doc_.titleItem(id);
          return t && t->amount ? *t->amount * 100 : 100.0;
        },
        [](double v) { return localized("%%%.0f", v); }, 0, 100, 1, [this, id](double v) { setFilterAmount(id, v); }));
    c->addWidget(note(localized("Süresi boyunca altındaki bütün videolara uygulanır."), 11));
  });
}

}  // namespace pellavo
