// The sheet's tests never wait on a motion: every spring jumps to its end,
// and the spinning rings stand still so the pictures repeat.

#include "studio/widgets/StudioMotion.h"

#include <gtest/gtest.h>

namespace {

class StillMotion : public ::testing::Environment {
 public:
  void SetUp() override {
    pellavo::StudioMotion::setInstant(true);
    pellavo::StudioMotion::setFrozenClock(1000.25);
  }
};

const auto* const kStill = ::testing::AddGlobalTestEnvironment(new StillMotion);

}  // namespace
