#include "agent/toolserver/kinds/BackgroundTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/library/KitSetting.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "support/Slug.h"

#include <QDir>
#include <QStringList>

namespace pellavo {

namespace {

const KindTools& backgroundKind() { return *kindTools(QStringLiteral("background")); }

const QString& sheetNote() {
  static const QString text = QStringLiteral(
      "The sheet: 1-3 three moments with sound playing (3 is on a beat) · 4 silence · 5 half an hour in · 6 a light "
      "base color picked by the user. Left to right, top row first. Check that it reads behind a camera and text: a "
      "background is a backdrop, not the subject.");
  return text;
}

struct CheckedBackground {
  KindInput input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  std::optional<KitBackgroundItem> item;
  double cost = 0;
  std::optional<QJsonObject> refusal;
};

CheckedBackground checkBackground(const QJsonObject& arguments, KindCall::Verb verb) {
  CheckedBackground checked;
  checked.input = kindInput(arguments, backgroundKind());
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  checked.item = KitBackgroundItem::parse(checked.input.document, checked.input.id,
                                          draftAssetLookup(checked.input.draft), checked.report);
  if (!checked.item || !checked.report->isValid()) {
    checked.item.reset();
    checked.refusal = invalidItem(*checked.report, verb);
    return checked;
  }
  const bool preview = verb == KindCall::Verb::preview;
  setPreviewOverrides(preview ? arguments : QJsonObject(), preview, false);
  // The 3D layers draw nowhere in this process yet: a 3D background can be
  // read but not replayed, so none of its checks can run.
  if (checked.item->three) {
    checked.item.reset();
    checked.refusal = toolText(backgroundKind().undrawn(), true);
    return checked;
  }
  std::optional<std::vector<float>> tried;
  if (preview && !checked.item->settings.empty()) {
    const KitSet values = KitSetting::shaderValues(checked.item->settings, KitPreview::previewSettings());
    tried = std::vector<float>(values.begin(), values.end());
  }
  checked.cost = kitBackgroundQualityCheck(*checked.item, *checked.report, tried);
  if (!checked.report->isValid()) {
    checked.item.reset();
    checked.refusal = invalidItem(*checked.report, verb);
  }
  return checked;
}

QString facts(const CheckedBackground& checked) {
  const KitBackgroundItem& item = *checked.item;
  QString drawing;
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

}  // namespace

QJsonObject validateBackground(const QJsonObject& arguments) {
  const CheckedBackground checked = checkBackground(arguments, KindCall::Verb::validate);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + facts(checked), false);
}

QJsonObject previewBackground(const QJsonObject& arguments) {
  const CheckedBackground checked = checkBackground(arguments, KindCall::Verb::preview);
  if (checked.refusal) return *checked.refusal;
  const auto sheet = KitSheets::backgroundSheet(*checked.item);
  if (!sheet) return toolText(backgroundKind().undrawn(), true);
  return textAndPictures(QStringList{checked.report->summary(), facts(checked), sheetNote()}.join(QLatin1Char('\n')),
                         {sheet});
}

QJsonObject saveBackground(const QJsonObject& arguments) {
  const CheckedBackground checked = checkBackground(arguments, KindCall::Verb::save);
  if (checked.refusal) return *checked.refusal;
  const KitBackgroundItem& background = *checked.item;
  const auto sheet = KitSheets::backgroundSheet(background);
  if (!sheet) return toolText(backgroundKind().undrawn(), true);
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(QStringLiteral("Not saved: the background could not be written."), true);
  SavedItem item;
  item.slug = kitSlug(background.title);
  item.title = background.title;
  item.document = *document;
  const auto still = KitSheets::backgroundPicture(background);
  item.preview = still ? still : sheet;
  for (const QString& feature : background.tags()) item.features.insert(feature);
  item.features.insert(kitLoadTag(checked.cost));
  const SaveOutcome saved = saveItem(checked.input.draft, backgroundKind(), item);
  if (!saved.manifest) return toolText(saved.refusal, true);
  // A scene of this draft that uses the file reads the new version.
  KitBackgroundItem::forgetLoaded(QDir(checked.input.draft).filePath(QStringLiteral("backgrounds/") + item.slug +
                                                                     QStringLiteral(".json")));
  const QString text =
      savedHeading(backgroundKind(), background.title, *saved.manifest, "item(s)") + checked.report->summary() +
      QLatin1Char('\n') + facts(checked) + QLatin1Char('\n') + sheetNote() +
      QString::fromUtf8("\nIf the sheet shows a problem, or there are warnings above, fix it and save again; the same "
                        "name replaces it.\nA scene in this draft can use it: \"background\": {\"type\": \"animated\", "
                        "\"item\": \"") +
      background.title +
      QString::fromUtf8("\"}.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim and press Ekle; "
                        "it then appears in the editor under Arka Plan › Hareketli.");
  return textAndPictures(text, {sheet});
}

}  // namespace pellavo
