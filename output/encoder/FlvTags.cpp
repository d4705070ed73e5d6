/*
 * Builds FLV tag bodies by putting the fixed codec bytes before data that is already encoded,
 * along with the AMF0 metadata and the timestamps. The functions keep no state, and the tag header
 * isn't written here.
 */
#include "output/encoder/FlvTags.h"

#include "output/rtmp/amf0/AMF0.h"


namespace pellavo::flv {

QByteArray videoSequenceHeader(const QByteArray& avcC) {
  // The length is given explicitly because the literal contains zero bytes, at which a plain C
  // string would end.
  QByteArray out("\x17\x00\x00\x00\x00", 5);
  out.append(avcC);
  return out;
}

QByteArray videoPacket(bool keyframe, const QByteArray& payload) {
  QByteArray out;
  out.reserve(payload.size() + 5);
  out.append(keyframe ? char(0x17) : char(0x27));
  out.append("\x01\x00\x00\x00", 4);
  out.append(payload);
  return out;
}

QByteArray aacSequenceHeader() { return QByteArray("\xAF\x00\x11\x90", 4); }

QByteArray audioPacket(const QByteArray& aac) {
  QByteArray out;
  out.reserve(aac.size() + 2);
  out.append("\xAF\x01", 2);
  out.append(aac);
  return out;
}

uint32_t timestampMs(int64_t ticks, int64_t timescale) {
  if (ticks <= 0 || timescale <= 0) return 0;
  // Adding `timescale` before dividing by twice as much rounds halves up: 1 tick at 2000 per
  // second gives (2000 + 2000) / 4000 = 1 ms. The 128-bit type keeps the product from overflowing.
  const __int128 doubled = static_cast<__int128>(ticks) * 2000 + timescale;
  return static_cast<uint32_t>(static_cast<uint64_t>(doubled / (2 * timescale)));
}

QByteArray metadata(const LiveEncoderSettings& s) {
  using AMF0::Value;
  const AMF0::Object properties{
      {"duration", Value(0)},
      {"width", Value(s.width)},
      {"height", Value(s.height)},
      {"videodatarate", Value(s.videoKbps)},
      {"framerate", Value(s.fps)},
      {"videocodecid", Value(7)},
      {"audiodatarate", Value(s.audioKbps)},
      {"audiosamplerate", Value(48000)},
      {"audiosamplesize", Value(16)},
      {"stereo", Value(true)},
      {"audiocodecid", Value(10)},
      {"encoder", Value("Pellavo")},
  };
  return AMF0::encode({Value("@setDataFrame"), Value("onMetaData"), Value::object(properties)});
}

}  // namespace pellavo::flv
