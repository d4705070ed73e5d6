/*
 * Supplies what is particular to transitions to the shared SheetTools runner: how one is checked,
 * described, drawn and prepared for saving. The three verbs enter through transitionTool and
 * differ only in the verb handed to that runner. Reading a document and timing it are separate
 * steps, joined in checkTransition, which also sets or clears the preview's overrides. Words,
 * drawing and saving dereference the item, so they need a check that ended without a refusal.
 */
#include "agent/toolserver/kinds/TransitionTools.h"

#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "kits/previews/KitKindDocuments.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/transition/KitTransitionItem.h"
#include "kits/transition/TransitionLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QStringList>

namespace pellavo {

namespace {

// Made at each call; the row's lambdas use it only when a tool runs, so there is no endless
// recursion.
KindTools transitionKind() { return transitionKindTools(); }

// How to read the sheet.
constexpr char kSheetNote[] =
    "The sheet shows eight frames between two stand-in scenes, in time order: left to right, top row first. Frame 1 "
    "is progress 0 and must be the first scene untouched; frame 8 is progress 1 and must be the second scene "
    "untouched.";


QString facts(const KitTransitionItem& item) {
  QString text = QStringLiteral("Transition \"") + item.title + QStringLiteral("\": ") + kitNumberText(item.seconds) +
                 QStringLiteral(" s · ") + (item.clip ? QStringLiteral("with sound") : QStringLiteral("silent"));
  if (!item.settings.empty()) text += QStringLiteral(" · user settings: ") + KitSetting::summary(item.settings);
  text += QLatin1Char('.');
  // Everything below reads the shader, so a transition without one ends here with its basic facts.
  if (!item.shader) return text;
  // The parts are joined with "and": a shader that needs both gives "Follows the face and the
  // hands".
  if (item.shader->needsTracking()) {
    QStringList parts;
    if (item.shader->needsFace) parts << QStringLiteral("the face");
    if (item.shader->needsHands) parts << QStringLiteral("the hands");
    text += QStringLiteral(" Follows ") + parts.join(QStringLiteral(" and ")) +
            QStringLiteral(" in both scenes: while this transition is the selected one the app tracks them for the "
                           "whole stream, which costs some CPU. In the preview the faces are found in the two "
                           "stand-in pictures; hands only if you pass `hands`.");
  }
  // Independent of tracking: a shader may read past frames without following a face or hands, and
  // then only this sentence is added.
  if (item.shader->needsPast)
    text += QStringLiteral(
        " Reads past frames: the stand-in scene has no past, so the preview fakes it by sliding the leaving scene "
        "sideways with age. On the 9:16 output tracking and past frames are absent (no face, no hands, PAST = FROM).");
  return text;
}

// A transition read and checked, or the refusal that ends the call.
using CheckedTransition = KindRead<KitTransitionItem>;

// Reads the call, runs the cost check and then settles the overrides for the drawing. A refusal
// returns before the overrides are touched.
CheckedTransition checkTransition(const QJsonObject& arguments, KindCall::Verb verb, KitPreviews& previews) {
  CheckedTransition checked;
  readKindCall(checked, arguments, transitionKind(), verb);
  if (checked.refusal) return checked;
  (void)checkItem(transitionKind(), checked.read, {}, *checked.report, previews);
  // The check's returned item is empty by design and dropped above; its findings are in the
  // report, so only now is it known whether the transition passes.
  if (!checked.report->isValid()) {
    checked.refuse(verb);
    return checked;
  }
  // Only the preview tries settings and hands; the other two clear them.
  const bool preview = verb == KindCall::Verb::preview;
  // The previews belong to the tool server's state and outlive this call. Without the empty
  // arguments for validate and save, settings tried in an earlier preview could show up in a saved
  // sheet.
  setPreviewOverrides(previews, preview ? arguments : QJsonObject(), preview, true);
  return checked;
}

// The same note on reading the sheet fills two places of the words.
SheetWords words(const CheckedTransition& checked) {
  const QString note = QString::fromUtf8(kSheetNote);
  return {checked.report->summary(), facts(*checked.item), note, note, pickItTail("choose it in Ayarlar › Sahne Geçişi")};
}

std::optional<QByteArray> draw(const CheckedTransition& checked, const KitPreviews& previews) {
  return KitPreview::transitionSheet(previews, *checked.item);
}

// The sheet is the transition's store picture.
SheetSave kept(const CheckedTransition& checked, const std::optional<QByteArray>& sheet, const KitPreviews&,
               Defaults& settings) {
  const KitTransitionItem& transition = *checked.item;
  // The item starts out empty; only its title and features are filled in here.
  SheetSave save{checked.input.draft, checked.input.document, {}};
  save.item.title = transition.title;
  save.item.features = transition.features();
  // The load tag joins the features only when a sheet was drawn. No cost is handed to renderCost,
  // and the settings are passed along because the tag is relative to this computer's speed.
  if (sheet) save.item.features.insert(kitLoadTag(transition.renderCost(std::nullopt, std::nullopt), settings));
  return save;
}

// The steps in the order SheetTools takes them. It is shared by all calls, so what belongs to one
// call must stay in CheckedTransition and not here.
const SheetTools<CheckedTransition> tools{transitionKind, checkTransition, words, draw, kept};

}  // namespace

QJsonObject transitionTool(KindCall::Verb verb, const QJsonObject& arguments, ToolState& state) {
  return tools.run(verb, arguments, state.previews, state.defaults, state.kitServices.kinds);
}

// The three lambdas differ only in their verb; the last values hook in the catalogue entries, the
// reading and check below, and the kit kind.
KindTools transitionKindTools() {
  return {"transition",
          [](const QJsonObject& a, ToolState& s) { return transitionTool(KindCall::Verb::validate, a, s); },
          [](const QJsonObject& a, ToolState& s) { return transitionTool(KindCall::Verb::preview, a, s); },
          [](const QJsonObject& a, ToolState& s) { return transitionTool(KindCall::Verb::save, a, s); },
          &transitionEntries, transitionDocuments(), &transitionKitKind};
}

namespace {

// A transition's cost, timed unless the request hands one; it finds nothing
// of its own to give back.
KitKindItem checkTransitionDocument(const KitKindItem& item, const KitCheckRequest& request, KitReport& report) {
  // An item of another type is passed over without a finding. What the check learns goes into the
  // report, which is why the result is empty either way.
  if (const auto* transition = item.as<KitTransitionItem>()) transition->costCheck(report, request.frameCost);
  return {};
}

}  // namespace

// A transition plays between the test pictures as it is read, and its check times it.
KitKindDocument transitionDocuments() {
  // Reading asks for no timing, since the check does that; otherwise each read followed by a check
  // would measure the transition twice.
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(
                KitTransitionItem::parse(d, id, kitAssetsOrNone(a), r, KitTransitionItem::Timing::untimed));
          },
          checkTransitionDocument};
}

}  // namespace pellavo
