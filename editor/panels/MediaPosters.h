#pragma once
// The pictures behind the media tiles: a video's or picture's poster (made
// once per file, size and modification time, kept in memory), a picture
// file's thumbnail, and the skimmer that turns a stream of wanted times from
// a moving pointer into as few decodes as possible.

#include "editor/model/EditorEdit.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// A picture file read at most max(16, size) pixels on its longer side; none when it does not read.
std::optional<QImage> imageThumbnail(const QString& path, double size);
// The video's picture at the keyframe at or before `time` (or the first within
// 0.5 s after it), at most size × size; none when it does not decode. Slow.
std::optional<QImage> videoPosterFrame(const QString& path, double size, double time);
// The poster time of a video: a tenth of its length, at most 1 s.
double posterTime(double duration);

// Made off the main thread; `done` runs on the main thread with the poster
// (none is not cached, so a later call tries again). A cached poster answers at once.
void mediaPoster(const EditorEdit::MediaItem& item, double size, std::function<void(std::optional<QImage>)> done);
std::optional<QImage> cachedPoster(const EditorEdit::MediaItem& item, double size);

// One file's skimming frames. Only the newest wanted time waits while a
// decode runs; older ones are never decoded. Main thread, decodes on the
// shared "media-skim" queue.
class MediaSkimmer final : public QObject {
  Q_OBJECT
 public:
  MediaSkimmer(QString path, double size, QObject* parent = nullptr);
  ~MediaSkimmer() override;

  void request(double t);
  // Drops the wanted time; a running decode ends without a picture.
  void cancel();
  std::function<void(const QImage&)> onImage;

  bool busy() const { return busy_; }
  std::optional<double> want() const { return want_; }
  // Decodes started so far and the time of the last (tests).
  int decodes() const { return decodes_; }
  std::optional<double> lastDecoded() const { return last_; }
  static constexpr double kTolerance = 0.5;

 signals:
  void idle();

 private:
  void start(double t);
  struct Decoding;

  QString path_;
  double size_;
  bool busy_ = false;
  std::optional<double> want_;
  int decodes_ = 0;
  std::optional<double> last_;
  uint64_t generation_ = 0;
  std::shared_ptr<Decoding> decoding_;  // used on the queue only
};

}  // namespace pellavo
