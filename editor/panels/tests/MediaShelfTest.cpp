// The media shelf with real files: folder imports, drops, removal, relinks,
// the tiles' missing state, posters and used stretches, and the skimmer's
// coalescing of pointer moves.

#include "editor/document/EditorDocument.h"
#include "editor/panels/tests/PanelProject.h"
#include "editor/panels/EditorMediaShelf.h"
#include "editor/panels/MediaFilePanels.h"
#include "editor/panels/MediaPosters.h"
#include "editor/panels/MediaTile.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/WaitUntil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::paneltest;

namespace {

struct Beeps {
  EditorDocument& doc;
  int count = 0;
  explicit Beeps(EditorDocument& d) : doc(d) {
    doc.onBeep = [this] { ++count; };
  }
  ~Beeps() { doc.onBeep = nullptr; }
};

std::vector<QUuid> importNow(EditorDocument& doc, const QStringList& paths) {
  std::optional<std::vector<QUuid>> ids;
  importChosenMedia(doc, paths, MediaImportPlacement::none, [&](const std::vector<QUuid>& got) { ids = got; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ids.has_value(); }, pellavo::test::kTestLimitMs));
  return ids.value_or(std::vector<QUuid>{});
}

MediaTile* tileOf(const EditorMediaShelf& shelf, const QUuid& id) {
  for (MediaTile* t : shelf.tiles())
    if (t->item().id == id) return t;
  return nullptr;
}

}  // namespace

TEST(MediaShelf, ImportsFoldersDropsRemovesAndRelinks) {
  Project p(kNoClips);
  p->history().change([](EditorEdit& e) { e.media.clear(); });
  Beeps beeps(*p);
  EditorMediaShelf shelf(*p, {});
  EXPECT_TRUE(shelf.tiles().empty());
  EXPECT_TRUE(shelf.chosen().empty());

  QTemporaryDir files;
  QDir root(files.path());
  ASSERT_TRUE(root.mkpath("klasör/iç"));
  ASSERT_TRUE(mediatest::makeTestVideo(root.filePath("klasör/bir.mp4"), 2, 160, 90, 30));
  ASSERT_TRUE(mediatest::makeTestVideo(root.filePath("klasör/iç/iki.mp4"), 3, 160, 90, 30));
  ASSERT_TRUE(QFile::copy(root.filePath("klasör/bir.mp4"), root.filePath("klasör/.gizli.mp4")));
  {
    QFile text(root.filePath("klasör/not.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("bir metin");
  }

  // A folder: every video inside, nested too, without the hidden file and the text.
  const auto ids = importNow(*p, {root.filePath("klasör")});
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_EQ(p.edit().media.size(), 2u);
  for (const auto& m : p.edit().media) EXPECT_FALSE(m.name.startsWith('.'));
  EXPECT_EQ(shelf.tiles().size(), 2u);
  EXPECT_EQ(beeps.count, 0);
  // A file already in the project answers its own id and adds nothing.
  const auto again = importNow(*p, {root.filePath("klasör/bir.mp4")});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), again[0]) != ids.end());
  EXPECT_EQ(p.edit().media.size(), 2u);

  // A drop with no media beeps and changes nothing.
  const size_t undo = p->history().undoDepth();
  shelf.dropPaths({root.filePath("klasör/not.txt")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return beeps.count == 1; }, pellavo::test::kTestLimitMs));
  EXPECT_EQ(p->history().undoDepth(), undo);
  EXPECT_TRUE(shelf.selected().empty());
  // A drop of known files selects exactly their items, in drop order.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(root.filePath("klasör/iç/iki.mp4")), QUrl("https://example.com/x.mp4"),
                QUrl::fromLocalFile(root.filePath("klasör/bir.mp4"))});
  mime.setText("metin");
  const QStringList dropped = droppedFilePaths(mime);
  ASSERT_EQ(dropped.size(), 2);
  QSignalSpy selection(&shelf, &EditorMediaShelf::selectionChanged);
  shelf.dropPaths(dropped);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shelf.selected().size() == 2; }, pellavo::test::kTestLimitMs));
  const QUuid two = shelf.selected()[0], one = shelf.selected()[1];
  EXPECT_EQ(p->mediaItem(two)->name, "iki");

  // Selection: Ctrl toggles, a plain click replaces; menu targets.
  shelf.select(two, true);
  EXPECT_EQ(shelf.selected(), std::vector<QUuid>{one});
  EXPECT_EQ(shelf.menuTargets(two), std::vector<QUuid>{two});
  shelf.select(two, true);
  EXPECT_EQ(shelf.menuTargets(two), (std::vector<QUuid>{one, two}));
  shelf.select(two, false);
  EXPECT_EQ(shelf.selected(), std::vector<QUuid>{two});

  // Placed on the timeline, the item cannot be removed; its used stretch shows on its tile.
  p->operations().insertMedia({two}, 0);
  ASSERT_EQ(p.edit().clips.size(), 1u);
  EXPECT_TRUE(p->isMediaUsed(two));
  std::unique_ptr<QMenu> menu(shelf.buildMenu(two, nullptr));
  const auto actions = menu->actions();
  EXPECT_FALSE(actions.back()->isEnabled());
  EXPECT_FALSE(shelf.remove(two));
  EXPECT_EQ(p.edit().media.size(), 2u);
  EXPECT_TRUE(shelf.selected().empty());  // gone from the selection either way
  MediaTile* used = tileOf(shelf, two);
  ASSERT_TRUE(used);
  EXPECT_EQ(used->used(), p->usedRanges(two));
  ASSERT_EQ(used->used().size(), 1u);
  EXPECT_NEAR(used->used()[0].second - used->used()[0].first, 1, 0.02);
  EXPECT_TRUE(tileOf(shelf, one)->used().empty());
  // An unused item goes.
  EXPECT_TRUE(shelf.remove(one));
  EXPECT_FALSE(p->mediaItem(one));

  // Moved away, the tile shows the missing state; relinked, it is found again.
  ASSERT_TRUE(QFile::rename(root.filePath("klasör/iç/iki.mp4"), root.filePath("taşındı.mp4")));
  p->history().change([&](EditorEdit& e) { e.media.back().name = "iki (taşındı)"; });  // a change redraws the tiles
  ASSERT_TRUE(tileOf(shelf, two));
  EXPECT_TRUE(tileOf(shelf, two)->missing());
  std::optional<bool> relinked;
  relinkChosenMedia(*p, two, root.filePath("klasör/not.txt"), [&](bool ok) { relinked = ok; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return relinked.has_value(); }, pellavo::test::kTestLimitMs));
  EXPECT_FALSE(*relinked);
  EXPECT_EQ(beeps.count, 2);
  relinked.reset();
  relinkChosenMedia(*p, two, root.filePath("taşındı.mp4"), [&](bool ok) { relinked = ok; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return relinked.has_value(); }, pellavo::test::kTestLimitMs));
  EXPECT_TRUE(*relinked);
  ASSERT_TRUE(tileOf(shelf, two));
  EXPECT_FALSE(tileOf(shelf, two)->missing());
}

TEST(MediaShelf, TilesPostersAndTheSkimmer) {
  EXPECT_EQ(mediaDurationText(59.9), "0:59");
  EXPECT_EQ(mediaDurationText(75), "1:15");
  EXPECT_EQ(mediaDurationText(3600), "1:00:00");
  EXPECT_EQ(mediaDurationText(3725), "1:02:05");
  EXPECT_DOUBLE_EQ(posterTime(4), 0.4);
  EXPECT_DOUBLE_EQ(posterTime(30), 1);

  QTemporaryDir files;
  const QString video = files.filePath("uzun.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(video, 6, 320, 180, 30));
  QImage big(400, 200, QImage::Format_RGB32);
  big.fill(Qt::red);
  ASSERT_TRUE(big.save(files.filePath("resim.png")));
  const auto thumb = imageThumbnail(files.filePath("resim.png"), 10);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(std::max(thumb->width(), thumb->height()), 16);

  EditorEdit::MediaItem item;
  item.id = QUuid::createUuid();
  item.path = video;
  item.name = "uzun";
  item.duration = 6;
  item.hasVideo = true;
  MediaTile tile(item, {}, false, {}, {});
  tile.resize(200, tile.heightForWidth(200));
  EXPECT_FALSE(tile.missing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.hasPoster(); }, pellavo::test::kTestLimitMs));
  EXPECT_TRUE(cachedPoster(item, tile.pixelSize()));

  // Thirty pointer moves while one decode runs: at most one more, for the newest time.
  MediaSkimmer skimmer(video, 130);
  int pictures = 0;
  skimmer.onImage = [&](const QImage&) { ++pictures; };
  for (int i = 0; i < 30; ++i) skimmer.request(0.1 + i * 0.15);
  EXPECT_TRUE(skimmer.busy());
  QSignalSpy idle(&skimmer, &MediaSkimmer::idle);
  ASSERT_TRUE(idle.wait(pellavo::test::kTestLimitMs));
  EXPECT_LE(skimmer.decodes(), 2);
  EXPECT_NEAR(*skimmer.lastDecoded(), 0.1 + 29 * 0.15, 1e-9);
  EXPECT_EQ(pictures, skimmer.decodes());
  // A cancelled decode delivers nothing; the next request decodes again.
  skimmer.request(1);
  skimmer.cancel();
  ASSERT_TRUE(idle.wait(pellavo::test::kTestLimitMs));
  EXPECT_EQ(pictures, skimmer.decodes() - 1);

  // The tile skims only videos, and leaving drops the skim at once.
  tile.skimTo(100);
  ASSERT_TRUE(tile.skimAt());
  EXPECT_NEAR(*tile.skimAt(), 0.5, 1e-9);
  tile.endSkim();
  EXPECT_FALSE(tile.skimAt());
  EditorEdit::MediaItem still = item;
  still.path = files.filePath("resim.png");
  still.hasVideo = false;
  still.image = true;
  MediaTile picture(still, {}, false, {}, {});
  picture.resize(200, 133);
  picture.skimTo(50);
  EXPECT_FALSE(picture.skimAt());
}
