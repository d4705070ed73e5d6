/*
 * Splits each access unit into NAL units, files the parameter sets by type and sends the rest to a
 * codec session as one packet. Before anything is sent, the stored sets are compared with those
 * the session was opened for, and a difference replaces the session. One recursive mutex covers
 * this whole path, while the picture size has a small lock of its own, so reading it never waits
 * for a running decode.
 */
#include "sources/feeds/VideoDecoder.h"

#include "platform/media/Decoder.h"
#include "engine/frames/FrameStore.h"
#include "support/LogLine.h"

extern "C" {
#include <libavutil/error.h>
}

namespace pellavo {

namespace {
const char kStartCode[] = {0, 0, 0, 1};
}

VideoDecoder::VideoDecoder(QString outputID, FrameStore& store, int threads)
    : outputID_(std::move(outputID)), store_(store), threads_(threads) {}

// Defined here because the header only forward-declares Decoder, and unique_ptr needs the full
// type to delete it.
VideoDecoder::~VideoDecoder() = default;

VideoDecoder::Size VideoDecoder::size() const {
  std::lock_guard guard(sizeLock_);
  return size_;
}

VideoDecoder::Codec VideoDecoder::codec() const {
  std::lock_guard guard(gate_);
  return codec_;
}

std::vector<QByteArray> VideoDecoder::nalUnits(const QByteArray& bytes) {
  std::vector<QByteArray> units;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
  const qsizetype length = bytes.size();
  if (length < 3) return units;
  std::optional<qsizetype> start;
  qsizetype i = 0;
  while (i + 3 <= length) {
    // In 00 00 00 01 67 AA 00 00 00 01 68 the matches are at 1 and 7. The first unit starts at 4;
    // its end moves from 7 to 6 because byte 6 is zero, which leaves 67 AA. The last unit, 68,
    // runs to the end of the input.
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
      if (start) {
        qsizetype end = i;
        if (end > *start && b[i - 1] == 0) --end;
        units.push_back(bytes.mid(*start, end - *start));
      }
      start = i + 3;
      i += 3;
    } else {
      ++i;
    }
  }
  if (start && *start < length) units.push_back(bytes.mid(*start));
  return units;
}

std::vector<int> VideoDecoder::keyOrder() const {
  // H.264 SPS and PPS, or HEVC VPS, SPS and PPS: each set comes before those that refer to it. The
  // type numbers of the two codecs do not overlap, so both can stay in paramSets_.
  return codec_ == Codec::h264 ? std::vector<int>{7, 8} : std::vector<int>{32, 33, 34};
}

void VideoDecoder::decode(const QByteArray& accessUnit, std::optional<int64_t> pts, Codec codec) {
  std::lock_guard guard(gate_);
  if (codec != codec_) {
    resetLocked();
    codec_ = codec;
  }
  std::vector<QByteArray> pictures;
  for (QByteArray& unit : nalUnits(accessUnit)) {
    if (unit.isEmpty()) continue;
    const auto b = static_cast<uint8_t>(unit[0]);
    if (codec_ == Codec::h264) {
      // Types 7 and 8 replace the stored set; type 9, the access unit delimiter, is dropped. In
      // HEVC the type sits one bit higher in the byte, and the delimiter is 35.
      const int type = b & 0x1F;
      if (type == 7 || type == 8) paramSets_[type] = std::move(unit);
      else if (type != 9) pictures.push_back(std::move(unit));
    } else {
      const int type = (b >> 1) & 0x3F;
      if (type >= 32 && type <= 34) paramSets_[type] = std::move(unit);
      else if (type != 35) pictures.push_back(std::move(unit));
    }
  }
  // The session is prepared even when the unit held only parameter sets; sessionFresh_ then stays
  // true until a unit with pictures arrives.
  if (!prepareSession() || pictures.empty()) return;

  // The codec library takes Annex B itself; a new session first gets the
  // parameter sets it was made for.
  EncodedPacket packet;
  if (sessionFresh_) {
    for (int type : keyOrder()) packet.data.append(kStartCode, 4).append(paramSets_[type]);
    sessionFresh_ = false;
  }
  for (const QByteArray& unit : pictures) packet.data.append(kStartCode, 4).append(unit);
  packet.pts = packet.dts = pts.value_or(0);
  packet.timeBase = {1, 90000};

  ++submitted_;
  DecodedOutput out;
  const auto result = session_->decode(&packet, out);
  if (!result) {
    fail(result.failure().status != 0 ? result.failure().status : AVERROR_INVALIDDATA, "gönderme hatası");
    resetLocked();
  }
  // Corrupt pictures the codec skipped or flagged.
  const int seen = session_ ? session_->errors() : decoderErrorsSeen_;
  for (; decoderErrorsSeen_ < seen; ++decoderErrorsSeen_) fail(AVERROR_INVALIDDATA, "çözme hatası");
  for (VideoFrame& frame : out.video) {
    if (!frame.picture) continue;
    frame.picture->setOpaque(true);
    {
      std::lock_guard sizeGuard(sizeLock_);
      size_ = {frame.picture->width(), frame.picture->height()};
    }
    store_.put(std::move(frame.picture), outputID_);
    ++frameCount_;
    // Runs with gate_ held; the mutex is recursive, so the callback may call codec() or reset() on
    // this thread.
    if (onFrame) onFrame();
  }
}

void VideoDecoder::fail(int status, const char* what) {
  ++errorCount_;
  // Every failure is counted, but a run of equal statuses writes one line.
  if (status != lastErr_) {
    lastErr_ = status;
    logLine(QStringLiteral("[decoder %1] %2 %3").arg(outputID_, QString::fromUtf8(what)).arg(status));
  }
}

bool VideoDecoder::prepareSession() {
  QByteArray key;
  for (int type : keyOrder()) {
    const auto found = paramSets_.find(type);
    if (found == paramSets_.end()) return false;
    key.append(found->second);
  }
  // Cameras often repeat unchanged sets; equal bytes keep the session. If creation fails below,
  // session_ stays empty and the next access unit tries again despite the matching key.
  if (session_ && key == paramKey_) return true;
  resetLocked();
  paramKey_ = key;
  StreamInfo stream;
  stream.kind = MediaKind::video;
  stream.codec = feedCodecName(codec_);
  stream.timeBase = {1, 90000};
  DecoderOptions options;
  options.pictureFormat = PixelFormat::bgra;
  options.threads = threads_;
  auto made = Decoder::create(stream, options);
  if (!made) return false;
  session_ = std::move(made.value());
  sessionFresh_ = true;
  decoderErrorsSeen_ = 0;
  ++sessionsMade_;
  return true;
}

void VideoDecoder::reset() {
  std::lock_guard guard(gate_);
  resetLocked();
}

// The caller holds gate_. The parameter sets are kept, so the next access unit can open a session
// without waiting for new ones.
void VideoDecoder::resetLocked() {
  session_.reset();
  sessionFresh_ = false;
  paramKey_.clear();
  decoderErrorsSeen_ = 0;
}

}  // namespace pellavo
