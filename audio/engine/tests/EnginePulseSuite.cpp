#include "audio/engine/tests/EnginePulseSuite.h"

#include "audio/engine/AudioCenter.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pellavo::test {

std::unique_ptr<PulseDaemon>& EnginePulseSuite::daemon() {
  static std::unique_ptr<PulseDaemon> d;
  return d;
}

void EnginePulseSuite::start() {
  QString why;
  daemon() = PulseDaemon::start(&why);
  ASSERT_TRUE(daemon()) << why.toStdString();
  AudioCenter::shared().startWhenReady();
  ASSERT_TRUE(waitUntil([] { return AudioCenter::shared().started(); }, 10));
}

void EnginePulseSuite::stop() { daemon().reset(); }

}  // namespace pellavo::test
