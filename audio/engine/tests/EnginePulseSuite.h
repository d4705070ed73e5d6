#pragma once
// One private PulseAudio daemon for a whole test suite, with the shared audio
// engine started on it. A suite calls start() from SetUpTestSuite and stop()
// from TearDownTestSuite.

#include "audio/devices/tests/PulseDaemon.h"
#include "audio/engine/AudioCenter.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

namespace pellavo::test {

struct EnginePulseSuite {
  static std::unique_ptr<PulseDaemon>& daemon() {
    static std::unique_ptr<PulseDaemon> d;
    return d;
  }
  static void start() {
    QString why;
    daemon() = PulseDaemon::start(&why);
    ASSERT_TRUE(daemon()) << why.toStdString();
    AudioCenter::shared().startWhenReady();
    ASSERT_TRUE(waitUntil([] { return AudioCenter::shared().started(); }, 10));
  }
  static void stop() { daemon().reset(); }
};

}  // namespace pellavo::test
