/*
 * Answers the calls that validate, preview or save an alert, turning their JSON arguments into a
 * text reply with or without pictures. Each of the three goes through checkAlert, which reads the
 * document, refuses it when the report holds errors and otherwise gets its drawing time. The verb
 * then builds on that CheckedAlert: one line of text, sheets of pictures, or an item stored in the
 * draft. The timing sits in checkAlertDocument, which is tied to the kind by the row
 * alertKindTools returns, so reading and checking have one definition.
 */
#include "agent/toolserver/kinds/AlertTools.h"

#include "kits/overlays/alerts/AlertScript.h"
#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitKindDocuments.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "support/Slug.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace pellavo {

namespace {

KindTools alertKind() { return alertKindTools(); }

// What checkAlert hands to the verbs. Either refusal is set and item is null, or refusal is empty
// and item points to an alert without errors, so callers look at refusal before they touch item.
struct CheckedAlert {
  KindInput input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitKindItem read;
  // Obtained from read by as(), so the two are kept and passed on together.
  const AlertItem* item = nullptr;
  double cost = 0;  // milliseconds a frame of a free drawing; 0 for a card
  std::optional<QJsonObject> refusal;
};

// Used by checkAlert and englishSheet, so both read with the same id and draft and differ just in
// the report they pass.
KitKindItem readAlert(const KindInput& input, const std::shared_ptr<KitReport>& report) {
  return readItem(alertKind(), input.document, input.id, input.draft, report);
}

// Works in steps that can each end it: arguments to input, document to item, item to cost. The
// verb has no effect on the checking; it goes into the wording of the refusal.
CheckedAlert checkAlert(const QJsonObject& arguments, KindCall::Verb verb, const KitPreviews& previews) {
  CheckedAlert checked;
  checked.input = kindInput(arguments, alertKind());
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  checked.read = readAlert(checked.input, checked.report);
  checked.item = checked.read.as<AlertItem>();
  // An item can be there and still have errors in its report. It is cleared in that case so that
  // no caller can use it beside a refusal.
  if (!checked.item || !checked.report->isValid()) {
    checked.item = nullptr;
    checked.refusal = invalidItem(*checked.report, verb);
    return checked;
  }
  // The cost is copied out while the temporary result still exists. The dereference relies on
  // checkAlertDocument returning findings for an alert even when it could not be timed.
  checked.cost = checkItem(alertKind(), checked.read, {}, *checked.report, previews).as<KitAlertFindings>()->cost;
  return checked;
}

QString alertLine(const CheckedAlert& checked) {
  const AlertItem& item = *checked.item;
  QStringList sounds;
  for (const auto& [name, clip] : item.sounds) sounds << name;
  // Sorted so that the line reads the same whatever order the container gives.
  std::sort(sounds.begin(), sounds.end());
  // A cost of 0 means a card, because the check leaves it at 0 unless the plan is free. A free
  // drawing of 1.23 ms is shown as 1.2.
  const QString drawing =
      checked.cost > 0
          ? QString::asprintf(", drawn every frame (%.1f ms per frame on this computer; recorded in the package so "
                              "slower computers are warned)",
                              checked.cost)
          : QStringLiteral(", a card the app moves");
  return QStringLiteral("Alert \"") + item.title + QStringLiteral("\": ") + QString::number(item.settings.size()) +
         QStringLiteral(" setting(s), sounds: ") +
         (sounds.isEmpty() ? QStringLiteral("none") : sounds.join(QStringLiteral(", "))) + drawing + QLatin1Char('.');
}

// The drawing service may be unset, so it is tested before the call; an unset one gives an empty
// list.
std::vector<CaptionedPicture> alertPictures(const KitPreviews& previews, const AlertItem& item) {
  const auto& sheet = previews.services.alertSheet;
  return sheet ? sheet(item) : std::vector<CaptionedPicture>{};
}

QString sheetText(const std::vector<CaptionedPicture>& pictures) {
  return QStringLiteral("The sheet, left to right, top row first: ") + numberedCaptions(pictures) +
         QStringLiteral(". The stream behind is a sample. Check that every event reads at a glance, long names fit, "
                        "the alert does not cover the face, and it works in the portrait output.");
}

// The same document read with English texts; its problems are not reported.
std::optional<QByteArray> englishSheet(const KitPreviews& previews, const KindInput& input) {
  // Has to stand before the reading and lives until the function returns, so the drawing is
  // covered too.
  const EnglishTexts english;
  const KitKindItem read = readAlert(input, std::make_shared<KitReport>());
  const AlertItem* item = read.as<AlertItem>();
  if (!item) return std::nullopt;
  return previewSheet(alertPictures(previews, *item));
}

}  // namespace

// Stops after the check: no sheet is drawn and nothing is stored, yet a free alert's script still
// runs for the timing.
QJsonObject validateAlert(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedAlert checked = checkAlert(arguments, KindCall::Verb::validate, previews);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + alertLine(checked), false);
}

QJsonObject previewAlert(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedAlert checked = checkAlert(arguments, KindCall::Verb::preview, previews);
  if (checked.refusal) return *checked.refusal;
  const auto pictures = alertPictures(previews, *checked.item);
  const auto sheet = previewSheet(pictures);
  if (!sheet) return toolText(alertKind().undrawn(), true);
  // A missing first sheet has already ended the call as an error; this one is passed on as it is,
  // empty or not.
  const auto english = englishSheet(previews, checked.input);
  const QString text = QStringList{checked.report->summary(), alertLine(checked), sheetText(pictures),
                                   QStringLiteral("The second sheet is the same alert in English (K.lang is \"en\").")}
                           .join(QLatin1Char('\n'));
  return textAndPictures(text, {sheet, english});
}

// The sheet and the serialised document are made before saveItem gets the draft, so a failure in
// either returns without storing the item.
QJsonObject saveAlert(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings, const KitKinds& kinds) {
  const CheckedAlert checked = checkAlert(arguments, KindCall::Verb::save, previews);
  if (checked.refusal) return *checked.refusal;
  const AlertItem& alert = *checked.item;
  const auto pictures = alertPictures(previews, alert);
  const auto sheet = previewSheet(pictures);
  if (!sheet) return toolText(alertKind().undrawn(), true);
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(alertKind().notWritten(), true);
  SavedItem item;
  // The slug comes from the title, which is why saving again under the same name replaces the
  // item.
  item.slug = kitSlug(alert.title);
  item.title = alert.title;
  item.document = *document;
  const auto cover = KitSheets::alertPicture(pictures);
  item.preview = cover ? cover : sheet;
  // The floor keeps a card, whose cost is 0, from reaching the tag as zero: 0 and 0.02 both become
  // 0.05, while 1.23 passes unchanged.
  item.features = {QStringLiteral("alert"), QStringLiteral("script"), kitLoadTag(std::max(0.05, checked.cost), settings)};
  const SaveOutcome saved = saveItem(checked.input.draft, alertKind(), item, kinds);
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text =
      savedHeading(alertKind(), alert.title, *saved.manifest, "item(s)") + checked.report->summary() +
      QLatin1Char('\n') + alertLine(checked) + QLatin1Char('\n') + sheetText(pictures) +
      QString::fromUtf8("\nIf the sheet shows a problem, fix it and save again; the same name replaces it.\nWhen it "
                        "is right, tell the user: open Pellavo › Mağaza › Ürettiklerim and press Ekle; then choose it "
                        "in Ayarlar › Canlı Yayın › Uyarının görünümü and press the play button to try it.");
  return textAndPictures(text, {sheet});
}

// The lambdas pick what each verb needs from the shared state: previews for all three, and for
// saving also the settings store and the kinds.
KindTools alertKindTools() {
  return {"alert", [](const QJsonObject& a, ToolState& s) { return validateAlert(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) { return previewAlert(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) {
            return saveAlert(a, s.previews, s.defaults, s.kitServices.kinds);
          }, &alertTools,
          alertDocuments(), &alertKitKind};
}

namespace {

// Ten frames of a free plan, drawn back to back; their wall-clock seconds
// times 100 is the milliseconds of one.
KitKindItem checkAlertDocument(const KitKindItem& item, const KitCheckRequest&, KitReport&) {
  // An item of another type gives an empty result, unlike an alert that cannot be timed, which
  // gives findings with cost 0.
  const auto* held = item.as<AlertItem>();
  if (!held) return {};
  const AlertItem& alert = *held;
  const QList<ChatMessage> events = sampleChatMessages();
  // The plan below is made for events[1], so at least two samples are needed.
  if (events.size() < 2 || !alert.script) return KitKindItem::of(KitAlertFindings{});
  // Held over the plan and all ten frames, so no other holder of the lock can use the script in
  // between.
  std::lock_guard guard(alert.script->lock);
  const auto plan =
      alert.script->plan(events[1], AlertScript::settingsObject(alert.settings, QJsonObject()), 1920, 1080, 1);
  (void)alert.script->takeError();
  if (!plan || !plan->isFree()) return KitKindItem::of(KitAlertFindings{});
  QElapsedTimer clock;
  clock.start();
  // The times run from 0 to 2.7 in steps of 0.3, so the average covers different moments of the
  // drawing and not one instant.
  for (int i = 0; i < 10; ++i) (void)alert.script->drawFree(*plan, 0.3 * i, 1);
  (void)alert.script->takeError();
  // For example, 0.05 s for the ten frames gives 5 ms for one.
  return KitKindItem::of(KitAlertFindings{clock.nsecsElapsed() / 1e9 * 100});
}

}  // namespace

// The report is dereferenced here, so every reader has to pass one, even if it drops the problems
// as englishSheet does.
KitKindDocument alertDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(AlertItem::parse(d, id, a, *r)); },
          checkAlertDocument};
}

}  // namespace pellavo
