/*
 * Runs the live encoding: each rendition of the plan has a video session whose output goes to its
 * sinks, and the first one also serves the recorder. Sessions, sink lists and the recorder are
 * changed on one serial queue, which public calls enter with sync and callbacks with async. Sinks
 * send feedback that lowers the bit rate or asks for a keyframe, and relieve() moves a rendition
 * to a faster preset when the machine falls behind. stop() flushes the frames under way before
 * teardown() closes sessions, audio and recorder; close() does both in that order.
 */
#include "output/encoder/LiveEncoder.h"

#include "output/encoder/FlvTags.h"
#include "output/encoder/LiveEncoderParts.h"
#include "output/recorder/LiveRecorder.h"
#include "output/settings/OutputSettings.h"
#include "audio/tap/LiveAudioTap.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <algorithm>
#include <iterator>
#include <thread>

namespace pellavo {

namespace {

// A queue must not be destroyed by its own thread (it cannot join itself);
// another thread waits for it instead.
void releaseQueue(std::unique_ptr<SerialQueue> queue) {
  // Work on the queue may hold the last reference to the encoder, as the tasks of relieve() do,
  // and then the destructor runs on the queue's own thread.
  if (!queue) return;
  if (queue->isCurrent()) {
    std::thread([q = std::move(queue)]() mutable { q.reset(); }).detach();
  } else {
    queue.reset();
  }
}

}  // namespace

std::shared_ptr<LiveEncoder> LiveEncoder::create(std::vector<Settings> plan, std::shared_ptr<LiveAudioTap> sound) {
  if (plan.empty()) plan.push_back(Settings{1920, 1080, OutputRate::fps(), 6000, 160});
  // A caller without sound still gets a tap, so the audio code can use `sound_` without asking for
  // null.
  if (!sound) sound = std::make_shared<LiveAudioTap>();
  return std::shared_ptr<LiveEncoder>(new LiveEncoder(std::move(plan), std::move(sound)));
}

LiveEncoder::LiveEncoder(std::vector<Settings> plan, std::shared_ptr<LiveAudioTap> sound)
    : plan_(std::move(plan)),
      queue_(std::make_unique<SerialQueue>("live-encoder")),
      sound_(std::move(sound)) {}

LiveEncoder::~LiveEncoder() {
  // Nothing may outlive the encoder on other threads: sessions are completed
  // and closed, the tap reader removed.
  if (queue_->isCurrent()) teardownOnQueue();
  else queue_->sync([this] { teardownOnQueue(); });
  // Given up only after the teardown, which needs the queue to run on.
  releaseQueue(std::move(queue_));
}

QByteArray LiveEncoder::aacHeader() { return flv::aacSequenceHeader(); }
QByteArray LiveEncoder::metadata(const Settings& settings) { return flv::metadata(settings); }

// Larger and faster pictures get a cheaper preset to keep up in real time: 1920x1080 at 60 fps
// gives superfast, at 30 fps veryfast, and anything above 2560x1440 ultrafast.
QString LiveEncoder::presetFor(const Settings& s) {
  const int64_t pixels = int64_t{s.width} * s.height;
  const bool fast = s.fps > 30;
  if (pixels <= 1280 * 720) return QStringLiteral("veryfast");
  if (pixels <= 1920 * 1080) return fast ? QStringLiteral("superfast") : QStringLiteral("veryfast");
  if (pixels <= 2560 * 1440) return fast ? QStringLiteral("ultrafast") : QStringLiteral("superfast");
  return QStringLiteral("ultrafast");
}

namespace {
// x264's presets from the fastest on; the studio never asks for slower ones.
const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"};

int presetRank(const QString& preset) {
  for (int i = 0; i < int(std::size(kPresets)); ++i)
    if (preset == QLatin1String(kPresets[i])) return i;
  // An unknown name ranks behind the slowest one, so cheaperPreset() answers "medium" for it.
  return int(std::size(kPresets));
}
}  // namespace

std::optional<QString> LiveEncoder::cheaperPreset(const QString& preset) {
  const int rank = presetRank(preset);
  if (rank == 0) return std::nullopt;
  // "veryfast" has rank 2 and so gives "superfast" at index 1. The fastest preset has already
  // returned none above, so the index can't fall below 0.
  return QString::fromLatin1(kPresets[std::min<int>(rank, int(std::size(kPresets))) - 1]);
}

void LiveEncoder::relieve() {
  // A reopened encoder needs a moment to drain what piled up meanwhile.
  const double now = MediaClock::now();
  if (now - lastRelief_ < 2.0) return;
  RenditionPtr chosen;
  // Starts at 1: the first rendition, which is the one run() marks for the recorder, is never
  // stepped down here.
  for (size_t i = 1; i < outs_.size(); ++i) {
    const RenditionPtr& r = outs_[i];
    if (!r->session || r->presetChanging) continue;
    // Not down to ultrafast: it drops CABAC and changes the parameter sets,
    // and not every receiver of a running stream follows a new sequence header.
    const auto next = cheaperPreset(r->preset);
    if (!next || *next == QLatin1String("ultrafast")) continue;
    const auto pixels = [](const Rendition& x) { return int64_t{x.settings.width} * x.settings.height * x.settings.fps; };
    // Picks the slowest preset first, since it has most to gain, and among equals the one with
    // more pixels per second.
    if (!chosen || presetRank(r->preset) > presetRank(chosen->preset) ||
        (presetRank(r->preset) == presetRank(chosen->preset) && pixels(*r) > pixels(*chosen)))
      chosen = r;
  }
  if (!chosen) return;
  lastRelief_ = now;
  const QString preset = *cheaperPreset(chosen->preset);
  // Keeps the rendition from being chosen again until the answer is in. `preset` itself changes
  // only on success, so a refused change leaves the old name in force.
  chosen->presetChanging = true;
  std::weak_ptr<LiveEncoder> weakSelf = weak_from_this();
  chosen->session->setPreset(preset, [weakSelf, chosen, preset](bool ok) {
    auto self = weakSelf.lock();
    if (!self) return;
    // The reference is taken before `self` is moved into the task, after which it could no longer
    // be reached through it.
    SerialQueue& queue = *self->queue_;
    queue.async([self = std::move(self), chosen, preset, ok] {
      chosen->presetChanging = false;
      if (!ok) {
        logLine(QStringLiteral("[yayın] %1 daha hızlı kodlama ayarına (%2) geçemedi").arg(chosen->settings.label(), preset));
        return;
      }
      chosen->preset = preset;
      logLine(QStringLiteral("[yayın] makine yetişmiyor: %1 artık daha hızlı x264 ayarıyla (%2) kodlanıyor")
                  .arg(chosen->settings.label(), preset));
    });
  });
}

// ---------------------------------------------------------------- start and end

bool LiveEncoder::start(std::vector<std::vector<LiveSinkPtr>> sinks, std::shared_ptr<LiveRecorder> recorder) {
  return queue_->sync([&] { return run(std::move(sinks), std::move(recorder)); });
}

bool LiveEncoder::run(std::vector<std::vector<LiveSinkPtr>> sinkLists, std::shared_ptr<LiveRecorder> recorder) {
  for (size_t i = 0; i < plan_.size(); ++i) {
    auto r = std::make_shared<Rendition>(plan_[i]);
    // Renditions without a list of their own start without sinks.
    if (i < sinkLists.size()) r->sinks = sinkLists[i];
    r->records = i == 0;
    outs_.push_back(r);
    sinks_.insert(sinks_.end(), r->sinks.begin(), r->sinks.end());
  }
  // Feedback is installed before the sessions open. What a sink reports meanwhile waits on this
  // queue until run() has returned.
  for (const auto& sink : sinks_) installFeedback(sink);
  recorder_ = std::move(recorder);
  start_ = MediaClock::now();
  clockStart_ = start_;

  bool ok = true;
  for (const auto& r : outs_) {
    if (!openSession(*r)) {
      ok = false;
      break;
    }
  }
  if (ok && !openAudio()) ok = false;
  if (ok) {
    for (const auto& r : outs_) {
      const QByteArray meta = metadata(r->settings);
      // No video header is passed, as a freshly opened session hasn't produced its parameter sets
      // yet.
      for (const auto& sink : r->sinks) sink->setHeaders(std::nullopt, aacHeader(), meta);
    }
    startAudioPull();
  } else {
    // The renditions stay without sessions; the caller closes the encoder.
    for (const auto& r : outs_) closeSession(*r);
  }
  recomputePortrait();
  return ok;
}

bool LiveEncoder::openSession(Rendition& r) {
  const Settings& s = r.settings;
  if (int64_t{s.width} * s.height > int64_t{2560} * 1440)
    logLine(QStringLiteral("[yayın] %1: bu boyutta görüntü kodlayıcı bu makinede gerçek zamanı tutamayabilir; "
                           "en hızlı ayarla kodlanıyor, yetişemeyen kareler atlanır")
                .arg(s.label()));
  const QString preset = presetFor(s);
  auto session = VideoSession::open(s, preset);
  if (!session) {
    logLine(QStringLiteral("[yayın] görüntü kodlayıcı açılamadı %1p (%2)").arg(s.height).arg(session.failure().status));
    return false;
  }
  r.session = std::move(*session);
  r.preset = preset;
  return true;
}

void LiveEncoder::closeSession(Rendition& r) {
  if (!r.session) return;
  r.session->complete();
  r.session.reset();
}

void LiveEncoder::stop() {
  // Completing a session makes it give up the frames it still holds.
  queue_->sync([this] { completeFrames(); });
  // The frames returned meanwhile were queued behind; let them reach the sinks.
  queue_->sync([] {});
}

void LiveEncoder::completeFrames() {
  for (const auto& r : outs_)
    if (r->session) r->session->complete();
}

void LiveEncoder::teardown() { queue_->sync([this] { teardownOnQueue(); }); }

void LiveEncoder::close() {
  stop();
  teardown();
}

// Clears each handle after releasing it, so the destructor can run this again after close(). Audio
// input ends first, what is left of it is drained while the renditions still exist, and the
// recorder is finished once the sessions are closed.
void LiveEncoder::teardownOnQueue() {
  if (audioTimer_) {
    queue_->cancel(*audioTimer_);
    audioTimer_.reset();
  }
  if (audioReader_ != 0) {
    sound_->removeReader(audioReader_);
    audioReader_ = 0;
  }
  drainAudio();
  for (const auto& r : outs_) closeSession(*r);
  outs_.clear();
  portrait_ = false;
  if (recorder_) {
    recorder_->finish();
    recorder_.reset();
  }
  sinks_.clear();
}

void LiveEncoder::setRecorder(std::shared_ptr<LiveRecorder> recorder, bool finishPrevious) {
  queue_->sync([&] {
    // Passing the recorder already in use doesn't finish it.
    if (finishPrevious && recorder_ && recorder_ != recorder) recorder_->finish();
    recorder_ = std::move(recorder);
  });
}

void LiveEncoder::recomputePortrait() {
  bool any = false;
  for (const auto& r : outs_)
    if (r->settings.portrait() && r->session) any = true;
  // Counts a portrait rendition only while it has a session, so this must run again whenever
  // renditions come or go.
  portrait_ = any;
}

// ---------------------------------------------------------------- sinks and feedback

void LiveEncoder::installFeedback(const LiveSinkPtr& sink) {
  // Held weakly on both sides: the sink keeps this function, and a strong reference would keep the
  // encoder alive through its own sink.
  std::weak_ptr<LiveEncoder> weakSelf = weak_from_this();
  std::weak_ptr<LiveSink> weakSink = sink;
  sink->setFeedback([weakSelf, weakSink](LiveFeedback value) {
    auto self = weakSelf.lock();
    if (!self) return;
    self->queue_->async([weakSelf, weakSink, value] {
      if (auto encoder = weakSelf.lock()) encoder->routeFeedback(weakSink, value);
    });
  });
}

void LiveEncoder::routeFeedback(const std::weak_ptr<LiveSink>& weakSink, LiveFeedback value) {
  auto sink = weakSink.lock();
  if (!sink) return;
  // The rendition is looked up when the feedback arrives on the queue, as the sink may have been
  // removed since it was sent.
  for (const auto& r : outs_) {
    if (r->holds(sink.get())) {
      handleFeedback(value, *r);
      return;
    }
  }
}

void LiveEncoder::handleFeedback(LiveFeedback value, Rendition& r) {
  if (value == LiveFeedback::needKeyframe) {
    // Outside the waiting time below, since a keyframe request changes no bit rate.
    r.forceKey = true;
    return;
  }
  const double now = MediaClock::now();
  // One step per 3 seconds at most, so a burst of reports from a congested line counts once.
  if (now - r.lastChange <= 3.0) return;
  const int target = r.settings.videoKbps;
  const int quarter = target / 4;
  // At 6000 kbps with a target of 6000 the ceiling falls to 5400 and the rate to 4500. Neither
  // goes below a quarter of the target, here 1500.
  r.ceiling = std::max(std::min(r.kbps * 9 / 10, r.ceiling), quarter);
  r.lastCongested = r.lastChange = now;
  const int next = std::max(r.kbps * 3 / 4, quarter);
  if (next < r.kbps) {
    applyBitrate(r, next);
    logLine(QStringLiteral("[yayın] ağ yetişmiyor: %1 bit hızı %2 kbps'ye düşürüldü (hedef %3)")
                .arg(r.settings.label())
                .arg(next)
                .arg(target));
  }
}

void LiveEncoder::applyBitrate(Rendition& r, int kbps) {
  r.kbps = kbps;
  if (r.session) r.session->setBitrate(kbps);
}

bool LiveEncoder::addSink(const Settings& settings, LiveSinkPtr sink) {
  return queue_->sync([&] {
    RenditionPtr r;
    for (const auto& candidate : outs_) {
      if (candidate->settings == settings) {
        r = candidate;
        break;
      }
    }
    // Sinks with equal settings share a rendition, and a new one is opened only if none matches.
    // If that fails, nothing has been added yet and the sink stays untouched.
    if (!r) {
      r = std::make_shared<Rendition>(settings);
      if (!openSession(*r)) return false;
      outs_.push_back(r);
    }
    // A sink that joins a running stream gets the video header already known, before any packet
    // reaches it; for a new rendition there is none yet.
    sink->setHeaders(r->videoHeader, aacHeader(), metadata(r->settings));
    r->sinks.push_back(sink);
    sinks_.push_back(sink);
    installFeedback(sink);
    recomputePortrait();
    return true;
  });
}

void LiveEncoder::removeSink(const LiveSinkPtr& sink) {
  queue_->sync([&] {
    // Cleared first, so the sink stops reporting to an encoder that no longer lists it.
    sink->setFeedback({});
    const auto same = [&](const LiveSinkPtr& s) { return s.get() == sink.get(); };
    sinks_.erase(std::remove_if(sinks_.begin(), sinks_.end(), same), sinks_.end());
    for (const auto& r : outs_) r->sinks.erase(std::remove_if(r->sinks.begin(), r->sinks.end(), same), r->sinks.end());
    // Collected in a second list, so that closing sessions doesn't disturb the loop over the
    // first.
    std::vector<RenditionPtr> kept;
    for (const auto& r : outs_) {
      // The recording rendition keeps encoding for the recorder.
      if (r->sinks.empty() && !(r->records && recorder_)) {
        closeSession(*r);
        continue;
      }
      kept.push_back(r);
    }
    outs_ = std::move(kept);
    recomputePortrait();
  });
}

// The last member of a row tells whether the preset differs from the one its size and rate would
// start with, as it does after a relieve().
std::vector<LiveEncoder::RenditionStats> LiveEncoder::renditionStats() {
  return queue_->sync([&] {
    std::vector<RenditionStats> out;
    for (const auto& r : outs_)
      out.push_back({r->settings.label(), r->kbps, r->settings.videoKbps, r->encoded, r->skipped, r->preset,
                     r->settings, r->preset != presetFor(r->settings)});
    return out;
  });
}

void LiveEncoder::stepDownForTesting() {
  queue_->async([self = shared_from_this()] { self->relieve(); });
}

std::vector<LiveEncoder::SinkCount> LiveEncoder::sinkCounts() {
  return queue_->sync([&] {
    std::vector<SinkCount> out;
    for (const auto& r : outs_) out.push_back({r->settings.label(), static_cast<int>(r->sinks.size())});
    return out;
  });
}

int64_t LiveEncoder::encodedFrames() {
  // Speaks for the first rendition alone and is 0 before the start and after the teardown.
  return queue_->sync([&] { return outs_.empty() ? int64_t{0} : outs_.front()->encoded; });
}

std::optional<int64_t> LiveEncoder::maxSkipped() {
  return queue_->sync([&]() -> std::optional<int64_t> {
    // None, as distinct from 0, means that no rendition exists.
    if (outs_.empty()) return std::nullopt;
    int64_t most = 0;
    for (const auto& r : outs_) most = std::max(most, r->skipped);
    return most;
  });
}

}  // namespace pellavo
