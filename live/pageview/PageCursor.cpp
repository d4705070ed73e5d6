// The page's drawn mouse cursors, our own SVG arrow, pointing hand and I-beam
// from the resources, rendered once at four times their point size.
#include "live/pageview/PageViewScene.h"

#include "support/Paths.h"

#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <map>

namespace pellavo::PageCursor {

namespace {

// Process-wide: a lock over process-wide state named on its own line of this list.
std::mutex& cursorLock() {
  static std::mutex m;
  return m;
}

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
std::map<int, Img>& table() {
  static auto* t = new std::map<int, Img>;  // read by render threads until the process ends
  return *t;
}

struct CursorFile {
  const char* name;
  QPointF hot;
};
constexpr std::array<CursorFile, 3> kCursorFiles{{{"arrow.svg", {2, 1}}, {"hand.svg", {9, 1.2}}, {"ibeam.svg", {6, 11}}}};

}  // namespace

void images() {
  for (int kind = 0; kind < int(kCursorFiles.size()); ++kind) {
    const CursorFile& file = kCursorFiles[size_t(kind)];
    QSvgRenderer svg(Paths::resourcesDir() + QStringLiteral("/cursors/") + QLatin1String(file.name));
    std::optional<Img> made;
    if (svg.isValid()) {
      const QSizeF size = svg.defaultSize();
      QImage picture((size * 4).toSize(), QImage::Format_ARGB32_Premultiplied);
      picture.fill(Qt::transparent);
      {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF(0, 0), size * 4));
      }
      const Picture image = Picture::fromImage(picture);
      if (!image.isEmpty()) made = Img{image, file.hot, size, picture.width(), picture.height()};
    }
    std::lock_guard guard(cursorLock());
    if (made) table()[kind] = *made;
    else table().erase(kind);
  }
}

std::optional<Img> image(int kind) {
  std::lock_guard guard(cursorLock());
  const auto it = table().find(kind);
  if (it == table().end()) return std::nullopt;
  return it->second;
}

}  // namespace pellavo::PageCursor
