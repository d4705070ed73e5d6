#include "agent/toolserver/kinds/TransitionTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/transition/KitTransitionItem.h"
#include "support/Slug.h"

#include <QJsonArray>
#include <QStringList>

namespace pellavo {

namespace {

const KindTools& transitionKind() { return *kindTools(QStringLiteral("transition")); }

const QString& sheetNote() {
  static const QString text = QStringLiteral(
      "The sheet shows eight frames between two stand-in scenes, in time order: left to right, top row first. Frame 1 "
      "is progress 0 and must be the first scene untouched; frame 8 is progress 1 and must be the second scene "
      "untouched.");
  return text;
}

QString savedTail() {
  return QString::fromUtf8(
      "\nIf the sheet shows a problem, or there are warnings above, fix it and save again; the same name replaces "
      "it.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim, press \"Ekle\" next to it, then "
      "choose it in Ayarlar › Sahne Geçişi.");
}

QString facts(const KitTransitionItem& item) {
  QString text = QStringLiteral("Transition \"") + item.title + QStringLiteral("\": ") + kitNumberText(item.seconds) +
                 QStringLiteral(" s · ") + (item.clip ? QStringLiteral("with sound") : QStringLiteral("silent"));
  if (!item.settings.empty()) text += QStringLiteral(" · user settings: ") + KitSetting::summary(item.settings);
  text += QLatin1Char('.');
  if (!item.shader) return text;
  if (item.shader->needsTracking()) {
    QStringList parts;
    if (item.shader->needsFace) parts << QStringLiteral("the face");
    if (item.shader->needsHands) parts << QStringLiteral("the hands");
    text += QStringLiteral(" Follows ") + parts.join(QStringLiteral(" and ")) +
            QStringLiteral(" in both scenes: while this transition is the selected one the app tracks them for the "
                           "whole stream, which costs some CPU. In the preview the faces are found in the two "
                           "stand-in pictures; hands only if you pass `hands`.");
  }
  if (item.shader->needsPast)
    text += QStringLiteral(
        " Reads past frames: the stand-in scene has no past, so the preview fakes it by sliding the leaving scene "
        "sideways with age. On the 9:16 output tracking and past frames are absent (no face, no hands, PAST = FROM).");
  return text;
}

// A transition read and checked, or the refusal that ends the call.
struct CheckedTransition {
  QJsonObject document;
  QString draft;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  std::optional<KitTransitionItem> item;
  std::optional<QJsonObject> refusal;
};

CheckedTransition checkTransition(const QJsonObject& arguments, KindCall::Verb verb) {
  CheckedTransition checked;
  KindInput input = kindInput(arguments, transitionKind());
  if (input.refusal) {
    checked.refusal = std::move(input.refusal);
    return checked;
  }
  checked.document = std::move(input.document);
  checked.draft = std::move(input.draft);
  const QString id = input.id;
  const KitTransitionItem::AssetLookup lookup = draftAssetLookup(checked.draft);
  checked.item = KitTransitionItem::parse(checked.document, id, lookup, checked.report);
  if (!checked.item || !checked.report->isValid()) {
    checked.item.reset();
    const QString prefix = verb == KindCall::Verb::save ? QStringLiteral("Not saved.\n") : QString();
    checked.refusal = toolText(prefix + checked.report->summary(), true);
    return checked;
  }
  // Only the preview tries settings and hands; the other two clear them.
  const bool preview = verb == KindCall::Verb::preview;
  setPreviewOverrides(preview ? arguments : QJsonObject(), preview, true);
  return checked;
}

QJsonObject withSheet(const QString& text, const QByteArray& sheet) {
  QJsonArray content{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
  for (const QJsonValue& picture : imageContent(sheet)) content.append(picture);
  return toolContent(content, false);
}

}  // namespace

QJsonObject validateTransition(const QJsonObject& arguments) {
  const CheckedTransition checked = checkTransition(arguments, KindCall::Verb::validate);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + facts(*checked.item), false);
}

QJsonObject previewTransition(const QJsonObject& arguments) {
  const CheckedTransition checked = checkTransition(arguments, KindCall::Verb::preview);
  if (checked.refusal) return *checked.refusal;
  const auto sheet = KitPreview::transitionSheet(*checked.item);
  if (!sheet) return toolText(transitionKind().undrawn(), true);
  return withSheet(QStringList{checked.report->summary(), facts(*checked.item), sheetNote()}.join(QLatin1Char('\n')),
                   *sheet);
}

QJsonObject saveTransition(const QJsonObject& arguments) {
  const CheckedTransition checked = checkTransition(arguments, KindCall::Verb::save);
  if (checked.refusal) return *checked.refusal;
  const KitTransitionItem& transition = *checked.item;
  const auto sheet = KitPreview::transitionSheet(transition);
  if (!sheet) return toolText(transitionKind().undrawn(), true);
  const auto document = serialisedDocument(checked.document);
  if (!document) return toolText(QStringLiteral("Not saved: the transition could not be written."), true);
  SavedItem item;
  item.slug = kitSlug(transition.title);
  item.title = transition.title;
  item.document = *document;
  item.preview = *sheet;
  item.features = transition.features();
  item.features.insert(kitLoadTag(transition.renderCost(std::nullopt, std::nullopt)));
  const SaveOutcome saved = saveItem(checked.draft, transitionKind(), item);
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text = savedHeading(transitionKind(), transition.title, *saved.manifest, "item(s)") +
                       checked.report->summary() + QLatin1Char('\n') + facts(transition) + QLatin1Char('\n') +
                       sheetNote() + savedTail();
  return withSheet(text, *sheet);
}

}  // namespace pellavo
