// Scene backgrounds, their static keys and the fill/fit placement of pictures;
// and what a path names (still file, web picture, video, GIF).

#include "engine/renderer/SceneRenderer.h"

#include "engine/model/SceneHash.h"

#include <cmath>
#include <numbers>

namespace pellavo {

namespace {

// When a memo already holds eight entries, remember drops one before adding. bgMemo and bgKeys
// each have this limit to themselves.
constexpr size_t kMemoLimit = 8;
constexpr int kPathCacheLimit = 256;

PictureColor pictureColor(const RGBA& c) { return {c.r, c.g, c.b, c.a}; }

Picture plainColor(const Background& background, const RectF& rect) {
  return Picture::color(pictureColor(background.color)).cropped(rect);
}

QString sizeText(const RectF& rect) {
  return SceneRenderer::keyNumber(rect.width()) + QLatin1Char('x') + SceneRenderer::keyNumber(rect.height());
}

// The oldest entry goes first, by when it was added: a lookup that hits does not move its entry
// back in the line.
void remember(std::vector<SceneRenderer::BackgroundKeyEntry>& memo, SceneRenderer::BackgroundKeyEntry entry) {
  if (memo.size() > kMemoLimit - 1) memo.erase(memo.begin());
  memo.push_back(std::move(entry));
}

// A dot before the last slash belongs to a folder, not to the file: "/a.b/clip" gives an empty
// suffix, while "Clip.MP4" gives "mp4".
QString lowerSuffix(const QString& path) {
  const int slash = path.lastIndexOf(u'/');
  const int dot = path.lastIndexOf(u'.');
  if (dot < 0 || dot < slash) return {};
  return path.mid(dot + 1).toLower();
}

}  // namespace

// Scales by one factor on both axes, so the picture keeps its shape. A 100x50 picture in a 200x200
// rect has sx 2 and sy 4: fit takes 2 and shows all of it at 200x100, fill takes 4 and crops
// 400x200 to the rect.
Picture SceneRenderer::placeImage(const Picture& picture, bool fit, const RectF& rect) {
  const RectF e = picture.extent();
  // An empty or endless extent has no scale to work out, and the negated tests catch NaN as well.
  // Such a picture goes back as it came, not cropped to the rect.
  if (!(e.width() > 0) || !(e.height() > 0) || e.isInfinite()) return picture;
  const double sx = rect.width() / e.width();
  const double sy = rect.height() / e.height();
  const double s = fit ? std::min(sx, sy) : std::max(sx, sy);
  // The extent's corner moves to the origin first, so that scaling does not shift the picture;
  // then it is centred. In the fill example the left edge lands at 100 - 400 / 2 = -100, and the
  // crop takes 100 off each side.
  const AffineTransform t = AffineTransform::translation(-e.minX(), -e.minY())
                                .then(AffineTransform::scale(s, s))
                                .then(AffineTransform::translation(rect.midX() - e.width() * s / 2,
                                                                   rect.midY() - e.height() * s / 2));
  return picture.transformed(t).cropped(rect);
}

// A kind that cannot give its picture falls back to the background's plain colour, so the rect is
// still filled.
Picture SceneRenderer::backgroundImage(const Background& background, const RectF& rect, double time) {
  switch (background.kind) {
    case Background::Kind::color:
      return plainColor(background, rect);
    case Background::Kind::gradient: {
      const double a = background.angle * std::numbers::pi / 180;
      // Half the diagonal puts both ends of the gradient far enough out that the rect's corners
      // lie between them at any angle: a 200x100 rect gives about 112.
      const double r = std::hypot(rect.width(), rect.height()) * 0.5;
      const PointF c = rect.center();
      const Picture g = Picture::linearGradient({c.x - std::cos(a) * r, c.y - std::sin(a) * r},
                                                pictureColor(background.color),
                                                {c.x + std::cos(a) * r, c.y + std::sin(a) * r},
                                                pictureColor(background.color2));
      if (g.isEmpty()) return Picture::color(PictureColor::black()).cropped(rect);
      return g.cropped(rect);
    }
    case Background::Kind::image: {
      // The quick way for a picture placed before: the entry only names a piece, so if that piece
      // has left the store, the lookup goes on to the full path below. A hit stamps the piece with
      // the current pieceClock.
      for (const BackgroundKeyEntry& entry : bgMemo) {
        if (entry.width == rect.width() && entry.height == rect.height() && entry.background == background) {
          if (auto it = pieces.find(*entry.key); it != pieces.end()) {
            it->used = pieceClock;
            ++pieceHits;
            return it->picture;
          }
        }
      }
      if (background.imagePath) {
        if (auto picture = imageForPath(*background.imagePath)) {
          if (auto still = stillPath(*background.imagePath)) {
            const QString key = QStringLiteral("b|") + *still + QLatin1Char('|') + sizeText(rect);
            auto placed = placedPiece(key, *picture, rect);
            Picture result = placed ? *placed : placeImage(*picture, false, rect);
            // Remembered only if the placed piece really is in the store. A templated path is left
            // out because the same background may name another file once its values change, and
            // the memo would go on giving the old picture.
            if (pieces.contains(key) && !background.imagePath->contains(QLatin1String("{{"))) {
              remember(bgMemo, {background, rect.width(), rect.height(), key});
            }
            return result;
          }
          // Videos, GIFs and web pictures have no still path, so they are placed anew on each call
          // and not kept as a piece.
          return placeImage(*picture, false, rect);
        }
      }
      return plainColor(background, rect);
    }
    case Background::Kind::animated:
    case Background::Kind::shader:
      if (backgrounds) {
        backgrounds->motionClock = motionClock;
        if (auto picture = backgrounds->render(background, rect, time, audio, lowPower)) return picture->cropped(rect);
      }
      return plainColor(background, rect);
  }
  return plainColor(background, rect);
}

// No key means the background cannot be treated as static: animated and shader kinds, an image
// without a path, and paths that stillPath turns down. Entries are matched on the whole background
// and size, not on the hash.
std::optional<QString> SceneRenderer::backgroundKey(const Background& background, const RectF& rect) {
  for (const BackgroundKeyEntry& entry : bgKeys) {
    if (entry.width == rect.width() && entry.height == rect.height() && entry.background == background) {
      return entry.key;
    }
  }
  const QString d = QString::number(strongHash(background));
  const QString s = sizeText(rect);
  std::optional<QString> key;
  switch (background.kind) {
    case Background::Kind::color:
    case Background::Kind::gradient:
      key = QStringLiteral("B|") + d + QLatin1Char('|') + s;
      break;
    case Background::Kind::image:
      if (background.imagePath) {
        const auto p = stillPath(*background.imagePath);
        if (background.imagePath->contains(QLatin1String("{{"))) {
          // The template's values may change what the path names: never remembered.
          if (p) return QStringLiteral("B|") + d + QLatin1Char('|') + *p + QLatin1Char('|') + s;
          return std::nullopt;
        }
        if (p) key = QStringLiteral("B|") + d + QLatin1Char('|') + *p + QLatin1Char('|') + s;
      }
      break;
    case Background::Kind::animated:
    case Background::Kind::shader:
      break;
  }
  // A missing key is remembered too, so a moving background is also answered from the memo next
  // time.
  remember(bgKeys, {background, rect.width(), rect.height(), key});
  return key;
}

// Judged by the text of the path alone, without opening anything. The flags are independent: a web
// address ending in ".mp4" is both remote and video.
SceneRenderer::PathKind SceneRenderer::pathKind(const QString& path) {
  if (auto it = pathKinds.constFind(path); it != pathKinds.constEnd()) return *it;
  PathKind kind;
  kind.remote = path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
  const QString ext = lowerSuffix(path);
  kind.video = ext == QLatin1String("mp4") || ext == QLatin1String("mov") || ext == QLatin1String("m4v");
  kind.gif = ext == QLatin1String("gif");
  if (pathKinds.size() > kPathCacheLimit) pathKinds.clear();
  pathKinds.insert(path, kind);
  return kind;
}

// Gives the path, with its template filled, when it names a local file that is neither video nor
// GIF. Templated paths are filled afresh on each call and not cached, since live data may change
// the result; a template that cannot be filled gives nothing.
std::optional<QString> SceneRenderer::stillPath(const QString& path) {
  if (auto it = stillCache.constFind(path); it != stillCache.constEnd()) return *it;
  const bool dynamic = path.contains(QLatin1String("{{"));
  const auto safe = dynamic ? fillPathTemplate(*services.liveData, path) : std::optional<QString>(path);
  if (!safe) return std::nullopt;
  const QString& filled = *safe;
  std::optional<QString> answer;
  if (!filled.startsWith(QLatin1String("http://")) && !filled.startsWith(QLatin1String("https://"))) {
    const QString ext = lowerSuffix(filled);
    if (ext != QLatin1String("mp4") && ext != QLatin1String("mov") && ext != QLatin1String("m4v") &&
        ext != QLatin1String("gif")) {
      answer = filled;
    }
  }
  if (dynamic) return answer;
  if (stillCache.size() > kPathCacheLimit) stillCache.clear();
  stillCache.insert(path, answer);
  return answer;
}

std::optional<Picture> SceneRenderer::imageForPath(const QString& path) {
  return services.paths->imageForPath(*this, path);
}

}  // namespace pellavo
