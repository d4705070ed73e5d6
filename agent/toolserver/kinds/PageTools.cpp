/*
 * Turns a page kit's document into a reply to the agent: it is read and timed, then drawn twice,
 * once in the language in force and once in English. The arguments become a CheckedPage and that a
 * DrawnPage; both carry an optional refusal, which the verbs return before they use anything else
 * of that stage. Validating ends after the check, while previewing and saving go through the same
 * drawing, so a script that fails on the sheet stops a save too. The row at the end gives these
 * functions to the tool server and the reading and check to the shared helpers, which find them
 * through pageKind().
 */
#include "agent/toolserver/kinds/PageTools.h"

#include "kits/validation/KitReport.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/ToolState.h"
#include "kits/previews/KitKindDocuments.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/page/PageCheck.h"
#include "kits/page/PageItem.h"
#include "kits/page/PageScript.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "support/Slug.h"
#include "kits/page/PageLibrary.h"
#include "kits/library/KitLibraryServices.h"

#include <QStringList>

namespace pellavo {

namespace {

// The row is built anew at each call. Its lambdas lead back here, but only once a tool runs, so
// building it does not recurse.
KindTools pageKind() { return pageKindTools(); }

// What the check hands on: either `item` is set or `refusal` is, never both. `item` is borrowed
// from `read`, so the two must stay together, and `times` means something only when `item` is set.
struct CheckedPage {
  KindInput input;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitKindItem read;
  const PageItem* item = nullptr;
  PageCheckTimes times;
  std::optional<QJsonObject> refusal;
};

// Called twice for a drawn page: once with the report the agent sees, once under English with a
// report that is thrown away.
KitKindItem readPage(const KindInput& input, const std::shared_ptr<KitReport>& report) {
  return readItem(pageKind(), input.document, input.id, input.draft, report);
}

CheckedPage checkPage(const QJsonObject& arguments, KindCall::Verb verb, const KitPreviews& previews) {
  CheckedPage checked;
  checked.input = kindInput(arguments, pageKind());
  // Nothing has been read yet, so the input's own refusal goes out unchanged and `item` stays
  // null.
  if (checked.input.refusal) {
    checked.refusal = checked.input.refusal;
    return checked;
  }
  checked.read = readPage(checked.input, checked.report);
  checked.item = checked.read.as<PageItem>();
  // The timing runs only for a page that parsed without errors. Its result can be dereferenced
  // because pageDocuments() returns times for any item that is a PageItem.
  if (checked.item && checked.report->isValid())
    checked.times = *checkItem(pageKind(), checked.read, {}, *checked.report, previews).as<PageCheckTimes>();
  // The check writes into the same report as the reading, so a page that parsed well can still
  // turn invalid here. Clearing `item` keeps the rule that a refused page has none.
  if (!checked.item || !checked.report->isValid()) {
    checked.item = nullptr;
    checked.refusal = invalidItem(*checked.report, verb);
  }
  return checked;
}

// Needs a checked page that was not refused, since it dereferences `item`. With a base of 12.4 and
// an animated time of 1.26, the line ends in "12 ms" and "1.3 ms".
QString pageFacts(const CheckedPage& checked) {
  const PageItem& item = *checked.item;
  QStringList demonstrations;
  // The fixed list sets the order in the text, however the labels are stored; an action without a
  // label is left out.
  for (PageSceneAction action : {PageSceneAction::like, PageSceneAction::subscribe, PageSceneAction::comment})
    if (item.labels.contains(action))
      demonstrations << rawValue(action) + QStringLiteral(" (\"") + item.labels.value(action) +
                            QStringLiteral("\")");
  const QString source =
      item.source == QLatin1String("all") ? QStringLiteral("every connected platform") : item.source;
  return QStringLiteral("Page \"") + item.title + QStringLiteral("\": filled from ") + source +
         QStringLiteral(" · demonstrations: ") + demonstrations.join(QStringLiteral(", ")) +
         QString::asprintf(" · the page draws in %.0f ms, its animated layers in up to %.1f ms on this computer.",
                           checked.times.base, checked.times.animated);
}

// The script's error of the drawing just made, if the page is drawn by a script.
std::optional<QString> scriptError(const PageItem& item) {
  // The local pointer keeps the script alive for as long as the guard below holds its lock.
  const std::shared_ptr<PageScript> script = item.script();
  if (!script) return std::nullopt;
  CanvasScript& canvas = *script;
  // Held until the error has been taken out, so that the canvas is not read while another holder
  // of the lock works on it.
  std::lock_guard guard(canvas.lock);
  return canvas.takeError();
}

QString sheetText(const std::vector<CaptionedPicture>& frames) {
  return QStringLiteral("The sheet, left to right, top row first: ") + numberedCaptions(frames) +
         QStringLiteral(". The stand-in camera is the stream; the cursor, the clicks and the typing are done by the "
                        "app. Check that nothing overlaps, that text fits, and that the portrait tile is not empty or "
                        "cut off.");
}

// The single frames are kept beside the joined sheet: their captions go into the text, and a save
// picks the store picture from them.
struct DrawnPage {
  std::vector<CaptionedPicture> frames;
  std::optional<QByteArray> sheet;
  std::optional<QByteArray> english;
  std::optional<QJsonObject> refusal;
};

DrawnPage drawPage(const CheckedPage& checked, const KitPreviews& previews) {
  DrawnPage drawn;
  // Only what the drawing itself raises counts, not what the measuring left.
  (void)scriptError(*checked.item);
  // This service may be unset; `frames` then stays empty and the call ends in the kind's "undrawn"
  // refusal below.
  const auto& pageSheet = previews.services.pageSheet;
  if (pageSheet) drawn.frames = pageSheet(*checked.item);
  // Asked before the sheet is looked at, so a failing script is named as the cause even when it
  // left no frames.
  if (const auto error = scriptError(*checked.item)) {
    drawn.refusal = toolText(QStringLiteral("The script failed while the page was drawn: ") + *error, true);
    return drawn;
  }
  drawn.sheet = drawn.frames.empty() ? std::nullopt : previewSheet(drawn.frames);
  if (!drawn.sheet) {
    drawn.refusal = toolText(pageKind().undrawn(), true);
    return drawn;
  }
  std::vector<CaptionedPicture> englishFrames;
  std::optional<QString> englishError;
  {
    // Must outlive the reading, the drawing and the error check below, so it is declared first in
    // a block of its own; at the block's end the earlier language applies again for the rest of
    // the reply.
    const EnglishTexts english;
    const KitKindItem read = readPage(checked.input, std::make_shared<KitReport>());
    if (const PageItem* item = read.as<PageItem>()) {
      if (pageSheet) englishFrames = pageSheet(*item);
      englishError = scriptError(*item);
    }
  }
  if (englishError) {
    drawn.refusal = toolText(
        QStringLiteral("The script failed while the page was drawn in English (K.lang === \"en\"): ") + *englishError,
        true);
    return drawn;
  }
  // No English frames and no error is accepted: `english` stays empty and the first sheet still
  // goes out.
  if (!englishFrames.empty()) drawn.english = previewSheet(englishFrames);
  return drawn;
}

}  // namespace

QJsonObject validatePage(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedPage checked = checkPage(arguments, KindCall::Verb::validate, previews);
  if (checked.refusal) return *checked.refusal;
  return toolText(checked.report->summary() + QLatin1Char('\n') + pageFacts(checked), false);
}

QJsonObject previewPage(const QJsonObject& arguments, KitPreviews& previews) {
  const CheckedPage checked = checkPage(arguments, KindCall::Verb::preview, previews);
  if (checked.refusal) return *checked.refusal;
  const DrawnPage drawn = drawPage(checked, previews);
  if (drawn.refusal) return *drawn.refusal;
  // The text speaks of a "second sheet", so the pictures returned below must keep this order: the
  // page first, then its English drawing.
  const QString text =
      QStringList{checked.report->summary(), pageFacts(checked), sheetText(drawn.frames),
                  QStringLiteral("The second sheet is the same page in English (K.lang is \"en\"): every text the "
                                 "script draws must read as the real page does in English, and must fit.")}
          .join(QLatin1Char('\n'));
  return textAndPictures(text, {drawn.sheet, drawn.english});
}

QJsonObject savePage(const QJsonObject& arguments, KitPreviews& previews, const KitKinds& kinds) {
  const CheckedPage checked = checkPage(arguments, KindCall::Verb::save, previews);
  if (checked.refusal) return *checked.refusal;
  const DrawnPage drawn = drawPage(checked, previews);
  if (drawn.refusal) return *drawn.refusal;
  const PageItem& page = *checked.item;
  // The document is written from the agent's input, not from the parsed item.
  const auto document = serialisedDocument(checked.input.document);
  if (!document) return toolText(pageKind().notWritten(), true);
  SavedItem item;
  item.slug = kitSlug(page.title);
  item.title = page.title;
  item.document = *document;
  // The page's own frame is preferred as the stored picture; the whole sheet takes its place when
  // none can be picked.
  const auto picture = KitSheets::pagePicture(drawn.frames);
  item.preview = picture ? picture : drawn.sheet;
  item.features = {QStringLiteral("page"), QStringLiteral("script")};
  const SaveOutcome saved = saveItem(checked.input.draft, pageKind(), item, kinds);
  if (!saved.manifest) return toolText(saved.refusal, true);
  const QString text =
      savedHeading(pageKind(), page.title, *saved.manifest, "item(s)") + checked.report->summary() +
      QLatin1Char('\n') + pageFacts(checked) + QLatin1Char('\n') + sheetText(drawn.frames) +
      QString::fromUtf8("\nIf the sheet shows a problem, or there are warnings above, fix it and save again; the same "
                        "name replaces it.\nWhen it is right, tell the user: open Pellavo › Mağaza › Ürettiklerim and "
                        "press Ekle; it then appears in Önizleme under Sayfa Görünümü.");
  // Only the first sheet is sent back. The English one was drawn all the same, and an error in it
  // would have refused the save.
  return textAndPictures(text, {drawn.sheet});
}

KindTools pageKindTools() {
  return {"page", [](const QJsonObject& a, ToolState& s) { return validatePage(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) { return previewPage(a, s.previews); },
          [](const QJsonObject& a, ToolState& s) {
            return savePage(a, s.previews, s.kitServices.kinds);
          }, &pageTools, pageDocuments(), &pageKitKind};
}

KitKindDocument pageDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(PageItem::parse(d, id, kitAssetsOrNone(a), *r));
          },
          [](const KitKindItem& item, const KitCheckRequest&, KitReport& report) {
            const auto* page = item.as<PageItem>();
            // An item of another type gives an empty result. The check request is ignored, so a
            // cost handed in with it does not replace the page's own timing.
            return page ? KitKindItem::of(pageQualityCheck(*page, report)) : KitKindItem();
          }};
}

}  // namespace pellavo
