// The 3D host over real engines and a real three.js stage: slots start on the
// first request and stop when unseen, failures wait before a retry, events
// reach the stage, stills are cached.
#include "onair/three/ThreeHost.h"

#include "kits/interactions/InteractionReplay.h"
#include "kits/library/ItemSettings.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace pellavo::three {
namespace {

using interaction::InteractionItem;
using interaction::InteractionScript;

const char* const kCube = R"JS(
  var mat = new THREE.MeshBasicMaterial({ color: 0xd02020 });
  var cube = new THREE.Mesh(new THREE.BoxGeometry(2.5, 2.5, 2.5), mat);
  S.scene.add(cube);
  function start(s) { S.save('started', s.speed); }
  function message(m) { mat.color.set(0x20d020); S.save('got', m.text); }
  function action(id) { S.save('action', id); }
  function frame(t) { cube.rotation.y = t; }
)JS";

class ThreeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit());
    if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
    item_.id = QStringLiteral("test:cube");
    item_.three = true;
    host_.registerDirect(item_, QString::fromUtf8(kCube));
    spec_.item = item_.id;
  }
  void TearDown() override {
    host_.stopAll();
    qunsetenv("PELLAVO_KIT_ROOT");
  }
  // Runs what the engine's queue holds (its boot and posted work).
  static void settle(const std::shared_ptr<ThreeHost::Engine>& e) { e->queue().sync([] {}); }
  static std::optional<QString> saved(const std::shared_ptr<ThreeHost::Engine>& e, const QString& key) {
    std::optional<QString> out;
    e->post([&](InteractionScript& s) {
      if (s.three) out = s.three->store().get(key);
    });
    settle(e);
    return out;
  }

  QTemporaryDir root_;
  InteractionItem item_;
  ThreeBox spec_;
  interaction::InteractionLibrary library_{root_.path() + "/Packages"};  // nothing installed
  ThreeHost host_{library_};
};

TEST_F(ThreeHostTest, FirstLiveRequestStartsASlotThatShowsFramesAndTakesEvents) {
  EXPECT_FALSE(host_.threeFrame("L", spec_, nullptr, 400, 300, 1, false));
  EXPECT_FALSE(host_.hasSlot("L")) << "placeholder renders start nothing";
  host_.threeFrame("L", spec_, nullptr, 400, 300, 1, true);
  ASSERT_TRUE(host_.hasSlot("L"));
  EXPECT_FALSE(host_.hasSlot("L#dikey"));
  auto engine = host_.engines("L").at(0);
  settle(engine);
  ASSERT_FALSE(host_.problem("L")) << host_.problem("L")->toStdString();
  // Pictures are one request behind: ask until the engine has drawn one.
  std::optional<Picture> picture;
  for (int i = 0; i < 200 && !picture; ++i) {
    picture = host_.threeFrame("L", spec_, nullptr, 400, 300, 1, true);
    settle(engine);
  }
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->extent().width(), 400);
  // A chat line reaches the stage's script on its queue.
  interaction::ViewerEvent e;
  e.kind = interaction::ViewerEvent::Kind::message;
  e.userID = "u1";
  e.name = "ayşe";
  e.text = "merhaba";
  host_.deliver(e);
  settle(engine);
  EXPECT_EQ(saved(engine, "got"), QStringLiteral("\"merhaba\""));
  host_.action("L", "boom");
  settle(engine);
  EXPECT_EQ(saved(engine, "action"), QStringLiteral("\"boom\""));
  // Taller than wide by more than 2 %: a portrait engine of its own.
  host_.threeFrame("L", spec_, nullptr, 400, 500, 1, true);
  EXPECT_TRUE(host_.hasSlot("L#dikey"));
  host_.threeFrame("M", spec_, nullptr, 400, 405, 1, true);
  EXPECT_TRUE(host_.hasSlot("M"));
  // Other values: the old engine stops and a new one runs under the same key.
  ThreeBox faster = spec_;
  faster.values = KitValues{{"speed", KitValue::number(3)}};
  host_.threeFrame("L", faster, nullptr, 400, 300, 1, true);
  auto next = host_.engines("L").at(0);
  EXPECT_NE(next, engine);
  settle(next);
  EXPECT_EQ(saved(next, "started"), QStringLiteral("3"));
}

// Engines started once the studio's item settings are handed over play their
// sounds by them; those started before, as authored.
TEST_F(ThreeHostTest, EnginesStartedAfterTheItemSettingsAreHandedPlayByThem) {
  ItemSettings settings(Defaults::shared(), false);
  host_.threeFrame("L", spec_, nullptr, 400, 300, 1, true);
  EXPECT_EQ(host_.engines("L").at(0)->itemSettings(), nullptr);
  host_.setItemSettings(settings.hold());
  host_.threeFrame("M", spec_, nullptr, 400, 300, 1, true);
  EXPECT_EQ(host_.engines("M").at(0)->itemSettings(), settings.hold());
}

TEST_F(ThreeHostTest, BoxFollowsTheLargestRecentRequest) {
  FakeMediaClock clock;
  host_.threeFrame("L", spec_, nullptr, 800, 600, 2, true);
  auto engine = host_.engines("L").at(0);
  auto box = [&] {
    std::lock_guard guard(engine->lock());
    return std::make_pair(engine->shared().wideBox, engine->shared().pixelK);
  };
  clock.advance(0.5);
  host_.threeFrame("L", spec_, nullptr, 400, 300, 1, true);
  EXPECT_EQ(box(), std::make_pair(QSizeF(800, 600), 2.0));
  clock.advance(1.1);
  host_.threeFrame("L", spec_, nullptr, 400, 300, 1, true);
  EXPECT_EQ(box(), std::make_pair(QSizeF(400, 300), 1.0));
  host_.threeFrame("L", spec_, nullptr, 1000, 700, 1, true);
  EXPECT_EQ(box().first, QSizeF(1000, 700));
}

TEST_F(ThreeHostTest, UnseenSlotsStopAndTheSweeperEndsWithTheLast) {
  FakeMediaClock clock;
  test::LogCapture log;
  host_.threeFrame("L", spec_, nullptr, 400, 300, 1, true);
  EXPECT_TRUE(host_.sweeping());
  std::weak_ptr<ThreeHost::Engine> swept;
  if (const auto engines = host_.engines("L"); !engines.empty()) swept = engines.front();
  ASSERT_FALSE(swept.expired());
  clock.advance(10);
  host_.queue().sync([] {});
  EXPECT_TRUE(host_.hasSlot("L"));
  clock.advance(4);  // 14 s without a request
  host_.queue().sync([] {});
  EXPECT_FALSE(host_.hasSlot("L"));
  EXPECT_FALSE(host_.sweeping());
  EXPECT_TRUE(log.contains("[3d] sahnede görünmeyen 1 3D durdu"));
  // A swept engine may still be drawing its last frame on its own thread;
  // the host's end waits for it, so none draws on while the process exits.
  host_.close();
  EXPECT_TRUE(swept.expired());
}

TEST_F(ThreeHostTest, AMissingItemIsNotRetriedForThirtySeconds) {
  FakeMediaClock clock;
  ThreeBox missing;
  missing.item = "kit:gone/nothing";
  EXPECT_FALSE(host_.threeFrame("X", missing, nullptr, 400, 300, 1, true));
  EXPECT_EQ(host_.problem("X"), localized("3D paketi bulunamadı (kaldırılmış olabilir)."));
  InteractionItem late = item_;
  late.id = missing.item;
  host_.registerDirect(late, QString::fromUtf8(kCube));
  clock.advance(29);
  host_.threeFrame("X", missing, nullptr, 400, 300, 1, true);
  EXPECT_FALSE(host_.hasSlot("X"));
  clock.advance(1.5);
  host_.threeFrame("X", missing, nullptr, 400, 300, 1, true);
  EXPECT_TRUE(host_.hasSlot("X"));
  EXPECT_FALSE(host_.problem("X"));
}

TEST_F(ThreeHostTest, ABrokenScriptIsReportedAndLeftStopped) {
  FakeMediaClock clock;
  InteractionItem broken = item_;
  broken.id = "test:broken";
  host_.registerDirect(broken, "function start() { throw new Error('kırık'); }");
  ThreeBox spec;
  spec.item = broken.id;
  host_.threeFrame("B", spec, nullptr, 400, 300, 1, true);
  settle(host_.engines("B").at(0));
  EXPECT_FALSE(host_.threeFrame("B", spec, nullptr, 400, 300, 1, true));
  EXPECT_FALSE(host_.hasSlot("B"));
  ASSERT_TRUE(host_.problem("B"));
  EXPECT_TRUE(host_.problem("B")->contains("kırık"));
  clock.advance(5);
  EXPECT_FALSE(host_.threeFrame("B", spec, nullptr, 400, 300, 1, true));
  EXPECT_FALSE(host_.hasSlot("B")) << "not restarted on every frame";
}

// The quit closes the host while render threads may still ask for 3D layers:
// what ran is stopped, and a later request, live or not, starts nothing.
TEST_F(ThreeHostTest, AClosedHostStopsItsEnginesAndStartsNoMore) {
  const std::shared_ptr<ThreeFrameSource> renderer = host_.frames();
  renderer->frame("L", spec_, {}, 400, 300, 1, 0, true);
  auto engine = host_.engines("L").at(0);
  host_.close();
  EXPECT_FALSE(host_.hasSlots());
  {
    std::lock_guard guard(engine->lock());
    EXPECT_TRUE(engine->shared().stopped);
  }
  EXPECT_FALSE(host_.threeFrame("L", spec_, nullptr, 400, 300, 1, true));
  EXPECT_FALSE(host_.threeFrame("M", spec_, nullptr, 400, 800, 1, true));
  EXPECT_FALSE(renderer->frame("L", spec_, {}, 400, 300, 1, 0, true));
  EXPECT_FALSE(host_.hasSlots()) << "a frame asked after the close started an engine";
  EXPECT_FALSE(host_.sweeping());
  // A renderer's hold on a host that has ended reaches nothing.
  std::shared_ptr<ThreeFrameSource> kept;
  {
    ThreeHost ended(library_);
    ended.registerDirect(item_, QString::fromUtf8(kCube));
    kept = ended.frames();
  }
  EXPECT_FALSE(kept->frame("L", spec_, {}, 400, 300, 1, 0, true));
}

TEST_F(ThreeHostTest, StillsAreRenderedOnceAndCached) {
  host_.setStills(true);
  auto first = host_.threeFrame("S", spec_, nullptr, 160, 90, 1, true);
  host_.setStills(false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->extent().width(), 160);
  EXPECT_FALSE(host_.hasSlot("S")) << "stills run no engine";
  // The same request again answers the cached picture without a script.
  host_.registerDirect(item_, "throw new Error('not run again');");
  host_.setStills(true);
  auto again = host_.threeFrame("S", spec_, nullptr, 160, 90, 1, true);
  host_.setStills(false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id(), first->id());
}

// A still plays the item against the simulated chat and draws its view's
// nodes over the 3D picture: the cube turns green with the first simulated
// message (0.4 s), and a white bar from view() covers the top left. The same
// run without the simulated chat keeps the cube red.
TEST_F(ThreeHostTest, StillsReplayTheSimulatedChatAndDrawTheNodes) {
  const QString source = QString::fromUtf8(kCube) +
                         "function view(box) { return {nodes: [{id: 'bar', type: 'rect', x: 0, y: 0, w: box.w * 0.25,"
                         " h: box.h * 0.2, fill: '#ffffff'}]}; }";
  InteractionItem item = item_;
  item.id = QStringLiteral("test:chatty");
  host_.registerDirect(item, source);
  ThreeBox spec;
  spec.item = item.id;
  const PictureRenderer renderer(WorkingSpace::srgb, 0);
  const RectF canvas(0, 0, 320, 180);
  const auto still = host_.still("S", spec, 320, 180, 1);
  ASSERT_TRUE(still);
  const QImage replayed = renderer.renderImage(*still, canvas);

  item.place = InteractionPlace{QStringLiteral("center"), 1, 1, 0};
  auto quiet = interaction::InteractionReplay::create(item, source, QStringLiteral("tr"), 42, {}, false);
  ASSERT_TRUE(quiet);
  quiet->advance(3.0, QSize(320, 180), std::nullopt);
  quiet->drawThree(1000000, 320, 180);
  const QImage silent = renderer.renderImage(quiet->composite(Picture(), false, 320, 180), canvas);
  ASSERT_FALSE(replayed.isNull());
  ASSERT_FALSE(silent.isNull());
  const QRgb middle = replayed.pixel(160, 100), middleSilent = silent.pixel(160, 100);
  EXPECT_GT(qGreen(middle), qRed(middle) + 60) << "the replayed chat reached message()";
  EXPECT_GT(qRed(middleSilent), qGreen(middleSilent) + 60) << "without chat the cube stays red";
  for (const QImage* image : {&replayed, &silent}) {
    const QRgb bar = image->pixel(20, 10);
    EXPECT_TRUE(qRed(bar) > 240 && qGreen(bar) > 240 && qBlue(bar) > 240) << "view()'s node over the picture";
    EXPECT_EQ(qAlpha(image->pixel(310, 170)), 0) << "outside the cube and the node nothing is drawn";
  }
  replayed.save(QStringLiteral(PELLAVO_SNAPSHOT_DIR "/three-still-replayed.png"));
}

}  // namespace
}  // namespace pellavo::three
