#pragma once
// Separates people from their room in camera pictures. The live way: the
// renderer asks mask() for the newest mask of a source; masks are computed on
// the "person-matte" queue, one job per source at a time, and the renderer
// takes whatever finished last (never waiting). The synchronous way: an
// isolated renderer takes its own worker from editorWorker() and steps it on
// its own thread for the exact picture it draws.
//
// Levels: fast runs the platform segmentation's landscape network (256 × 144),
// balanced its general network (256 × 256), best the recurrent matting model
// when it is ready, else the general network. Requested quality auto follows
// the worker's measured time down and, after growing waits, up again.

#include "vision/matte/RVMatte.h"
#include "vision/matte/MatteFrames.h"
#include "engine/model/values/MatteSettings.h"

#include <opencv2/core.hpp>

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {
class PersonSegmenter;
class SerialQueue;
}

namespace pellavo::matte {

enum class Level { fast, balanced, best };
QString levelLabel(Level level);

struct Options {
  MatteSettings::Quality quality = MatteSettings::Quality::automatic;
  bool keepObjects = false;
  bool mainOnly = false;
  double desk = 0;
  static Options from(const MatteSettings& settings);
  // Two requests within one moment: the later quality, either flag, the larger desk.
  Options mergedWith(const Options& other) const;
  bool operator==(const Options&) const = default;
};

struct StepResult {
  PixelBufferRef mask;  // grey BGRA, 255 = person
  RectF region{0, 0, 1, 1};
  bool refined = false;
};

struct Result {
  PixelBufferRef frame;
  PixelBufferRef mask;
  double time = 0;
  double frameTime = 0;
  Level quality = Level::fast;
  RectF region{0, 0, 1, 1};
  bool refined = false;
};

class PersonMatte;

// The raw segmentation of a picture at a level: one byte per pixel at the
// network's size (empty: no mask). Replaceable for tests.
using Segment = std::function<cv::Mat(const PixelBuffer& picture, Level level)>;

// One picture pipeline at one level. A worker's fields are touched only by the
// thread that runs its step, except the auxiliary ones under auxLock.
class Worker : public std::enable_shared_from_this<Worker> {
 public:
  explicit Worker(Level quality);
  ~Worker();

  std::optional<StepResult> step(const PixelBufferRef& picture, Level level, const Options& options);
  void adapt(MatteSettings::Quality requested, Level level, double ms);
  // Finishes a raw float mask (W × H, 0…1, rows from the top) of `region`.
  PixelBufferRef finishMask(cv::Mat mask, const Options& options, const RectF& region, bool smooth);
  PixelBufferRef makeBuffer(const cv::Mat& mask);
  void analyzeInstances(const cv::Mat& person, bool keepObjects, bool mainOnly);
  // Takes over the automatic-quality state and the auxiliary results.
  void inherit(Worker& old);

  const Level quality;
  Level autoLevel = Level::best;
  int autoBlocks = 0;
  std::optional<double> slowSince;
  double downgradedAt = 0;
  double bestBlockedUntil = 0;
  int bestBlocks = 0;
  double msAvg = 0;
  RVState rvm;

  // Finishing state.
  cv::Mat prev;
  std::mutex auxLock;
  bool auxBusy = false;
  std::optional<cv::Mat> others, objects, objectsPerson;
  double objectsTime = 0;
  double auxStarted = 0;
  double auxMs = 0;
  std::shared_ptr<PixelBufferPool> pool;

  // Where auxiliary jobs go, and the service they belong to (set by the service).
  SerialQueue* auxQueue = nullptr;
  std::weak_ptr<PersonMatte> owner;
  Segment segment;

 private:
  cv::Mat segmentPlatform(const PixelBuffer& picture, Level level);
  std::unique_ptr<PersonSegmenter> segmenter_;  // this worker's own network
};

class PersonMatte : public std::enable_shared_from_this<PersonMatte> {
 public:
  using Frames = MatteFrames::Read;

  // Process-wide: loaded vision networks and their queue, since a source's mask is computed once whichever renderer draws it.
  static std::shared_ptr<PersonMatte> shared();
  // `frames`: the frame store's newest picture (none while unset).
  explicit PersonMatte(Frames frames = {}, Segment segment = {});
  // Where mask() reads the sources' pictures from now on; an empty function: nowhere. The wiring sets the
  // studio's store and takes it back before the store ends.
  void setFrames(Frames frames);
  ~PersonMatte();

  std::optional<Result> mask(const QString& source, const Options& options);
  // The caller holds `lock`.
  std::shared_ptr<Worker> editorWorker(const QString& key, Level level);
  // Level and smoothed time of a source whose mask is younger than 2 seconds.
  std::optional<std::pair<Level, double>> status(const QString& source);

  // Makes a worker wired to this service's auxiliary queue and segmentation.
  std::shared_ptr<Worker> makeWorker(Level level);
  // Runs the queued live jobs to their end (tests).
  void drain();

  std::mutex lock;
  double averageMs = 0;
  std::atomic<bool> lowPower{false};

  // Read under `lock` (tests, status).
  struct Wanted {
    Options options;
    double at = 0;
  };
  QHash<QString, Wanted> wanted;
  QHash<QString, Result> results;
  QSet<QString> busy;
  QHash<QString, double> lastFrameTime;
  QHash<QString, std::shared_ptr<Worker>> workers;
  QHash<QString, std::shared_ptr<Worker>> editorWorkers;

 private:
  void process(const QString& source, const PixelBufferRef& picture, double frameTime, const Options& options);
  Level levelFor(const std::shared_ptr<Worker>& worker, const Options& options, double now) const;
  void prune(double now);

  MatteFrames frames_;
  Segment segment_;
  std::unique_ptr<SerialQueue> queue_;
  std::unique_ptr<SerialQueue> auxQueue_;
};

// The instance rule of mask finishing: per label 1…255 of `labels` (CV_8U),
// 1 where a pixel belongs to another instance than the main one (the most
// pixels, the lower label on ties), or to any instance (`all`); resampled to
// W × H over the region. None when no label has a pixel (others mode).
std::optional<cv::Mat> instanceValues(const cv::Mat& labels, int W, int H, bool all, const RectF& region);
// Person instances of a float mask: connected parts above 0.5 (8-connected)
// labelled 1…255 by falling size.
cv::Mat personInstances(const cv::Mat& mask);
// The weight of held objects for the person's change since they were found:
// none when it is too large.
std::optional<double> heldObjectsWeight(const cv::Mat& mask, const cv::Mat& objectsPerson);
// The desk band: rows below the line kept, a ramp above.
void applyDesk(cv::Mat& mask, double desk, const RectF& region);
// Temporal smoothing of a platform mask against the last one.
void smoothTemporally(cv::Mat& mask, const cv::Mat& prev);

}  // namespace pellavo::matte
