/*
 * Reads BGRA frames and the window list to fingerprint parts of a picture and to find areas to
 * cover. Tile hashes and region signatures run sampled pixels through one shared hash step,
 * another probe widens a rectangle sideways until the ink beside it ends, and the last turns
 * password manager windows into frame rectangles. Rectangles in frame space measure y upwards from
 * the bottom edge while pixel rows count from the top, so the code flips between them with the
 * frame height.
 */
#include "sources/screen/guard/FrameProbes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pellavo {

namespace {

// The mask drops the low three bits of each colour channel and the whole fourth byte, so channel
// values 200 to 207 hash alike while 208 differs.
inline uint64_t step(uint64_t h, uint32_t p) { return (h ^ (p & 0x00F8F8F8u)) * kPixelHashPrime; }

bool readable(const PixelBufferRef& frame) {
  return frame && frame->format() == PixelFormat::bgra && frame->plane(0) != nullptr;
}

// Clamped first because converting a double outside int's range is undefined.
int trunc(double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); }

// The sampled pixels of tile column `c` in one row: every third from x 0 on.
struct TileRun {
  size_t index;   // of the tile's hash
  int first;      // first sampled column
  int count;      // sampled columns
};

inline uint32_t sample(const uint8_t* row, int x) {
  uint32_t p;
  std::memcpy(&p, row + static_cast<ptrdiff_t>(x) * 4, 4);
  return p;
}

// Each tile's hash is a chain of dependent steps, but tiles do not depend on
// one another: four are carried at once, so that the steps overlap instead of
// each waiting for the one before.
void hashRow(const uint8_t* row, const std::vector<TileRun>& runs, uint64_t* hashes) {
  size_t k = 0;
  for (; k + 4 <= runs.size(); k += 4) {
    const TileRun& a = runs[k];
    const TileRun& b = runs[k + 1];
    const TileRun& c = runs[k + 2];
    const TileRun& d = runs[k + 3];
    uint64_t ha = hashes[a.index], hb = hashes[b.index], hc = hashes[c.index], hd = hashes[d.index];
    // Neighbouring tiles can differ by a sample: tile 0 starts at x 0 with 22 samples, tile 1 at
    // 66 with 21. The shared loop stops at the shortest and the loops after it finish the rest.
    const int common = std::min(std::min(a.count, b.count), std::min(c.count, d.count));
    for (int i = 0; i < common; ++i) {
      ha = step(ha, sample(row, a.first + 3 * i));
      hb = step(hb, sample(row, b.first + 3 * i));
      hc = step(hc, sample(row, c.first + 3 * i));
      hd = step(hd, sample(row, d.first + 3 * i));
    }
    for (int i = common; i < a.count; ++i) ha = step(ha, sample(row, a.first + 3 * i));
    for (int i = common; i < b.count; ++i) hb = step(hb, sample(row, b.first + 3 * i));
    for (int i = common; i < c.count; ++i) hc = step(hc, sample(row, c.first + 3 * i));
    for (int i = common; i < d.count; ++i) hd = step(hd, sample(row, d.first + 3 * i));
    hashes[a.index] = ha, hashes[b.index] = hb, hashes[c.index] = hc, hashes[d.index] = hd;
  }
  for (; k < runs.size(); ++k) {
    const TileRun& a = runs[k];
    uint64_t h = hashes[a.index];
    for (int i = 0; i < a.count; ++i) h = step(h, sample(row, a.first + 3 * i));
    hashes[a.index] = h;
  }
}

std::vector<uint64_t> hashTiles(const PixelBufferRef& frame, int cols, int rows, const std::vector<bool>* wanted) {
  if (cols <= 0 || rows <= 0) return {};
  const size_t count = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  std::vector<uint64_t> hashes(count, kPixelHashStart);
  // An unreadable frame or a mask of the wrong size gives start values throughout, the same value
  // a tile keeps when it is unwanted or lies outside the frame.
  if (!readable(frame) || (wanted && wanted->size() != count)) return hashes;
  const int W = frame->width();
  const int H = frame->height();
  std::vector<TileRun> runs;
  for (int tileRow = 0; tileRow < rows && tileRow * 64 < H; ++tileRow) {
    runs.clear();
    for (int c = 0; c < cols && c * 64 < W; ++c) {
      const size_t index = static_cast<size_t>(tileRow) * static_cast<size_t>(cols) + static_cast<size_t>(c);
      if (wanted && !(*wanted)[index]) continue;
      // Rounds up to a multiple of three, which keeps one sampling grid across tiles. For c = 1
      // that is 66, and with end 128 the count is (128 - 66 + 2) / 3 = 21, the last sample being x
      // 126.
      const int first = (c * 64 + 2) / 3 * 3;
      const int end = std::min(c * 64 + 64, W);
      if (first < end) runs.push_back({index, first, (end - first + 2) / 3});
    }
    if (runs.empty()) continue;
    const int rowEnd = std::min(tileRow * 64 + 64, H);
    for (int y = (tileRow * 64 + 2) / 3 * 3; y < rowEnd; y += 3) hashRow(frame->row(y), runs, hashes.data());
  }
  return hashes;
}

}  // namespace

std::vector<uint64_t> tileHashes(const PixelBufferRef& frame, int cols, int rows) {
  return hashTiles(frame, cols, rows, nullptr);
}

std::vector<uint64_t> tileHashes(const PixelBufferRef& frame, int cols, int rows, const std::vector<bool>& wanted) {
  return hashTiles(frame, cols, rows, &wanted);
}

uint64_t regionSignature(const PixelBufferRef& frame, const RectF& rect) {
  if (!readable(frame)) return 0;
  const int W = frame->width();
  const int H = frame->height();
  const int x0 = std::max(trunc(rect.minX()), 0);
  const int x1 = std::min(trunc(rect.maxX()), W);
  // Flips to rows from the top: with H = 1080, a rect from y 100 to 140 covers rows 940 up to but
  // not including 980.
  const int r0 = std::max(H - trunc(rect.maxY()), 0);
  const int r1 = std::min(H - trunc(rect.minY()), H);
  uint64_t h = kPixelHashStart;
  for (int r = r0; r < r1; r += 2) {
    const uint8_t* row = frame->row(r);
    for (int c = x0; c < x1; c += 2) {
      uint32_t p;
      std::memcpy(&p, row + static_cast<ptrdiff_t>(c) * 4, 4);
      h = step(h, p);
    }
  }
  return h;
}

// Grows the open sides column by column while ink keeps turning up. An unreadable frame, a cell
// under 3 or fewer than 4 rows returns rect as it came.
RectF extendOpenEdges(const PixelBufferRef& frame, bool openLeft, bool openRight, const RectF& rect, double cell) {
  if (!readable(frame) || cell < 3) return rect;
  const int W = frame->width();
  const int H = frame->height();
  const int top = std::max(H - trunc(rect.maxY()), 0);
  const int bottom = std::min(H - trunc(rect.minY()), H);
  if (bottom - top < 4) return rect;
  // Blank columns in a row that end the search: 8 for a cell of 10, never below 4. reach caps the
  // search at 90 cells.
  const int stopRun = trunc(0.8 * cell) >= 5 ? trunc(0.8 * cell) : 4;
  const int reach = trunc(90 * cell);
  // A column has ink when some pixel differs from the column's top pixel by more than 40 summed
  // over the three colours, so a plain background of any colour counts as blank.
  auto ink = [&](int c) {
    const uint8_t* ref = frame->row(top) + static_cast<ptrdiff_t>(c) * 4;
    for (int r = top + 1; r < bottom; ++r) {
      const uint8_t* p = frame->row(r) + static_cast<ptrdiff_t>(c) * 4;
      if (std::abs(p[0] - ref[0]) + std::abs(p[1] - ref[1]) + std::abs(p[2] - ref[2]) > 40) return true;
    }
    return false;
  };
  const int left = trunc(rect.minX());
  int newLeft = left;
  if (openLeft) {
    int run = 0;
    for (int c = std::min(left - 1, W - 1); c >= 0 && left - c < reach; --c) {
      if (ink(c)) {
        // The edge moves to the inked column, so the blank run that ends the search is not taken
        // in.
        newLeft = c;
        run = 0;
      } else if (++run >= stopRun) {
        break;
      }
    }
  }
  const int right = trunc(rect.maxX());
  int newRight = right;
  if (openRight && right < W) {
    int run = 0;
    for (int c = std::max(right, 0); c < W && c - right < reach; ++c) {
      if (ink(c)) {
        newRight = c + 1;
        run = 0;
      } else if (++run >= stopRun) {
        break;
      }
    }
  }
  return RectF(newLeft, rect.minY(), newRight - newLeft, rect.height());
}

QSet<QString> passwordManagerClasses() {
  return {QStringLiteral("1password"), QStringLiteral("bitwarden"), QStringLiteral("keepassxc"),
          QStringLiteral("keepass2"),  QStringLiteral("enpass"),    QStringLiteral("nordpass"),
          QStringLiteral("protonpass"), QStringLiteral("lastpass"), QStringLiteral("dashlane"),
          QStringLiteral("seahorse")};
}

// A window capture is covered whole or not at all; a display capture can get several rectangles.
// managers must hold lower-case names, as the class is lowered before the lookup.
std::vector<RectF> passwordManagerWindows(const WindowList& windows, const GuardContext& context, int width,
                                          int height, const QSet<QString>& managers) {
  auto isManager = [&](const DesktopWindow& w) { return managers.contains(w.ownerClass.toLower()); };
  if (context.window) {
    const std::optional<DesktopWindow> w = windows.window(*context.window);
    if (w && isManager(*w)) return {RectF(0, 0, width, height)};
    return {};
  }
  if (!context.display) return {};
  const std::optional<RectF> display = windows.displayBounds(*context.display);
  if (!display || !(display->width() > 0)) return {};
  const RectF D = *display;
  std::vector<RectF> seen;
  std::vector<RectF> result;
  for (const DesktopWindow& b : windows.onScreen()) {
    if (b.layer != 0 || !b.bounds.isFinite() || !(b.bounds.width() > 60) || !(b.bounds.height() > 40)) continue;
    // The list runs front to back, so seen holds windows in front of this one. One of them has to
    // cover it alone; two that cover it jointly do not count.
    const bool hidden = std::any_of(seen.begin(), seen.end(), [&](const RectF& s) {
      return s.minX() <= b.bounds.minX() && s.minY() <= b.bounds.minY() && s.maxX() >= b.bounds.maxX() &&
             s.maxY() >= b.bounds.maxY();
    });
    const RectF i = b.bounds.intersected(D);
    if (isManager(b) && !hidden && !i.isEmpty()) {
      // For a 1920x1080 display at the origin and a 960x540 frame both factors are 0.5: a window
      // at (100, 100) sized 800x600 becomes x 50, y 540 - 350 = 190, 400 by 300.
      const double sx = width / D.width();
      const double sy = height / D.height();
      result.push_back(RectF((i.minX() - D.minX()) * sx, height - (i.maxY() - D.minY()) * sy, i.width() * sx,
                             i.height() * sy)
                           .integral());
    }
    seen.push_back(b.bounds);
  }
  return result;
}

}  // namespace pellavo
