#include "agent/toolserver/kinds/TransitionTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/transition/KitTransitionItem.h"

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
  KitKindItem read;
  const KitTransitionItem* item = nullptr;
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
  checked.read = readItem(transitionKind(), checked.document, input.id, checked.draft, checked.report);
  checked.item = checked.read.as<KitTransitionItem>();
  if (checked.item && checked.report->isValid())
    (void)checkItem(transitionKind(), checked.read, {}, *checked.report);
  if (!checked.item || !checked.report->isValid()) {
    checked.item = nullptr;
    checked.refusal = invalidItem(*checked.report, verb);
    return checked;
  }
  // Only the preview tries settings and hands; the other two clear them.
  const bool preview = verb == KindCall::Verb::preview;
  setPreviewOverrides(preview ? arguments : QJsonObject(), preview, true);
  return checked;
}

SheetWords words(const CheckedTransition& checked) {
  return {checked.report->summary(), facts(*checked.item), sheetNote(), sheetNote(), savedTail()};
}

}  // namespace

QJsonObject validateTransition(const QJsonObject& arguments) {
  const CheckedTransition checked = checkTransition(arguments, KindCall::Verb::validate);
  if (checked.refusal) return *checked.refusal;
  return sheetValidate(words(checked));
}

QJsonObject previewTransition(const QJsonObject& arguments) {
  const CheckedTransition checked = checkTransition(arguments, KindCall::Verb::preview);
  if (checked.refusal) return *checked.refusal;
  return sheetPreview(transitionKind(), words(checked), KitPreview::transitionSheet(*checked.item));
}

QJsonObject saveTransition(const QJsonObject& arguments) {
  const CheckedTransition checked = checkTransition(arguments, KindCall::Verb::save);
  if (checked.refusal) return *checked.refusal;
  const KitTransitionItem& transition = *checked.item;
  const auto sheet = KitPreview::transitionSheet(transition);
  SavedItem item;
  item.title = transition.title;
  item.features = transition.features();
  if (sheet) item.features.insert(kitLoadTag(transition.renderCost(std::nullopt, std::nullopt)));
  return sheetSave(transitionKind(), checked.draft, checked.document, std::move(item), words(checked), sheet);
}

}  // namespace pellavo
