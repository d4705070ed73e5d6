// The sound path: the live-audio tap pulled on the media clock, AAC for the
// sinks, and what a receiver decodes from it. The pull is a timer on the
// encoder's queue, so the fake clock drives it: after each move, a call that
// syncs with the queue (encodedFrames) returns once the pull that fell due ran.

#include "EncoderTestSupport.h"
#include "FlvFileSink.h"
#include "RecordingSink.h"
#include "output/encoder/LiveEncoder.h"
#include "audio/tap/LiveAudioTap.h"
#include "platform/MediaClock.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace pellavo;
using namespace pellavo::enctest;

namespace {

float tone(int64_t n) { return 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * n / 48000.0)); }

// Writes `frames` of the tone into the tap, from sample `n` on.
void writeTone(LiveAudioTap& tap, int64_t& n, int64_t frames) {
  std::vector<float> block(2 * frames);
  for (int64_t i = 0; i < frames; ++i, ++n) block[2 * i] = block[2 * i + 1] = tone(n);
  tap.write(block.data(), frames);
}

const LiveEncoderSettings kSmall{320, 180, 30, 600, 128};

// Moves the clock by `seconds` and lets the pull that fell due run.
void advance(FakeMediaClock& clock, LiveEncoder& encoder, double seconds) {
  clock.advance(seconds);
  (void)encoder.encodedFrames();
}

// The pull runs every 40 ms from the start; moving the clock 20 ms first puts
// later 40 ms steps half-way between its deadlines, one pull per step.
void stepBetweenPulls(FakeMediaClock& clock, LiveEncoder& encoder) { advance(clock, encoder, 0.02); }

}  // namespace

TEST(LiveEncoderAudio, AacDecodesBackToTheToneOnTime) {
  FakeMediaClock clock;
  QTemporaryDir dir;
  const QString path = dir.filePath("ses.flv");
  auto file = std::make_shared<FlvFileSink>(path);
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({kSmall});
  ASSERT_TRUE(encoder->start({{file, sink}}, nullptr));

  // The mix runs ahead of the clock by one block, as a device callback does.
  int64_t n = 0;
  for (int step = 0; step < 40; ++step) {
    writeTone(*encoder->sound(), n, 3840);
    advance(clock, *encoder, 0.08);
    // Every whole chunk written is sent, less the two the encoder holds back.
    const size_t due = static_cast<size_t>(n / 1024) - 2;
    ASSERT_GE(sink->audio().size(), due) << step;
  }
  encoder->close();
  file->close();

  const auto audio = sink->audio();
  ASSERT_GE(audio.size(), 140u);
  // Closing drains the encoder: the chunks it held back go out too, so every
  // chunk written is sent, each 1024 samples after the one before.
  EXPECT_GE(audio.size(), static_cast<size_t>(n / 1024));
  for (size_t i = 1; i < audio.size(); ++i) {
    const uint32_t gap = audio[i].timestamp - audio[i - 1].timestamp;
    EXPECT_TRUE(gap == 21 || gap == 22) << i << ": " << gap;
  }
  // The priming packet is not sent: the first one is the sound of sample 0.
  EXPECT_EQ(audio[0].timestamp, 0u);
  EXPECT_EQ(audio[1].timestamp, 21u);
  EXPECT_EQ(audio[3].timestamp, 64u);
  for (const auto& a : audio) EXPECT_EQ(a.packet.left(2), QByteArray("\xAF\x01", 2));

  // ffmpeg decodes the file; the tone lines up with what the mix wrote.
  const QString raw = dir.filePath("ses.f32");
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-f", "f32le",
                                            "-y", raw}));
  QFile f(raw);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const auto* decoded = reinterpret_cast<const float*>(bytes.constData());
  const int64_t count = bytes.size() / 4;
  ASSERT_GT(count, 48000 * 2);
  int crossings = 0;
  for (int64_t i = 24000; i < 72000; ++i)
    if ((decoded[i - 1] < 0) != (decoded[i] < 0)) ++crossings;
  EXPECT_NEAR(crossings, 880, 4);  // 440 Hz over one second
  // Best alignment of decoded sample i with written sample i + lag, within one
  // period of the tone (109 samples). A priming of 2112 or 1024 samples taken
  // wrongly would show as a shift of about 39 or 42 samples.
  int bestLag = 0;
  double best = -1e9;
  for (int lag = -54; lag <= 54; ++lag) {
    double sum = 0;
    for (int64_t i = 12000; i < 16800; ++i) sum += decoded[i] * tone(i + lag);
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  EXPECT_LE(std::abs(bestLag), 3) << bestLag;
}

TEST(LiveEncoderAudio, SilenceKeepsTheClockWhenTheMixIsQuiet) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({kSmall});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  for (int step = 0; step < 8; ++step) {
    advance(clock, *encoder, 0.25);
    // Silence starts once the sound clock is 100 ms behind the media clock.
    const size_t due = static_cast<size_t>((step + 1) * 0.25 * 48000 - 4800) / 1024 - 2;
    ASSERT_GE(sink->audio().size(), due) << step;
  }
  encoder->close();
  const auto audio = sink->audio();
  EXPECT_GE(audio.size(), 85u);
  EXPECT_LE(audio.size(), 94u);
  for (size_t i = 1; i < audio.size(); ++i) {
    const uint32_t gap = audio[i].timestamp - audio[i - 1].timestamp;
    EXPECT_TRUE(gap == 21 || gap == 22) << i << ": " << gap;
  }
}

TEST(LiveEncoderAudio, SoundAheadOfTheClockIsDropped) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({kSmall});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  const double start = encoder->clockStart();
  int64_t n = 0;
  writeTone(*encoder->sound(), n, 48000);  // a whole second at once, far ahead of the clock
  stepBetweenPulls(clock, *encoder);
  // Each pull reads up to 12 chunks; what is more than 200 ms ahead of the
  // clock is read and dropped, so the tap drains within four pulls while the
  // sound sent stays within 200 ms (and one chunk) of the clock.
  for (int pull = 0; pull < 10; ++pull) {
    advance(clock, *encoder, 0.04);
    const auto audio = sink->audio();
    ASSERT_FALSE(audio.empty());
    const double aheadMs = audio.back().timestamp + 1024 * 1000.0 / 48000 - (clock.now() - start) * 1000;
    EXPECT_LE(aheadMs, 200 + 1024 * 1000.0 / 48000 + 1) << pull;
  }
  // At 0.42 s, 1 s was written: sent at most to 0.64 s.
  const auto audio = sink->audio();
  EXPECT_LE(audio.size(), 30u);
  for (size_t i = 1; i < audio.size(); ++i) {
    const uint32_t gap = audio[i].timestamp - audio[i - 1].timestamp;
    EXPECT_TRUE(gap == 21 || gap == 22) << i << ": " << gap;
  }
  // The dropped sound is gone, not queued: a second later the stream is
  // silence filled in 100 ms behind the clock, where queued sound would have
  // kept it up to 200 ms ahead.
  const size_t before = audio.size();
  for (int pull = 0; pull < 25; ++pull) advance(clock, *encoder, 0.04);
  const auto later = sink->audio();
  EXPECT_GT(later.size(), before);
  EXPECT_LE(later.back().timestamp, static_cast<uint32_t>((clock.now() - start) * 1000 - 100));
  encoder->close();
}

TEST(LiveEncoderAudio, LateSinkStartsFreshTimestampsOnTheSameClock) {
  FakeMediaClock clock;
  auto early = std::make_shared<RecordingSink>();
  auto late = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({kSmall});
  ASSERT_TRUE(encoder->start({}, nullptr));  // no sinks: the sound clock runs, nothing is encoded
  stepBetweenPulls(clock, *encoder);
  for (int pull = 0; pull < 25; ++pull) advance(clock, *encoder, 0.04);  // to 1.02 s
  ASSERT_TRUE(encoder->addSink(kSmall, late));
  for (int pull = 0; pull < 12; ++pull) advance(clock, *encoder, 0.04);
  ASSERT_GE(late->audio().size(), 10u);
  encoder->close();
  const auto audio = late->audio();
  // The first packet of the new stream carries the sound clock's time, about 1 s.
  EXPECT_GE(audio.front().timestamp, 850u);
  EXPECT_LE(audio.front().timestamp, 1100u);
  EXPECT_EQ(late->headers().front().audio, LiveEncoder::aacHeader());
  EXPECT_TRUE(early->audio().empty());
}
