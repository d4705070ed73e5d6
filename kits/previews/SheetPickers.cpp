/*
 * Chooses which captioned sheet frame stands for an item, and builds the preview table's entries
 * for looks, lenses, backgrounds and interactions. An entry follows one path: the item's JSON is
 * read from the kit folder, parsed with a lookup that finds assets in that folder, and handed to
 * the drawing method for the wanted sheet, picture, shot or clip. Nothing is cached between calls,
 * so each request reads the document again. A document that can't be read or parsed ends as an
 * empty list or no picture, not as an error. The entries hold the previews by reference where they
 * use them, so the previews must outlive the table.
 */
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/KitLook.h"
#include "kits/previews/KitSheets.h"
#include "kits/validation/KitReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace pellavo {

// --- Item pictures from sheet frames.

std::optional<size_t> KitSheets::framePicked(const std::vector<CaptionedPicture>& frames, const QString& prefix,
                                             const std::optional<QString>& exact) {
  // An empty sheet is the one case without a result; otherwise some frame is picked.
  if (frames.empty()) return std::nullopt;
  // Every text starts with an empty prefix, so without this check an empty one would pick frame 0
  // and the exact caption would not get its turn.
  if (!prefix.isEmpty())
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].caption.startsWith(prefix, Qt::CaseSensitive)) return i;
  // Reached when no frame in the whole list has the prefix, so a prefix match wins even if the
  // exact caption comes earlier.
  if (exact)
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].caption == *exact) return i;
  // Neither matched: the first frame stands in, so a renamed caption changes the picture without
  // any error.
  return 0;
}

namespace {

// The index is used unchecked, so it must come from framePicked on this same list.
std::optional<QByteArray> encoded(const std::vector<CaptionedPicture>& frames, std::optional<size_t> at) {
  if (!at) return std::nullopt;
  return KitPreview::encodeJPEG(frames[*at].picture, 0.9);
}

}  // namespace

// Without a matching caption this encodes the first frame; it gives none for an empty list or when
// the encoding does.
std::optional<QByteArray> KitSheets::pictureByCaption(const std::vector<CaptionedPicture>& frames,
                                                      const QString& prefix) {
  return encoded(frames, framePicked(frames, prefix));
}

// The prefix has to agree with the caption the page sheet writes; if the two drift apart, the
// sheet's first frame is used.
std::optional<QByteArray> KitSheets::pagePicture(const std::vector<CaptionedPicture>& frames) {
  return pictureByCaption(frames, QStringLiteral("the page"));
}

// A prefix and not a full caption, so whatever follows "subscription at" may vary; the first such
// frame wins.
std::optional<QByteArray> KitSheets::alertPicture(const std::vector<CaptionedPicture>& frames) {
  return pictureByCaption(frames, QStringLiteral("subscription at"));
}

// With captions "2 s", "8 s" and "store cover" the third is picked; without the cover, the second;
// with neither, the first.
std::optional<QByteArray> KitSheets::interactionPicture(const std::vector<CaptionedPicture>& frames) {
  return encoded(frames, framePicked(frames, QStringLiteral("store cover"), QStringLiteral("8 s")));
}

// The empty prefix skips the first search, so the frame captioned exactly "6.5 s" is taken, or
// else the first.
std::optional<QByteArray> KitSheets::chatPicture(const std::vector<CaptionedPicture>& frames) {
  return encoded(frames, framePicked(frames, QString(), QStringLiteral("6.5 s")));
}

// Keeps the sheet to nine frames at most: of twelve, frames 0 to 8 are drawn and the last three
// dropped. The frames' order therefore decides what is seen.
std::optional<QByteArray> KitSheets::limitedSheet(const std::vector<CaptionedPicture>& frames) {
  if (frames.size() <= 9) return KitPreview::contactSheet(frames);
  return KitPreview::contactSheet(std::vector<CaptionedPicture>(frames.begin(), frames.begin() + 9));
}

// --- The kinds' entries in the preview table.

namespace {

// Broken JSON yields a null document, which is no object, so it fails the same check as a file
// holding an array. The parsers below thus receive an object or aren't called.
std::optional<QJsonValue> readDocument(const KitManifest::Item& item, const QString& folder) {
  QFile file(QDir(folder).filePath(item.path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  if (!document.isObject()) return std::nullopt;
  return QJsonValue(document.object());
}

// Drops the folder and the last suffix alone: "looks/warm.v2.json" becomes "kit:onizleme/warm.v2".
QString itemID(const KitManifest::Item& item) {
  return QStringLiteral("kit:onizleme/") + QFileInfo(item.path).completeBaseName();
}

// The report is dropped on return; what decides is whether the parser gave a look, not which
// messages it left.
std::optional<Look> readLook(const KitManifest::Item& item, const QString& folder) {
  const auto document = readDocument(item, folder);
  if (!document) return std::nullopt;
  const KitAssetLookup assets = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  KitReport report;
  const auto parsed = KitLook::parse(*document, itemID(item), &assets, report);
  if (!parsed) return std::nullopt;
  return parsed->look;
}

std::optional<KitLensItem> readLens(const KitManifest::Item& item, const QString& folder) {
  const auto document = readDocument(item, folder);
  if (!document) return std::nullopt;
  // The folder is captured by value, so the lookup doesn't depend on the caller's string staying
  // alive.
  const KitLensItem::Resolve assets = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  return KitLensItem::parse(*document, itemID(item), assets, std::make_shared<KitReport>());
}

// Gives the whole item, 3D or not; the callers decide how to draw it.
std::optional<KitBackgroundItem> readBackground(const KitManifest::Item& item, const QString& folder) {
  const auto document = readDocument(item, folder);
  if (!document) return std::nullopt;
  const KitBackgroundItem::Resolver assets = [folder](const QString& name) {
    return KitLibrary::assetURL(folder, name);
  };
  return KitBackgroundItem::parse(*document, itemID(item), assets, std::make_shared<KitReport>());
}

// The replay of an interaction for the store media; none when its document
// has errors, which the replay alone would play as an empty overlay.
std::shared_ptr<interaction::InteractionReplay> storeReplay(const KitManifest::Item& item, const QString& folder,
                                                            const QString& packageID) {
  // Read through kitItemDocument, whereas the sheet path below uses readDocument.
  const auto document = kitItemDocument(item, folder);
  if (!document) return nullptr;
  const interaction::InteractionItem::AssetPath assets = [folder](const QString& name) {
    return KitLibrary::assetURL(folder, name);
  };
  KitReport report;
  // This parse serves as a check and its result is dropped; the replay is built from the document
  // itself. The id is made from the package here, not from the item's file name.
  const auto parsed = interaction::InteractionItem::parse(*document, QStringLiteral("kit:onizleme/") + packageID,
                                                          &assets, report, false);
  // Both tests are needed: the parser can return an item and still have noted errors.
  if (!parsed || !report.errors().empty()) return nullptr;
  return KitSheets::interactionReplay(*document, folder, packageID);
}

// Unlike storeReplay it doesn't look at the report's errors, so an item that parsed with some
// still gets its sheet.
std::vector<CaptionedPicture> interactionFrames(const KitPreviews& previews, const KitManifest::Item& item,
                                               const QString& folder) {
  const auto document = readDocument(item, folder);
  if (!document) return {};
  const interaction::InteractionItem::AssetPath assets = [folder](const QString& name) {
    return KitLibrary::assetURL(folder, name);
  };
  KitReport report;
  const auto parsed = interaction::InteractionItem::parse(*document, itemID(item), &assets, report, true);
  if (!parsed) return {};
  return KitSheets::interactionSheet(previews, parsed->first, parsed->second).pictures;
}

// Takes the tiles by value so that captions and pictures can be moved out instead of copied; the
// order stays.
std::vector<CaptionedPicture> captioned(std::vector<KitSheets::Tile> tiles) {
  std::vector<CaptionedPicture> out;
  for (KitSheets::Tile& tile : tiles) out.push_back({std::move(tile.caption), std::move(tile.picture)});
  return out;
}

}  // namespace

// The look is read inside each entry, when it is called, so building the table touches no files.
KitPreviewKind KitSheets::lookPreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheet = [&previews](const KitManifest::Item& item, const QString& folder) -> std::vector<CaptionedPicture> {
    const auto look = readLook(item, folder);
    return look ? captioned(lookTiles(previews, *look, 1)) : std::vector<CaptionedPicture>{};
  };
  kind.sheetPicture = [&previews](const KitManifest::Item& item,
                                  const QString& folder) -> std::optional<QByteArray> {
    const auto look = readLook(item, folder);
    return look ? lookSheet(previews, *look, 1) : std::nullopt;
  };
  kind.picture = [&previews](const KitManifest::Item& item, const QString& folder) -> std::optional<QByteArray> {
    const auto look = readLook(item, folder);
    return look ? lookPicture(previews, *look) : std::nullopt;
  };
  // The unnamed string is the package id, which looks don't need; the interaction entries use it.
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString&, bool several,
                           int width, int height, int fps) -> std::vector<ClipFrame> {
    const auto look = readLook(item, folder);
    return look ? lookShot(previews, *look, several, width, height, fps) : std::vector<ClipFrame>{};
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString&, int width,
                            int height) -> std::vector<QImage> {
    const auto look = readLook(item, folder);
    return look ? lookClip(previews, *look, width, height) : std::vector<QImage>{};
  };
  return kind;
}

// Follows the same pattern as the looks, with the lens parser and lens drawing in their place.
KitPreviewKind KitSheets::lensPreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheet = [&previews](const KitManifest::Item& item, const QString& folder) -> std::vector<CaptionedPicture> {
    const auto lens = readLens(item, folder);
    return lens ? captioned(lensTiles(previews, *lens)) : std::vector<CaptionedPicture>{};
  };
  kind.sheetPicture = [&previews](const KitManifest::Item& item, const QString& folder) -> std::optional<QByteArray> {
    const auto lens = readLens(item, folder);
    return lens ? lensSheet(previews, *lens) : std::nullopt;
  };
  kind.picture = [&previews](const KitManifest::Item& item, const QString& folder) -> std::optional<QByteArray> {
    const auto lens = readLens(item, folder);
    return lens ? lensPicture(previews, *lens) : std::nullopt;
  };
  // An empty list covers both a lens that can't be read and a shot without frames; the caller
  // can't tell them apart.
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString&, bool several,
                           int width, int height, int fps) -> std::vector<ClipFrame> {
    const auto lens = readLens(item, folder);
    return lens ? lensShot(previews, *lens, several, width, height, fps) : std::vector<ClipFrame>{};
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString&, int width,
                            int height) -> std::vector<QImage> {
    const auto lens = readLens(item, folder);
    return lens ? lensClip(previews, *lens, width, height) : std::vector<QImage>{};
  };
  return kind;
}

// No sheetPicture is set here, unlike for looks and lenses, so that entry keeps its default.
KitPreviewKind KitSheets::backgroundPreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheet = [&previews](const KitManifest::Item& item, const QString& folder) -> std::vector<CaptionedPicture> {
    const auto background = readBackground(item, folder);
    if (!background) return std::vector<CaptionedPicture>{};
    // Both parts are required: a 3D background without its source goes on to the ordinary
    // pictures.
    if (background->three && background->threeSource) return threeSheet(previews, *background).pictures;
    return backgroundPictures(previews, *background);
  };
  kind.picture = [&previews](const KitManifest::Item& item, const QString& folder) -> std::optional<QByteArray> {
    const auto background = readBackground(item, folder);
    return background ? backgroundPicture(previews, *background) : std::nullopt;
  };
  // Captures nothing, as the background shot and clip need no previews; they play simulated music
  // instead of showing a camera.
  kind.promo = [](const KitManifest::Item& item, const QString& folder, const QString&, bool several, int width,
                  int height, int fps) -> std::vector<ClipFrame> {
    const auto background = readBackground(item, folder);
    return background ? backgroundShot(*background, several, width, height, fps) : std::vector<ClipFrame>{};
  };
  kind.frames = [](const KitManifest::Item& item, const QString& folder, const QString&, int width,
                   int height) -> std::vector<QImage> {
    // A 3D background that reads well can still give no pictures, when backgroundClip finds no 3D
    // source for it.
    const auto background = readBackground(item, folder);
    return background ? backgroundClip(*background, width, height) : std::vector<QImage>{};
  };
  return kind;
}

KitPreviewKind KitSheets::interactionPreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheet = [&previews](const KitManifest::Item& item, const QString& folder) {
    return interactionFrames(previews, item, folder);
  };
  kind.picture = [&previews](const KitManifest::Item& item, const QString& folder) {
    // Draws the whole sheet to keep one frame of it, so this costs as much as the sheet entry.
    return interactionPicture(interactionFrames(previews, item, folder));
  };
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID,
                           bool several, int width, int height, int fps) -> std::vector<ClipFrame> {
    // A missing replay may be passed on, since interactionShot answers null with an empty list.
    // Its frames then share ownership of the replay and keep it alive after this call.
    return interactionShot(previews, storeReplay(item, folder, packageID), several, width, height, fps);
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID,
                            int width, int height) -> std::vector<QImage> {
    const auto replay = storeReplay(item, folder, packageID);
    // Here the check is needed, because interactionClip takes a reference. The clip is finished
    // before it returns, so the replay can be let go afterwards.
    return replay ? interactionClip(previews, *replay, width, height) : std::vector<QImage>{};
  };
  return kind;
}

}  // namespace pellavo
