#pragma once
// Whether the launch film plays, and its sound, loaded before any window exists
// so that the film can start it without delay.

#include <QHash>
#include <QString>

#include <optional>

namespace pellavo {

class Defaults;

// A stored Bool as it stands; a text by its Boolean reading (a leading Y, y, T,
// t or a non-zero digit is true); missing or any other type: true.
bool boolSetting(const Defaults& defaults, const QString& key);

// True when the UI-snapshot options hold "splash"; otherwise "launch.film".
bool launchFilmEnabled(const QHash<QString, QString>& snapshotOptions, const Defaults& defaults);
bool launchFilmEnabled();

class LaunchSound {
 public:
  static LaunchSound& shared();
  LaunchSound(const Defaults& defaults, QString resourcesDir) : defaults_(defaults), resources_(std::move(resourcesDir)) {}
  // Loads "launch.m4a" from the resources when "launch.sound" is on; never plays.
  void prepare();
  // The loaded sound; empty when off, missing or not yet prepared.
  const std::optional<QString>& player() const { return player_; }

 private:
  const Defaults& defaults_;
  QString resources_;
  std::optional<QString> player_;
};

}  // namespace pellavo
