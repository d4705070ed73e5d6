#include "guests/record/GuestRecorder.h"

#include "audio/devices/AudioInput.h"
#include "guests/peer/GuestVideoSink.h"
#include "platform/MediaClock.h"
#include "platform/media/Encoder.h"
#include "platform/media/Muxer.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace pellavo {

namespace {

constexpr int kWideW = 1280;
constexpr int kWideH = 720;
constexpr int kVideoKbps = 6000;
constexpr int kAudioKbps = 192;
constexpr int kChannels = 2;

}  // namespace

QString GuestRecorder::cleanName(const QString& name) {
  static const QRegularExpression cut(QStringLiteral("[/:\\\\?%*|\"<>\\n\\r\\t]"));
  QStringList pieces = name.split(cut);
  QString joined = pieces.join(QLatin1Char(' '));
  // Spaces and tabs at the ends only; inner runs stay as the name had them.
  qsizetype from = 0, to = joined.size();
  while (from < to && (joined[from] == QLatin1Char(' ') || joined[from] == QLatin1Char('\t'))) ++from;
  while (to > from && (joined[to - 1] == QLatin1Char(' ') || joined[to - 1] == QLatin1Char('\t'))) --to;
  joined = joined.mid(from, to - from);
  return joined.isEmpty() ? QStringLiteral("Guest") : joined;
}

QString GuestRecorder::choosePath(const QString& name, const QString& folder, bool audioOnly, const QDateTime& now,
                                  const QString& fallbackFolder) {
  const QString base =
      cleanName(name) + QStringLiteral(" - ") + QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd HH.mm.ss"));
  const QFileInfo info(folder);
  const QString chosen = info.isDir() ? folder : fallbackFolder;
  QDir().mkpath(chosen);  // the default folder is made on first use
  const QDir dir(chosen);
  const QString extension = audioOnly ? QStringLiteral(".m4a") : QStringLiteral(".mov");
  QString path = dir.filePath(base + extension);
  for (int n = 2; QFileInfo::exists(path); ++n) path = dir.filePath(base + QLatin1Char(' ') + QString::number(n) + extension);
  return path;
}

std::shared_ptr<GuestRecorder> GuestRecorder::make(const QString& name, const QString& folder, bool audioOnly,
                                                   const QString& fallbackFolder) {
  const QString path = choosePath(name, folder, audioOnly, QDateTime::currentDateTime(), fallbackFolder);
  return std::shared_ptr<GuestRecorder>(new GuestRecorder(path, audioOnly));
}

GuestRecorder::GuestRecorder(QString path, bool audioOnly) : path_(std::move(path)), audioOnly_(audioOnly) {}

GuestRecorder::~GuestRecorder() = default;

void GuestRecorder::attach(GuestVideoSink& sink, AudioInput& input) {
  std::weak_ptr<GuestRecorder> weak = weak_from_this();
  sink.setTap([weak](const PixelBufferRef& picture, double time) {
    if (auto self = weak.lock()) self->pushVideo(picture, time);
  });
  attachAudio(input);
}

void GuestRecorder::attachAudio(AudioInput& input) {
  std::weak_ptr<GuestRecorder> weak = weak_from_this();
  input.setRecorder([weak](const float* samples, int64_t frames) {
    if (auto self = weak.lock()) self->pushAudio(samples, frames);
  });
}

void GuestRecorder::pushVideo(const PixelBufferRef& picture, double time) {
  if (!picture) return;
  queue_.async([self = shared_from_this(), picture, time] { self->appendVideo(picture, time); });
}

void GuestRecorder::pushAudio(const float* samples, int64_t frames) {
  if (!samples || frames <= 0) return;
  std::vector<float> copy(samples, samples + frames * kChannels);
  const double time = MediaClock::now();
  queue_.async([self = shared_from_this(), copy = std::move(copy), time]() mutable {
    self->appendAudio(std::move(copy), time);
  });
}

void GuestRecorder::stop() {
  queue_.async([self = shared_from_this()] { self->finish(); });
}

void GuestRecorder::waitIdle() {
  queue_.sync([] {});
}

bool GuestRecorder::prepare(int width, int height) {
  if (muxer_) return true;
  if (done_) return false;
  Muxer::Options options;
  options.format = audioOnly_ ? QStringLiteral("ipod") : QStringLiteral("mov");
  options.fragmented = true;
  auto made = Muxer::create(path_, options);
  if (!made) {
    done_ = true;  // the file cannot be made: the recording ends quietly
    return false;
  }
  std::unique_ptr<Muxer> muxer = std::move(made.value());
  AudioEncoderConfig sound;
  sound.sampleRate = kRate;
  sound.channels = kChannels;
  sound.kbps = kAudioKbps;
  auto audio = AudioEncoder::create(sound);
  if (!audio) {
    fail(audio.failure().message);
    muxer->abandon();
    return false;
  }
  MuxerAudioTrack audioTrack;
  audioTrack.sampleRate = kRate;
  audioTrack.channels = kChannels;
  audioTrack.bitRate = kAudioKbps * 1000;
  audioTrack.extradata = audio.value()->extradata();
  audioTrack.initialPadding = audio.value()->initialPadding();
  audioTrack_ = muxer->addAudioTrack(audioTrack);
  if (!audioOnly_) {
    const bool tall = width < height;
    width_ = tall ? kWideH : kWideW;
    height_ = tall ? kWideW : kWideH;
    VideoEncoderConfig picture;
    picture.width = width_;
    picture.height = height_;
    picture.fps = 30;
    picture.kbps = kVideoKbps;
    picture.maxKbps = 0;
    picture.bufferKbits = 0;
    picture.keyframeInterval = 60;
    picture.tune = QString();
    picture.timeBase = {1, kRate};
    picture.globalHeader = true;
    auto video = VideoEncoder::create(picture);
    if (!video) {
      fail(video.failure().message);
      muxer->abandon();
      return false;
    }
    MuxerVideoTrack videoTrack;
    videoTrack.width = width_;
    videoTrack.height = height_;
    videoTrack.fps = 30;
    videoTrack.extradata = video.value()->extradata();
    videoTrack.timeBase = {1, kRate};
    videoTrack_ = muxer->addVideoTrack(videoTrack);
    video_ = std::move(video.value());
  }
  if (auto started = muxer->start(); !started) {
    fail(started.failure().message);
    muxer->abandon();
    video_.reset();
    return false;
  }
  audio_ = std::move(audio.value());
  muxer_ = std::move(muxer);
  t0_ = MediaClock::now();
  return true;
}

void GuestRecorder::fail(const QString& why) {
  logLine(QStringLiteral("[konuk] kayıt başlamadı: ") + why);
  done_ = true;
}

void GuestRecorder::appendVideo(const PixelBufferRef& picture, double time) {
  if (done_ || !prepare(picture->width(), picture->height())) return;
  if (!video_) return;
  // The opening picture arrived before the start; later ones only when 20 ms have passed.
  if (time <= t0_ || time - lastVideo_ <= kMinPictureGap) return;
  lastVideo_ = time;
  std::vector<EncodedPacket> packets;
  const int64_t pts = static_cast<int64_t>((time - t0_) * kRate);
  if (auto encoded = video_->encode(picture, pts, false, packets); !encoded) return;  // that picture is dropped
  for (const EncodedPacket& packet : packets) {
    // Fragments close before a keyframe, so each starts where a player can.
    if (packet.keyframe && packet.seconds() - lastFragment_ >= kFragment) {
      (void)muxer_->flushFragment();
      lastFragment_ = packet.seconds();
    }
    if (auto written = muxer_->write(videoTrack_, packet); !written) {
      logLine(QStringLiteral("[konuk] kayıt durdu: ") + written.failure().message);
      muxer_->abandon();
      done_ = true;
      return;
    }
  }
}

void GuestRecorder::appendAudio(std::vector<float> samples, double time) {
  if (done_) return;
  if (audioOnly_ && !prepare(0, 0)) return;
  // A picture-and-sound file opens with its first picture: sound before it is dropped.
  if (!muxer_ || !audio_) return;
  if (!audioStart_) audioStart_ = static_cast<int64_t>(std::max(0.0, time - t0_) * kRate);
  const int64_t frames = static_cast<int64_t>(samples.size()) / kChannels;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  audioFrames_ += frames;
  encodeAudio(false);
}

// Blocks placed one after the other from the first: a dropped block closes up, it leaves no gap.
void GuestRecorder::encodeAudio(bool last) {
  const int block = audio_->frameSize();
  std::vector<EncodedPacket> packets;
  size_t used = 0;
  while (!done_) {
    const int64_t left = static_cast<int64_t>(pending_.size() - used) / kChannels;
    if (left <= 0 || (left < block && !last)) break;
    const int n = static_cast<int>(std::min<int64_t>(left, block));
    if (auto encoded = audio_->encode(pending_.data() + used, n, *audioStart_ + encodedFrames_, packets); !encoded) break;
    encodedFrames_ += n;
    used += size_t(n) * kChannels;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  if (last) (void)audio_->flush(packets);
  for (const EncodedPacket& packet : packets) {
    if (audioOnly_ && packet.seconds() - lastFragment_ >= kFragment) {
      (void)muxer_->flushFragment();
      lastFragment_ = packet.seconds();
    }
    if (auto written = muxer_->write(audioTrack_, packet); !written) {
      logLine(QStringLiteral("[konuk] kayıt durdu: ") + written.failure().message);
      muxer_->abandon();
      done_ = true;
      return;
    }
  }
}

void GuestRecorder::finish() {
  if (done_ || !muxer_) {
    done_ = true;
    return;
  }
  if (audio_ && audioStart_) encodeAudio(true);
  if (video_ && !done_) {
    std::vector<EncodedPacket> packets;
    (void)video_->flush(packets);
    for (const EncodedPacket& packet : packets)
      if (!muxer_->write(videoTrack_, packet)) break;
  }
  if (done_) return;
  done_ = true;
  if (muxer_->finish()) logLine(QStringLiteral("[konuk] kayıt bitti: ") + QFileInfo(path_).fileName());
}

}  // namespace pellavo
