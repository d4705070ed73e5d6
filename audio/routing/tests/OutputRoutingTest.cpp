/*
 * Checks the routing planners by value: each test hands one of them a list of devices and the
 * present state of the outputs, then compares the plan that comes back. planOutputs settles the
 * program and monitor outputs and what feeds the monitor, clockShouldRun says when the clock has
 * to run the mix, and planGuests picks where guests are heard. The state and feed passed in
 * describe what is already playing, so the two must fit together for a plan to count as a change
 * or as none.
 */
#include "audio/routing/OutputRouting.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The transport goes in as a raw number, hence the cast from the enum. Inputs keep their default,
// so these devices differ from mic() in having outputs.
AudioDevice sink(const char* uid, const char* name, AudioTransport t = AudioTransport::usb, int outputs = 2) {
  AudioDevice d;
  d.uid = QString::fromUtf8(uid);
  d.name = QString::fromUtf8(name);
  d.outputs = outputs;
  d.transport = static_cast<uint32_t>(t);
  return d;
}
// Sets inputs only; a list holding nothing but this device stands for a machine with no output at
// all.
AudioDevice mic(const char* uid) {
  AudioDevice d;
  d.uid = QString::fromUtf8(uid);
  d.name = d.uid;
  d.inputs = 1;
  return d;
}

// The planner is expected to take this device for the program: tables that include it expect a
// program output, and those without it expect none.
const AudioDevice kVirtualMic = sink("PellavoAudio_UID", "Pellavo", AudioTransport::virtualDevice);
const AudioDevice kPhones = sink("phones", "USB Headset");
// Built-in transport and a name without any word for headphones, which is what the guest plan must
// count as loudspeakers.
const AudioDevice kSpeakers = sink("speakers", "Built-in Audio Analog Stereo", AudioTransport::builtIn);

AudioOutput::State idle() { return {}; }
// An output already playing on `d`; a plan that wants `d` there should then answer `none` instead
// of `open`.
AudioOutput::State runningOn(const AudioDevice& d) { return AudioOutput::State{d.uid, false, true}; }

// Covers the four combinations of virtual microphone and monitor. Both outputs start idle, so
// there is nothing to stop and the expected actions are only `open` or `none`.
TEST(OutputRouting, ConfigurationsFromIdle) {
  struct Row {
    const char* name;
    bool virtualMic;
    bool monitor;
    OutputAction program, monitorAction;
    MonitorFeed feed;
    bool needsClock;
  } rows[] = {
      {"virtual microphone and monitor", true, true, OutputAction::open, OutputAction::open, MonitorFeed::monitorRing, false},
      {"virtual microphone only", true, false, OutputAction::open, OutputAction::none, MonitorFeed::none, false},
      {"monitor only: it drives the mix", false, true, OutputAction::none, OutputAction::open, MonitorFeed::mix, false},
      {"neither: the clock", false, false, OutputAction::none, OutputAction::none, MonitorFeed::none, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<AudioDevice> devices{mic("mic"), kSpeakers, kPhones};
    // Without it the list still holds two ordinary outputs, and the program must not fall back to
    // either of them: programDevice has to stay empty.
    if (r.virtualMic) devices.push_back(kVirtualMic);
    const auto plan = planOutputs(devices, r.monitor ? std::optional<QString>(kPhones.uid) : std::nullopt, idle(),
                                  idle(), false, MonitorFeed::none);
    EXPECT_EQ(plan.program, r.program);
    EXPECT_EQ(plan.monitor, r.monitorAction);
    EXPECT_EQ(plan.monitorFeed, r.feed);
    EXPECT_EQ(plan.needsClock, r.needsClock);
    EXPECT_EQ(plan.programDevice.has_value(), r.virtualMic);
    EXPECT_EQ(plan.monitorDevice.has_value(), r.monitor);
  }
}

TEST(OutputRouting, ChoosingAMonitorKeepsTheProgramOpen) {
  const std::vector<AudioDevice> devices{kVirtualMic, kPhones};
  // The program output goes on driving the mix, so the new monitor has to read from the ring;
  // feeding it `mix` would give the mix two drivers.
  const auto plan = planOutputs(devices, kPhones.uid, runningOn(kVirtualMic), idle(), false, MonitorFeed::none);
  EXPECT_FALSE(plan.unchanged);
  EXPECT_EQ(plan.program, OutputAction::none);  // not reopened
  EXPECT_EQ(plan.monitor, OutputAction::open);
  EXPECT_EQ(plan.monitorFeed, MonitorFeed::monitorRing);

  // And removing it again closes only the monitor.
  const auto back =
      planOutputs(devices, std::nullopt, runningOn(kVirtualMic), runningOn(kPhones), false, MonitorFeed::monitorRing);
  EXPECT_EQ(back.program, OutputAction::none);
  EXPECT_EQ(back.monitor, OutputAction::stop);
  EXPECT_EQ(back.monitorFeed, MonitorFeed::none);
}

// The monitor was fed by `mix`, so it was the device driving the mix. Once it stops nothing else
// renders, and the plan must ask for the clock.
TEST(OutputRouting, RemovingTheMonitorWithoutVirtualMicNeedsTheClock) {
  const std::vector<AudioDevice> devices{kPhones};
  const auto plan = planOutputs(devices, std::nullopt, idle(), runningOn(kPhones), false, MonitorFeed::mix);
  EXPECT_EQ(plan.monitor, OutputAction::stop);
  EXPECT_EQ(plan.program, OutputAction::none);
  EXPECT_TRUE(plan.needsClock);
}

// In each row the result equals needsClock and at least one of guests, liveTap and channelOpen.
// The last row sets all three reasons and still expects false, so needsClock has to gate the
// others.
TEST(OutputRouting, TheClockRunsTheMixOnlyWhereNoDeviceDoesAndItServesSomeone) {
  struct Case {
    bool needsClock, guests, liveTap, channelOpen, runs;
    const char* why;
  } cases[] = {
      {true, false, false, false, false, "no channel, no guest, no reader: idle costs nothing"},
      {true, true, false, false, true, "a guest's mix-minus keeps flowing"},
      {true, false, true, false, true, "a stream or a recording reads the program"},
      {true, false, false, true, true, "an open microphone is metered before going live"},
      {false, true, true, true, false, "a device renders the mix: a second mix would double it"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clockShouldRun(c.needsClock, c.guests, c.liveTap, c.channelOpen), c.runs) << c.why;
}

TEST(OutputRouting, RepeatedRefreshesReopenNothingButFailuresReopen) {
  const std::vector<AudioDevice> devices{kVirtualMic, kPhones};
  // Both outputs run on the wanted devices and the feed is already the ring, so a refresh has
  // nothing to do.
  EXPECT_TRUE(planOutputs(devices, kPhones.uid, runningOn(kVirtualMic), runningOn(kPhones), false,
                          MonitorFeed::monitorRing)
                  .unchanged);
  // Two idle outputs are a settled state as well when neither a virtual microphone nor a monitor
  // is wanted. This call passes true as the fifth argument where the others pass false.
  EXPECT_TRUE(planOutputs({kPhones}, std::nullopt, idle(), idle(), true, MonitorFeed::none).unchanged);
  // The failed state keeps the uid of the wanted device. Comparing uids alone would find nothing
  // to do and leave the monitor silent, so the flags must count too.
  auto failed = runningOn(kPhones);
  failed.failed = true;
  failed.running = false;
  const auto plan = planOutputs(devices, kPhones.uid, runningOn(kVirtualMic), failed, false, MonitorFeed::monitorRing);
  EXPECT_EQ(plan.monitor, OutputAction::open);
  EXPECT_EQ(plan.program, OutputAction::none);
  // A monitor that vanished: its output stops and the clock takes over.
  const auto gone = planOutputs({}, kPhones.uid, idle(), runningOn(kPhones), false, MonitorFeed::mix);
  EXPECT_EQ(gone.monitor, OutputAction::stop);
  EXPECT_TRUE(gone.needsClock);
}

TEST(OutputRouting, VanishedVirtualMicHandsTheMixToTheMonitor) {
  // The server ended the program's stream with its device: the output is idle
  // and matches "no device", yet the monitor must now drive the mix.
  AudioOutput::State ended{kVirtualMic.uid, true, false};
  // What differs from the wanted plan is the feed: the monitor still reads the ring, which no
  // program output fills any more.
  const auto plan = planOutputs({kPhones}, kPhones.uid, ended, runningOn(kPhones), false, MonitorFeed::monitorRing);
  EXPECT_FALSE(plan.unchanged);
  EXPECT_EQ(plan.monitor, OutputAction::none);  // stays open
  EXPECT_EQ(plan.monitorFeed, MonitorFeed::mix);
  EXPECT_FALSE(plan.needsClock);
}

TEST(OutputRouting, GuestsTable) {
  struct Row {
    const char* name;
    std::vector<AudioDevice> devices;
    std::optional<QString> monitorUID;
    bool hasGuests;
    QString defaultOutput;
    bool useRing;
    std::optional<QString> device;
    // Three answers: true, false, or empty when there is no output device to judge.
    std::optional<bool> onSpeakers;
  } rows[] = {
      {"guests on the built-in speakers", {kSpeakers, kPhones}, std::nullopt, true, kSpeakers.uid, true, kSpeakers.uid, true},
      {"built-in headphones by name", {sink("hp", "Built-in HEADPHONES", AudioTransport::builtIn)}, std::nullopt, true,
       QStringLiteral("hp"), true, QStringLiteral("hp"), false},
      {"built-in 'Kulaklık' in any case", {sink("k", "Dahili KULAKLIK", AudioTransport::builtIn)}, std::nullopt, true,
       QStringLiteral("k"), true, QStringLiteral("k"), false},
      {"default is the virtual microphone: first other output", {kVirtualMic, kPhones}, std::nullopt, true,
       kVirtualMic.uid, true, kPhones.uid, false},
      {"monitor chosen but absent", {kSpeakers}, kPhones.uid, true, kSpeakers.uid, true, kSpeakers.uid, true},
      {"monitor present: guests in the monitor", {kSpeakers, kPhones}, kPhones.uid, true, kSpeakers.uid, false,
       std::nullopt, false},
      {"no guests", {kSpeakers}, std::nullopt, false, kSpeakers.uid, false, std::nullopt, false},
      {"no output device at all", {mic("m")}, std::nullopt, true, QString(), true, std::nullopt, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto plan = planGuests(r.devices, r.monitorUID, r.hasGuests, r.defaultOutput, idle());
    EXPECT_EQ(plan.useGuestRing, r.useRing);
    EXPECT_EQ(plan.device ? std::optional<QString>(plan.device->uid) : std::nullopt, r.device);
    EXPECT_EQ(plan.guestsOnSpeakers, r.onSpeakers);
    // The output is idle in every row, so a chosen device must be opened. Rows without a device
    // leave the action unchecked.
    if (r.device) {
      EXPECT_EQ(plan.output, OutputAction::open);
    }
  }
  // No output device at all: the clock must still run the guests' mixes.
  EXPECT_TRUE(planGuests({mic("m")}, std::nullopt, true, QString(), idle()).updateClock);
  // Already playing there: not reopened.
  const auto again = planGuests({kSpeakers}, std::nullopt, true, kSpeakers.uid, runningOn(kSpeakers));
  // Keeping the output open does not spare the clock update; the plan still asks for it.
  EXPECT_EQ(again.output, OutputAction::none);
  EXPECT_TRUE(again.updateClock);
}

}  // namespace
}  // namespace pellavo
