/*
 * Checks the JSON form of the saved audio settings and the conversion of delays to frames.
 * sample() supplies one well-filled value: the round trip sends it through text and compares the
 * result, and the fault table damages a new copy in one place per row and expects the whole value
 * to be refused. The delay table needs no sample.
 */
#include "audio/engine/ChannelSettings.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace pellavo {
namespace {

// Uses two channels so that fields are moved off their defaults in both directions, such as the
// gate switched on and low cut switched off. The non-ASCII name checks that text survives the
// UTF-8 encoding.
AudioCenterSaved sample() {
  AudioCenterSaved s;
  ChannelSettings mic;
  mic.enabled = true;
  mic.gainDb = 3.5f;
  mic.pan = -0.25f;
  mic.gate = true;
  mic.gateDb = -48;
  mic.delayMs = 12.5;
  mic.inputMode = 2;
  ChannelSettings system;
  system.lowCut = false;
  system.excludedApps = {QStringLiteral("org.example.Chat"), QStringLiteral("Müzik")};
  s.channels.insert(QStringLiteral("alsa_input.usb-Mic"), mic);
  s.channels.insert(QStringLiteral("system"), system);
  s.masterGainDb = -2;
  s.masterMuted = true;
  s.limiter = false;
  s.monitorUID = QStringLiteral("alsa_output.usb-Phones");
  s.monitorGainDb = -6;
  return s;
}

TEST(AudioCenterSaved, RoundTripsThroughCompactJson) {
  const AudioCenterSaved s = sample();
  // Goes through real text, because comparing objects alone would miss anything lost in writing or
  // parsing.
  const QByteArray text = QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact);
  const auto back = AudioCenterSaved::fromJson(QJsonDocument::fromJson(text).object());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  AudioCenterSaved noMonitor = s;
  noMonitor.monitorUID.reset();
  const QJsonObject o = noMonitor.toJson();
  EXPECT_FALSE(o.contains(QStringLiteral("monitorUID")));  // left out, never null
  EXPECT_EQ(AudioCenterSaved::fromJson(o)->monitorUID, std::nullopt);
}

TEST(AudioCenterSaved, RejectsTheWholeValueOnAnyFault) {
  using Edit = std::function<void(QJsonObject&)>;
  // Builds an edit of the microphone's entry; an Undefined value means "remove the key". The
  // nested objects are copies, so both levels are inserted back after the change.
  const auto editChannel = [](const char* key, const QJsonValue& value) -> Edit {
    return [=](QJsonObject& root) {
      QJsonObject channels = root.value(QStringLiteral("channels")).toObject();
      QJsonObject mic = channels.value(QStringLiteral("alsa_input.usb-Mic")).toObject();
      if (value.isUndefined()) mic.remove(QString::fromLatin1(key));
      else mic.insert(QString::fromLatin1(key), value);
      channels.insert(QStringLiteral("alsa_input.usb-Mic"), mic);
      root.insert(QStringLiteral("channels"), channels);
    };
  };
  // The same convention for the top-level keys.
  const auto editRoot = [](const char* key, const QJsonValue& value) -> Edit {
    return [=](QJsonObject& root) {
      if (value.isUndefined()) root.remove(QString::fromLatin1(key));
      else root.insert(QString::fromLatin1(key), value);
    };
  };
  struct Case {
    const char* name;
    Edit edit;
  } cases[] = {
      {"channel lacks excludedApps", editChannel("excludedApps", QJsonValue::Undefined)},
      {"channel lacks enabled", editChannel("enabled", QJsonValue::Undefined)},
      {"channel lacks delayMs", editChannel("delayMs", QJsonValue::Undefined)},
      {"gain is text", editChannel("gainDb", QStringLiteral("3"))},
      {"enabled is a number", editChannel("enabled", 1)},
      {"inputMode is not whole", editChannel("inputMode", 1.5)},
      {"gain beyond single precision", editChannel("gainDb", 1e300)},
      {"an excluded app is not text", editChannel("excludedApps", QJsonArray{QStringLiteral("a"), 3})},
      {"a channel is not an object", editRoot("channels", QJsonObject{{QStringLiteral("x"), true}})},
      {"no channels", editRoot("channels", QJsonValue::Undefined)},
      {"no master gain", editRoot("masterGainDb", QJsonValue::Undefined)},
      {"no limiter", editRoot("limiter", QJsonValue::Undefined)},
      {"no monitor gain", editRoot("monitorGainDb", QJsonValue::Undefined)},
      {"monitor is a number", editRoot("monitorUID", 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a new sample, so faults cannot pile up and hide a row that is accepted
    // by mistake.
    QJsonObject o = sample().toJson();
    c.edit(o);
    EXPECT_FALSE(AudioCenterSaved::fromJson(o));
  }
  // A string that contains JSON is not parsed, and a null value is not an object; both fail the
  // first check.
  EXPECT_FALSE(AudioCenterSaved::fromJson(QJsonValue(QStringLiteral("{}"))));
  EXPECT_FALSE(AudioCenterSaved::fromJson(QJsonValue()));
}

// 0.99 ms is 47.52 frames and is cut to 47, not rounded to 48. The 1e300 row stops at the clamp of
// 1e9 frames, which still fits the 64-bit result.
TEST(ChannelSettings, DelayFramesTable) {
  struct Case {
    const char* name;
    double delayMs;
    bool guestOrSource;
    int64_t frames;
  } cases[] = {
      {"microphone 25 ms", 25, false, 1200},
      {"guest 25 ms gets 20 ms more", 25, true, 2160},
      {"fraction is cut off", 0.99, false, 47},
      {"source without delay", 0, true, 960},
      {"absurd delay saturates", 1e300, false, 1000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(delayFrames(c.delayMs, c.guestOrSource), c.frames);
  }
}

}  // namespace
}  // namespace pellavo
