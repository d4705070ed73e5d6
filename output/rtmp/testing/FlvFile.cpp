/*
 * Turns FLV bytes into a list of tags and plays such a list into a live sink. The parser walks the
 * bytes once and copies each tag's body, so the tags outlive the input. Feeding goes over the list
 * twice: first to collect the headers, which the sink gets before any frame, then to send the
 * coded video and the audio in file order.
 */
#include "output/rtmp/testing/FlvFile.h"

#include "support/ByteOrder.h"

#include <QFile>

namespace pellavo::testing {

int32_t FlvTag::compositionTime() const {
  if (!isVideo() || body.size() < 5) return 0;
  int32_t v = (uint8_t(body[2]) << 16) | (uint8_t(body[3]) << 8) | uint8_t(body[4]);
  // The three bytes form a signed 24-bit number, so bit 23 is the sign: FF FF D8 is 16777176, less
  // 16777216 gives -40.
  if (v & 0x800000) v -= 0x1000000;
  return v;
}

std::vector<FlvTag> parseFlv(const QByteArray& bytes) {
  std::vector<FlvTag> tags;
  if (bytes.size() < 13 || !bytes.startsWith("FLV")) return tags;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t size = static_cast<size_t>(bytes.size());
  // The header's own length stands at byte 5, and a 4-byte previous-tag size follows the header: a
  // length of 9 puts the first tag at 13.
  size_t pos = bigEndian::readU32(p + 5) + 4;
  while (pos + 11 <= size) {
    const uint32_t length = bigEndian::readU24(p + pos + 1);
    if (pos + 11 + length + 4 > size) break;
    FlvTag tag;
    tag.type = p[pos] & 0x1F;
    // The fourth timestamp byte holds the top 8 bits: 00 00 10 followed by 01 reads as 0x01000010.
    tag.timestamp = uint32_t(p[pos + 7]) << 24 | bigEndian::readU24(p + pos + 4);
    tag.body = bytes.mid(static_cast<qsizetype>(pos + 11), static_cast<qsizetype>(length));
    tags.push_back(std::move(tag));
    pos += 11 + length + 4;
  }
  return tags;
}

std::vector<FlvTag> readFlv(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return parseFlv(f.readAll());
}

std::optional<uint32_t> lastVideoFrameTime(const QString& path) {
  const std::vector<FlvTag> tags = readFlv(path);
  for (auto it = tags.rbegin(); it != tags.rend(); ++it)
    if (it->isVideoFrame()) return it->timestamp;
  return std::nullopt;
}

}  // namespace pellavo::testing

#include "output/rtmp/amf0/AMF0.h"

#include <chrono>
#include <thread>

namespace pellavo::testing {

QByteArray metadataBody(const std::vector<FlvTag>& tags) {
  for (const FlvTag& t : tags)
    if (t.type == 18) return AMF0::encodeValue("@setDataFrame") + t.body;
  return {};
}

int feedTags(LiveSink& sink, const std::vector<FlvTag>& tags, bool paced, uint32_t offsetMs) {
  std::optional<QByteArray> video, audio;
  for (const FlvTag& t : tags) {
    if (t.isVideo() && t.sequenceHeader() && !video) video = t.body;
    if (t.isAudio() && t.sequenceHeader() && !audio) audio = t.body;
  }
  const QByteArray metadata = metadataBody(tags);
  sink.setHeaders(video, audio, metadata.isEmpty() ? std::nullopt : std::optional<QByteArray>(metadata));
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  for (const FlvTag& t : tags) {
    if (t.sequenceHeader() || !(t.isVideoFrame() || t.isAudio())) continue;
    // Pacing ignores `offsetMs`, so a large shift causes no wait before the first frame.
    if (paced) std::this_thread::sleep_until(start + std::chrono::milliseconds(t.timestamp));
    if (t.isVideo()) {
      sink.sendVideo(t.keyframe(), t.timestamp + offsetMs, t.body);
      ++frames;
    } else {
      sink.sendAudio(t.timestamp + offsetMs, t.body);
    }
  }
  return frames;
}

}  // namespace pellavo::testing
