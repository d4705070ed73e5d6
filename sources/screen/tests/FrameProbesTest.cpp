// Tile hashes, region signatures, the widening of open hits and
// password-manager windows.

#include "sources/screen/guard/FrameProbes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pellavo {
namespace {

PixelBufferRef solid(int w, int h, uint32_t pixel) {
  PixelBufferRef b = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(b->row(y) + x * 4, &pixel, 4);
  return b;
}

void put(const PixelBufferRef& b, int x, int y, uint32_t pixel) { std::memcpy(b->row(y) + x * 4, &pixel, 4); }

uint64_t stepOf(uint64_t h, uint32_t p) { return (h ^ (p & 0xF8F8F8u)) * 0x100000001B3ull; }

TEST(FrameProbes, TileHashesByHand) {
  // 70 × 4 pixels: two tile columns, one row. Sampled rows 0 and 3, columns 0, 3, … 69.
  PixelBufferRef b = solid(70, 4, 0xFF000000u);
  put(b, 66, 3, 0xFF123457u);  // in tile 1, sampled
  put(b, 67, 3, 0xFFFFFFFFu);  // not sampled
  put(b, 3, 0, 0x00000007u);   // low bits and alpha only: same as black
  const std::vector<uint64_t> hashes = tileHashes(b, 2, 1);
  ASSERT_EQ(hashes.size(), 2u);
  uint64_t left = 1469598103934665603ull;
  for (int i = 0; i < 2 * 22; ++i) left = stepOf(left, 0);  // 22 sampled columns 0 … 63, two rows
  EXPECT_EQ(hashes[0], left);
  uint64_t right = 1469598103934665603ull;
  for (int x = 66; x < 70; x += 3) right = stepOf(right, 0);            // row 0: columns 66, 69
  right = stepOf(stepOf(right, 0x123457u & 0xF8F8F8u), 0);              // row 3: 66 (changed), 69
  EXPECT_EQ(hashes[1], right);
  EXPECT_TRUE(tileHashes(b, 0, 3).empty());
  EXPECT_EQ(tileHashes(nullptr, 2, 2), (std::vector<uint64_t>(4, 1469598103934665603ull)));
}

// The hashes of a few tiles alone are those of the whole grid, over a
// picture whose width and height are not whole tiles; the rest keep the start.
TEST(FrameProbes, TileHashesOfSomeTilesMatchTheWholeGrid) {
  const int W = 333, H = 150, C = 6, R = 3;
  PixelBufferRef b = PixelBuffer::make(W, H, PixelFormat::bgra);
  uint32_t seed = 12345;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) put(b, x, y, seed = seed * 1103515245u + 12345u);
  const std::vector<uint64_t> all = tileHashes(b, C, R);
  std::vector<bool> wanted(C * R, false);
  for (int i : {0, 2, 3, 4, 5, 7, 11, 12, 17}) wanted[static_cast<size_t>(i)] = true;
  const std::vector<uint64_t> some = tileHashes(b, C, R, wanted);
  ASSERT_EQ(some.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(some[i], wanted[i] ? all[i] : 1469598103934665603ull) << i;
  EXPECT_EQ(tileHashes(b, C, R, std::vector<bool>(C * R, true)), all);
}

TEST(FrameProbes, RegionSignatureByHand) {
  PixelBufferRef b = solid(8, 8, 0xFF000000u);
  put(b, 2, 4, 0xFF808080u);  // memory row 4 = plane y 3
  // Rect x 2…5, y 2…5 (plane): memory rows 3 … 5, sampled rows 3 and 5; columns 2 and 4.
  uint64_t h = 1469598103934665603ull;
  for (int r : {3, 5})
    for (int c : {2, 4}) h = stepOf(h, (r == 4 && c == 2) ? 0x808080u : 0);
  EXPECT_EQ(regionSignature(b, RectF(2, 2, 3, 3)), h);
  // Row 4 is not sampled, so the grey pixel does not count; moving the rect samples it.
  EXPECT_NE(regionSignature(b, RectF(2, 2, 3, 3)), regionSignature(b, RectF(2, 1, 3, 3)));
  EXPECT_EQ(regionSignature(b, RectF(20, 20, 4, 4)), 1469598103934665603ull);
  EXPECT_EQ(regionSignature(nullptr, RectF(0, 0, 4, 4)), 0u);
}

TEST(FrameProbes, WideningStopsAfterABlankRun) {
  // A 10-row band of "text": ink columns every other pixel from 100 to 159,
  // then a gap, then more ink at 200.
  const int W = 400, H = 40;
  auto frameWith = [&](int gapEnd) {
    PixelBufferRef b = solid(W, H, 0xFF101010u);
    for (int x = 100; x < 160; x += 2)
      for (int y = 15; y < 22; ++y) put(b, x, y, 0xFFE0E0E0u);
    for (int x = gapEnd; x < gapEnd + 4; ++x)
      for (int y = 15; y < 22; ++y) put(b, x, y, 0xFFE0E0E0u);
    return b;
  };
  const RectF box(100, H - 24, 20, 12);  // memory rows 12 … 23
  const struct {
    double cell;
    int stopRun;
  } cases[] = {{5, 4}, {6.25, 5}, {10, 8}};
  for (const auto& c : cases) {
    // A gap one column shorter than the stop run is crossed; one as long stops the widening.
    // The text's last ink column is 158, so blank columns run from 159.
    const PixelBufferRef crossed = frameWith(159 + c.stopRun - 1);
    EXPECT_EQ(extendOpenEdges(crossed, false, true, box, c.cell).maxX(), 159 + c.stopRun - 1 + 4) << c.cell;
    const PixelBufferRef stopped = frameWith(159 + c.stopRun);
    EXPECT_EQ(extendOpenEdges(stopped, false, true, box, c.cell).maxX(), 159) << c.cell;
  }
  const PixelBufferRef b = frameWith(300);
  EXPECT_EQ(extendOpenEdges(b, false, true, box, 2.9), box);                      // cell below 3
  EXPECT_EQ(extendOpenEdges(b, false, true, RectF(100, 20, 20, 3), 10), RectF(100, 20, 20, 3));  // under 4 rows
  EXPECT_EQ(extendOpenEdges(nullptr, true, true, box, 10), box);
  const RectF atEdge = extendOpenEdges(b, true, false, RectF(0, H - 24, 20, 12), 10);
  EXPECT_EQ(atEdge.minX(), 0);
}

class FakeWindows : public WindowList {
 public:
  std::vector<DesktopWindow> list;
  std::optional<RectF> display = RectF(0, 0, 1000, 500);
  std::vector<DesktopWindow> onScreen() const override { return list; }
  std::optional<DesktopWindow> window(uint32_t id) const override {
    for (const DesktopWindow& w : list)
      if (w.id == id) return w;
    return std::nullopt;
  }
  std::optional<RectF> displayBounds(uint32_t) const override { return display; }
};

TEST(FrameProbes, PasswordManagerWindows) {
  const QSet<QString> managers = passwordManagerClasses();
  FakeWindows windows;
  const DesktopWindow keepass{1, RectF(100, 100, 200, 100), 0, QStringLiteral("keepassxc")};
  const DesktopWindow editor{2, RectF(50, 50, 600, 400), 0, QStringLiteral("code")};
  const DesktopWindow partly{3, RectF(250, 50, 200, 100), 0, QStringLiteral("terminal")};
  const DesktopWindow panel{4, RectF(0, 0, 1000, 500), 1, QStringLiteral("panel")};
  const DesktopWindow tiny{5, RectF(900, 10, 60, 60), 0, QStringLiteral("bitwarden")};
  const GuardContext display{7, std::nullopt};
  // Picture twice the display's size: rectangles scale and flip.
  const struct {
    const char* name;
    std::vector<DesktopWindow> list;
    std::vector<RectF> expected;
  } cases[] = {
      {"alone", {keepass}, {RectF(200, 600, 400, 200)}},
      {"contained in a front window", {editor, keepass}, {}},
      {"partly covered", {partly, keepass}, {RectF(200, 600, 400, 200)}},
      {"other layers ignored", {panel, keepass}, {RectF(200, 600, 400, 200)}},
      {"too narrow", {tiny}, {}},
  };
  for (const auto& c : cases) {
    windows.list = c.list;
    EXPECT_EQ(passwordManagerWindows(windows, display, 2000, 1000, managers), c.expected) << c.name;
  }
  windows.list = {keepass, editor};
  EXPECT_EQ(passwordManagerWindows(windows, {std::nullopt, 1}, 640, 360, managers),
            (std::vector<RectF>{RectF(0, 0, 640, 360)}));
  EXPECT_TRUE(passwordManagerWindows(windows, {std::nullopt, 2}, 640, 360, managers).empty());
  EXPECT_TRUE(passwordManagerWindows(windows, {}, 640, 360, managers).empty());
  windows.display = RectF(0, 0, 0, 500);
  EXPECT_TRUE(passwordManagerWindows(windows, display, 640, 360, managers).empty());
}

}  // namespace
}  // namespace pellavo
