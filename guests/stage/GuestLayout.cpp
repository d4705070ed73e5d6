/*
 * Works out where the host, the guests and a shared screen sit on the landscape and vertical
 * canvases, as plain pixel rectangles. Both placement functions count the tiles, let a row, column
 * or grid helper cut an area into that many rectangles, and then hand those out to host and
 * guests. The helpers return an empty list for a count of zero or less, so a stage with nobody on
 * it passes through. A guest who is not shown still has an entry, without a rectangle.
 */
#include "guests/stage/GuestLayout.h"

#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

using Rects = std::vector<QRectF>;

constexpr QRectF kWide{0, 0, guestcanvas::kWidth, guestcanvas::kHeight};
constexpr QRectF kTall{0, 0, guestcanvas::kTallWidth, guestcanvas::kTallHeight};
// Leaves 36 on all four sides, with its centre at 960, 540. wideGrid and placeGuests write these
// numbers out again, so a new margin has to be changed there too.
constexpr QRectF kWideArea{36, 36, 1848, 1008};
constexpr QRectF kTallArea{24, 120, 1032, 1500};
constexpr double kWideGap = 20;
constexpr double kTallGap = 16;

// Splits the width evenly after the gaps, derives the height from it and centres the row
// vertically. For `side`, two tiles are (1848 - 20) / 2 = 914 wide, and 1.12 * 914 exceeds the
// area, so the height is cut to 1008.
Rects stageRow(int count, const QRectF& area, double factor, double gap) {
  Rects out;
  if (count <= 0) return out;
  const double w = (area.width() - (count - 1) * gap) / count;
  const double h = std::min(factor * w, area.height());
  for (int i = 0; i < count; ++i) out.emplace_back(area.left() + i * (w + gap), area.center().y() - h / 2, w, h);
  return out;
}

// Tiles span the full width; their height is `factor` of it, or an equal part of the area when the
// stack would not fit. In a 420 by 1008 column with factor 0.8, two tiles are 336 high and
// centred, while three are squeezed to 322.7.
Rects stageColumn(int count, const QRectF& area, double factor, double gap) {
  Rects out;
  if (count <= 0) return out;
  const double h = std::min(factor * area.width(), (area.height() - (count - 1) * gap) / count);
  const double stack = count * h + (count - 1) * gap;
  for (int i = 0; i < count; ++i)
    out.emplace_back(area.left(), area.center().y() - stack / 2 + i * (h + gap), area.width(), h);
  return out;
}

Rects tallGrid(int count, const QRectF& area, double gap) {
  Rects out;
  if (count <= 0) return out;
  const int k = count <= 2 ? 1 : 2;
  const int r = (count + k - 1) / k;
  const double w = (area.width() - (k - 1) * gap) / k;
  const double h = (area.height() - (r - 1) * gap) / r;
  for (int i = 0; i < count; ++i) {
    const int row = i / k;
    const int col = i % k;
    // The last row may be shorter and is centred by its own width: of three tiles 508 wide in
    // kTallArea, the third starts at 540 - 254 = 286.
    const int inRow = row == r - 1 ? count - k * (r - 1) : k;
    const double left = area.center().x() - ((inRow - 1) * gap + inRow * w) / 2;
    out.emplace_back(left + col * (w + gap), area.top() + row * (h + gap), w, h);
  }
  return out;
}

// Tiles are 16:9 unless the rows would then be too high for the area. Five tiles in three columns
// are 602.7 by 339; three tiles in two columns would need 514 each and are cut to 494.
Rects wideGrid(int n) {
  Rects out;
  if (n <= 0) return out;
  const int k = n < 2 ? 1 : (n <= 4 ? 2 : 3);
  const int r = (n + k - 1) / k;
  const double w = (1848 - (k - 1) * kWideGap) / k;
  const double h = std::min(w * 9 / 16, (1008 - (r - 1) * kWideGap) / r);
  const double y0 = 540 - (r * h + (r - 1) * kWideGap) / 2;
  for (int i = 0; i < n; ++i) {
    const int row = i / k;
    const int col = i % k;
    const int inRow = row == r - 1 ? n - k * (r - 1) : k;
    const double start = 960 - ((inRow - 1) * kWideGap + inRow * w) / 2;
    out.emplace_back(start + col * (w + kWideGap), y0 + row * (h + kWideGap), w, h);
  }
  return out;
}

// The caller must have counted the host into `rects` when `hostShown` is set; otherwise the last
// guest ends up without an entry.
GuestPlaced hostFirst(const Rects& rects, bool hostShown) {
  GuestPlaced placed;
  size_t from = 0;
  if (hostShown && !rects.empty()) {
    placed.host = rects.front();
    from = 1;
  }
  for (size_t i = from; i < rects.size(); ++i) placed.guests.emplace_back(rects[i]);
  return placed;
}

// The large tile and the rest, assigned as `guestBig` and `hostBig` want them.
GuestPlaced bigAndRest(GuestLayout layout, const QRectF& large, const Rects& rest, bool hostShown) {
  GuestPlaced placed;
  if (hostShown && layout == GuestLayout::hostBig) {
    placed.host = large;
    for (const QRectF& r : rest) placed.guests.emplace_back(r);
  } else if (hostShown) {
    // `rest` is one shorter than the number of tiles, so after the host takes its first, the large
    // tile and the remainder give one entry per guest.
    if (!rest.empty()) placed.host = rest.front();
    placed.guests.emplace_back(large);
    for (size_t i = 1; i < rest.size(); ++i) placed.guests.emplace_back(rest[i]);
  } else {
    placed.guests.emplace_back(large);
    for (const QRectF& r : rest) placed.guests.emplace_back(r);
  }
  return placed;
}

// `solo`, and `speaker` without the host: the first guest on the whole canvas.
GuestPlaced firstGuestAlone(int guests, const QRectF& whole) {
  GuestPlaced placed;
  // The later guests keep empty entries, so an index into the list still names the same live
  // guest.
  for (int i = 0; i < guests; ++i) placed.guests.emplace_back(i == 0 ? std::optional<QRectF>(whole) : std::nullopt);
  return placed;
}

// Knows nothing of who is speaking; buildStageScene replaces this result with one that does.
GuestPlaced speakerPlacement(int guests, bool hostShown, const QRectF& whole) {
  if (!hostShown) return firstGuestAlone(guests, whole);
  GuestPlaced placed;
  placed.host = whole;
  placed.guests.assign(size_t(std::max(0, guests)), std::nullopt);
  return placed;
}

}  // namespace

QString rawValue(GuestLayout layout) {
  switch (layout) {
    case GuestLayout::side: return QStringLiteral("side");
    case GuestLayout::grid: return QStringLiteral("grid");
    case GuestLayout::guestBig: return QStringLiteral("guestBig");
    case GuestLayout::hostBig: return QStringLiteral("hostBig");
    case GuestLayout::solo: return QStringLiteral("solo");
    case GuestLayout::speaker: return QStringLiteral("speaker");
    case GuestLayout::screen: return QStringLiteral("screen");
  }
  return {};
}

// Searches the forward mapping, so both directions agree; a layout missing from kGuestLayouts
// could be written but not read back.
std::optional<GuestLayout> guestLayoutFromRaw(const QString& raw) {
  for (GuestLayout layout : kGuestLayouts)
    if (rawValue(layout) == raw) return layout;
  return std::nullopt;
}

QString guestLayoutTitle(GuestLayout layout) {
  switch (layout) {
    case GuestLayout::side: return localized("Yan yana");
    case GuestLayout::grid: return localized("Izgara");
    case GuestLayout::guestBig: return localized("Konuk büyük");
    case GuestLayout::hostBig: return localized("Sen büyük");
    case GuestLayout::solo: return localized("Yalnız konuk");
    case GuestLayout::speaker: return localized("Konuşan: ekranda tek kişi, konuşana geçer");
    case GuestLayout::screen: return localized("Ekran paylaşımı");
  }
  return {};
}

GuestPlaced placeGuests(GuestLayout layout, int guests, bool hostShown, bool screenShown) {
  guests = std::max(0, guests);
  const int n = guests + (hostShown ? 1 : 0);
  switch (layout) {
    case GuestLayout::side: return hostFirst(stageRow(n, kWideArea, n < 3 ? 1.12 : 1.3, kWideGap), hostShown);
    case GuestLayout::grid: return hostFirst(wideGrid(n), hostShown);
    case GuestLayout::guestBig:
    case GuestLayout::hostBig: {
      if (n <= 1) return hostFirst(n == 1 ? Rects{kWide} : Rects{}, hostShown);
      // The large tile is 1848 - 420 - 20 = 1408 wide and ends at 1444; after the gap the column
      // runs from 1464 to 1884.
      const QRectF large(36, 36, 1848 - 420 - kWideGap, 1008);
      const Rects column =
          stageColumn(n - 1, QRectF(1884 - 420, 36, 420, 1008), n - 1 == 1 ? 1.2 : 0.8, kWideGap);
      return bigAndRest(layout, large, column, hostShown);
    }
    // The host gets no rectangle here, even when `hostShown` is set.
    case GuestLayout::solo: return firstGuestAlone(guests, kWide);
    case GuestLayout::speaker: return speakerPlacement(guests, hostShown, kWide);
    case GuestLayout::screen: {
      if (!screenShown) return hostFirst(wideGrid(n), hostShown);
      const QRectF left(36, 36, 1848 - 400 - kWideGap, 1008);
      // The 16:9 height for this width, 1428 * 9 / 16 = 803.25, centred on the area below.
      const double s = std::min(left.width() * 9 / 16, 1008.0);
      GuestPlaced placed =
          hostFirst(stageColumn(n, QRectF(1884 - 400, 36, 400, 1008), n < 3 ? 1.0 : 0.8, kWideGap), hostShown);
      placed.screen = QRectF(left.left(), left.center().y() - s / 2, left.width(), s);
      return placed;
    }
  }
  return {};
}

GuestPlaced placeGuestsVertical(GuestLayout layout, int guests, bool hostShown, bool screenShown) {
  guests = std::max(0, guests);
  const int n = guests + (hostShown ? 1 : 0);
  switch (layout) {
    case GuestLayout::side:
    case GuestLayout::grid: return hostFirst(tallGrid(n, kTallArea, kTallGap), hostShown);
    case GuestLayout::guestBig:
    case GuestLayout::hostBig: {
      if (n <= 1) return hostFirst(n == 1 ? Rects{kTall} : Rects{}, hostShown);
      // Takes 62% of the height, 930 of 1500, so the others start at 120 + 930 + 16 = 1066 and
      // share the 554 pixels down to 1620.
      const QRectF large(24, 120, 1032, 1500 * 0.62);
      const double top = 120 + large.height() + kTallGap;
      const Rects rest = tallGrid(n - 1, QRectF(24, top, 1032, 1620 - top), kTallGap);
      return bigAndRest(layout, large, rest, hostShown);
    }
    case GuestLayout::solo: return firstGuestAlone(guests, kTall);
    case GuestLayout::speaker: return speakerPlacement(guests, hostShown, kTall);
    case GuestLayout::screen: {
      if (!screenShown) return hostFirst(tallGrid(n, kTallArea, kTallGap), hostShown);
      // The screen ignores the side margins: 1080 by 607.5, which leaves the people the area from
      // 743.5 to 1620.
      const QRectF screen(0, kTallArea.top(), 1080, 1080.0 * 9 / 16);
      const double top = kTallArea.top() + screen.height() + kTallGap;
      GuestPlaced placed = hostFirst(tallGrid(n, QRectF(24, top, 1032, 1620 - top), kTallGap), hostShown);
      placed.screen = screen;
      return placed;
    }
  }
  return {};
}

}  // namespace pellavo
