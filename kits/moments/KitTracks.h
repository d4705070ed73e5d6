#pragma once
// Keyframe tracks at run time: sampling a KitTrack at a time, the document
// readers that turn a list of {"t", "v", "ease"} keys into a track (numbers,
// colours, on/off switches), the table of the thirteen whole-picture
// properties a moment may animate, and the photosensitive flash rule.
// Sampling is pure and allocation-free; any thread.

#include "kits/validation/KitReport.h"
#include "engine/model/values/KitTrack.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pellavo {

// Before the first key the first value, after the last the last; between two
// keys the later key's ease shapes the move.
double kitTrackValue(const KitTrack& track, double x);
// A track of one key.
KitTrack constantTrack(double v);

struct MomentTrackRow {
  QString name;
  double min, max;
  double rest;  // the value that leaves the picture untouched
  QString description;
};
// zoom, shake, rotate, gray, tintAmount, flash, split, vignette, bars, dim,
// blur, textAlpha, textScale.
const std::vector<MomentTrackRow>& momentTrackTable();

// Field `name` of `object` as a track with `t` in 0…max(limit, 0.001) and `v`
// in lo…hi; none when missing or when no key survives.
std::optional<KitTrack> readKitTrack(KitObject& object, const QString& name, double limit, double lo, double hi);
// Red, green and blue tracks of colour keys, each key brought to full
// brightness (its brightest channel 1).
std::optional<std::array<KitTrack, 3>> readColorTrack(KitObject& object, const QString& name, double limit);
// Values 0 and 1 from booleans, every ease `hold`.
std::optional<KitTrack> readSwitchTrack(KitObject& object, const QString& name, double limit);

// Refuses more than three flashes in any one second of the picture that
// `flash` and `dim` make of a mid-grey frame; one error at "tracks.flash".
void checkPhotosensitiveFlashes(const KitTrack* flash, const KitTrack* dim, KitReport& report, double limit);

}  // namespace pellavo
