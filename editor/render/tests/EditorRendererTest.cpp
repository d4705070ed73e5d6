/*
 * Checks the editor's renderer from small snapshots built by hand, mostly without a recording
 * behind them, so the reader passed in is null. Some tests ask the renderer for its decisions
 * directly: source times, transition partners, looks, and the scene laid out for the tall format.
 * Others draw a frame at an edit time, turn it into an image and read pixels whose colour tells
 * which layer is on top. The usual path is emptySnap, then media, clips, overlays or titles put
 * into it, then an EditorRenderer that shares the snapshot.
 */
#include "editor/render/EditorRenderer.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/media/MediaProbe.h"
#include "editor/model/TitlePreset.h"
#include "editor/model/TitleScene.h"
#include "platform/picture/PictureRenderer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QImage>

namespace pellavo {
namespace {

// Twenty seconds with nothing in them. Tests whose clips end sooner set storyEnd themselves.
std::shared_ptr<EditorSnapshot> emptySnap() {
  auto snap = std::make_shared<EditorSnapshot>();
  snap->duration = 20;
  snap->storyEnd = 20;
  return snap;
}

// The out point follows from the length on the edit and the speed: clip(10, 12, 5, 2) plays 2 s at
// double speed, so b = 5 + 2 * 2 = 9.
EditorSnapshot::Clip clip(double ds, double de, double a, double rate = 1) {
  EditorSnapshot::Clip c;
  c.id = QUuid::createUuid();
  c.ds = ds;
  c.de = de;
  c.a = a;
  c.b = a + (de - ds) * rate;
  c.rate = rate;
  return c;
}

// One second into the clip at double speed is source time 5 + 2 = 7. Times outside the clip are
// held at its ends: 15 gives the out point 9, and 9 gives the in point 5.
TEST(EditorRendererRoad, SourceTimeFollowsSpeedAndHoldsAtOutPoint) {
  EditorSnapshot::Clip c = clip(10, 12, 5, 2);
  EXPECT_DOUBLE_EQ(EditorRenderer::sourceTime(c, 11), 7);
  EXPECT_DOUBLE_EQ(EditorRenderer::sourceTime(c, 15), c.b);
  EXPECT_DOUBLE_EQ(EditorRenderer::sourceTime(c, 9), 5);
}

// A 1 s transition on the second clip is centred on the cut at 10, so there is a partner between
// 9.5 and 10.5. Both ends are left out: at exactly 9.5 and 10.5 one clip is drawn alone.
TEST(EditorRendererRoad, TransitionDissolvesOnlyInsideItsWindow) {
  auto snap = emptySnap();
  snap->clips = {clip(0, 10, 0), clip(10, 20, 30)};
  snap->clips[1].transition = EditorEdit::Transition{std::nullopt, 1.0, {}, {}, {}};
  EditorRenderer r(nullptr, snap, true);
  struct Case {
    double t;
    bool partner;
  };
  for (const Case& c : {Case{9.4, false}, Case{9.5, false}, Case{9.6, true}, Case{10.0, true}, Case{10.4, true},
                        Case{10.5, false}}) {
    const size_t index = snap->clipIndexAt(c.t);
    const auto p = r.partnerAt(index, c.t);
    EXPECT_EQ(p.has_value(), c.partner) << c.t;
    if (p) {
      // The start is that of the window, the same whether the partner is asked for before the cut
      // or after it.
      EXPECT_DOUBLE_EQ(p->start, 9.5);
    }
  }
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// Draws the buffer at its own size, one pixel to one, so a test can name pixels by their place in
// the frame it asked for.
QImage imageOf(const PixelBufferRef& buffer) {
  PictureRenderer ctx(WorkingSpace::srgb);
  return ctx.renderImage(Picture::fromBuffer(buffer), RectF{0, 0, double(buffer->width()), double(buffer->height())});
}

// A picture file of one colour, written for the test.
QString colourFile(const QString& dir, QColor colour, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  const QString path = dir + QStringLiteral("/pic.png");
  image.save(path);
  return path;
}

TEST(EditorRendererFrames, StillPictureClipAndOverlayWithFades) {
  QTemporaryDir dir;
  auto snap = emptySnap();
  EditorEdit::MediaItem red{QUuid::createUuid(), colourFile(dir.path(), Qt::red, {320, 180}), "red", 3600, 320, 180,
                            30, true, false, std::nullopt, true};
  snap->media = {red};
  EditorSnapshot::Clip c = clip(0, 10, 0);
  c.media = red.id;
  snap->clips = {c};
  snap->storyEnd = 10;
  EditorSnapshot::OverlayShow ov;
  ov.item.id = QUuid::createUuid();
  ov.item.media = red.id;
  ov.item.frame = NRect{0.5, 0.5, 0.5, 0.5};
  ov.item.fadeIn = 1;
  ov.key = "ov:" + ov.item.id.toString(QUuid::WithoutBraces);
  ov.ds = 2;
  ov.de = 5;
  snap->overlays = {ov};
  EditorRenderer r(nullptr, snap, true);
  // The overlay begins at 2, so at 1.0 the middle of the frame is the clip's picture alone.
  const PixelBufferRef frame = r.renderFrame(1.0, 320, 180);
  ASSERT_TRUE(frame);
  const QImage image = imageOf(frame);
  EXPECT_GT(qRed(image.pixel(160, 90)), 240);
  EXPECT_LT(qGreen(image.pixel(160, 90)), 15);
  // The tier does not simply scale with the frame: 2880 is one and a half times 1920, but 640 gets
  // 1440 where that factor would give 960, and 3840 gets 4096 where it would give 5760.
  EXPECT_EQ(EditorRenderer::photoTier(1920, 1080), 2880);
  EXPECT_EQ(EditorRenderer::photoTier(640, 360), 1440);
  EXPECT_EQ(EditorRenderer::photoTier(3840, 2160), 4096);
}

TEST(EditorRendererFrames, PlainTitleEntersAndAfterStoryStillDraws) {
  // Text layers are drawn by the content the studio installs at start-up.
  const editortest::DrawnEditor drawn;
  auto snap = emptySnap();
  // The snapshot holds a plain pointer here, so drawn is declared first and outlives both the
  // snapshot and the renderer.
  snap->renderer = &drawn.renderer;
  EditorSnapshot::TitleShow title;
  title.item = makeTitle(TitlePreset::statement, std::nullopt, 0, QSize(640, 360));
  title.item.text = "BÜYÜK";
  title.item.style.color = RGBA{1, 1, 1, 1};
  title.ds = 0;
  title.de = 4;
  snap->titles = {title};
  EditorRenderer r(nullptr, snap, false);
  // The title is white and there is no clip beneath it, so the sum of greys measures how much of
  // the title shows.
  auto brightness = [&](double t) {
    const QImage image = imageOf(r.renderFrame(t, 640, 360));
    int64_t sum = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) sum += qGray(image.pixel(x, y));
    return sum;
  };
  // At 0.1 s the title is still entering and must be dimmer than at 1 s, when it stands complete.
  const int64_t early = brightness(0.1), full = brightness(1.0);
  EXPECT_GT(full, 0);
  EXPECT_LT(early, full);
  // The title ended at 4. Exactly 0 also shows that a moment with nothing to draw is black.
  EXPECT_EQ(brightness(4.2), 0);
}

// A title item that names a page needs a page view to draw it. The snapshot has none, so the frame
// must stay black and must not fall back to drawing the item as text.
TEST(EditorRendererFrames, PageSegmentWithoutPageViewDrawsNothing) {
  auto snap = emptySnap();
  EditorSnapshot::TitleShow page;
  page.item.id = QUuid::createUuid();
  page.item.page = QStringLiteral("watch");
  page.ds = 0;
  page.de = 5;
  snap->titles = {page};
  EditorRenderer r(nullptr, snap, true);
  const QImage image = imageOf(r.renderFrame(1.0, 160, 90));
  EXPECT_EQ(qGray(image.pixel(80, 45)), 0);
}

// Asks only that each kind leaves something bright on a black frame, not how the card looks. Time
// 2.0 is well inside the card's five seconds.
TEST(EditorRendererFrames, ChatCardsOfEachKindDraw) {
  for (const char* kind : {"chat", "follow", "superChat"}) {
    auto snap = emptySnap();
    EditorSnapshot::TitleShow card;
    card.item.id = QUuid::createUuid();
    card.item.card = EditorEdit::Card{kind, "youtube", "Ayşe", "Merhaba!", "50 TL"};
    card.ds = 0;
    card.de = 5;
    snap->titles = {card};
    EditorRenderer r(nullptr, snap, true);
    const QImage image = imageOf(r.renderFrame(2.0, 640, 360));
    int64_t sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    EXPECT_GT(sum, 1000) << kind;
  }
}

TEST(EditorRendererLooks, HostedLookCoversClipAndScreensGetNone) {
  auto snap = emptySnap();
  EditorSnapshot::Clip c = clip(0, 10, 0);
  snap->clips = {c};
  EditorEdit::LookItem hosted;
  hosted.effect = "warm";
  hosted.clip = c.id;
  // This range does not contain the time 8 asked for below. The look must still apply, because a
  // look that names a clip follows that clip and not its own range.
  hosted.a = 50;
  hosted.b = 60;
  auto freeLook = [](const char* effect, double amount) {
    EditorEdit::LookItem l;
    l.effect = effect;
    l.amount = amount;
    l.a = 0;
    l.b = 5;
    return l;
  };
  const EditorEdit::LookItem free1 = freeLook("cold", 0.5), free2 = freeLook("mono", 0.7);
  snap->looks = {hosted, free1, free2};
  EditorRenderer r(nullptr, snap, true);
  StudioScene scene;
  Layer cam, screen;
  // Both layers are sources and differ only in their id, so the id alone decides that the camera
  // gets the look and the screen does not.
  cam.kind = LayerKind::Source{"cam1"};
  screen.kind = LayerKind::Source{"screen:1"};
  scene.layers = {cam, screen};
  const auto looked = r.applyClipLooks(scene, c, 8);
  ASSERT_TRUE(looked);
  ASSERT_TRUE(looked->layers[0].look);
  EXPECT_EQ(looked->layers[0].look->id, "warm");
  EXPECT_FALSE(looked->layers[1].look);
  // At 2 both free looks are in their 0 to 5 range. They come back beside the hosted look, in the
  // order of snap->looks, so cold is first.
  const auto extra = r.extraClipLooks(c, 2);
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[0].first, "cold");
}

TEST(EditorChatLog, WindowAndDeletionsAndCaptions) {
  std::vector<TakeFormat::Chat> chats(1000);
  // One message a second, with its id equal to its time, so the ids below can be read as seconds.
  for (int i = 0; i < 1000; ++i) {
    chats[size_t(i)].id = QString::number(i);
    chats[size_t(i)].at = i;
  }
  EditorChatLog log(chats, {{"100", 100.0}}, {{5.0, QJsonObject{{"live", "merhaba"}}}});
  const auto list = log.entries(500.0);
  // The list holds at most 240 entries and reaches 2 s past the time asked for: at 500 the last is
  // 502, and 502 - 240 + 1 = 263 is the first.
  ASSERT_EQ(list.size(), 240u);
  EXPECT_EQ(list.front().id, "263");
  EXPECT_EQ(list.back().id, "502");
  auto has100 = [&](double t) {
    for (const auto& c : log.entries(t))
      if (c.id == "100") return true;
    return false;
  };
  // Message 100 already shows at 99.9 because of that 2 s lead. Its deletion is stamped 100.0 and
  // counts from that very moment, so at 100.0 it is gone.
  EXPECT_TRUE(has100(99.9));
  EXPECT_FALSE(has100(100.0));
  // Before the first caption record at 5.0 the log answers with an empty caption that still counts
  // as visible.
  EXPECT_TRUE(log.caption(4.9).segments.isEmpty());
  EXPECT_TRUE(log.caption(4.9).visible);
}

// Two renderers of the same snapshot must not share an isolation key. Without a reader there are
// no runs and no chat log, and both are reported as null.
TEST(EditorRendererSetUp, IsolationKeyIsFifteenCharactersAndRenderersDiffer) {
  auto snap = emptySnap();
  EditorRenderer a(nullptr, snap, true), b(nullptr, snap, true);
  EXPECT_EQ(a.isolation().size(), 15);
  EXPECT_NE(a.isolation(), b.isolation());
  EXPECT_EQ(a.runs(), nullptr);
  EXPECT_EQ(a.chatLog(), nullptr);
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// Media items of one colour (still pictures), written into `dir`.
EditorEdit::MediaItem colourPicture(const QString& dir, const char* name, QColor colour, QSize size = {320, 180}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  // The name is also the file's name, so two pictures in one folder need different names or the
  // second replaces the first.
  const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  image.save(path);
  return EditorEdit::MediaItem{QUuid::createUuid(), path, name, 3600, size.width(), size.height(), 30, true, false,
                               std::nullopt, true};
}

EditorSnapshot::Clip mediaClip(const EditorEdit::MediaItem& item, double ds, double de, double a) {
  EditorSnapshot::Clip c = clip(ds, de, a);
  c.media = item.id;
  return c;
}

TEST(EditorRendererFrames, OneSecondTransitionDissolvesOnlyAroundTheCut) {
  QTemporaryDir dir;
  auto snap = emptySnap();
  const auto red = colourPicture(dir.path(), "kirmizi", Qt::red), blue = colourPicture(dir.path(), "mavi", Qt::blue);
  snap->media = {red, blue};
  snap->clips = {mediaClip(red, 0, 10, 0), mediaClip(blue, 10, 20, 0)};
  snap->clips[1].transition = EditorEdit::Transition{std::nullopt, 1.0, {}, {}, {}};
  EditorRenderer r(nullptr, snap, false);
  struct Case {
    double t;
    int redLow, redHigh, blueLow, blueHigh;
  };
  // The blend runs from the first clip at half a second before the cut to the
  // second at half a second after it; outside that window each clip is whole.
  const Case cases[] = {
      {9.0, 250, 255, 0, 4},    {9.49, 250, 255, 0, 4},  {9.5, 250, 255, 0, 4},   {9.75, 160, 220, 35, 95},
      {10.0, 100, 155, 100, 155}, {10.25, 35, 95, 160, 220}, {10.5, 0, 4, 250, 255}, {11.0, 0, 4, 250, 255},
  };
  for (const Case& c : cases) {
    const QImage image = imageOf(r.renderFrame(c.t, 320, 180));
    ASSERT_FALSE(image.isNull()) << c.t;
    // The expected values are a straight mix of the stored colours: at 9.75 a quarter has passed,
    // so red is about 191 and blue about 64, and at the cut both are near 128. Mixing in linear
    // light would give about 188 there and fail.
    const QRgb p = image.pixel(160, 90);
    EXPECT_GE(qRed(p), c.redLow) << c.t;
    EXPECT_LE(qRed(p), c.redHigh) << c.t;
    EXPECT_GE(qBlue(p), c.blueLow) << c.t;
    EXPECT_LE(qBlue(p), c.blueHigh) << c.t;
  }
}

TEST(EditorRendererRoad, ContinuousMediaFreezesAtTheBoundaryFrames) {
  auto snap = emptySnap();
  snap->fps = 30;
  // Only times are asked for and no frame is drawn, so the file need not exist.
  EditorEdit::MediaItem item{QUuid::createUuid(), "/yok/klip.mp4", "klip", 20, 320, 180, 30, true, false,
                             std::nullopt, std::nullopt};
  snap->media = {item};
  // The second clip starts at 5.01, a hundredth after the first one's out point. That is less than
  // a frame at 30 a second, so the two count as one continuous run of the file.
  snap->clips = {mediaClip(item, 0, 5, 0), mediaClip(item, 5, 10, 5.01)};
  snap->clips[1].transition = EditorEdit::Transition{std::nullopt, 1.0, {}, {}, {}};
  EditorRenderer r(nullptr, snap, true);
  // After the cut the outgoing clip holds its last frame; before it the
  // incoming one holds its first: the same file does not run on twice.
  const auto out = r.partnerAt(1, 5.2);
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->incoming);
  // The last frame of the outgoing clip begins one frame before its out point: 5 - 1/30, about
  // 4.967.
  EXPECT_NEAR(out->source, 5 - 1.0 / 30, 1e-9);
  const auto in = r.partnerAt(0, 4.8);
  ASSERT_TRUE(in);
  EXPECT_TRUE(in->incoming);
  EXPECT_DOUBLE_EQ(in->source, 5.01);
  // Not continuous (a jump in the source): both play on past their points.
  snap->clips[1].a = 8;
  // The renderer shares the snapshot, so it sees the new in point. The outgoing clip is now 0.2 s
  // past its out point, less half a millisecond; the incoming one, asked for at 4.8, is 0.2 s
  // before its in point, at 7.8.
  const auto jumped = r.partnerAt(1, 5.2);
  ASSERT_TRUE(jumped);
  EXPECT_NEAR(jumped->source, 5 + 0.2 - 0.0005, 1e-9);
  EXPECT_DOUBLE_EQ(r.partnerAt(0, 4.8)->source, 8 - 0.2);
}

TEST(EditorRendererFrames, OverlayWithCropRadiusFadesAndMotionKeys) {
  QTemporaryDir dir;
  auto snap = emptySnap();
  const auto blue = colourPicture(dir.path(), "mavi", Qt::blue);
  // Left half red, right half green: the crop keeps the left half only.
  QImage halves(320, 180, QImage::Format_RGB32);
  halves.fill(Qt::green);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 160; ++x) halves.setPixel(x, y, qRgb(255, 0, 0));
  const QString halvesPath = dir.filePath("yarim.png");
  halves.save(halvesPath);
  const EditorEdit::MediaItem over{QUuid::createUuid(), halvesPath, "yarim", 3600, 320, 180, 30, true, false,
                                   std::nullopt, true};
  snap->media = {blue, over};
  snap->clips = {mediaClip(blue, 0, 10, 0)};
  snap->storyEnd = 10;
  EditorSnapshot::OverlayShow ov;
  ov.item.id = QUuid::createUuid();
  ov.item.media = over.id;
  ov.item.frame = NRect{0.5, 0.5, 0.5, 0.5};
  ov.item.crop = NRect{0, 0, 0.5, 1};
  ov.item.fit = Layer::Fit::fill;
  ov.item.radius = 150;
  ov.item.fadeIn = 1;
  ov.item.fadeOut = 1;
  ov.key = "ov:" + ov.item.id.toString(QUuid::WithoutBraces);
  ov.ds = 2;
  ov.de = 8;
  snap->overlays = {ov};
  // A second overlay that moves from the top-left quarter to the top-right one.
  EditorSnapshot::OverlayShow moving = ov;
  // A copy needs an id and a key of its own, since the key is built from the id and tells the
  // overlays apart.
  moving.item.id = QUuid::createUuid();
  moving.key = "ov:" + moving.item.id.toString(QUuid::WithoutBraces);
  moving.item.crop.reset();
  moving.item.radius = 0;
  moving.item.fadeIn = moving.item.fadeOut = 0;
  // Key times count from the overlay's start, not from the edit's: with ds = 2 the motion runs
  // from 2 to 4.
  moving.item.keys = std::vector<EditorEdit::MotionKey>{{0, NRect{0, 0, 0.25, 0.25}, 1}, {2, NRect{0.75, 0, 0.25, 0.25}, 1}};
  moving.ds = 2;
  moving.de = 8;
  snap->overlays.push_back(moving);
  EditorRenderer r(nullptr, snap, true);

  const QImage whole = imageOf(r.renderFrame(5.0, 320, 180));
  const QRgb inside = whole.pixel(240, 135);
  EXPECT_GT(qRed(inside), 240) << "the crop shows the red half";
  EXPECT_LT(qGreen(inside), 15);
  EXPECT_GT(qBlue(whole.pixel(80, 135)), 240) << "outside the overlay the clip shows";
  // Pixel 163, 93 lies 3 pixels in from the overlay's corner at 160, 90 on both axes, where the
  // radius cuts it away. The next check is 40 pixels along the top edge, where it no longer does.
  EXPECT_GT(qBlue(whole.pixel(163, 93)), 200) << "the rounded corner leaves the clip showing";
  EXPECT_GT(qRed(whole.pixel(200, 92)), 240) << "the top edge away from the corner is the overlay's";
  // After its motion the moving overlay sits top right, not top left.
  EXPECT_GT(qBlue(whole.pixel(20, 20)), 240);
  // The moving overlay has no crop, so only its left half is red. It now covers 240 to 320 across,
  // and 250 falls in that red half.
  EXPECT_GT(qRed(whole.pixel(250, 20)), 240);

  // Half of the 1 s fade-in has passed, so red and blue are both near 128.
  const QRgb fadingIn = imageOf(r.renderFrame(2.5, 320, 180)).pixel(240, 135);
  EXPECT_GT(qRed(fadingIn), 100);
  EXPECT_LT(qRed(fadingIn), 160);
  EXPECT_GT(qBlue(fadingIn), 100);
  // With 0.25 s left of the 1 s fade-out the overlay keeps a quarter of its strength: red about
  // 64, blue about 191.
  const QRgb fadingOut = imageOf(r.renderFrame(7.75, 320, 180)).pixel(240, 135);
  EXPECT_LT(qRed(fadingOut), 90);
  EXPECT_GT(qBlue(fadingOut), 160);
  const QImage midway = imageOf(r.renderFrame(3.0, 320, 180));
  // One second into the two, x is 0.375, so the overlay covers 120 to 200 and pixel 140 lies in
  // its red half. Its starting place at the top left shows the clip again.
  EXPECT_GT(qRed(midway.pixel(140, 20)), 240) << "halfway through its motion the overlay is at the middle";
  EXPECT_GT(qBlue(midway.pixel(20, 20)), 240);
}

TEST(EditorRendererFrames, CroppedClipKeepsItsProportionsInsideTheFrame) {
  QTemporaryDir dir;
  auto snap = emptySnap();
  const auto red = colourPicture(dir.path(), "kirmizi", Qt::red);
  snap->media = {red};
  snap->clips = {mediaClip(red, 0, 10, 0)};
  snap->storyEnd = 10;
  EditorEdit::Clip item;
  item.id = QUuid::createUuid();
  item.media = red.id;
  item.b = 10;
  item.crop = NRect{0.5, 0, 0.5, 1};  // the right half, 8:9 of a 16:9 picture
  snap->clips[0].item = item;
  EditorRenderer r(nullptr, snap, true);
  // The cropped half is 160 by 180 and already as tall as the frame, so it stands between 80 and
  // 240 with a bar of 80 pixels on each side. The pixels read below lie clearly inside or outside
  // it.
  const QImage frame = imageOf(r.renderFrame(2.0, 320, 180));
  ASSERT_FALSE(frame.isNull());
  // Scaled to fill, the half would lose its top and bottom; fitted, the sides stay black.
  EXPECT_LT(qRed(frame.pixel(20, 90)), 15) << "left of the fitted half";
  EXPECT_LT(qRed(frame.pixel(300, 90)), 15) << "right of the fitted half";
  EXPECT_GT(qRed(frame.pixel(160, 5)), 240) << "the half reaches the top";
  EXPECT_GT(qRed(frame.pixel(160, 175)), 240) << "and the bottom";
}

TEST(EditorRendererFrames, QuarterTurnedPhoneVideoStandsUpright) {
  QTemporaryDir dir;
  const QString flat = dir.filePath("duz.mp4"), phone = dir.filePath("telefon.mp4"), upright = dir.filePath("dik.png");
  // Stored on its side, red on the left and blue on the right, with a quarter
  // turn in its display matrix; the ffmpeg tool's own upright picture is the
  // reference for which colour ends on top.
  auto ffmpeg = [](const QStringList& args) {
    // Needs the ffmpeg tool on the path; a tool that cannot start or ends with an error fails the
    // test at the ASSERT around the call.
    QProcess tool;
    tool.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  };
  ASSERT_TRUE(ffmpeg({"-filter_complex", "color=c=red:s=80x90:d=1:r=25[a];color=c=blue:s=80x90:d=1:r=25[b];[a][b]hstack",
                      "-c:v", "libx264", "-pix_fmt", "yuv420p", flat}));
  ASSERT_TRUE(ffmpeg({"-i", flat, "-c", "copy", "-metadata:s:v:0", "rotate=90", phone}));
  ASSERT_TRUE(ffmpeg({"-i", phone, "-frames:v", "1", upright}));
  const QImage reference(upright);
  ASSERT_EQ(reference.size(), QSize(90, 160));
  // Which colour ends on top depends on the direction of the turn, so it is read from the
  // reference. The check after it makes sure that the two halves really differ; otherwise the
  // comparisons below would prove nothing.
  const bool redOnTop = qRed(reference.pixel(45, 30)) > 200;
  ASSERT_NE(redOnTop, qRed(reference.pixel(45, 130)) > 200);
  const auto item = probeMedia(phone);
  ASSERT_TRUE(item);
  // The probe gives the size after the turn, 90 by 160, although the file stores 160 by 90.
  ASSERT_EQ(item->width, 90);
  ASSERT_EQ(item->height, 160);
  auto snap = emptySnap();
  snap->media = {*item};
  snap->clips = {mediaClip(*item, 0, 1, 0)};
  snap->storyEnd = 1;
  snap->duration = 1;
  EditorRenderer r(nullptr, snap, false);
  auto expectUpright = [&](const QImage& image, const char* what) {
    ASSERT_FALSE(image.isNull()) << what;
    const QRgb top = image.pixel(45, 30), bottom = image.pixel(45, 130);
    EXPECT_EQ(qRed(top) > 200, redOnTop) << what;
    EXPECT_EQ(qBlue(top) > 200, !redOnTop) << what;
    EXPECT_EQ(qRed(bottom) > 200, !redOnTop) << what;
    EXPECT_EQ(qBlue(bottom) > 200, redOnTop) << what;
  };
  expectUpright(imageOf(r.renderFrame(0.5, 90, 160)), "decoded by the renderer");

  // A decoded frame handed in by the caller (lying on its side) is turned the same way.
  auto sideways = PixelBuffer::make(160, 90, PixelFormat::bgra);
  for (int y = 0; y < 90; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(sideways->row(y));
    for (int x = 0; x < 160; ++x) row[x] = x < 80 ? 0xFFFF0000u : 0xFF0000FFu;
  }
  sideways->setOpaque(true);
  auto out = PixelBuffer::make(90, 160, PixelFormat::bgra);
  // The key clip:0 gives the picture to the first clip in place of a decoded one. The buffer has
  // the file's stored layout, red on the left, so the same upright result is expected.
  ASSERT_TRUE(r.drawFrame(*out, {{QStringLiteral("clip:0"), sideways}}, 0.2));
  expectUpright(imageOf(out), "handed in");
}

// hideChat takes effect only in the tall format. The same scene is laid out by two renderers, one
// built before the format is set and one after, and only the second may lose its chat layer.
TEST(EditorRendererLooks, HiddenChatLeavesOnlyTheTallPicture) {
  auto snap = emptySnap();
  snap->hideChat = true;
  StudioScene scene;
  scene.id = QUuid::createUuid();
  Layer cam, chat;
  cam.id = QUuid::createUuid();
  cam.kind = LayerKind::Source{"cam1"};
  chat.id = QUuid::createUuid();
  chat.kind = LayerKind::Chat{};
  scene.layers = {cam, chat};
  auto chats = [](const std::optional<StudioScene>& s) {
    return std::count_if(s->layers.begin(), s->layers.end(), [](const Layer& l) { return l.kind.is<LayerKind::Chat>(); });
  };
  {
    EditorRenderer wide(nullptr, snap, true);
    const auto kept = wide.verticalScene(scene, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(chats(kept), 1) << "in 16:9 the chat stays";
  }
  snap->vertical = EditorSnapshot::Vertical::automatic;
  EditorRenderer tall(nullptr, snap, true);
  const auto tallScene = tall.verticalScene(scene, 0);
  ASSERT_TRUE(tallScene);
  EXPECT_EQ(chats(tallScene), 0);
}

// The recorded caption layer goes only when the edit is tall and also draws captions of its own,
// since both would then be on the picture. With just one of the two set, the layer stays.
TEST(EditorRendererVertical, AShortDrawingItsOwnCaptionsLeavesTheRecordedOnesOut) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.layers = {Layer::make("cam", LayerKind::Source{"cam1"}, {0, 0, 1, 1}),
                  Layer::make("Altyazı", LayerKind::Caption{}, {0.12, 0.74, 0.76, 0.22})};
  const auto captionLayers = [](const std::optional<StudioScene>& s) {
    return std::count_if(s->layers.begin(), s->layers.end(), [](const Layer& l) { return l.kind.is<LayerKind::Caption>(); });
  };
  struct Case {
    const char* what;
    bool tall, own;
    long kept;
  };
  const Case cases[] = {
      {"a short with its own captions", true, true, 0},
      {"a short without its own captions", true, false, 1},
      {"the 16:9 edit keeps what was recorded", false, true, 1},
  };
  for (const Case& c : cases) {
    auto snap = emptySnap();
    if (c.tall) snap->vertical = EditorSnapshot::Vertical::automatic;
    snap->ownCaptions = c.own;
    EditorRenderer r(nullptr, snap, true);
    const auto laid = r.verticalScene(scene, 0);
    ASSERT_TRUE(laid) << c.what;
    EXPECT_EQ(captionLayers(laid), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST(EditorRendererMoments, TheEditsMomentsReplayInTimeAndAgainAfterASeek) {
  QTemporaryDir dir;
  auto snap = emptySnap();
  const auto grey = colourPicture(dir.path(), "gri", QColor(100, 100, 100));
  snap->media = {grey};
  // A grey of 100 leaves room above it, so the flash shows as a clear rise in brightness.
  snap->clips = {mediaClip(grey, 0, 20, 0)};
  // A 2 s flash fired at story time 5 (edit clock = story time here).
  MomentEngine::Event fire;
  fire.kind = "fire";
  fire.id = "flas";
  fire.time = 5;
  snap->events = {fire};
  EditorRendererServices services;
  // The snapshot keeps only the pointer, so services must outlive the renderer, and the moment
  // function set next is seen through it.
  snap->renderer = &services;
  services.moment = [](const QString& id) -> std::optional<Moment> {
    if (id != "flas") return std::nullopt;
    Moment m;
    m.id = id;
    m.duration = 2;
    // The pose ignores its time and keeps the flash at full, so the level depends only on whether
    // the moment is running, from 5 to 7.
    m.pose = [](double) {
      Moment::Pose p;
      p.flash = 1;
      return p;
    };
    return m;
  };
  EditorRenderer r(nullptr, snap, false);
  auto level = [&](double t) { return qGray(imageOf(r.renderFrame(t, 160, 90)).pixel(80, 45)); };
  const int plain = level(4.9);
  EXPECT_NEAR(plain, 100, 3);
  EXPECT_GT(level(5.5), plain + 60) << "the flash is on";
  EXPECT_NEAR(level(7.5), plain, 3) << "and over after its two seconds";
  // Read after the forward steps, so that only the step back from 7.5 to 5.6 is counted. Going
  // back needs exactly one reset, after which the event at 5 is played again. The order of the
  // level calls is therefore part of the test.
  const int resets = r.resets();
  EXPECT_GT(level(5.6), plain + 60) << "a step back replays it";
  EXPECT_EQ(r.resets(), resets + 1);
  // Without the moment library nothing is replayed.
  auto bare = std::make_shared<EditorSnapshot>(*snap);
  bare->renderer = nullptr;
  // The event is still in this copy, but with no services there is nothing to look its id up in,
  // so the frame at 5.5 keeps the plain grey.
  EditorRenderer none(nullptr, bare, false);
  EXPECT_NEAR(qGray(imageOf(none.renderFrame(5.5, 160, 90)).pixel(80, 45)), plain, 3);
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// The tall picture of a recording follows the faces recorded for each source:
// the camera's crop is about the face between its keys, and a title over the
// face moves below its zone; a source without keys is cropped about its
// middle and keeps its overlays where they fall.
TEST(EditorRendererVertical, RecordedFacesFrameTheCameraAndClearTheTitle) {
  auto snap = emptySnap();
  snap->vertical = EditorSnapshot::Vertical::automatic;
  const auto key = [](double t, double x) {
    return QJsonObject{{"t", t}, {"x", x}, {"y", 0.43}, {"w", 0.13}, {"h", 0.2}};
  };
  // Written out of time order: the renderer orders them.
  snap->faces = QJsonObject{{"cam", QJsonArray{key(10, 0.7), key(0, 0.3)}}};
  EditorRenderer r(nullptr, snap, true);
  // Lays out a full-frame camera with a title across its middle, at the height of the recorded
  // face. The source id is what links the layer to its face keys, so cam2 finds none.
  const auto tall = [&](const QString& camera, double t) {
    StudioScene s;
    s.layers = {Layer::make("cam", LayerKind::Source{camera}, {0, 0, 1, 1}),
                Layer::make("title", LayerKind::Text{"title", TextStyle{}}, {0.4, 0.45, 0.2, 0.1})};
    return *r.verticalScene(s, t);
  };
  // The share of a 16:9 picture's width that a 9:16 crop of full height takes: 0.5625 / 1.7778,
  // about 0.316.
  const double cw = 0.5625 / (16.0 / 9);
  struct Case {
    const char* name;
    QString camera;
    double t;
    double cropX;   // of the camera
    double titleY;  // pixels of the tall frame
  };
  // The crop is centred on the face. Halfway between 0.3 and 0.7 that is 0.5, so it starts at
  // about 0.342; before the first key the face is held at 0.3, giving about 0.142. Both push the
  // title down to 1091.2 pixels, while without keys it stays at 836.
  const Case cases[] = {
      {"halfway between the keys", "cam", 5, 0.5 - cw / 2, 518.4 + 556.8 + 16},
      {"before the first key", "cam", -2, 0.3 - cw / 2, 518.4 + 556.8 + 16},
      {"a source without keys", "cam2", 5, 0.5 - cw / 2, 836},
  };
  for (const Case& c : cases) {
    const StudioScene d = tall(c.camera, c.t);
    ASSERT_EQ(d.layers.size(), 2u) << c.name;
    EXPECT_NEAR(d.layers[0].crop.x, c.cropX, 1e-9) << c.name;
    EXPECT_NEAR(d.layers[0].crop.w, cw, 1e-9) << c.name;
    // Layer frames are shares of the picture, so the height of 1920 turns y into the pixels of the
    // table.
    EXPECT_NEAR(d.layers[1].frame.y * 1920, c.titleY, 1e-6) << c.name;
  }
}

}  // namespace
}  // namespace pellavo
