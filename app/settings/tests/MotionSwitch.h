#pragma once
// The look's motion switches, kept apart from the switcher's headers (the
// scene model has its own Motion).

#include <optional>

namespace pellavo::test {

void setMotionInstant(bool instant);
void setMotionClock(std::optional<double> seconds);

}  // namespace pellavo::test
