// Lists of live data rows: stacked, side by side, a grid, one at a time with
// a cross-fade, or as a ticker.

#include "engine/content/DrawnContent.h"

#include "engine/text/TextImages.h"
#include "platform/picture/PictureTexts.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr int64_t kRowCap = 500;
// Seconds. It stays below the shortest rotation period of 1, so a cross-fade ends before the next
// row is due.
constexpr double kDissolve = 0.4;

struct Row {
  QString text;
  std::optional<QString> picture;
};

// Lengths in output pixels, worked out once per list from the style's size, the spacing and the
// scale.
struct Sizes {
  double rowHeight;
  double gap;
  double inset;
  double pictureGap;
};

// Layers one row from the bottom up: background, picture, then text in the width left over. A
// picture path that yields no image leaves the text its full width.
Picture drawRow(SceneRenderer& r, const DataList& list, const Row& row, const RectF& cell, const Sizes& s,
                double scale, double now) {
  Picture out;
  const bool background = list.rowBackground && list.rowBackground->a > 0.001;
  if (background) {
    // The corner radius stops at half the cell's height, where the ends become semicircles.
    const double radius = std::min(16 * scale, cell.height() * 0.5);
    out = SceneRenderer::roundedFill(ShapeStyle{*list.rowBackground, std::nullopt}, cell, radius);
  }
  const double inset = background ? s.inset : 0;
  RectF textRect(cell.minX() + inset, cell.minY(), cell.width() - 2 * inset, cell.height());
  if (row.picture) {
    if (auto picture = r.imageForPath(*row.picture)) {
      const double m = std::min(s.rowHeight, cell.height()) * 0.14;
      // With a row height and cell height of 70 the margin is 9.8 and the square 50.4, unless 40 %
      // of the cell's width is less. That last limit leaves narrow cells room for text.
      const double side =
          std::min({s.rowHeight - 2 * m, cell.height() - 2 * m, cell.width() * 0.4});
      if (side > 0) {
        const RectF square(cell.minX() + (background ? m : 0), cell.midY() - side / 2, side, side);
        const Picture placed = SceneRenderer::placeImage(*picture, false, square);
        out = SceneRenderer::roundedMask(placed, square, 0.24 * side).compositedOver(out);
        const double x = square.maxX() + s.pictureGap;
        textRect = RectF(x, cell.minY(), (cell.maxX() - s.inset) - square.maxX() - s.pictureGap, cell.height());
      }
    }
  }
  // Two pixels or less is too narrow to lay text out in, so the row keeps only its background and
  // picture.
  if (textRect.width() > 2) {
    if (auto text = DrawnContent::textPart(r, row.text, list.style, textRect, scale, now)) {
      out = text->compositedOver(out);
      if (pictureTextsKept()) DrawnContent::noteText(row.text, list.style, text->extent().intersected(textRect), scale);
    }
  }
  return out;
}

}  // namespace

QString DrawnContent::listTickerSeparator() { return QStringLiteral("      \u2022      "); }

std::optional<Picture> DrawnContent::listPart(SceneRenderer& r, const DataList& list, const RectF& rect, double scale,
                                              double now) {
  LiveData& data = *r.services.liveData;
  int64_t n = data.count(list.source);
  // A limit of zero or below shows just the first row; a positive one is still held to kRowCap. An
  // empty source gives no picture at all.
  n = list.limit > 0 ? std::min({n, list.limit, kRowCap}) : std::min<int64_t>(n, 1);
  if (n < 1) return std::nullopt;

  // Row j lives under "source.j", so with source "scores" and image field "logo", row 2 takes its
  // picture from "scores.2.logo". A value that is not a string counts as no picture.
  auto row = [&](int64_t j) {
    const QString base = list.source + QLatin1Char('.') + QString::number(j);
    Row out{data.fillDataTemplate(list.templateText, base, int(j)), std::nullopt};
    if (list.imageField) {
      if (auto v = data.value(base + QLatin1Char('.') + *list.imageField); v && v->typeId() == QMetaType::QString) {
        out.picture = v->toString();
      }
    }
    return out;
  };
  const double z = list.style.size;
  // A style size of 40 at scale 1 gives rows 70 high, an inset of 20 and a picture gap of 16.
  const Sizes s{z * scale * 1.75, list.spacing * scale, z * scale * 0.5, z * scale * 0.4};

  // Remembers how many texts were noted before this list, so the clipping at the end leaves other
  // layers' texts alone.
  const size_t textsBefore = pictureTextsNoted();
  Picture canvas;
  switch (list.layout) {
    case DataList::Layout::horizontal: {
      // The gaps come off first: four rows across 1000 with gaps of 20 are (1000 - 60) / 4 = 235
      // wide each.
      const double w = (rect.width() - (n - 1) * s.gap) / n;
      for (int64_t k = 0; k < n; ++k) {
        const RectF cell(rect.minX() + k * (w + s.gap), rect.minY(), w, rect.height());
        canvas = drawRow(r, list, row(k), cell, s, scale, now).compositedOver(canvas);
      }
      break;
    }
    case DataList::Layout::grid: {
      // At least one column, since the count divides below.
      const int64_t c = std::max<int64_t>(list.columns, 1);
      const double w = (rect.width() - (c - 1) * s.gap) / c;
      for (int64_t i = 0; i < n; ++i) {
        const int64_t gr = i / c;
        // Fills left to right and then downwards; y points up, so rows are measured from the top
        // edge. With three columns, item 4 lands in the second row, second column.
        const RectF cell(rect.minX() + (i % c) * (w + s.gap), rect.maxY() - (gr + 1) * s.rowHeight - gr * s.gap, w,
                         s.rowHeight);
        // Stops at the first row that would not fit; half a pixel of overhang is allowed for
        // rounding.
        if (cell.minY() < rect.minY() - 0.5) break;
        canvas = drawRow(r, list, row(i), cell, s, scale, now).compositedOver(canvas);
      }
      break;
    }
    case DataList::Layout::rotate: {
      // At least one second, which also keeps the divisions below away from zero.
      const double period = std::max(list.interval, 1.0);
      // The row follows from the time alone, with no stored state. With a period of 5 and three
      // rows, time 10.1 gives row 2 at phase 0.1, which is blended 25 % over row 1.
      const int64_t current = int64_t(std::floor(now / period)) % n;
      const double phase = std::fmod(now, period);
      const size_t shownMark = pictureTextsNoted();
      const Picture shown = drawRow(r, list, row(current), rect, s, scale, now);
      if (n >= 2 && phase < kDissolve) {
        // Each row's words as strong as the cross-fade draws them.
        movePictureTextsSince(shownMark, nullptr, phase / kDissolve);
        // A fresh mark, so that the fading row's strength is not applied to the new row's words as
        // well.
        const size_t previousMark = pictureTextsNoted();
        // Adding n before the remainder makes row 0 fade from the last row.
        const Picture previous = drawRow(r, list, row((current - 1 + n) % n), rect, s, scale, now);
        movePictureTextsSince(previousMark, nullptr, 1 - phase / kDissolve);
        canvas = previous.dissolved(shown, phase / kDissolve);
      } else {
        canvas = shown;
      }
      break;
    }
    case DataList::Layout::ticker: {
      TickerContent ticker;
      // The ticker takes texts only, so row pictures are dropped here.
      for (int64_t j = 0; j < n; ++j) ticker.items.push_back(row(j).text);
      ticker.separator = listTickerSeparator();
      ticker.speed = list.speed;
      ticker.style = list.style;
      ticker.background = list.rowBackground.value_or(RGBA{0, 0, 0, 0});
      // Returns straight away, without the clipping and cropping the other layouts share.
      return tickerPart(r, ticker, rect, scale, now);
    }
    case DataList::Layout::vertical:
    default: {
      for (int64_t k = 0; k < n; ++k) {
        const RectF cell(rect.minX(), rect.maxY() - (k + 1) * s.rowHeight - k * s.gap, rect.width(), s.rowHeight);
        if (cell.minY() < rect.minY() - 0.5) break;
        canvas = drawRow(r, list, row(k), cell, s, scale, now).compositedOver(canvas);
      }
      break;
    }
  }
  // Text can spill past its cell for the shadow, so the noted boxes and the picture are both cut
  // to the list's frame.
  clipPictureTextsSince(textsBefore, rect);
  return canvas.cropped(rect);
}

}  // namespace pellavo
