// Text recognition with Tesseract's LSTM engine, one engine per thread (an
// engine is not thread-safe, and loading one takes a few tenths of a second).

#include "sources/screen/scanner/ScannerText.h"
#include "sources/screen/scanner/SecretScanner.h"

#include "support/LogLine.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace pellavo::SecretScanner {

namespace {

// -1 unknown, 0 missing, 1 loaded at least once.
// Process-wide: whether the text recogniser can be loaded, found once.
std::atomic<int> gAvailable{-1};

// Tesseract parallelises inside one recognition with OpenMP. Every screen
// source already recognises on a queue of its own, and on a busy machine the
// spinning OpenMP workers contend so badly that a page took 30 s instead of
// about 1 s. The runtime reads OMP_THREAD_LIMIT only when it loads, so the
// limit is also set here: no parallel region gets more than one thread. Both
// settings belong to the calling thread's data environment, so every thread
// that recognises sets them itself (set once, on the warm-up's thread alone,
// a guard queue's recognition still took every core).
void limitThreads() {
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
}

tesseract::TessBaseAPI* threadEngine() {
  struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool tried = false;
  };
  thread_local Engine engine;
  if (!engine.tried) {
    engine.tried = true;
    limitThreads();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // No dictionaries: secrets are not words, and correction would bend them into words.
    std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    std::vector<std::string> values{"0", "0"};
    if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) == 0) {
      // One block of lines: the automatic layout analysis takes a row of
      // dashes (a private key's first and last line) for a rule and drops it.
      api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
      engine.api = std::move(api);
      gAvailable = 1;
    } else {
      int expected = -1;
      if (gAvailable.compare_exchange_strong(expected, 0)) logLine("[koruma] metin tanıma yok");
    }
  }
  return engine.api.get();
}

// The region's pixels as grey, dark text on light: recognition reads light
// text on a dark ground badly, so such a cut-out is inverted.
std::vector<uint8_t> greyCut(const PixelBuffer& frame, int x0, int y0, int w, int h) {
  std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
  uint64_t sum = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = frame.row(y0 + y) + static_cast<ptrdiff_t>(x0) * 4;
    uint8_t* out = grey.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + x * 4;
      const int v = (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
      out[x] = static_cast<uint8_t>(v);
      sum += static_cast<uint64_t>(v);
    }
  }
  if (!grey.empty() && sum / grey.size() < 128)
    for (uint8_t& v : grey) v = static_cast<uint8_t>(255 - v);
  return grey;
}

// One recognised word with its pixel box in the cut-out (origin top-left).
struct Raw {
  QString text;
  int l, t, r, b;
};

// The width of one character of a line: the median over its words of three
// or more characters (over all its words when it has none of those).
double typicalCell(const std::vector<Raw>& words) {
  std::vector<double> cells, all;
  for (const Raw& w : words) {
    const int n = scanner::charCount(w.text);
    const double cell = static_cast<double>(w.r - w.l) / std::max(1, n);
    all.push_back(cell);
    if (n >= 3) cells.push_back(cell);
  }
  if (cells.empty()) cells = std::move(all);
  if (cells.empty()) return 0;
  std::nth_element(cells.begin(), cells.begin() + static_cast<ptrdiff_t>(cells.size() / 2), cells.end());
  return cells[cells.size() / 2];
}

// The grey cut-out that was recognised: dark text on light, rows top-down.
struct Cut {
  const std::vector<uint8_t>& grey;
  int width;
  int height;
  uint8_t at(int x, int y) const { return grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// The line's background: the median grey over its box (text covers less).
int background(const Cut& cut, int l, int t, int r, int b) {
  l = std::clamp(l, 0, cut.width), r = std::clamp(r, 0, cut.width);
  t = std::clamp(t, 0, cut.height), b = std::clamp(b, 0, cut.height);
  std::array<int, 256> histogram{};
  int n = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x, ++n) ++histogram[cut.at(x, y)];
  for (int v = 0, seen = 0; v < 256; ++v)
    if ((seen += histogram[static_cast<size_t>(v)]) * 2 >= n && n > 0) return v;
  return 255;
}

// The longest run of columns in [from, to) with no ink over rows [t, b): a
// pixel is ink when it is darker than `inkBelow`.
int longestBlankRun(const Cut& cut, int t, int b, int from, int to, int inkBelow) {
  from = std::clamp(from, 0, cut.width), to = std::clamp(to, 0, cut.width);
  t = std::clamp(t, 0, cut.height), b = std::clamp(b, 0, cut.height);
  int best = 0, run = 0;
  for (int x = from; x < to; ++x) {
    bool blank = true;
    for (int y = t; y < b && blank; ++y) blank = cut.at(x, y) >= inkBelow;
    run = blank ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

int recognitionThreads() { return omp_get_max_active_levels() == 0 ? 1 : omp_get_max_threads(); }

bool recognizerAvailable() {
  if (gAvailable.load() < 0) threadEngine();
  return gAvailable.load() == 1;
}

std::vector<Line> recognize(const PixelBufferRef& frame, std::optional<RectF> region, bool /*accurate*/) {
  if (!frame || frame->format() != PixelFormat::bgra) return {};
  const RectF clipped = (region ? *region : RectF(0, 0, 1, 1)).intersected(RectF(0, 0, 1, 1));
  if (clipped.isEmpty() || clipped.width() <= 0.001 || clipped.height() <= 0.001) return {};
  tesseract::TessBaseAPI* api = threadEngine();
  if (!api) return {};

  const int W = frame->width();
  const int H = frame->height();
  const int x0 = std::clamp(static_cast<int>(std::floor(clipped.minX() * W)), 0, W);
  const int x1 = std::clamp(static_cast<int>(std::ceil(clipped.maxX() * W)), 0, W);
  const int top = std::clamp(static_cast<int>(std::floor((1 - clipped.maxY()) * H)), 0, H);
  const int bottom = std::clamp(static_cast<int>(std::ceil((1 - clipped.minY()) * H)), 0, H);
  const int w = x1 - x0;
  const int h = bottom - top;
  if (w < 4 || h < 4) return {};
  const std::vector<uint8_t> grey = greyCut(*frame, x0, top, w, h);
  const Cut cut{grey, w, h};

  api->SetImage(grey.data(), w, h, 1, w);
  api->SetSourceResolution(144);
  std::vector<Line> lines;
  if (api->Recognize(nullptr) != 0) {
    api->Clear();
    return lines;
  }
  // Pixel boxes of the cut-out (origin top-left) to normalised frame boxes.
  auto normalised = [&](int l, int t, int r, int b) {
    return RectF(static_cast<double>(x0 + l) / W, 1.0 - static_cast<double>(top + b) / H,
                 static_cast<double>(r - l) / W, static_cast<double>(b - t) / H);
  };
  std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
  if (it) {
    do {
      if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
      int l = 0, t = 0, r = 0, b = 0;
      if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b)) continue;
      const RectF lineBox = normalised(l, t, r, b);
      // The line's text is built from its words, so that each word's
      // character range is known exactly.
      struct Word {
        int start;
        int end;
        RectF box;
      };
      std::vector<Raw> raw;
      do {
        std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
        const QString piece = word ? QString::fromUtf8(word.get()).trimmed() : QString();
        if (piece.isEmpty()) continue;
        Raw w{piece, 0, 0, 0, 0};
        it->BoundingBox(tesseract::RIL_WORD, &w.l, &w.t, &w.r, &w.b);
        raw.push_back(w);
      } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && it->Next(tesseract::RIL_WORD));
      // A word's box sometimes runs on over the words after it (seen with a
      // leading underscore); words of one line do not overlap, so each box
      // ends where the next begins.
      for (size_t i = 0; i + 1 < raw.size(); ++i)
        if (raw[i + 1].l > raw[i].l && raw[i].r > raw[i + 1].l) raw[i].r = raw[i + 1].l;
      for (size_t i = 1; i < raw.size(); ++i)
        if (raw[i].l < raw[i - 1].r && raw[i - 1].r < raw[i].r) raw[i].l = raw[i - 1].r;
      // The recogniser sometimes cuts a token into words where no space is
      // drawn (around a hyphen or a narrow letter), and its word boxes are
      // a few pixels off. So a space needs a gap of half a character both
      // between the word boxes and in the picture: a run of blank columns
      // near the cut. Either alone keeps the spaces of proportional text;
      // the boxes alone split a token beside a hyphen, and the picture alone
      // splits one where a dropped underscore left the boxes misplaced. The
      // character width is the line's: a word of one narrow glyph ("-", "f")
      // has an ink box far narrower than its cell.
      const double lineCell = typicalCell(raw);
      const int inkBelow = background(cut, l, t, r, b) - 64;
      const int reach = static_cast<int>(std::lround(0.5 * lineCell));
      auto words = std::make_shared<std::vector<Word>>();
      QString text;
      int count = 0;
      int lastRight = 0;
      for (const Raw& w : raw) {
        const int n = scanner::charCount(w.text);
        auto spaceBefore = [&] {
          if (!(w.l - lastRight > 0.5 * lineCell)) return false;
          return inkBelow <= 0 || longestBlankRun(cut, t, b, std::min(lastRight, w.l) - reach,
                                                  std::max(lastRight, w.l) + reach, inkBelow) >= 0.5 * lineCell;
        };
        if (!text.isEmpty() && spaceBefore()) {
          text += QLatin1Char(' ');
          ++count;
        }
        lastRight = w.r;
        words->push_back({count, count + n, normalised(w.l, w.t, w.r, w.b)});
        text += w.text;
        count += n;
      }
      if (text.isEmpty()) continue;
      auto wordBox = [words](int a, int b) -> std::optional<RectF> {
        std::optional<RectF> box;
        for (const Word& w : *words) {
          if (w.end <= a || w.start >= b) continue;
          box = box ? RectF::fromEdges(std::min(box->minX(), w.box.minX()), std::min(box->minY(), w.box.minY()),
                                       std::max(box->maxX(), w.box.maxX()), std::max(box->maxY(), w.box.maxY()))
                    : w.box;
        }
        return box;
      };
      Line line;
      line.text = text;
      line.box = lineBox;
      line.part = [text, lineBox, wordBox](int a, int b) { return partBox(text, lineBox, wordBox, a, b); };
      lines.push_back(std::move(line));
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  api->Clear();
  return lines;
}

}  // namespace pellavo::SecretScanner
