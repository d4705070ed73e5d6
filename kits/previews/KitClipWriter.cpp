// The MP4 clip writer of store media and the frame operations it shares.
#include "kits/previews/KitPreview.h"

#include "platform/media/Encoder.h"
#include "platform/media/Muxer.h"
#include "platform/picture/PictureRenderer.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QUuid>

#include <cmath>

namespace pellavo {

namespace {

// Removes the temporary file on every path out of the writer.
struct TemporaryFile {
  // The owner is created before the encoder and muxer, so it is destroyed after them and the file
  // is removed last.
  QString path;
  ~TemporaryFile() { QFile::remove(path); }
};

}  // namespace

// Writes the frames as one MP4 and returns its bytes. It is all or nothing: one missing picture or
// failed step drops the whole clip. Frame i is asked for at i / fps seconds, so at 30 fps frame 45
// is drawn for 1.5 s.
std::optional<QByteArray> KitPreview::writeClip(const std::vector<ClipFrame>& frames, const KitClipSettings& settings) {
  std::lock_guard guard(previewLock());
  const int w = settings.width, h = settings.height, fps = settings.fps;
  if (w <= 0 || h <= 0 || fps <= 0) return std::nullopt;
  TemporaryFile file{QDir(QDir::tempPath())
                         .filePath(QStringLiteral("tanitim-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                   QStringLiteral(".mp4"))};

  VideoEncoderConfig config;
  config.width = w;
  config.height = h;
  config.fps = fps;
  // Bits per second become kilobits: 1,500,000 gives 1500. A rate that rounds to 0 is raised to 1.
  config.kbps = std::max(1, static_cast<int>(std::lround(settings.bitRate / 1000.0)));
  config.maxKbps = 0;  // the average rate alone
  config.bufferKbits = 0;
  config.keyframeInterval = settings.keyInterval;
  config.preset = QStringLiteral("medium");
  config.tune.clear();
  config.profile = QStringLiteral("high");
  // One tick is one frame, so the frame index can serve directly as the timestamp.
  config.timeBase = {1, fps};
  // The codec headers go into the extradata, which the track below hands to the MP4 container. The
  // encoder must therefore exist before the track is described.
  config.globalHeader = true;
  config.colors = settings.colorTags
                      ? ColorTags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709}
                      : ColorTags{ColorMatrix::unspecified, ColorPrimaries::unspecified, ColorTransfer::unspecified};
  auto encoder = VideoEncoder::create(config);
  if (!encoder) return std::nullopt;
  Muxer::Options options;
  options.format = QStringLiteral("mp4");
  // Puts the index ahead of the media data, so playback can begin before the whole file has
  // loaded.
  options.faststart = true;
  auto muxer = Muxer::create(file.path, options);
  if (!muxer) return std::nullopt;
  MuxerVideoTrack track;
  track.width = w;
  track.height = h;
  track.fps = fps;
  track.extradata = (*encoder)->extradata();
  track.timeBase = config.timeBase;
  track.colors = config.colors;
  const int index = (*muxer)->addVideoTrack(track);
  if (index < 0 || !(*muxer)->start()) {
    (*muxer)->abandon();
    return std::nullopt;
  }
  auto pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
  std::vector<EncodedPacket> packets;
  // One encode call may yield no packets or several. The list is cleared after writing, so that no
  // packet is written twice.
  auto writePackets = [&]() {
    for (const EncodedPacket& packet : packets)
      if (!(*muxer)->write(index, packet)) return false;
    packets.clear();
    return true;
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    bool ok = false;
    {
      // One picture alive at a time: the frame and its buffer end with this block.
      const std::optional<QImage> picture = frames[i] ? frames[i](static_cast<double>(i) / fps) : std::nullopt;
      PixelBufferRef buffer = pool ? pool->make() : nullptr;
      if (picture && !picture->isNull() && buffer) {
        QImage target(buffer->plane(0), w, h, buffer->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
        // Transparent parts of a picture come out black. The drawing below stretches the picture
        // to the full w × h; a source of another shape should go through fittedFrame first to keep
        // its proportions.
        target.fill(Qt::black);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, w, h), *picture);
        // Painting must end before the buffer goes to the encoder.
        painter.end();
        buffer->setOpaque(true);
        ok = (*encoder)->encode(buffer, static_cast<int64_t>(i), false, packets) && writePackets();
      }
    }
    if (!ok) {
      (*muxer)->abandon();
      return std::nullopt;
    }
  }
  // The order matters: flushing releases the packets the encoder still holds, they must be
  // written, and only then can the file be finished.
  if (!(*encoder)->flush(packets) || !writePackets() || !(*muxer)->finish()) {
    (*muxer)->abandon();
    return std::nullopt;
  }
  // The muxer is destroyed before its file is read back.
  muxer->reset();
  QFile in(file.path);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = in.readAll();
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

namespace {

// A picture whose extent starts at the origin, Lanczos-scaled to fit width ×
// height and centred on black.
std::optional<QImage> fitted(const Picture& picture, int width, int height) {
  // Clamping to the extent before scaling repeats the edge pixels outward, so the filter does not
  // mix transparency into the border; the crop then cuts the result back to size.
  const RectF extent = picture.extent();
  // The smaller ratio makes both sides fit. A 1000 × 1000 picture in 320 × 180 gets s = 0.18,
  // becomes 180 × 180 and is moved right by 70.
  const double s = std::min(double(width) / extent.width(), double(height) / extent.height());
  Picture scaled = picture.clampedToExtent().lanczosScaled(s, 1).cropped(
      RectF{0, 0, s * extent.width(), s * extent.height()});
  const double sw = s * extent.width(), sh = s * extent.height();
  // A gap of up to one pixel counts as rounding and gets no black bars.
  if (sw < width - 1 || sh < height - 1) {
    scaled = scaled.translated((width - sw) / 2, (height - sh) / 2)
                 .compositedOver(Picture::color(PictureColor::black()).cropped(RectF{0, 0, double(width), double(height)}));
  }
  QImage out = KitPreview::bitmap(scaled, RectF{0, 0, double(width), double(height)});
  if (out.isNull()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<QImage> KitPreview::fitFrame(const QImage& image, int width, int height) {
  std::lock_guard guard(previewLock());
  if (image.isNull() || image.width() <= 1 || width <= 0 || height <= 0) return std::nullopt;
  return fitted(Picture::fromImage(image), width, height);
}

// Renders the given rectangle first, then fits that frame. The finite check matters because a
// picture may have an endless extent, which no buffer can hold.
std::optional<QImage> KitPreview::fitPicture(const Picture& picture, const RectF& rect, int width, int height) {
  std::lock_guard guard(previewLock());
  if (!rect.isFinite() || width <= 0 || height <= 0) return std::nullopt;
  // The full-size frame stays in the renderer's buffer: an image of it would
  // only be converted twice and copied back into a buffer.
  PixelBufferRef frame = srgb()->renderBuffer(picture, rect);
  if (!frame || frame->width() <= 1) return std::nullopt;
  return fitted(Picture::fromBuffer(std::move(frame)), width, height);
}

// Wraps a frame source without drawing anything yet. The source is moved into the closure and runs
// when the wrapper is called; an empty source or a missing picture gives none.
ClipFrame KitPreview::fittedFrame(ClipFrame frame, int width, int height) {
  return [frame = std::move(frame), width, height](double t) -> std::optional<QImage> {
    if (!frame) return std::nullopt;
    const std::optional<QImage> picture = frame(t);
    if (!picture) return std::nullopt;
    return fitFrame(*picture, width, height);
  };
}

// Blends from a towards b as progress goes from 0 to 1. The result has the size of a.
std::optional<QImage> KitPreview::dissolve(const QImage& a, const QImage& b, double progress) {
  std::lock_guard guard(previewLock());
  if (a.isNull() || b.isNull()) return std::nullopt;
  const Picture blended = Picture::fromImage(a).dissolved(Picture::fromImage(b), progress);
  const RectF rect{0, 0, double(a.width()), double(a.height())};
  QImage out = bitmap(blended.cropped(rect), rect);
  if (out.isNull()) return std::nullopt;
  return out;
}

// Makes a seamless loop by blending the last n pictures into the first n, which shortens it by n.
// With 10 pictures and n = 3 the result has 7: the first is picture 7, the next two blend 8 into 1
// and 9 into 2, and the rest are 3 to 6. Picture 6 is then followed by picture 7 when the loop
// restarts.
std::vector<QImage> KitPreview::foldLoop(const std::vector<QImage>& pictures, int n) {
  const int c = static_cast<int>(pictures.size());
  const int m = c - n;
  // The blend must be shorter than the result, or the pictures come back unchanged: 10 pictures
  // with n = 5 leave m = 5 and are not folded.
  if (n < 1 || n >= m) return pictures;
  std::vector<QImage> out;
  out.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    if (i < n) {
      auto blended = dissolve(pictures[static_cast<size_t>(m + i)], pictures[static_cast<size_t>(i)], double(i) / n);
      out.push_back(blended ? *blended : pictures[static_cast<size_t>(i)]);
    } else {
      out.push_back(pictures[static_cast<size_t>(i)]);
    }
  }
  return out;
}

// Keeps the length and fades the last n pictures into the first. With 10 pictures and n = 3,
// pictures 7, 8 and 9 get progress 1/3, 2/3 and 1, so the clip ends on its opening picture.
std::vector<QImage> KitPreview::fadeToStart(const std::vector<QImage>& pictures, int n) {
  const int c = static_cast<int>(pictures.size());
  if (n <= 0 || 2 * n >= c) return pictures;
  std::vector<QImage> out = pictures;
  for (int i = c - n; i < c; ++i) {
    auto blended = dissolve(pictures[static_cast<size_t>(i)], pictures[0], double(i - (c - n) + 1) / n);
    // A failed blend leaves the original picture in place, so the count never changes.
    if (blended) out[static_cast<size_t>(i)] = *blended;
  }
  return out;
}

QSize KitPreview::clipSize(const KitManifest::Item& item, const QString& folder) {
  if (!item.preview) return {320, 180};
  QImageReader reader(QDir(folder).filePath(*item.preview));
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0) return {320, 180};
  // Only a preview taller than it is wide gives a portrait clip; a square one stays landscape.
  if (size.height() > 0 && size.width() < size.height()) return {180, 320};
  return {320, 180};
}

}  // namespace pellavo
