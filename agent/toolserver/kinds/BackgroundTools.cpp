/*
 * Answers the calls that validate, preview or save a background, and follows two paths depending
 * on how it is drawn. checkBackground reads the document, runs the kind's check and returns a
 * CheckedBackground or a refusal. If the check replayed a 3D script, its pictures, times and
 * contact sheet are already in that result and the verbs reuse them; otherwise the verbs draw a
 * sheet from the item. The preview settings live in the shared KitPreviews and are set before the
 * check, so the check and the later drawing work from the same state. After a save the loaded copy
 * of the file is dropped.
 */
#include "agent/toolserver/kinds/BackgroundTools.h"

#include "kits/background/KitBackgroundCheck.h"
#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/library/KitSetting.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitKindDocuments.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "support/Slug.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace pellavo {

namespace {

KindTools backgroundKind() { return backgroundKindTools(); }

// The numbers describe the pictures of KitSheets::backgroundSheet by position, so a change of
// their order there has to be followed here.
const QString& sheetNote() {
  static const QString text = QStringLiteral(
      "The sheet: 1-3 three moments with sound playing (3 is on a beat) · 4 silence · 5 half an hour in · 6 a light "
      "base color picked by the user. Left to right, top row first. Check that it reads behind a camera and text: a "
      "background is a backdrop, not the subject.");
  return text;
}

// Either refusal is set and item is null, or refusal is empty and item is usable. Without a
// refusal, three and threeSheet are both set for a 3D background and both empty for the others, so
// testing three is enough to choose the path.
struct CheckedBackground {
  KindInput input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitKindItem read;
  const KitBackgroundItem* item = nullptr;
  // Milliseconds of one 1080p frame; stays 0 for a 3D background, whose times are inside three.
  double cost = 0;
  // A 3D background: its replayed frames, their times and their contact sheet.
  std::optional<KitSheets::ThreePreview> three;
  std::optional<QByteArray> threeSheet;
  std::optional<QJsonObject> refusal;
};

// Needs previews to be writable, because it sets the overrides there as well as drawing with them.
// A refusal can come from the arguments, from reading the document or from the check.
CheckedBackground checkBackground(const QJsonObject& arguments, KindCall::Verb verb, KitPreviews& previews) {
  CheckedBackground checked;
  // Builds the reply from the errors the report holds at the moment of the call, so it has to run
  // after they were added.
  auto refuse = [&] {
    checked.item = nullptr;
    checked.refusal = invalidItem(*checked.report, verb);
  };
  checked.input = kindInput(arguments, backgroundKind());
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  checked.read = readItem(backgroundKind(), checked.input.document, checked.input.id, checked.input.draft,
                          checked.report);
  checked.item = checked.read.as<KitBackgroundItem>();
  if (!checked.item || !checked.report->isValid()) {
    refuse();
    return checked;
  }
  const bool preview = verb == KindCall::Verb::preview;
  // The previews outlive this call, so this runs for every verb, with an empty object in place of
  // the arguments unless the verb is preview. It has to come before request.settings is copied
  // from the same previews.
  setPreviewOverrides(previews, preview ? arguments : QJsonObject(), preview, false);
  // A 3D background is replayed by every tool: a script that fails or draws
  // nothing makes the item invalid, whatever the tool.
  KitCheckRequest request;
  request.preview = preview;
  request.settings = previews.settings;
  // Copied as a whole, since the result of checkItem is a temporary that ends with this statement.
  // The dereference relies on checkBackgroundDocument returning findings for every background.
  const KitBackgroundFindings found =
      *checkItem(backgroundKind(), checked.read, request, *checked.report, previews).as<KitBackgroundFindings>();
  checked.cost = found.cost;
  checked.three = found.three;
  checked.threeSheet = found.threeSheet;
  // The check can add errors of its own, so the report is looked at a second time. A replay whose
  // frames gave no contact sheet is refused too, which lets the verbs use threeSheet without a
  // test.
  if (!checked.report->isValid() || (checked.three && !checked.threeSheet)) refuse();
  return checked;
}

// For backgrounds drawn by a shader or a mesh. The verbs turn to threeFacts when three is set,
// because cost would read 0.0 here.
QString facts(const CheckedBackground& checked) {
  const KitBackgroundItem& item = *checked.item;
  QString drawing;
  // The two counts are shown side by side and not multiplied: 200 instances of 64 vertices read as
  // "200 × 64 vertices".
  if (item.mesh)
    drawing = QStringLiteral("strands in space (") + QString::number(item.meshSpec.instances) +
              QStringLiteral(" × ") + QString::number(item.meshSpec.vertices) + QStringLiteral(" vertices)");
  else
    drawing = QStringLiteral("a pixel shader") + (item.resolution ? computedHeightNote(*item.resolution) : QString());
  QString text = QStringLiteral("Background \"") + item.title + QStringLiteral("\": ") + drawing;
  if (item.reactsToSound()) text += QStringLiteral(" · follows the sound");
  if (item.glyphs) text += QStringLiteral(" · ") + QString::number(item.glyphs->chars.size()) + QStringLiteral(" glyphs");
  text += QStringLiteral(" · one 1080p frame costs about ") + QString::number(checked.cost, 'f', 1) +
          QStringLiteral(" ms on this computer");
  if (!item.settings.empty()) text += QStringLiteral(" · user settings: ") + KitSetting::summary(item.settings);
  return text + QLatin1Char('.');
}

// Reads three without a test, so it may be called for a 3D background alone. When noCost is set
// the time counts as 0, in the text and in the load tag alike; threeGPU follows the same rule.
double threeScript(const CheckedBackground& checked) { return checked.three->noCost ? 0 : checked.three->cost.cpu; }
double threeGPU(const CheckedBackground& checked) { return checked.three->noCost ? 0 : checked.three->cost.gpu; }

QString threeFacts(const CheckedBackground& checked) {
  const KitBackgroundItem& item = *checked.item;
  QString text =
      QStringLiteral("3D background \"%1\" (three.js): per frame on this computer script %2 ms, GPU %3 ms at 1080p. "
                     "It is drawn on its own thread, never holding the stream; on weaker computers it lowers its own "
                     "resolution and frame rate. Its two colors reach the script as settings.base and settings.accent "
                     "(hex); the stream's sound is S.audio (level, onset, bands, spectrum).")
          .arg(item.title, QString::number(threeScript(checked), 'f', 1), QString::number(threeGPU(checked), 'f', 1));
  if (!item.settings.empty()) text += QStringLiteral(" User settings: ") + KitSetting::summary(item.settings) + u'.';
  return text;
}

// Takes the captions from the replayed pictures themselves, so unlike sheetNote it follows
// whatever the replay delivered.
QString threeSheetNote(const CheckedBackground& checked) {
  const auto& pictures = checked.three->pictures;
  return QStringLiteral("The sheet, left to right, top row first: ") + numberedCaptions(pictures, pictures.size()) +
         QStringLiteral(". Music is simulated until 7 s. A background sits behind a camera and text: keep it a "
                        "backdrop.");
}

// The scene line names the item by its title, not by its slug: a background titled Waves gives
// "item": "Waves".
QString useItLine(const QString& title) {
  return QString::fromUtf8("A scene in this draft can use it: \"background\": {\"type\": \"animated\", \"item\": \"") +
         title +
         QString::fromUtf8("\"}.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim and press "
                           "Ekle; it then appears in the editor under Arka Plan › Hareketli.");
}

// A scene of this draft that uses the file reads the new version.
void forgetSaved(const CheckedBackground& checked, const QString& slug) {
  // The path has to name the file that was just written, built from the draft's folder and the
  // item's slug: waves gives backgrounds/waves.json. With another path the copy loaded earlier
  // would stay in use.
  KitBackgroundItem::forgetLoaded(
      QDir(checked.input.draft).filePath(QStringLiteral("backgrounds/") + slug + QStringLiteral(".json")));
}

// Expects a result without refusal and with three set, which saveBackground makes sure of. No
// sheet is drawn here, since the check already left one in threeSheet.
QJsonObject saveThreeBackground(const CheckedBackground& checked, Defaults& settings, const KitKinds& kinds) {
  const KitBackgroundItem& background = *checked.item;
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(backgroundKind().notWritten(), true);
  SavedItem item;
  item.slug = kitSlug(background.title);
  item.title = background.title;
  item.document = *document;
  const auto& pictures = checked.three->pictures;
  // The first replayed frame becomes the cover. The test comes first because front() on an empty
  // list is undefined; if encoding fails, the contact sheet takes its place.
  const auto still = pictures.empty() ? std::nullopt : KitPreview::encodeJPEG(pictures.front().picture);
  item.preview = still ? still : checked.threeSheet;
  for (const QString& feature : background.tags()) item.features.insert(feature);
  // Graphics time counts in full and script time at three tenths, with a floor of 0.1. A GPU time
  // of 2.0 ms and a script time of 1.0 ms give 2.3; a replay without a cost gives 0 and is raised
  // to 0.1.
  item.features.insert(kitLoadTag(std::max(0.1, threeGPU(checked) + 0.3 * threeScript(checked)), settings));
  const SaveOutcome saved = saveItem(checked.input.draft, backgroundKind(), item, kinds);
  if (!saved.manifest) return toolText(saved.refusal, true);
  // Done after the refusal test, so a save that failed leaves the loaded copy alone.
  forgetSaved(checked, item.slug);
  const QString text = QStringLiteral("Saved 3D background \"") + background.title + QStringLiteral("\" into draft ") +
                       saved.manifest->id + QStringLiteral(" (") + QString::number(saved.manifest->contents.size()) +
                       QStringLiteral(" item(s) in the package).\n") + checked.report->summary() + u'\n' +
                       threeFacts(checked) + u'\n' + threeSheetNote(checked) + u'\n' + useItLine(background.title);
  return textAndPictures(text, {checked.threeSheet});
}

}  // namespace

// Draws no sheet for a shader or mesh background, but a 3D one has been replayed by the check all
// the same.
QJsonObject validateBackground(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedBackground checked = checkBackground(arguments, KindCall::Verb::validate, previews);
  if (checked.refusal) return *checked.refusal;
  if (checked.three) return toolText(checked.report->summary() + QLatin1Char('\n') + threeFacts(checked), false);
  return toolText(checked.report->summary() + QLatin1Char('\n') + facts(checked), false);
}

QJsonObject previewBackground(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedBackground checked = checkBackground(arguments, KindCall::Verb::preview, previews);
  if (checked.refusal) return *checked.refusal;
  // The contact sheet from the check is returned as it is, so the script is not replayed a second
  // time.
  if (checked.three)
    return textAndPictures(
        QStringList{checked.report->summary(), threeFacts(checked), threeSheetNote(checked)}.join(QLatin1Char('\n')),
        {checked.threeSheet});
  // Drawn with the same previews the check used, which still carry the overrides set from this
  // call's arguments.
  const auto sheet = KitSheets::backgroundSheet(previews, *checked.item);
  if (!sheet) return toolText(backgroundKind().undrawn(), true);
  return textAndPictures(QStringList{checked.report->summary(), facts(checked), sheetNote()}.join(QLatin1Char('\n')),
                         {sheet});
}

// Sends a 3D background to its own path right after the check. For the others the sheet and the
// serialised document have to exist before saveItem is called, so a failure in either returns
// without storing the item.
QJsonObject saveBackground(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings,
                           const KitKinds& kinds) {
  const CheckedBackground checked = checkBackground(arguments, KindCall::Verb::save, previews);
  if (checked.refusal) return *checked.refusal;
  if (checked.three) return saveThreeBackground(checked, settings, kinds);
  const KitBackgroundItem& background = *checked.item;
  const auto sheet = KitSheets::backgroundSheet(previews, background);
  if (!sheet) return toolText(backgroundKind().undrawn(), true);
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(backgroundKind().notWritten(), true);
  SavedItem item;
  item.slug = kitSlug(background.title);
  item.title = background.title;
  item.document = *document;
  const auto still = KitSheets::backgroundPicture(previews, background);
  // A single still is preferred as the cover; the whole sheet stands in when none could be made.
  item.preview = still ? still : sheet;
  for (const QString& feature : background.tags()) item.features.insert(feature);
  // The measured cost goes in as it is, without the floor and the weighting a 3D background gets.
  item.features.insert(kitLoadTag(checked.cost, settings));
  const SaveOutcome saved = saveItem(checked.input.draft, backgroundKind(), item, kinds);
  if (!saved.manifest) return toolText(saved.refusal, true);
  forgetSaved(checked, item.slug);
  const QString text =
      savedHeading(backgroundKind(), background.title, *saved.manifest, "item(s)") + checked.report->summary() +
      QLatin1Char('\n') + facts(checked) + QLatin1Char('\n') + sheetNote() +
      QString::fromUtf8("\nIf the sheet shows a problem, or there are warnings above, fix it and save again; the same "
                        "name replaces it.\n") +
      useItLine(background.title);
  return textAndPictures(text, {sheet});
}

// The row joins the verbs with the catalogue entries and with the reading and check below. The
// helpers above fetch it through backgroundKind, so a change here reaches the tools as well.
KindTools backgroundKindTools() {
  return {"background", [](const QJsonObject& a, ToolState& s) { return validateBackground(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) { return previewBackground(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) {
            return saveBackground(a, s.previews, s.defaults, s.kitServices.kinds);
          },
          &backgroundEntries, backgroundDocuments(), &backgroundKitKind};
}

namespace {

// A 3D background is replayed: a script that fails or draws nothing makes it invalid.
void checkThreeDocument(const KitPreviews& previews, const KitBackgroundItem& item, KitBackgroundFindings& found,
                        KitReport& report) {
  // Stored before its error is looked at, so a failed replay leaves three set and threeSheet
  // empty.
  found.three = KitSheets::threeSheet(previews, item);
  const KitSheets::ThreePreview& three = *found.three;
  const QString at = QStringLiteral("three");
  if (three.error) KitObject::error(report, at, *three.error);
  // Skipped when the report already has an error, so a script that failed is not also told that
  // nothing was drawn.
  if (three.pictures.empty() && report.isValid())
    KitObject::error(report, at,
                     QStringLiteral("nothing was drawn: build the scene in start(settings) (S.scene) and move it in "
                                    "frame(t, dt)"));
  // Laid out only for a valid item; for the rest checkBackground refuses before a sheet is needed.
  if (report.isValid()) found.threeSheet = KitPreview::contactSheet(three.pictures);
}

KitKindItem checkBackgroundDocument(const KitKindItem& item, const KitCheckRequest& request,
                                    const KitPreviews& previews, KitReport& report) {
  // Gives an empty result for an item of another type; a background gets findings on every path
  // below.
  const auto* held = item.as<KitBackgroundItem>();
  if (!held) return {};
  const KitBackgroundItem& background = *held;
  KitBackgroundFindings found;
  if (background.three) {
    checkThreeDocument(previews, background, found, report);
    // Returns before the shader check, which is why cost stays 0 for a 3D background. Moved
    // because found can hold all the replayed pictures.
    return KitKindItem::of(std::move(found));
  }
  // Filled only for a preview of an item that has settings, so the check then sees the values the
  // call is trying out. It stays empty for validate and save.
  std::optional<std::vector<float>> tried;
  if (request.preview && !background.settings.empty()) {
    const KitSet values = KitSetting::shaderValues(background.settings, request.settings);
    tried = std::vector<float>(values.begin(), values.end());
  }
  // The report goes along, so what this check finds is seen when checkBackground tests validity
  // again.
  found.cost = kitBackgroundQualityCheck(background, report, tried, request.frameCost);
  return KitKindItem::of(std::move(found));
}

}  // namespace

// The check is passed as a template argument and takes the previews as a parameter, so its
// signature has to fit what the template expects.
KitKindDocument backgroundDocuments() { return kitLookupDocuments<KitBackgroundItem, &checkBackgroundDocument>(); }

}  // namespace pellavo
