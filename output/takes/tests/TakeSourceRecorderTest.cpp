#include "output/takes/TakeSourceRecorder.h"

#include "output/takes/SeekableSource.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

using namespace pellavo;

namespace {

PixelBufferRef picture(int w, int h, int i) {
  auto p = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p->row(y));
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | ((x + i * 3) & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
  }
  p->setOpaque(true);
  return p;
}

void finish(TakeSourceRecorder& recorder) {
  std::atomic<bool> done{false};
  recorder.finish([&] { done = true; });
  ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
}

// The presentation times a file holds, in 90 kHz ticks from its start.
std::vector<int64_t> framesOf(const QString& path, QString* error) {
  std::vector<int64_t> out;
  auto demuxer = Demuxer::open(path);
  if (!demuxer) {
    *error = demuxer.failure().detail;
    return out;
  }
  const int vi = (*demuxer)->bestStream(MediaKind::video);
  for (;;) {
    auto next = (*demuxer)->read();
    if (!next || !next->has_value()) break;
    if ((*next)->stream != vi) continue;
    const auto& p = (*next)->packet;
    out.push_back(std::llround(p.seconds() * 90000));
  }
  return out;
}

}  // namespace

TEST(TakeSourceRecorder, BitRateTable) {
  const std::optional<QString> unset;
  struct Case {
    int w, h;
    std::optional<QString> bpp;
    int64_t rate;
  };
  const std::vector<Case> cases{
      {1920, 1080, unset, 7'464'960},
      {640, 360, unset, 3'000'000},
      {3840, 2160, QStringLiteral("1"), 40'000'000},
      {1920, 1080, QStringLiteral("0.2"), 12'441'600},
      {1920, 1080, QStringLiteral("hızlı"), 7'464'960},
      {1920, 1080, QStringLiteral("nan"), 7'464'960},
      {1920, 1080, QStringLiteral("inf"), 7'464'960},
      {1920, 1080, QStringLiteral("-1"), 7'464'960},
      {1920, 1080, QStringLiteral("0"), 7'464'960},
      {1920, 1080, QStringLiteral("0.2x"), 7'464'960},
      {1920, 1080, QStringLiteral(" 0.2"), 7'464'960},
  };
  for (const Case& c : cases)
    EXPECT_EQ(takeSourceBitRate(c.w, c.h, c.bpp), c.rate) << c.bpp.value_or("unset").toStdString();
}

TEST(TakeSourceRecorder, StampingTable) {
  QTemporaryDir dir;
  TakeSourceRecorder recorder("cam", "Kamera", "camera", 1, dir.path(), 100.0);
  const auto a = picture(64, 48, 0);
  const auto b = picture(32, 24, 0);
  struct Case {
    PixelBufferRef picture;
    double time;
    std::array<int64_t, 2> stamp;
  };
  const std::vector<Case> cases{
      {a, 100.0, {0, 0}},
      {a, 100.5, {0, 45000}},
      {a, 100.5, {0, 45001}},                  // same time: one tick later
      {a, 100.4, {0, 45002}},                  // earlier: still later than the last
      {a, 100.5 + 0.5 / 90000, {0, 45003}},    // halves round away from zero: 45001, bumped
      {b, 100.2, {1, 18000}},                  // new size: the segment starts afresh
      {a, 99.0, {2, 0}},                       // before the take's start: not below 0
  };
  for (const Case& c : cases) {
    const auto stamp = recorder.append(c.picture, c.time);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, c.stamp) << c.time;
  }
  EXPECT_EQ(recorder.stampOf(b->serial()), (std::array<int64_t, 2>{1, 18000}));
  EXPECT_EQ(recorder.stampOf(a->serial()), (std::array<int64_t, 2>{2, 0}));  // the newest use
  EXPECT_FALSE(recorder.stampOf(picture(8, 8, 0)->serial()));
  finish(recorder);
}

TEST(TakeSourceRecorder, SizeChangesOpenNewSegmentsThatReadBack) {
  QTemporaryDir dir;
  std::atomic<int> problems{0};
  TakeSourceRecorder recorder("cam", "Kamera", "camera", 1, dir.path(), 100.0);
  recorder.setOnProblem([&](const QString&) { ++problems; });
  struct Run {
    int w, h, frames;
    double from;
  };
  const std::vector<Run> runs{{320, 180, 20, 100.5}, {160, 90, 10, 102.0}, {320, 180, 15, 103.0}};
  int i = 0;
  for (const Run& r : runs) {
    for (int n = 0; n < r.frames; ++n) {
      // Wait for the queue rather than letting pictures drop.
      ASSERT_TRUE(recorder.append(picture(r.w, r.h, i++), r.from + n / 30.0));
      ASSERT_TRUE(test::waitUntil([&] {
        const auto s = recorder.segments();
        return !s.empty() && s.back().frames + s.back().dropped >= n + 1 &&
               static_cast<int>(s.size()) == (&r - runs.data()) + 1;
      }));
    }
  }
  finish(recorder);
  EXPECT_EQ(problems, 0);
  const auto segments = recorder.segments();
  ASSERT_EQ(segments.size(), 3u);
  const char* files[] = {"sources/1.mov", "sources/1-2.mov", "sources/1-3.mov"};
  for (size_t k = 0; k < 3; ++k) {
    const auto& s = segments[k];
    EXPECT_EQ(s.file, files[k]);
    EXPECT_EQ(s.width, runs[k].w);
    EXPECT_EQ(s.frames + s.dropped, runs[k].frames);
    EXPECT_EQ(s.dropped, 0);
    EXPECT_EQ(s.start, std::llround((runs[k].from - 100.0) * 90000));
    EXPECT_EQ(s.codec, "h264");
    const QString path = dir.filePath(s.file.mid(8));
    EXPECT_EQ(mediatest::decodeErrors(path), QString()) << path.toStdString();
    QString error;
    const auto pts = framesOf(path, &error);
    ASSERT_EQ(static_cast<int64_t>(pts.size()), s.frames) << error.toStdString();
    // The file counts from its segment's start; the frames keep their spacing.
    EXPECT_EQ(pts.front(), 0);
    EXPECT_EQ(pts[1], 3000);
  }

  // Read forward through the first file on the take's clock.
  const auto& first = segments[0];
  auto stream = SeekableSource::open(dir.filePath("1.mov"), first.colors, first.start);
  ASSERT_TRUE(stream.ok());
  struct Ask {
    int64_t pts;
    int64_t shown;
  };
  const std::vector<Ask> asks{
      {first.start - 9000, first.start},               // before the first picture: the first
      {first.start + 5 * 3000 + 10, first.start + 15000},
      {first.start + 6 * 3000 - 1, first.start + 15000},
      {first.start, first.start},                       // a jump back seeks
      {first.start + 10'000'000, first.start + 19 * 3000},  // past the end: the last
  };
  for (const Ask& a : asks) {
    const auto picture = (*stream)->frame(a.pts);
    ASSERT_TRUE(picture) << a.pts;
    EXPECT_EQ((*stream)->currentPTS(), a.shown) << a.pts;
    EXPECT_EQ(picture->width(), 320);
    EXPECT_EQ(picture->format(), PixelFormat::bgra);
    if (first.colors.count("transfer")) { EXPECT_NE(picture->tags().transfer, ColorTransfer::unspecified); }
  }
}

// Hashes of the pictures a reader shows, by frame number.
uint64_t hashOf(const PixelBufferRef& p) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < p->height(); ++y) {
    const auto* row = p->row(y);
    for (int x = 0; x < p->width() * 4; ++x) h = (h ^ row[x]) * 1099511628211ull;
  }
  return h;
}

TEST(TakeSourceRecorder, SeeksGiveTheSamePicturesAsReadingForward) {
  QTemporaryDir dir;
  TakeSourceRecorder recorder("cam", "Kamera", "camera", 1, dir.path(), 0.0);
  const int count = 150;
  for (int n = 0; n < count; ++n) {
    ASSERT_TRUE(recorder.append(picture(160, 90, n), n / 30.0));
    ASSERT_TRUE(test::waitUntil([&] {
      const auto s = recorder.segments();
      return !s.empty() && s.back().frames + s.back().dropped >= n + 1;
    }));
  }
  finish(recorder);
  const auto segment = recorder.segments().front();
  const QString full = dir.filePath("1.mov");
  QFile file(full);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Cut short at 70 %, and without the closing index (the last 2 kB).
  const QString cut = dir.filePath("cut.mov"), open = dir.filePath("open.mov");
  QFile c(cut), o(open);
  ASSERT_TRUE(c.open(QIODevice::WriteOnly) && o.open(QIODevice::WriteOnly));
  c.write(bytes.left(bytes.size() * 7 / 10));
  o.write(bytes.left(bytes.size() - 2048));
  c.close();
  o.close();
  for (const QString& path : {full, cut, open}) {
    auto forward = SeekableSource::open(path, segment.colors, segment.start);
    ASSERT_TRUE(forward.ok()) << path.toStdString();
    std::map<int64_t, uint64_t> expected;
    (*forward)->seek(0);
    while (auto next = (*forward)->next()) expected[next->first] = hashOf(next->second);
    ASSERT_GT(expected.size(), 10u) << path.toStdString();
    auto seeking = SeekableSource::open(path, segment.colors, segment.start);
    ASSERT_TRUE(seeking.ok());
    std::mt19937 random(7);
    const int64_t last = expected.rbegin()->first;
    int seeksBefore = 0;
    for (int k = 0; k < 40; ++k) {
      const int64_t target = std::uniform_int_distribution<int64_t>(0, last)(random);
      const auto shown = (*seeking)->frame(target);
      ASSERT_TRUE(shown) << target;
      const auto want = std::prev(expected.upper_bound(target));
      EXPECT_EQ((*seeking)->currentPTS(), want->first) << path.toStdString() << " " << target;
      EXPECT_EQ(hashOf(shown), want->second) << path.toStdString() << " " << target;
      seeksBefore = (*seeking)->seeks();
    }
    // A step back of one frame seeks again.
    const int seeks = (*seeking)->seeks();
    (*seeking)->frame(std::max<int64_t>(0, *(*seeking)->currentPTS() - 3000));
    EXPECT_EQ((*seeking)->seeks(), seeks + 1);
    (void)seeksBefore;
  }
}

TEST(TakeSourceRecorder, FileThatCannotBeCreatedFailsOnce) {
  QTemporaryDir dir;
  std::atomic<int> problems{0};
  QString message;
  TakeSourceRecorder recorder("cam", "Kamera", "camera", 2, dir.filePath("yok"), 0.0);
  recorder.setOnProblem([&](const QString& text) {
    message = text;
    ++problems;
  });
  ASSERT_TRUE(recorder.append(picture(64, 48, 0), 1.0));
  ASSERT_TRUE(test::waitUntil([&] { return problems.load() == 1; }));
  EXPECT_EQ(message, localized("Kaynak dosyası açılamadı."));
  EXPECT_FALSE(recorder.append(picture(64, 48, 1), 1.1));
  finish(recorder);
  ASSERT_EQ(recorder.segments().size(), 1u);
  EXPECT_EQ(recorder.segments()[0].frames, 0);
  EXPECT_EQ(problems, 1);
}

TEST(TakeSourceRecorder, FilesShowTheSourcesColours) {
  // Bars of plain colours, straight BGRA as a test pattern or a screen
  // delivers them; read back, each bar's middle shows its colour again
  // whatever matrix the picture was tagged with.
  struct Bar {
    uint8_t b, g, r;
  };
  const std::vector<Bar> bars{{0, 0, 255},   {0, 255, 0},  {255, 0, 0},     {255, 255, 255},
                              {16, 16, 16},  {128, 128, 128}, {40, 180, 220}, {200, 90, 30}};
  constexpr int kBar = 40, kWidth = 320, kHeight = 180;
  auto bars8 = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Bar& c = bars[size_t(x / kBar)];
      uint8_t* p = bars8->row(y) + 4 * x;
      p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    }
  bars8->setOpaque(true);
  struct Case {
    const char* name;
    ColorTags tags;
  };
  const std::vector<Case> cases{
      {"untagged", ColorTags{}},
      {"BT.709", ColorTags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709}},
      {"BT.601", ColorTags{ColorMatrix::bt601, ColorPrimaries::unspecified, ColorTransfer::unspecified}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    TakeSourceRecorder recorder("screen:1", "Ekran", "screen", 1, dir.path(), 0.0);
    constexpr int kFrames = 6;
    for (int n = 0; n < kFrames; ++n) {
      auto p = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra, c.tags);
      for (int y = 0; y < kHeight; ++y) std::memcpy(p->row(y), bars8->row(y), size_t(4 * kWidth));
      p->setOpaque(true);
      ASSERT_TRUE(recorder.append(p, n / 30.0));
      ASSERT_TRUE(test::waitUntil([&] {
        const auto s = recorder.segments();
        return !s.empty() && s.back().frames + s.back().dropped >= n + 1;
      }));
    }
    finish(recorder);
    const auto segment = recorder.segments().front();
    ASSERT_EQ(segment.frames, kFrames);
    auto stream = SeekableSource::open(dir.filePath("1.mov"), segment.colors, segment.start);
    ASSERT_TRUE(stream.ok());
    const auto shown = (*stream)->frame(segment.start + 3 * 3000);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width(), kWidth);
    for (size_t i = 0; i < bars.size(); ++i) {
      double sum[3] = {0, 0, 0};
      int count = 0;
      for (int y = 20; y < kHeight - 20; ++y)
        for (int x = int(i) * kBar + 10; x < int(i + 1) * kBar - 10; ++x, ++count)
          for (int ch = 0; ch < 3; ++ch) sum[ch] += shown->row(y)[4 * x + ch];
      const uint8_t want[3] = {bars[i].b, bars[i].g, bars[i].r};
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(sum[ch] / count, want[ch], 3.0) << "bar " << i << " channel " << ch;
    }
  }
}
