/*
 * Runs the three tools of interaction kits on top of one shared check, which reads the document,
 * plays it against simulated chat and hands back either a refusal or a checked item. Validate
 * answers from that check with text alone, while preview and save also draw the Turkish sheet and
 * then play the script again in English. Save stores into the draft only once both plays have
 * passed, so a refusal before that point writes nothing. The kind's row near the end connects
 * these functions to the server and also carries the read and check steps that the shared check
 * itself goes through.
 */
#include "agent/toolserver/kinds/InteractionTools.h"

#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "kits/previews/KitKindDocuments.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "support/Slug.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace pellavo {

using interaction::InteractionItem;
using interaction::InteractionReplay;

namespace {

// Counted in QString's UTF-16 units, not bytes. The cut may fall inside a value, so the shortened
// text is for reading and may no longer parse as JSON.
constexpr qsizetype kPublishedLimit = 600;

KindTools interactionKind() { return interactionKindTools(); }

// What the shared check gathers. `item` points into the pair held by `read` and is set only on
// success, so a caller must test `refusal` before it dereferences `item`.
struct CheckedInteraction {
  KindInput input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitKindItem read;
  const InteractionItem* item = nullptr;
  KitSheets::InteractionRun run;
  std::optional<QJsonObject> refusal;
};

// Both plays read through here: the Turkish one with the report the answer is built from, the
// English one with a report of its own.
KitKindItem readInteraction(const KindInput& input, const std::shared_ptr<KitReport>& report) {
  return readItem(interactionKind(), input.document, input.id, input.draft, report);
}

// Stops at the first stage that fails: arguments, then reading, then the play. Nothing is played
// for an item that did not read as valid, and `verb` only affects how the refusal is worded.
CheckedInteraction checkInteraction(const QJsonObject& arguments, KindCall::Verb verb, const KitPreviews& previews) {
  CheckedInteraction checked;
  checked.input = kindInput(arguments, interactionKind());
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  checked.read = readInteraction(checked.input, checked.report);
  const auto* parsed = checked.read.as<std::pair<InteractionItem, QString>>();
  // Both tests are needed, since an item can come back while the report already holds errors.
  if (!parsed || !checked.report->isValid()) {
    checked.refusal = invalidItem(*checked.report, verb);
    return checked;
  }
  // The 14 s play with simulated chat.
  checked.run = *checkItem(interactionKind(), checked.read, {}, *checked.report, previews).as<KitSheets::InteractionRun>();
  // The play writes script errors into the same report, so an item that passed the test above can
  // still be refused here, for example when its script throws while chat messages arrive.
  if (!checked.report->isValid()) {
    checked.refusal = invalidItem(*checked.report, verb);
    return checked;
  }
  checked.item = &parsed->first;
  return checked;
}

// Without a replay the answer shows an empty object, so the sentence around it stays whole.
QString published(const InteractionReplay* replay) {
  if (!replay) return QStringLiteral("{}");
  const QString text = QString::fromUtf8(
      QJsonDocument(QJsonObject::fromVariantMap(replay->data)).toJson(QJsonDocument::Compact));
  // Data of 700 characters is cut to its first 600, with no mark that anything is left out.
  return text.isEmpty() ? QStringLiteral("{}") : text.left(kPublishedLimit);
}

// The 3D averages of the play, none for a 2D item or an unmeasured play.
std::optional<InteractionReplay::Cost> threeCost(const CheckedInteraction& checked) {
  // Reads `item` unguarded, so it may be called only for a check that was not refused.
  if (!checked.item->three || !checked.run.replay) return std::nullopt;
  return checked.run.replay->averageCost();
}

// The facts sentence that all three verbs share. It needs a checked item but copes with a missing
// replay: the viewer count is then 0 and the parts about chat and ending are left out.
QString interactionLine(const CheckedInteraction& checked) {
  const InteractionItem& item = *checked.item;
  const InteractionReplay* replay = checked.run.replay.get();
  QStringList actions;
  for (const auto& action : item.actions) actions << action.id;
  QStringList permissions(item.permissions.begin(), item.permissions.end());
  // Sorted so the sentence does not depend on the order in which the item keeps its permissions.
  std::sort(permissions.begin(), permissions.end());
  QString text = QStringLiteral("Interaction \"") + item.title +
                 (item.three ? QStringLiteral("\" (3D): ") : QStringLiteral("\": ")) +
                 QString::number(item.settings.size()) + QStringLiteral(" setting(s), actions: ") +
                 (actions.isEmpty() ? QStringLiteral("none") : actions.join(QStringLiteral(", "))) +
                 QStringLiteral(", permissions: ") +
                 (permissions.isEmpty() ? QStringLiteral("none") : permissions.join(QStringLiteral(", "))) +
                 QStringLiteral(". In 14 s of simulated chat ") +
                 QString::number(replay ? replay->participants.size() : 0) + QStringLiteral(" viewers took part");
  // Quotes only the first message, however many the script asked to send.
  if (replay && !replay->said.isEmpty())
    text += QStringLiteral("; it asked to write in chat: \"") + replay->said.first() + QLatin1Char('"');
  if (replay && replay->ended) text += QStringLiteral("; it ended itself (S.end)");
  text += QStringLiteral(". Published data (scenes read it as {{etkilesim.<name>.<field>}}): ") + published(replay);
  if (const auto cost = threeCost(checked)) text += interactionThreeCost(cost->cpu, cost->gpu);
  return text;
}

QString sheetText(const std::vector<CaptionedPicture>& pictures) {
  return QStringLiteral("The sheet, left to right, top row first: ") + numberedCaptions(pictures) +
         QStringLiteral(
             ". The picture behind is a sample stream; the chat is simulated. Check that text fits, that nothing "
             "overlaps or leaves its box, and that the portrait tile works. The \"store cover\" tile is the store's "
             "picture by the rule (topic \"package\", media standard): the interaction alone, centered and large on a "
             "dark backdrop, framed from `place`; if it looks small in an empty frame, `place` is bigger than what is "
             "drawn, so make the box fit the interaction.");
}

// The English play: its sheet, or the refusal when the script fails in English.
struct EnglishPlay {
  // Both fields stay empty when the English read yields no item; the caller then goes on without a
  // second sheet. `refusal` is set only by a script error.
  std::optional<QByteArray> sheet;
  std::optional<QJsonObject> refusal;
};

// Reads the document afresh instead of reusing the checked item, so that reading and playing both
// happen while English texts are in force. The report made for this read is dropped, so its
// findings do not reach the answer.
EnglishPlay englishPlay(const KitPreviews& previews, const KindInput& input) {
  EnglishPlay play;
  std::vector<CaptionedPicture> pictures;
  {
    // Holds for the enclosing block only. The pictures are carried out of the block and the sheet
    // is put together after this object is gone.
    const EnglishTexts english;
    const KitKindItem read = readInteraction(input, std::make_shared<KitReport>());
    const auto* parsed = read.as<std::pair<InteractionItem, QString>>();
    if (!parsed) return play;
    const KitSheets::InteractionRun run = KitSheets::interactionSheet(previews, parsed->first, parsed->second,
                                                                      QStringLiteral("en"));
    if (run.replay && run.replay->error) {
      play.refusal =
          toolText(QStringLiteral("The script failed in English (S.lang === \"en\"): ") + *run.replay->error, true);
      return play;
    }
    pictures = run.pictures;
  }
  play.sheet = previewSheet(pictures);
  return play;
}

}  // namespace

// A script time of 5 ms and a GPU time of 4 ms give 0.3 * 5 + 4 = 5.5.
double interactionPackageCost(double scriptMs, double gpuMs) { return 0.3 * scriptMs + gpuMs; }

QString interactionThreeCost(double scriptMs, double gpuMs) {
  QString text = QStringLiteral(
                     " 3D cost per frame on this computer: script %1 ms, GPU %2 ms (at 1080p; the stream never waits "
                     "for 3D, a heavy scene only lowers its own resolution and frame rate on weaker computers).")
                     .arg(QString::number(scriptMs, 'f', 1), QString::number(gpuMs, 'f', 1));
  // Either limit alone is enough, and exactly 6 or 9 does not count as heavy. The unrounded values
  // are compared, so a GPU time of 6.04 ms prints as 6.0 and still brings the advice.
  if (gpuMs > 6 || scriptMs > 9)
    text += QStringLiteral(
        " This is heavy: on weaker computers it will drop to half resolution and fewer frames. Use InstancedMesh for "
        "repeated objects, fewer lights and shadow casters, smaller post-processing, and fewer draw calls.");
  return text;
}

// Does not run the English play, so a script that fails only in English passes here and is refused
// by preview and save.
QJsonObject validateInteraction(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedInteraction checked = checkInteraction(arguments, KindCall::Verb::validate, previews);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + interactionLine(checked), false);
}

QJsonObject previewInteraction(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedInteraction checked = checkInteraction(arguments, KindCall::Verb::preview, previews);
  if (checked.refusal) return *checked.refusal;
  const auto& pictures = checked.run.pictures;
  // No pictures and a sheet that could not be made end the same way, in the "could not be drawn"
  // answer.
  const auto sheet = pictures.empty() ? std::nullopt : previewSheet(pictures);
  if (!sheet) return toolText(interactionKind().undrawn(), true);
  // Played only once the Turkish sheet exists, which spares a second play for a call that is
  // refused anyway.
  const EnglishPlay english = englishPlay(previews, checked.input);
  if (english.refusal) return *english.refusal;
  const QString text =
      QStringList{checked.report->summary(), interactionLine(checked), sheetText(pictures),
                  QStringLiteral("The second sheet is the same interaction in English (S.lang is \"en\"): every text "
                                 "the script draws must be in English there, and must fit.")}
          .join(QLatin1Char('\n'));
  return textAndPictures(text, {sheet, english.sheet});
}

// Repeats the whole check and both plays rather than relying on an earlier validate or preview, as
// the document arrives anew with each call.
QJsonObject saveInteraction(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings,
                            const KitKinds& kinds) {
  const CheckedInteraction checked = checkInteraction(arguments, KindCall::Verb::save, previews);
  if (checked.refusal) return *checked.refusal;
  const InteractionItem& interaction = *checked.item;
  const auto& pictures = checked.run.pictures;
  const auto sheet = pictures.empty() ? std::nullopt : previewSheet(pictures);
  if (!sheet) return toolText(interactionKind().undrawn(), true);
  const EnglishPlay english = englishPlay(previews, checked.input);
  if (english.refusal) return *english.refusal;
  // Stores the document as it was received, not a form rebuilt from the parsed item.
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(interactionKind().notWritten(), true);
  SavedItem item;
  item.slug = kitSlug(interaction.title);
  item.title = interaction.title;
  item.document = *document;
  const auto cover = KitSheets::interactionPicture(pictures);
  // The store cover is preferred; without one the whole sheet stands in, so the saved item has a
  // preview either way.
  item.preview = cover ? cover : sheet;
  item.features = {QStringLiteral("interaction"), QStringLiteral("script")};
  if (interaction.three) {
    const auto cost = threeCost(checked);
    item.features.insert(QStringLiteral("3d"));
    // The tag needs a cost even when the play measured none, and 1.0 is taken then. Measured costs
    // are raised to at least 0.1: script 0.1 ms and GPU 0 ms give 0.03, which becomes 0.1, while 2
    // ms and 3 ms give 3.6 and stay as they are.
    item.features.insert(kitLoadTag(std::max(0.1, cost ? interactionPackageCost(cost->cpu, cost->gpu) : 1.0), settings));
  }
  const SaveOutcome saved = saveItem(checked.input.draft, interactionKind(), item, kinds);
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text =
      savedHeading(interactionKind(), interaction.title, *saved.manifest, "item(s)") + checked.report->summary() +
      QLatin1Char('\n') + interactionLine(checked) + QLatin1Char('\n') + sheetText(pictures) +
      QString::fromUtf8("\nIf the sheet shows a problem, fix it and save again; the same name replaces it.\nWhen it "
                        "is right, tell the user: open Pellavo › Mağaza › Ürettiklerim and press Ekle; it then "
                        "appears in Önizleme under Etkileşimler, where \"Sahte Sohbetle Dene\" plays it without going "
                        "live.");
  // Only the Turkish sheet is returned; the English play served here to refuse a script that fails
  // in that language.
  return textAndPictures(text, {sheet});
}

// Built anew on each call, and the helpers above call it whenever they need the kind's texts or
// its read and check. The lambdas must stay free of captures, because the row stores plain
// function pointers.
KindTools interactionKindTools() {
  return {"interaction", [](const QJsonObject& a, ToolState& s) { return validateInteraction(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) { return previewInteraction(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) {
            return saveInteraction(a, s.previews, s.defaults, s.kitServices.kinds);
          },
          &interactionTools, interactionDocuments(), &interactionKitKind};
}

namespace {

// Plays the item in Turkish and turns a script error into an error of the report.
KitKindItem checkInteractionDocument(const KitKindItem& item, const KitCheckRequest&, const KitPreviews& previews,
                                     KitReport& report) {
  const auto* held = item.as<std::pair<InteractionItem, QString>>();
  // An empty item, or one of another type, gives an empty result and leaves the report as it was.
  if (!held) return {};
  const auto& [interaction, source] = *held;
  KitSheets::InteractionRun run = KitSheets::interactionSheet(previews, interaction, source, QStringLiteral("tr"));
  if (run.replay && run.replay->error)
    KitObject::error(report, QStringLiteral("script"),
                     QStringLiteral("while playing with simulated chat: ") + *run.replay->error);
  // The run is handed back even after a script error: checkInteraction dereferences it before it
  // looks at the report again.
  return KitKindItem::of(std::move(run));
}

}  // namespace

// An interaction's 3D trial frames are drawn as it is read, so a scene that
// draws nothing is found before the 14 s play of its check.
KitKindDocument interactionDocuments() {
  // What is read must come out as a pair of InteractionItem and QString, the type the `as` calls
  // in this code ask for. With any other type they find nothing and the document is refused.
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(InteractionItem::parse(d, id, a, *r, true));
          },
          kitDrawnCheck<checkInteractionDocument>};
}

}  // namespace pellavo
