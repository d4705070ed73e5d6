// Three.js backgrounds drawn live by a real 3D host: a background document on
// disk plays behind the scene through the background player, moves, hears the
// program sound, and gives its slot back once nobody shows it.
#include "onair/three/ThreeHost.h"

#include "kits/background/KitBackgroundPlayer.h"
#include "kits/background/KitBackgroundThreeDraw.h"
#include "kits/interactions/InteractionScript.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "platform/MediaClock.h"
#include "engine/frames/SharedCI.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>

namespace pellavo::three {
namespace {

// The script reports back through S.save, which saved() reads on the engine's queue: `base` once
// from start(), `level` on each frame that has S.audio. MeshBasicMaterial ignores lights, so the
// cube shows its plain colour with no lamp in the scene.
const char* const kSpin = R"JS(
  var mat = new THREE.MeshBasicMaterial({ color: 0xffffff });
  var cube = new THREE.Mesh(new THREE.BoxGeometry(2.5, 2.5, 2.5), mat);
  S.scene.add(cube);
  function start(s) { mat.color.set(s.accent); S.save('base', s.base); }
  function frame(t) {
    cube.rotation.y = t * 2.0;
    cube.rotation.x = t * 1.3;
    if (S.audio) S.save('level', S.audio.level);
  }
)JS";

// The same colours as the document written in SetUp: 16, 32, 96 is #102060 and 255, 123, 44 is
// #FF7B2C. isGround() repeats the base as bytes, so the three places must change together.
constexpr RGBA kBase{16.0 / 255, 32.0 / 255, 96.0 / 255, 1};
constexpr RGBA kAccent{1, 123.0 / 255, 44.0 / 255, 1};

// Copies row by row, since a QImage pads its lines to its own stride, which need not match the
// buffer's. Without a buffer the result is a null image, which callers check before reading
// pixels.
QImage imageOf(const Picture& picture, const RectF& rect) {
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  const auto buffer = renderer->renderBuffer(picture, rect);
  if (!buffer) return {};
  QImage image(buffer->width(), buffer->height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < buffer->height(); ++y) std::memcpy(image.scanLine(y), buffer->row(y), buffer->width() * 4);
  return image;
}

// Three steps of slack per channel absorb rounding in the colour conversion; the accent, 255, 123,
// 44, stays far outside. Alpha is not looked at.
bool isGround(QRgb p) {
  return std::abs(qRed(p) - 16) <= 3 && std::abs(qGreen(p) - 32) <= 3 && std::abs(qBlue(p) - 96) <= 3;
}

class ThreeBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set ahead of the skip below: TearDown runs after a skipped SetUp too and unsets it.
    qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit());
    if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
    // A package folder as kits keep it: the document beside an assets folder.
    const QDir package(root_.path() + "/pkg");
    ASSERT_TRUE(QDir().mkpath(package.filePath("backgrounds")) && QDir().mkpath(package.filePath("assets")));
    write(package.filePath("assets/spin.js"), kSpin);
    write(package.filePath("backgrounds/spin.json"),
          R"({"kit": 1, "type": "background", "name": "Spin", "note": "A cube that turns",
              "three": {"asset": "spin.js"}, "colors": {"base": "#102060", "accent": "#FF7B2C"}})");
    KitBackgroundItem::clearLoadCache();
    item_ = KitBackgroundItem::loadPath(package.filePath("backgrounds/spin.json"));
    ASSERT_TRUE(item_ && item_->three && item_->threeSource);
    // The empty deleter keeps the player from deleting host_, a plain member. player_ is declared
    // after host_ and so is destroyed before it.
    player_.threeSource = std::shared_ptr<ThreeFrameSource>(&host_, [](ThreeFrameSource*) {});
    link_.registerItem = [this](const KitBackgroundThree& three, const QString& source) {
      host_.registerBackground(three, source);
    };
    player_.threeHost = &link_;
    // Built from the same colours request() passes; with others the player would ask under another
    // key and engine() would find no slot.
    key_ = kitBackgroundThreeKey(item_->three->id, kBase, kAccent, kitBackgroundThreeValues({}, kBase, kAccent));
  }
  void TearDown() override {
    host_.stopAll();
    qunsetenv("PELLAVO_KIT_ROOT");
  }
  // Returns void because ASSERT_TRUE needs it. A failed open leaves only this function, so SetUp
  // goes on to its own check of the loaded item.
  static void write(const QString& path, const char* text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  KitBackgroundPlayer::Request request(double time) const {
    KitBackgroundPlayer::Request r;
    r.rect = RectF(0, 0, 480, 270);
    r.time = time;
    r.base = kBase;
    r.accent = kAccent;
    // 0.5 is exact in a float, so the level the script saves reads back as 0.5 with no stray
    // digits.
    r.level = 0.5f;
    r.bands = {0.25f, 0.5f, 0.75f, 1};
    return r;
  }
  // Null while the key has no slot, as after a sweep or a failed start, so callers have to allow
  // for it.
  std::shared_ptr<ThreeHost::Engine> engine() {
    auto all = host_.engines(key_);
    return all.empty() ? nullptr : all.front();
  }
  // The queue runs its jobs in order, so an empty synchronous one returns once everything posted
  // earlier has run.
  static void settle(const std::shared_ptr<ThreeHost::Engine>& e) {
    if (e) e->queue().sync([] {});
  }
  // Asks until the host has a frame that is not the bare ground; pictures come
  // one request behind.
  std::optional<QImage> drawnFrame(double time) {
    // Settling after each request lets the engine work it off before the next one collects the
    // result. The limit of 300 tries turns a scene that never draws into nullopt instead of a
    // hang.
    for (int i = 0; i < 300; ++i) {
      const auto picture = player_.render(*item_, request(time));
      settle(engine());
      if (!picture) continue;
      QImage image = imageOf(*picture, request(time).rect);
      if (!image.isNull() && !isGround(image.pixel(240, 135))) return image;
    }
    return std::nullopt;
  }
  std::optional<QString> saved(const QString& key) {
    std::optional<QString> out;
    auto e = engine();
    if (!e) return out;
    // The job writes to the local `out` by reference, so settle() must come before the return.
    // `out` stays empty if the script has no 3D layer or never saved the key.
    e->post([&](interaction::InteractionScript& s) {
      if (s.three) out = s.three->store().get(key);
    });
    settle(e);
    return out;
  }

  QTemporaryDir root_;
  std::optional<KitBackgroundItem> item_;
  interaction::InteractionLibrary library_{root_.path() + "/Packages"};  // nothing installed
  ThreeHost host_{library_};
  KitBackgroundThreeHost link_;
  KitBackgroundPlayer player_;
  QString key_;
};

TEST_F(ThreeBackgroundTest, PlaysLiveOverItsGroundAndMoves) {
  const auto first = drawnFrame(0);
  ASSERT_TRUE(first) << "the host never drew the background: " << host_.problem(key_).value_or("").toStdString();
  ASSERT_EQ(first->size(), QSize(480, 270));
  EXPECT_TRUE(isGround(first->pixel(3, 3))) << "the ground colour around the scene";
  // The accent the background hands the script paints the cube.
  const QRgb middle = first->pixel(240, 135);
  // The accent has red 255 over blue 44, the ground red 16 under blue 96, so this comparison tells
  // the two apart.
  EXPECT_GT(qRed(middle), qBlue(middle)) << "the cube in the accent colour";
  // The store answers JSON text: a string keeps its quotes, while the number below has none.
  EXPECT_EQ(saved("base"), QStringLiteral("\"#102060\""));
  EXPECT_EQ(saved("level"), QStringLiteral("0.5")) << "the program sound reaches the script";

  // The scene runs on its own clock: later frames show the cube turned.
  std::optional<QImage> later;
  for (int i = 0; i < 300 && !later; ++i) {
    if (auto next = drawnFrame(1); next && *next != *first) later = next;
  }
  EXPECT_TRUE(later) << "the picture changes over time";
  // Away from the origin the frame fills the rectangle, the scene centred in it.
  KitBackgroundPlayer::Request moved = request(1);
  moved.rect = RectF(100, 50, 480, 270);
  const auto placed = player_.render(*item_, moved);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->extent(), moved.rect);
  // Given the moved rectangle, the image still counts pixels from its corner: pixel 240, 135 is
  // the point 340, 185.
  const QImage image = imageOf(*placed, moved.rect);
  EXPECT_FALSE(isGround(image.pixel(240, 135))) << "the scene in the middle of the moved rectangle";
  EXPECT_TRUE(isGround(image.pixel(3, 3)));
  EXPECT_EQ(host_.slotCount(), 1) << "one engine for the background, however often it is drawn";
}

TEST_F(ThreeBackgroundTest, ColoursAndValuesChooseTheEngine) {
  // 0.5 × 255 = 127.5 is cut to 127, hex 7F, not rounded up to 80.
  EXPECT_EQ(threeColorText(RGBA{1, 0.5, 0, 1}), QStringLiteral("#FF7F00"));
  const QVariantMap a{{"speed", 2.0}, {"glow", true}, {"mode", "calm"}};
  QVariantMap b;
  b.insert("mode", "calm");
  b.insert("glow", true);
  b.insert("speed", 2.0);
  const auto keyOf = [](const QVariantMap& values, const RGBA& base) {
    return kitBackgroundThreeKey("bg3d:x", base, kAccent, kitBackgroundThreeValues(values, base, kAccent));
  };
  EXPECT_EQ(keyOf(a, kBase), keyOf(b, kBase)) << "the order values were set in does not matter";
  QVariantMap c = a;
  c.insert("speed", 3.0);
  EXPECT_NE(keyOf(c, kBase), keyOf(a, kBase));
  EXPECT_NE(keyOf(a, RGBA{0, 0, 0, 1}), keyOf(a, kBase));
  // The two colours join the item's own values as text, which is how the script gets s.base and
  // s.accent.
  const KitValues values = kitBackgroundThreeValues(a, kBase, kAccent);
  EXPECT_EQ(values.value("glow"), KitValue::flag(true));
  EXPECT_EQ(values.value("speed"), KitValue::number(2));
  EXPECT_EQ(values.value("base"), KitValue::text("#102060"));
  EXPECT_EQ(values.value("accent"), KitValue::text("#FF7B2C"));
}

TEST_F(ThreeBackgroundTest, AnUnseenBackgroundGivesItsSlotBack) {
  // Made before the first request, so the slot's last use is stamped in fake time.
  FakeMediaClock clock;
  player_.render(*item_, request(0));
  ASSERT_TRUE(host_.hasSlot(key_)) << "the first frame starts the background's engine";
  settle(engine());
  // The 12 s idle limit plus one 2 s sweep interval, so a sweep falls due with the slot already
  // idle.
  clock.advance(14);  // nobody drew the background since
  // Sweeps run on the host's queue, so this waits for the one the clock set off.
  host_.queue().sync([] {});
  EXPECT_FALSE(host_.hasSlot(key_));
  EXPECT_FALSE(host_.sweeping());
  // Shown again: a fresh engine.
  player_.render(*item_, request(14));
  EXPECT_TRUE(host_.hasSlot(key_));
}

TEST_F(ThreeBackgroundTest, ABrokenSceneIsNotRestartedEveryFrame) {
  FakeMediaClock clock;
  // key_ still fits, as it is made from the id, the colours and the values, not from the source.
  item_->threeSource = QStringLiteral("function start() { throw new Error('no scene'); }");
  // The first request starts the engine and settle() lets start() throw; the later rounds meet the
  // remembered failure.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(player_.render(*item_, request(0))) << "no picture: the caller draws the ground";
    settle(engine());
  }
  const auto problem = host_.problem(key_);
  ASSERT_TRUE(problem) << "the script's failure is remembered for the background";
  EXPECT_TRUE(problem->contains("no scene")) << problem->toStdString();
  EXPECT_FALSE(host_.hasSlot(key_)) << "the broken engine is stopped";
  clock.advance(10);
  EXPECT_FALSE(player_.render(*item_, request(10)));
  EXPECT_FALSE(host_.hasSlot(key_)) << "no retry within 30 s";
}

}  // namespace
}  // namespace pellavo::three
