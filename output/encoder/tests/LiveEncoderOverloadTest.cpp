// A machine that cannot encode every rendition at its preset: the extra
// renditions move to faster presets, and frames turned away are said.

#include "EncoderTestSupport.h"
#include "RecordingSink.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pellavo;
using namespace pellavo::enctest;

TEST(LiveEncoderOverload, PresetLadderEndsAtTheFastest) {
  const std::pair<const char*, std::optional<QString>> steps[] = {
      {"medium", "fast"},      {"fast", "faster"},         {"faster", "veryfast"},
      {"veryfast", "superfast"}, {"superfast", "ultrafast"}, {"ultrafast", std::nullopt},
  };
  for (const auto& [from, to] : steps) EXPECT_EQ(LiveEncoder::cheaperPreset(from), to) << from;
}

TEST(LiveEncoderOverload, ExtraRenditionFallsToFasterPresetsWhenTheMachineFallsBehind) {
  FakeMediaClock clock;
  const LiveEncoderSettings first{1280, 720, 30, 4000, 160}, extra{1280, 720, 30, 3000, 160};
  auto a = std::make_shared<RecordingSink>(), b = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({first, extra});
  ASSERT_TRUE(encoder->start({{a}, {b}}, nullptr));
  for (const auto& r : encoder->renditionStats()) {
    EXPECT_EQ(r.preset, "veryfast");
    EXPECT_FALSE(r.steppedDown);
  }
  LogCapture log;

  // Pictures arrive on a 30 fps clock far faster than they can be encoded:
  // noise costs the encoder all it has, while pushing costs nothing.
  std::vector<PixelBufferRef> pictures;
  for (uint32_t i = 0; i < 6; ++i) pictures.push_back(noisePicture(1280, 720, i + 1));
  // Bounded by what got encoded, not by pushes: a push costs far less than a frame.
  std::vector<LiveEncoder::RenditionStats> stats = encoder->renditionStats();
  for (size_t i = 0; stats.at(0).encoded < 240; ++i) {
    encoder->pushVideo(pictures[i % pictures.size()], clock.now());
    clock.advance(1.0 / 30);
    stats = encoder->renditionStats();  // lets the returned frames in between
  }
  encoder->stop();
  stats = encoder->renditionStats();
  EXPECT_EQ(stats.at(0).preset, "veryfast");  // the first keeps its quality
  EXPECT_EQ(stats.at(1).preset, "superfast");  // and no further: see below
  EXPECT_FALSE(stats.at(0).steppedDown);
  EXPECT_TRUE(stats.at(1).steppedDown);
  EXPECT_TRUE(log.contains("[yayın] makine yetişmiyor: 720p artık daha hızlı x264 ayarıyla (superfast) kodlanıyor"))
      << log.text().toStdString();
  // Still overloaded at the fastest preset it may take: frames go, and the log says so.
  EXPECT_GT(stats.at(0).skipped, 0);
  EXPECT_TRUE(log.contains("[yayın] makine yetişmiyor: 720p kare atlıyor")) << log.text().toStdString();

  // The extra stream goes on after the reopening under the same parameter
  // sets: its receivers never have to follow a new sequence header.
  int videoHeaders = 0;
  for (const auto& h : b->headers()) videoHeaders += h.video ? 1 : 0;
  EXPECT_EQ(videoHeaders, 1);
  const size_t before = b->videoCount();
  ASSERT_TRUE(pushNoiseFrames(*encoder, clock, 3, 1280, 720));
  const auto video = b->video();
  ASSERT_GT(video.size(), before);
  for (size_t k = 1; k < video.size(); ++k) EXPECT_GT(video[k].timestamp, video[k - 1].timestamp) << k;
  encoder->close();
}

// The frame engine's report reads the skipped frames from the shared output:
// a recording that falls behind counts there as much as the stream does.
TEST(LiveEncoderOverload, FramesTheRecordingSkipsAreCountedBesideTheStreams) {
  FakeMediaClock clock;
  LiveOutput output;
  EXPECT_EQ(output.skipped(), std::nullopt);  // nothing runs, nothing to tell

  auto sink = std::make_shared<RecordingSink>();
  auto recording = LiveEncoder::create({{640, 360, 30, 3000, 160}});
  ASSERT_TRUE(recording->start({{sink}}, nullptr));
  output.setRecording(recording);
  std::vector<PixelBufferRef> pictures;
  for (uint32_t i = 0; i < 6; ++i) pictures.push_back(noisePicture(640, 360, i + 1));
  // Pushing costs nothing beside encoding noise, so the backlog passes its cap.
  for (size_t i = 0; recording->renditionStats().at(0).skipped == 0; ++i) {
    recording->pushVideo(pictures[i % pictures.size()], clock.now());
    clock.advance(1.0 / 30);
  }
  recording->stop();
  const int64_t skipped = recording->renditionStats().at(0).skipped;
  EXPECT_EQ(output.skipped(), skipped);

  auto stream = LiveEncoder::create({{640, 360, 30, 3000, 160}});
  ASSERT_TRUE(stream->start({{std::make_shared<RecordingSink>()}}, nullptr));
  output.setEncoder(stream);
  EXPECT_EQ(output.skipped(), skipped);  // a stream that kept up adds none
  stream->close();
  recording->close();
}
