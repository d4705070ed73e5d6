// Baked pieces and resident textures: content seen in two frames less than
// 2 s apart (at once, for a renderer that asks so) is rendered once into its
// own buffer and reused under its key.

#include "engine/renderer/SceneRenderer.h"

#include "platform/MediaClock.h"

#include <QImage>

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace pellavo {

namespace {

// In seconds: how soon a second sight must follow the first for content to be baked, and how long
// housekeep keeps a candidate.
constexpr double kConfirmWindow = 2;
// Tested before the insert, so a sweep starts once 64 pieces are held. The sweep goes by age, not
// down to a count, so the table can grow past this while its pieces are recent.
constexpr int kPieceLimit = 63;
constexpr int kCandidateLimit = 256;
// 4096 × 4096 pixels, 64 MiB at four bytes each; larger content is drawn anew instead of baked.
constexpr int64_t kMaxPiecePixels = 16'777'216;
constexpr int kMaxTextureSide = 16384;

// Pictures made by bitmapTexture and their textures. Keyed by picture id; an
// entry counts only while its picture lives.
struct BitmapTextures {
  std::mutex lock;
  std::unordered_map<uint64_t, std::pair<std::weak_ptr<const PictureNode>, QuadTextureRef>> map;

  void insert(const Picture& picture, QuadTextureRef texture) {
    std::lock_guard guard(lock);
    for (auto it = map.begin(); it != map.end();) {
      it = it->second.first.expired() ? map.erase(it) : std::next(it);
    }
    map[picture.id()] = {picture.node(), std::move(texture)};
  }
  QuadTextureRef find(const Picture& picture) {
    std::lock_guard guard(lock);
    auto it = map.find(picture.id());
    if (it == map.end()) return nullptr;
    if (it->second.first.expired()) {
      map.erase(it);
      return nullptr;
    }
    return it->second.second;
  }
};

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
BitmapTextures& bitmapTextures() {
  static BitmapTextures textures;
  return textures;
}

bool textureSizeAllowed(int w, int h) { return w >= 1 && w <= kMaxTextureSide && h >= 1 && h <= kMaxTextureSide; }

// Stops at the first pixel below 255; alpha is byte 3 of each four in BGRA.
bool everyAlphaOpaque(const PixelBuffer& buffer) {
  for (int y = 0; y < buffer.height(); ++y) {
    const uint8_t* row = buffer.row(y);
    for (int x = 0; x < buffer.width(); ++x) {
      if (row[4 * x + 3] != 255) return false;
    }
  }
  return true;
}

// Qt's premultiplied ARGB32 lies in memory as B, G, R, A on little-endian machines, which is the
// buffer's layout. Rows are copied singly because the two may pad them differently. The opaque
// flag comes from the source image, since the converted one has an alpha channel whatever it was
// made from.
PixelBufferRef bufferFromImage(const QImage& bitmap) {
  const QImage premultiplied = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  auto buffer = PixelBuffer::make(premultiplied.width(), premultiplied.height(), PixelFormat::bgra);
  if (!buffer) return nullptr;
  const size_t rowBytes = static_cast<size_t>(premultiplied.width()) * 4;
  for (int y = 0; y < premultiplied.height(); ++y) std::memcpy(buffer->row(y), premultiplied.constScanLine(y), rowBytes);
  buffer->setOpaque(!bitmap.hasAlphaChannel());
  return buffer;
}

}  // namespace

Picture SceneRenderer::bakePiece(const QString& key, const Picture& picture) {
  if (auto it = pieces.find(key); it != pieces.end()) {
    it->used = pieceClock;
    ++pieceHits;
    return it->picture;
  }
  auto candidate = pieceCandidates.find(key);
  // The clock is read once per render, so the same key met twice in one frame differs by 0 and
  // bakes at the second call.
  if (!bakeAtOnce && (candidate == pieceCandidates.end() || !(pieceClock - *candidate < kConfirmWindow))) {
    if (pieceCandidates.size() > kCandidateLimit) pieceCandidates.clear();
    pieceCandidates.insert(key, pieceClock);
    return picture;
  }
  if (candidate != pieceCandidates.end()) pieceCandidates.erase(candidate);
  if (pieces.size() > kPieceLimit) {
    for (auto it = pieces.begin(); it != pieces.end();) {
      // Baked at once, content that changes every frame leaves a piece per
      // frame: only the current frame's are kept then.
      const bool keep = bakeAtOnce ? it->used == pieceClock : pieceClock - it->used < 1;
      it = keep ? std::next(it) : pieces.erase(it);
    }
  }
  const RectF extent = picture.extent();
  if (!extent.isFinite()) return picture;
  const RectF whole = extent.integral();
  const double w = whole.width();
  const double h = whole.height();
  // Written as a negation so that a NaN side is turned away too; the product is taken in double,
  // where it cannot overflow as an int could.
  if (!(w >= 1 && h >= 1) || w * h > static_cast<double>(kMaxPiecePixels)) return picture;
  static work::Part& baking = work::part(QStringLiteral("pieces baked"));
  const work::Timed timed(baking);
  auto buffer = PixelBuffer::make(static_cast<int>(w), static_cast<int>(h), PixelFormat::bgra);
  if (!buffer) return picture;
  // The origin moves the content's minimum corner to the buffer's start; the translation below
  // puts the piece back where the picture was.
  if (!context()->render(picture, *buffer, {whole.minX(), whole.minY()})) return picture;
  // An opaque piece lets the next composite copy instead of blend.
  buffer->setOpaque(everyAlphaOpaque(*buffer));
  // Null when resident pieces are switched off or a side exceeds 16384; the piece is kept all the
  // same, and pieceTexture then answers none.
  QuadTextureRef texture = residentTexture(buffer);
  const Picture piece = Picture::fromBuffer(buffer).translated(whole.minX(), whole.minY());
  pieces.insert(key, Piece{piece, pieceClock, texture, {whole.minX(), whole.minY()}});
  ++bakes;
  return piece;
}

// The maker runs only on a miss, but before bakePiece decides, so content not yet baked is made
// again at each sight.
std::optional<Picture> SceneRenderer::makePiece(const QString& key,
                                                const std::function<std::optional<Picture>()>& maker) {
  if (auto it = pieces.find(key); it != pieces.end()) {
    it->used = pieceClock;
    ++pieceHits;
    return it->picture;
  }
  auto picture = maker();
  if (!picture) return std::nullopt;
  return bakePiece(key, *picture);
}

std::optional<Picture> SceneRenderer::placedPiece(const QString& key, const Picture& picture, const RectF& rect) {
  if (auto it = pieces.find(key); it != pieces.end()) {
    it->used = pieceClock;
    ++pieceHits;
    return it->picture;
  }
  return bakePiece(key, placeImage(picture, false, rect));
}

// Matches by picture id, which is why bakePiece stores the very picture it returns.
std::optional<SceneRenderer::PieceTexture> SceneRenderer::pieceTexture(const Picture& picture) const {
  for (const Piece& piece : pieces) {
    if (piece.picture.id() == picture.id()) {
      if (!piece.texture) return std::nullopt;
      return PieceTexture{piece.texture, piece.origin};
    }
  }
  return std::nullopt;
}

QuadTextureRef SceneRenderer::residentTexture(const PixelBufferRef& buffer) {
  if (!residentMode().pieces || !buffer || buffer->format() != PixelFormat::bgra) return nullptr;
  if (!textureSizeAllowed(buffer->width(), buffer->height())) return nullptr;
  return QuadTexture::make(buffer);
}

std::optional<Picture> SceneRenderer::bitmapTexture(const QImage& bitmap) {
  if (!residentMode().bitmaps || !textureSizeAllowed(bitmap.width(), bitmap.height())) return std::nullopt;
  auto buffer = bufferFromImage(bitmap);
  if (!buffer) return std::nullopt;
  QuadTextureRef texture = QuadTexture::make(buffer);
  if (!texture) return std::nullopt;
  const Picture picture = Picture::fromBuffer(buffer);
  bitmapTextures().insert(picture, std::move(texture));
  return picture;
}

QuadTextureRef SceneRenderer::textureOfBitmapPicture(const Picture& picture) { return bitmapTextures().find(picture); }

// Falls back in steps: with a resident texture, as a plain buffer, and last as a picture made from
// the image itself, which is also where an empty image ends.
Picture SceneRenderer::ciImageFromImage(const QImage& bitmap) {
  if (auto resident = bitmapTexture(bitmap)) return *resident;
  if (bitmap.width() > 0 && bitmap.height() > 0) {
    if (auto buffer = bufferFromImage(bitmap)) return Picture::fromBuffer(std::move(buffer));
  }
  return Picture::fromImage(bitmap);
}

// Two clocks are at work: `now` is the render time, for the text cache and the providers, while
// pieces and candidates are aged by the media clock that stamped them. A piece goes after 10 s
// without use.
void SceneRenderer::housekeep(double now) {
  textCache.age(now);
  for (auto& provider : content) {
    if (provider) provider->housekeep(*this, now);
  }
  const double m = MediaClock::now();
  for (auto it = pieces.begin(); it != pieces.end();) it = m - it->used < 10 ? std::next(it) : pieces.erase(it);
  for (auto it = pieceCandidates.begin(); it != pieceCandidates.end();) {
    it = m - *it < kConfirmWindow ? std::next(it) : pieceCandidates.erase(it);
  }
  lookBaked.clear();
}

}  // namespace pellavo
