// The library panel on real documents: its tabs, the category rail and the
// search, the empty texts, page views, stream cards, sounds and the
// recording's lists.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/panels/tests/PanelProject.h"
#include "editor/panels/EditorLibraryPanel.h"
#include "editor/panels/EffectTile.h"
#include "editor/panels/FadingScroll.h"
#include "editor/panels/HoverVideo.h"
#include "editor/panels/LibraryLists.h"
#include "platform/media/LoopVideoView.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QScrollBar>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::editortest;
using namespace pellavo::paneltest;
using Category = EditorLibraryPanel::Category;

namespace {

// Builds small projects and a recorded take, puts the library's widgets on them, drives them by
// setters, clicks and sent events, and checks the document, the requests or the widgets that
// result. The fixtures come first: kit lists, a take on disk and a button lookup by object name.
// Kit lists, effects and requests are declared before the widgets that take them, so they are
// destroyed after them. The tests go from the whole panel to its single lists and end with the
// rail and the hover video. Most checks follow their action directly, with no event loop between,
// so the widgets must answer synchronously.
EditorKitItems looksOnly() {
  EditorKitItems items;
  items.looks = [] {
    return std::vector<EditorKitItem>{{"kit:k1/warm", "Sıcak", {}, 0, {}}, {"kit:k1/cold", "Soğuk", {}, 0, {}}};
  };
  items.pages = [] { return std::vector<EditorKitItem>{{"kit:p/yt", "İzleme sayfası", "play.fill", 0xFF8000, {}}}; };
  return items;
}

// Writes a take with two scene states and, when asked, one moment at 104, inside the 100 to 160
// span of the points. The caller owns the folder and must keep it as long as the document, since
// QTemporaryDir deletes it when destroyed. Callers assert the result before using it.
std::unique_ptr<EditorDocument> recording(QTemporaryDir& dir, bool withMoment) {
  std::vector<MomentEngine::Event> moments;
  if (withMoment)
    moments.push_back(MomentEngine::Event{"fire", "boom", 104, 0, false, false, "", std::nullopt, std::nullopt,
                                          std::nullopt});
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  writeTake(dir.path(), {stateLine(0, a), stateLine(1, b, true, 1.0, true, 110)}, {{100, 0}, {110, 0}, {111, 1}, {160, 1}},
            {}, moments);
  return EditorDocument::open(dir.path(), EditorLibraries::none());
}

template <typename T>
QAbstractButton* button(T* root, const QString& name) {
  // The "template" word is required because the type of root depends on T. findChild gives null
  // when no child has the name, and callers click the result at once, so the object names here
  // must match those of the widgets.
  return root->template findChild<QAbstractButton*>(name);
}

}  // namespace

TEST(LibraryPanel, TabsFollowTheDocument) {
  EditorKitItems items = looksOnly();
  EditorEffects fx(items);
  EditorLibraryRequests requests;
  Project plain;
  EditorLibraryPanel a(*plain, {}, fx, items, requests);
  EXPECT_EQ(a.tab(), EditorLibraryPanel::media);
  // The list order is not the numeric one: 3 stands between 0 and 1, and a recording later adds 2
  // at the end. The extra parentheses keep the macro from splitting its arguments at the commas
  // inside the braces.
  EXPECT_EQ(a.tabs(), (std::vector<int>{0, 3, 1}));
  a.setTab(EditorLibraryPanel::recording);  // no recording: no such tab
  EXPECT_EQ(a.tab(), EditorLibraryPanel::media);

  QTemporaryDir dir;
  auto doc = recording(dir, true);
  ASSERT_TRUE(doc);
  // Kits, effects and requests are those of the first panel, so only the document can cause the
  // other starting tab and the fourth entry.
  EditorLibraryPanel b(*doc, {}, fx, items, requests);
  EXPECT_EQ(b.tab(), EditorLibraryPanel::effects);
  EXPECT_EQ(b.tabs(), (std::vector<int>{0, 3, 1, 2}));
}

TEST(LibraryPanel, ChipsSearchAndEmptyTexts) {
  EditorKitItems items = looksOnly();
  EditorEffects fx(items);
  EditorLibraryRequests requests;
  Project p;
  EditorLibraryPanel panel(*p, {}, fx, items, requests);
  panel.setTab(EditorLibraryPanel::effects);
  EXPECT_EQ(panel.category(), Category::transition);
  // The kits hold looks and a page but no transitions, so the first category is empty without a
  // search, and its text differs from the one for a search without results.
  EXPECT_EQ(panel.emptyText(), localized("Bu kategoride efekt yok."));
  EXPECT_TRUE(panel.searchShown());
  panel.setCategory(Category::look);
  EXPECT_TRUE(panel.emptyText().isEmpty());
  EXPECT_EQ(panel.findChildren<QWidget*>("effectTile").size(), 2);
  panel.setQuery("zzz");
  EXPECT_EQ(panel.emptyText(), localized("Sonuç yok."));
  panel.setQuery("  ");  // spaces count as typed text, but filter nothing
  EXPECT_TRUE(panel.emptyText().isEmpty());
  // Lower case on purpose: it must find "Soğuk" although the title starts with a capital, and
  // leave "Sıcak" out.
  panel.setQuery("soğ");
  // The count is taken with no events run in between, and a tile merely waiting for deleteLater
  // would still be found as a child, so old tiles must leave the panel at once.
  EXPECT_EQ(panel.findChildren<QWidget*>("effectTile").size(), 1);
  // Any chip empties the search, and the other categories have none.
  panel.setCategory(Category::look);
  // The chip set just above was already the chosen one, so setting the same category again must
  // still clear the text.
  EXPECT_TRUE(panel.query().isEmpty());
  for (Category c : {Category::page, Category::chat, Category::audio}) {
    panel.setCategory(c);
    EXPECT_FALSE(panel.searchShown());
    EXPECT_FALSE(panel.offlineShown());
  }
  EXPECT_EQ(EditorLibraryPanel::title(Category::lens), localized("Mercekler"));
}

TEST(LibraryPanel, PagesAndStreamCardsAddTitlesAtThePlayhead) {
  EditorKitItems items = looksOnly();
  Project p;
  p->setPlayhead(7);
  LibraryCardList cards(*p, {});
  QStringList kinds;
  for (auto* b : cards.findChildren<QAbstractButton*>()) kinds << b->objectName();
  EXPECT_EQ(kinds, QStringList({"chat", "follow", "subscription", "superChat", "member", "gift", "tip"}));
  button(&cards, "follow")->click();
  ASSERT_EQ(p.edit().titles.size(), 1u);
  EXPECT_TRUE(p.edit().titles[0].card);
  // The edit holds the new title and the timeline tells where it lands, so both must be current as
  // soon as the click returns.
  EXPECT_NEAR(p->timeline().titleClips[0].start, 7, 1e-6);
  EXPECT_EQ(p->selection(), QSet<EditorItem>{EditorItem::title(p.edit().titles[0].id)});

  // Without clips a card adds nothing.
  Project empty(kNoClips);
  LibraryCardList none(*empty, {});
  button(&none, "chat")->click();
  EXPECT_TRUE(empty.edit().titles.empty());

  LibraryPageGrid pages(*p, {}, items);
  EXPECT_EQ(pages.findChildren<QWidget*>("pageTile").size(), 1);
  EditorKitItems noPages;
  // The page list was never set here, so the grid has to cope with an absent list and not only
  // with an empty one.
  LibraryPageGrid hint(*p, {}, noPages);
  EXPECT_TRUE(hint.findChildren<QWidget*>("pageTile").isEmpty());
}

TEST(LibraryPanel, SoundsAskTheirOwnTimelineAndListTheMusic) {
  // The second project is there to show that the request names the list's own document, not just
  // some open one.
  Project p, other;
  EditorLibraryRequests requests;
  LibrarySoundList sounds(*p, {}, requests);
  QSignalSpy asked(&requests, &EditorLibraryRequests::importAudio);
  button(&sounds, "importAudio")->click();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0][0].value<EditorDocument*>(), p.doc.get());
  EXPECT_NE(asked[0][0].value<EditorDocument*>(), other.doc.get());

  EXPECT_EQ(sounds.findChildren<QAbstractButton*>().size(), 1);  // no "Eklenenler" yet
  EditorEdit::MusicItem m;
  m.id = QUuid::createUuid();
  m.file = "/m.wav";
  m.title = "Müzik";
  m.start = 83.5;
  m.length = 4;
  // The list is not told of the change by the test: it has to follow the history by itself and add
  // a row.
  p->history().change([&](EditorEdit& e) { e.music.push_back(m); });
  // Fetched again after the change, as the list may have rebuilt its buttons. Row 0 is the import
  // button and row 1 the music.
  const auto rows = sounds.findChildren<QAbstractButton*>();
  ASSERT_EQ(rows.size(), 2);
  rows[1]->click();
  EXPECT_DOUBLE_EQ(p->playhead(), 83.5);
  EXPECT_EQ(p->selection(), QSet<EditorItem>{EditorItem::music(m.id)});
  // The half second is dropped, not rounded up: 83.5 is 1 minute and 23 seconds. Below, 3725 is
  // 3600 + 120 + 5, hence one hour, two minutes, five seconds.
  EXPECT_EQ(libraryRowTime(83.5), "00:01:23");
  EXPECT_EQ(libraryRowTime(3725), "01:02:05");
}

TEST(LibraryPanel, TheRecordingListsJumpThePlayhead) {
  QTemporaryDir dir;
  auto doc = recording(dir, true);
  ASSERT_TRUE(doc);
  LibraryRecordingList list(*doc, {});
  auto rows = list.findChildren<QAbstractButton*>();
  ASSERT_EQ(rows.size(), 3);  // two scenes, one moment
  rows[1]->click();
  EXPECT_DOUBLE_EQ(doc->playhead(), doc->timeline().clips[1].ds);
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::clip(doc->timeline().clips[1].id)});
  // Back to the start, so that the next check cannot pass on a position left by the scene row.
  doc->setPlayhead(0);
  rows[2]->click();
  EXPECT_DOUBLE_EQ(doc->playhead(), doc->timeline().momentClips[0].start);
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::moment(doc->timeline().momentClips[0].key)});

  QTemporaryDir bare;
  auto quiet = recording(bare, false);
  ASSERT_TRUE(quiet);
  LibraryRecordingList none(*quiet, {});
  bool said = false;
  for (auto* l : none.findChildren<QLabel*>()) said = said || l->text() == localized("Bu kayıtta an yok.");
  EXPECT_TRUE(said);
}

TEST(LibraryPanel, TheRailFadesTheEndsItHasNotReachedAndTilesShareOneHoverVideo) {
  auto* row = new QWidget;
  row->resize(500, FadingScroll::kHeight);
  FadingScroll rail(row);
  rail.resize(200, FadingScroll::kHeight);
  // Qt holds back resize events of a hidden widget until it is shown, and the scroll range depends
  // on them.
  rail.show();
  EXPECT_TRUE(rail.atStart());
  EXPECT_FALSE(rail.atEnd());
  rail.horizontalScrollBar()->setValue(rail.horizontalScrollBar()->maximum());
  EXPECT_FALSE(rail.atStart());
  EXPECT_TRUE(rail.atEnd());
  // A row of 500 in a view of 200 leaves 300 to scroll, so 100 lies clearly between the ends.
  rail.horizontalScrollBar()->setValue(100);
  EXPECT_FALSE(rail.atStart());
  EXPECT_FALSE(rail.atEnd());
  rail.resize(600, FadingScroll::kHeight);  // everything fits: both ends sharp
  EXPECT_TRUE(rail.atStart());
  EXPECT_TRUE(rail.atEnd());

  QTemporaryDir dir;
  const QString clip = dir.filePath("önizleme.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(clip, 1, 64, 64, 10));
  EditorKitItems items;
  EditorEffects fx(items);
  Project p;
  EditorEffects::Tile withVideo{"kit:a/x", EditorEffects::Kind::moment, "X", {}, QUrl::fromLocalFile(clip).toString(),
                                true, {}, "sparkles"};
  EditorEffects::Tile still = withVideo;
  still.video.reset();
  HoverVideo hover;
  // The tiles share one hover object by reference, which is why it is declared before them. The
  // third differs from the others only in having no video.
  EffectTile a(withVideo, *p, {}, fx, hover), b(withVideo, *p, {}, fx, hover), c(still, *p, {}, fx, hover);
  for (EffectTile* t : {&a, &b, &c}) t->resize(90, 111);
  EXPECT_EQ(a.helpText(), localized("İndir ve uygula ya da zaman çizelgesine sürükle"));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  // Sent directly, so the result does not depend on where the real pointer is. sendEvent delivers
  // at once and does not take the event over, so the same stack objects serve for all tiles.
  QApplication::sendEvent(&a, &enter);
  ASSERT_TRUE(hover.view());
  LoopVideoView* loop = hover.view();
  EXPECT_EQ(loop->parentWidget(), &a);
  // The tile was given a URL text, so this also checks that the "ö" in the file name survives the
  // way to a URL and back.
  EXPECT_EQ(loop->path(), clip);
  QApplication::sendEvent(&a, &leave);
  // Leaving empties the path but keeps the view, which the next tile then takes over.
  EXPECT_TRUE(loop->path().isEmpty());
  QApplication::sendEvent(&b, &enter);
  EXPECT_EQ(hover.view(), loop);  // the same view, moved
  EXPECT_EQ(loop->parentWidget(), &b);
  QApplication::sendEvent(&b, &leave);
  QApplication::sendEvent(&c, &enter);  // no video: nothing plays
  EXPECT_TRUE(loop->path().isEmpty());
  EXPECT_NE(loop->parentWidget(), &c);
}
