#pragma once
// Whether the launch film plays: its two settings and the snapshot harness's
// "splash" option.

#include <QHash>
#include <QString>

#include <optional>

namespace pellavo {

class Defaults;
template <typename T>
struct Key;

// A stored Bool as it stands; a number is true when non-zero; a text by its
// Boolean reading (a leading Y, y, T, t or non-zero digit is true); missing or
// any other type: true.
bool boolSetting(const Defaults& defaults, const Key<bool>& key);

// "splash" among the snapshot options: true. Any other snapshot run: false,
// so snapshots never wait for a film. Otherwise the "launch.film" setting.
bool shouldPlayLaunchFilm(const QHash<QString, QString>& snapshotOptions, const Defaults& defaults);
bool shouldPlayLaunchFilm(const Defaults& defaults);

// The film time that a "splash=<t>" snapshot freezes; none when the option is
// absent or not a finite number (then the film plays normally).
std::optional<double> splashTime(const QHash<QString, QString>& snapshotOptions);
std::optional<double> splashTime();

}  // namespace pellavo
