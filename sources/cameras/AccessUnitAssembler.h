#pragma once
// Regroups a bare Annex-B H.264 or HEVC byte stream, cut into arbitrary
// chunks by a network camera, into access units: every NAL unit of one
// picture with the parameter sets and SEI in front of it, each behind
// 00 00 00 01. A unit is handed on when the next picture begins, so the last
// one of a stream is never delivered. Each chunk is split by itself: a NAL
// unit cut by a chunk boundary keeps only its first part. One caller at a
// time; the callback runs inside feed().

#include "platform/media/FeedCodec.h"

#include <QByteArray>

#include <functional>

namespace pellavo {

class AccessUnitAssembler {
 public:
  // A unit growing past this is garbage, not a picture: it is dropped.
  static constexpr qsizetype kMaxUnitBytes = 8 * 1024 * 1024;

  explicit AccessUnitAssembler(FeedCodec codec) : codec_(codec) {}

  std::function<void(const QByteArray& accessUnit)> onAccessUnit;

  void feed(const QByteArray& chunk);

  // The unit being collected (for tests).
  const QByteArray& collected() const { return au_; }

 private:
  void flush();

  const FeedCodec codec_;
  QByteArray au_;
  bool hasVCL_ = false;
  bool dropping_ = false;  // past the cap: skipping to the next picture's first slice
};

}  // namespace pellavo
