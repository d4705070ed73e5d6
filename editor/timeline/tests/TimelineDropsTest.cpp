// Drops on the timeline from outside: the payload texts and file lists a drag
// may carry, and constructed drag events on a real recording's timeline
// (three scenes, a title, a photo over the picture, music) with real media files.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/panels/EditorEffects.h"
#include "editor/panels/EditorKitItems.h"
#include "editor/panels/MediaFilePanels.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineDrops.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/SettleMotions.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace pellavo {
namespace {

using mediatest::runTool;
using K = TimelineLane::Kind;

// The installed effects the drags name, and the catalogue over them, which
// reads them on every drag.
struct Catalogue {
  EditorKitItems items;
  EditorEffects effects{items};
  Catalogue() {
    items.transitions = [] { return std::vector<EditorKitItem>{{"kit:k1/wipe", "Silme", {}, 0, 1.5}}; };
    items.moments = [] { return std::vector<EditorKitItem>{{"kit:k1/zoom", "Yakın Çekim", "bolt", 0, {}}}; };
    items.looks = [] { return std::vector<EditorKitItem>{{"kit:k1/warm", "Sıcak", {}, 0, {}}}; };
    items.lenses = [] { return std::vector<EditorKitItem>{{"kit:k1/glass", "Cam", "eyeglasses", 0, {}}}; };
  }
};

std::unique_ptr<QMimeData> textDrag(const QString& text) {
  auto mime = std::make_unique<QMimeData>();
  mime->setText(text);
  return mime;
}

std::unique_ptr<QMimeData> fileDrag(const QStringList& paths) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& p : paths) urls << (p.startsWith("http") ? QUrl(p) : QUrl::fromLocalFile(p));
  mime->setUrls(urls);
  return mime;
}

void dropSnapshot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w.grab().save(dir + "/" + name + ".png"));
  }
}

// The files a drag may carry, made once for the binary.
class MediaFiles {
 public:
  static MediaFiles& shared() {
    static MediaFiles files;
    return files;
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

 private:
  MediaFiles() {
    const QString d = dir_.path();
    const bool ok =
        runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=2", "-c:v",
                           "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", d + "/klip.mp4"}) &&
        runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1.5", d + "/ses.wav"});
    EXPECT_TRUE(ok);
    QImage img(200, 120, QImage::Format_RGB32);
    img.fill(QColor(60, 140, 200));
    EXPECT_TRUE(img.save(d + "/foto.png"));
    QFile text(d + "/not.txt");
    EXPECT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("bir not\n");
    text.close();
    QFile odd(d + "/veri.qqzx");
    EXPECT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.close();
    EXPECT_TRUE(QDir(d).mkpath("proje.pellavo"));
    EXPECT_TRUE(QDir(d).mkpath("kayit"));
    EXPECT_TRUE(QFile::copy(d + "/klip.mp4", d + "/kayit/klip.mp4"));
  }
  QTemporaryDir dir_;
};

TEST(TimelineDropPayloads, TextsAndFileListsDecodeAsTheirSourcesWriteThem) {
  Catalogue catalogue;
  const EditorEffects& fx = catalogue.effects;
  using Drop = EffectDrop;
  const auto tile = [&](EditorEffects::Kind kind, const QString& id) {
    for (const auto& t : fx.tiles(kind))
      if (t.id == id) return t;
    ADD_FAILURE() << id.toStdString();
    return EditorEffects::Tile{};
  };
  const struct {
    QString text;
    std::optional<Drop> want;
  } cases[] = {
      {"pellavo-title:lowerThird", Drop{Drop::Title{TitlePreset::lowerThird}}},
      {"pellavo-title:tag", Drop{Drop::Title{TitlePreset::tag}}},
      {"pellavo-title:LowerThird", std::nullopt},
      {"pellavo-title:nope", std::nullopt},
      {"pellavo-title:", std::nullopt},
      {"pellavo-page:kit:p/x", Drop{Drop::Page{"kit:p/x"}}},
      {"pellavo-page:", Drop{Drop::Page{""}}},
      // Only the first two colons split: kit ids carry one of their own.
      {"pellavo-fx:look:kit:k1/warm", Drop{Drop::Look{tile(EditorEffects::Kind::look, "kit:k1/warm")}}},
      {"pellavo-fx:lens:kit:k1/glass", Drop{Drop::Look{tile(EditorEffects::Kind::lens, "kit:k1/glass")}}},
      {"pellavo-fx:transition:kit:k1/wipe",
       Drop{Drop::Transition{tile(EditorEffects::Kind::transition, "kit:k1/wipe")}}},
      {"pellavo-fx:moment:kit:k1/zoom", Drop{Drop::Moment{tile(EditorEffects::Kind::moment, "kit:k1/zoom")}}},
      {"pellavo-fx:look", std::nullopt},
      {"pellavo-fx::kit:k1/warm", std::nullopt},
      {"pellavo-fx:bogus:kit:k1/warm", std::nullopt},
      {"pellavo-fx:look:kit:k1/missing", std::nullopt},
      {"pellavo-fx:moment:kit:k1/warm", std::nullopt},  // a look's id under another kind
      {"pellavo-other:look:kit:k1/warm", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readEffectDrop(*textDrag(c.text), fx), c.want) << c.text.toStdString();
    // A lens keeps its own kind inside the look case.
    const auto* look = c.want ? std::get_if<Drop::Look>(&c.want->value) : nullptr;
    if (look) {
      EXPECT_EQ(look->tile.kind, c.text.contains(":lens:") ? EditorEffects::Kind::lens : EditorEffects::Kind::look);
    }
  }
  // A tile taken out of the catalogue while it is dragged stops resolving.
  catalogue.items.looks = nullptr;
  EXPECT_EQ(readEffectDrop(*textDrag("pellavo-fx:look:kit:k1/warm"), fx), std::nullopt);

  const MediaFiles& f = MediaFiles::shared();
  EXPECT_EQ(readDroppedFiles(*fileDrag({f.path("kayit"), f.path("proje.pellavo"), f.path("klip.mp4"), f.path("not.txt"),
                                        f.path("foto.png"), "https://example.com/klip.mp4", f.path("veri.qqzx"),
                                        f.path("ses.wav")})),
            QStringList({f.path("kayit"), f.path("klip.mp4"), f.path("foto.png"), f.path("ses.wav")}));
  EXPECT_TRUE(readDroppedFiles(*fileDrag({f.path("proje.pellavo")})).isEmpty());
  EXPECT_TRUE(readDroppedFiles(*fileDrag({f.path("proje.pellavo") + "/"})).isEmpty());
  EXPECT_TRUE(readDroppedFiles(*fileDrag({f.path("not.txt")})).isEmpty());
  EXPECT_TRUE(readDroppedFiles(*textDrag(f.path("klip.mp4"))).isEmpty());
  // A missing file is judged by its name; the import skips it later.
  EXPECT_TRUE(acceptsDroppedFile(f.path("yok.mov")));
  EXPECT_FALSE(acceptsDroppedFile(f.path("yok.pellavo")));
}

// 10 s of recording in three scenes (cuts at 3 s and 6 s), a microphone, a
// title at 7–9 s, a photo over the picture at 2–5 s and music at 1–4 s.
class DropRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString t = dir.path();
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=10",
                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
                                   t + "/program.mp4"}));
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300:duration=10", "-ac", "1",
                                   t + "/mic.wav"}));
    editortest::writeTake(t,
                          {editortest::stateLine(0, QUuid::createUuid()), editortest::stateLine(1, QUuid::createUuid()),
                           editortest::stateLine(2, QUuid::createUuid())},
                          {{100, 0}, {103, 1}, {106, 2}, {110, 2}}, [](TakeFormat::Manifest& m) {
                            m.program = TakeFormat::Manifest::Program{"program.mp4", 100, 0};
                            m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100.0});
                          });
    doc = EditorDocument::open(t, EditorLibraries::none());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->timeline().clips.size(), 3u);
    const QString photo = MediaFiles::shared().path("foto.png");
    doc->history().change([&](EditorEdit& e) {
      EditorEdit::TitleItem title = makeTitle(TitlePreset::title, std::nullopt, 7, doc->output());
      title.length = 2;
      e.titles.push_back(title);
      EditorEdit::MediaItem m;
      m.id = QUuid::createUuid();
      m.path = photo;
      m.name = "foto";
      m.duration = 3600;
      m.width = 200;
      m.height = 120;
      m.image = true;
      e.media.push_back(m);
      EditorEdit::Overlay ov;
      ov.id = QUuid::createUuid();
      ov.media = m.id;
      ov.b = 3;
      ov.at = 2;
      ov.frame = NRect{0.6, 0.6, 0.35, 0.35};
      e.overlays.push_back(ov);
      EditorEdit::MusicItem music;
      music.id = QUuid::createUuid();
      music.file = "mic.wav";
      music.title = "Müzik";
      music.start = 1;
      music.length = 3;
      e.music.push_back(music);
    });
    panel = std::make_unique<EditorTimelinePanel>(*doc, nullptr, catalogue.effects);
    panel->resize(1200, 440);
    panel->show();
    QApplication::processEvents();
    std::vector<K> kinds;
    for (const auto& l : panel->lanes()) kinds.push_back(l.kind);
    ASSERT_EQ(kinds, (std::vector<K>{K::titles, K::overlays, K::scenes, K::audio, K::music}));
    ASSERT_EQ(canvas().visibleMinX(), 0);
  }
  // A closed panel's reading of a sound's peaks may still run on the pool and
  // write its cache into the project folder: it ends before the folder goes.
  void TearDown() override {
    panel.reset();
    QThreadPool::globalInstance()->waitForDone();
  }

  TimelineCanvas& canvas() { return panel->canvas(); }
  TimelineDrops& drops() { return canvas().drops(); }
  QWidget* view() { return panel->scrollView().viewport(); }
  double zoom() const { return doc->zoom(); }
  double x(double t) const { return 12 + t * doc->zoom(); }
  // The top and height of the first lane of a kind.
  std::pair<double, double> lane(K kind) {
    QApplication::processEvents();
    const auto i = *timeline::laneIndex(canvas().lanes(), kind);
    return {canvas().laneTops()[size_t(i)], canvas().lanes()[size_t(i)].height};
  }
  QPointF viewPoint(QPointF canvasPoint) { return {canvasPoint.x() - canvas().visibleMinX(), canvasPoint.y()}; }

  // Each answers whether the canvas took the event.
  bool enter(const QMimeData& mime, QPointF p) {
    QDragEnterEvent e(viewPoint(p).toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &e);
    return e.isAccepted();
  }
  bool move(const QMimeData& mime, QPointF p) {
    QDragMoveEvent e(viewPoint(p).toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &e);
    return e.isAccepted() && e.dropAction() == Qt::CopyAction;
  }
  bool drop(const QMimeData& mime, QPointF p) {
    QDropEvent e(viewPoint(p), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &e);
    return e.isAccepted();
  }
  void leave() {
    QDragLeaveEvent e;
    QApplication::sendEvent(view(), &e);
  }
  // Enter, then the move that always follows it.
  bool hover(const QMimeData& mime, QPointF p) { return enter(mime, p) && move(mime, p); }
  void settle() {
    test::settleMotions(&drops());
    QApplication::processEvents();
  }

  Catalogue catalogue;
  QTemporaryDir dir;
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<EditorTimelinePanel> panel;
};

TEST_F(DropRecording, ATransitionFindsTheNearestCutWithinReachAndNothingFarther) {
  const auto wipe = textDrag("pellavo-fx:transition:kit:k1/wipe");
  const auto [S, H] = lane(K::scenes);
  const auto& clips = doc->timeline().clips;
  const QUuid second = clips[1].id, third = clips[2].id;
  // Near the first cut, over any lane: both visible cuts marked, the near one wide and bright.
  ASSERT_TRUE(hover(*wipe, {x(3) + 20, 40}));
  settle();
  auto hints = drops().hints();
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0].rect, QRectF(x(3) - 8, S + 3 + 4, 16, H - 8));
  EXPECT_NEAR(hints[0].fill.alphaF(), 0.92, 0.01);
  EXPECT_EQ(hints[1].rect, QRectF(x(6) - 3, S + 3 + 10, 6, H - 20));
  EXPECT_NEAR(hints[1].fill.alphaF(), 0.28, 0.01);
  EXPECT_FALSE(hints[0].border);
  for (bool dark : {true, false}) {
    panel->setDark(dark);
    ASSERT_TRUE(move(*wipe, {x(3) + 20, 40}));
    settle();
    dropSnapshot(*panel, QString("timeline-drop-transition-") + (dark ? "dark" : "light"));
  }
  panel->setDark(true);

  // Far from every cut (the start of the first clip is none): the drag answers none,
  // the marks stay, and a drop changes nothing.
  const EditorEdit before = doc->edit();
  const size_t depth = doc->history().undoDepth();
  EXPECT_FALSE(move(*wipe, {x(1.2), S + 20}));
  settle();
  hints = drops().hints();
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0].rect.width(), 6);
  EXPECT_EQ(hints[1].rect.width(), 6);
  EXPECT_FALSE(drop(*wipe, {x(1.2), S + 20}));
  QApplication::processEvents();
  EXPECT_EQ(doc->edit(), before);
  EXPECT_EQ(doc->history().undoDepth(), depth);

  // Halfway between two cuts the earlier one wins; dropped, it is one step and selected.
  doc->setZoom(40);
  canvas().relayout();
  ASSERT_TRUE(hover(*wipe, {x(4.5), S + 20}));
  settle();
  ASSERT_EQ(drops().hints().size(), 2u);
  EXPECT_EQ(drops().hints()[0].rect.width(), 16);
  ASSERT_TRUE(drop(*wipe, {x(6) - 5, S + 20}));
  ASSERT_TRUE(test::waitUntil([&] { return doc->clipTransition(third).has_value(); }));
  EXPECT_EQ(doc->clipTransition(third)->id, "kit:k1/wipe");
  EXPECT_FALSE(doc->clipTransition(second));
  EXPECT_EQ(doc->history().undoDepth(), depth + 1);
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::transition(third)});
}

TEST_F(DropRecording, HintsFadeWhenTheDragLeavesAndSurviveAQuickReturn) {
  const auto wipe = textDrag("pellavo-fx:transition:kit:k1/wipe");
  ASSERT_TRUE(hover(*wipe, {x(3), 100}));
  settle();
  leave();
  settle();
  ASSERT_EQ(drops().hints().size(), 2u);
  for (const auto& h : drops().hints()) EXPECT_EQ(h.opacity, 0);
  ASSERT_TRUE(test::waitUntil([&] { return drops().hints().empty(); }));

  // Back within the removal's delay: the fresh hints stay once it has run.
  ASSERT_TRUE(hover(*wipe, {x(3), 100}));
  leave();
  bool removalRan = false;
  QTimer::singleShot(170, [&] { removalRan = true; });
  ASSERT_TRUE(hover(*wipe, {x(6), 100}));
  ASSERT_TRUE(test::waitUntil([&] { return removalRan; }));
  settle();
  ASSERT_EQ(drops().hints().size(), 2u);
  EXPECT_EQ(drops().hints()[1].rect.width(), 16);
  for (const auto& h : drops().hints()) EXPECT_EQ(h.opacity, 1);
}

TEST_F(DropRecording, TitlesPagesAndLooksLandWhereTheirHintsShow) {
  size_t depth = doc->history().undoDepth();

  // A title preset: a line over the titles lane at the snapped time (the title's end at 9 s).
  const auto lower = textDrag("pellavo-title:lowerThird");
  const double near9 = 9 + 5 / zoom();
  auto [titlesTop, titlesH] = lane(K::titles);
  ASSERT_TRUE(hover(*lower, {x(near9), titlesTop + 5}));
  settle();
  ASSERT_EQ(drops().hints().size(), 1u);
  EXPECT_EQ(drops().hints()[0].rect, QRectF(x(9) - 1, titlesTop, 2, titlesH + 6));
  const size_t titles = doc->edit().titles.size();
  ASSERT_TRUE(drop(*lower, {x(near9), titlesTop + 5}));
  ASSERT_EQ(doc->edit().titles.size(), titles + 1);
  EXPECT_EQ(doc->edit().titles.back().preset, "lowerThird");
  EXPECT_EQ(doc->playhead(), 9);
  EXPECT_EQ(doc->history().undoDepth(), ++depth);
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::title(doc->edit().titles.back().id)});
  // An unknown preset is no drag at all.
  EXPECT_FALSE(enter(*textDrag("pellavo-title:nope"), {x(2), titlesTop + 5}));
  // Refused at its entry, such a drag never reaches the drop; were it performed, it would do nothing.
  EXPECT_FALSE(drops().performDrop(*textDrag("pellavo-title:nope"), {x(2), titlesTop + 5}));
  EXPECT_EQ(doc->edit().titles.size(), titles + 1);

  // A page view, six seconds from the pointer's time.
  const auto page = textDrag("pellavo-page:kit:p/x");
  auto [S, H] = lane(K::scenes);
  ASSERT_TRUE(hover(*page, {x(4.4), S + 10}));
  ASSERT_TRUE(drop(*page, {x(4.4), S + 10}));
  ASSERT_EQ(doc->edit().titles.size(), titles + 2);
  const EditorEdit::TitleItem& added = doc->edit().titles.back();
  EXPECT_EQ(added.page, "kit:p/x");
  EXPECT_EQ(added.length, 6);
  EXPECT_EQ(doc->history().undoDepth(), ++depth);

  // A look over a clip colours that clip; over the photo, the photo.
  const auto warm = textDrag("pellavo-fx:look:kit:k1/warm");
  const QUuid clip = doc->timeline().clips[1].id;
  std::tie(S, H) = lane(K::scenes);
  ASSERT_TRUE(hover(*warm, {x(4), S + 20}));
  settle();
  ASSERT_EQ(drops().hints().size(), 1u);
  const timeline::Box box = timeline::clipRect(doc->timeline().clips[1], S + 3, H, zoom());
  EXPECT_EQ(drops().hints()[0].rect, QRectF(box.x - 1, box.y - 1, box.w + 2, box.h + 2));
  EXPECT_EQ(drops().hints()[0].border, canvas().colors().ink);
  ASSERT_TRUE(drop(*warm, {x(4), S + 20}));
  const auto looksWhere = [&](auto&& pick) {
    return std::count_if(doc->edit().looks.begin(), doc->edit().looks.end(), pick);
  };
  ASSERT_TRUE(test::waitUntil([&] {
    return looksWhere([&](const EditorEdit::LookItem& l) { return l.clip == clip && l.effect == "kit:k1/warm"; }) == 1;
  }));
  EXPECT_EQ(doc->history().undoDepth(), ++depth);
  const QUuid photo = doc->edit().overlays[0].id;
  const auto [overTop, overH] = lane(K::overlays);
  ASSERT_TRUE(hover(*warm, {x(3.5), overTop + 3 + overH / 2}));
  ASSERT_TRUE(drop(*warm, {x(3.5), overTop + 3 + overH / 2}));
  ASSERT_TRUE(test::waitUntil([&] {
    return looksWhere([&](const EditorEdit::LookItem& l) { return l.overlay == photo; }) == 1;
  }));
  EXPECT_EQ(doc->history().undoDepth(), ++depth);

  // Over empty space above the pictures a look becomes an adjustment layer; a lens there has nowhere to go.
  std::tie(titlesTop, titlesH) = lane(K::titles);
  ASSERT_TRUE(hover(*warm, {x(1), titlesTop + 5}));
  settle();
  ASSERT_EQ(drops().hints().size(), 1u);
  EXPECT_EQ(drops().hints()[0].rect, QRectF(x(1), titlesTop + 3, 5 * zoom(), 22));
  EXPECT_EQ(drops().hints()[0].border, canvas().colors().lookAccent);
  ASSERT_TRUE(drop(*warm, {x(1), titlesTop + 5}));
  ASSERT_TRUE(test::waitUntil([&] { return doc->edit().titles.back().adjust == QString("kit:k1/warm"); }));
  EXPECT_EQ(doc->edit().titles.back().length, 5);
  EXPECT_EQ(doc->history().undoDepth(), ++depth);
  const auto glass = textDrag("pellavo-fx:lens:kit:k1/glass");
  const EditorEdit before = doc->edit();
  std::tie(titlesTop, titlesH) = lane(K::titles);
  EXPECT_TRUE(enter(*glass, {x(1), titlesTop + 5}));
  EXPECT_FALSE(move(*glass, {x(1), titlesTop + 5}));
  EXPECT_FALSE(drop(*glass, {x(1), titlesTop + 5}));
  QApplication::processEvents();
  EXPECT_EQ(doc->edit(), before);

  // A moment's line runs from the ruler to the bottom of the pictures when there is no moments lane.
  std::tie(S, H) = lane(K::scenes);
  ASSERT_TRUE(hover(*textDrag("pellavo-fx:moment:kit:k1/zoom"), {x(5), S + 10}));
  settle();
  ASSERT_EQ(drops().hints().size(), 1u);
  EXPECT_EQ(drops().hints()[0].rect, QRectF(x(5) - 1, 30, 2, S + 3 + H - 30));
  leave();
}

TEST_F(DropRecording, FilesGoToTheNearestCutAboveTheTrackAsOverlaysAndSoundToTheMusicLane) {
  const MediaFiles& f = MediaFiles::shared();
  auto [S, H] = lane(K::scenes);
  const auto movie = fileDrag({f.path("klip.mp4")});
  const EditorEdit start = doc->edit();
  const size_t depth = doc->history().undoDepth();

  // In the second half of the first clip the marker stands at the next cut; the movie lands there.
  ASSERT_TRUE(hover(*movie, {x(2.4), S + 20}));
  EXPECT_TRUE(drops().marker().visible);
  EXPECT_EQ(drops().marker().rect, QRectF(x(3) - 1, S, 2, H + 6));
  ASSERT_TRUE(drop(*movie, {x(2.4), S + 20}));
  EXPECT_FALSE(drops().marker().visible);
  ASSERT_TRUE(test::waitUntil([&] { return doc->timeline().clips.size() == 4; }));
  const auto& clips = doc->timeline().clips;
  ASSERT_TRUE(clips[1].media);
  EXPECT_EQ(clips[1].ds, 3);
  EXPECT_EQ(doc->history().undoDepth(), depth + 1);  // the import and the insert together
  doc->history().undo();
  EXPECT_EQ(doc->edit(), start);
  doc->history().redo();
  ASSERT_EQ(doc->timeline().clips.size(), 4u);

  // Between the ruler and the pictures it lies over the track from the snapped time; being in
  // the project already, the marker is a box as long as the movie.
  const double near1 = 1 + 4 / zoom();  // within snapping reach of the music's start
  const auto [titlesTop, titlesH] = lane(K::titles);
  const auto [overTop, overH] = lane(K::overlays);
  ASSERT_TRUE(hover(*movie, {x(near1), titlesTop + 4}));
  ASSERT_TRUE(drops().marker().visible);
  const QRectF box = drops().marker().rect;
  EXPECT_EQ(box.topLeft(), QPointF(x(1), overTop + 3));
  EXPECT_NEAR(box.width(), doc->edit().media.back().duration * zoom(), 1e-9);
  EXPECT_NEAR(box.width(), 2 * zoom(), 0.1 * zoom());
  EXPECT_EQ(box.height(), std::max(std::min(overH, 34.0), 12.0));
  EXPECT_EQ(drops().marker().borderWidth, 1.5);
  for (bool dark : {true, false}) {
    panel->setDark(dark);
    ASSERT_TRUE(move(*movie, {x(near1), titlesTop + 4}));
    dropSnapshot(*panel, QString("timeline-drop-media-") + (dark ? "dark" : "light"));
  }
  panel->setDark(true);
  const size_t overlays = doc->edit().overlays.size();
  ASSERT_TRUE(drop(*movie, {x(near1), titlesTop + 4}));
  ASSERT_TRUE(test::waitUntil([&] { return doc->edit().overlays.size() == overlays + 1; }));
  const QUuid added = doc->edit().overlays.back().id;
  const auto row = std::find_if(doc->timeline().overlayClips.begin(), doc->timeline().overlayClips.end(),
                                [&](const EditorAttached& r) { return r.item == added; });
  ASSERT_NE(row, doc->timeline().overlayClips.end());
  EXPECT_NEAR(row->start, 1, 1e-9);
  EXPECT_EQ(doc->history().undoDepth(), depth + 2);
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::overlay(added)});

  // Sound alone: a line on the music lane at the snapped time, and a bed from there.
  const auto sound = fileDrag({f.path("ses.wav")});
  const double near4 = 4 + 3 / zoom();  // the first music's end
  std::tie(S, H) = lane(K::scenes);
  const auto [musicTop, musicH] = lane(K::music);
  ASSERT_TRUE(hover(*sound, {x(near4), S + 20}));
  EXPECT_EQ(drops().marker().rect, QRectF(x(4) - 1, musicTop, 2, musicH + 6));
  const size_t music = doc->edit().music.size();
  ASSERT_TRUE(drop(*sound, {x(near4), S + 20}));
  ASSERT_TRUE(test::waitUntil([&] { return doc->edit().music.size() == music + 1; }));
  EXPECT_NEAR(doc->edit().music.back().start, 4, 1e-9);
  EXPECT_EQ(doc->history().undoDepth(), depth + 3);

  // Nothing the editor can take: refused, and nothing changes.
  const auto useless = fileDrag({f.path("proje.pellavo"), f.path("not.txt")});
  const EditorEdit before = doc->edit();
  EXPECT_FALSE(enter(*useless, {x(2), S + 20}));
  EXPECT_FALSE(move(*useless, {x(2), S + 20}));
  EXPECT_FALSE(drops().marker().visible);
  EXPECT_FALSE(drops().performDrop(*useless, {x(2), S + 20}));
  QApplication::processEvents();
  EXPECT_EQ(doc->edit(), before);
  EXPECT_EQ(doc->history().undoDepth(), depth + 3);
}

TEST_F(DropRecording, FilesTheImportCannotUseBeepAndChangeNothing) {
  // An existing folder holding no media is accepted by the drag, then yields nothing.
  ASSERT_TRUE(QDir(dir.path()).mkpath("bos"));
  int beeps = 0;
  doc->onBeep = [&] { ++beeps; };
  const auto folder = fileDrag({dir.filePath("bos")});
  const auto [S, H] = lane(K::scenes);
  const EditorEdit before = doc->edit();
  const size_t depth = doc->history().undoDepth();
  ASSERT_TRUE(hover(*folder, {x(5), S + 10}));
  ASSERT_TRUE(drop(*folder, {x(5), S + 10}));
  ASSERT_TRUE(test::waitUntil([&] { return beeps == 1; }));
  doc->onBeep = nullptr;
  EXPECT_EQ(doc->edit(), before);
  EXPECT_EQ(doc->history().undoDepth(), depth);
  // The drop's step is over: the next edits are steps of their own.
  doc->history().change([](EditorEdit& e) { e.titles[0].length = 1.5; });
  doc->history().change([](EditorEdit& e) { e.titles[0].length = 1; });
  EXPECT_EQ(doc->history().undoDepth(), depth + 2);
}

TEST(TimelineDropEmpty, AnEmptyEditTakesFilesAsClipsWhereverTheyFall) {
  QTemporaryDir dir;
  const auto folder = EditorDocument::createProject("Boş", {}, dir.path());
  ASSERT_TRUE(folder);
  auto doc = EditorDocument::open(*folder, EditorLibraries::none());
  ASSERT_TRUE(doc);
  Catalogue catalogue;
  EditorTimelinePanel panel(*doc, nullptr, catalogue.effects);
  panel.resize(1000, 300);
  panel.show();
  QApplication::processEvents();
  const auto movie = fileDrag({MediaFiles::shared().path("klip.mp4")});
  // Between the ruler and where the pictures would be, which over a track would make an overlay.
  QDragEnterEvent enter(QPoint(300, 36), Qt::CopyAction, movie.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel.scrollView().viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent e(QPointF(300, 36), Qt::CopyAction, movie.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel.scrollView().viewport(), &e);
  EXPECT_TRUE(e.isAccepted());
  ASSERT_TRUE(test::waitUntil([&] { return doc->timeline().clips.size() == 1; }));
  EXPECT_TRUE(doc->edit().overlays.empty());
  EXPECT_EQ(doc->timeline().clips[0].ds, 0);
  EXPECT_EQ(doc->history().undoDepth(), 1u);
}

}  // namespace
}  // namespace pellavo
