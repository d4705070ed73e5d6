/*
 * Converts the mixer's saved values to and from JSON and turns a channel's delay into frames.
 * Writing copies the fields directly, while reading goes through small typed readers that report
 * failure instead of falling back to a default. The first failure makes the enclosing fromJson
 * return nullopt, and a refused channel makes AudioCenterSaved refuse everything. Values are
 * filled in a local object, so a caller gets a complete value or none.
 */
#include "audio/engine/ChannelSettings.h"

#include <QJsonArray>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace pellavo {

namespace {

// A missing key yields an Undefined value, which fails the type test just as a wrong type does, so
// one check covers both. On failure `out` is left untouched, as in the other readers.
bool readBool(const QJsonObject& o, const char* key, bool& out) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isBool()) return false;
  out = v.toBool();
  return true;
}

bool readDouble(const QJsonObject& o, const char* key, double& out) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble() || !std::isfinite(v.toDouble())) return false;
  out = v.toDouble();
  return true;
}

// The range is tested before the cast because converting a double beyond float's range is
// undefined behaviour; 1e300 is finite, so readDouble accepts it and this check refuses it.
bool readFloat(const QJsonObject& o, const char* key, float& out) {
  double d = 0;
  if (!readDouble(o, key, d) || std::fabs(d) > double(FLT_MAX)) return false;
  out = static_cast<float>(d);
  return true;
}

// JSON has a single number type, so wholeness is tested by hand: 2.0 reads as 2, and 1.5 fails
// because its truncated value differs. The bounds are compared as doubles, before the cast.
bool readInt(const QJsonObject& o, const char* key, int& out) {
  double d = 0;
  if (!readDouble(o, key, d) || d != std::trunc(d) || d < double(INT_MIN) || d > double(INT_MAX)) return false;
  out = static_cast<int>(d);
  return true;
}

}  // namespace

QJsonObject ChannelSettings::toJson() const {
  return QJsonObject{
      {QStringLiteral("enabled"), enabled},
      {QStringLiteral("gainDb"), double(gainDb)},
      {QStringLiteral("pan"), double(pan)},
      {QStringLiteral("muted"), muted},
      {QStringLiteral("lowCut"), lowCut},
      {QStringLiteral("lowCutHz"), double(lowCutHz)},
      {QStringLiteral("gate"), gate},
      {QStringLiteral("gateDb"), double(gateDb)},
      {QStringLiteral("comp"), comp},
      {QStringLiteral("compDb"), double(compDb)},
      {QStringLiteral("compRatio"), double(compRatio)},
      {QStringLiteral("delayMs"), delayMs},
      {QStringLiteral("inputMode"), inputMode},
      {QStringLiteral("excludedApps"), QJsonArray::fromStringList(excludedApps)},
  };
}

std::optional<ChannelSettings> ChannelSettings::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  ChannelSettings s;
  const bool ok = readBool(o, "enabled", s.enabled) && readFloat(o, "gainDb", s.gainDb) && readFloat(o, "pan", s.pan) &&
                  readBool(o, "muted", s.muted) && readBool(o, "lowCut", s.lowCut) &&
                  readFloat(o, "lowCutHz", s.lowCutHz) && readBool(o, "gate", s.gate) &&
                  readFloat(o, "gateDb", s.gateDb) && readBool(o, "comp", s.comp) &&
                  readFloat(o, "compDb", s.compDb) && readFloat(o, "compRatio", s.compRatio) &&
                  readDouble(o, "delayMs", s.delayMs) && readInt(o, "inputMode", s.inputMode);
  if (!ok) return std::nullopt;
  const QJsonValue apps = o.value(QLatin1String("excludedApps"));
  if (!apps.isArray()) return std::nullopt;
  // An empty array is valid and gives an empty list; one entry that is not a string refuses the
  // channel.
  for (const QJsonValue& app : apps.toArray()) {
    if (!app.isString()) return std::nullopt;
    s.excludedApps.append(app.toString());
  }
  return s;
}

QJsonObject AudioCenterSaved::toJson() const {
  QJsonObject channelObjects;
  for (auto it = channels.begin(); it != channels.end(); ++it) channelObjects.insert(it.key(), it.value().toJson());
  QJsonObject o{
      {QStringLiteral("channels"), channelObjects},
      {QStringLiteral("masterGainDb"), double(masterGainDb)},
      {QStringLiteral("masterMuted"), masterMuted},
      {QStringLiteral("limiter"), limiter},
      {QStringLiteral("monitorGainDb"), double(monitorGainDb)},
  };
  // An absent key stands for "no monitor chosen", which fromJson turns back into an empty
  // optional.
  if (monitorUID) o.insert(QStringLiteral("monitorUID"), *monitorUID);
  return o;
}

std::optional<AudioCenterSaved> AudioCenterSaved::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  AudioCenterSaved saved;
  const QJsonValue channels = o.value(QLatin1String("channels"));
  if (!channels.isObject()) return std::nullopt;
  const QJsonObject channelObjects = channels.toObject();
  // An empty object is accepted and leaves the map empty.
  for (auto it = channelObjects.begin(); it != channelObjects.end(); ++it) {
    const auto settings = ChannelSettings::fromJson(it.value());
    if (!settings) return std::nullopt;
    saved.channels.insert(it.key(), *settings);
  }
  if (!readFloat(o, "masterGainDb", saved.masterGainDb) || !readBool(o, "masterMuted", saved.masterMuted) ||
      !readBool(o, "limiter", saved.limiter) || !readFloat(o, "monitorGainDb", saved.monitorGainDb))
    return std::nullopt;
  // Missing and null both leave the optional empty; any other type except a string refuses the
  // value.
  const QJsonValue monitor = o.value(QLatin1String("monitorUID"));
  if (monitor.isString()) saved.monitorUID = monitor.toString();
  else if (!monitor.isUndefined() && !monitor.isNull()) return std::nullopt;
  return saved;
}

int64_t delayFrames(double delayMs, bool guestOrSource) {
  // Saturated so that an absurd stored delay cannot overflow the conversion.
  const double frames = std::clamp(delayMs * 48.0, -1e9, 1e9);
  // The extra 960 frames are added after the fraction is cut: 12.5 ms gives 600 frames, or 1560
  // for a guest or source.
  return static_cast<int64_t>(std::trunc(frames)) + (guestOrSource ? 960 : 0);
}

}  // namespace pellavo
