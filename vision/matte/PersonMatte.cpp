/*
 * Computes person masks for live sources in the background and hands out the latest one without
 * waiting for it. mask() records the request, queues the newest frame when the source is idle and
 * returns the stored result if it is recent. On queue_, process() picks a level, runs the source's
 * Worker on the frame, lets adapt() weigh the time taken and stores the result. The maps shared
 * between callers and the queue are guarded by lock, which is released while a frame is being
 * computed.
 */
#include "vision/matte/PersonMatte.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/vision/PersonSegmenter.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pellavo::matte {

QString levelLabel(Level level) {
  switch (level) {
    case Level::fast: return localized("Hızlı");
    case Level::balanced: return localized("Dengeli");
    case Level::best: return localized("En iyi");
  }
  return {};
}

Options Options::from(const MatteSettings& s) {
  Options o;
  o.quality = s.quality;
  o.keepObjects = s.keepObjects;
  o.mainOnly = s.mainOnly;
  o.desk = s.desk;
  return o;
}

// Joins two requests for one source so that a single mask serves both: a switch is on if either
// wants it, and the larger desk value wins. For quality the larger enumerator wins, so the order
// of that enum matters.
Options Options::mergedWith(const Options& other) const {
  Options o;
  o.quality = std::max(quality, other.quality);
  o.keepObjects = keepObjects || other.keepObjects;
  o.mainOnly = mainOnly || other.mainOnly;
  o.desk = std::max(desk, other.desk);
  return o;
}

// ---- Worker ----

Worker::Worker(Level q) : quality(q) {}
Worker::~Worker() = default;

// Lets a worker built for another level carry on its predecessor's back-off history and side
// results. msAvg and slowSince are left out on purpose of the new level: times measured at the old
// one say nothing about it.
void Worker::inherit(Worker& old) {
  autoLevel = old.autoLevel;
  autoBlocks = old.autoBlocks;
  downgradedAt = old.downgradedAt;
  bestBlockedUntil = old.bestBlockedUntil;
  bestBlocks = old.bestBlocks;
  // Both locks are taken in one step, which rules out a deadlock however the two workers are
  // ordered.
  std::scoped_lock both(auxLock, old.auxLock);
  others = old.others;
  objects = old.objects;
  objectsPerson = old.objectsPerson;
  objectsTime = old.objectsTime;
}

cv::Mat Worker::segmentPlatform(const PixelBuffer& picture, Level level) {
  const auto shape = level == Level::fast ? PersonSegmenter::Shape::landscape : PersonSegmenter::Shape::general;
  // The 256×144 input size identifies the landscape network, so a segmenter is rebuilt only when
  // the wanted shape differs from the one held.
  if (!segmenter_ || (segmenter_->inputSize() == cv::Size(256, 144)) != (shape == PersonSegmenter::Shape::landscape))
    segmenter_ = std::make_unique<PersonSegmenter>(shape);
  const cv::Size size = segmenter_->inputSize();
  cv::Mat small;
  if (picture.format() == PixelFormat::bgra) {
    // Wraps the picture's memory without copying; the const_cast merely satisfies the Mat
    // constructor, as the pixels are only read.
    const cv::Mat src(picture.height(), picture.width(), CV_8UC4, const_cast<uint8_t*>(picture.plane(0)),
                      static_cast<size_t>(picture.bytesPerRow(0)));
    // The area filter took longer than the network itself on a 1080p or 4K
    // picture, but its two-to-one step is fast: halved first while the
    // picture stays at least twice the network's size, the step left is
    // short (a third of the time at 1080p, a fifth at 4K). The filter that
    // makes is a little softer at its edges than one box: the network's
    // input moves by a level or two.
    cv::Mat halved = src;
    // For a 256×144 network the bounds are 1024×576: 1920×1080 is halved once to 960×540 and
    // stops, 3840×2160 is halved twice. An odd side ends the halving, because the two-to-one step
    // needs whole 2×2 blocks.
    while (halved.cols % 2 == 0 && halved.rows % 2 == 0 && halved.cols >= 4 * size.width &&
           halved.rows >= 4 * size.height) {
      // A new Mat each round, so that resize does not write into the picture it is reading.
      cv::Mat next;
      cv::resize(halved, next, cv::Size(halved.cols / 2, halved.rows / 2), 0, 0, cv::INTER_AREA);
      halved = next;
    }
    cv::Mat reduced;
    cv::resize(halved, reduced, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(reduced, small, cv::COLOR_BGRA2RGB);
  } else {
    cv::resize(rgbFromBuffer(picture), small, size, 0, 0, cv::INTER_AREA);
  }
  // At the network's own size the segmenter hands back its raw mask.
  return segmenter_->mask(small);
}

// Turns one picture into a mask, or nothing if a stage fails. The best level uses the matting
// model once it is ready and falls through to the segmenter until then; a failed model run does
// not fall through.
std::optional<StepResult> Worker::step(const PixelBufferRef& picture, Level level, const Options& options) {
  if (!picture) return std::nullopt;
  if (level == Level::best) {
    if (auto model = RVMatte::shared().readyModel()) {
      auto out = RVMatte::shared().run(picture, rvm, *model);
      if (!out || !out->alpha) return std::nullopt;
      // With no option that alters the mask, the model's alpha is passed on as it is, which saves
      // the trip through floats.
      if (!options.keepObjects && !options.mainOnly && !(options.desk > 0.005))
        return StepResult{out->alpha, out->region, true};
      cv::Mat floats(out->alpha->height(), out->alpha->width(), CV_32F);
      for (int y = 0; y < floats.rows; ++y) {
        const uint8_t* s = out->alpha->row(y);
        float* o = floats.ptr<float>(y);
        // Reads the second of each pixel's four bytes as the alpha.
        for (int x = 0; x < floats.cols; ++x) o[x] = s[4 * x + 1] * (1.0f / 255);
      }
      PixelBufferRef m = finishMask(floats, options, out->region, false);
      if (!m) return std::nullopt;
      return StepResult{m, out->region, true};
    }
  }
  // A segment function given to the constructor takes the place of the built-in network; either
  // must return single-channel bytes.
  const cv::Mat raw = segment ? segment(*picture, level) : segmentPlatform(*picture, level);
  if (raw.empty() || raw.type() != CV_8U) return std::nullopt;
  cv::Mat floats;
  raw.convertTo(floats, CV_32F, 1.0 / 255);
  PixelBufferRef m = finishMask(floats, options, RectF(0, 0, 1, 1), true);
  if (!m) return std::nullopt;
  return StepResult{m, RectF(0, 0, 1, 1), false};
}

void Worker::adapt(MatteSettings::Quality requested, Level level, double ms) {
  const double now = MediaClock::now();
  // The first time is taken whole, later ones weigh 15 %: after an average of 20 ms a single frame
  // of 100 ms gives 32. Hence the limits below must be exceeded for seconds, not once.
  msAvg = msAvg == 0 ? ms : 0.15 * ms + 0.85 * msAvg;
  if (requested == MatteSettings::Quality::best && level == Level::best) {
    if (msAvg > 30) {
      if (!slowSince) slowSince = now;
      if (now - *slowSince > 2) {
        // Each further block doubles the pause: 30, 60, 120, 240, then 300 seconds at most.
        // levelFor() gives the balanced level until it is over.
        const double pause = std::min(30 * std::pow(2.0, bestBlocks), 300.0);
        bestBlockedUntil = now + pause;
        bestBlocks += 1;
        slowSince.reset();
        logLine(QStringLiteral("[kişi ayırma] en iyi kalite %1 ms: yayına yetişmiyor, %2 sn dengeli")
                    .arg(msAvg, 0, 'f', 0)
                    .arg(pause, 0, 'f', 0));
      }
    } else {
      // One average back within the limit restarts the count, so only unbroken slowness leads to a
      // pause.
      slowSince.reset();
    }
    return;
  }
  if (requested != MatteSettings::Quality::automatic) return;
  // A time measured at another level says nothing about autoLevel, and below fast there is nowhere
  // to go.
  if (level == autoLevel && autoLevel != Level::fast) {
    const double limit = level == Level::best ? 30 : 28;
    if (msAvg > limit) {
      if (!slowSince) slowSince = now;
      if (now - *slowSince > 3) {
        const Level old = autoLevel;
        autoLevel = autoLevel == Level::best ? Level::balanced : Level::fast;
        downgradedAt = now;
        slowSince.reset();
        autoBlocks += 1;
        logLine(QStringLiteral("[kişi ayırma] %1 %2 ms: otomatik kalite → %3")
                    .arg(levelLabel(old))
                    .arg(msAvg, 0, 'f', 0)
                    .arg(levelLabel(autoLevel)));
      }
    } else {
      slowSince.reset();
    }
  }
  // Tries one level higher after a quiet spell: 20 seconds after no or one downgrade, then 40, 80,
  // 160 and at most 300, so a machine that keeps failing is tested less and less often.
  if (autoLevel != Level::best &&
      now - downgradedAt > std::min(20 * std::pow(2.0, std::max(0, autoBlocks - 1)), 300.0)) {
    autoLevel = autoLevel == Level::fast ? Level::balanced : Level::best;
    // Rises are stamped too, so going from fast to best takes two full waits.
    downgradedAt = now;
    slowSince.reset();
  }
}

// ---- PersonMatte ----

std::shared_ptr<PersonMatte> PersonMatte::shared() {
  static const std::shared_ptr<PersonMatte> instance = std::make_shared<PersonMatte>();
  return instance;
}

PersonMatte::PersonMatte(Frames frames, Segment segment)
    : frames_(std::move(frames)),
      segment_(std::move(segment)),
      queue_(std::make_unique<SerialQueue>("person-matte", QueuePriority::userInitiated)),
      auxQueue_(std::make_unique<SerialQueue>("person-matte-aux", QueuePriority::utility)) {}

void PersonMatte::setFrames(Frames frames) { frames_.set(std::move(frames)); }

PersonMatte::~PersonMatte() {
  // Jobs hold the service weakly; the queues finish what they hold first.
  queue_.reset();
  auxQueue_.reset();
}

std::shared_ptr<Worker> PersonMatte::makeWorker(Level level) {
  auto w = std::make_shared<Worker>(level);
  w->auxQueue = auxQueue_.get();
  // The service owns its workers through the map; a strong pointer back would keep both alive
  // forever.
  w->owner = weak_from_this();
  w->segment = segment_;
  return w;
}

void PersonMatte::drain() {
  // The main queue goes first, because steps running there hold workers that can reach the second
  // queue.
  queue_->sync([] {});
  auxQueue_->sync([] {});
}

std::optional<Result> PersonMatte::mask(const QString& source, const Options& options) {
  const double now = MediaClock::now();
  Options merged;
  std::optional<Result> stored;
  bool isBusy = false;
  std::optional<double> lastTime;
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = wanted.find(source);
    // Requests within 12 ms are merged, so several callers drawing the same moment get one mask
    // that suits them all. The time stays that of the first, so the window cannot stretch; a later
    // request replaces the options, and those no longer wanted drop out.
    if (it != wanted.end() && now - it->at < 0.012) {
      it->options = it->options.mergedWith(options);
    } else {
      wanted.insert(source, Wanted{options, now});
    }
    merged = wanted.value(source).options;
    if (auto r = results.constFind(source); r != results.constEnd()) stored = *r;
    isBusy = busy.contains(source);
    if (auto t = lastFrameTime.constFind(source); t != lastFrameTime.constEnd()) lastTime = *t;
  }
  if (!isBusy) {
    // The frame store is asked outside the lock. A frame already handed out is not computed again,
    // and one older than 1.5 seconds, as from a stopped camera, is not started.
    if (auto frame = frames_.newest(source); frame && frame->buffer && (!lastTime || *lastTime != frame->time) &&
                                      now - frame->time < 1.5) {
      {
        std::lock_guard<std::mutex> guard(lock);
        busy.insert(source);
        lastFrameTime.insert(source, frame->time);
      }
      std::weak_ptr<PersonMatte> weak = weak_from_this();
      queue_->async([weak, source, buffer = frame->buffer, time = frame->time, merged] {
        if (auto self = weak.lock()) self->process(source, buffer, time, merged);
      });
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    prune(now);
  }
  // The result may belong to an earlier frame than the newest, which is why it carries its own
  // picture and frameTime. After 0.6 seconds it is withheld.
  if (stored && now - stored->time < 0.6) return stored;
  return std::nullopt;
}

Level PersonMatte::levelFor(const std::shared_ptr<Worker>& worker, const Options& options, double now) const {
  switch (options.quality) {
    // Automatic starts at the best level until a worker exists and has measured something slower.
    case MatteSettings::Quality::automatic: return worker ? worker->autoLevel : Level::best;
    case MatteSettings::Quality::balanced: return Level::balanced;
    case MatteSettings::Quality::best:
      return worker && worker->bestBlockedUntil > now ? Level::balanced : Level::best;
  }
  return Level::balanced;
}

void PersonMatte::process(const QString& source, const PixelBufferRef& picture, double frameTime,
                          const Options& options) {
  // From when the job came up: a wait for the drawing is time the picture
  // lost to a machine that cannot keep both, which the automatic level weighs.
  const double t0 = MediaClock::now() - SerialQueue::yieldedBeforeThisWork();
  std::shared_ptr<Worker> worker;
  {
    std::lock_guard<std::mutex> guard(lock);
    worker = workers.value(source);
  }
  const Level level = levelFor(worker, options, t0);
  // A worker serves one level, so a change made by adapt() takes effect here on the next frame.
  if (!worker || worker->quality != level) {
    auto fresh = makeWorker(level);
    if (worker) fresh->inherit(*worker);
    worker = fresh;
    std::lock_guard<std::mutex> guard(lock);
    workers.insert(source, worker);
  }
  const auto out = worker->step(picture, level, options);
  const double now = MediaClock::now();
  const double ms = (now - t0) * 1000;
  worker->adapt(options.quality, level, ms);
  std::lock_guard<std::mutex> guard(lock);
  // A failed step leaves the previous result in place, to age out in mask().
  if (out && out->mask) {
    Result r;
    r.frame = picture;
    r.mask = out->mask;
    r.region = out->region;
    r.refined = out->refined;
    r.time = now;
    r.frameTime = frameTime;
    r.quality = level;
    results.insert(source, r);
  }
  // Cleared under the same lock that stores the result, so whoever finds the source idle also
  // finds its new mask.
  busy.remove(source);
  averageMs = averageMs == 0 ? ms : 0.1 * ms + 0.9 * averageMs;
}

// The caller must hold lock. Sources not asked for in two seconds lose their worker and results;
// busy ones wait, since process() would otherwise store a result for a source no longer listed.
void PersonMatte::prune(double now) {
  for (auto it = wanted.begin(); it != wanted.end();) {
    if (now - it->at > 2 && !busy.contains(it.key())) {
      results.remove(it.key());
      workers.remove(it.key());
      lastFrameTime.remove(it.key());
      it = wanted.erase(it);
    } else {
      ++it;
    }
  }
  if (wanted.isEmpty()) averageMs = 0;
}

std::shared_ptr<Worker> PersonMatte::editorWorker(const QString& key, Level level) {
  if (auto it = editorWorkers.constFind(key); it != editorWorkers.constEnd() && (*it)->quality == level) return *it;
  auto w = makeWorker(level);
  // Empties the whole map once more than 16 workers are held, which bounds memory without tracking
  // use. Workers still held by a caller live on through their shared pointer.
  if (editorWorkers.size() > 16) editorWorkers.clear();
  editorWorkers.insert(key, w);
  return w;
}

std::optional<std::pair<Level, double>> PersonMatte::status(const QString& source) {
  std::lock_guard<std::mutex> guard(lock);
  auto r = results.constFind(source);
  // Two seconds, longer than mask() allows, so the status outlasts a brief gap in the masks.
  if (r == results.constEnd() || MediaClock::now() - r->time >= 2) return std::nullopt;
  const auto w = workers.value(source);
  return std::pair{r->quality, w ? w->msAvg : 0.0};
}

}  // namespace pellavo::matte
