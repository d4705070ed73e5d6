/*
 * Turns a placeholder slot identifier and a preview time into pixels. bindSources() is the hub: it
 * reads the slot number, asks video() for a clip, maps the time to a frame index, decodes that
 * frame and fits it to 1920 × 1080 with personPicture(). Without a clip it makes a still from an
 * image or a drawing, which does not depend on time. cameraFrames() and cameraPictures() put these
 * through the scene renderer and remember the last pair. The preview lock is taken again by nested
 * calls, so it must be recursive; a clip's own lock is taken inside it, never the other way round.
 */
#include "kits/previews/KitStandin.h"

#include "kits/previews/KitPreview.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SharedCI.h"
#include "engine/renderer/SceneRenderer.h"
#include "support/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pellavo {

namespace {

struct StandinState {
  // Unset means not read yet, while an empty list is a finished answer: no override. The same
  // holds for videos, so a search that found nothing is not repeated.
  std::optional<QStringList> overrides;
  std::optional<std::vector<std::shared_ptr<KitStandin>>> videos;
  // Fitted clip frames under "identifier@index", such as "kit-cam-1@42". bindSources() keeps this
  // small by emptying it.
  QHash<QString, PixelBufferRef> frameCache;
  // Pictures that do not change with time, under the bare identifier. Entries stay until
  // resetForTesting().
  QHash<QString, PixelBufferRef> stillCache;
  // The two frame indices that pair was rendered from, such as "12/12". It must change together
  // with pair and pictures.
  std::optional<QString> pairKey;
  std::pair<QImage, QImage> pair;
  std::optional<std::pair<Picture, Picture>> pictures;  // of `pair`, once asked for
};

// Process-wide: the bundled clips and their decoded frames, for every preview. Guarded by previewLock().
StandinState& state() {
  // References returned by overridePaths() and videos() point into this object, so they must not
  // be kept across resetForTesting().
  static StandinState s;
  return s;
}

// std::round takes halves away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives
// -3.
double roundHalfAway(double v) { return std::round(v); }

// Components are clamped to 0–1 first, so callers can add tint offsets without checking the range.
QColor rgb(double r, double g, double b, double a = 1) {
  auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(c(r)), static_cast<float>(c(g)), static_cast<float>(c(b)),
                          static_cast<float>(c(a)));
}

// A decimal slot number behind a prefix; none for nothing or a non-number.
std::optional<int> slotNumber(const QString& identifier, const QString& prefix) {
  // "kit-cam-12" gives 12. "kit-cam-" and "kit-cam--1" give none, since toInt() alone would accept
  // a sign.
  if (!identifier.startsWith(prefix)) return std::nullopt;
  const QString rest = identifier.mid(prefix.size());
  if (rest.isEmpty()) return std::nullopt;
  for (QChar c : rest)
    if (c < u'0' || c > u'9') return std::nullopt;
  // Digits alone can still exceed an int; toInt() then clears ok and the identifier counts as no
  // slot.
  bool ok = false;
  const int n = rest.toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

PixelBufferRef bufferFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  PixelBufferRef buffer = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  if (!buffer) return nullptr;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Copied row by row because the buffer's rows may be spaced differently from the image's. On a
  // little-endian machine a 32-bit ARGB pixel lies in memory as B, G, R, A, which is the buffer's
  // format.
  for (int y = 0; y < argb.height(); ++y)
    std::memcpy(buffer->row(y), argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
  return buffer;
}

// A cleared (transparent) image drawn bottom-up by `draw`.
PixelBufferRef drawn(int width, int height, const std::function<void(QPainter&)>& draw) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image's pixels are read below.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
  }
  return bufferFromImage(image);
}

// The painter's y axis made to point up from the bottom edge.
void flip(QPainter& painter, double height) {
  // The translation has to come first: a point (x, y) then lands at (x, height - y), so y = 0 is
  // the bottom edge. Text drawn this way would be mirrored.
  painter.translate(0, height);
  painter.scale(1, -1);
}

}  // namespace

// --- One placeholder video.

KitStandin::~KitStandin() = default;

// Reads just the clip's timing; the demuxer is closed on return and makeReader() opens its own
// later. Gives null unless there is a video stream with a positive frame rate and a finite,
// positive duration, so frameIndex() and frame() can divide by fps and rely on frameCount being at
// least 1.
std::shared_ptr<KitStandin> KitStandin::open(const QString& path) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return nullptr;
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) return nullptr;
  const StreamInfo& info = (*demuxer)->streams()[static_cast<size_t>(index)];
  if (info.frameRate.num <= 0 || info.frameRate.den <= 0) return nullptr;
  const double fps = static_cast<double>(info.frameRate.num) / info.frameRate.den;
  double duration = info.duration;
  // A stream without a usable duration of its own borrows the container's.
  if (!(duration > 0) || !std::isfinite(duration)) duration = (*demuxer)->duration();
  if (!(fps > 0) || !std::isfinite(duration) || !(duration > 0)) return nullptr;
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<KitStandin> video(new KitStandin());
  video->fps = fps;
  video->path = path;
  video->start = std::max(0.0, info.start);
  // 2.5 s at 24 fps gives 60 frames. Anything that rounds below 2 becomes a one-frame clip.
  const double frames = roundHalfAway(duration * fps);
  video->frameCount = frames >= 2 ? static_cast<int>(frames) : 1;
  return video;
}

// Folds time into a back-and-forth walk over the frames. With 4 frames the period is 6 and k = 0 …
// 6 gives 0, 1, 2, 3, 2, 1, 0, so neither end frame is shown twice in a row.
int KitStandin::frameIndex(double t) const {
  if (!std::isfinite(t)) return 0;
  const auto k = static_cast<int64_t>(roundHalfAway(t * fps));
  int64_t p = 2 * (int64_t{frameCount} - 1);
  // A one-frame clip would have period 0 and divide by zero below.
  if (p < 2) p = 1;
  int64_t m = k % p;
  // C++ keeps the sign of k in the remainder; adding the period makes times before zero fold as
  // well: k = -1 with period 6 becomes 5, which is frame 1.
  if (m < 0) m += p;
  return static_cast<int>(m < frameCount ? m : p - m);
}

int KitStandin::readerStarts() const {
  std::lock_guard guard(lock_);
  return readerStarts_;
}

// Replaces the demuxer and decoder with fresh ones placed near `from`, in stream seconds. The
// caller must hold lock_. On failure both stay empty, which frame() takes as a sign to start
// again.
bool KitStandin::makeReader(double from) {
  decoder_.reset();
  demuxer_.reset();
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return false;
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) return false;
  auto decoder = Decoder::create((*demuxer)->streams()[static_cast<size_t>(index)]);
  if (!decoder) return false;
  // The seek result is ignored because frame() finds its place by the times of the decoded frames,
  // not by where the seek landed.
  if (from > 0) (void)(*demuxer)->seek(from, index);
  demuxer_ = std::move(*demuxer);
  decoder_ = std::move(*decoder);
  stream_ = index;
  ++readerStarts_;
  return true;
}

// Decodes forwards until a frame at or past the wanted one appears, keeping the reader between
// calls so that playing forwards does not reopen the file. The backward half of the walk asks for
// earlier frames, which needs a new reader for each step.
PixelBufferRef KitStandin::frame(int wanted) {
  std::lock_guard guard(lock_);
  wanted = std::clamp(wanted, 0, frameCount - 1);
  if (current_ && current_->first == wanted) return current_->second;
  // Up to 15 frames ahead it is enough to go on decoding; a longer jump or a step back starts a
  // new reader. From frame 20, frame 35 continues and frame 36 restarts.
  const bool keep = decoder_ && current_ && current_->first <= wanted && wanted <= current_->first + 15;
  if (!keep) {
    current_.reset();
    // Starts 0.6 s early so decoding can run up to the wanted frame: frame 60 at 30 fps seeks to
    // 1.4 s plus the stream's start offset.
    if (!makeReader(std::max(0.0, wanted / fps - 0.6) + start)) {
      decoder_.reset();
      demuxer_.reset();
      return nullptr;
    }
  }
  bool reached = false;
  DecodedOutput out;
  while (!reached) {
    auto next = demuxer_->read();
    if (!next) break;
    const bool end = !next->has_value();
    if (!end && (*next)->stream != stream_) continue;
    out.clear();
    // A null packet at the end of the file flushes frames the decoder still holds back, so the
    // last frames of the clip can be reached.
    if (!decoder_->decode(end ? nullptr : &(*next)->packet, out)) break;
    for (const VideoFrame& decoded : out.video) {
      if (!decoded.picture) continue;
      // Stream times count from start, so it is taken off before converting to an index. Unlike
      // the stored index, k is not capped, yet the comparison below still holds because wanted is
      // at most frameCount - 1.
      auto k = static_cast<int64_t>(roundHalfAway((decoded.time - start) * fps));
      if (k < 0) k = 0;
      current_ = std::make_pair(static_cast<int>(std::min<int64_t>(k, frameCount - 1)), decoded.picture);
      if (k >= wanted) {
        reached = true;
        break;
      }
    }
    if (end) break;
  }
  // The clip ended or failed before the wanted frame. The reader is spent and is dropped, but the
  // last decoded frame stays in current_ and is returned in its place.
  if (!(current_ && current_->first >= wanted)) {
    decoder_.reset();
    demuxer_.reset();
  }
  return current_ ? current_->second : nullptr;
}

// --- The placeholder sources.

QStringList KitStandin::overridePathsFrom(const QString& value) {
  // Parts are kept exactly as written, spaces included: "a.jpg,,b.jpg" gives two paths.
  QStringList paths;
  for (const QString& part : value.split(u','))
    if (!part.isEmpty()) paths.append(part);
  return paths;
}

const QStringList& KitStandin::overridePaths() {
  std::lock_guard guard(previewLock());
  auto& s = state();
  if (!s.overrides) s.overrides = overridePathsFrom(qEnvironmentVariable("PELLAVO_STANDIN"));
  return *s.overrides;
}

const std::vector<std::shared_ptr<KitStandin>>& KitStandin::videos() {
  std::lock_guard guard(previewLock());
  auto& s = state();
  if (!s.videos) {
    s.videos.emplace();
    for (const char* name : {"standin-1.mp4", "standin-2.mp4"}) {
      const QString file = QDir(Paths::resourcesDir()).filePath(QString::fromLatin1(name));
      // Missing or unreadable clips are skipped, so slot numbers count the clips that opened: with
      // just the second file present, video(1) is that one.
      if (!QFileInfo::exists(file)) continue;
      if (auto video = open(file)) s.videos->push_back(std::move(video));
    }
  }
  return *s.videos;
}

// Override pictures win over clips, so their presence means no clip at all. Numbers wrap around
// the list and anything below 1 takes the first clip: with two clips, 3 gives the first again.
std::shared_ptr<KitStandin> KitStandin::video(int n) {
  std::lock_guard guard(previewLock());
  if (!overridePaths().isEmpty()) return nullptr;
  const auto& list = videos();
  if (list.empty()) return nullptr;
  return list[static_cast<size_t>(std::max(n - 1, 0)) % list.size()];
}

// Fits a clip frame, or the still picture for slot n, to 1920 × 1080 and optionally removes the
// background. Null means no source, no matte or a failed step; an uncut picture is never returned
// when a cutout was asked for.
PixelBufferRef KitStandin::personPicture(const KitPreviews& previews, int n, bool cutout, const PixelBufferRef& frame) {
  std::lock_guard guard(previewLock());
  Picture source;
  if (frame) {
    source = Picture::fromBuffer(frame);
  } else {
    QStringList list = overridePaths();
    if (list.isEmpty()) {
      for (const char* name : {"standin-1.jpg", "standin-2.jpg"}) {
        const QString file = QDir(Paths::resourcesDir()).filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(file)) list.append(file);
      }
    }
    if (list.isEmpty()) return nullptr;
    const int count = static_cast<int>(list.size());
    // The second modulo keeps the index in range for n below 1: with two pictures, n = 3 gives 0
    // and n = 0 gives 1.
    const int index = (((n - 1) % count) + count) % count;
    QImageReader reader(list[index]);
    // Applies the orientation stored in the file, so a photo taken sideways stands upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    source = Picture::fromImage(image);
  }
  const RectF extent = source.extent();
  if (!extent.isFinite()) return nullptr;
  // The larger ratio fills the frame and the excess is cut evenly. A 1280 × 960 picture scales by
  // 1.5 to 1920 × 1440 and loses 180 at the top and bottom.
  const double s = std::max(1920.0 / extent.width(), 1080.0 / extent.height());
  Picture filled = source.translated(-extent.x(), -extent.y())
                       .transformed(AffineTransform::scale(s, s))
                       .translated((1920 - extent.width() * s) / 2, (1080 - extent.height() * s) / 2)
                       .cropped(RectF{0, 0, 1920, 1080});
  auto context = KitPreview::srgb();
  if (cutout) {
    // Rendered before the matte is asked for, so that the mask is made from the same pixels it is
    // later applied to.
    PixelBufferRef plain = context->renderBuffer(filled, RectF{0, 0, 1920, 1080});
    const RendererServices* services = previews.services.scenes;
    auto matte = services ? services->personMatte : nullptr;
    if (!plain || !matte) return nullptr;
    auto result = matte->isolatedMask(QStringLiteral("kit-standin"), PersonMatte::Quality::best, plain, MatteSettings{});
    if (!result || !result->mask) return nullptr;
    Picture mask = Picture::fromBuffer(result->mask);
    const RectF m = mask.extent();
    if (m.isEmpty()) return nullptr;
    // The mask may come in another size or position; it is moved to the origin first, because
    // scaling works from there, then stretched over the full frame.
    mask = mask.translated(-m.x(), -m.y()).transformed(AffineTransform::scale(1920 / m.width(), 1080 / m.height()));
    filled = Picture::fromBuffer(plain).blendedWithMask(mask, Picture::empty());
  }
  return context->renderBuffer(filled, RectF{0, 0, 1920, 1080});
}

void KitStandin::drawPerson(QPainter& painter, int n, bool cutout, double W, double H) {
  painter.save();
  flip(painter, H);
  painter.setPen(Qt::NoPen);
  // Figure sizes are multiples of H around this centre line, so the person keeps its proportions
  // whatever the width.
  const double e = W / 2;
  static const double tints[4][3] = {{0.035, 0.01, -0.02}, {-0.025, 0.005, 0.045}, {0, 0.03, 0}, {0.03, -0.01, 0.03}};
  // Four tints repeat, also below 1: n = 5 gives the first and n = 0 the last.
  const double* tint = tints[((n - 1) % 4 + 4) % 4];
  const double dr = tint[0], dg = tint[1], db = tint[2];
  if (!cutout) {
    QLinearGradient wall(QPointF(0, H), QPointF(0, 0));
    wall.setColorAt(0, rgb(0.4 + dr, 0.39 + dg, 0.4 + db));
    wall.setColorAt(1, rgb(0.21 + dr, 0.2 + dg, 0.22 + db));
    painter.fillRect(QRectF(0, 0, W, H), wall);
    QRadialGradient light(QPointF(0.2 * W, 0.82 * H), 0.5 * W);
    light.setColorAt(0, rgb(1, 0.97, 0.92, 0.2));
    light.setColorAt(1, rgb(1, 0.97, 0.92, 0));
    painter.fillRect(QRectF(0, 0, W, H), light);
    painter.fillRect(QRectF(0.7 * W, 0.52 * H, 0.24 * W, 0.02 * H), rgb(0.15 + dr, 0.145 + dg, 0.16 + db, 0.55));
    painter.fillRect(QRectF(0.7 * W, 0.7 * H, 0.24 * W, 0.02 * H), rgb(0.15 + dr, 0.145 + dg, 0.16 + db, 0.4));
    painter.fillRect(QRectF(0, 0, W, 0.1 * H), rgb(0.13, 0.125, 0.135));
  }
  auto ellipse = [&](double x, double y, double w, double h, const QColor& c) {
    painter.setBrush(c);
    painter.drawEllipse(QRectF(x, y, w, h));
  };
  // Painted from back to front: the darker ellipse goes under the skin-coloured one and shows just
  // around its top and sides.
  ellipse(e - 0.4 * H, -0.38 * H, 0.8 * H, 0.78 * H, rgb(0.16, 0.18, 0.23));
  painter.fillRect(QRectF(e - 0.056 * H, 0.37 * H, 0.112 * H, 0.11 * H), rgb(0.7, 0.56, 0.48));
  ellipse(e - 0.135 * H, 0.505 * H, 0.27 * H, 0.285 * H, rgb(0.17, 0.13, 0.11));
  ellipse(e - 0.115 * H, 0.45 * H, 0.23 * H, 0.265 * H, rgb(0.78, 0.64, 0.55));
  // The large ellipse reaches from -0.38 H to 0.4 H and has covered the bottom strip, so its lower
  // part is painted again in front.
  if (!cutout) painter.fillRect(QRectF(0, 0, W, 0.06 * H), rgb(0.13, 0.125, 0.135));
  painter.restore();
}

void KitStandin::drawScreen(QPainter& painter, int n, double W, double H) {
  painter.save();
  flip(painter, H);
  painter.setPen(Qt::NoPen);
  // Shifts the hash inputs, so each screen number gets its own layout and draws the same one every
  // time. Positions here are fixed pixel distances, made for the 1920 × 1200 that bindSources()
  // passes.
  const double s = 17.0 * n;
  auto hash = [](double k) {
    const double v = std::sin(k * 12.9898) * 43758.5453;
    return v - std::floor(v);
  };
  auto paleAt = [&](double a) { return rgb(0.82, 0.84, 0.88, a); };
  auto rounded = [&](double x, double y, double w, double h, const QColor& c) {
    painter.setBrush(c);
    painter.drawRoundedRect(QRectF(x, y, w, h), h / 2, h / 2);
  };
  painter.fillRect(QRectF(0, 0, W, H), rgb(0.105, 0.11, 0.13));
  painter.fillRect(QRectF(0, H - 52, W, 52), rgb(0.14, 0.145, 0.165));
  const QColor buttons[3] = {rgb(0.86, 0.38, 0.35), rgb(0.87, 0.71, 0.3), rgb(0.36, 0.74, 0.4)};
  for (int i = 0; i < 3; ++i) {
    painter.setBrush(buttons[i]);
    painter.drawEllipse(QRectF(22 + 26 * i, H - 34, 15, 15));
  }
  rounded(360, H - 34, 150, 14, paleAt(0.75));
  rounded(540, H - 34, 120, 14, paleAt(0.3));
  painter.fillRect(QRectF(0, 0, 320, H - 52), rgb(0.125, 0.13, 0.15));
  for (int i = 0; i < 16; ++i) {
    const double x = i % 4 == 0 ? 30 : 54;
    rounded(x, H - 110 - 38 * i, 110 + 130 * hash(311 + 127 * i + s), 13, paleAt(i == 5 ? 0.7 : 0.28));
  }
  static const int indents[29] = {0, 1, 2, 2, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1, 1, 2, 2, 1, 0};
  static const double tokenColors[5][3] = {
      {0.52, 0.67, 0.98}, {0.6, 0.83, 0.62}, {0.95, 0.7, 0.45}, {0.82, 0.84, 0.88}, {0.75, 0.6, 0.95}};
  for (int i = 0; i < 29; ++i) {
    const double y = H - 112 - 36 * i;
    rounded(350, y, 22, 12, paleAt(0.18));
    // Rows 6, 13, 20 and 27 keep just the short mark at the left, like blank lines.
    if (i % 7 == 6) continue;
    // The hash stays below 1, so this gives 2, 3 or 4. Even four bars of nearly 240 at the deepest
    // indent end before x = 1556.
    const int tokens = 2 + static_cast<int>(std::floor(3 * hash(127 * i + 622 + s)));
    double x = 410 + 46 * indents[i];
    for (int j = 0; j < tokens; ++j) {
      const double width = 50 + 190 * hash(127 * i + 933 + 311 * j + s);
      const int entry = std::clamp(static_cast<int>(std::floor(4.99 * hash(127 * i + 2799 + 311 * j + s))), 0, 4);
      rounded(x, y, width, 13, rgb(tokenColors[entry][0], tokenColors[entry][1], tokenColors[entry][2], 0.9));
      x += width + 16;
    }
  }
  painter.restore();
}

// Null means an unknown identifier or a clip frame that could not be produced; in the second case
// the stills are not tried.
PixelBufferRef KitStandin::bindSources(const KitPreviews& previews, const QString& identifier, double t) {
  std::lock_guard guard(previewLock());
  auto& s = state();
  const bool cut = identifier.startsWith(QStringLiteral("kit-cut-"));
  const auto person = cut ? slotNumber(identifier, QStringLiteral("kit-cut-"))
                          : slotNumber(identifier, QStringLiteral("kit-cam-"));
  if (person) {
    if (auto clip = video(*person)) {
      const int i = clip->frameIndex(t);
      // Times that fall on the same clip frame share an entry, including the forward and backward
      // passes.
      const QString key = identifier + u'@' + QString::number(i);
      if (auto hit = s.frameCache.value(key)) return hit;
      PixelBufferRef frame = clip->frame(i);
      if (!frame) return nullptr;
      PixelBufferRef picture = personPicture(previews, *person, cut, frame);
      if (!picture) return nullptr;
      // Emptied as a whole once it holds six, so it never grows past that.
      if (s.frameCache.size() > 5) s.frameCache.clear();
      s.frameCache.insert(key, picture);
      return picture;
    }
  }
  if (auto hit = s.stillCache.value(identifier)) return hit;
  PixelBufferRef picture;
  if (person) {
    picture = personPicture(previews, *person, cut);
    // Also reached for a cutout without a matte: the drawing leaves its background transparent, so
    // it needs none. It is then cached like any other still.
    if (!picture) {
      const int n = *person;
      picture = drawn(1280, 720, [&](QPainter& p) { drawPerson(p, n, cut, 1280, 720); });
    }
  } else if (auto screen = slotNumber(identifier, QStringLiteral("screen:kit-"))) {
    const int n = *screen;
    picture = drawn(1920, 1200, [&](QPainter& p) { drawScreen(p, n, 1920, 1200); });
  }
  // Failures are not cached, so the next call tries again.
  if (!picture) return nullptr;
  s.stillCache.insert(identifier, picture);
  return picture;
}

QImage KitStandin::cameraPicture(const KitPreviews& previews, int n, double t, int width, int height) {
  std::lock_guard guard(previewLock());
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("önizleme ") + QString::number(n);
  const QString id = QStringLiteral("kit-cam-") + QString::number(n);
  scene.layers.push_back(Layer::make(QStringLiteral("Kamera"), LayerKind::Source{id}, NRect{0, 0, 1, 1}));
  // The scene's layer names its source by this identifier, so the picture has to be in the frame
  // store before render() runs.
  if (PixelBufferRef picture = bindSources(previews, id, t)) previews.frames().put(picture, id);
  const Picture rendered =
      previews.renderer().render(scene, true, width, height, KitPreview::renderTime() - 90).cropped(RectF{0, 0, double(width), double(height)});
  QImage flat = KitPreview::bitmap(rendered, RectF{0, 0, double(width), double(height)});
  return flat;
}

std::pair<QImage, QImage> KitStandin::cameraFrames(const KitPreviews& previews, double t) {
  std::lock_guard guard(previewLock());
  auto& s = state();
  // Gives -1 without a clip. The key is then "-1/-1" at every time, and the stills are rendered
  // once.
  auto index = [&](int k) {
    auto clip = video(k);
    return clip ? clip->frameIndex(t) : -1;
  };
  const QString key = QString::number(index(1)) + u'/' + QString::number(index(2));
  if (s.pairKey == key) return s.pair;
  s.pair = {cameraPicture(previews, 1, t, 1920, 1080), cameraPicture(previews, 2, t, 1920, 1080)};
  s.pairKey = key;
  // These were made from the previous pair; cameraPictures() builds them again on demand.
  s.pictures.reset();
  return s.pair;
}

std::pair<Picture, Picture> KitStandin::cameraPictures(const KitPreviews& previews, double t) {
  std::lock_guard guard(previewLock());
  // Must come before pictures is looked at, because this call clears it when the pair has changed.
  const auto frames = cameraFrames(previews, t);
  auto& s = state();
  if (!s.pictures) s.pictures = {Picture::fromImage(frames.first), Picture::fromImage(frames.second)};
  return *s.pictures;
}

int KitStandin::frameCacheSize() {
  std::lock_guard guard(previewLock());
  return static_cast<int>(state().frameCache.size());
}

int KitStandin::stillCacheSize() {
  std::lock_guard guard(previewLock());
  return static_cast<int>(state().stillCache.size());
}

void KitStandin::resetForTesting(std::optional<QStringList> overrides,
                                 std::optional<std::vector<std::shared_ptr<KitStandin>>> videos) {
  std::lock_guard guard(previewLock());
  // Also drops the remembered pair and its key. An argument left empty makes the next use read the
  // environment or the resources again.
  state() = StandinState{};
  state().overrides = std::move(overrides);
  state().videos = std::move(videos);
}

}  // namespace pellavo
