// The live encoder's sound path: it pulls the live-audio tap in chunks of 1024
// frames paced to the media clock, hands every chunk to the recorder as PCM
// and, while there are sinks, encodes it to AAC for them.

#include "output/encoder/FlvTags.h"
#include "output/encoder/LiveEncoderParts.h"
#include "output/recorder/LiveRecorder.h"
#include "audio/tap/LiveAudioTap.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
constexpr int kMaxChunksPerTick = 12;
constexpr int64_t kBehindFrames = 4800;  // 100 ms: below this the pull fills in silence
constexpr int64_t kAheadFrames = 9600;   // 200 ms: beyond this the pull drops chunks
}  // namespace

bool LiveEncoder::openAudio() {
  auto encoder = AudioEncoder::create({QStringLiteral("aac"), kSampleRate, 2, settings().audioKbps});
  if (!encoder) {
    logLine("[yayın] ses kodlayıcı açılamadı");
    return false;
  }
  aac_ = std::move(*encoder);
  aacBase_ = audioFramesIn_ = aacPackets_ = 0;
  aacRunning_ = false;
  return true;
}

void LiveEncoder::startAudioPull() {
  // Joining the tap is what makes the audio engine run its mix when no device does.
  audioReader_ = sound_->addReader();
  std::weak_ptr<LiveEncoder> weakSelf = weak_from_this();
  audioTimer_ = queue_->every(0.040, [weakSelf] {
    if (auto self = weakSelf.lock()) self->pumpAudio();
  });
}

void LiveEncoder::pumpAudio() {
  if (audioReader_ == 0) return;
  LiveAudioTap& tap = *sound_;
  const auto target = static_cast<int64_t>(std::floor((MediaClock::now() - start_) * kSampleRate));
  for (int i = 0; i < kMaxChunksPerTick; ++i) {
    if (tap.available(audioReader_) < kChunkFrames) {
      if (audioFramesIn_ + kChunkFrames >= target - kBehindFrames) break;
      // The mix delivers nothing: silence keeps the sound clock up with the pictures.
      std::fill(chunk_.begin(), chunk_.end(), 0.0f);
      encodeAudio();
    } else {
      tap.read(audioReader_, chunk_.data(), kChunkFrames);
      if (audioFramesIn_ <= target + kAheadFrames) encodeAudio();
    }
  }
}

void LiveEncoder::encodeAudio() {
  if (!aac_) return;
  if (recorder_) recorder_->writeAudio(chunk_.data(), kChunkFrames, audioFramesIn_);
  const int64_t position = audioFramesIn_;
  audioFramesIn_ += kChunkFrames;
  if (sinks_.empty()) {
    aacRunning_ = false;
    return;
  }
  if (!aacRunning_) {
    // A fresh stream for the sinks that joined: new priming, new base.
    if (!aac_->reset()) return;
    aacRunning_ = true;
    aacBase_ = position;
    aacPackets_ = 0;
  }
  std::vector<EncodedPacket> packets;
  if (!aac_->encode(chunk_.data(), kChunkFrames, position - aacBase_, packets)) return;
  sendAac(packets);
}

void LiveEncoder::sendAac(const std::vector<EncodedPacket>& packets) {
  // The encoder's priming: its first packets hold only the delay before the sound.
  const int64_t priming = aac_->initialPadding();
  for (const EncodedPacket& packet : packets) {
    const int64_t n = aacPackets_++;
    const int64_t s = n * kChunkFrames - priming;
    if (s < 0) continue;
    const auto timestamp = static_cast<uint32_t>((s + aacBase_) * 1000 / kSampleRate);
    const QByteArray body = flv::audioPacket(packet.data);
    for (const auto& sink : sinks_) sink->sendAudio(timestamp, body);
  }
}

void LiveEncoder::drainAudio() {
  if (!aac_ || !aacRunning_) return;
  aacRunning_ = false;
  // The last chunks still sit in the encoder's look-ahead: they are the end
  // of the sound and go out like every other packet.
  std::vector<EncodedPacket> packets;
  if (aac_->flush(packets)) sendAac(packets);
}

}  // namespace pellavo
