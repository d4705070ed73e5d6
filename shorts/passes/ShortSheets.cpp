// Contact sheets of candidate shorts: which moments become frames, the
// two-by-three layout with captions, and the grabbing of the frames from the
// recording (one decoder per file for the whole call).

#include "shorts/passes/ShortPasses.h"

#include "platform/gfx/UiFont.h"
#include "shorts/passes/FrameGrabber.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo::shorts {

// Fractions are cut, not rounded: 59.9 gives "00:59" and 3725 gives "62:05".
QString ShortSheets::label(double t) {
  const int64_t w = static_cast<int64_t>(std::trunc(t));
  return QString::asprintf("%02lld:%02lld", static_cast<long long>(w / 60), static_cast<long long>(w % 60));
}

// Start and end tiles come first, then fill tiles spread evenly over the parts' combined length
// until there are six. A single part from 8 to 19.5 without a teaser gets 8.6 and 18.9, then steps
// of 11.5 / 5 = 2.3 s: 10.3, 12.6, 14.9 and 17.2.
std::vector<ShortSheets::Tile> ShortSheets::plan(const std::vector<std::pair<double, double>>& parts,
                                                 const std::optional<std::pair<double, double>>& teaser) {
  std::vector<Tile> tiles;
  if (teaser) {
    const double t = (teaser->first + teaser->second) * 0.5;
    tiles.push_back({t, label(t) + QStringLiteral(" · teaser")});
  }
  const size_t n = parts.size();
  const auto suffix = [n](size_t i) { return n == 1 ? QString() : QStringLiteral(" · part %1").arg(i + 1); };
  for (size_t i = 0; i < n; ++i) {
    const auto [s, e] = parts[i];
    const double mid = (s + e) * 0.5;
    // The midpoint bounds both times, so in a part shorter than 1.2 s the start tile cannot pass
    // the end tile; from 10 to 11 both land on 10.5.
    const double a = std::min(mid, s + 0.6), b = std::max(mid, e - 0.6);
    tiles.push_back({a, label(a) + suffix(i) + QStringLiteral(" start")});
    tiles.push_back({b, label(b) + suffix(i) + QStringLiteral(" end")});
  }
  const size_t before = tiles.size();
  double g = 0;
  for (const auto& [s, e] : parts) g += e - s;
  // The unsigned subtraction below needs `before` to be at most six, and without any length there
  // is nothing to spread tiles over.
  if (n >= 1 && before <= 5 && g > 0) {
    const size_t fill = 6 - before;
    for (size_t j = 1; j <= fill; ++j) {
      // `d` runs along the parts laid end to end, and the inner loop turns it back into story
      // time. With parts 0–4 and 10–16 the second fill tile has d = 6.67; less the first part's 4
      // s, that is 12.67.
      double d = double(j) * g / double(7 - before);
      for (size_t i = 0; i < n; ++i) {
        const auto [s, e] = parts[i];
        if (d <= e - s) {
          const double t = s + d;
          tiles.push_back({t, label(t) + suffix(i)});
          break;
        }
        d -= e - s;
      }
    }
  }
  // Tiles are cut in the order they were added, before sorting. A teaser with three parts makes
  // seven, so the last part's end tile goes.
  if (tiles.size() > 6) tiles.resize(6);
  // Sorting starts behind the teaser, which keeps the first place even when its time is later than
  // the parts'.
  const auto first = tiles.begin() + (teaser && !tiles.empty() ? 1 : 0);
  std::stable_sort(first, tiles.end(), [](const Tile& x, const Tile& y) { return x.t < y.t; });
  return tiles;
}

std::optional<QImage> ShortSheets::render(const std::vector<std::pair<QImage, QString>>& frames) {
  QImage sheet(kWidth, kHeight, QImage::Format_RGB32);
  if (sheet.isNull()) return std::nullopt;
  sheet.fill(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
  QPainter painter(&sheet);
  if (!painter.isActive()) return std::nullopt;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = gfx::uiFont(17, gfx::UiWeight::bold);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  for (size_t k = 0; k < frames.size() && k < 6; ++k) {
    const auto& [picture, caption] = frames[k];
    // Row 0 is the top row; Qt's origin is the top-left corner.
    const QRectF tile(kTileWidth * double(k % 3), kTileHeight * double(k / 3), kTileWidth, kTileHeight);
    if (!picture.isNull()) {
      // The smaller ratio fits the whole picture into its tile: 1080 × 1920 scales by 0.15 to 162
      // × 288, centred with the background showing at both sides.
      const double scale = std::min(double(kTileWidth) / picture.width(), double(kTileHeight) / picture.height());
      const QSizeF size(picture.width() * scale, picture.height() * scale);
      painter.drawImage(QRectF(tile.center() - QPointF(size.width() / 2, size.height() / 2), size), picture);
    }
    const QRectF box(tile.left() + 6, tile.top() + 6, metrics.horizontalAdvance(caption) + 14, 24);
    painter.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.72f));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(box.left() + 7, box.bottom() - 6), caption);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(tile);
  }
  // The painter has to let go of the image before it is moved into the result.
  painter.end();
  return sheet;
}

std::vector<std::optional<QString>> ShortSheets::write(const FrameSource& source, const std::vector<std::vector<Tile>>& lists,
                                                       const QString& folder) {
  // Entries match `lists` by index. One stays empty when none of its frames can be had, or when
  // drawing or saving the sheet fails.
  std::vector<std::optional<QString>> out(lists.size());
  if (source.pieces.empty()) return out;
  QDir().mkpath(folder);  // a failure shows as sheets that cannot be written
  std::map<QString, std::unique_ptr<FrameGrabber>> grabbers;  // null: the file cannot be opened
  for (size_t i = 0; i < lists.size(); ++i) {
    std::vector<std::pair<QImage, QString>> kept;
    for (const Tile& tile : lists[i]) {
      const std::optional<std::pair<QString, double>> at = source.locate(tile.t);
      // A skipped tile leaves no hole, because the sheet is laid out from the kept frames alone.
      if (!at) continue;
      auto it = grabbers.find(at->first);
      // A null grabber is stored too, so a file that failed to open is not tried again for later
      // tiles.
      if (it == grabbers.end()) it = grabbers.emplace(at->first, FrameGrabber::open(at->first)).first;
      if (!it->second) continue;
      if (std::optional<QImage> picture = it->second->grab(at->second, kTileWidth, kTileHeight))
        kept.emplace_back(std::move(*picture), tile.label);
    }
    if (kept.empty()) continue;
    const std::optional<QImage> sheet = render(kept);
    if (!sheet) continue;
    // The number follows the list's index, not the count of sheets written: if the second list
    // yields nothing, the files are aday-1 and aday-3.
    const QString path = QDir(folder).filePath(QStringLiteral("aday-%1.jpg").arg(i + 1));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(78);
    if (writer.canWrite() && writer.write(*sheet)) out[i] = path;
  }
  return out;
}

}  // namespace pellavo::shorts
