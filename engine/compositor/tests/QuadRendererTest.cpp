/*
 * Pins down two yes-or-no answers of the quad renderer: which buffers it can draw, judged by
 * format and colour tags, and which setting turns quads off. The buffers' pixels are left
 * unfilled, as the cases vary only format and tags.
 */
#include "engine/compositor/QuadRenderer.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(QuadRenderer, CanDrawFollowsFormatAndColourTags) {
  struct Case {
    const char* name;
    PixelFormat format;
    ColorTags tags;
    bool expected;
  };
  // One tag can be enough to refuse a buffer: the last case fails on its bt2020 primaries alone.
  const Case cases[] = {
      {"bgra untagged", PixelFormat::bgra, {}, true},
      {"bgra srgb", PixelFormat::bgra, ColorTags::defaultsFor(PixelFormat::bgra), true},
      {"bgra linear", PixelFormat::bgra, {ColorMatrix::unspecified, ColorPrimaries::bt709, ColorTransfer::linear}, false},
      {"bgra p3", PixelFormat::bgra, {ColorMatrix::unspecified, ColorPrimaries::p3, ColorTransfer::srgb}, false},
      {"nv12 video 709", PixelFormat::nv12Video, ColorTags::defaultsFor(PixelFormat::nv12Video), true},
      {"nv12 full untagged", PixelFormat::nv12Full, {}, true},
      {"nv12 pq", PixelFormat::nv12Video, {ColorMatrix::bt2020, ColorPrimaries::bt2020, ColorTransfer::pq}, false},
      {"nv12 2020 primaries", PixelFormat::nv12Full, {ColorMatrix::bt709, ColorPrimaries::bt2020, ColorTransfer::bt709}, false},
  };
  for (const Case& c : cases) {
    auto buffer = PixelBuffer::make(16, 16, c.format, c.tags);
    ASSERT_TRUE(buffer) << c.name;
    EXPECT_EQ(QuadRenderer::canDraw(*buffer), c.expected) << c.name;
  }
}

// The match is exact, so an unset value and "OFF" both leave quads on.
TEST(QuadRenderer, OnlyOffTurnsQuadsOff) {
  EXPECT_TRUE(QuadRenderer::enabledFor(std::nullopt));
  EXPECT_TRUE(QuadRenderer::enabledFor("on"));
  EXPECT_TRUE(QuadRenderer::enabledFor("OFF"));
  EXPECT_FALSE(QuadRenderer::enabledFor("off"));
}

}  // namespace
}  // namespace pellavo
