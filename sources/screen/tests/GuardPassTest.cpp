// The guard's pass rules and the guard itself, over a stand-in recogniser
// that reads what the test says is on the picture.

#include "sources/screen/guard/SecretGuard.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "sources/screen/tests/ScannerLines.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QFile>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <set>
#include <thread>

#include <unistd.h>

namespace pellavo {
namespace {

TEST(GuardRules, ChangedBands) {
  auto rows = [](std::initializer_list<int> dirty) {
    std::vector<bool> r(20, false);
    for (int i : dirty) r[static_cast<size_t>(i)] = true;
    return r;
  };
  using Bands = std::vector<std::pair<int, int>>;
  EXPECT_EQ(changedBands(rows({})), Bands{});
  EXPECT_EQ(changedBands(rows({3, 5})), (Bands{{3, 5}}));
  EXPECT_EQ(changedBands(rows({3, 6})), (Bands{{3, 3}, {6, 6}}));
  EXPECT_EQ(changedBands(rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})), (Bands{{0, 9}}));         // 10 of 20
  EXPECT_EQ(changedBands(rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 19})), (Bands{{0, 19}}));   // 11 of 20
  // A picture of two tile rows where only row 1 changed: 1 × 100 < 2 × 55.
  EXPECT_EQ(changedBands({false, true}), (Bands{{1, 1}}));
}

TEST(GuardRules, PaddingAndCells) {
  const RectF mask = paddedMask(RectF(100, 100, 50, 20), 640, 360);
  EXPECT_EQ(mask, RectF(93, 97, 64, 26));
  EXPECT_DOUBLE_EQ(maskCell(mask), 0.85 * 26);
  EXPECT_DOUBLE_EQ(maskRadius(mask), 0.28 * 26);
  EXPECT_EQ(paddedMask(RectF(2, 1, 10, 4), 640, 360), RectF(0, 0, 18, 8));  // clipped at the corner
  EXPECT_NEAR(windowCell(RectF(0, 0, 1920, 1080)), 1080.0 / 26, 1e-12);
  EXPECT_EQ(windowCell(RectF(0, 0, 640, 360)), 28);
}

TEST(GuardRules, LogLine) {
  const std::vector<GuardMask> masks{{RectF(), QStringLiteral("rastgele")},
                                     {RectF(), QStringLiteral("bilinen")},
                                     {RectF(), QStringLiteral("rastgele")}};
  EXPECT_EQ(guardLogLine(masks, 1, 48.2, 2880, 1800),
            QStringLiteral("[koruma] 4 gizli bilgi maskeleniyor (bilinen 1, rastgele 2) · 1 pencere · 48 ms · 2880×1800"));
  EXPECT_EQ(guardLogLine({}, 0, 12.4, 640, 360), QStringLiteral("[koruma] 0 gizli bilgi maskeleniyor · 12 ms · 640×360"));
}

// A picture with a pattern that blurring visibly changes.
PixelBufferRef stripes(int seed, int w = 640, int h = 360) {
  PixelBufferRef b = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = ((x / 4 + y / 4 + seed) % 2) ? 0xFFE0E0E0u : 0xFF202020u;
      std::memcpy(b->row(y) + x * 4, &v, 4);
    }
  b->setOpaque(true);
  return b;
}

void paint(const PixelBufferRef& b, int x0, int y0, int x1, int y1, uint32_t v) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) std::memcpy(b->row(y) + x * 4, &v, 4);
}

// A dark picture with a striped "text line" at x 64 … 320, plane y 180 … 198,
// and a striped strip along the top.
PixelBufferRef textPicture() {
  PixelBufferRef b = PixelBuffer::make(640, 360, PixelFormat::bgra);
  paint(b, 0, 0, 640, 360, 0xFF202020u);
  const PixelBufferRef s = stripes(0);
  for (int y = 0; y < 360; ++y) {
    if (y < 20) std::memcpy(b->row(y), s->row(y), 640 * 4);
    if (y >= 162 && y < 180) std::memcpy(b->row(y) + 64 * 4, s->row(y) + 64 * 4, 256 * 4);
  }
  b->setOpaque(true);
  return b;
}

// Sum of absolute differences between neighbouring pixels of one row: large
// for sharp stripes, small once blurred.
int sharpness(const PixelBufferRef& b, int y) {
  int sum = 0;
  for (int x = 1; x < b->width(); ++x) sum += std::abs(b->row(y)[x * 4] - b->row(y)[(x - 1) * 4]);
  return sum;
}

// The guard over a private store, settings file and keychain, with a
// recogniser that the test drives.
struct GuardWorld {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
  FrameStore store;
  std::map<QString, QString> keychain;
  std::mutex lock;
  std::condition_variable wake;
  bool holdRecognition = false;  // recognitions wait while set
  size_t entered = 0;  // recognitions begun, warm-up included
  std::set<pid_t> recognisers;  // the threads that recognised, warm-up included
  std::vector<PixelBufferRef> read;  // frames handed to recognition, blank warm-up pictures excluded
  std::vector<SecretScanner::Line> lines;  // what every recognition returns
  std::vector<std::optional<RectF>> regions;  // the region of each recognition of `read`
  std::unique_ptr<SecretGuard> guard;

  void make() {
    SecretGuard::Services s;
    s.defaults = &defaults;
    s.store = &store;
    s.keychain = [this](const QString& account) -> std::optional<QString> {
      auto it = keychain.find(account);
      if (it == keychain.end()) return std::nullopt;
      return it->second;
    };
    s.recognize = [this](const PixelBufferRef& frame, std::optional<RectF> region) {
      std::unique_lock hold(lock);
      ++entered;
      recognisers.insert(gettid());
      wake.wait(hold, [this] { return !holdRecognition; });
      if (frame->width() != 640 || frame->row(0)[3] != 0) {
        read.push_back(frame);
        regions.push_back(region);
      }
      return lines;
    };
    s.secretAccounts = {QStringLiteral("youtube.streamKey"), QStringLiteral("twitch.streamKey")};
    guard = std::make_unique<SecretGuard>(std::move(s));
  }
  void hold(bool on) {
    {
      std::lock_guard l(lock);
      holdRecognition = on;
    }
    wake.notify_all();
  }
  // How many of the threads that recognised are still running.
  int recognisersRunning() {
    std::lock_guard l(lock);
    return static_cast<int>(std::count_if(recognisers.begin(), recognisers.end(), [](pid_t tid) {
      return QFile::exists(QStringLiteral("/proc/self/task/%1").arg(tid));
    }));
  }
  size_t enteredCount() {
    std::lock_guard l(lock);
    return entered;
  }
  size_t readCount() {
    std::lock_guard l(lock);
    return read.size();
  }
  PixelBufferRef stored(const QString& id) {
    auto f = store.latest(id);
    return f ? f->buffer : nullptr;
  }
  bool busy(const QString& id) {
    std::lock_guard hold(guard->lock);
    return guard->sources[id]->busy;
  }
  // Returns once the source's queue did what was due, timers included.
  void settle(const QString& id) {
    SerialQueue* queue = nullptr;
    {
      std::lock_guard hold(guard->lock);
      queue = guard->sources[id]->queue.get();
    }
    if (queue) queue->sync([] {});
  }
  ~GuardWorld() {
    hold(false);
    guard.reset();
  }
};

TEST(SecretGuard, StartsOnAndStrictAndKnowsStoredSecrets) {
  GuardWorld w;
  w.keychain[QStringLiteral("youtube.streamKey")] = QStringLiteral("abcd-Efgh-1234");
  w.keychain[QStringLiteral("twitch.streamKey")] = QStringLiteral("short12");  // 7 characters: not hidden
  w.make();
  std::lock_guard hold(w.guard->lock);
  EXPECT_TRUE(w.guard->on);
  EXPECT_TRUE(w.guard->hard);
  EXPECT_EQ(w.guard->known, QStringList{QStringLiteral("abcdefgh1234")});
  EXPECT_EQ(w.guard->generation, 1);
  EXPECT_EQ(w.guard->status(), (std::pair<int, std::optional<double>>{0, std::nullopt}));
}

TEST(SecretGuard, WordsKeepFourOrMoreCharacters) {
  GuardWorld w;
  w.make();
  w.guard->setWords({QStringLiteral("  ab "), QStringLiteral(" ornek musteri\n")});
  {
    std::lock_guard hold(w.guard->lock);
    EXPECT_EQ(w.guard->list, QStringList{QStringLiteral("ornek musteri")});
    EXPECT_EQ(w.guard->known, QStringList{QStringLiteral("0rnekmuster1")});
  }
  EXPECT_EQ(w.defaults.stringList(QStringLiteral("secretGuard.words")), QStringList{QStringLiteral("ornek musteri")});
}

TEST(SecretGuard, OffStoresTheFrameAtOnce) {
  GuardWorld w;
  (void)w.defaults.set(QStringLiteral("secretGuard.enabled"), false);
  w.make();
  const PixelBufferRef frame = stripes(0);
  w.guard->submit(QStringLiteral("screen:A"), frame);
  EXPECT_EQ(w.stored(QStringLiteral("screen:A")), frame);
  EXPECT_EQ(w.readCount(), 0u);
}

TEST(SecretGuard, BlurredUntilWarmThenAnalysed) {
  GuardWorld w;
  w.make();
  w.hold(true);  // the warm-up's recognition waits
  const PixelBufferRef frame = stripes(0);
  const QString id = QStringLiteral("screen:A");
  w.guard->submit(id, frame);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) != nullptr; }));
  const PixelBufferRef blurred = w.stored(id);
  EXPECT_NE(blurred, frame);
  EXPECT_LT(sharpness(blurred, 180) * 4, sharpness(frame, 180));
  w.hold(false);
  // The warm-up's end submits the last frame again; nothing secret on it, so it is stored as it is.
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) == frame; }));
  EXPECT_EQ(w.readCount(), 1u);
}

TEST(SecretGuard, OnlyTheNewestOfTheFramesThatWaitedIsAnalysed) {
  GuardWorld w;
  w.make();
  const QString id = QStringLiteral("screen:A");
  // Warm first.
  w.guard->submit(id, stripes(0));
  ASSERT_TRUE(test::waitUntil([&] { return w.readCount() == 1; }));
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) && w.stored(id)->row(0)[0] == stripes(0)->row(0)[0]; }));
  w.hold(true);
  w.guard->submit(id, stripes(1));
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard hold(w.guard->lock);
    return w.guard->sources[id]->pending == nullptr;  // taken by the running pass
  }));
  std::vector<PixelBufferRef> frames;
  for (int i = 0; i < 10; ++i) {
    frames.push_back(stripes(i % 2 ? 0 : 1));
    w.guard->submit(id, frames.back());
  }
  w.hold(false);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) == frames.back(); }));
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard hold(w.guard->lock);
    return !w.guard->sources[id]->busy;
  }));
  std::lock_guard hold(w.lock);
  ASSERT_EQ(w.read.size(), 3u);
  EXPECT_EQ(w.read[2], frames.back());
}

// A screen whose "video" (a block at x 400 … 560, y 40 … 120) shows picture
// `n`, with a striped secret line 256 × 18 pixels at x 64 and `secretTop`
// pixels from the top (none when negative).
PixelBufferRef playingScreen(int n, int secretTop) {
  PixelBufferRef b = PixelBuffer::make(640, 360, PixelFormat::bgra);
  paint(b, 0, 0, 640, 360, 0xFF202020u);
  paint(b, 400, 40, 560, 120, 0xFF000000u | static_cast<uint32_t>(n * 37 % 256) << 8 | 0x40u);
  const PixelBufferRef s = stripes(0);
  if (secretTop >= 0)
    for (int y = secretTop; y < secretTop + 18; ++y) std::memcpy(b->row(y) + 64 * 4, s->row(y) + 64 * 4, 256 * 4);
  b->setOpaque(true);
  return b;
}

// The secret line of `playingScreen`, as the recogniser reads it.
SecretScanner::Line secretLine(int secretTop) {
  return test::monoLine(QStringLiteral("ghp_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123"), 0.1, 1 - (secretTop + 18) / 360.0, 0.01,
                        0.05);
}

// The pixel probe: the stripes of a secret line whose top is `secretTop`
// are gone from the picture (blurred to less than a quarter of their edges).
bool secretHidden(const PixelBufferRef& picture, int secretTop) {
  const int y = secretTop + 9;
  int edges = 0;
  for (int x = 65; x < 320; ++x) edges += std::abs(picture->row(y)[x * 4] - picture->row(y)[(x - 1) * 4]);
  return edges * 4 < sharpness(stripes(0), y) * 256 / 640;
}

// What the store was handed for one source: how many pictures, and the
// newest (only the newest is kept: the guard's pool has few pictures).
class Delivered {
 public:
  Delivered(FrameStore& store, const QString& id) : store_(store), id_(id) {
    store_.watch(id_, [this](const PixelBufferRef& b, double) {
      std::lock_guard l(lock_);
      ++count_;
      last_ = b;
    });
  }
  ~Delivered() {
    store_.unwatch(id_);
    std::lock_guard l(lock_);
    last_.reset();
  }
  size_t count() {
    std::lock_guard l(lock_);
    return count_;
  }
  PixelBufferRef last() {
    std::lock_guard l(lock_);
    return last_;
  }

 private:
  FrameStore& store_;
  const QString id_;
  std::mutex lock_;
  size_t count_ = 0;
  PixelBufferRef last_;
};

// Warm, with a secret at line 162 read and masked by a pass of its own.
bool warmWithTheSecretRead(GuardWorld& w, const QString& id) {
  w.lines = {secretLine(162)};
  w.guard->submit(id, playingScreen(0, 162));
  if (!test::waitUntil([&] { return w.readCount() >= 1 && !w.busy(id) && w.stored(id); })) return false;
  w.guard->submit(id, playingScreen(1, 162));  // read after the warm-up's own pass
  return test::waitUntil([&] { return w.readCount() >= 2 && !w.busy(id); });
}

// The next pass takes picture 2 and is held mid-read; what follows is drawn
// between passes.
bool holdAPass(GuardWorld& w, const QString& id) {
  w.hold(true);
  w.guard->submit(id, playingScreen(2, 162));
  return test::waitUntil([&] {
    std::lock_guard hold(w.guard->lock);
    return w.guard->sources[id]->pending == nullptr;  // taken by the pass, which waits
  });
}

// A pass that reads longer than a picture stays fresh: the picture on air
// is held fresh while the screen's new one is on its way through the guard,
// so the shared screen does not blank on a loaded machine.
TEST(SecretGuard, ThePictureOnAirStaysFreshWhileTheNextIsRead) {
  FakeMediaClock clock;
  GuardWorld w;
  w.make();
  const QString id = QStringLiteral("screen:A");
  ASSERT_TRUE(warmWithTheSecretRead(w, id));
  const PixelBufferRef onAir = w.stored(id);
  clock.advance(1.0);
  ASSERT_TRUE(holdAPass(w, id));
  clock.advance(1.0);
  EXPECT_EQ(w.store.fresh(id, 1.5), onAir);
  w.hold(false);
  ASSERT_TRUE(test::waitUntil([&] { return !w.busy(id); }));

  // A picture shown while the guard was off is not the guard's: turned on
  // again, the guard does not keep it on air unread while its pass runs.
  w.guard->setEnabled(false);
  const PixelBufferRef unread = playingScreen(3, 162);
  w.guard->submit(id, unread);
  ASSERT_EQ(w.stored(id), unread);
  w.hold(true);
  w.guard->setEnabled(true);
  w.guard->submit(id, playingScreen(4, 162));
  clock.advance(2.0);
  w.guard->submit(id, playingScreen(5, 162));
  EXPECT_EQ(w.store.fresh(id, 1.5), nullptr);
  w.hold(false);
}

// While a slow pass runs, and while the guard rests after it, the screen
// keeps reaching the store picture by picture with the last pass's masks
// following it: a secret that moves under its mask stays hidden (the mask
// widens over the tiles that changed), the video beside it plays, and no
// unread region under a mask is ever shown. The next pass begins only after
// a rest as long as the last one ran, at most two seconds, and clears the
// mask once the secret is gone.
TEST(SecretGuard, PicturesFlowDuringAPassWithTheMasksFollowing) {
  FakeMediaClock clock;
  GuardWorld w;
  w.make();
  const QString id = QStringLiteral("screen:A");
  Delivered delivered(w.store, id);
  auto putCount = [&] { return delivered.count(); };
  auto lastPut = [&] { return delivered.last(); };
  // Warm, with the secret read and masked.
  ASSERT_TRUE(warmWithTheSecretRead(w, id));
  ASSERT_TRUE(secretHidden(w.stored(id), 162));

  const size_t reads = w.readCount();
  ASSERT_TRUE(holdAPass(w, id));
  clock.advance(5.0);  // the pass takes five seconds
  // The video plays and the secret moves down two pixels a picture.
  int top = 162;
  for (int n = 3; n < 13; ++n) {
    SCOPED_TRACE(n);
    top += 2;
    const PixelBufferRef frame = playingScreen(n, top);
    const size_t before = putCount();
    w.guard->submit(id, frame);
    ASSERT_TRUE(test::waitUntil([&] { return putCount() > before; }));
    const PixelBufferRef shown = lastPut();
    EXPECT_TRUE(secretHidden(shown, top));
    EXPECT_EQ(std::memcmp(shown->row(80) + 480 * 4, frame->row(80) + 480 * 4, 4), 0);  // the video as it is now
  }
  EXPECT_EQ(w.readCount(), reads);  // the pass still reads

  // The pass ends; the newest picture is drawn again with its masks, which
  // the recogniser now finds where the secret is.
  w.lines = {secretLine(top)};
  const size_t before = putCount();
  w.hold(false);
  ASSERT_TRUE(test::waitUntil([&] { return putCount() > before; }));
  w.settle(id);
  EXPECT_TRUE(secretHidden(lastPut(), top));

  // Resting two seconds: pictures still flow, nothing is read.
  const size_t resting = putCount();
  w.guard->submit(id, playingScreen(13, top));
  ASSERT_TRUE(test::waitUntil([&] { return putCount() > resting; }));
  EXPECT_TRUE(secretHidden(lastPut(), top));
  clock.advance(1.9);
  w.settle(id);
  EXPECT_EQ(w.readCount(), reads + 1);

  // The secret goes; the mask stays over its changed region until the next
  // pass reads it and finds nothing.
  w.lines.clear();
  const PixelBufferRef gone = playingScreen(14, -1);
  w.guard->submit(id, gone);
  ASSERT_TRUE(test::waitUntil([&] { return putCount() > resting + 1; }));
  EXPECT_NE(lastPut(), gone);
  clock.advance(0.2);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) == gone; }));
  EXPECT_EQ(w.readCount(), reads + 2);
}

// A mask grown between passes stays grown until the next pass, even when the
// pixels under it change back: what moved out from under it may still be
// beside it. Here the secret's line flickers (a cursor) while a copy of the
// secret appears just below it.
TEST(SecretGuard, AGrownMaskStaysGrownUntilTheNextPass) {
  FakeMediaClock clock;
  GuardWorld w;
  w.make();
  const QString id = QStringLiteral("screen:A");
  Delivered delivered(w.store, id);
  auto shownFor = [&](const PixelBufferRef& frame) {
    const size_t before = delivered.count();
    w.guard->submit(id, frame);
    EXPECT_TRUE(test::waitUntil([&] { return delivered.count() > before; }));
    return delivered.last();
  };
  ASSERT_TRUE(warmWithTheSecretRead(w, id));
  ASSERT_TRUE(holdAPass(w, id));

  const PixelBufferRef stripe = stripes(0);
  auto withCopy = [&](int n, bool cursor) {
    PixelBufferRef b = playingScreen(n, 162);
    for (int y = 190; y < 208; ++y) std::memcpy(b->row(y) + 64 * 4, stripe->row(y) + 64 * 4, 256 * 4);
    if (cursor) paint(b, 150, 165, 154, 177, 0xFFFFFFFFu);
    return b;
  };
  EXPECT_TRUE(secretHidden(shownFor(withCopy(3, true)), 190));
  // The cursor blinks off: the line is as the pass read it, the copy is not.
  EXPECT_TRUE(secretHidden(shownFor(withCopy(4, false)), 190));
  EXPECT_TRUE(secretHidden(shownFor(withCopy(5, true)), 190));
  const PixelBufferRef plain = shownFor(withCopy(6, false));
  EXPECT_TRUE(secretHidden(plain, 190));
  EXPECT_TRUE(secretHidden(plain, 162));
  w.hold(false);
  w.settle(id);
}

// Only what changed is read again: the changed tiles' columns, widened over
// the lines known there; the lines elsewhere stay as they were read.
TEST(SecretGuard, OnlyChangedRegionsAreReadAgain) {
  GuardWorld w;
  w.make();
  const SecretScanner::Line line = test::monoLine(QStringLiteral("ghp_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123"), 0.1, 0.5, 0.01, 0.05);
  w.lines = {line};
  SecretGuard::Source source;
  const PixelBufferRef first = textPicture();
  (void)w.guard->process(source, first, false);
  ASSERT_EQ(w.regions.size(), 1u);
  EXPECT_FALSE(w.regions[0]);  // the first picture whole
  w.lines.clear();

  const struct {
    const char* what;
    QRect changed;  // pixels, from the top
    double left, right;  // the region read must reach over these
    double widest;
  } cases[] = {
      {"a tile away from the text", {520, 300, 20, 10}, 0.8, 0.9, 0.3},
      {"a tile at the end of the known line", {280, 170, 20, 6}, 0.1, 0.5, 0.6},
  };
  std::vector<QRect> painted;  // each picture is the one before with one more change
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    painted.push_back(c.changed);
    const PixelBufferRef changed = textPicture();
    for (const QRect& r : painted) paint(changed, r.left(), r.top(), r.right() + 1, r.bottom() + 1, 0xFF00FF00u);
    (void)w.guard->process(source, changed, false);
    ASSERT_TRUE(w.regions.back());
    const RectF read = *w.regions.back();
    EXPECT_LE(read.minX(), c.left);
    EXPECT_GE(read.maxX(), c.right);
    EXPECT_LE(read.width(), c.widest + 1e-9);
    // The known line is kept where it was not read, and where it was read anew it is what the recogniser says.
    ASSERT_EQ(source.lines.size(), &c == &cases[0] ? 1u : 0u);
  }
}

TEST(SecretGuard, EverySettingRescans) {
  GuardWorld w;
  w.make();
  const QString id = QStringLiteral("screen:A");
  const PixelBufferRef frame = stripes(0);
  std::atomic<int> puts{0};
  w.store.watch(id, [&](const PixelBufferRef&, double) { ++puts; });
  int changes = 0;
  QObject::connect(w.guard.get(), &SecretGuard::changed, [&] { ++changes; });
  w.guard->submit(id, frame);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) == frame && changes >= 1; }));
  const struct {
    const char* name;
    std::function<void()> change;
  } settings[] = {
      {"strict", [&] { w.guard->setStrict(false); }},
      {"words", [&] { w.guard->setWords({QStringLiteral("gizli-musteri")}); }},
      {"blur all", [&] { w.guard->setBlurAll(true); }},
      {"blur all off", [&] { w.guard->setBlurAll(false); }},
      {"off", [&] { w.guard->setEnabled(false); }},
  };
  for (const auto& s : settings) {
    const int before = puts;
    const int changesBefore = changes;
    s.change();
    EXPECT_TRUE(test::waitUntil([&] { return puts > before && changes > changesBefore; })) << s.name;
  }
  // Guard off: stored unchanged; blur-all while off still blurs.
  EXPECT_EQ(w.stored(id), frame);
  w.guard->setBlurAll(true);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) != frame && w.stored(id) != nullptr; }));
  EXPECT_LT(sharpness(w.stored(id), 100) * 4, sharpness(frame, 100));
  EXPECT_FALSE(w.defaults.boolean(QStringLiteral("secretGuard.strict")).value_or(true));
}

// The hidden areas are drawn from the frame with its edges repeated: a
// blurred plain frame is evenly darkened up to its corners, with no dark
// rim from a transparent outside.
TEST(SecretGuard, BlurredAreasReachTheFrameEdgesEvenly) {
  GuardWorld w;
  w.make();
  w.hold(true);
  const PixelBufferRef frame = PixelBuffer::make(640, 360, PixelFormat::bgra);
  paint(frame, 0, 0, 640, 360, 0xFF808080u);
  frame->setOpaque(true);
  const QString id = QStringLiteral("screen:edge");
  w.guard->submit(id, frame);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) != nullptr; }));
  const PixelBufferRef blurred = w.stored(id);
  // 128 × 0.82 + 0.06 × 255 and, for blue, + 0.07 × 255.
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 359}, {639, 359}, {320, 180}, {0, 180}}) {
    const uint8_t* p = blurred->row(y) + x * 4;
    EXPECT_NEAR(p[0], 123, 2) << x << ", " << y;
    EXPECT_NEAR(p[1], 120, 2) << x << ", " << y;
    EXPECT_NEAR(p[2], 120, 2) << x << ", " << y;
    EXPECT_EQ(p[3], 255) << x << ", " << y;
  }
  w.hold(false);
}

TEST(SecretGuard, KeptMasksGoWhenTheirPixelsChange) {
  GuardWorld w;
  w.make();
  // A token line across the middle of a 640 × 360 picture (y 0.5 … 0.55).
  w.lines = {test::monoLine(QStringLiteral("ghp_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123"), 0.1, 0.5, 0.01, 0.05)};
  SecretGuard::Source source;
  const PixelBufferRef first = textPicture();
  const PixelBufferRef out = w.guard->process(source, first, false);
  ASSERT_EQ(source.masks.size(), 1u);
  const RectF mask = source.masks[0].rect;
  EXPECT_EQ(mask, RectF(57, 177, 270, 24));  // padded by 6.3 and 3 pixels, not widened over blank ground
  EXPECT_EQ(source.masks[0].kind, QStringLiteral("github"));
  EXPECT_NE(out, first);
  // Inside the mask the stripes are gone; far from it they stay.
  EXPECT_LT(sharpness(out, 360 - static_cast<int>(mask.midY())) * 4, sharpness(first, 360 - static_cast<int>(mask.midY())));
  EXPECT_EQ(sharpness(out, 10), sharpness(first, 10));

  // The same tile rows change beside the mask and the recogniser misses the
  // line: the mask stays, its pixels being the same.
  w.lines.clear();
  const PixelBufferRef beside = textPicture();
  paint(beside, 620, 170, 640, 180, 0xFF0000FFu);
  w.guard->process(source, beside, false);
  ASSERT_EQ(source.masks.size(), 1u);
  EXPECT_EQ(source.masks[0].rect, mask);
  // Then something changes under it: it goes.
  const PixelBufferRef under = textPicture();
  paint(under, 620, 170, 640, 180, 0xFF0000FFu);
  paint(under, static_cast<int>(mask.midX()), 170, static_cast<int>(mask.midX()) + 6, 176, 0xFF00FF00u);
  w.guard->process(source, under, false);
  EXPECT_TRUE(source.masks.empty());
}

// Grown masks drawn over one another hide every pixel of all of them,
// whatever the later ones leave in sight of the earlier.
TEST(SecretGuard, OverlappingGrownMasksHideAllTheyCover) {
  GuardWorld w;
  w.make();
  const PixelBufferRef frame = stripes(0);
  using Areas = std::vector<RectF>;
  const Areas cases[] = {
      {RectF(0, 0, 300, 200), RectF(100, 100, 300, 200)},                           // an L left of the first
      {RectF(40, 40, 400, 200), RectF(0, 0, 640, 360)},                              // covered whole
      {RectF(0, 100, 640, 64), RectF(200, 0, 64, 360), RectF(0, 140, 640, 64)},      // a cross, then a band
      {RectF(100, 100, 200, 100), RectF(120, 120, 40, 40), RectF(600, 300, 40, 60)},  // a hole, one apart
  };
  for (const Areas& areas : cases) {
    SCOPED_TRACE(testing::PrintToString(areas.size()) + " areas from x " + testing::PrintToString(areas[0].minX()));
    std::vector<SecretGuard::WidenedMask> widened;
    for (const RectF& a : areas) widened.push_back({a, RectF(a.minX(), a.minY(), 40, 20)});
    SecretGuard::Source source;
    const PixelBufferRef out = w.guard->render(frame, {}, {}, source, widened);
    ASSERT_TRUE(out);
    int sharp = 0;
    for (int row = 0; row < 360; ++row) {
      const double y = 359.5 - row;
      for (int x = 1; x < 640; ++x) {
        auto inside = [&](double px) {
          return std::any_of(areas.begin(), areas.end(), [&](const RectF& a) {
            return px >= a.minX() && px < a.maxX() && y >= a.minY() && y < a.maxY();
          });
        };
        if (inside(x + 0.5) && inside(x - 0.5) && std::abs(out->row(row)[x * 4] - out->row(row)[(x - 1) * 4]) > 60) ++sharp;
      }
    }
    EXPECT_EQ(sharp, 0);
  }
}

TEST(SecretGuard, FirstPassLogsEvenWithNothingHidden) {
  GuardWorld w;
  w.make();
  test::LogCapture log;
  const QString id = QStringLiteral("screen:log");
  const PixelBufferRef frame = stripes(0, 320, 200);
  w.guard->submit(id, frame);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) == frame; }));
  EXPECT_TRUE(log.waitFor(QStringLiteral("[koruma] 0 gizli bilgi maskeleniyor · ")));
  EXPECT_TRUE(log.contains(QStringLiteral(" ms · 320×200")));
}

TEST(SecretGuard, CloseFinishesThePassUnderWayEndsItsThreadsAndRefusesLaterFrames) {
  GuardWorld w;
  w.make();
  const QString id = QStringLiteral("screen:A");
  const PixelBufferRef first = stripes(0), second = stripes(1);
  w.guard->submit(id, first);
  ASSERT_TRUE(test::waitUntil([&] { return w.stored(id) == first; }));
  EXPECT_GT(w.recognisersRunning(), 0);

  // A pass is inside recognition when the quit closes the guard.
  w.hold(true);
  const size_t entered = w.enteredCount();
  w.guard->submit(id, second);
  ASSERT_TRUE(test::waitUntil([&] { return w.enteredCount() > entered; }));
  std::thread closer([&] { w.guard->close(); });
  w.hold(false);
  closer.join();
  EXPECT_EQ(w.readCount(), 2u);
  EXPECT_EQ(w.stored(id), second);
  EXPECT_EQ(w.recognisersRunning(), 0);

  // Neither a frame nor a warm-up recognises again, and nothing is shown unscanned.
  w.guard->submit(id, stripes(2));
  w.guard->submit(QStringLiteral("screen:B"), stripes(3));
  w.guard->warmUp();
  w.guard->rescanAll();
  EXPECT_EQ(w.recognisersRunning(), 0);
  EXPECT_EQ(w.readCount(), 2u);
  EXPECT_EQ(w.stored(id), second);
  EXPECT_EQ(w.stored(QStringLiteral("screen:B")), nullptr);
}

}  // namespace
}  // namespace pellavo
