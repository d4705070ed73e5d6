#pragma once
// What the validate, preview and save tools of every kit kind share: the
// kind's row of words and places, and the steps around the kind's own check
// and drawing (reading the document, the name and item id, the preview
// overrides, the serialised document and the save into the draft).

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolState.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitKindDocument.h"
#include "kits/library/KitManifest.h"
#include "kits/previews/KitPreview.h"
#include "kits/validation/KitReport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

struct KindTools {
  // One of the kind's tools, given the call's arguments.
  using Tool = QJsonObject (*)(const QJsonObject& arguments, ToolState& state);

  const char* argument;  // the document argument, also the tools' suffix and the manifest type
  Tool validate;
  Tool preview;
  Tool save;
  // The kind's definitions in the tool catalogue, in their order; none for
  // the scene, whose tools the catalogue places around the draft tools.
  QJsonArray (*catalogue)() = nullptr;
  // How the kind's documents are read into its item and checked; none for
  // the scene, which the scene reader reads.
  KitKindDocument document;
  // The kind's data row, made in its own folder; none for the scene.
  KitKind (*kind)() = nullptr;

  // The kind's row of words and places, or the scenes' (they join the scene
  // list, not a library). Its folder is the draft's the documents are saved
  // in; its words are the tools' texts.
  KitKind row() const;
  QString folder() const;
  // How the texts name the kind ("chat look").
  QString word() const;

  // "The <kind> is valid but could not be drawn."
  QString undrawn() const;
  // "`<kind>` must be the <kind> document, a JSON object."
  QString missingDocument() const;
  // "Not saved: the <kind> could not be written."
  QString notWritten() const;
};

// The kinds a tool server serves: the scene's row, then one row per kit kind,
// in the registration's order. The studio's wiring makes them from its
// registration of the kit kinds and hands them to the server.
using KindToolRows = std::vector<KindTools>;
// The row of an argument name; none for other names.
const KindTools* kindTools(const KindToolRows& kinds, const QString& argument);

// The tool name split into its verb and a kind of `kinds`; none for other names.
struct KindCall {
  enum class Verb { validate, preview, save } verb;
  const KindTools* kind;
};
std::optional<KindCall> kindCall(const KindToolRows& kinds, const QString& toolName);
// Runs the verb's tool of the call's kind.
QJsonObject runKindCall(const KindCall& call, const QJsonObject& arguments, ToolState& state);

// The item's name: the document's "name" read in Turkish, else the kind's default.
QString itemName(const QJsonObject& document, const KindTools& kind);
// "kit:" + the draft id (or "taslak" without one) + "/" + the name's slug.
QString itemIdentifier(const QJsonObject& arguments, const QString& name);

// The "settings" and "hands" of a preview, set into `previews` for the
// renderers (an empty value clears them); `hands` false leaves the hands alone.
void setPreviewOverrides(KitPreviews& previews, const QJsonObject& arguments, bool settings, bool hands);
// The first two entries of `hands` that are pairs of numbers.
std::vector<KitMore::Point> handPoints(const QJsonValue& hands);

// An asset name of the document resolved inside the draft folder; without a
// draft no name resolves.
std::function<std::optional<QString>(const QString& name)> draftAssetLookup(const std::optional<QString>& draft);

// The document as received: indented, keys sorted, "/" never escaped.
std::optional<QByteArray> serialisedDocument(const QJsonObject& document);

// What a save stores besides the document and its pictures.
struct SavedItem {
  QString slug;
  QString title;
  QByteArray document;
  std::optional<QByteArray> preview;
  std::optional<QByteArray> verticalPreview;
  std::optional<int64_t> cameras;
  std::optional<int64_t> screens;
  std::set<QString> features;
  QStringList on;
};
// The draft with the item stored, or the refusal ("Not saved: " + why).
struct SaveOutcome {
  std::optional<KitManifest> manifest;
  QString refusal;
};
// The item goes into the draft's locales under its document's name in each language.
SaveOutcome saveItem(const QString& draftFolder, const KindTools& kind, const SavedItem& item, const KitKinds& kinds);
// A document's name by language ("tr", "en"); none for a document without one.
QMap<QString, QString> itemTitles(const QByteArray& document);
// The document, draft folder and item id of a call of a kind whose tools all
// need a draft; or the refusal (missing document, draft refusals).
struct KindInput {
  QJsonObject document;
  QString draft;
  QString id;
  std::optional<QJsonObject> refusal;
};
KindInput kindInput(const QJsonObject& arguments, const KindTools& kind);
// The same for a kind whose checks go on without a draft: the draft is the one
// the call names, if any. A save needs it; `unknownStops` refuses an unknown
// one for the checks too.
struct LooseInput {
  QJsonObject document;
  std::optional<QString> draft;
  QString id;
  std::optional<QJsonObject> refusal;
};
LooseInput looseInput(const QJsonObject& arguments, const KindTools& kind, bool saving, bool unknownStops);
// The refusal of an invalid item: the summary, after "Not saved.\n" on save.
QJsonObject invalidItem(const KitReport& report, KindCall::Verb verb);
// The document read into the kind's item by its row's documents, its asset
// names found in the draft (none without one).
KitKindItem readItem(const KindTools& kind, const QJsonObject& document, const QString& id,
                     const std::optional<QString>& draft, const std::shared_ptr<KitReport>& report);
// A call of a kind, its document read by the kind's documents: the item (none
// once refused) and the refusal that ends the call. `Input` is LooseInput for
// a kind whose checks go on without a draft.
template <class Item, class Input = KindInput>
struct KindRead {
  Input input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitKindItem read;
  const Item* item = nullptr;
  std::optional<QJsonObject> refusal;

  // Ends the call with the report's summary.
  void refuse(KindCall::Verb verb) {
    item = nullptr;
    refusal = invalidItem(*report, verb);
  }
};
// Refused already when the arguments are wrong or the document is not a valid item.
template <class Item>
void readKindCall(KindRead<Item>& call, const QJsonObject& arguments, const KindTools& kind, KindCall::Verb verb) {
  call.input = kindInput(arguments, kind);
  if (call.input.refusal) {
    call.refusal = call.input.refusal;
    return;
  }
  call.read = readItem(kind, call.input.document, call.input.id, call.input.draft, call.report);
  call.item = call.read.template as<Item>();
  if (!call.item || !call.report->isValid()) call.refuse(verb);
}
// The kind's check of an item it read, by the same documents, drawn with
// `previews`: its findings.
KitKindItem checkItem(const KindTools& kind, const KitKindItem& item, KitCheckRequest request, KitReport& report,
                      const KitPreviews& previews);
// "1 caption · 2 caption · …" of the first `limit` pictures.
QString numberedCaptions(const std::vector<CaptionedPicture>& pictures, size_t limit = 9);
// A text item followed by the pictures that exist.
QJsonObject textAndPictures(const QString& text, const std::vector<std::optional<QByteArray>>& pictures);

// `saved` + title + "\" into draft " + id + " (" + count + " <unit> in the package).\n"
QString savedHeading(const KindTools& kind, const QString& title, const KitManifest& manifest, const char* unit);

// What a save says last of an item the user adds and then picks: fix what
// the sheet shows and save again, then "Ekle" in the store and, `then`, where
// to choose it.
QString pickItTail(const char* then);

// The words of the tools of a kind drawn on one sheet, for a checked item.
struct SheetWords {
  QString summary;  // the report's summary
  QString facts;    // what the item is and uses
  QString note;     // how to read the sheet
  QString savedNote;  // the note as a save repeats it (empty: none)
  QString tail;     // what a save says last
};
// validate: the summary and the facts.
QJsonObject sheetValidate(const SheetWords& words);
// preview: the summary, the facts and the note over the sheet; refused when it was not drawn.
QJsonObject sheetPreview(const KindTools& kind, const SheetWords& words, const std::optional<QByteArray>& sheet);
// save: the document stored into the draft with the item's preview (the
// sheet unless it has its own) under the slug of its title, then what the
// draft holds and the words over the sheet.
QJsonObject sheetSave(const KindTools& kind, const QString& draft, const QJsonObject& document, SavedItem item,
                      const SheetWords& words, const std::optional<QByteArray>& sheet, const KitKinds& kinds);

// What a save of a kind drawn on one sheet keeps: its draft (none: it cannot
// be written), the document as received and the item.
struct SheetSave {
  std::optional<QString> draft;
  QJsonObject document;
  SavedItem item;
};

// The validate, preview and save tools of a kind drawn on one sheet, from how
// it checks a call (its `refusal` ends it), what it says of the checked item,
// how it draws the sheet and what a save keeps.
template <class Checked>
struct SheetTools {
  KindTools (*kind)();
  Checked (*check)(const QJsonObject& arguments, KindCall::Verb verb, KitPreviews& previews);
  SheetWords (*words)(const Checked& checked);
  std::optional<QByteArray> (*draw)(const Checked& checked, const KitPreviews& previews);
  // `settings` keeps this computer's speed, which the item's load tag is measured in.
  SheetSave (*save)(const Checked& checked, const std::optional<QByteArray>& sheet, const KitPreviews& previews,
                    Defaults& settings);

  // `kinds`: whose folders a save's draft digests cover.
  QJsonObject run(KindCall::Verb verb, const QJsonObject& arguments, KitPreviews& previews, Defaults& settings,
                  const KitKinds& kinds) const {
    const Checked checked = check(arguments, verb, previews);
    if (checked.refusal) return *checked.refusal;
    const SheetWords said = words(checked);
    if (verb == KindCall::Verb::validate) return sheetValidate(said);
    const std::optional<QByteArray> sheet = draw(checked, previews);
    if (verb == KindCall::Verb::preview) return sheetPreview(kind(), said, sheet);
    SheetSave kept = save(checked, sheet, previews, settings);
    if (!kept.draft) return toolText(kind().notWritten(), true);
    return sheetSave(kind(), *kept.draft, kept.document, std::move(kept.item), said, sheet, kinds);
  }
};

}  // namespace pellavo
