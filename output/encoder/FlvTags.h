#pragma once
// The FLV tag bodies the live encoder hands its sinks, and the metadata.

#include "output/encoder/LiveSink.h"

#include <QByteArray>

#include <cstdint>

namespace pellavo::flv {

// 0x17 0x00 0 0 0, then the avcC record: an AVC sequence header.
QByteArray videoSequenceHeader(const QByteArray& avcC);
// 0x17 (keyframe) or 0x27, 0x01 (NAL units), composition time 0, then the
// length-prefixed NAL units.
QByteArray videoPacket(bool keyframe, const QByteArray& payload);
// AF 00 11 90: AAC sequence header, AAC-LC at 48 kHz stereo.
QByteArray aacSequenceHeader();
// AF 01, then one raw AAC packet.
QByteArray audioPacket(const QByteArray& aac);
// Milliseconds of a presentation time of `ticks` in 1/`timescale` seconds:
// negative times are 0, halves round away from zero (exactly, in integers).
uint32_t timestampMs(int64_t ticks, int64_t timescale);
// "@setDataFrame", "onMetaData" and the stream's properties, in AMF0.
QByteArray metadata(const LiveEncoderSettings& settings);

}  // namespace pellavo::flv
