/*
 * Checks without a sound device how device blocks become stereo capture and how a render closure
 * fills a device's output buffer. The samples are ramps whose values give away their channel and
 * frame, so a swapped side, a lost frame or a repeated one shows as a wrong number. The capture
 * tests drive AudioInput directly, and the output tests pass a RenderSlot to fillOutputBlock with
 * memory that is deliberately not zero.
 */
#include "audio/devices/AudioInput.h"
#include "audio/devices/AudioOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pellavo {
namespace {

// Device frame i, channel k carries 100·k + i.
std::vector<float> deviceBlock(int channels, int frames) {
  std::vector<float> v(static_cast<size_t>(channels * frames));
  for (int i = 0; i < frames; ++i)
    for (int k = 0; k < channels; ++k) v[static_cast<size_t>(channels * i + k)] = float(100 * k + i);
  return v;
}

TEST(AudioInput, PicksTwoChannelsTable) {
  struct Case {
    const char* name;
    int channels, first, left, right;
  } cases[] = {
      {"mono device feeds both sides", 1, 0, 0, 0},
      {"second input of a mono device is the first", 1, 1, 0, 0},
      {"stereo", 2, 0, 0, 1},
      {"four channels from the second", 4, 1, 1, 2},
      {"last channel on both sides", 4, 3, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = deviceBlock(c.channels, 16);
    std::vector<float> out(32);
    // Left is the chosen channel and right the next one, or the same again when there is no next.
    // With four channels and first = 1, frame 5 gives 105 and 205; with first = 3 both sides give
    // 305.
    AudioInput::pickChannels(data.data(), c.channels, c.first, out.data(), 16);
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(out[2 * i], float(100 * c.left + i));
      ASSERT_EQ(out[2 * i + 1], float(100 * c.right + i));
    }
  }
}

TEST(AudioInput, CaptureIsProcessedStoredAndHandedOnInSlices) {
  AudioInput input;
  // A filter would bend the ramp, and the listener below compares exact values.
  input.processor.lowCut = false;
  input.processor.gainDb = 20;  // ×10
  input.firstChannel = 1;
  int64_t heard = 0;
  int calls = 0;
  input.setListener([&](const float* s, int64_t n) {
    EXPECT_LE(n, 8192);
    // `heard` still holds the frames of earlier slices here, so a second slice after 8192 frames
    // must begin with 10 * (100 + 8192) = 82920.
    EXPECT_EQ(s[0], 10.0f * float(100 + heard));  // channel 1, gained
    heard += n;
    ++calls;
  });
  const auto data = deviceBlock(3, 10000);
  input.deliverCapture(data.data(), 3, 10000, 0.0);
  EXPECT_EQ(heard, 10000);  // nothing beyond the scratch is lost
  // 10000 frames cannot fit in one slice of at most 8192, so two calls are the fewest possible.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(input.ring.available(), 10000);
  // The listener refers to `heard` and `calls`, which are destroyed before `input`.
  input.setListener({});
}

// A render closure that writes frame i as (i+1, -(i+1)) counting across calls.
struct Counter {
  int64_t next = 0;
  std::vector<int64_t> requests;
};

TEST(AudioOutput, FillsDeviceBuffersCompletely) {
  struct Case {
    const char* name;
    int channels;
    int64_t frames;
    size_t extraBytes;
  } cases[] = {
      {"stereo", 2, 480, 0},
      {"six channels: mix on the first two, silence on the rest", 6, 300, 0},
      {"mono gets the left side", 1, 100, 0},
      {"more than 8192 frames is rendered in slices", 2, 10000, 0},
      {"a partial frame at the end is silence", 2, 10, 5},
      {"a buffer smaller than one frame is silence", 2, 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Counter counter;
    RenderSlot slot;
    slot.set([&counter](float* out, int64_t n) {
      counter.requests.push_back(n);
      for (int64_t i = 0; i < n; ++i) {
        // Counting before writing makes the first frame 1, so no rendered sample can be mistaken
        // for silence.
        ++counter.next;
        out[2 * i] = float(counter.next);
        out[2 * i + 1] = -float(counter.next);
      }
    });
    // The partial-frame case is 10 * 2 * 4 + 5 = 85 bytes, and the last case has 7 bytes where a
    // stereo frame needs 8.
    const size_t bytes = size_t(c.frames) * size_t(c.channels) * sizeof(float) + c.extraBytes;
    std::vector<unsigned char> buffer(bytes, 0xAB);  // stale memory
    // Room for 8192 stereo frames, the largest slice the closure may be asked for.
    std::vector<float> temp(16384);
    fillOutputBlock(slot, temp.data(), buffer.data(), bytes, c.channels);
    const auto* f = reinterpret_cast<const float*>(buffer.data());
    for (int64_t i = 0; i < c.frames; ++i) {
      ASSERT_EQ(f[c.channels * i], float(i + 1));
      if (c.channels > 1) {
        ASSERT_EQ(f[c.channels * i + 1], -float(i + 1));
      }
      for (int k = 2; k < c.channels; ++k) ASSERT_EQ(f[c.channels * i + k], 0.0f);
    }
    for (size_t b = size_t(c.frames) * size_t(c.channels) * sizeof(float); b < bytes; ++b) ASSERT_EQ(buffer[b], 0);
    for (int64_t r : counter.requests) EXPECT_LE(r, 8192);
    // Asking for more frames than the buffer holds would advance the closure past sound that is
    // never played.
    EXPECT_EQ(counter.next, c.frames);
  }
}

TEST(AudioOutput, WithoutAClosurePlaysSilence) {
  RenderSlot slot;
  std::vector<float> buffer(2 * 64, 3.0f);
  // Different leftovers in both buffers: a copied `temp` would show as 5, an untouched output as
  // 3.
  std::vector<float> temp(16384, 5.0f);
  fillOutputBlock(slot, temp.data(), buffer.data(), buffer.size() * sizeof(float), 2);
  for (float v : buffer) ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace pellavo
