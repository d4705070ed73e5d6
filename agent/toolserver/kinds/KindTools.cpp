/*
 * Carries a tool call of any kit kind through the steps that the kinds have in common. A tool name
 * is matched to a kind's row and verb, the kind's own function runs, and that function comes back
 * here to read its arguments, read and check its document, store the item and word the answer.
 * Failures travel as values, a refusal or an empty optional, so a caller has to test for them
 * before it uses the rest of a result. Preview overrides are the exception to passing values
 * along: they are written into the shared previews under a lock.
 */
#include "agent/toolserver/kinds/KindTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/scenes/KitScene.h"
#include "support/Slug.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {

// A row without a `kind` function stands for the scene. The data row is made again on each call,
// so nothing should keep a pointer to it.
KitKind KindTools::row() const { return kind ? kind() : kitSceneKind(); }

QString KindTools::folder() const { return row().folder; }

QString KindTools::word() const { return QString::fromUtf8(row().toolWord); }

QString KindTools::undrawn() const {
  return QStringLiteral("The ") + word() + QStringLiteral(" is valid but could not be drawn.");
}

// Uses `argument` and not word(), because the message has to name the JSON key the caller must
// send.
QString KindTools::missingDocument() const {
  const QString name = QString::fromLatin1(argument);
  return QLatin1Char('`') + name + QStringLiteral("` must be the ") + name +
         QStringLiteral(" document, a JSON object.");
}

QString KindTools::notWritten() const {
  return QStringLiteral("Not saved: the ") + word() + QStringLiteral(" could not be written.");
}

// The pointer leads into `kinds` itself, so it holds only as long as that vector lives and is not
// changed.
const KindTools* kindTools(const KindToolRows& kinds, const QString& argument) {
  for (const KindTools& kind : kinds)
    if (argument == QLatin1String(kind.argument)) return &kind;
  return nullptr;
}

// Splits at the first underscore, so "save_chat" gives "save" and "chat", and a kind whose
// argument has an underscore of its own stays whole. An unknown verb and an unknown kind both give
// none.
std::optional<KindCall> kindCall(const KindToolRows& kinds, const QString& toolName) {
  const qsizetype cut = toolName.indexOf(QLatin1Char('_'));
  if (cut < 0) return std::nullopt;
  const QString verb = toolName.left(cut);
  const KindTools* kind = kindTools(kinds, toolName.mid(cut + 1));
  if (!kind) return std::nullopt;
  if (verb == QLatin1String("validate")) return KindCall{KindCall::Verb::validate, kind};
  if (verb == QLatin1String("preview")) return KindCall{KindCall::Verb::preview, kind};
  if (verb == QLatin1String("save")) return KindCall{KindCall::Verb::save, kind};
  return std::nullopt;
}

QJsonObject runKindCall(const KindCall& call, const QJsonObject& arguments, ToolState& state) {
  switch (call.verb) {
    case KindCall::Verb::validate: return call.kind->validate(arguments, state);
    case KindCall::Verb::preview: return call.kind->preview(arguments, state);
    case KindCall::Verb::save: return call.kind->save(arguments, state);
  }
  // Reached only by a value outside the enum, since each verb returns above.
  return {};
}

QString itemName(const QJsonObject& document, const KindTools& kind) {
  const auto name = kitLocalizedText(document.value(QLatin1String("name")), QStringLiteral("tr"));
  // A name of spaces alone counts as missing. Trimming serves the test only: a name that passes is
  // returned with its spaces.
  if (name && !name->trimmed().isEmpty()) return *name;
  return QString::fromUtf8(kind.row().toolDefaultName);
}

// Takes the text of `draft_id` as it was sent, whether or not such a draft exists. With the draft
// "d1" the id starts "kit:d1/"; a missing or non-text `draft_id` gives "kit:taslak/".
QString itemIdentifier(const QJsonObject& arguments, const QString& name) {
  const QJsonValue draft = arguments.value(QLatin1String("draft_id"));
  const QString package = draft.isString() ? draft.toString() : QStringLiteral("taslak");
  return QStringLiteral("kit:") + package + QLatin1Char('/') + kitSlug(name);
}

std::vector<KitMore::Point> handPoints(const QJsonValue& hands) {
  std::vector<KitMore::Point> points;
  if (!hands.isArray()) return points;
  const QJsonArray entries = hands.toArray();
  // The limit counts entries, not usable points. For ["x", [0.2, 0.4], [0.6, 0.4]] only the first
  // two are looked at, so the result is the single point 0.2, 0.4.
  for (qsizetype i = 0; i < std::min<qsizetype>(2, entries.size()); ++i) {
    const QJsonArray pair = entries[i].toArray();
    if (!entries[i].isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) continue;
    points.push_back({static_cast<float>(pair[0].toDouble()), static_cast<float>(pair[1].toDouble())});
  }
  return points;
}

// The previews are shared, so they are changed under the preview lock.
void setPreviewOverrides(KitPreviews& previews, const QJsonObject& arguments, bool settings, bool hands) {
  std::lock_guard guard(previewLock());
  const QJsonValue given = arguments.value(QLatin1String("settings"));
  // Assigned on every call, so settings from an earlier preview cannot leak into this one; with
  // `settings` false they are cleared. The hands, in contrast, keep their old value when `hands`
  // is false.
  previews.settings = settings && given.isObject() ? given.toObject() : QJsonObject();
  if (hands) previews.hands = handPoints(arguments.value(QLatin1String("hands")));
}

std::function<std::optional<QString>(const QString& name)> draftAssetLookup(const std::optional<QString>& draft) {
  // Captures a copy of the draft, so the lookup stays usable after the caller's optional is gone.
  return [draft](const QString& name) -> std::optional<QString> {
    if (!draft) return std::nullopt;
    return KitLibrary::assetURL(*draft, name);
  };
}

std::optional<QByteArray> serialisedDocument(const QJsonObject& document) {
  // QJsonObject keeps its keys sorted and QJsonDocument never escapes "/".
  QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
  // Empty bytes mean that writing failed. An empty object does not end up here, as it still
  // serialises to a pair of braces.
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

// Works from the stored bytes, so the titles match what is saved. Bytes that do not parse give an
// empty object and therefore no titles.
QMap<QString, QString> itemTitles(const QByteArray& document) {
  QMap<QString, QString> titles;
  const QJsonObject object = QJsonDocument::fromJson(document).object();
  if (!object.contains(QLatin1String("name"))) return titles;
  const QJsonValue name = object.value(QLatin1String("name"));
  // Each language is looked up by itself, and one that yields no text is left out of the map.
  for (const char* language : {"tr", "en"})
    if (const auto text = kitLocalizedText(name, QString::fromLatin1(language)))
      titles.insert(QString::fromLatin1(language), *text);
  return titles;
}

// Gathers the item and the kind's words into one request for the library. Exactly one side of the
// outcome is filled: the manifest on success, the refusal text on failure.
SaveOutcome saveItem(const QString& draftFolder, const KindTools& kind, const SavedItem& item, const KitKinds& kinds) {
  KitLibrary::FinalizeRequest request;
  request.type = QString::fromLatin1(kind.argument);
  request.folder = kind.folder();
  request.stem = item.slug;
  request.title = item.title;
  request.document = item.document;
  request.preview = item.preview;
  request.verticalPreview = item.verticalPreview;
  request.cameras = item.cameras;
  request.screens = item.screens;
  request.features = item.features;
  request.on = item.on;
  request.titles = itemTitles(item.document);
  auto finalized = KitLibrary::finalizeDraft(draftFolder, request, kinds);
  if (!finalized) return {std::nullopt, QStringLiteral("Not saved: ") + finalized.failure().message};
  return {std::move(finalized.value()), QString()};
}

KitKindItem readItem(const KindTools& kind, const QJsonObject& document, const QString& id,
                     const std::optional<QString>& draft, const std::shared_ptr<KitReport>& report) {
  // A row without a reader gives an empty item and leaves the report untouched, so callers must
  // test the item as well as the report.
  if (!kind.document.read) return {};
  // Lives only for this call and is passed by address, so a reader must not keep the pointer.
  const KitAssetLookup assets = draftAssetLookup(draft);
  return kind.document.read(document, id, &assets, report);
}

KitKindItem checkItem(const KindTools& kind, const KitKindItem& item, KitCheckRequest request, KitReport& report,
                      const KitPreviews& previews) {
  if (!kind.document.check) return {};
  // The request is the function's own copy, so the caller's stays unchanged. It borrows
  // `previews`, which has to outlive the check.
  request.previews = &previews;
  return kind.document.check(item, request, report);
}

// The document is examined before the draft, so a call with both wrong is told about the document.
LooseInput looseInput(const QJsonObject& arguments, const KindTools& kind, bool saving, bool unknownStops) {
  LooseInput input;
  const auto document = documentArgument(arguments, QString::fromLatin1(kind.argument));
  if (!document) {
    input.refusal = toolText(kind.missingDocument(), true);
    return input;
  }
  input.document = *document;
  const DraftArgument draft = draftArgument(arguments, saving);
  // A draft problem ends a save in any case, but a validate or preview only when `unknownStops` is
  // set. Otherwise the call goes on with whatever folder was found, possibly none.
  if (draft.refusal && (saving || unknownStops)) {
    input.refusal = toolText(*draft.refusal, true);
    return input;
  }
  input.draft = draft.folder;
  input.id = itemIdentifier(arguments, itemName(input.document, kind));
  return input;
}

KindInput kindInput(const QJsonObject& arguments, const KindTools& kind) {
  // Every tool of these kinds needs its draft, as a save does.
  LooseInput loose = looseInput(arguments, kind, true, true);
  KindInput input;
  if (loose.refusal) {
    input.refusal = std::move(loose.refusal);
    return input;
  }
  input.document = std::move(loose.document);
  // Unwraps the optional for kinds that work with a plain string; an absent folder would become an
  // empty one.
  input.draft = loose.draft.value_or(QString());
  input.id = std::move(loose.id);
  return input;
}

QJsonObject invalidItem(const KitReport& report, KindCall::Verb verb) {
  return toolText((verb == KindCall::Verb::save ? QStringLiteral("Not saved.\n") : QString()) + report.summary(), true);
}

QString numberedCaptions(const std::vector<CaptionedPicture>& pictures, size_t limit) {
  QStringList lines;
  // Numbers start at 1 to match the tiles as a reader counts them. With 12 pictures and a limit of
  // 9, captions 1 to 9 are listed.
  for (size_t i = 0; i < std::min(limit, pictures.size()); ++i)
    lines << QString::number(i + 1) + QLatin1Char(' ') + pictures[i].caption;
  return lines.join(QStringLiteral(" · "));
}

QJsonObject textAndPictures(const QString& text, const std::vector<std::optional<QByteArray>>& pictures) {
  QJsonArray content{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
  // The pictures follow in the order given, which the text may rely on when it speaks of a second
  // sheet.
  for (const auto& picture : pictures)
    for (const QJsonValue& item : imageContent(picture)) content.append(item);
  return toolContent(content, false);
}

QString savedHeading(const KindTools& kind, const QString& title, const KitManifest& manifest, const char* unit) {
  // A scene's answer names no kind: "Saved "Studio" into draft …".
  const QString named = !kind.kind ? QString() : kind.word() + QLatin1Char(' ');
  return QStringLiteral("Saved ") + named + QLatin1Char('"') + title + QStringLiteral("\" into draft ") + manifest.id +
         QStringLiteral(" (") + QString::number(manifest.contents.size()) + QLatin1Char(' ') +
         QString::fromLatin1(unit) + QStringLiteral(" in the package).\n");
}


// `then` completes the last sentence and the full stop is added here, so it should be passed
// without one. The text opens with its own line break.
QString pickItTail(const char* then) {
  return QString::fromUtf8(
             "\nIf the sheet shows a problem, or there are warnings above, fix it and save again; the same name "
             "replaces it.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim, press \"Ekle\" next "
             "to it, then ") +
         QString::fromUtf8(then) + QLatin1Char('.');
}

QJsonObject sheetValidate(const SheetWords& words) {
  return toolText(words.summary + QLatin1Char('\n') + words.facts, false);
}

QJsonObject sheetPreview(const KindTools& kind, const SheetWords& words, const std::optional<QByteArray>& sheet) {
  if (!sheet) return toolText(kind.undrawn(), true);
  return textAndPictures(QStringList{words.summary, words.facts, words.note}.join(QLatin1Char('\n')), {sheet});
}

// Takes the item by value because it fills in the slug and the document itself, replacing what the
// caller put there.
QJsonObject sheetSave(const KindTools& kind, const QString& draft, const QJsonObject& document, SavedItem item,
                      const SheetWords& words, const std::optional<QByteArray>& sheet, const KitKinds& kinds) {
  // The sheet is required even when the item brings its own preview, as the answer shows it.
  if (!sheet) return toolText(kind.undrawn(), true);
  const auto bytes = serialisedDocument(document);
  if (!bytes) return toolText(kind.notWritten(), true);
  item.slug = kitSlug(item.title);
  item.document = *bytes;
  // Only fills a gap: a preview the kind made itself is kept.
  if (!item.preview) item.preview = sheet;
  const SaveOutcome saved = saveItem(draft, kind, item, kinds);
  if (!saved.manifest) return toolText(saved.refusal, true);
  QString text =
      savedHeading(kind, item.title, *saved.manifest, "item(s)") + words.summary + QLatin1Char('\n') + words.facts;
  if (!words.savedNote.isEmpty()) text += QLatin1Char('\n') + words.savedNote;
  // The tail is joined without a separator, so it has to bring its own line break, as pickItTail
  // does.
  return textAndPictures(text + words.tail, {sheet});
}

}  // namespace pellavo
