/*
 * Reads a colour look, times one frame of it, warns when that is too slow, and answers with a
 * sheet and a close-up of the face. Each tool is a function of its own here, but all three start
 * with checkLook and stop at its refusal. The frame cost is obtained there once and handed to the
 * document check, and the same figure then goes into the description and the saved load tag.
 * Preview and save also leave the strength they drew at in the tool state.
 */
#include "agent/toolserver/kinds/LookTools.h"

#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/KitLook.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitKindDocuments.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/KitStandin.h"
#include "vision/looks/Look.h"
#include "support/Slug.h"
#include "kits/looks/LookLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace pellavo {

// Forwards to the same function that checkLookDocument falls back on, so both ways of timing a
// look measure the same thing.
double ToolState::standinLookCost(const KitPreviews& previews, const Look& look) {
  return kitStandinLookCost(previews, look);
}

namespace {

KindTools lookKind() { return lookKindTools(); }

// Numbers the pictures in the order in which withPictures appends them; changing one order means
// changing the other.
const QString& legend() {
  static const QString text = QStringLiteral(
      "Picture 1: top row original, bottom row graded; columns are person 1, person 2 and a chart (gray ramp on top, "
      "hue wheel at three saturations, skin tones at the bottom). Picture 2: close-up of the face, left half "
      "original, right half graded.");
  return text;
}

// Starts with a line break because saveLook puts it straight after the legend.
QString savedTail() {
  return QString::fromUtf8(
      "\nIf the pictures show a problem, or there are warnings above, fix it and save again; the same name replaces "
      "it.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim, press \"Ekle\" next to it, then "
      "in the scene editor select the camera layer and choose it under Filtre.");
}

// A finished check has either a refusal or a non-null parsed, not both. The pointer leads into the
// item held by read, so it may be used only as long as that item lives.
struct CheckedLook {
  LooseInput input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitKindItem read;
  const KitLook::Parsed* parsed = nullptr;
  double cost = 0;
  std::optional<QJsonObject> refusal;
};

// Refuses for two reasons: the input was refused, or the document could not be parsed. The timing
// that follows can add a warning to the report but does not stop the call.
CheckedLook checkLook(const QJsonObject& arguments, bool saving, const ToolState& state) {
  CheckedLook checked;
  // Only a save needs its draft; the checks go on without an unknown one.
  checked.input = looseInput(arguments, lookKind(), saving, false);
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  const LooseInput& input = checked.input;
  checked.read = readItem(lookKind(), input.document, input.id, input.draft, checked.report);
  checked.parsed = checked.read.as<KitLook::Parsed>();
  // The report's summary becomes the answer, so the caller learns why the reading failed; a save
  // puts "Not saved." in front.
  if (!checked.parsed) {
    checked.refusal = toolText((saving ? QStringLiteral("Not saved.\n") : QString()) + checked.report->summary(), true);
    return checked;
  }
  KitCheckRequest request;
  // Passing the cost in the request keeps checkLookDocument from timing the look a second time,
  // and makes the figure it compares with the limit the one shown to the user.
  request.frameCost = state.lookCost(checked.parsed->look);
  checked.cost = checkItem(lookKind(), checked.read, request, *checked.report, state.previews).as<KitLookFindings>()->cost;
  return checked;
}

QString describe(const CheckedLook& checked) {
  return lookDescription(checked.parsed->look, checked.cost, checked.parsed->facts);
}

// The sheet is required: preview and save both refuse without it. The close-up may be missing and
// does not stop either of them.
struct LookPictures {
  std::optional<QByteArray> sheet;
  std::optional<QByteArray> closeUp;
};

LookPictures draw(const KitPreviews& previews, const Look& look, double amount) {
  return {KitSheets::lookSheet(previews, look, amount), KitSheets::lookCloseUp(previews, look, amount)};
}

QJsonObject withPictures(const QString& text, const LookPictures& pictures) {
  QJsonArray content{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
  for (const auto& picture : {pictures.sheet, pictures.closeUp})
    for (const QJsonValue& item : imageContent(picture)) content.append(item);
  return toolContent(content, false);
}

}  // namespace

// Names a layer only when its strength is above 0, in the order of the table. With grain 0.3, skin
// 0.2 and the rest at 0 the words are "color + grain, skin smoothing"; with all at 0 they are
// "color only". A new effect needs a row in the table, or the description passes over it in
// silence.
QString lookDescription(const Look& look, double cost, const QString& facts) {
  const std::pair<float, const char*> layers[] = {
      {look.grain, "grain"},      {look.vignette, "vignette"}, {look.halation, "halation"},
      {look.bloom, "bloom"},      {look.skin, "skin smoothing"}, {look.soften, "soften"},
      {look.weave, "gate weave"}, {look.flicker, "flicker"},   {look.vhs, "VHS"}};
  QStringList words;
  for (const auto& [strength, word] : layers)
    if (strength > 0) words << QString::fromLatin1(word);
  return QStringLiteral("Look \"") + look.title + QStringLiteral("\" (") + lookCategoryRaw(look.category) +
         QStringLiteral("): ") +
         (words.isEmpty() ? QStringLiteral("color only") : QStringLiteral("color + ") + words.join(QStringLiteral(", "))) +
         QStringLiteral(" · one 1080p frame costs about ") + QString::number(cost, 'f', 1) +
         QStringLiteral(" ms on this computer.\n") + facts;
}

// Times the look but draws nothing, and leaves state.lookAmount as it was. Warnings appear in the
// summary of an otherwise successful answer.
QJsonObject validateLook(const QJsonObject& arguments, ToolState& state) {
  const CheckedLook checked = checkLook(arguments, false, state);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + describe(checked), false);
}

QJsonObject previewLook(const QJsonObject& arguments, ToolState& state) {
  const CheckedLook checked = checkLook(arguments, false, state);
  if (checked.refusal) return *checked.refusal;
  const QJsonValue amount = arguments.value(QLatin1String("amount"));
  // A missing or non-numeric amount means full strength, and numbers are held between 0.1 and 1: 0
  // becomes 0.1, 0.4 stays, 2.5 becomes 1.
  state.lookAmount = std::min(1.0, std::max(0.1, amount.isDouble() ? amount.toDouble() : 1.0));
  const LookPictures pictures = draw(state.previews, checked.parsed->look, state.lookAmount);
  if (!pictures.sheet) return toolText(lookKind().undrawn(), true);
  return withPictures(QStringList{checked.report->summary(), describe(checked), legend()}.join(QLatin1Char('\n')),
                      pictures);
}

// Drawing and serialising can each refuse, so both come before saveItem; a look that fails there
// never reaches the draft.
QJsonObject saveLook(const QJsonObject& arguments, ToolState& state) {
  const CheckedLook checked = checkLook(arguments, true, state);
  if (checked.refusal) return *checked.refusal;
  // A save is drawn at full strength, whatever amount an earlier preview left in the state.
  state.lookAmount = 1;
  const Look& look = checked.parsed->look;
  const LookPictures pictures = draw(state.previews, look, state.lookAmount);
  if (!pictures.sheet) return toolText(lookKind().undrawn(), true);
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(lookKind().notWritten(), true);
  SavedItem item;
  // The slug comes from the title alone, so saving again under the same title gives the same slug,
  // which the promise in savedTail that the same name replaces the item relies on.
  item.slug = kitSlug(look.title);
  item.title = look.title;
  item.document = *document;
  const auto still = KitSheets::lookPicture(state.previews, look);
  // The sheet is known to exist at this point, so the item gets a picture even when no still could
  // be made.
  item.preview = still ? still : pictures.sheet;
  item.features = checked.parsed->features;
  item.features.insert(kitLoadTag(checked.cost, state.defaults));
  // The draft can be dereferenced because checkLook was told that this call is a save, which makes
  // the draft a requirement.
  const SaveOutcome saved = saveItem(*checked.input.draft, lookKind(), item, state.kitServices.kinds);
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text = savedHeading(lookKind(), look.title, *saved.manifest, "item(s)") + checked.report->summary() +
                       QLatin1Char('\n') + describe(checked) + QLatin1Char('\n') + legend() + savedTail();
  return withPictures(text, pictures);
}

KindTools lookKindTools() {
  return {"look", &validateLook, &previewLook, &saveLook, &lookEntries, lookDocuments(), &lookKitKind};
}

namespace {

KitKindItem checkLookDocument(const KitKindItem& item, const KitCheckRequest& request, const KitPreviews& previews,
                              KitReport& report) {
  const auto* parsed = item.as<KitLook::Parsed>();
  if (!parsed) return {};
  const Look& look = parsed->look;
  // A cost given by the caller wins, even one of 0; only a request without one has the look timed
  // here.
  const double cost = request.frameCost ? *request.frameCost : kitStandinLookCost(previews, look);
  // A cost exactly at the limit passes without a warning. The text rounds to whole milliseconds,
  // so 41.6 is shown as 42.
  if (cost > kLookCostLimit)
    KitObject::warning(report, QString(),
                       QStringLiteral("one 1080p frame takes ") + QString::number(cost, 'f', 0) +
                           QStringLiteral(" ms on this computer; a look is on for the whole stream, so this will "
                                          "stutter. Lower halation, bloom, skin or soften"));
  return KitKindItem::of(KitLookFindings{cost});
}

}  // namespace

KitKindDocument lookDocuments() {
  // checkLook takes a missing Parsed in the item made here as the sign that the document could not
  // be read. The check needs the previews besides the item, request and report, so it goes through
  // kitDrawnCheck instead of being named directly.
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(KitLook::parse(d, id, a, *r)); },
          kitDrawnCheck<checkLookDocument>};
}

}  // namespace pellavo
