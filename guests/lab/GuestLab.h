#pragma once
// `--guestlab [N [S]]`: the host side of remote guests as the studio runs it
// (guest lines in the real-time mix, one host GuestPeer per guest with its
// sinks and return picture) against N simulated guests over real WebRTC on
// loopback, for S seconds; prints connection time, CPU use, who hears whom,
// private talk, mouth-to-mix delay and per-guest picture figures.

#include <optional>

namespace pellavo {

class CommandLine;

std::optional<int> guestLabFlags(const CommandLine& line);

}  // namespace pellavo
