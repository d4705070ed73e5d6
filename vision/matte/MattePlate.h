#pragma once
// Learned clean background plates, one per camera source: the mean of a few
// seconds of frames of the empty room and the camera's measured noise. With a
// plate, background removal erases ghosts of furniture the segmentation left.
// A camera found moved (over 30 % of its visible room differs) keeps its
// plate unused until the user learns again or trusts it again; the moved mark
// lives in memory only.
//
// Files: <data>/Pellavo/Plates/<name>.png (8-bit RGBA sRGB) and <name>.json
// (compact: noise, date, width, height, and the source the files belong to),
// the JSON replaced atomically so a crash never leaves half a file.

#include "platform/picture/Picture.h"
#include "vision/matte/MatteFrames.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {
class SerialQueue;
}

namespace pellavo::matte {

struct Plate {
  Picture image;
  float noise = 0.01f;
  int width = 0;
  int height = 0;
  QDateTime date;
};

struct PlateStatus {
  enum class Kind { none, countdown, capturing, ready, moved };
  Kind kind = Kind::none;
  int seconds = 0;     // countdown
  double share = 0;    // capturing
  QDateTime date;      // ready, moved
  bool operator==(const PlateStatus&) const = default;
};

class MattePlate : public std::enable_shared_from_this<MattePlate> {
 public:
  using Frames = MatteFrames::Read;

  // Process-wide: a camera's learned plate belongs to the camera, and the renderers' matte on their threads and the learn button must read the one plate.
  static std::shared_ptr<MattePlate> shared();
  // `folder`: where the files live (<data>/Pellavo/Plates when empty);
  // `frames`: the frame store's newest picture (none while unset).
  explicit MattePlate(QString folder = {}, Frames frames = {});
  ~MattePlate();

  std::optional<Plate> plate(const QString& source);
  PlateStatus status(const QString& source);
  void learn(const QString& source);
  void forget(const QString& source);
  void trustAgain(const QString& source);
  void reportDifference(const QString& source, double fraction);
  int64_t generation();
  // Where a learning reads the camera's pictures from now on; an empty function: nowhere. The wiring sets the
  // studio's store and takes it back before the store ends, since a learning may still be counting down then.
  void setFrames(Frames frames);

  // The files' common path without extension.
  QString plateURL(const QString& source) const;
  const QString& folder() const { return folder_; }
  // Waits for the running learnings' queued steps (tests).
  void drain();

  // The camera noise from the mean absolute luma difference of one frame.
  static float noiseFromDifference(double meanDifference);

 private:
  std::optional<Plate> load(const QString& source) const;
  void countdown(const QString& source, int left);
  struct Capture;
  void captureStep(const std::shared_ptr<Capture>& c);
  void finishCapture(const std::shared_ptr<Capture>& c);

  QString folder_;
  MatteFrames frames_;
  std::mutex lock_;
  QHash<QString, Plate> plates_;
  QSet<QString> checked_;
  QHash<QString, PlateStatus> busy_;
  QSet<QString> moved_;
  int64_t generation_ = 0;
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace pellavo::matte
