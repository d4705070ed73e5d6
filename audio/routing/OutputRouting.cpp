/*
 * Compares the outputs' current state with the device list and returns plans, opening or stopping
 * nothing itself. planOutputs settles the program and monitor outputs and whether a clock must
 * drive the mix; planGuests then finds a place for the guest bus when no monitor device is
 * present. clockShouldRun combines the need for a clock with whether anything uses the mix.
 * Nothing is kept between calls, so the caller passes in the present feed, clock need and output
 * states.
 */
#include "audio/routing/OutputRouting.h"

namespace pellavo {

namespace {

std::optional<AudioDevice> byUID(const std::vector<AudioDevice>& devices, const QString& uid) {
  for (const auto& d : devices)
    if (d.uid == uid) return d;
  return std::nullopt;
}

// Runs where it should: on the planned device without a failure, or idle when
// there is no device for it.
bool matches(const std::optional<AudioDevice>& device, const AudioOutput::State& state) {
  // With a device planned, `running` is not consulted: the right `wanted` without a failure is
  // enough. With none, only `running` counts, so a stopped output matches even if `wanted` still
  // names a device.
  return device ? state.wanted == device->uid && !state.failed : !state.running;
}

}  // namespace

OutputPlan planOutputs(const std::vector<AudioDevice>& devices, const std::optional<QString>& monitorUID,
                       const AudioOutput::State& program, const AudioOutput::State& monitor, bool needsClock,
                       MonitorFeed currentFeed) {
  OutputPlan plan;
  plan.programDevice = byUID(devices, kVirtualMicUID);
  // A chosen monitor that is not in the list leaves this empty, and from here on counts as no
  // monitor at all.
  if (monitorUID) plan.monitorDevice = byUID(devices, *monitorUID);
  const bool programOK = matches(plan.programDevice, program);
  const bool monitorOK = matches(plan.monitorDevice, monitor);
  plan.needsClock = !plan.programDevice && !plan.monitorDevice;
  if (plan.monitorDevice) plan.monitorFeed = plan.programDevice ? MonitorFeed::monitorRing : MonitorFeed::mix;
  // Both outputs can match while the plan still changes. If the virtual microphone vanishes and
  // its stream has ended, a healthy monitor gives none for both actions, but the feed goes from
  // monitorRing to mix.
  plan.unchanged = programOK && monitorOK && needsClock == plan.needsClock && currentFeed == plan.monitorFeed;
  if (plan.unchanged) return plan;
  plan.program = programOK ? OutputAction::none : plan.programDevice ? OutputAction::open : OutputAction::stop;
  plan.monitor = monitorOK ? OutputAction::none : plan.monitorDevice ? OutputAction::open : OutputAction::stop;
  return plan;
}

bool isBuiltInSpeaker(const AudioDevice& device) {
  const QString name = device.name.toLower();
  // The name is already lower case, so a built-in output called "External Headphones" gives false.
  return device.transport == static_cast<uint32_t>(AudioTransport::builtIn) &&
         !name.contains(QLatin1String("headphone")) && !name.contains(QLatin1String("kulak"));
}

GuestPlan planGuests(const std::vector<AudioDevice>& devices, const std::optional<QString>& monitorUID,
                     bool hasGuests, const QString& defaultOutputUID, const AudioOutput::State& guestOutput) {
  GuestPlan plan;
  const bool monitorPresent = monitorUID && byUID(devices, *monitorUID);
  if (!hasGuests || monitorPresent) {
    plan.output = OutputAction::stop;
    plan.guestsOnSpeakers = false;
    // A present monitor device means planOutputs asks for no clock, so with guests there is
    // nothing to update.
    plan.updateClock = !hasGuests;
    return plan;
  }
  plan.useGuestRing = true;
  std::optional<AudioDevice> device = byUID(devices, defaultOutputUID);
  // A default output that is the virtual microphone is passed over, and the first other device
  // with outputs is taken instead.
  if (device && isVirtualMic(*device)) device.reset();
  if (!device) {
    for (const auto& d : devices) {
      if (d.outputs > 0 && !isVirtualMic(d)) {
        device = d;
        break;
      }
    }
  }
  if (!device) {
    // Nobody plays the guest bus, but the guests' own mixes must keep
    // flowing: with no output device at all only the clock can run the mix.
    plan.updateClock = true;
    return plan;
  }
  plan.device = device;
  plan.guestsOnSpeakers = isBuiltInSpeaker(*device);
  // An output already on this device without a failure keeps the action none and is not reopened.
  if (guestOutput.wanted != device->uid || guestOutput.failed) plan.output = OutputAction::open;
  plan.updateClock = true;
  return plan;
}

bool clockShouldRun(bool needsClock, bool hasGuests, bool liveTapActive, bool channelOpen) {
  return needsClock && (hasGuests || liveTapActive || channelOpen);
}

}  // namespace pellavo
