#pragma once
// The thumbnails of one video for the timeline: one picture per two-second
// bucket, decoded from the keyframe at or before its time (the first picture
// within a second of it), reduced and cropped to the size the timeline wants
// and kept in memory. A request answers at once, with the picture or with
// nothing; a missing one is made on this source's own "editor-thumbs" queue
// and announced by key when it is stored.

#include "platform/SerialQueue.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace pellavo {

class TakeReader;

class EditorThumbs {
 public:
  static constexpr double kStep = 2;
  static constexpr int64_t kNamespaceSpan = 10'000'000;

  // A video file; `sourceAspect` (width ÷ height) of 0 or less means unknown.
  EditorThumbs(const QString& file, int nameSpace, double sourceAspect);
  // The recording's program file, on the take's clock: namespace 0.
  explicit EditorThumbs(const TakeReader& recording);
  ~EditorThumbs();
  EditorThumbs(const EditorThumbs&) = delete;
  EditorThumbs& operator=(const EditorThumbs&) = delete;

  // The colour space is kept as a tag (every picture here is sRGB); a new
  // tag or size empties the cache.
  void configure(const QString& colorSpace, QSize pixelSize);
  // The picture of the bucket of `t` (source seconds) when made; otherwise
  // none, and unless it is being made already (or there is no video) it is
  // made and `onReady(key)` runs on the queue once it is stored.
  std::optional<QImage> image(double t, std::function<void(int64_t key)> onReady);

  int64_t keyFor(double t) const;
  // Seconds into the file at which a key's picture is taken.
  double pictureTime(int64_t key) const;
  bool hasVideo() const { return !file_.isEmpty(); }
  double offset() const { return offset_; }
  // The size decoded pictures are reduced to before cropping (on the queue's side).
  QSize decodeSize();
  // Pictures made so far (tests count generations with it).
  int generated() const;
  QSize pixelSize() const;

 private:
  struct Decoding;
  void generate(int64_t key, double at, const std::function<void(int64_t)>& onReady);
  QImage render(const QImage& picture);

  QString file_;        // empty: no video, no picture is ever made
  double offset_ = 0;   // added to a bucket's time for the file's time
  int nameSpace_ = 0;
  std::optional<double> sourceAspect_;
  bool applyTurn_ = true;

  mutable std::mutex lock_;
  std::map<int64_t, QImage> cache_;
  std::set<int64_t> pending_;
  QString space_ = QStringLiteral("sRGB");
  QSize pixelSize_{224, 126};
  int generated_ = 0;

  // Used on the queue only.
  QSize maxSize_{224, 126};
  std::unique_ptr<Decoding> decoding_;

  SerialQueue queue_{"editor-thumbs"};  // last: drained before the fields above go
};

}  // namespace pellavo
