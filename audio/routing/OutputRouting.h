#pragma once
// Which output opens on which device: the decisions of the output routing,
// kept free of side effects so that every configuration can be checked
// without a sound server. The engine carries them out.

#include "audio/devices/AudioDevice.h"
#include "audio/devices/AudioOutput.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

enum class OutputAction {
  none,  // leave the output as it is
  stop,
  open,  // (re)open on the planned device
};

// What plays on the monitor output.
enum class MonitorFeed {
  none,
  monitorRing,  // the program mix runs on the virtual microphone and leaves the monitor feed in a ring
  mix,          // no virtual microphone: the monitor device drives the mix itself
};

struct OutputPlan {
  bool unchanged = false;  // everything already matches: only the guests are re-routed
  bool needsClock = false;
  std::optional<AudioDevice> programDevice;  // the virtual microphone
  std::optional<AudioDevice> monitorDevice;
  OutputAction program = OutputAction::none;
  OutputAction monitor = OutputAction::none;
  MonitorFeed monitorFeed = MonitorFeed::none;
};

// Plans the program and monitor outputs. An output that already runs where it
// should is not reopened; its render closure is still replaced when the plan
// changes (the program starts or stops feeding the monitor ring, the monitor
// starts or stops driving the mix). `currentFeed` is what the monitor output
// plays now: a stream that the server ended counts as matching "no device",
// so the feed tells whether the monitor must take over the mix.
OutputPlan planOutputs(const std::vector<AudioDevice>& devices, const std::optional<QString>& monitorUID,
                       const AudioOutput::State& program, const AudioOutput::State& monitor, bool needsClock,
                       MonitorFeed currentFeed);

struct GuestPlan {
  bool useGuestRing = false;  // the mix writes the guest bus into the engine's guest ring
  std::optional<AudioDevice> device;  // where the guest bus is played
  OutputAction output = OutputAction::none;
  std::optional<bool> guestsOnSpeakers;  // none: leave as it is
  bool updateClock = false;
};

// Plans where the guests are heard: in the monitor when a monitor device is
// present, otherwise on the default output (or the first output device).
GuestPlan planGuests(const std::vector<AudioDevice>& devices, const std::optional<QString>& monitorUID,
                     bool hasGuests, const QString& defaultOutputUID, const AudioOutput::State& guestOutput);

// Built-in speakers, not recognisably headphones.
bool isBuiltInSpeaker(const AudioDevice& device);

// The mix clock runs only while no device renders the mix and the mix has
// someone to serve: a guest, the live-audio tap, or an open channel, whose
// sound the master meter must show before anything goes on air. With no
// channel, no guest and no reader it stays off.
bool clockShouldRun(bool needsClock, bool hasGuests, bool liveTapActive, bool channelOpen);

}  // namespace pellavo
