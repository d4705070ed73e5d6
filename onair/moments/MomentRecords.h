#pragma once
// The moment engine's records as the take log keeps them: one fire or hold
// request (`MomentEngine::Event`) and the per-moment configuration
// (`MomentEngine::Config`). The engine itself builds around these.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace pellavo::MomentEngine {

struct Event {
  QString kind;  // "fire" or "hold"
  QString id;
  double time = 0;
  double cooldown = 0;
  bool repeating = false;
  bool on = false;  // a hold's press (true) or release
  QString source;   // the holder name; empty for a fire
  std::optional<double> seconds;
  std::optional<QString> stamp;
  std::optional<std::vector<double>> face;  // centre x, centre y, width, height
  bool operator==(const Event&) const = default;

  QJsonObject toJson() const;
  // None when a required key is missing or of the wrong type.
  static std::optional<Event> fromJson(const QJsonValue& value);
};

struct Config {
  std::map<QString, QString> stamps;
  std::map<QString, std::vector<double>> sets;
  std::vector<QString> muted;  // sorted ascending when written
  double stampY = 0;
  std::map<QString, QJsonObject> texts;  // kit text values, left out when empty
  bool operator==(const Config&) const = default;

  QJsonObject toJson() const;
  static std::optional<Config> fromJson(const QJsonValue& value);
};

}  // namespace pellavo::MomentEngine
