/*
 * Gives a test suite one running engine on one daemon: start() launches the daemon, then starts
 * the engine and waits until it reports that it has started, while stop() ends only the daemon and
 * leaves the engine allocated.
 */
#include "audio/engine/tests/EnginePulseSuite.h"

#include "audio/engine/AudioCenter.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pellavo::test {

AudioCenter& EnginePulseSuite::engine() {
  static AudioCenter* center = new AudioCenter(Defaults::shared());
  return *center;
}

std::unique_ptr<PulseDaemon>& EnginePulseSuite::daemon() {
  static std::unique_ptr<PulseDaemon> d;
  return d;
}

void EnginePulseSuite::start() {
  QString why;
  daemon() = PulseDaemon::start(&why);
  ASSERT_TRUE(daemon()) << why.toStdString();
  engine().startWhenReady();
  ASSERT_TRUE(waitUntil([] { return engine().started(); }));
}

void EnginePulseSuite::stop() { daemon().reset(); }

}  // namespace pellavo::test
