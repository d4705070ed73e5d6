#include "agent/toolserver/kinds/LensTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "support/Slug.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace pellavo {

namespace {

// The moment of the stand-in video the quality check runs on.
constexpr double kCheckTime = 0.4;

const KindTools& lensKind() { return *kindTools(QStringLiteral("lens")); }

const QString& sheetNote() {
  static const QString text = QStringLiteral(
      "The sheet: 1 original · 2-4 full strength at three moments · 5 half strength · 6 nothing found (no face, hands "
      "or mask). Left to right, top row first. You cannot see motion or a moving head: read the three moments, and "
      "remember the real camera is noisier and the person moves.");
  return text;
}

QString savedTail() {
  return QString::fromUtf8(
      "\nIf the sheet shows a problem, or there are warnings above, fix it and save again; the same name replaces "
      "it.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim, press \"Ekle\" next to it, then "
      "in the scene editor select the camera layer and choose it under Mercek.");
}

struct CheckedLens {
  QJsonObject document;
  QString draft;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  std::optional<KitLensItem> item;
  KitLensInput input;
  double cost = 0;
  std::optional<QJsonObject> refusal;
};

CheckedLens checkLens(const QJsonObject& arguments, KindCall::Verb verb) {
  CheckedLens checked;
  const bool saving = verb == KindCall::Verb::save;
  auto refuse = [&] {
    checked.item.reset();
    checked.refusal =
        toolText((saving ? QStringLiteral("Not saved.\n") : QString()) + checked.report->summary(), true);
  };
  KindInput input = kindInput(arguments, lensKind());
  if (input.refusal) {
    checked.refusal = std::move(input.refusal);
    return checked;
  }
  checked.document = std::move(input.document);
  checked.draft = std::move(input.draft);
  const QString id = input.id;
  const KitLensItem::Resolve resolve = draftAssetLookup(checked.draft);
  checked.item = KitLensItem::parse(checked.document, id, resolve, checked.report);
  if (!checked.item || !checked.report->isValid()) {
    refuse();
    return checked;
  }
  const bool preview = verb == KindCall::Verb::preview;
  setPreviewOverrides(preview ? arguments : QJsonObject(), preview, true);
  checked.input = KitPreview::lensInput(checked.item->track, kCheckTime);
  checked.cost = checked.item->qualityCheck(Picture::fromImage(checked.input.camera), checked.input.result,
                                            checked.input.mask, *checked.report);
  if (!checked.report->isValid()) refuse();
  return checked;
}

QString facts(const CheckedLens& checked) {
  const KitLensItem& item = *checked.item;
  QStringList parts;
  if (item.track.face) parts << QStringLiteral("the face");
  if (item.track.hands) parts << QStringLiteral("the hands");
  if (item.track.body) parts << QStringLiteral("the body");
  if (item.shader && item.shader->needsMask()) parts << QStringLiteral("the person mask");
  if (!item.images.empty()) parts << QString::number(item.images.size()) + QStringLiteral(" image(s)");
  QString text = QStringLiteral("Lens \"") + item.lens.title + QStringLiteral("\": uses ") +
                 (parts.isEmpty() ? QStringLiteral("the picture only") : parts.join(QStringLiteral(", "))) +
                 QStringLiteral(" · one 1080p frame costs about ") + QString::number(checked.cost, 'f', 1) +
                 QStringLiteral(" ms on this computer");
  if (!item.settings.empty()) text += QStringLiteral(" · user settings: ") + KitSetting::summary(item.settings);
  text += QLatin1Char('.');
  const LensTrack::Result& found = checked.input.result;
  if (item.track.face && found.more.faceOn <= 0)
    text += QStringLiteral(" The stand-in face was not found; tracking shows its defaults.");
  const bool noPoints = std::all_of(found.points.begin(), found.points.end(), [](const LensTrack::Point4& point) {
    return std::all_of(point.begin(), point.end(), [](float v) { return v == 0; });
  });
  if (item.shader && item.shader->needsPoints() && noPoints)
    text += QStringLiteral(
        " The dense face points are not available in this preview (the face model is not downloaded on this computer "
        "yet), so PT(k, i) reads nothing for the face.");
  return text;
}

QJsonObject withSheet(const QString& text, const QByteArray& sheet) {
  QJsonArray content{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
  for (const QJsonValue& picture : imageContent(sheet)) content.append(picture);
  return toolContent(content, false);
}

}  // namespace

QJsonObject validateLens(const QJsonObject& arguments) {
  const CheckedLens checked = checkLens(arguments, KindCall::Verb::validate);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + facts(checked), false);
}

QJsonObject previewLens(const QJsonObject& arguments) {
  const CheckedLens checked = checkLens(arguments, KindCall::Verb::preview);
  if (checked.refusal) return *checked.refusal;
  const auto sheet = KitSheets::lensSheet(*checked.item);
  if (!sheet) return toolText(lensKind().undrawn(), true);
  return withSheet(QStringList{checked.report->summary(), facts(checked), sheetNote()}.join(QLatin1Char('\n')),
                   *sheet);
}

QJsonObject saveLens(const QJsonObject& arguments) {
  const CheckedLens checked = checkLens(arguments, KindCall::Verb::save);
  if (checked.refusal) return *checked.refusal;
  const KitLensItem& lens = *checked.item;
  const auto sheet = KitSheets::lensSheet(lens);
  if (!sheet) return toolText(lensKind().undrawn(), true);
  const auto document = serialisedDocument(checked.document);
  if (!document) return toolText(QStringLiteral("Not saved: the lens could not be written."), true);
  SavedItem item;
  item.slug = kitSlug(lens.lens.title);
  item.title = lens.lens.title;
  item.document = *document;
  const auto still = KitSheets::lensPicture(lens);
  item.preview = still ? still : sheet;
  item.features = lens.features();
  item.features.insert(kitLoadTag(checked.cost));
  const SaveOutcome saved = saveItem(checked.draft, lensKind(), item);
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text = savedHeading(lensKind(), lens.lens.title, *saved.manifest, "item(s)") +
                       checked.report->summary() + QLatin1Char('\n') + facts(checked) + QLatin1Char('\n') +
                       sheetNote() + savedTail();
  return withSheet(text, *sheet);
}

}  // namespace pellavo
