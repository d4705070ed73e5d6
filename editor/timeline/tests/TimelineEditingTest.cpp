// Editing on the timeline canvas with real mouse events: what lies under a
// point, each gesture as one undo step, the marquee, the drag feedback and
// the context menu. The fixture is a recording of two scenes with imported
// media after it: a video with sound and a photo on the main track, a video
// overlay at double speed and a photo overlay, a title, captions, music,
// moments and a look.

#include "editor/document/EditorDocument.h"
#include "engine/frames/FrameStore.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/player/EditorPlayer.h"
#include "editor/panels/EditorEffects.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineDrawing.h"
#include "editor/timeline/TimelineEditing.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pellavo {
namespace {

using mediatest::runTool;
using HK = TimelineHit::Kind;
using LK = TimelineLane::Kind;

// 60 points a second make the sums easy: 30 points are half a second, and the 8-point snapping
// reach is about 0.13 s. The fixture sets this zoom on the document, and x() counts with it.
constexpr double kZoom = 60;

// The main track the numbers below rest on: scene 0 at 0–4 s, scene 1 at 4–10 s, the video at
// 10–13 s and the photo at 13–15 s. The overlays lie at 5.5–6 s and 8–11 s, the first title at
// 0.5–3.5 s, the music at 7–13 s and the moment at 1 s. Changing a length or start here moves the
// expected values in nearly each test.
class Editing : public ::testing::Test {
 protected:
  // A closed panel's reading of a sound's peaks may still run on the pool and
  // write its cache into the project folder: it ends before the folder goes.
  void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
  void SetUp() override {
    const QString t = dir.path();
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=10",
                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
                                   t + "/program.mp4"}));
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*300*t):s=48000:d=10",
                                   "-ac", "1", t + "/mic.wav"}));
    // Four seconds of source, of which the clip uses three and the overlay one, so there is
    // material left beyond both ends when an edge is dragged outwards.
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=4",
                                   "-f", "lavfi", "-i", "sine=frequency=440:duration=4:sample_rate=48000", "-c:v",
                                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                                   t + "/klip.mp4"}));
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 60));
    ASSERT_TRUE(img.save(t + "/foto.png"));
    // The music gets a file of its own in the project folder, with the same sound as the
    // microphone.
    ASSERT_TRUE(QFile::copy(t + "/mic.wav", t + "/muzik.wav"));
    using MomentEngine::Event;
    // Recording times count from 100, so the scene change at 104 falls at 4 s, the end at 110
    // falls at 10 s, and the event at 101 becomes the moment at 1 s. Program and microphone also
    // start at 100, which puts them at 0 on the timeline.
    editortest::writeTake(t, {editortest::stateLine(0, QUuid::createUuid()), editortest::stateLine(1, QUuid::createUuid())},
                          {{100, 0}, {104, 1}, {110, 1}},
                          [](TakeFormat::Manifest& m) {
                            m.program = TakeFormat::Manifest::Program{"program.mp4", 100, 0};
                            m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100.0});
                          },
                          {Event{"fire", "alkis", 101, 0, false, false, "", std::nullopt, std::nullopt, std::nullopt}});
    doc = EditorDocument::open(t, EditorLibraries::none());
    ASSERT_TRUE(doc);
    // The ids are made before the edit because clips, overlays and later checks refer to the two
    // media by them.
    video = QUuid::createUuid();
    photo = QUuid::createUuid();
    // The whole setup is a single change, so it is one undo step that lies below the depth the
    // tests record as their base.
    doc->history().change([&](EditorEdit& e) {
      ASSERT_GE(e.clips.size(), 2u);
      // Exactly the two scenes stay, so that the imported video and photo get the indices 2 and 3
      // that clip() is called with.
      e.clips.resize(2);
      EditorEdit::MediaItem v;
      v.id = video;
      v.path = t + "/klip.mp4";
      v.name = "klip";
      v.duration = 4;
      v.width = 320;
      v.height = 180;
      v.fps = 25;
      v.hasVideo = v.hasAudio = true;
      EditorEdit::MediaItem f;
      f.id = photo;
      f.path = t + "/foto.png";
      f.name = "foto";
      // A still has no length of its own; the large duration leaves room to stretch it, as the
      // photo overlay's end is dragged to 16 s below.
      f.duration = 3600;
      f.width = 320;
      f.height = 200;
      f.hasVideo = true;
      f.image = true;
      e.media = {v, f};
      EditorEdit::Clip c;
      c.id = QUuid::createUuid();
      c.media = video;
      c.a = 0;
      c.b = 3;
      // A fade-in of 0.5 s at 0 dB: its handle stands 30 points from the left of the sound's box,
      // and its gain line at the level of 0 dB.
      c.audio.insert(kClipLane, EditorEdit::AudioMix{0, 0.5, 0, false});
      e.clips.push_back(c);
      // The same object is reused for the photo, so it needs a fresh id and the video's mix
      // removed; its start of 0 carries over.
      c.id = QUuid::createUuid();
      c.media = photo;
      c.b = 2;
      c.audio.clear();
      e.clips.push_back(c);
      // The transition belongs to the clip that follows the cut, so this one sits on the cut at 4
      // s and is selected by the id of clip 1.
      e.clips[1].transition = EditorEdit::Transition{std::nullopt, 1.0, {}, {}, {}};
      EditorEdit::Overlay ov;
      ov.id = QUuid::createUuid();
      ov.media = video;
      // One second of source at double speed fills half a second of the timeline, 5.5–6 s. From
      // 0.5 there are 3.5 s of source left, which is 1.75 s at this speed.
      ov.a = 0.5;
      ov.b = 1.5;
      ov.speed = 2;
      ov.at = 5.5;
      ov.frame = NRect{0.6, 0.6, 0.35, 0.35};
      e.overlays.push_back(ov);
      ov.id = QUuid::createUuid();
      ov.media = photo;
      ov.a = 0;
      ov.b = 3;
      // The speed of the first overlay would otherwise carry over into the photo.
      ov.speed.reset();
      ov.at = 8;
      // Full frame, unlike the first overlay, so the context menu has both directions to offer:
      // full screen for one, picture in picture for the other.
      ov.frame = NRect{0, 0, 1, 1};
      e.overlays.push_back(ov);
      EditorEdit::TitleItem title;
      title.id = QUuid::createUuid();
      title.text = "Merhaba";
      title.at = 0.5;
      title.length = 3;
      e.titles.push_back(title);
      title.id = QUuid::createUuid();
      title.text = "Görüşürüz";
      title.at = 5;
      title.length = 2;
      e.titles.push_back(title);
      e.captions = std::vector<SilenceCut::Span>{{1.0, 1.4, QString("bugün"), {}, {}},
                                                 {1.4, 1.9, QString("burada"), {}, {}}};
      EditorEdit::MusicItem music;
      music.id = QUuid::createUuid();
      music.file = "muzik.wav";
      music.title = "Arka müzik";
      music.start = 7;
      music.length = 6;
      e.music.push_back(music);
      EditorEdit::LookItem look;
      look.id = QUuid::createUuid();
      look.effect = "sicak";
      look.a = e.clips[0].a;
      look.b = e.clips[0].b;
      look.clip = e.clips[0].id;
      e.looks.push_back(look);
    });
    // The ASSERT inside the change leaves just that lambda; this one stops the setup before a test
    // indexes clips that are not there.
    ASSERT_EQ(doc->timeline().clips.size(), 4u);
    panel = std::make_unique<EditorTimelinePanel>(*doc, nullptr, effects);
    panel->resize(1400, 560);
    panel->show();
    QApplication::processEvents();
    // The zoom is set after the panel is shown, and relayout brings the lanes and boxes in line
    // with it before the tests ask for positions.
    doc->setZoom(kZoom);
    canvas().relayout();
    QApplication::processEvents();
    ASSERT_EQ(canvas().visibleMinX(), 0);
  }

  TimelineCanvas& canvas() { return panel->canvas(); }
  TimelineEditing& editing() { return *TimelineEditing::of(panel->canvas()); }
  QWidget* vp() { return panel->scrollView().viewport(); }
  // Asked for anew on each call, so boxes follow the current zoom, lanes and snapping. A rectangle
  // kept from before an edit may no longer match the screen.
  TimelineGeometry geo() { return canvas().geometry(); }
  double x(double t) const { return 12 + t * kZoom; }
  // Top and height of a lane. A missing lane is reported as a failure and answered with zeros, so
  // the caller goes on without reading an empty optional. Audio lanes are named by id as well as
  // kind; kClipLane is the one for the sound of imported clips.
  std::pair<double, double> band(LK kind, const QString& id = {}) {
    const auto f = geo().laneFrame(kind, id);
    EXPECT_TRUE(f) << int(kind);
    return f.value_or(std::make_pair(0.0, 0.0));
  }
  // The index counts in the current timeline, so it can mean another clip after an edit: once the
  // photo is sunk at the cut, index 2 is the photo and no longer the video. Tests that follow a
  // clip through an edit keep its id.
  const EditorClip& clip(size_t i) { return doc->timeline().clips[i]; }
  QRectF clipBox(size_t i) {
    const auto [top, h] = band(LK::scenes);
    return geo().clipBox(clip(i), top, h);
  }
  QRectF audioBox(size_t i) {
    const auto [top, h] = band(LK::audio, kClipLane);
    return geo().clipBox(clip(i), top, h);
  }
  QRectF musicBox() { return geo().musicBox(doc->edit().music[0], band(LK::music).first); }
  QRectF overlayBox(size_t i) {
    const auto [top, h] = band(LK::overlays);
    return geo().overlayBox(doc->timeline().overlayClips[i], top, h);
  }
  QRectF titleBox() {
    const auto [top, h] = band(LK::titles);
    return geo().titleBox(doc->timeline().titleClips[0], top, h);
  }
  QRectF captionBox() {
    const auto [top, h] = band(LK::captions);
    return geo().captionBox(doc->captionBlocks()[0], top, h);
  }
  QRectF momentBox() { return geo().momentBox(doc->timeline().momentClips[0], band(LK::moments).first); }
  // Centre of the first look tag that has a pill to click. Without one the test fails and gets the
  // point 0,0.
  QPointF lookPill() {
    const auto tags = lookTags(*doc, canvas().lanes(), canvas().colors().tagFont, kZoom, 0, 2000);
    for (const LookTag& t : tags)
      if (!t.pill.isNull()) return t.pill.center();
    ADD_FAILURE() << "no look tag";
    return {};
  }
  // Canvas points to whole view pixels, as mouse events carry them. Press and moves round alike,
  // so a whole-number offset survives exactly: a drag of −26 points is −26 pixels even from a
  // fractional start, which lets the checks ask for 1e-9.
  QPoint view(QPointF p) { return QPoint(int(std::lround(p.x() - canvas().visibleMinX())), int(std::lround(p.y()))); }

  // A press, moves along the way and a release, as the mouse sends them.
  void gesture(QPointF from, const std::vector<QPointF>& moves, Qt::KeyboardModifiers mods = {}, bool release = true) {
    // With release false the button stays down, so a test can read the drag's feedback; it must
    // then release by itself at the last point, or the press leaks into the next gesture. With no
    // moves this is a plain click.
    QTest::mousePress(vp(), Qt::LeftButton, mods, view(from));
    // QTest::mouseMove takes no modifiers, so the moves are sent as mouse events that carry them;
    // Alt has to be seen during the drag to switch snapping off.
    for (const QPointF& m : moves) QTest::mouseEvent(QTest::MouseMove, vp(), Qt::NoButton, mods, view(m));
    if (release) QTest::mouseRelease(vp(), Qt::LeftButton, mods, view(moves.empty() ? from : moves.back()));
  }

  EditorKitItems kitItems;
  EditorEffects effects{kitItems};  // none installed: no drop here names one
  QTemporaryDir dir;
  // Members are destroyed in reverse order, so the panel goes before the document it shows, the
  // document before its folder, and the effects before the items they read. Keep this order when
  // adding a member.
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<EditorTimelinePanel> panel;
  QUuid video, photo;
};

// A table of points, each with the kind hitAt must answer, which end was hit and the item it
// stands for. The points lie a few points inside their target, such as 3 from an edge, so a change
// of the grab zones shows up here.
TEST_F(Editing, EveryKindOfHitAndTheItemItSelects) {
  const QRectF audio = audioBox(2), music = musicBox(), cut = *geo().transitionBox(clip(1), band(LK::scenes).first,
                                                                                 band(LK::scenes).second);
  // Height of the gain line at 0 dB, the level the fixture gives this sound; a press there takes
  // the line instead of the sound's body.
  const double gain0 = gainLevelY(0, audio);
  // The point is a function because it is worked out after setup has run. leading tells the start
  // edge or fade-in from the end; bodies answer false. item is empty where a click has nothing to
  // select.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<QPointF()> at;
    HK kind;
    bool leading;
    std::optional<EditorItem> item;
  };
  const auto none = [] {};
  // Copies, so that the rows keep their ids whatever happens to the timeline's own list.
  const EditorClip c0 = clip(0), c1 = clip(1), c2 = clip(2);
  const QUuid ov = doc->timeline().overlayClips[0].item, title = doc->timeline().titleClips[0].item;
  const QUuid musicID = doc->edit().music[0].id, look = doc->edit().looks[0].id;
  const QString moment = doc->timeline().momentClips[0].key;
  const std::vector<Case> cases = {
      {"ruler", none, [&] { return QPointF(x(1), 10); }, HK::ruler, false, std::nullopt},
      {"look tag", none, [&] { return lookPill(); }, HK::look, false, EditorItem::look(look)},
      {"moment", none, [&] { return momentBox().center(); }, HK::moment, false, EditorItem::moment(moment)},
      {"clip body", none, [&] { return QPointF(x(2), clipBox(0).top() + 12); }, HK::clip, false, EditorItem::clip(c0.id)},
      {"clip right edge", none, [&] { return QPointF(clipBox(2).right() - 3, clipBox(2).top() + 12); }, HK::clipEdge,
       false, EditorItem::clip(c2.id)},
      {"transition body", none, [&] { return cut.center(); }, HK::transition, false, EditorItem::transition(c1.id)},
      {"transition left edge", none, [&] { return QPointF(cut.left() + 2, cut.center().y()); }, HK::transitionEdge,
       true, EditorItem::transition(c1.id)},
      {"clip sound", none, [&] { return QPointF(audio.center().x(), audio.bottom() - 5); }, HK::audio, false,
       EditorItem::audio(c2.id, kClipLane)},
      {"fade handle of a selected clip sound", [&] { doc->setSelection({EditorItem::audio(c2.id, kClipLane)}); },
       [&] { return QPointF(audio.left() + 0.5 * kZoom, audio.top() + 5); }, HK::audioFade, true,
       EditorItem::audio(c2.id, kClipLane)},
      {"gain line", none, [&] { return QPointF(audio.center().x(), gain0); }, HK::audioGain, false,
       EditorItem::audio(c2.id, kClipLane)},
      {"music body", none, [&] { return QPointF(music.center().x(), music.bottom() - 5); }, HK::music, false,
       EditorItem::music(musicID)},
      {"music end", none, [&] { return QPointF(music.right() - 3, music.bottom() - 5); }, HK::musicEdge, false,
       EditorItem::music(musicID)},
      {"music fade handle", [&] { doc->setSelection({EditorItem::music(musicID)}); },
       [&] { return QPointF(music.left() + 5, music.top() + 5); }, HK::musicFade, true, EditorItem::music(musicID)},
      {"music gain line", none, [&] { return QPointF(music.center().x(), gainLevelY(0, music)); }, HK::musicGain, false,
       EditorItem::music(musicID)},
      {"overlay body", none, [&] { return overlayBox(0).center(); }, HK::overlay, false, EditorItem::overlay(ov)},
      {"overlay end", none, [&] { return QPointF(overlayBox(0).right() - 3, overlayBox(0).center().y()); },
       HK::overlayEdge, false, EditorItem::overlay(ov)},
      {"title body", none, [&] { return titleBox().center(); }, HK::title, false, EditorItem::title(title)},
      {"title end", none, [&] { return QPointF(titleBox().right() - 3, titleBox().center().y()); }, HK::titleEdge,
       false, EditorItem::title(title)},
      {"caption line", none, [&] { return captionBox().center(); }, HK::caption, false,
       EditorItem::caption(doc->captionBlocks()[0].first)},
      {"caption start", none, [&] { return QPointF(captionBox().left() + 2, captionBox().center().y()); },
       HK::captionEdge, true, EditorItem::caption(doc->captionBlocks()[0].first)},
      {"the 3 points above a clip", none, [&] { return QPointF(x(2), clipBox(0).top() - 2); }, HK::empty, false,
       std::nullopt},
      {"after the story", none, [&] { return QPointF(x(15.5), clipBox(0).center().y()); }, HK::empty, false,
       std::nullopt},
  };
  QSet<HK> seen;
  for (const Case& c : cases) {
    // Cleared first, so the selection a fade row makes does not decide what the next row hits.
    doc->setSelection({});
    c.setup();
    const TimelineHit hit = editing().hitAt(c.at());
    EXPECT_EQ(hit.kind, c.kind) << c.name;
    EXPECT_EQ(hit.leading, c.leading) << c.name;
    EXPECT_EQ(hit.item(), c.item) << c.name;
    seen.insert(c.kind);
  }
  // The 22 rows cover 21 kinds, since two of them expect empty. The number is kept by hand: a new
  // kind needs both a row and a higher count.
  EXPECT_EQ(seen.size(), 21u);
  // The blade tool sees bodies only, and no look tags; a transition's edges stay.
  doc->setTool(EditorDocument::Tool::blade);
  // The same point answered clipEdge with the select tool; now it is the body, so a blade click
  // near an end cuts instead of trimming.
  EXPECT_EQ(editing().hitAt(QPointF(clipBox(2).right() - 3, clipBox(2).top() + 12)).kind, HK::clip);
  EXPECT_NE(editing().hitAt(lookPill()).kind, HK::look);
  EXPECT_EQ(editing().hitAt(QPointF(cut.left() + 2, cut.center().y())).kind, HK::transitionEdge);
}

// One row of the gesture table: setup may be left empty, act plays the gesture up to its release,
// and check reads the result while the edit still stands.
struct Gesture {
  const char* name;
  std::function<void()> setup;
  std::function<void()> act;
  std::function<void()> check;
};

// Rows share one document. Each must add exactly one undo step and leave no press or drag behind,
// and the loop takes its step back before the next row starts.
TEST_F(Editing, EachGestureIsOneEditAfterTheRelease) {
  const QUuid c1 = clip(1).id, c2 = clip(2).id;
  const QUuid ov = doc->timeline().overlayClips[0].item, pic = doc->timeline().overlayClips[1].item;
  const QUuid title = doc->timeline().titleClips[0].item;
  const QString moment = doc->timeline().momentClips[0].key;
  const double end2 = clip(2).de;
  // Finds a clip by id, since its index may shift. If it is gone, the empty clip makes the number
  // checks fail without reading past the list.
  const auto clipOf = [&](const QUuid& id) {
    for (const EditorClip& c : doc->timeline().clips)
      if (c.id == id) return c;
    return EditorClip{};
  };
  const auto rowOf = [&](const std::vector<EditorAttached>& rows, const QUuid& id) {
    for (const EditorAttached& r : rows)
      if (r.item == id) return r;
    return EditorAttached{};
  };
  const std::vector<Gesture> table = {
      {"right edge trimmed onto the playhead within 8 points", [&] { doc->setPlayhead(12.5); },
       [&] {
         // The edge moves by the pointer's travel, so grabbing it 3 points inside does not matter.
         // 26 points left of 13 s is 12.567 s, 4 points from the playhead at 12.5 s and so within
         // the reach of 8.
         const QPointF at(clipBox(2).right() - 3, clipBox(2).top() + 12);
         gesture(at, {at + QPointF(-10, 0), at + QPointF(-26, 0)}, {}, false);
         // The line's frame starts half a point left of its time: x(12.5) is 762, so 761.5.
         EXPECT_NEAR(editing().feedback().snapLine.frame.x(), x(12.5) - 0.5, 1e-6);
         EXPECT_TRUE(editing().feedback().snapLine.shown);
         // The readout shows the change in length with a true minus sign, U+2212, as deltaLabel
         // writes it, and not a hyphen.
         EXPECT_TRUE(editing().feedback().readout.text.contains(QChar(0x2212)))
             << editing().feedback().readout.text.toStdString();
         // Released after the checks, because the feedback belongs to the held drag and the edit
         // is made on release.
         QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(at + QPointF(-26, 0)));
       },
       [&] { EXPECT_NEAR(clipOf(c2).de, 12.5, 1e-9); }},
      {"the same drag with Alt does not snap", [&] { doc->setPlayhead(12.5); },
       [&] {
         const QPointF at(clipBox(2).right() - 3, clipBox(2).top() + 12);
         // The same travel as in the row before, now left where it lands: 13 − 26/60 = 12.567 s.
         gesture(at, {at + QPointF(-10, 0), at + QPointF(-26, 0)}, Qt::AltModifier);
       },
       [&] { EXPECT_NEAR(clipOf(c2).de, end2 - 26 / kZoom, 1e-9); }},
      {"a cut rolled half a second", [&] { doc->setPlayhead(0); },
       [&] {
         // 30 points are half a second, so the cut goes from 4 to 4.5 s: the clip before it grows
         // by what the one after it loses. The playhead at 0 is out of snapping reach.
         const QPointF at = geo().transitionBox(clip(1), band(LK::scenes).first, band(LK::scenes).second)->center();
         gesture(at, {at + QPointF(10, 0), at + QPointF(30, 0)});
       },
       [&] {
         EXPECT_NEAR(clip(0).de, 4.5, 1e-9);
         EXPECT_NEAR(clipOf(c1).ds, 4.5, 1e-9);
       }},
      {"a transition widened far stops at its neighbours", {},
       [&] {
         const QRectF cut = *geo().transitionBox(clip(1), band(LK::scenes).first, band(LK::scenes).second);
         const QPointF at(cut.left() + 2, cut.center().y());
         gesture(at, {at + QPointF(-5, 0), at + QPointF(-230, 0)});
       },
       [&] {
         // The bound is the shorter neighbour, min(4, 6) = 4 s. The check asks for growth within
         // that bound and not for an exact length.
         const double d = doc->clipTransition(c1)->duration;
         EXPECT_GT(d, 1.0);
         EXPECT_LE(d, std::min(clip(0).de - clip(0).ds, clipOf(c1).de - clipOf(c1).ds) + 1e-9);
       }},
      {"a fade-in dragged to one second", [&] { doc->setSelection({EditorItem::audio(c2, kClipLane)}); },
       [&] {
         // The handle starts at 30 points, the 0.5 s fade, and ends at 60 points, which is 1 s.
         const QPointF at(audioBox(2).left() + 0.5 * kZoom, audioBox(2).top() + 5);
         gesture(at, {at + QPointF(10, 0), QPointF(audioBox(2).left() + kZoom, at.y())});
       },
       [&] { EXPECT_NEAR(doc->clipAudioMix(c2, kClipLane).fadeIn, 1.0, 1e-9); }},
      {"a gain dragged to the top reads +12 dB", {},
       [&] {
         const QRectF box = audioBox(2);
         const QPointF at(box.center().x(), gainLevelY(0, box));
         // The top of the box lies above the scale's upper end, which is 3 points lower, so the
         // gain must stop at +12 dB however far the pointer goes.
         gesture(at, {at + QPointF(0, -2), QPointF(at.x(), box.top())}, {}, false);
         EXPECT_EQ(editing().feedback().gainBubble.text, "+12.0 dB");
         EXPECT_TRUE(editing().feedback().gainLine.shown);
         QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(QPointF(at.x(), box.top())));
         EXPECT_FALSE(editing().feedback().gainBubble.shown);
       },
       [&] { EXPECT_EQ(doc->clipAudioMix(c2, kClipLane).gain, 12); }},
      {"a moment moved a second later", {},
       [&] {
         const QPointF at = momentBox().center();
         gesture(at, {at + QPointF(10, 0), at + QPointF(kZoom, 0)});
       },
       [&] {
         for (const EditorMomentClip& m : doc->timeline().momentClips) {
           if (m.key == moment) {
             EXPECT_NEAR(m.start, 2.0, 1e-6);
           }
         }
       }},
      {"a title dragged up past the first row stays in it", {},
       [&] {
         // 30 points to the right move the start from 0.5 to 1 s. The 80 points upwards lead out
         // of the first row and must not give a negative one.
         const QPointF at = titleBox().center();
         gesture(at, {at + QPointF(5, -10), at + QPointF(30, -80)});
       },
       [&] {
         const EditorAttached r = rowOf(doc->timeline().titleClips, title);
         EXPECT_EQ(r.row, 0);
         EXPECT_NEAR(r.start, 1.0, 1e-6);
       }},
      {"a title dragged down one row goes to the second row", {},
       [&] {
         const QPointF at = titleBox().center();
         // The height of the box plus 3 points reaches the next row; the time does not change.
         gesture(at, {at + QPointF(0, 10), at + QPointF(0, titleBox().height() + 3)});
       },
       [&] { EXPECT_EQ(rowOf(doc->timeline().titleClips, title).row, 1); }},
      {"an overlay's end stops at its video's end at double speed", {},
       [&] {
         // 300 points would add 5 s, but the source has 4 − 0.5 = 3.5 s from the overlay's start,
         // and at double speed that is 1.75 s. The end stops at 5.5 + 1.75 = 7.25 s and the source
         // end at 4.
         const QPointF at(overlayBox(0).right() - 3, overlayBox(0).center().y());
         gesture(at, {at + QPointF(10, 0), at + QPointF(300, 0)});
       },
       [&] {
         const EditorAttached r = rowOf(doc->timeline().overlayClips, ov);
         EXPECT_NEAR(r.end, 5.5 + (4 - 0.5) / 2, 1e-3);
         EXPECT_LE(doc->overlayItem(ov)->b, 4 + 1e-9);
       }},
      {"a photo overlay stretches freely", {},
       [&] {
         // The same 300 points on a still: 11 + 5 = 16 s, beyond the end of the main track at 15
         // s.
         const QPointF at(overlayBox(1).right() - 3, overlayBox(1).center().y());
         gesture(at, {at + QPointF(10, 0), at + QPointF(300, 0)});
       },
       [&] { EXPECT_NEAR(rowOf(doc->timeline().overlayClips, pic).end, 16, 1e-3); }},
      {"a video clip lifted above the track becomes an overlay", {},
       [&] {
         const QPointF at = QPointF(clipBox(2).center().x(), clipBox(2).top() + 12);
         // The first move begins the drag and the second leaves the track upwards. From then on
         // the clip is to become an overlay, so the ghost is lifted, a landing time is set and the
         // reorder marker stays hidden.
         gesture(at, {at + QPointF(0, -8), at + QPointF(-60, -40)}, {}, false);
         EXPECT_TRUE(editing().feedback().ghostLifted);
         EXPECT_EQ(editing().feedback().ghost.frame.height(), 34);
         ASSERT_TRUE(canvas().dragState().liftAt);
         EXPECT_GE(*canvas().dragState().liftAt, 0);
         EXPECT_FALSE(editing().feedback().dropMarker.shown);
         QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(at + QPointF(-60, -40)));
       },
       [&] {
         // Moved and not copied: four clips become three and two overlays become three.
         EXPECT_EQ(doc->timeline().clips.size(), 3u);
         EXPECT_EQ(doc->edit().overlays.size(), 3u);
       }},
      {"a photo overlay sunk into the track at a cut", {},
       [&] {
         const QPointF at = overlayBox(1).center();
         gesture(at, {at + QPointF(0, 8), QPointF(x(10) + 2, clipBox(0).center().y())}, {}, false);
         // The target is the index the clip will take. The pointer is 2 points from the cut at 10
         // s, between clips 1 and 2, so the photo goes in as index 2 and the video moves to 3.
         EXPECT_EQ(canvas().dragState().sinkTarget, 2);
         EXPECT_TRUE(editing().feedback().dropMarker.shown);
         QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(QPointF(x(10) + 2, clipBox(0).center().y())));
       },
       [&] {
         EXPECT_EQ(doc->timeline().clips.size(), 5u);
         EXPECT_EQ(doc->timeline().clips[2].media, photo);
       }},
      {"a blade click splits the clip at the clicked time", [&] { doc->setTool(EditorDocument::Tool::blade); },
       [&] { gesture(QPointF(x(7), clipBox(1).top() + 12), {}); },
       [&] {
         // Clip 1 runs from 4 to 10 s; cut at 7 s, its second half is the new index 2.
         EXPECT_EQ(doc->timeline().clips.size(), 5u);
         EXPECT_NEAR(doc->timeline().clips[2].ds, 7, 1e-6);
         // The loop undoes edits and clears the selection but does not touch the tool, so this row
         // puts it back for those after it.
         doc->setTool(EditorDocument::Tool::select);
       }},
  };
  // The depth once the fixture is built. Undoing stops here, so the fixture's own step is never
  // taken back.
  const size_t base = doc->history().undoDepth();
  for (const Gesture& g : table) {
    SCOPED_TRACE(g.name);
    while (doc->history().undoDepth() > base) doc->history().undo();
    doc->setSelection({});
    if (g.setup) g.setup();
    QApplication::processEvents();
    // Read after setup, so that the one step counted below can come from nothing but the gesture.
    const size_t depth = doc->history().undoDepth();
    g.act();
    EXPECT_EQ(doc->history().undoDepth(), depth + 1);
    EXPECT_FALSE(editing().press());
    EXPECT_FALSE(canvas().dragState().drag);
    g.check();
  }
}

TEST_F(Editing, ClicksAndScrubsChangeNoEdit) {
  const EditorEdit before = doc->edit();
  const size_t depth = doc->history().undoDepth();
  // The ruler scrub moves the playhead only.
  gesture(QPointF(x(2), 10), {QPointF(x(2.5), 10), QPointF(x(6), 12)});
  // x(6) is a whole pixel, so the time comes back without rounding error.
  EXPECT_NEAR(doc->playhead(), 6, 1e-9);
  // A press without a drag selects; on empty space it clears and seeks, snapped to the cut nearby.
  const QPointF title = titleBox().center();
  // A move of one point each way is too short to start a drag, so the press counts as a click.
  gesture(title, {title + QPointF(1, 1)});
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::title(doc->timeline().titleClips[0].item)});
  // Two points above the clip is empty lane, so the selection goes. Five points right of the cut
  // is within the snapping reach of 8, so the playhead lands on the cut itself, at 10 s.
  gesture(QPointF(x(clip(2).ds) + 5, clipBox(0).top() - 2), {});
  EXPECT_TRUE(doc->selection().isEmpty());
  EXPECT_EQ(doc->playhead(), clip(2).ds);
  // A clip too short a drag stays a click; Ctrl adds and takes away, Shift only adds.
  const QPointF c0(x(2), clipBox(0).top() + 12), c2(clipBox(2).center().x(), clipBox(2).top() + 12);
  gesture(c0, {c0 + QPointF(3, 0)});
  gesture(c2, {}, Qt::ShiftModifier);
  EXPECT_EQ(doc->selection().size(), 2);
  gesture(c2, {}, Qt::ControlModifier);
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::clip(clip(0).id)});
  // A look tag or a clip's sound never drags.
  gesture(lookPill(), {lookPill() + QPointF(40, 0)});
  // The whole edit is compared as well as the depth, to catch a change made without an undo step.
  EXPECT_EQ(doc->edit(), before);
  EXPECT_EQ(doc->history().undoDepth(), depth);
}

// Lifting the last clip would leave the main track empty. The drag goes 60 points up, more than
// the 40 that lift a clip in the gesture table, and still must give no landing time, no lifted
// ghost and no undo step.
TEST(TimelineLift, TheOnlyClipIsNeverLifted) {
  QTemporaryDir dir;
  const QString file = dir.filePath("tek.mp4");
  ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=3",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file}));
  const auto folder = EditorDocument::createProject("Tek", {file}, dir.path());
  ASSERT_TRUE(folder);
  auto doc = EditorDocument::open(*folder, EditorLibraries::none());
  ASSERT_TRUE(doc && doc->timeline().clips.size() == 1);
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  EditorTimelinePanel panel(*doc, nullptr, effects);
  panel.resize(1000, 400);
  panel.show();
  QApplication::processEvents();
  doc->setZoom(kZoom);
  panel.canvas().relayout();
  const auto band = panel.canvas().geometry().laneFrame(LK::scenes);
  ASSERT_TRUE(band);
  // One second into the clip, at 60 points after the margin of 12, and 12 points below the lane's
  // top, away from the edges.
  const QPoint at(12 + 60, int(band->first + 12));
  const size_t depth = doc->history().undoDepth();
  QWidget* vp = panel.scrollView().viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, at);
  QTest::mouseMove(vp, at + QPoint(0, -10));
  QTest::mouseMove(vp, at + QPoint(20, -60));
  EXPECT_FALSE(panel.canvas().dragState().liftAt);
  EXPECT_FALSE(panel.editing().feedback().ghostLifted);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(20, -60));
  EXPECT_EQ(doc->history().undoDepth(), depth);
  EXPECT_EQ(doc->timeline().clips.size(), 1u);
}

TEST_F(Editing, TheMarqueeFollowsTheRectangleFromItsBase) {
  const QUuid last = clip(3).id;
  // Empty track after the story's end at 15 s; a press on a clip would start a move and no
  // marquee.
  const QPointF from(x(15.6), clipBox(0).center().y());
  QTest::mousePress(vp(), Qt::LeftButton, {}, view(from));
  QTest::mouseMove(vp(), view(from + QPointF(-2, 0)));
  EXPECT_FALSE(editing().feedback().marquee.shown);  // under 3 points
  QTest::mouseMove(vp(), view(QPointF(x(13.5), from.y() + 4)));
  EXPECT_TRUE(editing().feedback().marquee.shown);
  // The rectangle from 13.5 to 15.6 s touches just the photo, at 13–15 s. Pulled back to 15.2 s it
  // touches nothing, so the clip must drop out again: the selection is worked out anew on each
  // move and does not pile up.
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::clip(last)});
  QTest::mouseMove(vp(), view(QPointF(x(15.2), from.y() + 4)));
  EXPECT_TRUE(doc->selection().isEmpty());
  QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(QPointF(x(15.2), from.y() + 4)));
  EXPECT_FALSE(editing().feedback().marquee.shown);
  // With Shift held the selection at the press stays; the audio lane gives the clip's sound, not the clip.
  const EditorItem title = EditorItem::title(doc->timeline().titleClips[0].item);
  doc->setSelection({title});
  const QPointF low(x(15.6), audioBox(2).center().y());
  // Shift is given with the press; QTest::mouseMove sends none, so the kept selection has to be
  // taken at the press.
  QTest::mousePress(vp(), Qt::LeftButton, Qt::ShiftModifier, view(low));
  // From 12 to 15.6 s this lane holds the sound of the video, which ends at 13 s; the photo has
  // none.
  QTest::mouseMove(vp(), view(QPointF(x(12), low.y() - 3)));
  EXPECT_EQ(doc->selection(), (QSet<EditorItem>{title, EditorItem::audio(clip(2).id, kClipLane)}));
  QTest::mouseMove(vp(), view(QPointF(x(15.5), low.y() - 3)));
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{title});
  QTest::mouseRelease(vp(), Qt::LeftButton, Qt::ShiftModifier, view(QPointF(x(15.5), low.y() - 3)));
}

TEST_F(Editing, FeedbackStaysInsideTheViewAndSkimmingOnlyWhereItApplies) {
  // The readout keeps 4 points inside the visible right edge and never rises above y 32.
  doc->setZoom((canvas().visibleWidth() - 12 - 5) / doc->duration());
  canvas().relayout();
  const double maxX = canvas().visibleMinX() + canvas().visibleWidth();
  const QPointF end(clipBox(3).right() - 3, clipBox(3).top() + 12);
  gesture(end, {end + QPointF(2, 0)}, {}, false);
  ASSERT_TRUE(editing().feedback().readout.shown);
  EXPECT_NEAR(editing().feedback().readout.frame.right(), maxX - 4, 1e-6);
  QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(end + QPointF(2, 0)));
  const QPointF m = momentBox().center();
  gesture(m, {m + QPointF(20, 0)}, {}, false);
  ASSERT_TRUE(editing().feedback().readout.shown);
  EXPECT_EQ(editing().feedback().readout.frame.top(), 32);
  QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(m + QPointF(20, 0)));
  doc->history().undo();
  // The skim line: below the ruler, right of the margin, within the story, with no press held.
  doc->setSkimming(true);
  // x() still counts 60 points a second while the zoom now follows the view's width, so x(3) = 192
  // is merely a point inside the story here and not the time 3 s.
  editing().skim(x(3), 80);
  EXPECT_TRUE(editing().feedback().skimLine.shown);
  EXPECT_EQ(editing().feedback().skimLine.frame.x(), std::round(x(3)) - 0.5);
  for (const QPointF& p : {QPointF(x(3), 20), QPointF(8, 80), QPointF(canvas().xAt(doc->duration()) + 4, 80)}) {
    // The line is shown first at a valid point, so each check proves that the bad point hides it
    // and not that it was hidden all along.
    editing().skim(x(3), 80);
    editing().skim(p.x(), p.y());
    EXPECT_FALSE(editing().feedback().skimLine.shown) << p.x() << "," << p.y();
  }
  QTest::mousePress(vp(), Qt::LeftButton, {}, view(QPointF(x(15.6), 80)));
  editing().skim(x(3), 80);
  EXPECT_FALSE(editing().feedback().skimLine.shown);
  QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(QPointF(x(15.6), 80)));
  editing().skim(x(3), 80);
  editing().pointerLeft();
  EXPECT_FALSE(editing().feedback().skimLine.shown);
  // The hover box marks an unselected item only; a transition gets the resize cursor and its title.
  editing().pointerMoved(titleBox().center());
  EXPECT_TRUE(editing().feedback().hover.shown);
  EXPECT_EQ(editing().tooltip(), "Merhaba");
  doc->setSelection({EditorItem::title(doc->timeline().titleClips[0].item)});
  // The pointer is moved again after selecting, since the hover box is worked out on a move.
  editing().pointerMoved(titleBox().center());
  EXPECT_FALSE(editing().feedback().hover.shown);
  const QPointF cut = geo().transitionBox(clip(1), band(LK::scenes).first, band(LK::scenes).second)->center();
  editing().pointerMoved(cut);
  EXPECT_EQ(vp()->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(editing().tooltip(), localized("Yumuşak geçiş"));
  editing().pointerMoved(QPointF(audioBox(2).center().x(), gainLevelY(0, audioBox(2))));
  EXPECT_EQ(vp()->cursor().shape(), Qt::SizeVerCursor);
  EXPECT_EQ(editing().tooltip(), "+0 dB");
}

TEST_F(Editing, TheMenuOffersWhatTheClickedKindHas) {
  // The menu's texts in order, without separators, or nothing where no menu is given. The
  // unique_ptr deletes each menu at once, so that they do not gather on the panel.
  const auto titles = [&](QPointF at) -> std::optional<QStringList> {
    std::unique_ptr<QMenu> menu(editing().menuAt(at, panel.get()));
    if (!menu) return std::nullopt;
    QStringList out;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) out << a->text();
    return out;
  };
  // Offered wherever there is a menu: split, trim start, trim end, cut, copy and paste. What the
  // clicked kind adds comes after these, and delete comes last, except on a look tag, which has
  // its own entry for removing the look.
  const QStringList fixed = {localized("Böl"), localized("Başını Kırp"), localized("Sonunu Kırp"),
                             localized("Kes"), localized("Kopyala"), localized("Yapıştır")};
  const QString del = localized("Sil");
  const QRectF cut = *geo().transitionBox(clip(1), band(LK::scenes).first, band(LK::scenes).second);
  struct Case {
    const char* name;
    QPointF at;
    QStringList extra;
    bool withDelete;
  };
  const std::vector<Case> cases = {
      {"clip with a look", QPointF(x(2), clipBox(0).top() + 12), {localized("Görünümü Kaldır")}, true},
      {"clip edge", QPointF(clipBox(2).right() - 3, clipBox(2).top() + 12), {}, true},
      {"transition", cut.center(), {localized("Geçişi Kaldır")}, true},
      {"clip sound", QPointF(audioBox(2).center().x(), audioBox(2).bottom() - 5), {localized("Sessize Al")}, true},
      {"music", QPointF(musicBox().center().x(), musicBox().bottom() - 5), {localized("Sessize Al")}, true},
      {"video overlay", overlayBox(0).center(), {localized("Tam Ekran Yap"), localized("Sessize Al")}, true},
      {"full-frame photo overlay", overlayBox(1).center(), {localized("Resim İçinde Resim Yap")}, true},
      {"look tag", lookPill(), {localized("Görünümü Kaldır")}, false},
      {"title", titleBox().center(), {}, true},
      {"empty space", QPointF(x(15.6), clipBox(0).center().y()), {}, true},
  };
  for (const Case& c : cases) {
    QStringList want = fixed + c.extra;
    if (c.withDelete) want << del;
    EXPECT_EQ(titles(c.at), want) << c.name;
  }
  // The ruler has no menu and leaves the selection alone.
  doc->setSelection({EditorItem::clip(clip(0).id)});
  EXPECT_FALSE(titles(QPointF(x(1), 10)));
  EXPECT_EQ(doc->selection().size(), 1);
  // An unselected clip becomes the selection; picture in picture on 16:9 media in a 16:9 output.
  const QUuid photoOverlay = doc->timeline().overlayClips[1].item;
  // The photo is 16:10; the 320 by 180 video matches the output's shape, so the small picture gets
  // the same share of width and height. This change is an undo step too, which is why the depth is
  // read after it.
  doc->history().change([&](EditorEdit& e) { e.overlays[1].media = video; });
  std::unique_ptr<QMenu> menu(editing().menuAt(overlayBox(1).center(), panel.get()));
  // Opening the menu already selects what was clicked, before an entry is chosen, so the action
  // works on this overlay and not on the clip selected before.
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::overlay(photoOverlay)});
  const size_t depth = doc->history().undoDepth();
  for (QAction* a : menu->actions())
    if (a->text() == localized("Resim İçinde Resim Yap")) a->trigger();
  EXPECT_EQ(doc->history().undoDepth(), depth + 1);
  const NRect f = doc->overlayItem(photoOverlay)->frame;
  // The margin on the right is 1 − 0.62 − 0.34 = 0.04 of the width. Below it is 1 − 0.5889 − 0.34
  // = 0.0711 of the height, which is 0.04 × 16/9, so both margins are equally wide on screen.
  EXPECT_NEAR(f.x, 0.62, 1e-4);
  EXPECT_NEAR(f.y, 0.5889, 1e-4);
  EXPECT_NEAR(f.w, 0.34, 1e-4);
  EXPECT_NEAR(f.h, 0.34, 1e-4);
  EXPECT_GE(doc->overlayItem(photoOverlay)->radius, 18);
}

TEST_F(Editing, PointSnapAndTheDragTexts) {
  const double cut = clip(2).ds;
  struct Case {
    const char* name;
    bool snapping;
    double playhead;
    double t;
    double want;
  };
  // In the playhead row the time lies 2 points from both the playhead and the cut, so the order in
  // which targets are offered decides the tie.
  const std::vector<Case> cases = {
      {"7 points from a cut snaps onto it", true, 0, cut + 7 / kZoom, cut},
      {"8 points away stays", true, 0, cut + 8.2 / kZoom, cut + 8.2 / kZoom},
      {"snapping off", false, 0, cut + 1 / kZoom, cut + 1 / kZoom},
      {"the playhead is offered before clip edges", true, cut - 4 / kZoom, cut - 2 / kZoom, cut - 4 / kZoom},
      {"an overlay's start", true, 0, 8 + 3 / kZoom, 8},
      {"left of the story snaps to 0", true, 3, -2 / kZoom, 0},
  };
  for (const Case& c : cases) {
    doc->setSnapping(c.snapping);
    doc->setPlayhead(c.playhead);
    // The geometry is fetched in each round, after snapping and the playhead have been set.
    EXPECT_DOUBLE_EQ(geo().snapTime(c.t), c.want) << c.name;
  }
  doc->setSnapping(true);
  // NaN must come back as it is and not land on some target.
  EXPECT_TRUE(std::isnan(geo().snapTime(std::nan(""))));
  // Gains in a 46-point box: 3 points down is +12 dB, 43 is −60 dB, 23 is −24 dB; near 0 holds at 0.
  EXPECT_EQ(gainAt(103, 100, 46), 12);
  EXPECT_EQ(gainAt(143, 100, 46), -60);
  // With 3 points kept free at each end, 40 points carry the 72 dB from +12 to −60, which is 1.8
  // dB a point: 20 points down give 12 − 36 = −24.
  EXPECT_EQ(gainAt(123, 100, 46), -24);
  EXPECT_EQ(gainAt(gainLevelY(0.6, QRectF(0, 100, 10, 46)), 100, 46), 0);
  // Gains below the scale are drawn at its floor, so the line never leaves the box.
  EXPECT_EQ(gainLevelY(-80, QRectF(0, 100, 10, 46)), gainLevelY(-60, QRectF(0, 100, 10, 46)));
  EXPECT_EQ(deltaLabel(0), "+0.00");
  EXPECT_EQ(deltaLabel(-0.4), QString(QChar(0x2212)) + "0.40");
}

// The fixture's panel has no player, so a second panel on the same document is made with one.
// Skimming asks the player for a frame while it is paused; during playback or with skimming off,
// neither the line nor a request may appear.
TEST_F(Editing, SkimmingAsksThePlayerOnlyWhilePaused) {
  FrameStore frames;
  EditorPlayer player(*doc, frames);
  EditorTimelinePanel withPlayer(*doc, &player, effects);
  withPlayer.resize(1400, 560);
  withPlayer.show();
  QApplication::processEvents();
  TimelineEditing& e = withPlayer.editing();
  doc->setSkimming(true);
  // The position comes from this panel's own canvas, whose mapping from time to points the
  // player's answer of 3 s is checked against.
  e.skim(withPlayer.canvas().xAt(3), 80);
  EXPECT_TRUE(e.feedback().skimLine.shown);
  ASSERT_TRUE(player.skimAt());
  EXPECT_NEAR(*player.skimAt(), 3, 1e-9);
  e.pointerLeft();
  EXPECT_FALSE(player.skimAt());
  player.play(1);
  // Without running playback the next two checks would say nothing about it.
  ASSERT_NE(player.rate(), 0);
  e.skim(withPlayer.canvas().xAt(3), 80);
  EXPECT_FALSE(e.feedback().skimLine.shown);
  EXPECT_FALSE(player.skimAt());
  player.pause();
  doc->setSkimming(false);
  e.skim(withPlayer.canvas().xAt(3), 80);
  EXPECT_FALSE(e.feedback().skimLine.shown);
}

// Pictures of the feedback, dark and light, for looking at.
TEST_F(Editing, Pictures) {
  const QString dirName = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  if (dirName.isEmpty()) GTEST_SKIP() << "PELLAVO_SNAPSHOTS not set";
  // Redrawn and the events handled first, so the grab shows the present state and the theme just
  // set.
  const auto save = [&](const QString& name, bool dark) {
    canvas().redrawAll();
    QApplication::processEvents();
    panel->grab().save(dirName + "/timeline-" + name + (dark ? "-dark" : "-light") + ".png");
  };
  for (bool dark : {true, false}) {
    panel->setDark(dark);
    // Thumbnails and sound peaks load in the background; waiting for them keeps half-loaded lanes
    // out of the pictures.
    ASSERT_TRUE(test::waitUntil([&] { return canvas().waitingThumbs().isEmpty() && !panel->peaksLoading(); }));
    // A clip move with its ghost, the dimmed hole and the reorder marker.
    const QPointF c2(clipBox(2).left() + 10, clipBox(2).top() + 12);
    // Dropped 22 points after the cut at 4 s, the video is offered a place between other clips,
    // which shows the marker. The button stays down until the picture is saved.
    gesture(c2, {c2 + QPointF(-10, 0), QPointF(x(4) + 22, c2.y())}, {}, false);
    EXPECT_TRUE(editing().feedback().dropMarker.shown);
    save("clip-move", dark);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(QPointF(x(4) + 22, c2.y())));
    // Undone so that the next picture, and the second round in the other theme, start from the
    // same timeline.
    doc->history().undo();
    // An edge trim onto the playhead with its snap line and readout.
    doc->setPlayhead(12.5);
    const QPointF edge(clipBox(2).right() - 3, clipBox(2).top() + 12);
    gesture(edge, {edge + QPointF(-10, 0), edge + QPointF(-26, 0)}, {}, false);
    save("edge-trim", dark);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(edge + QPointF(-26, 0)));
    doc->history().undo();
    // A gain drag with its bubble.
    const QRectF box = audioBox(2);
    const QPointF g(box.center().x(), gainLevelY(0, box));
    gesture(g, {g + QPointF(0, 2), g + QPointF(0, 6)}, {}, false);
    save("gain-drag", dark);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(g + QPointF(0, 6)));
    doc->history().undo();
    // A marquee over the titles, captions and overlays.
    const QPointF m(x(0.2), band(LK::titles).first + 2);
    gesture(m, {m + QPointF(5, 5), QPointF(x(6), overlayBox(0).bottom() - 2)}, {}, false);
    save("marquee", dark);
    // No undo here, as a marquee changes the selection and not the edit; an undo would take back a
    // step of the fixture.
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, view(QPointF(x(6), overlayBox(0).bottom() - 2)));
    // The context menu of a clip, beside the panel.
    const QPointF c0(x(2), clipBox(0).top() + 12);
    std::unique_ptr<QMenu> menu(editing().menuAt(c0, panel.get()));
    // The menu is never opened, so it has to be given its size before it can be grabbed whole.
    menu->adjustSize();
    canvas().redrawAll();
    const QPixmap shot = panel->grab();
    const QPixmap menuShot = menu->grab();
    QImage both(shot.width() + menuShot.width() + 20, std::max(shot.height(), menuShot.height()), QImage::Format_ARGB32);
    both.fill(dark ? Qt::black : Qt::white);
    {
      // The painter lives in a block of its own, so it has finished with the image before the
      // image is saved.
      QPainter p(&both);
      p.drawPixmap(0, 0, shot);
      p.drawPixmap(shot.width() + 20, 0, menuShot);
    }
    both.save(dirName + "/timeline-clip-menu" + (dark ? "-dark" : "-light") + ".png");
  }
}

}  // namespace
}  // namespace pellavo
