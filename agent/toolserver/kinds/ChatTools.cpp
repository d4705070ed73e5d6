/*
 * Answers the calls that validate, preview or save a chat look, whose cards are drawn by a script.
 * checkChat reads the document and, if it has a script and no errors, has the kind's check draw
 * each sample message and time a busy chat; what comes back is a CheckedChat or a refusal. The
 * verbs then add a line of facts, draw sheets, or store the item in the draft with a load tag made
 * from the busy cost. The script is used under its own lock while the samples are drawn, and the
 * error of each drawing is collected before the lock is released.
 */
#include "agent/toolserver/kinds/ChatTools.h"

#include "kits/overlays/message/KitMessage.h"
#include "engine/model/LiveBoxes.h"
#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/overlays/chatlooks/ChatLook.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitKindDocuments.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "support/Slug.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>

#include <mutex>

namespace pellavo {

namespace {

KindTools chatKind() { return chatKindTools(); }

// Either refusal is set and item is null, or refusal is empty and item is a look without errors
// that has a script. The code after the check relies on the script being there and does not test
// it again.
struct CheckedChat {
  KindInput input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitKindItem read;
  const ChatLookItem* item = nullptr;
  // The longest time of a single sample message, so one heavy card shows even when the rest are
  // quick.
  double slowestCard = 0;  // milliseconds
  double busyCost = 0;     // milliseconds a 1080p frame
  std::optional<QJsonObject> refusal;
};

// Used for the checked reading and for the English one, so both take the same id and draft.
KitKindItem readChat(const KindInput& input, const std::shared_ptr<KitReport>& report) {
  return readItem(chatKind(), input.document, input.id, input.draft, report);
}

// A look without a script is refused here even if its report has no errors, because the verbs need
// something to draw.
CheckedChat checkChat(const QJsonObject& arguments, KindCall::Verb verb, const KitPreviews& previews) {
  CheckedChat checked;
  checked.input = kindInput(arguments, chatKind());
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  checked.read = readChat(checked.input, checked.report);
  checked.item = checked.read.as<ChatLookItem>();
  // Every sample message is drawn once, each one the script cannot draw an error.
  KitChatFindings found;
  // The check runs the script, so it is left out when reading already failed. It can add errors to
  // the report, which is why the refusal test comes after it and covers reading and drawing at
  // once.
  if (checked.item && checked.report->isValid() && checked.item->script)
    found = *checkItem(chatKind(), checked.read, {}, *checked.report, previews).as<KitChatFindings>();
  if (!checked.item || !checked.item->script || !checked.report->isValid()) {
    checked.item = nullptr;
    checked.refusal = invalidItem(*checked.report, verb);
    return checked;
  }
  // Reached only by an accepted look; with a refusal both times stay 0.
  checked.slowestCard = found.slowestCard;
  checked.busyCost = found.busyCost;
  return checked;
}

// Reads item and script without a test, so it may be called only after the refusal was ruled out.
QString chatLine(const CheckedChat& checked) {
  const ChatLookItem& item = *checked.item;
  QString text = QStringLiteral("Chat look \"") + item.title + QStringLiteral("\": ") +
                 QString::number(item.kitSettings.size()) + QStringLiteral(" setting(s)");
  if (item.script->hasPlace()) text += QStringLiteral(", its own per-frame motion (place)");
  if (item.script->hasFrame()) text += QStringLiteral(", a frame around the box");
  // One decimal for the card and two for the frame, as the second is often far smaller: 3.46 and
  // 0.128 read as 3.5 and 0.13.
  return text + QString::asprintf(
                    ". The slowest card took %.1f ms to draw; a busy chat costs %.2f ms per 1080p frame on this "
                    "computer (recorded in the package: on a slower computer the store and the app say if it is "
                    "heavy).",
                    checked.slowestCard, checked.busyCost);
}

// Gives an empty list when the drawing service is unset, so the callers deal with the lack of a
// sheet in one place.
std::vector<CaptionedPicture> chatPictures(const KitPreviews& previews, const ChatLookItem& item) {
  const auto& sheet = previews.services.chatSheet;
  return sheet ? sheet(item) : std::vector<CaptionedPicture>{};
}

QString sheetText(const std::vector<CaptionedPicture>& pictures) {
  return QStringLiteral("The sheet, left to right, top row first: ") + numberedCaptions(pictures) +
         QStringLiteral(". The stream behind is a sample; the messages are samples (YouTube, Twitch, Kick, X, with a "
                        "follow, a subscription and a Super Chat). Check that every card reads on the stream, nothing "
                        "is cut off, long names and long messages wrap, and the motion keeps the newest message where "
                        "viewers look.");
}

// Reads the document again while an EnglishTexts object is alive, and draws before that object
// ends. The fresh report is thrown away, so problems are not told twice. Without an item or a
// script the result is empty.
std::optional<QByteArray> englishSheet(const KitPreviews& previews, const KindInput& input) {
  const EnglishTexts english;
  const KitKindItem read = readChat(input, std::make_shared<KitReport>());
  const ChatLookItem* item = read.as<ChatLookItem>();
  if (!item || !item->script) return std::nullopt;
  return previewSheet(chatPictures(previews, *item));
}

}  // namespace

// Makes no pictures, but the sample messages have been drawn once by the check, so a script that
// fails on one of them is refused here too.
QJsonObject validateChat(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedChat checked = checkChat(arguments, KindCall::Verb::validate, previews);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + chatLine(checked), false);
}

QJsonObject previewChat(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedChat checked = checkChat(arguments, KindCall::Verb::preview, previews);
  if (checked.refusal) return *checked.refusal;
  const auto pictures = chatPictures(previews, *checked.item);
  // This sheet decides whether the preview succeeds; the English one is added as it comes.
  const auto sheet = previewSheet(pictures);
  if (!sheet) return toolText(chatKind().undrawn(), true);
  const auto english = englishSheet(previews, checked.input);
  const QString text = QStringList{checked.report->summary(), chatLine(checked), sheetText(pictures),
                                   QStringLiteral("The second sheet is the same chat in English (K.lang is \"en\").")}
                           .join(QLatin1Char('\n'));
  return textAndPictures(text, {sheet, english});
}

// Draws and serialises before it calls saveItem, so a failure in either step returns without
// storing the look.
QJsonObject saveChat(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings, const KitKinds& kinds) {
  const CheckedChat checked = checkChat(arguments, KindCall::Verb::save, previews);
  if (checked.refusal) return *checked.refusal;
  const ChatLookItem& look = *checked.item;
  const auto pictures = chatPictures(previews, look);
  const auto sheet = previewSheet(pictures);
  if (!sheet) return toolText(chatKind().undrawn(), true);
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(chatKind().notWritten(), true);
  SavedItem item;
  // Made from the title, so a look saved again under the same title replaces the earlier one.
  item.slug = kitSlug(look.title);
  item.title = look.title;
  item.document = *document;
  const auto cover = KitSheets::chatPicture(pictures);
  // The cover is picked from the pictures already drawn; the whole sheet is used when there is
  // none.
  item.preview = cover ? cover : sheet;
  // The load tag takes the cost per frame of a busy chat and not the slowest card, which is the
  // time of one drawing.
  item.features = {QStringLiteral("chatlook"), QStringLiteral("script"), kitLoadTag(checked.busyCost, settings)};
  const SaveOutcome saved = saveItem(checked.input.draft, chatKind(), item, kinds);
  // A missing manifest is the sign that the save failed; the reason is then in refusal.
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text =
      savedHeading(chatKind(), look.title, *saved.manifest, "item(s)") + checked.report->summary() +
      QLatin1Char('\n') + chatLine(checked) + QLatin1Char('\n') + sheetText(pictures) +
      QString::fromUtf8("\nIf the sheet shows a problem, fix it and save again; the same name replaces it.\nWhen it "
                        "is right, tell the user: open Pellavo › Mağaza › Ürettiklerim and press Ekle; then select a "
                        "chat layer in a scene and pick it under Görünüm.");
  return textAndPictures(text, {sheet});
}

// Ties the verbs, the catalogue entries and the documents' reading and check together. chatKind
// returns this same row, so the tools above work with the check defined below.
KindTools chatKindTools() {
  return {"chat", [](const QJsonObject& a, ToolState& s) { return validateChat(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) { return previewChat(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) {
            return saveChat(a, s.previews, s.defaults, s.kitServices.kinds);
          }, &chatTools,
          chatLookDocuments(), &chatLookKitKind};
}

namespace {

// The width chat cards are asked for, in points.
constexpr double kChatCardWidth = 560;

// Used for the wording of an error. The set is there because kitMessageObject asks for one and is
// not read afterwards; a message without a kind gives an empty string.
QString sampleEventKind(const ChatMessage& message) {
  QSet<QString> allowed;
  return kitMessageObject(message, allowed).value(QStringLiteral("kind")).toString();
}

// Every sample message drawn once, each one the script cannot draw an error;
// a look that draws them all is timed on a busy chat.
KitKindItem checkChatDocument(const KitKindItem& item, const KitCheckRequest&, const KitPreviews& previews,
                              KitReport& report) {
  const auto* held = item.as<ChatLookItem>();
  if (!held) return {};
  const ChatLookItem& look = *held;
  KitChatFindings found;
  // Not reported as an error here: the findings stay at 0 and checkChat refuses such a look
  // itself.
  if (!look.script) return KitKindItem::of(found);
  const KitPreviewServices& services = previews.services;
  const auto& samples = services.chatSamples;
  ChatLook& script = *look.script;
  // Taken from a default ChatBox, so the result does not depend on how a scene has set up its chat
  // layer.
  const ChatLookStyle style = ChatLookStyle::from(ChatBox{});
  // Without a sample service the loop runs over an empty list, so no card is drawn and slowestCard
  // stays 0.
  for (const ChatMessage& message : samples ? samples() : QList<ChatMessage>{}) {
    QElapsedTimer clock;
    clock.start();
    std::optional<ChatRow> drawn;
    std::optional<QString> failure;
    {
      // The row and its error are fetched under one lock, so the error belongs to this message and
      // not to another user of the script. The block ends before the report is written.
      std::lock_guard guard(script.lock);
      drawn = script.row(message, kChatCardWidth, style, 1);
      failure = script.takeError();
    }
    // Nanoseconds to milliseconds, keeping the largest: 6.2, 9.1 and 4.0 ms leave 9.1.
    found.slowestCard = std::max(found.slowestCard, clock.nsecsElapsed() / 1e6);
    if (drawn) continue;
    // Without an error text from the script, the reply says what row() has to return. The loop
    // goes on after a failure, so one report lists each sample that could not be drawn.
    KitObject::error(report, QStringLiteral("script"),
                     QStringLiteral("row() failed for a ") + sampleEventKind(message) + QStringLiteral(" from ") +
                         message.author + QStringLiteral(": ") +
                         failure.value_or(QStringLiteral("it must return {height, draw(c)}")));
  }
  // A look that failed on a sample is not timed, and the slowest card found so far is still handed
  // back.
  if (!report.isValid()) return KitKindItem::of(found);
  const auto& cost = services.busyChatCost;
  // An unset cost service counts as 0, so the look is accepted without a measured frame cost.
  found.busyCost = cost ? cost(look) : 0;
  return KitKindItem::of(found);
}

}  // namespace

// The check needs the previews for its samples and its cost service, so it goes in through
// kitDrawnCheck and not directly as the alert's does. The report is dereferenced, so it must not
// be null.
KitKindDocument chatLookDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(ChatLookItem::parse(d, id, a, *r)); },
          kitDrawnCheck<checkChatDocument>};
}

}  // namespace pellavo
