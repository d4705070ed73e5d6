// The page scene: show and hide over time, the plans of the actions, the
// chat rows, the page-to-output mapping, and the rendered pages compared with
// golden pictures.
#include "live/pageview/PageViewScene.h"
#include "live/pageview/PageLab.h"
#include "live/pageview/PageReplay.h"
#include "live/pageview/tests/PageViewFixture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PictureTexts.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>
#include <future>
#include <thread>

namespace pellavo {
namespace {

PageItem namedPage(const QString& id) {
  PageItem item;
  item.id = id;
  item.title = id;
  return item;
}

struct Recorded {
  QString op;
  std::optional<QString> id;
  double t = 0;
};

// A scene whose records are kept, with a page shown long ago and a layout set by hand.
struct PlannedScene {
  PageScene scene;
  std::vector<Recorded> records;
  PlannedScene() {
    scene.onRecord = [this](const QString& op, const std::optional<QString>& id, double t) {
      records.push_back({op, id, t});
    };
    PageLayout l;
    l.size = QSizeF(1920, 1080);
    l.like = QRectF(1000, 600, 80, 36);
    l.sub = QRectF(1200, 600, 120, 40);
    l.subDone = QRectF(1200, 600, 150, 40);
    l.pill = QRectF(1400, 980, 380, 40);
    l.send = QRectF(1800, 980, 44, 40);
    l.list = QRectF(1400, 100, 480, 860);
    l.focusMeta = QRectF(0, 400, 1160, 653);
    l.focusChat = QRectF(896, 500, 1024, 576);
    scene.showAt(namedPage(QStringLiteral("a")), 0);
    scene.layout = l;
  }
};

TEST(PageSceneShow, TimelineOfShowAndHide) {
  PageScene scene;
  std::vector<QString> ops;
  scene.onRecord = [&](const QString& op, const std::optional<QString>&, double) { ops.push_back(op); };
  const PageItem a = namedPage(QStringLiteral("a")), b = namedPage(QStringLiteral("b"));

  scene.present(a, 10);
  scene.present(a, 10.2);  // the same page again changes nothing
  scene.present(b, 10.3);  // another page cannot replace a shown one
  EXPECT_EQ(ops, (std::vector<QString>{QStringLiteral("pageOpen")}));
  EXPECT_TRUE(scene.waiting);
  EXPECT_EQ(scene.progress(50), 0) << "waiting for the first base picture";

  // The renderer starts the animation when its base picture is ready.
  scene.waiting = false;
  scene.pT0 = 11;
  struct Case {
    double t, progress;
  };
  for (const Case& c : {Case{11, 0}, Case{11.4, 0.5}, Case{11.2, 0.0625}, Case{11.8, 1}, Case{20, 1}})
    EXPECT_NEAR(scene.progress(c.t), c.progress, 1e-9) << c.t;

  // Hiding at progress 0.5 takes 0.35 s; showing again at 0.25 takes 0.6 s.
  scene.pT0 = 20;
  scene.dismiss(20.4);
  EXPECT_NEAR(scene.pDur, 0.35, 1e-9);
  EXPECT_NEAR(scene.progress(20.4), 0.5, 1e-9);
  const double quarter = 20.4 + 0.175;  // halfway through the hide: progress 0.25
  scene.present(a, quarter);
  EXPECT_NEAR(scene.pDur, 0.6, 1e-6);
  EXPECT_EQ(scene.pTo, 1);
  scene.dismiss(quarter + 0.05);
  scene.dismiss(quarter + 0.06);  // already hiding
  EXPECT_EQ(ops, (std::vector<QString>{QStringLiteral("pageOpen"), QStringLiteral("pageClose"),
                                       QStringLiteral("pageOpen"), QStringLiteral("pageClose")}));

  // A page hidden before it ever appeared goes at once.
  PageScene fresh;
  int closes = 0;
  fresh.onRecord = [&](const QString& op, const std::optional<QString>&, double) { closes += op == "pageClose"; };
  fresh.present(a, 1);
  fresh.dismiss(1.1);
  EXPECT_FALSE(fresh.shown);
  EXPECT_EQ(closes, 1);
  fresh.present(b, 2);
  EXPECT_EQ(fresh.page->id, QStringLiteral("b"));
}

TEST(PageSceneShow, ResetKeepsDataAndClearsPlans) {
  PlannedScene p;
  p.scene.data.title = QStringLiteral("kalır");
  p.scene.feed.push_back(PageMessage{});
  p.scene.perform(PageScene::Action::like, 100);
  ASSERT_TRUE(p.scene.likeAt);
  p.scene.reset();
  EXPECT_EQ(p.scene.data.title, QStringLiteral("kalır"));
  EXPECT_EQ(p.scene.feed.size(), 1u);
  EXPECT_TRUE(p.scene.page);
  EXPECT_FALSE(p.scene.likeAt);
  EXPECT_TRUE(p.scene.segs.empty());
  EXPECT_TRUE(p.scene.cams.empty());
  EXPECT_FALSE(p.scene.layout);
}

TEST(PageSceneActions, LikePlanOfTheWorkedExample) {
  PlannedScene p;
  p.scene.perform(PageScene::Action::like, 100);
  ASSERT_EQ(p.scene.segs.size(), 2u);
  const PageScene::Seg& in = p.scene.segs[0];
  EXPECT_NEAR(in.t0, 100.05, 1e-9);
  EXPECT_EQ(in.a, QPointF(1198, 1116));
  EXPECT_EQ(in.b, QPointF(1028, 621));
  EXPECT_NEAR(in.t1 - in.t0, 0.6889, 1e-4);
  ASSERT_TRUE(p.scene.likeAt);
  EXPECT_NEAR(*p.scene.likeAt, 101.0589, 1e-4);
  EXPECT_NEAR(p.scene.segs[1].t0, 101.9089, 1e-4);
  EXPECT_EQ(p.scene.segs[1].b, QPointF(1066, 673));
  EXPECT_NEAR(p.scene.busyUntil, 102.5589, 1e-4);
  ASSERT_EQ(p.scene.cams.size(), 2u);
  EXPECT_NEAR(p.scene.cams[0].t, 100.05, 1e-9);
  EXPECT_NEAR(p.scene.cams[1].t, 103.8589, 1e-4);
  EXPECT_EQ(p.scene.cams[0].to, QRectF(0, 400, 1160, 653));

  // A second like is recorded and plans nothing.
  p.scene.perform(PageScene::Action::like, 110);
  EXPECT_EQ(p.scene.segs.size(), 2u);
  ASSERT_EQ(p.records.size(), 2u);
  EXPECT_EQ(p.records[1].op, QStringLiteral("pageAct"));
  EXPECT_EQ(p.records[1].id, QStringLiteral("like"));
}

TEST(PageSceneActions, QueuedActionsAndTheirConditions) {
  PlannedScene p;
  for (auto a : {PageScene::Action::like, PageScene::Action::subscribe, PageScene::Action::comment})
    p.scene.perform(a, 100);
  ASSERT_TRUE(p.scene.likeAt && p.scene.subAt && p.scene.focusAt && p.scene.sendAt);
  // Each begins 0.35 s after the previous one's busy time, from where its cursor ended.
  const auto& segs = p.scene.segs;
  EXPECT_NEAR(segs[2].t0, *p.scene.likeAt + 1.5 + 0.35, 1e-9);
  EXPECT_EQ(segs[2].a, segs[1].b);
  EXPECT_NEAR(segs[4].t0, *p.scene.subAt + 1.8 + 0.35, 1e-9);
  // Like and subscribe stay zoomed in; the comment glides on to the chat.
  EXPECT_EQ(p.scene.cams.back().from, QRectF(896, 500, 1024, 576));
  ASSERT_EQ(p.scene.sent.size(), 1u);
  EXPECT_EQ(p.scene.sent[0].second, *p.scene.sendAt);

  // Not while hiding; nothing recorded then either.
  const size_t recorded = p.records.size();
  p.scene.pTo = 0;
  p.scene.perform(PageScene::Action::comment, 200);
  EXPECT_EQ(p.records.size(), recorded);

  // A comment of spaces is recorded and plans nothing; without close-ups no camera moves.
  PlannedScene q;
  q.scene.closeUp = false;
  q.scene.data.comment = QStringLiteral("   ");
  q.scene.perform(PageScene::Action::comment, 100);
  EXPECT_FALSE(q.scene.focusAt);
  EXPECT_EQ(q.records.size(), 1u);
  q.scene.perform(PageScene::Action::subscribe, 100);
  EXPECT_TRUE(q.scene.cams.empty());

  // While waiting the whole show animation is counted from now.
  PlannedScene w;
  w.scene.waiting = true;
  w.scene.perform(PageScene::Action::like, 50);
  EXPECT_NEAR(w.scene.segs[0].t0, 51.0, 1e-9);
}

TEST(PageSceneActions, TypingRhythmAndMoveDurations) {
  const std::vector<double> keys = PageScene::keyTimes(QStringLiteral("Hi!"), 0);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_NEAR(keys[0], 0.1163, 1e-4);
  EXPECT_NEAR(keys[1], 0.2235, 1e-4);
  EXPECT_NEAR(keys[2], 0.3640, 1e-4);
  EXPECT_EQ(PageScene::keyTimes(QStringLiteral("👍🏽a"), 0).size(), 2u) << "one key per user-perceived character";

  PlannedScene p;
  p.scene.segs.push_back({0, 0.5, QPointF(1028, 621), QPointF(1028, 621), 0});  // the cursor already on the button
  p.scene.perform(PageScene::Action::like, 100);
  EXPECT_NEAR(p.scene.segs[1].t1 - p.scene.segs[1].t0, 0.5, 1e-9) << "a move of no length lasts 0.5 s";
}

TEST(PageSceneActions, CursorAndCameraAtFixedTimes) {
  PageScene scene;
  EXPECT_FALSE(scene.cursorPoint(5));
  scene.segs.push_back({3, 4, QPointF(0, 0), QPointF(100, 0), 0});
  scene.segs.push_back({6, 7, QPointF(100, 0), QPointF(100, 100), 0.1});
  struct Case {
    double t;
    std::optional<QPointF> point;
  };
  for (const Case& c : {Case{2.9, std::nullopt}, Case{3, QPointF(0, 0)}, Case{3.5, QPointF(50, 0)},
                        Case{5, QPointF(100, 0)}, Case{9, QPointF(100, 100)}}) {
    const auto q = scene.cursorPoint(c.t);
    ASSERT_EQ(q.has_value(), c.point.has_value()) << c.t;
    if (q) {
      EXPECT_NEAR(q->x(), c.point->x(), 1e-9) << c.t;
      EXPECT_NEAR(q->y(), c.point->y(), 1e-9) << c.t;
    }
  }
  // The bend bows the path sideways halfway.
  EXPECT_NEAR(scene.cursorPoint(6.5)->x(), 100 - 0.1 * 100, 1e-9);

  const QRectF whole(0, 0, 1000, 500), close(100, 100, 400, 200);
  EXPECT_EQ(scene.cameraRect(1, whole), whole);
  scene.cams.push_back({10, whole, close});
  EXPECT_EQ(scene.cameraRect(10.4, whole), PageScene::lerpRect(whole, close, 0.5));
  EXPECT_EQ(scene.cameraRect(20, whole), close);
}

TEST(PageSceneChat, RowsAroundTheJoin) {
  PlannedScene p;
  PageScene& s = p.scene;
  s.joinedT = 10;
  s.layout->joinedRow = true;
  for (int i = 0; i < 40; ++i) {
    PageMessage m;
    m.id = QStringLiteral("h%1").arg(i);
    m.at = i < 39 ? 5 : 10;  // the last one arrives exactly at the join: history
    s.feed.push_back(m);
  }
  for (int i = 0; i < 50; ++i) {
    PageMessage m;
    m.id = QStringLiteral("n%1").arg(i);
    m.at = 11 + i;
    s.feed.push_back(m);
  }
  for (int i = 0; i < 5; ++i) s.sent.emplace_back(QStringLiteral("yorum %1").arg(i), 56.0 + i);

  auto ids = [](const std::vector<PageRow>& rows) {
    QStringList out;
    for (const PageRow& r : rows)
      out << (std::holds_alternative<PageWelcome>(r) ? QStringLiteral("welcome") : std::get<PageMessage>(r).id);
    return out;
  };
  const QStringList at = ids(s.chatRows(100));
  ASSERT_EQ(at.size(), 24 + 1 + 30);
  EXPECT_EQ(at.front(), QStringLiteral("h16"));
  EXPECT_EQ(at[23], QStringLiteral("h39"));
  EXPECT_EQ(at[24], QStringLiteral("welcome"));
  // The last 30 of 55 by time; a message and a comment at 56 keep that order.
  EXPECT_EQ(at[25], QStringLiteral("n25"));
  EXPECT_EQ(at.indexOf(QStringLiteral("n45")) + 1, at.indexOf(QStringLiteral("sayfa-0")));
  EXPECT_EQ(at.back(), QStringLiteral("sayfa-4"));

  EXPECT_FALSE(ids(s.chatRows(55.9)).contains(QStringLiteral("sayfa-0")));
  EXPECT_TRUE(ids(s.chatRows(56)).contains(QStringLiteral("sayfa-0")));
}

TEST(PageSceneWidgets, StatesAtFixedTimes) {
  PlannedScene p;
  PageScene& s = p.scene;
  s.likeAt = 10;
  struct Like {
    double t;
    bool press, liked;
    double since;
  };
  for (const Like& c : {Like{10.05, true, false, 0.05}, Like{10.1, true, true, 0.1}, Like{10.2, false, true, 0.2},
                        Like{10.7, false, true, -1}, Like{9, false, false, -1}}) {
    const PageLikeState st = s.likeState(c.t, std::nullopt);
    EXPECT_EQ(st.press, c.press) << c.t;
    EXPECT_EQ(st.liked, c.liked) << c.t;
    EXPECT_NEAR(st.t, c.since, 1e-9) << c.t;
  }
  EXPECT_EQ(s.likeState(1, QPointF(1090, 610)).hover, 0);
  s.layout->dislike = QRectF(1080, 600, 60, 36);
  EXPECT_EQ(s.likeState(1, QPointF(1090, 610)).hover, 2);
  EXPECT_EQ(s.cursorKind(1, QPointF(1090, 610), {}), 1) << "a hand over the dislike half";

  // Subscribed: the hit rectangle becomes subDone and the state settles at 1.3.
  s.subAt = 20;
  const QPointF wide(1340, 610);  // inside subDone only
  EXPECT_FALSE(s.subState(19, wide).hover);
  EXPECT_TRUE(s.subState(20.5, wide).hover);
  EXPECT_EQ(s.subState(22, wide), (PageSubState{1.3, true, false}));
  EXPECT_EQ(s.subState(25, wide), s.subState(22, wide)) << "no redraw once settled";

  // Typing: keys at 10.0, 10.1, 10.2 after a focus at 9.5.
  PlannedScene q;
  PageScene& i = q.scene;
  i.focusAt = 9.5;
  i.keys = {10.0, 10.1, 10.2};
  i.typing = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  struct Input {
    double t;
    const char* text;
    bool caret;
  };
  for (const Input& c : {Input{10.15, "ab", true}, Input{10.75, "abc", false}, Input{11.28, "abc", true},
                         Input{9.8, "", true}, Input{9.4, "", false}}) {
    const PageInputState st = i.inputState(c.t, std::nullopt);
    EXPECT_EQ(st.text, QString::fromUtf8(c.text)) << c.t;
    EXPECT_EQ(st.caret, c.caret) << c.t;
  }
  i.sendAt = 12;
  const PageInputState sending = i.inputState(12.05, std::nullopt);
  EXPECT_TRUE(sending.text.isEmpty());
  EXPECT_TRUE(sending.press);
  // Over send with nothing typed and sendNeedsText: no hand; inside the pill an I-beam.
  i.layout->sendNeedsText = true;
  EXPECT_EQ(i.cursorKind(13, QPointF(1820, 1000), {}), 0);
  EXPECT_EQ(i.cursorKind(13, QPointF(1820, 1000), QStringLiteral("x")), 1);
  EXPECT_EQ(i.cursorKind(13, QPointF(1500, 1000), {}), 2);
}

TEST(PageSceneWidgets, CursorFadesInAndHidesWhileTyping) {
  PageScene s;
  s.segs.push_back({3, 4, QPointF(0, 0), QPointF(1, 1), 0});
  s.hidden = std::make_pair(6.0, 7.0);
  struct Case {
    double t, opacity;
  };
  for (const Case& c : {Case{3.1, 0.5}, Case{5, 1}, Case{6.06, 0.5}, Case{6.5, 0}, Case{7.0, 0}, Case{7.075, 0.5},
                        Case{8, 1}})
    EXPECT_NEAR(s.cursorOpacity(c.t), c.opacity, 1e-9) << c.t;
}

// ---- Rendering on the CPU evaluator.

QImage renderedFrame(PageScene& scene, const Picture& program, double W, double H, double t) {
  static PictureRenderer renderer;
  return renderer.renderImage(scene.render(program, W, H, t), RectF(0, 0, W, H)).convertToFormat(QImage::Format_RGB32);
}

struct RenderedScene {
  PageScene scene;
  PageItem page;
  Picture program = Picture::color({0.9, 0.1, 0.1, 1}).cropped(RectF(0, 0, 960, 540));
  RenderedScene() {
    forTesting::setRunningLanguage(QStringLiteral("tr"));  // the golden frames' texts
    page = *test::fixturePage(QStringLiteral("youtube"));
    PageCursor::images();
    const PageSample sample = pageLabSample(true, PageLabLook::youtube);
    scene.synchronous = true;
    scene.data = sample.data;
    scene.data.started.reset();  // the base picture must not change with the wall clock
    scene.feed = sample.messages;
  }
};

TEST(PageSceneRender, ProgramPassesThroughUntilThePageAppears) {
  RenderedScene r;
  EXPECT_EQ(r.scene.render(r.program, 960, 540, 1).id(), r.program.id()) << "no page shown";
  r.scene.present(r.page, 100);
  // p = 0 on the first frame: the player has the output's aspect, so the
  // frame is the program as it came in.
  const QImage first = renderedFrame(r.scene, r.program, 960, 540, 100);
  EXPECT_EQ(first.pixel(480, 270), qRgb(230, 26, 26));
  EXPECT_EQ(first.pixel(3, 3), qRgb(230, 26, 26));
  EXPECT_FALSE(r.scene.waiting);

  // Fully open: the player sits where the layout puts it, the page around it.
  const QImage open = renderedFrame(r.scene, r.program, 960, 540, 101.2);
  const PageLayout l = *r.scene.layout;
  const double s = 960 / l.size.width();
  const QPointF inPlayer = l.player.center() * s;
  EXPECT_EQ(open.pixel(int(inPlayer.x()), int(inPlayer.y())), qRgb(230, 26, 26));
  EXPECT_NE(open.pixel(int(l.chat.center().x() * s), int(l.chat.y() * s + 4)), qRgb(230, 26, 26));

  // Hidden: the frame after the hide ran out is the program itself again.
  r.scene.dismiss(102);
  (void)r.scene.render(r.program, 960, 540, 102.2);
  EXPECT_TRUE(r.scene.shown);
  EXPECT_EQ(r.scene.render(r.program, 960, 540, 103).id(), r.program.id());
  EXPECT_FALSE(r.scene.shown);
}

TEST(PageSceneRender, ABusyScriptNeverHoldsUpTheFrame) {
  RenderedScene r;
  r.scene.synchronous = false;
  r.scene.present(r.page, 100);
  // The base and list pictures arrive from the "page-scene" queue.
  double now = 100;
  ASSERT_TRUE(test::waitUntil([&] {
    now += 0.05;
    return renderedFrame(r.scene, r.program, 960, 540, now).pixel(3, 3) != qRgb(230, 26, 26);
  }));
  const auto script = r.page.script();
  std::promise<void> locked, release;
  std::thread holder([&] {
    std::lock_guard guard(script->lock);
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  // New data (a new layout and base picture) and an action (new widget
  // states): the frames go on with what they have.
  {
    std::lock_guard guard(r.scene.lock);
    r.scene.data.viewers = 7000;
  }
  r.scene.perform(PageScene::Action::like, now);
  // A frame that waited for the held page would never come: the holder lets go only after the loop.
  for (double t = now; t < now + 2; t += 0.25) {
    const QImage frame = renderedFrame(r.scene, r.program, 960, 540, t);
    EXPECT_NE(frame.pixel(3, 3), qRgb(230, 26, 26)) << "the page stays on at " << t;
  }
  release.set_value();
  holder.join();
}

double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

// Words are noted for the look check only in its runs, decided on the first ask.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

// Every part of the open page notes its words where they show in the frame:
// each box lies in the frame and holds letters of its colour, drawn afresh
// and from the parts kept from the frame before.
TEST(PageSceneRender, ThePagesWordsAreNotedWhereTheyShow) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  RenderedScene r;
  r.scene.present(r.page, 100);
  (void)r.scene.render(r.program, 960, 540, 100);
  static PictureRenderer renderer;
  for (double t : {101.2, 101.3}) {
    const PictureTextScope scope;
    const QImage image =
        renderer.renderImage(r.scene.render(r.program, 960, 540, t), RectF(0, 0, 960, 540)).convertToFormat(QImage::Format_RGB32);
    const PictureTextsRef texts = scope.finish(960, 540);
    ASSERT_TRUE(texts) << t;
    QStringList words;
    for (const PictureText& run : *texts) {
      words << run.text;
      const QRect box = QRectF(run.box.x() * 960, run.box.y() * 540, run.box.width() * 960, run.box.height() * 540)
                            .toAlignedRect();
      EXPECT_TRUE(QRect(0, 0, 961, 541).contains(box)) << run.text.toStdString();
      // The pixel nearest the letters' colour, painted over what lies beneath, is close to it.
      int nearest = 1000;
      const QColor ink = run.color;
      for (int y = std::max(box.top(), 0); y <= std::min(box.bottom(), 539); ++y)
        for (int x = std::max(box.left(), 0); x <= std::min(box.right(), 959); ++x) {
          const QColor px = image.pixelColor(x, y);
          nearest = std::min(nearest, std::abs(px.red() - ink.red()) + std::abs(px.green() - ink.green()) +
                                          std::abs(px.blue() - ink.blue()));
        }
      EXPECT_LT(nearest, 90) << run.text.toStdString() << " at " << t;
    }
    // The page itself, the chat column, the subscribe button, the input bar and the player's badge.
    for (const char* word : {"Pixel Forge", "Canlı sohbete hoş geldin!", "Abone ol", "Sohbet et...", "CANLI"})
      EXPECT_TRUE(words.contains(QString::fromUtf8(word))) << word << " at " << t << ": "
                                                            << words.join(QStringLiteral(" | ")).toStdString();
  }
}

TEST(PageSceneRender, GoldenFramesOfOpeningOpenAndLike) {
  RenderedScene r;
  r.scene.present(r.page, 100);
  (void)r.scene.render(r.program, 960, 540, 100);
  struct Frame {
    const char* name;
    double t;
  };
  std::vector<std::pair<QString, QImage>> frames;
  frames.emplace_back(QStringLiteral("opening"), renderedFrame(r.scene, r.program, 960, 540, 100.36));
  frames.emplace_back(QStringLiteral("open"), renderedFrame(r.scene, r.program, 960, 540, 101.2));
  r.scene.perform(PageScene::Action::like, 104);
  ASSERT_TRUE(r.scene.likeAt);
  frames.emplace_back(QStringLiteral("like"), renderedFrame(r.scene, r.program, 960, 540, *r.scene.likeAt + 0.14));
  const QDir golden(QStringLiteral(PELLAVO_PAGEVIEW_GOLDEN));
  for (const auto& [name, image] : frames) {
    const QString path = golden.filePath(name + QStringLiteral(".png"));
    if (qEnvironmentVariableIsSet("PELLAVO_WRITE_GOLDEN")) {
      ASSERT_TRUE(image.save(path));
      continue;
    }
    const QImage expected(path);
    ASSERT_FALSE(expected.isNull()) << path.toStdString();
    // Text rasterises a little differently with other font builds.
    EXPECT_LT(meanDifference(image, expected.convertToFormat(QImage::Format_RGB32)), 2.0) << name.toStdString();
  }
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST(PageReplay, RecordedActionsGiveTheSamePlansAndASeekBackStartsAgain) {
  const PageItem page = *test::fixturePage(QStringLiteral("youtube"));
  PageReplay replay(page, pageLabSample(false, PageLabLook::youtube).data, {}, 10, 20, {{3, QStringLiteral("like")}});
  const Picture program = Picture::color({0.9, 0.1, 0.1, 1}).cropped(RectF(0, 0, 960, 540));
  static PictureRenderer renderer;
  auto frame = [&](double t) { return renderer.renderImage(replay.render(program, 960, 540, t), RectF(0, 0, 960, 540)); };
  const QImage open = frame(12);
  EXPECT_NE(open.pixel(3, 3), qRgba(230, 26, 26, 255)) << "shown at once from its start";
  const QImage liked = frame(14.2);
  const QImage again = frame(14.2);
  EXPECT_EQ(liked, again);
  (void)frame(25);
  EXPECT_EQ(replay.render(program, 960, 540, 25).id(), program.id()) << "hidden after its end";
  EXPECT_EQ(frame(14.2), liked) << "a seek back plays the same show";
}

}  // namespace
}  // namespace pellavo
