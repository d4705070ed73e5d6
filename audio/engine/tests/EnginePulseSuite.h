#pragma once
// One private PulseAudio daemon for a whole test suite, with the shared audio
// engine started on it. A suite calls start() from SetUpTestSuite and stop()
// from TearDownTestSuite.

#include "audio/devices/tests/PulseDaemon.h"
#include <memory>

namespace pellavo::test {

struct EnginePulseSuite {
  static std::unique_ptr<PulseDaemon>& daemon();
  static void start();
  static void stop();
};

}  // namespace pellavo::test
