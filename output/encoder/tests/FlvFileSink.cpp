/*
 * Writes FLV tags on one serial queue: the public calls post closures, and those alone touch the
 * stored headers. Headers wait until a packet arrives and are written ahead of it. close() takes
 * the queue away, runs out what it holds and closes the file last, because queued closures still
 * write to it.
 */
#include "FlvFileSink.h"

#include "platform/SerialQueue.h"
#include "support/ByteOrder.h"

namespace pellavo {

FlvFileSink::FlvFileSink(const QString& path) : file_(path), queue_(std::make_unique<SerialQueue>("flv-file")) {
  if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    // Signature, version 1, audio and video present, header size 9, first previous-tag size 0.
    file_.write(QByteArray("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13));
  }
}

FlvFileSink::~FlvFileSink() { close(); }

void FlvFileSink::close() {
  std::unique_ptr<SerialQueue> queue;
  {
    // Taken under the lock but drained outside it, so post() is not held up meanwhile; a second
    // close() finds null and returns.
    std::lock_guard guard(queueLock_);
    queue = std::move(queue_);
  }
  if (!queue) return;
  queue.reset();  // runs what is queued, then joins
  file_.close();
}

void FlvFileSink::post(std::function<void()> work) {
  // A closed sink ignores what still arrives.
  std::lock_guard guard(queueLock_);
  if (queue_) queue_->async(std::move(work));
}

int64_t FlvFileSink::bytesWritten() const {
  // Counts tags only, not the 13-byte file header; written_ grows on the queue, hence the lock.
  std::lock_guard guard(lock_);
  return written_;
}

void FlvFileSink::setHeaders(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                             std::optional<QByteArray> metadata) {
  post([this, video, audio, metadata] {
    if (video) {
      video_ = video;
      videoHeaderChanged_ = true;
    }
    if (audio) audio_ = audio;
    if (metadata) metadata_ = metadata;
  });
}

void FlvFileSink::setFeedback(FeedbackHandler) {}

void FlvFileSink::writeHeadersIfNeeded(uint32_t timestamp) {
  if (!headersWritten_) {
    if (metadata_) {
      // The data frame without "@setDataFrame", as a file carries it.
      QByteArray body = *metadata_;
      // 16 bytes: the string marker, a two-byte length of 13 and the 13 characters.
      const QByteArray prefix("\x02\x00\x0d@setDataFrame", 16);
      if (body.startsWith(prefix)) body.remove(0, prefix.size());
      writeTag(18, 0, body);
    }
    if (audio_) writeTag(8, 0, *audio_);
    headersWritten_ = true;
  }
  // A video header set again later is written once more, at the time of the packet that brings it
  // out.
  if (videoHeaderChanged_ && video_) {
    writeTag(9, timestamp, *video_);
    videoHeaderChanged_ = false;
  }
}

void FlvFileSink::sendVideo(bool, uint32_t timestamp, QByteArray packet) {
  post([this, timestamp, packet = std::move(packet)] {
    writeHeadersIfNeeded(timestamp);
    writeTag(9, timestamp, packet);
  });
}

void FlvFileSink::sendAudio(uint32_t timestamp, QByteArray packet) {
  post([this, timestamp, packet = std::move(packet)] {
    writeHeadersIfNeeded(timestamp);
    writeTag(8, timestamp, packet);
  });
}

void FlvFileSink::writeTag(uint8_t type, uint32_t timestamp, const QByteArray& body) {
  QByteArray tag;
  // 11 bytes of tag header and 4 of trailing size: a 100-byte body makes a 115-byte tag that ends
  // in 111.
  tag.reserve(body.size() + 15);
  tag.append(static_cast<char>(type));
  bigEndian::appendU24(tag, static_cast<uint32_t>(body.size()));
  bigEndian::appendU24(tag, timestamp & 0xffffff);
  // The top byte follows the low three: 0x01000002 is stored as 00 00 02 01.
  tag.append(static_cast<char>((timestamp >> 24) & 0xff));
  bigEndian::appendU24(tag, 0);
  tag.append(body);
  bigEndian::appendU32(tag, static_cast<uint32_t>(body.size() + 11));
  file_.write(tag);
  std::lock_guard guard(lock_);
  written_ += tag.size();
}

}  // namespace pellavo
