#pragma once
// Placeholder people and screens of kit previews. Previews never show the
// user's cameras, screens or guests: a kit scene's slots are bound to the
// identifiers "kit-cam-N", "kit-cut-N" and "screen:kit-N", and this file
// supplies the picture behind each one at a preview time, from a placeholder
// video, a placeholder picture or a drawing, in that order of preference.
//
// A KitStandin object is one placeholder video (a short clip played forwards
// and backwards); the static functions are the placeholder sources. The
// caches behind them are process-wide and guarded by the preview lock
// (KitPreview.h), which every public entry point here takes.

#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QPainter;

namespace pellavo {

struct KitPreviews;

class Decoder;
class Demuxer;

class KitStandin {
 public:
  // --- One placeholder video.
  static std::shared_ptr<KitStandin> open(const QString& path);
  // The frame shown at preview time t: 0 … frameCount − 1 and back again.
  int frameIndex(double t) const;
  // The decoded frame (BGRA); an earlier one when the clip ends first; none
  // when nothing could be decoded.
  PixelBufferRef frame(int wanted);

  int frameCount = 1;
  double fps = 30;
  QString path;
  double start = 0;
  // Decoder restarts so far (tests watch the kept decoder).
  int readerStarts() const;

  ~KitStandin();

  // --- The placeholder sources.
  // The placeholder videos found among the resources ("standin-1.mp4",
  // "standin-2.mp4"), made once.
  static const std::vector<std::shared_ptr<KitStandin>>& videos();
  // PELLAVO_STANDIN split on ",", empty parts dropped; read once.
  static const QStringList& overridePaths();
  static QStringList overridePathsFrom(const QString& value);
  static std::shared_ptr<KitStandin> video(int n);

  static PixelBufferRef bindSources(const KitPreviews& previews, const QString& identifier, double time);
  // Placeholder cameras 1 and 2 at that time as the previews' renderer draws them.
  static std::pair<QImage, QImage> cameraFrames(const KitPreviews& previews, double time);
  // The same two frames as pictures, made once for each pair of frames: a
  // clip asks for them every frame, and the pixels only change with them.
  static std::pair<Picture, Picture> cameraPictures(const KitPreviews& previews, double time);
  static QImage cameraPicture(const KitPreviews& previews, int n, double time, int width, int height);
  // Cut out with the person matte of `previews`' renderer services; none without one.
  static PixelBufferRef personPicture(const KitPreviews& previews, int n, bool cutout,
                                      const PixelBufferRef& frame = nullptr);
  // Drawing with the y axis pointing up from the bottom edge (the painter is
  // flipped inside).
  static void drawPerson(QPainter& painter, int n, bool cutout, double width, double height);
  static void drawScreen(QPainter& painter, int n, double width, double height);

  // Tests: cache sizes, and a fresh start (caches emptied, resources and the
  // override read again with these values).
  static int frameCacheSize();
  static int stillCacheSize();
  static void resetForTesting(std::optional<QStringList> overridePaths,
                              std::optional<std::vector<std::shared_ptr<KitStandin>>> videos);

 private:
  KitStandin() = default;
  bool makeReader(double from);

  mutable std::mutex lock_;
  std::unique_ptr<Demuxer> demuxer_;
  std::unique_ptr<Decoder> decoder_;
  int stream_ = -1;
  std::optional<std::pair<int, PixelBufferRef>> current_;
  int readerStarts_ = 0;
};

}  // namespace pellavo
