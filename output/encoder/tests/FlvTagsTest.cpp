/*
 * Pins down the exact bytes, timestamps and metadata of FLV tag bodies, plus the label and encoder
 * preset chosen for a rendition. Expected bodies are given with explicit lengths, since several
 * contain zero bytes that would end a plain C string.
 */
#include "output/encoder/FlvTags.h"
#include "output/encoder/LiveEncoder.h"
#include "output/rtmp/amf0/AMF0.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(FlvTags, Timestamps) {
  struct Case { int64_t ticks; uint32_t ms; };
  // 90 ticks make a millisecond: 44 give 0.49 and round to 0, 45 give 0.5 and become 1. A negative
  // time is held at 0, and the last row reaches the largest 32-bit result from a tick count that
  // needs 64 bits.
  const Case cases[] = {
      {90045, 1001},  // 1.0005 s: halves round away from zero
      {90044, 1000}, {0, 0}, {-900, 0}, {90, 1}, {44, 0}, {45, 1},
      {int64_t{90} * 4'294'967'295, 4'294'967'295u},
  };
  for (const Case& c : cases) EXPECT_EQ(flv::timestampMs(c.ticks, 90000), c.ms) << c.ticks;
}

TEST(FlvTags, Bodies) {
  EXPECT_EQ(flv::aacSequenceHeader(), QByteArray("\xAF\x00\x11\x90", 4));
  EXPECT_EQ(LiveEncoder::aacHeader(), flv::aacSequenceHeader());
  // The literal is split because `a` and `b` are hex digits and would run into the escape before
  // them.
  EXPECT_EQ(flv::audioPacket("ab"), QByteArray("\xAF\x01" "ab", 4));
  EXPECT_EQ(flv::videoPacket(true, "xy"), QByteArray("\x17\x01\x00\x00\x00xy", 7));
  EXPECT_EQ(flv::videoPacket(false, "xy"), QByteArray("\x27\x01\x00\x00\x00xy", 7));
  EXPECT_EQ(flv::videoSequenceHeader("\x01\x64"), QByteArray("\x17\x00\x00\x00\x00\x01\x64", 7));
}

TEST(FlvTags, MetadataPropertiesInOrder) {
  const auto values = AMF0::decode(flv::metadata({1080, 1920, 60, 4500, 128}));
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], AMF0::Value("@setDataFrame"));
  EXPECT_EQ(values[1], AMF0::Value("onMetaData"));
  const AMF0::Object* o = values[2].asObject();
  ASSERT_NE(o, nullptr);
  const std::vector<std::pair<QString, AMF0::Value>> expected{
      {"duration", 0},          {"width", 1080},          {"height", 1920},
      {"videodatarate", 4500},  {"framerate", 60},        {"videocodecid", 7},
      {"audiodatarate", 128},   {"audiosamplerate", 48000}, {"audiosamplesize", 16},
      {"stereo", true},         {"audiocodecid", 10},     {"encoder", "Pellavo"},
  };
  EXPECT_EQ(*o, expected);
}

TEST(LiveEncoderSettings, LabelsAndPresets) {
  // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((LiveEncoderSettings{1080, 1920, 30, 4500, 160}).label(), QString::fromUtf8("1080×1920"));
  EXPECT_EQ((LiveEncoderSettings{1920, 1080, 30, 6000, 160}).label(), "1080p");
  EXPECT_EQ((LiveEncoderSettings{1280, 720, 60, 4500, 160}).label(), "720p");
  struct Case { int w, h, fps; const char* preset; };
  // In these rows the preset gets faster as pixels per second grow: 1920×1080 at 30 is about 62
  // million (veryfast), at 60 about 124 million (superfast), and 2560×1440 at 60 about 221 million
  // (ultrafast).
  const Case cases[] = {
      {1280, 720, 60, "veryfast"},   {1920, 1080, 30, "veryfast"},  {1080, 1920, 30, "veryfast"},
      {1920, 1080, 60, "superfast"}, {2560, 1440, 30, "superfast"}, {2560, 1440, 60, "ultrafast"},
      {3840, 2160, 30, "ultrafast"},
  };
  for (const Case& c : cases) EXPECT_EQ(LiveEncoder::presetFor({c.w, c.h, c.fps, 6000, 160}), c.preset) << c.w;
}
