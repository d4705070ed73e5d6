/*
 * Reads a moment document, describes it in one line, shows it as a sheet of eight frames and
 * prepares it for saving. The verbs run through one SheetTools, whose steps share the
 * CheckedMoment that checkMoment fills. Reading does the whole validation here, and the kind's
 * separate check adds nothing. The sheet comes from a function registered in the preview services,
 * so it is available only once that has been set.
 */
#include "agent/toolserver/kinds/MomentTools.h"

#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "kits/previews/KitKindDocuments.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitLibrary.h"
#include "kits/moments/Moment.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/shader/KitShader.h"
#include "kits/moments/MomentKind.h"
#include "kits/library/KitLibraryServices.h"

#include <QStringList>

namespace pellavo {

namespace {

KindTools momentKind() { return momentKindTools(); }

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QString& sheetNote() {
  static const QString text = QStringLiteral(
      "The sheet shows eight frames in time order over the stand-in camera video (the person moves a little; each "
      "frame is the video at that time): left to right, top row first. Judge it: is the effect readable at a glance, "
      "is the person still visible, does the last frame look like the normal picture again (for a one-shot)? Sound "
      "cannot be previewed here.");
  return text;
}

QString savedTail() {
  return QString::fromUtf8(
      "\nThe sheet as saved follows. If it shows a problem, or there are warnings above, fix the moment and save "
      "again; the same name replaces it.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim and "
      "press \"Ekle\" next to it.");
}

// A moment read and checked, or the refusal that ends the call.
using CheckedMoment = KindRead<KitMomentResult, LooseInput>;

// Works in a fixed order: input, preview overrides, reading, check, refusal. Each step uses what
// the one before it left in checked or in the previews.
CheckedMoment checkMoment(const QJsonObject& arguments, KindCall::Verb verb, KitPreviews& previews) {
  CheckedMoment checked;
  // An unknown draft stops every moment tool.
  checked.input = looseInput(arguments, momentKind(), verb == KindCall::Verb::save, true);
  // The input step has already worded the answer, and nothing has touched the previews yet, so a
  // refused call leaves the overrides of the last one in place.
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  // The moment tools set the overrides before reading; all three read hands.
  setPreviewOverrides(previews, arguments, verb == KindCall::Verb::preview, true);
  // Without a draft the moment's asset names find no files.
  const LooseInput& input = checked.input;
  checked.read = readItem(momentKind(), input.document, input.id, input.draft, checked.report);
  // Points into the item held by checked.read and is null when that holds no moment.
  checked.item = checked.read.as<KitMomentResult>();
  // Skipped when the reading already failed. The returned item is dropped because this kind's
  // check hands back an empty one; only what lands in the report would matter.
  if (checked.item && checked.report->isValid()) (void)checkItem(momentKind(), checked.read, {}, *checked.report, previews);
  // Covers both failures, no moment at all and a moment with errors in its report, so the later
  // steps can use item without testing it.
  if (!checked.item || !checked.report->isValid()) checked.refuse(verb);
  return checked;
}

std::optional<QByteArray> momentSheet(const KitPreviews& previews, const Moment& moment) {
  // The sheet is laid out by the chat area, which registers it at start.
  const auto& sheet = previews.services.momentSheet;
  // Before the sheet function is registered the answer is "no sheet" and not a call to an empty
  // function.
  if (!sheet) return std::nullopt;
  return sheet(moment);
}

// The last field is the text for a save, and it announces the sheet that follows.
SheetWords words(const CheckedMoment& checked) {
  // A save shows the sheet again without its note.
  return {checked.report->summary(), momentFacts(checked.item->moment), sheetNote(), QString(), savedTail()};
}

std::optional<QByteArray> draw(const CheckedMoment& checked, const KitPreviews& previews) {
  return momentSheet(previews, checked.item->moment);
}

// The sheet is the moment's store picture; a moment with a shader is timed on the stand-in scene.
SheetSave kept(const CheckedMoment& checked, const std::optional<QByteArray>& sheet, const KitPreviews& previews,
               Defaults& settings) {
  // Leaves the item's preview unset, unlike the lens, because the sheet itself serves as the
  // picture.
  const Moment& moment = checked.item->moment;
  SheetSave save{checked.input.draft, checked.input.document, {}};
  save.item.title = moment.title;
  save.item.features = checked.item->features;
  // The check yields no cost for a moment, so the shader is rendered here to time it. A moment
  // without a shader, or one whose sheet was not drawn, is saved without a load tag.
  if (sheet && moment.shader) save.item.features.insert(kitLoadTag(KitPreview::renderScene(previews, *moment.shader).cost, settings));
  save.item.on = moment.events;
  return save;
}

// The functions stand in the order kind, check, words, draw, kept, the same as for the lens.
const SheetTools<CheckedMoment> tools{momentKind, checkMoment, words, draw, kept};

}  // namespace

// Joins the parts that apply with dots. A one-shot whose duration prints as 2.5, with 3 sprites, 1
// emitter and no sound, reads: one shot, 2.5 s · 3 sprite(s), 1 emitter(s) · silent.
QString momentFacts(const Moment& moment) {
  QStringList parts;
  const QString seconds = kitNumberText(moment.duration);
  // For a held moment the duration is only the fallback length, used when the trigger cannot be
  // held.
  parts << (moment.hold ? QStringLiteral("held while the trigger is down (") + seconds +
                              QStringLiteral(" s when it cannot be held)")
                        : QStringLiteral("one shot, ") + seconds + QStringLiteral(" s"));
  if (moment.overlay)
    parts << QString::number(moment.overlay->sprites.size()) + QStringLiteral(" sprite(s), ") +
                 QString::number(moment.overlay->emitters.size()) + QStringLiteral(" emitter(s)");
  // A shader that is not extended goes unmentioned, and so does an extended one that needs none of
  // the three inputs.
  if (moment.shader && moment.shader->extended()) {
    QStringList uses;
    if (moment.shader->needsFace()) uses << QStringLiteral("face points");
    if (moment.shader->needsHands()) uses << QStringLiteral("hands");
    if (moment.shader->needsPast()) uses << QStringLiteral("past frames");
    if (!uses.isEmpty()) parts << QStringLiteral("uses ") + uses.join(QStringLiteral(", "));
  }
  if (moment.voice) parts << QStringLiteral("changes the voice");
  if (!moment.settings.empty()) parts << QStringLiteral("user settings: ") + KitSetting::summary(moment.settings);
  // Either a clip or at least one layer counts as sound. Changing the voice does not, so a line
  // can say both "changes the voice" and "silent".
  parts << (moment.clip || !moment.layers.empty() ? QStringLiteral("with sound") : QStringLiteral("silent"));
  return QStringLiteral("Moment \"") + moment.title + QStringLiteral("\": ") + parts.join(QStringLiteral(" · ")) +
         QLatin1Char('.');
}

QJsonObject momentTool(KindCall::Verb verb, const QJsonObject& arguments, ToolState& state) {
  return tools.run(verb, arguments, state.previews, state.defaults, state.kitServices.kinds);
}

KindTools momentKindTools() {
  // Each lambda only fixes the verb, which gives momentTool the two-argument form that the row's
  // tool slots take.
  return {"moment",
          [](const QJsonObject& a, ToolState& s) { return momentTool(KindCall::Verb::validate, a, s); },
          [](const QJsonObject& a, ToolState& s) { return momentTool(KindCall::Verb::preview, a, s); },
          [](const QJsonObject& a, ToolState& s) { return momentTool(KindCall::Verb::save, a, s); },
          &momentEntries, momentDocuments(), &momentKitKind};
}

// The reader is given (document, id, assets, report). A moment's reading is
// its whole check, so its check finds nothing more.
KitKindDocument momentDocuments() {
  // Problems go into the report during parsing. The empty item from the check is harmless because
  // checkMoment throws it away; code that read findings from it, as the lens and look checks do,
  // would get none.
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(parseMomentKit(d, id, a, *r)); },
          [](const KitKindItem&, const KitCheckRequest&, KitReport&) { return KitKindItem(); }};
}

}  // namespace pellavo
