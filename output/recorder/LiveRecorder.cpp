#include "output/recorder/LiveRecorder.h"

#include "output/recorder/WriterThreads.h"

#include "platform/media/Encoder.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QFile>
#include <QFileInfo>

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

namespace {

constexpr int64_t kVideoRate = 90000;
constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
// A gap in the sound longer than this is not filled with silence frame by frame.
constexpr int64_t kMaxGapFrames = 10 * kSampleRate;

struct Job {
  enum class Kind { open, video, audio, finish };
  explicit Job(Kind k) : kind(k) {}
  Job() = default;
  Kind kind = Kind::open;
  RecordedVideoFrame frame;
  std::vector<float> samples;
  int64_t position = 0;
  LiveRecorder::Completion completion;
  bool started = false;  // finish: whether the writing session had started
};

// The user's text of a writer failure. The library's own description is in
// its language and only for the log.
QString describe(const Failure& f, const char* fallback) {
  if (!f.detail.isEmpty()) logLine(QStringLiteral("[kayıt] ") + f.detail);
  return f.message.isEmpty() ? localized(fallback) : f.message;
}

}  // namespace

Result<std::unique_ptr<Muxer>> makeAssetWriter(const QString& path, const QString& fileType, bool fragmented,
                                               ExistingFile existing) {
  return Muxer::create(path, Muxer::Options{fileType, fragmented, existing == ExistingFile::replace});
}

struct LiveRecorder::Core {
  Core(QString p, ExistingFile e) : path(std::move(p)), existing(e) {}

  const QString path;
  const ExistingFile existing;

  // Guarded by `lock`.
  std::mutex lock;
  std::condition_variable wake;
  bool opened = false;
  bool started = false;
  bool failed = false;
  bool closed = false;
  std::optional<Failure> failure;
  Dropped dropped;
  std::optional<double> firstPTS;
  int64_t videoFrames = 0;  // pictures the file holds, as far as it was written
  FailureHandler onFailure;
  std::deque<Job> jobs;
  int pendingVideo = 0;
  int pendingAudio = 0;
  bool videoGap = false;  // a frame was dropped: the next ones wait for a keyframe

  // Touched only by the writer thread.
  std::unique_ptr<Muxer> muxer;
  std::unique_ptr<AudioEncoder> aac;
  int videoTrack = -1;
  int audioTrack = -1;
  bool headerWritten = false;
  bool createdFile = false;  // the path was no file before we opened it
  int64_t base = 0;          // 90 kHz time of the first written frame
  int64_t startSample = 0;   // the same moment in 48 kHz frames
  int64_t nextFragment = 0;  // 90 kHz, relative to base
  bool fragmentWritten = false;
  std::vector<float> fifo;   // sound waiting for a whole AAC block
  int64_t aacFed = 0;        // frames handed to the AAC encoder
  // The last frame, written once the next one says how long it lasts: frames
  // carry the times they were made, and a packet whose duration disagreed with
  // the next one's time would make the muxer rewrite times at fragment starts.
  std::optional<RecordedVideoFrame> held;

  void post(Job job) {
    jobs.push_back(std::move(job));
    wake.notify_one();
  }

  // Marks the recorder failed, logs once and tells the owner, outside the lock.
  void fail(const QString& text) {
    FailureHandler handler;
    {
      std::lock_guard guard(lock);
      if (failed) return;
      failed = true;
      started = false;
      failure = makeFailure(text);
      handler = onFailure;
    }
    logLine(QStringLiteral("[kayıt] durdu: ") + text);
    if (handler) handler(text);
  }

  bool isFailed() {
    std::lock_guard guard(lock);
    return failed;
  }

  void run();
  void open(const RecordedVideoFrame& frame);
  void writeVideo(const RecordedVideoFrame& frame);
  Result<void> writeHeld(int64_t duration);
  void writeAudio(const std::vector<float>& samples, int64_t position);
  Result<void> encodeBlocks(bool all);
  void finish(const Job& job);
  void cancel();
};

void LiveRecorder::Core::run() {
  pthread_setname_np(pthread_self(), "recorder");
  for (;;) {
    Job job;
    {
      std::unique_lock guard(lock);
      wake.wait(guard, [&] { return !jobs.empty(); });
      job = std::move(jobs.front());
      jobs.pop_front();
      if (job.kind == Job::Kind::video) --pendingVideo;
      if (job.kind == Job::Kind::audio) --pendingAudio;
    }
    switch (job.kind) {
      case Job::Kind::open:
        if (!isFailed()) open(job.frame);
        break;
      case Job::Kind::video:
        if (!isFailed()) writeVideo(job.frame);
        break;
      case Job::Kind::audio:
        if (!isFailed()) writeAudio(job.samples, job.position);
        break;
      case Job::Kind::finish:
        finish(job);
        return;
    }
    if (isFailed()) cancel();
  }
}

void LiveRecorder::Core::open(const RecordedVideoFrame& frame) {
  createdFile = existing == ExistingFile::refuse || !QFileInfo::exists(path);
  auto created = makeAssetWriter(path, QStringLiteral("mp4"), true, existing);
  if (!created) {
    createdFile = false;
    logLine(QStringLiteral("[kayıt] dosya açılamadı: %1").arg(created.failure().detail));
    fail(created.failure().message);
    return;
  }
  muxer = std::move(*created);
  auto encoder = AudioEncoder::create({QStringLiteral("aac"), kSampleRate, kChannels, kAudioKbps});
  if (!encoder) {
    fail(describe(encoder.failure(), "Dosyaya yazılamadı."));
    return;
  }
  aac = std::move(*encoder);
  MuxerVideoTrack video;
  video.width = frame.width;
  video.height = frame.height;
  video.fps = frame.fps;
  video.extradata = frame.avcC;
  video.timeBase = {1, kVideoRate};
  video.colors = {ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};
  videoTrack = muxer->addVideoTrack(video);
  MuxerAudioTrack audio;
  audio.sampleRate = kSampleRate;
  audio.channels = kChannels;
  audio.bitRate = kAudioKbps * 1000;
  audio.extradata = aac->extradata();
  audio.initialPadding = 0;  // the priming packet is not written (see encodeBlocks)
  audioTrack = muxer->addAudioTrack(audio);
  if (videoTrack < 0 || audioTrack < 0) fail(localized("Dosyaya yazılamadı."));
}

void LiveRecorder::Core::writeVideo(const RecordedVideoFrame& frame) {
  if (!muxer) return;
  if (!headerWritten) {
    if (auto s = muxer->start(); !s) {
      fail(describe(s.failure(), "Dosyaya yazılamadı."));
      return;
    }
    headerWritten = true;
    base = frame.pts;
    {
      std::lock_guard guard(lock);
      firstPTS = static_cast<double>(frame.pts) / kVideoRate;
    }
    startSample = (frame.pts * kSampleRate + kVideoRate / 2) / kVideoRate;
    nextFragment = static_cast<int64_t>(kFragmentSeconds * kVideoRate);
  }
  if (held) {
    if (auto s = writeHeld(frame.pts - held->pts); !s) {
      fail(describe(s.failure(), "Yazma yarıda kesildi."));
      return;
    }
  }
  const int64_t t = frame.pts - base;
  if (frame.keyframe && t >= nextFragment) {
    // Each fragment opens with a keyframe, so playback can start at any of them.
    if (auto s = muxer->flushFragment(); !s) {
      fail(describe(s.failure(), "Yazma yarıda kesildi."));
      return;
    }
    // Until then a run cut short leaves a file with no picture in it.
    if (!fragmentWritten) logLine(QStringLiteral("[kayıt] ilk parça diske yazıldı: ") + QFileInfo(path).fileName());
    fragmentWritten = true;
    const int64_t step = static_cast<int64_t>(kFragmentSeconds * kVideoRate);
    nextFragment = (t / step + 1) * step;
  }
  held = frame;
}

Result<void> LiveRecorder::Core::writeHeld(int64_t duration) {
  EncodedPacket p;
  p.data = std::move(held->data);
  p.pts = p.dts = held->pts - base;
  p.duration = duration;
  p.timeBase = {1, kVideoRate};
  p.keyframe = held->keyframe;
  held.reset();
  auto written = muxer->write(videoTrack, p);
  if (written) {
    std::lock_guard guard(lock);
    ++videoFrames;
  }
  return written;
}

void LiveRecorder::Core::writeAudio(const std::vector<float>& samples, int64_t position) {
  if (!headerWritten || !aac) return;
  const int64_t frames = static_cast<int64_t>(samples.size()) / kChannels;
  const int64_t at = position - startSample;  // where this chunk belongs in the file
  const int64_t end = aacFed + static_cast<int64_t>(fifo.size()) / kChannels;  // where the sound reached so far
  int64_t skip = 0;
  if (at > end) {
    // Chunks were dropped: silence keeps the sound in step with the pictures.
    const int64_t gap = std::min(at - end, kMaxGapFrames);
    fifo.insert(fifo.end(), static_cast<size_t>(gap) * kChannels, 0.0f);
  } else if (at < end) {
    skip = std::min(end - at, frames);  // sound from before the first picture, or repeated
  }
  fifo.insert(fifo.end(), samples.begin() + skip * kChannels, samples.end());
  if (auto s = encodeBlocks(false); !s) fail(describe(s.failure(), "Yazma yarıda kesildi."));
}

Result<void> LiveRecorder::Core::encodeBlocks(bool all) {
  const int block = aac->frameSize();
  size_t used = 0;
  std::vector<EncodedPacket> packets;
  for (;;) {
    const int64_t left = static_cast<int64_t>(fifo.size() - used) / kChannels;
    if (left <= 0 || (left < block && !all)) break;
    const int n = static_cast<int>(std::min<int64_t>(left, block));
    if (auto s = aac->encode(fifo.data() + used, n, aacFed, packets); !s) return s;
    aacFed += n;
    used += static_cast<size_t>(n) * kChannels;
  }
  fifo.erase(fifo.begin(), fifo.begin() + static_cast<ptrdiff_t>(used));
  if (all) {
    if (auto s = aac->flush(packets); !s) return s;
  }
  for (const EncodedPacket& p : packets) {
    // The priming packet holds only the encoder's delay from before the first
    // picture; without it the sound starts exactly with the pictures.
    if (p.pts < 0) continue;
    if (auto s = muxer->write(audioTrack, p); !s) return s;
  }
  return success();
}

void LiveRecorder::Core::cancel() {
  if (!muxer) return;
  const bool empty = !headerWritten;
  held.reset();
  muxer->abandon();
  muxer.reset();
  aac.reset();
  // A file we created that never got its header holds nothing worth keeping.
  // Only a plain file of our own is removed, never what was there before
  // (a device, another program's file).
  if (empty && createdFile && QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) QFile::remove(path);
}

void LiveRecorder::Core::finish(const Job& job) {
  Dropped drops;
  {
    std::lock_guard guard(lock);
    drops = dropped;
  }
  if (drops.video > 0 || drops.audio > 0)
    logLine(QStringLiteral("[kayıt] yazıcı geride kaldığı için atlanan: %1 görüntü, %2 ses parçası")
                .arg(drops.video)
                .arg(drops.audio));
  if (!job.started || isFailed() || !muxer || !headerWritten) {
    cancel();
    if (job.completion) {
      std::optional<Failure> failed;
      {
        std::lock_guard guard(lock);
        failed = failure;
      }
      job.completion(failed ? Result<void>(*failed) : success());
    }
    return;
  }
  // The last frame lasts as long as the encoder meant it to.
  Result<void> status = held ? writeHeld(held->duration) : success();
  if (status) status = encodeBlocks(true);
  if (status) status = muxer->finish();
  muxer.reset();
  aac.reset();
  if (!status) {
    const QString text = describe(status.failure(), "Yazma yarıda kesildi.");
    fail(text);
    if (job.completion) job.completion(Result<void>(makeFailure(text)));
    return;
  }
  logLine(QStringLiteral("[kayıt] kaydedildi: ") + QFileInfo(path).fileName());
  if (job.completion) job.completion(success());
}

LiveRecorder::LiveRecorder(QString path, ExistingFile existing)
    : core_(std::make_shared<Core>(std::move(path), existing)) {}

LiveRecorder::~LiveRecorder() {
  bool closed;
  {
    std::lock_guard guard(core_->lock);
    closed = core_->closed;
  }
  if (!closed) finish();
}

void LiveRecorder::setOnFailure(FailureHandler handler) {
  std::lock_guard guard(core_->lock);
  core_->onFailure = std::move(handler);
}

void LiveRecorder::write(const RecordedVideoFrame& frame) {
  Core& c = *core_;
  std::lock_guard guard(c.lock);
  if (c.failed || c.closed) return;
  if (!c.opened) {
    if (frame.avcC.isEmpty()) return;
    c.opened = true;
    Job open(Job::Kind::open);
    open.frame = frame;
    open.frame.data.clear();
    c.post(std::move(open));
    // The thread keeps the shared state alive until it has finished the file.
    WriterThreads::shared().launch([core = core_] { core->run(); });
  }
  if (!c.started) {
    if (!frame.keyframe) return;  // the file begins with a keyframe
    c.started = true;
  }
  // A dropped frame breaks the references of the frames after it, so after a
  // drop everything up to the next keyframe is dropped too: the file stays decodable.
  if (c.pendingVideo >= kVideoBacklog || (c.videoGap && !frame.keyframe)) {
    c.videoGap = true;
    ++c.dropped.video;
    return;
  }
  c.videoGap = false;
  ++c.pendingVideo;
  Job job(Job::Kind::video);
  job.frame = frame;
  c.post(std::move(job));
}

void LiveRecorder::writeAudio(const float* samples, int frames, int64_t position) {
  if (frames <= 0) return;
  Core& c = *core_;
  std::lock_guard guard(c.lock);
  if (!c.started || c.failed || c.closed) return;
  if (c.pendingAudio >= kAudioBacklog) {
    ++c.dropped.audio;
    return;
  }
  ++c.pendingAudio;
  Job job(Job::Kind::audio);
  job.samples.assign(samples, samples + static_cast<ptrdiff_t>(frames) * kChannels);
  job.position = position;
  c.post(std::move(job));
}

void LiveRecorder::finish(Completion completion) {
  Core& c = *core_;
  bool onWriter = false;
  std::optional<Failure> failure;
  {
    std::lock_guard guard(c.lock);
    if (!c.closed) {
      const bool wasStarted = c.started;
      c.closed = true;
      c.started = false;
      if (c.opened) {
        Job job(Job::Kind::finish);
        job.started = wasStarted;
        // A failure is reported to onFailure on the writer thread; completing
        // there too keeps the two in that order.
        onWriter = wasStarted || c.failed;
        if (onWriter) job.completion = completion;
        c.post(std::move(job));
      }
    }
    failure = c.failure;
  }
  if (onWriter) return;
  // Nothing was being written: done at once, with the failure if there was one.
  if (completion) completion(failure ? Result<void>(*failure) : success());
}

const QString& LiveRecorder::path() const { return core_->path; }

bool LiveRecorder::failed() const {
  std::lock_guard guard(core_->lock);
  return core_->failed;
}

bool LiveRecorder::closed() const {
  std::lock_guard guard(core_->lock);
  return core_->closed;
}

int LiveRecorder::backlog() const {
  std::lock_guard guard(core_->lock);
  return core_->pendingVideo + core_->pendingAudio;
}

std::optional<double> LiveRecorder::firstPTS() const {
  std::lock_guard guard(core_->lock);
  return core_->firstPTS;
}

int64_t LiveRecorder::videoFrames() const {
  std::lock_guard guard(core_->lock);
  return core_->videoFrames;
}

LiveRecorder::Dropped LiveRecorder::dropped() const {
  std::lock_guard guard(core_->lock);
  return core_->dropped;
}

}  // namespace pellavo
