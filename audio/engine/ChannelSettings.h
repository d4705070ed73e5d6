#pragma once
// A mixer channel's saved settings and the engine's saved value
// ("audio.center.v1"): one JSON object with every channel's settings by
// identifier plus the master and monitor fields.

#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellavo {

struct ChannelSettings {
  bool enabled = false;
  float gainDb = 0;
  float pan = 0;  // -1 left … +1 right
  bool muted = false;
  bool lowCut = true;
  float lowCutHz = 90;
  bool gate = false;
  float gateDb = -50;
  bool comp = false;
  float compDb = -20;
  float compRatio = 3;
  double delayMs = 0;  // extra delay for audio/video sync
  int inputMode = 0;   // 0 stereo; 1 mono from the first channel; 2 mono from the second
  QStringList excludedApps;  // system channel: applications left out of the capture

  bool operator==(const ChannelSettings&) const = default;

  QJsonObject toJson() const;
  // Every key is required and must have its type; anything else is none.
  static std::optional<ChannelSettings> fromJson(const QJsonValue& value);
};

struct AudioCenterSaved {
  QMap<QString, ChannelSettings> channels;
  float masterGainDb = 0;
  bool masterMuted = false;
  bool limiter = true;
  std::optional<QString> monitorUID;
  float monitorGainDb = 0;

  bool operator==(const AudioCenterSaved&) const = default;

  QJsonObject toJson() const;
  // A missing key (other than "monitorUID") or a wrong type anywhere makes
  // the whole value unreadable.
  static std::optional<AudioCenterSaved> fromJson(const QJsonValue& value);
};

// Frames a channel's ring holds back in the mix: the whole part of
// delayMs × 48, plus 20 ms for sound that arrives from a guest or a source.
int64_t delayFrames(double delayMs, bool guestOrSource);

}  // namespace pellavo

Q_DECLARE_METATYPE(pellavo::ChannelSettings)
