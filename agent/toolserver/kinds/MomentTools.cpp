#include "agent/toolserver/kinds/MomentTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitLibrary.h"
#include "kits/moments/Moment.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "kits/shader/KitShader.h"
#include "support/Slug.h"

#include <QJsonArray>
#include <QStringList>

namespace pellavo {

namespace {

const KindTools& momentKind() { return *kindTools(QStringLiteral("moment")); }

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
struct CheckedMoment {
  QJsonObject document;
  std::optional<QString> draft;
  KitReport report;
  std::optional<KitMomentResult> result;
  std::optional<QJsonObject> refusal;
};

CheckedMoment checkMoment(const QJsonObject& arguments, KindCall::Verb verb) {
  CheckedMoment checked;
  const bool saving = verb == KindCall::Verb::save;
  const auto document = documentArgument(arguments, QStringLiteral("moment"));
  if (!document) {
    checked.refusal = toolText(momentKind().missingDocument(), true);
    return checked;
  }
  checked.document = *document;
  const DraftArgument draft = draftArgument(arguments, saving);
  if (draft.refusal) {
    checked.refusal = toolText(*draft.refusal, true);
    return checked;
  }
  checked.draft = draft.folder;
  // The moment tools set the overrides before parsing; all three read hands.
  const bool preview = verb == KindCall::Verb::preview;
  setPreviewOverrides(arguments, preview, true);
  const QString id = itemIdentifier(arguments, itemName(checked.document, momentKind()));
  // Without a draft the moment's asset names find no files.
  const KitAssetLookup lookup = draftAssetLookup(checked.draft);
  checked.result = parseMomentKit(checked.document, id, &lookup, checked.report);
  if (!checked.result || !checked.report.isValid()) {
    checked.result.reset();
    checked.refusal =
        toolText((saving ? QStringLiteral("Not saved.\n") : QString()) + checked.report.summary(), true);
  }
  return checked;
}

std::optional<QByteArray> momentSheet(const Moment& moment) {
  // The sheet is laid out by the chat area, which registers it at start.
  const auto& sheet = KitPreviewServices::shared().momentSheet;
  if (!sheet) return std::nullopt;
  return sheet(moment);
}

QJsonObject withSheet(const QString& text, const QByteArray& sheet) {
  QJsonArray content{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
  for (const QJsonValue& picture : imageContent(sheet)) content.append(picture);
  return toolContent(content, false);
}

}  // namespace

QString momentFacts(const Moment& moment) {
  QStringList parts;
  const QString seconds = kitNumberText(moment.duration);
  parts << (moment.hold ? QStringLiteral("held while the trigger is down (") + seconds +
                              QStringLiteral(" s when it cannot be held)")
                        : QStringLiteral("one shot, ") + seconds + QStringLiteral(" s"));
  if (moment.overlay)
    parts << QString::number(moment.overlay->sprites.size()) + QStringLiteral(" sprite(s), ") +
                 QString::number(moment.overlay->emitters.size()) + QStringLiteral(" emitter(s)");
  if (moment.shader && moment.shader->extended()) {
    QStringList uses;
    if (moment.shader->needsFace()) uses << QStringLiteral("face points");
    if (moment.shader->needsHands()) uses << QStringLiteral("hands");
    if (moment.shader->needsPast()) uses << QStringLiteral("past frames");
    if (!uses.isEmpty()) parts << QStringLiteral("uses ") + uses.join(QStringLiteral(", "));
  }
  if (moment.voice) parts << QStringLiteral("changes the voice");
  if (!moment.settings.empty()) parts << QStringLiteral("user settings: ") + KitSetting::summary(moment.settings);
  parts << (moment.clip || !moment.layers.empty() ? QStringLiteral("with sound") : QStringLiteral("silent"));
  return QStringLiteral("Moment \"") + moment.title + QStringLiteral("\": ") + parts.join(QStringLiteral(" · ")) +
         QLatin1Char('.');
}

QJsonObject validateMoment(const QJsonObject& arguments) {
  const CheckedMoment checked = checkMoment(arguments, KindCall::Verb::validate);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report.summary() + QLatin1Char('\n') + momentFacts(checked.result->moment), false);
}

QJsonObject previewMoment(const QJsonObject& arguments) {
  const CheckedMoment checked = checkMoment(arguments, KindCall::Verb::preview);
  if (checked.refusal) return *checked.refusal;
  const auto sheet = momentSheet(checked.result->moment);
  if (!sheet) return toolText(momentKind().undrawn(), true);
  return withSheet(
      QStringList{checked.report.summary(), momentFacts(checked.result->moment), sheetNote()}.join(QLatin1Char('\n')),
      *sheet);
}

QJsonObject saveMoment(const QJsonObject& arguments) {
  const CheckedMoment checked = checkMoment(arguments, KindCall::Verb::save);
  if (checked.refusal) return *checked.refusal;
  if (!checked.draft) return toolText(QStringLiteral("Not saved: the moment could not be written."), true);
  const Moment& moment = checked.result->moment;
  const auto sheet = momentSheet(moment);
  if (!sheet) return toolText(momentKind().undrawn(), true);
  const auto document = serialisedDocument(checked.document);
  if (!document) return toolText(QStringLiteral("Not saved: the moment could not be written."), true);
  SavedItem item;
  item.slug = kitSlug(moment.title);
  item.title = moment.title;
  item.document = *document;
  item.preview = *sheet;
  item.features = checked.result->features;
  if (moment.shader) item.features.insert(kitLoadTag(KitPreview::renderScene(*moment.shader).cost));
  item.on = moment.events;
  const SaveOutcome saved = saveItem(*checked.draft, momentKind(), item);
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text = savedHeading(momentKind(), moment.title, *saved.manifest, "item(s)") +
                       checked.report.summary() + QLatin1Char('\n') + momentFacts(moment) + savedTail();
  return withSheet(text, *sheet);
}

}  // namespace pellavo
