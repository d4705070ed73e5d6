#pragma once
// The RTMP chunk stream: the writer that cuts a message into chunks, the
// reader that reassembles messages from interleaved chunk streams, and the
// protocol control payloads. Both endpoints (publisher and ingest server) use
// the same reader with the same limits, so a hostile peer on either side can
// neither grow memory without bound nor stall the reader forever.

#include "output/rtmp/chunk/ByteQueue.h"
#include "support/ByteOrder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace pellavo::rtmp {

enum MessageType : uint8_t {
  kSetChunkSize = 1,
  kAcknowledgement = 3,
  kUserControl = 4,
  kWindowAckSize = 5,
  kSetPeerBandwidth = 6,
  kAudio = 8,
  kVideo = 9,
  kData = 18,
  kCommand = 20,
};

enum UserControlEvent : uint16_t {
  kStreamBegin = 0,
  kPingRequest = 6,
  kPingResponse = 7,
};

inline constexpr uint32_t kControlChunkStream = 2;
inline constexpr uint32_t kOutChunkSize = 4096;
inline constexpr uint32_t kDefaultChunkSize = 128;
inline constexpr uint32_t kMaxTimestampField = 0xFFFFFF;

struct Message {
  uint8_t type = 0;
  uint32_t chunkStreamId = 0;
  uint32_t streamId = 0;
  uint32_t timestamp = 0;
  QByteArray payload;
};

// The publisher's writer: fmt 0 then fmt 3 chunks of 4096 bytes, extended
// timestamps at and above 0xFFFFFF. Chunk stream ids 2 to 63 only.
QByteArray makeChunks(uint8_t type, uint32_t chunkStreamId, uint32_t messageStreamId, uint32_t timestamp,
                      const QByteArray& payload);
// The server's writer: timestamp 0; chunks of 128 bytes for Set Chunk Size,
// Window Acknowledgement Size and Set Peer Bandwidth, 4096 for the rest.
QByteArray makeServerChunks(uint8_t type, uint32_t chunkStreamId, uint32_t messageStreamId,
                            const QByteArray& payload);

// Payloads of the control messages.
QByteArray u32Payload(uint32_t value);
QByteArray userControlPayload(uint16_t event, uint32_t data);
QByteArray peerBandwidthPayload(uint32_t window, uint8_t limitType);
using bigEndian::readU32;

struct ChunkLimits {
  size_t maxChunkStreams = 32;
  uint32_t maxMessageLength = 4'194'304;
  size_t maxPartialMessages = 8;
  int64_t maxPartialBytes = 4'259'840;
};

class ChunkReader {
 public:
  enum class Step { progress, needMore, failed };
  enum class Failure { none, tooManyStreams, messageTooLarge, invalidLength, tooManyPartial, partialBytes };

  struct Header {
    uint32_t timestamp = 0;
    uint32_t length = 0;
    uint8_t type = 0;
    uint32_t streamId = 0;
    bool extended = false;
    // The last timestamp delta (0 after a fmt-0 header): a fmt-3 chunk that
    // starts a new message repeats it, as every peer writes such streams.
    uint32_t delta = 0;
  };

  using Handler = std::function<void(Message&)>;

  explicit ChunkReader(ChunkLimits limits = {}) : limits_(limits) {}

  // Consumes at most one whole chunk from the front of `in`. A completed
  // message goes to `onMessage` before the call returns. needMore consumes
  // nothing; failed leaves the reader unusable until reset().
  Step parse(ByteQueue& in, const Handler& onMessage);

  // A new connection: no stream state, no unfinished messages, chunk size 128.
  void reset();
  void setChunkSize(uint32_t size) { chunkSize_ = size == 0 ? 1 : size; }
  uint32_t chunkSize() const { return chunkSize_; }

  Failure failure() const { return failure_; }
  // The failure as a log text in Turkish (the log's language).
  QString failureText() const;
  // The failure in the user's language.
  QString localizedFailure() const;

  int64_t partialBytes() const { return partialBytes_; }
  size_t streamCount() const { return headers_.size(); }
  size_t partialCount() const { return partial_.size(); }

 private:
  Step fail(Failure f, int64_t value = 0);

  ChunkLimits limits_;
  uint32_t chunkSize_ = kDefaultChunkSize;
  std::unordered_map<uint32_t, Header> headers_;
  std::unordered_map<uint32_t, QByteArray> partial_;
  int64_t partialBytes_ = 0;
  Failure failure_ = Failure::none;
  int64_t failureValue_ = 0;
};

}  // namespace pellavo::rtmp
