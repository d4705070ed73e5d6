/*
 * Turns live stereo sound into an AAC file whose first sample has a known place on the take's
 * clock. append() copies blocks into the ring on the caller's thread; a timer on the recorder's
 * queue runs drain(), which moves them to a fifo, encodes whole AAC blocks and writes the packets.
 * The two sides meet in the ring, the gap table and the atomics, while the writer belongs to the
 * queue. finish() runs a last drain there, closes the file and then calls back.
 */
#include "output/takes/TakeAudioRecorder.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/media/Encoder.h"
#include "platform/media/Muxer.h"
#include "support/LogLine.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo {
namespace {
constexpr double kFragmentSeconds = 10.0;
}

// Handed to writer_ only after the encoder exists and the muxer has started, so a set writer_
// means the file was opened.
struct TakeAudioRecorder::Writer {
  std::unique_ptr<AudioEncoder> aac;
  std::unique_ptr<Muxer> muxer;
  int track = -1;
  int64_t fed = 0;  // frames handed to the encoder, silence included
  int64_t nextFragment = 0;
  std::vector<float> fifo;  // sound waiting for a whole AAC block
};

// The timer runs from the start, but drain() returns early until a first block has arrived, so an
// input that delivers nothing creates no file.
TakeAudioRecorder::TakeAudioRecorder(QString path, double clockStart)
    : path_(std::move(path)),
      clockStart_(clockStart),
      ring_(static_cast<size_t>(kRingFrames) * kChannels),
      queue_(std::make_unique<SerialQueue>("take-audio")) {
  queue_->every(kDrainSeconds, [this] { drain(false); });
}

// The queue goes first, while the ring, the atomics and the writer that its jobs use still exist.
TakeAudioRecorder::~TakeAudioRecorder() { queue_.reset(); }

void TakeAudioRecorder::append(const float* samples, int64_t frames) {
  if (frames <= 0 || done_.load(std::memory_order_acquire)) return;
  // The frame count is stored before the arrival time, whose release publishes it: drain() reads
  // the arrival first and may then use the count.
  if (firstArrival_.load(std::memory_order_acquire) < 0) {
    firstFrames_.store(frames, std::memory_order_relaxed);
    firstArrival_.store(MediaClock::now(), std::memory_order_release);
  }
  const int64_t w = written_.load(std::memory_order_relaxed);
  const int64_t r = read_.load(std::memory_order_acquire);
  // A block is taken whole or not at all. With 95800 frames waiting, 200 of the 96000 are free, so
  // a block of 512 is turned away.
  if (kRingFrames - (w - r) < frames) {
    // No room: remember where the block belonged, so the file gets silence there.
    const int64_t g = gapsWritten_.load(std::memory_order_relaxed);
    if (g - gapsRead_.load(std::memory_order_acquire) < kGaps) {
      gaps_[static_cast<size_t>(g % kGaps)] = Gap{w, frames};
      gapsWritten_.store(g + 1, std::memory_order_release);
    }
    silenced_.fetch_add(frames, std::memory_order_relaxed);
    return;
  }
  // A block that crosses the end of the ring is copied in two parts: 512 frames at position 95900
  // put 100 at the end and 412 at the beginning.
  for (int64_t done = 0; done < frames;) {
    const int64_t at = (w + done) % kRingFrames;
    const int64_t n = std::min(frames - done, kRingFrames - at);
    std::memcpy(ring_.data() + at * kChannels, samples + done * kChannels,
                static_cast<size_t>(n * kChannels) * sizeof(float));
    done += n;
  }
  // Stored after the copying and with release, so the queue never sees a count that covers samples
  // not yet in the ring.
  written_.store(w + frames, std::memory_order_release);
}

void TakeAudioRecorder::drain(bool all) {
  const double arrival = firstArrival_.load(std::memory_order_acquire);
  if (arrival < 0 || (!writer_ && done_.load())) return;
  if (!writer_) {
    if (hasStart_.load()) return;  // opened once and failed
    const int64_t first = firstFrames_.load(std::memory_order_relaxed);
    // The block arrived when its last frame did; its first frame came earlier.
    const double offset = std::max(0.0, arrival - clockStart_ - static_cast<double>(first) / kSampleRate);
    // A first block of 12000 frames that arrives 2.5 s after the clock start began at 2.25 s, so
    // start_ becomes 108000.
    start_.store(static_cast<int64_t>(offset * kSampleRate));
    offset_.store(offset);
    // Set after the two values it announces, so firstClock() and start() find them filled in. The
    // failures below take it back.
    hasStart_.store(true);
    auto w = std::make_unique<Writer>();
    auto aac = AudioEncoder::create({QStringLiteral("aac"), kSampleRate, kChannels, kKbps});
    auto muxer = Muxer::create(path_, {QStringLiteral("ipod"), true, false});
    if (!aac || !muxer) {
      logLine(QStringLiteral("[kayıt] ses dosyası açılamadı: ") + path_.section(QLatin1Char('/'), -1));
      done_.store(true);
      hasStart_.store(false);
      return;
    }
    MuxerAudioTrack track;
    track.sampleRate = kSampleRate;
    track.channels = kChannels;
    track.bitRate = kKbps * 1000;
    track.extradata = (*aac)->extradata();
    track.initialPadding = (*aac)->initialPadding();
    w->track = (*muxer)->addAudioTrack(track);
    if (w->track < 0 || !(*muxer)->start()) {
      (*muxer)->abandon();
      QFile::remove(path_);
      done_.store(true);
      hasStart_.store(false);
      return;
    }
    w->aac = std::move(*aac);
    w->muxer = std::move(*muxer);
    w->nextFragment = static_cast<int64_t>(kFragmentSeconds * kSampleRate);
    writer_ = std::move(w);
  }
  Writer& w = *writer_;
  const int block = w.aac->frameSize();
  const int64_t start = start_.load();
  std::vector<EncodedPacket> packets;
  bool failed = false;
  // Encodes whole blocks and leaves the rest in the fifo; `last` also sends the short tail. With
  // blocks of 1024, 2500 waiting frames give two blocks and keep 452. Timestamps come from `fed`,
  // which counts silence too, so sound after a gap keeps its time.
  auto encodeWaiting = [&](bool last) {
    size_t used = 0;
    const size_t blockValues = static_cast<size_t>(block) * kChannels;
    while (!failed && (w.fifo.size() - used >= blockValues || (last && used < w.fifo.size()))) {
      const int n = static_cast<int>(std::min(blockValues, w.fifo.size() - used) / kChannels);
      if (!w.aac->encode(w.fifo.data() + used, n, start + w.fed, packets)) failed = true;
      w.fed += n;
      used += static_cast<size_t>(n) * kChannels;
    }
    w.fifo.erase(w.fifo.begin(), w.fifo.begin() + static_cast<ptrdiff_t>(used));
  };

  for (;;) {
    // `written_` is read before the gap table. A gap is published before any later block, so sound
    // lying behind a gap is never seen without that gap.
    const int64_t available = written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
    const int64_t r = read_.load(std::memory_order_relaxed);
    const int64_t gapsRead = gapsRead_.load(std::memory_order_relaxed);
    if (gapsRead < gapsWritten_.load(std::memory_order_acquire)) {
      const Gap gap = gaps_[static_cast<size_t>(gapsRead % kGaps)];
      if (gap.at == r) {
        w.fifo.insert(w.fifo.end(), static_cast<size_t>(gap.frames) * kChannels, 0.0f);
        gapsRead_.store(gapsRead + 1, std::memory_order_release);
        continue;
      }
      // Sound in front of the gap goes first, and the next pass then finds the gap at the read
      // position. The gap may lie beyond the count read above, hence the smaller of the two.
      const int64_t n = std::min(available, gap.at - r);
      if (n <= 0) break;
      for (int64_t k = 0; k < n; ++k) {
        const float* f = ring_.data() + ((r + k) % kRingFrames) * kChannels;
        w.fifo.insert(w.fifo.end(), f, f + kChannels);
      }
      read_.store(r + n, std::memory_order_release);
      continue;
    }
    if (available <= 0) break;
    for (int64_t k = 0; k < available; ++k) {
      const float* f = ring_.data() + ((r + k) % kRingFrames) * kChannels;
      w.fifo.insert(w.fifo.end(), f, f + kChannels);
    }
    read_.store(r + available, std::memory_order_release);
  }
  encodeWaiting(all);
  if (all && !failed && !w.aac->flush(packets)) failed = true;
  for (const EncodedPacket& p : packets) {
    if (failed) break;
    // The first limit is 480000 frames past the start. The flush comes before the write, so the
    // packet that reaches the limit opens the next fragment.
    if (p.pts - start >= w.nextFragment) {
      if (!w.muxer->flushFragment()) failed = true;
      w.nextFragment += static_cast<int64_t>(kFragmentSeconds * kSampleRate);
    }
    if (!failed && !w.muxer->write(w.track, p)) failed = true;
  }
  if (failed) {
    // The file keeps what was written; later blocks are not taken.
    logLine(QStringLiteral("[kayıt] ses dosyası yazılamadı: ") + path_.section(QLatin1Char('/'), -1));
    done_.store(true);
  }
}

void TakeAudioRecorder::finish(std::function<void()> done) {
  // Running on the queue keeps this apart from the timed drains. With done_ set and the writer
  // gone, a later timed drain returns at once. The callback also runs when no block ever came.
  queue_->async([this, done = std::move(done)] {
    if (!done_.load()) drain(true);
    done_.store(true);
    if (writer_) {
      (void)writer_->muxer->finish();
      writer_.reset();
    }
    if (done) done();
  });
}

std::optional<double> TakeAudioRecorder::firstClock() const {
  if (!hasStart_.load()) return std::nullopt;
  return clockStart_ + offset_.load();
}

std::optional<int64_t> TakeAudioRecorder::start() const {
  if (!hasStart_.load()) return std::nullopt;
  return start_.load();
}

}  // namespace pellavo
