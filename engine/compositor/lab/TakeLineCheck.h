#pragma once
// The lab's round trip of the take log's frame line: a random sample line
// written by the hand-built writer must decode, through the general JSON
// reader, to exactly the line that was written.

#include <QString>

#include <optional>
#include <random>

namespace pellavo {

// The written text when trial `i` does not come back equal, else none.
std::optional<QString> takeLineTrial(int i, std::mt19937_64& random);

}  // namespace pellavo
