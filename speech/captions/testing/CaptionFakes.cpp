/*
 * Builds a mixer channel with the state flags a test asks for.
 */
#include "speech/captions/testing/CaptionFakes.h"

namespace pellavo::test {

std::unique_ptr<AudioChannel> fakeChannel(const QString& id, const QString& name, bool on, bool running,
                                          bool available) {
  auto ch = std::make_unique<AudioChannel>(id, std::make_shared<AudioInput>());
  ch->setName(name);
  // Changed on a copy and set whole, so the other settings keep their values.
  ChannelSettings s = ch->settings();
  s.enabled = on;
  ch->setSettings(s);
  ch->setRunning(running);
  ch->setAvailable(available);
  return ch;
}

}  // namespace pellavo::test
