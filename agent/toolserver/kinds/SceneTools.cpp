/*
 * Checks a kit scene in both languages, draws it as still pictures and, if it moves, as a strip of
 * frames, and stores it in a draft. The three verbs start from checkScene, whose refusal covers
 * only unusable arguments; a scene with errors comes back without a refusal, so each verb must
 * also look at the report. Text and pictures are gathered separately and joined at the end, text
 * first. The notes refer to pictures by their place, so the order in which pictures are added
 * belongs to the wording.
 */
#include "agent/toolserver/kinds/SceneTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolState.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/previews/KitPreview.h"
#include "kits/scenes/KitScene.h"
#include "support/Slug.h"
#include "kits/library/KitLibraryServices.h"

#include <QJsonArray>

namespace pellavo {

namespace {

// Built once and returned by reference, as are the two notes below.
const QString& sourcesNote() {
  static const QString text = QStringLiteral(
      "The picture shows stand-ins: a generated person at a desk for each camera slot (a short video; slots 1 and 2 "
      "are different people), a code editor for each screen slot, sample messages for chat and captions, sample "
      "values for live data (a 41-character stream title, 1284 viewers). Real values differ in length: leave room.");
  return text;
}

const QString& reviewNote() {
  static const QString text = QStringLiteral(
      "Review both like a designer before saving: is anything misaligned, cramped, unreadable or covering the face? "
      "Does the portrait picture still carry the scene's look? If not, change the scene and preview again.");
  return text;
}

// Goes with the motion strip only. It calls the strip the last picture, so the strip has to be
// added after the others.
const QString& motionNote() {
  static const QString text = QStringLiteral(
      "Something in this scene moves, so the last picture is a strip: four frames of the landscape scene in time "
      "order (left to right), each labeled with its time since the scene went on air; entrances are shown first, "
      "loops after. Check that the motion is small and calm, that nothing crosses the face, and that a loop ends "
      "where it starts.");
  return text;
}

// Names landscape first and portrait second, which is the order saveScene appends them in.
QString savedTail() {
  return QStringLiteral(
      "\nPictures as saved: first landscape, then portrait. If either shows a problem, or there are warnings above, "
      "fix the scene and save again; the same name replaces it.\nWhen it is right, tell the user: open Pellavo › "
      "Mağaza › Ürettiklerim and press \"Ekle\" next to it.");
}

KindTools sceneKind() { return sceneKindTools(); }

// A scene read and checked in both languages, or the refusal that ends the call.
struct CheckedScene {
  QJsonObject document;
  std::optional<QString> draft;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  // Can be set even though the report has errors, so having a result does not mean the scene is
  // valid.
  std::optional<KitSceneResult> result;
  // Set only if the first reading left the report valid; empty otherwise.
  std::optional<KitSceneResult> english;
  // Set when the document or the draft argument cannot be used, not when the scene itself has
  // errors.
  std::optional<QJsonObject> refusal;
};

// Reads the arguments, then parses the scene, then checks it in English, stopping at the first
// argument that cannot be used. The draft has to be known before parsing, because the placeholder
// binding is made from it.
CheckedScene checkScene(const QJsonObject& arguments, bool saving, const KitPreviews& previews) {
  CheckedScene checked;
  auto readDocument = [&]() -> bool {
    const auto document = documentArgument(arguments, QStringLiteral("scene"));
    if (!document) {
      checked.refusal = toolText(sceneKind().missingDocument(), true);
      return false;
    }
    checked.document = *document;
    return true;
  };
  auto readDraft = [&]() -> bool {
    // `saving` is passed on because saveScene later dereferences the draft: with it set, this has
    // to yield either a folder or a refusal.
    const DraftArgument draft = draftArgument(arguments, saving);
    if (draft.refusal) {
      checked.refusal = toolText(*draft.refusal, true);
      return false;
    }
    checked.draft = draft.folder;
    return true;
  };
  // A save names its draft first; the checks read the document first.
  if (saving ? !(readDraft() && readDocument()) : !(readDocument() && readDraft())) return checked;
  checked.result = KitSceneResult::parse(checked.document, placeholderBinding(previews, checked.draft), checked.report);
  // The English check adds to the same report, so callers must ask isValid() again afterwards: a
  // scene that is fine in Turkish can still fail here.
  if (checked.report->isValid())
    checked.english = englishCheck(checked.document, placeholderBinding(previews, checked.draft), *checked.report);
  return checked;
}

// Only a scene whose texts read differently in English gets its English picture.
std::optional<QByteArray> englishPicture(const KitPreviews& previews, const CheckedScene& checked) {
  if (!checked.english || !hasDifferentEnglish(checked.document)) return std::nullopt;
  // Layers keep both texts and draw the one of the language in force.
  const EnglishTexts english;
  // Landscape only, and drawn while `english` above is alive, since that object decides which text
  // the layers show.
  return KitPreview::sceneStill(previews, checked.english->scene, false, kSceneLandscapeWidth);
}

QJsonObject textItem(const QString& text) {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

}  // namespace

// An invalid scene still gets its facts when parsing gave a result, so the agent sees errors and
// facts together; the error flag comes from the report alone.
QJsonObject validateScene(const QJsonObject& arguments, const KitPreviews& previews) {
  const CheckedScene checked = checkScene(arguments, false, previews);
  if (checked.refusal) return *checked.refusal;
  QString text = checked.report->summary();
  if (checked.result) text += QLatin1Char('\n') + sceneFacts(*checked.result);
  return toolText(text, !checked.report->isValid());
}

QJsonObject previewScene(const QJsonObject& arguments, const KitPreviews& previews) {
  const CheckedScene checked = checkScene(arguments, false, previews);
  if (checked.refusal) return *checked.refusal;
  if (!checked.result || !checked.report->isValid()) return toolText(checked.report->summary(), true);
  // A format that is absent or not a string counts as "both"; the number 5, for instance, gives
  // both pictures.
  const QJsonValue given = arguments.value(QLatin1String("format"));
  const QString format = given.isString() ? given.toString() : QStringLiteral("both");
  const QString caption =
      (format == QLatin1String("both")
           ? QStringLiteral("Pictures: first landscape (16:9), then portrait (the 9:16 output)")
           : QStringLiteral("Picture: ") + format + QStringLiteral(" only")) +
      QStringLiteral(", in Turkish; the last picture is the landscape in English. Check that the English text fits as "
                     "well as the Turkish.");
  QString text = QStringList{checked.report->summary(), sceneFacts(*checked.result), caption, sourcesNote(),
                             reviewNote()}
                     .join(QLatin1Char('\n'));
  const StudioScene& scene = checked.result->scene;
  QJsonArray pictures;
  // One picture may yield several content entries or none, so they are collected first; an empty
  // list at the end means that nothing could be drawn.
  auto add = [&](const std::optional<QByteArray>& jpeg) {
    for (const QJsonValue& item : imageContent(jpeg)) pictures.append(item);
  };
  // Each test rules out only the opposite format: "both" passes the two of them, while "portrait"
  // fails this one and passes the next.
  if (format != QLatin1String("portrait")) add(KitPreview::sceneStill(previews, scene, false, kSceneLandscapeWidth));
  if (format != QLatin1String("landscape")) add(KitPreview::sceneStill(previews, scene, true, kScenePortraitWidth));
  // Added whatever the format, so a portrait-only request can still bring the English landscape
  // picture.
  add(englishPicture(previews, checked));
  // The note is appended only together with the strip, so a still scene's text never mentions one.
  if (const auto strip = KitPreview::motionStrip(previews, scene)) {
    add(strip);
    text += QLatin1Char('\n') + motionNote();
  }
  if (pictures.isEmpty()) return toolText(sceneKind().undrawn(), true);
  QJsonArray content{textItem(text)};
  for (const QJsonValue& picture : pictures) content.append(picture);
  return toolContent(content, false);
}

// Reads and checks as the preview does, but with the draft required, and returns before anything
// is stored if the arguments, the scene or the writing of the document fail.
QJsonObject saveScene(const QJsonObject& arguments, const KitPreviews& previews, const KitKinds& kinds) {
  const CheckedScene checked = checkScene(arguments, true, previews);
  if (checked.refusal) return *checked.refusal;
  if (!checked.result || !checked.report->isValid())
    return toolText(QStringLiteral("Not saved.\n") + checked.report->summary(), true);
  const auto document = serialisedDocument(checked.document);
  if (!document) return toolText(QStringLiteral("Not saved: the scene could not be written."), true);
  const KitSceneResult& result = *checked.result;
  SavedItem item;
  // The slug is made from the scene's name, so saving under an unchanged name gives the same slug
  // again; this is how a corrected scene replaces the earlier one.
  item.slug = kitSlug(result.scene.name);
  item.title = result.scene.name;
  item.document = *document;
  item.preview = KitPreview::sceneStill(previews, result.scene, false, kSceneLandscapeWidth);
  item.verticalPreview = KitPreview::sceneStill(previews, result.scene, true, kScenePortraitWidth);
  item.cameras = result.cameras;
  item.screens = result.screens;
  // A set keeps each feature once: "chat", "camera", "chat" would be stored as "camera", "chat".
  item.features = std::set<QString>(result.features.begin(), result.features.end());
  const SaveOutcome saved = saveItem(*checked.draft, sceneKind(), item, kinds);
  // Having no manifest is the sign of a failed save; `refusal` then carries the reason.
  if (!saved.manifest) return toolText(saved.refusal, true);
  QString text = savedHeading(sceneKind(), result.scene.name, *saved.manifest, "scene(s)") +
                 checked.report->summary() + QLatin1Char('\n') + sceneFacts(result) + savedTail();
  // Drawn after the save and only for the reply: the strip is not part of the stored item.
  const auto strip = KitPreview::motionStrip(previews, result.scene);
  if (strip) text += QLatin1Char('\n') + motionNote();
  QJsonArray content{textItem(text)};
  for (const auto& picture : {item.preview, item.verticalPreview, strip})
    for (const QJsonValue& one : imageContent(picture)) content.append(one);
  return toolContent(content, false);
}

// The last two values stay empty: scenes are parsed by checkScene above and not through a
// KitKindDocument.
KindTools sceneKindTools() {
  return {"scene", [](const QJsonObject& a, ToolState& s) { return validateScene(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) { return previewScene(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) {
            return saveScene(a, s.previews, s.kitServices.kinds);
          }, nullptr, {}};
}

}  // namespace pellavo
