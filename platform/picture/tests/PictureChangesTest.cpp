#include "platform/picture/PictureChanges.h"

#include <gtest/gtest.h>

#include <optional>

namespace pellavo {
namespace {

// The steps a view finds from the picture it scaled to the newest one.
TEST(PictureChanges, TheWayFromOnePictureToALaterOne) {
  PictureChanges record;
  record.note(2, {1, {QRect(0, 0, 4, 4)}});
  record.note(3, {2, {QRect(10, 0, 2, 2)}});
  record.note(5, {4, {QRect(0, 10, 1, 1)}});
  struct Case {
    const char* what;
    uint64_t from, to;
    std::optional<size_t> areas;
  };
  const Case cases[] = {
      {"one step", 1, 2, 1},
      {"two steps", 1, 3, 2},
      {"the same picture", 3, 3, 0},
      {"a step nobody noted", 3, 5, std::nullopt},
      {"backwards", 3, 1, std::nullopt},
      {"an unknown picture", 0, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = record.since(c.from, c.to);
    ASSERT_EQ(found.has_value(), c.areas.has_value());
    if (found) EXPECT_EQ(found->size(), *c.areas);
  }
  // The old steps go: a view far behind scales whole.
  for (uint64_t i = 0; i < 40; ++i) record.note(100 + i, {99 + i, {}});
  EXPECT_FALSE(record.since(1, 3));
  EXPECT_TRUE(record.since(120, 139));
}

}  // namespace
}  // namespace pellavo
