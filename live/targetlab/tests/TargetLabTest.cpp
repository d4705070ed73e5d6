// The destination check's arguments and its rendition line.

#include "live/golive/LiveTypes.h"
#include "live/targetlab/TargetLab.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellavo {
namespace {

// Each case pairs a command line with the request expected from it. A third argument that is no
// RTMP address, like "5", is left out while the folder still counts, and of two --targetlab
// switches the first one decides.
TEST(TargetLabRequest, TakesTheFolderAndOnlyAnRtmpAddress) {
  using Request = TargetLab::Request;
  const struct {
    QStringList arguments;
    std::optional<Request> expected;
  } cases[] = {
      {{"-app.language", "tr"}, std::nullopt},
      {{"--targetlab"}, std::nullopt},  // last argument: the studio starts
      {{"--targetlab", "/tmp/p"}, Request{"/tmp/p", std::nullopt}},
      {{"--targetlab", "/tmp/p", "5"}, Request{"/tmp/p", std::nullopt}},
      {{"--targetlab", "/tmp/p", "rtmp://127.0.0.1:1935/x"}, Request{"/tmp/p", "rtmp://127.0.0.1:1935/x"}},
      {{"-x", "1", "--targetlab", "d", "rtmps://h:443/app", "--targetlab", "e"}, Request{"d", "rtmps://h:443/app"}},
  };
  // Without a request the lab asks for no go-live model.
  const auto noCenter = []() -> LiveCenter& { std::abort(); };
  for (const auto& c : cases) {
    EXPECT_EQ(TargetLab::request(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
    // noCenter aborts the process when called, so this line also proves that the flags are refused
    // before the go-live model is touched.
    if (!c.expected) { EXPECT_FALSE(targetLabFlags(CommandLine(c.arguments), noCenter).has_value()); }
  }
}

// The platforms join with "+" in list order, and of the five settings only the two sizes and the
// 6000 appear.
TEST(TargetLabRequest, RenditionLineNamesThePlatformsSizeAndRate) {
  const PlannedRendition shared{{1920, 1080, 30, 6000, 160}, {Platform::linkedin, Platform::facebook}};
  EXPECT_EQ(TargetLab::renditionLine(shared), "LinkedIn+Facebook 1920×1080 6000");
}

}  // namespace
}  // namespace pellavo
