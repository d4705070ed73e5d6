#include "editor/render/EditorRenderer.h"
#include "editor/model/TitlePreset.h"
#include "editor/model/TitleScene.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/content/DrawnContent.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QImage>

namespace pellavo {
namespace {

std::shared_ptr<EditorSnapshot> emptySnap() {
  auto snap = std::make_shared<EditorSnapshot>();
  snap->duration = 20;
  snap->storyEnd = 20;
  return snap;
}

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

TEST(EditorRendererRoad, SourceTimeFollowsSpeedAndHoldsAtOutPoint) {
  EditorSnapshot::Clip c = clip(10, 12, 5, 2);
  EXPECT_DOUBLE_EQ(EditorRenderer::sourceTime(c, 11), 7);
  EXPECT_DOUBLE_EQ(EditorRenderer::sourceTime(c, 15), c.b);
  EXPECT_DOUBLE_EQ(EditorRenderer::sourceTime(c, 9), 5);
}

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
      EXPECT_DOUBLE_EQ(p->start, 9.5);
    }
  }
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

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
  const PixelBufferRef frame = r.renderFrame(1.0, 320, 180);
  ASSERT_TRUE(frame);
  const QImage image = imageOf(frame);
  EXPECT_GT(qRed(image.pixel(160, 90)), 240);
  EXPECT_LT(qGreen(image.pixel(160, 90)), 15);
  EXPECT_EQ(EditorRenderer::photoTier(1920, 1080), 2880);
  EXPECT_EQ(EditorRenderer::photoTier(640, 360), 1440);
  EXPECT_EQ(EditorRenderer::photoTier(3840, 2160), 4096);
}

TEST(EditorRendererFrames, PlainTitleEntersAndAfterStoryStillDraws) {
  // Text layers are drawn by the content the studio installs at start-up.
  installRendererContent(RendererServices::shared());
  auto snap = emptySnap();
  EditorSnapshot::TitleShow title;
  title.item = makeTitle(TitlePreset::statement, std::nullopt, 0, QSize(640, 360));
  title.item.text = "BÜYÜK";
  title.item.style.color = RGBA{1, 1, 1, 1};
  title.ds = 0;
  title.de = 4;
  snap->titles = {title};
  EditorRenderer r(nullptr, snap, false);
  auto brightness = [&](double t) {
    const QImage image = imageOf(r.renderFrame(t, 640, 360));
    int64_t sum = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) sum += qGray(image.pixel(x, y));
    return sum;
  };
  const int64_t early = brightness(0.1), full = brightness(1.0);
  EXPECT_GT(full, 0);
  EXPECT_LT(early, full);
  EXPECT_EQ(brightness(4.2), 0);
}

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
  cam.kind = LayerKind::Source{"cam1"};
  screen.kind = LayerKind::Source{"screen:1"};
  scene.layers = {cam, screen};
  const auto looked = r.applyClipLooks(scene, c, 8);
  ASSERT_TRUE(looked);
  ASSERT_TRUE(looked->layers[0].look);
  EXPECT_EQ(looked->layers[0].look->id, "warm");
  EXPECT_FALSE(looked->layers[1].look);
  const auto extra = r.extraClipLooks(c, 2);
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[0].first, "cold");
}

TEST(EditorChatLog, WindowAndDeletionsAndCaptions) {
  std::vector<TakeFormat::Chat> chats(1000);
  for (int i = 0; i < 1000; ++i) {
    chats[size_t(i)].id = QString::number(i);
    chats[size_t(i)].at = i;
  }
  EditorChatLog log(chats, {{"100", 100.0}}, {{5.0, QJsonObject{{"live", "merhaba"}}}});
  const auto list = log.entries(500.0);
  ASSERT_EQ(list.size(), 240u);
  EXPECT_EQ(list.front().id, "263");
  EXPECT_EQ(list.back().id, "502");
  auto has100 = [&](double t) {
    for (const auto& c : log.entries(t))
      if (c.id == "100") return true;
    return false;
  };
  EXPECT_TRUE(has100(99.9));
  EXPECT_FALSE(has100(100.0));
  EXPECT_TRUE(log.caption(4.9).segments.isEmpty());
  EXPECT_TRUE(log.caption(4.9).visible);
}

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
