#pragma once
// One private PulseAudio daemon for a whole test suite, with the test
// process's audio engine started on it. A suite calls start() from
// SetUpTestSuite and stop() from TearDownTestSuite.

#include "audio/devices/tests/PulseDaemon.h"
#include <memory>

namespace pellavo {
class AudioCenter;
}

namespace pellavo::test {

struct EnginePulseSuite {
  // Made on first use and kept to the process's end, as the studio keeps its
  // own: the audio threads may still reach it while the process exits.
  static AudioCenter& engine();
  static std::unique_ptr<PulseDaemon>& daemon();
  static void start();
  static void stop();
};

}  // namespace pellavo::test
