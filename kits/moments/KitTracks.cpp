/*
 * Reads keyframe tracks from JSON, evaluates them at a time and checks them for rapid flashing.
 * The three public readers share readKeys, which reports bad keys and keeps the good ones in time
 * order; each reader then turns these into number, colour or switch tracks. kitTrackValue relies
 * on that order, and the flash check calls it to sample the brightness over time. Readers return
 * nothing rather than an empty track.
 */
#include "kits/moments/KitTracks.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// Keys must be in time order. Before the first key and after the last the value is held, and a
// track without keys gives 0. The ease belongs to the key being approached. With keys (0, 0) and
// (2, 10), x = 0.5 gives u = 0.25, so 2.5 when the ease leaves u as it is.
double kitTrackValue(const KitTrack& track, double x) {
  const auto& k = track.keys;
  if (k.empty()) return 0;
  if (x <= k.front().t) return k.front().v;
  if (k.size() == 1 || x >= k.back().t) return k.back().v;
  // Ends because x is below the last key's time here. Of several keys at the same time the loop
  // stops at the last one, so two keys at one t make a jump.
  size_t i = 0;
  while (!(k[i + 1].t > x)) ++i;
  const double span = std::max(k[i + 1].t - k[i].t, 0.000001);
  const double u = (x - k[i].t) / span;
  return k[i].v + (k[i + 1].v - k[i].v) * KitTrack::apply(k[i + 1].ease, u);
}

KitTrack constantTrack(double v) {
  KitTrack track;
  track.keys.push_back({0, v, KitTrack::Ease::linear});
  return track;
}

// Each row gives a name, the lower and upper limit, a value between them and a description. The
// table is built on the first call, and the reference stays valid after that.
const std::vector<MomentTrackRow>& momentTrackTable() {
  static const std::vector<MomentTrackRow> table{
      {"zoom", 1, 3, 1, "enlarges the picture around the face (1 = none)"},
      {"shake", 0, 60, 0, "camera shake, pixels at 1080p"},
      {"rotate", -45, 45, 0, "tilt in degrees, clockwise positive"},
      {"gray", 0, 1, 0, "0 color, 1 black and white"},
      {"tintAmount", 0, 1, 0, "how strongly the `tint` color filter applies"},
      {"flash", 0, 1, 0, "white flash"},
      {"split", 0, 30, 0, "red/blue channel split, pixels"},
      {"vignette", 0, 1, 0, "darkened edges"},
      {"bars", 0, 1, 0, "cinema bars at top and bottom"},
      {"dim", 0, 0.9, 0, "darkens the whole picture"},
      {"blur", 0, 40, 0, "blurs the picture, pixels at 1080p"},
      {"textAlpha", 0, 1, 0, "opacity of the big on-screen text"},
      {"textScale", 0.2, 3, 1, "size of the big on-screen text"},
  };
  return table;
}

namespace {

enum class TrackKind { number, color, toggle };

// v is set for numbers and switches, color for colours. A key is kept only when the one its kind
// needs is present, so the readers can dereference it unchecked.
struct ReadKey {
  double t;
  std::optional<double> v;
  std::optional<RGBA> color;
  KitTrack::Ease ease;
};

// A bad key is reported and skipped, and the rest still make a track, so a result doesn't mean the
// JSON was free of errors. The list returned has at least one key.
std::optional<std::vector<ReadKey>> readKeys(KitObject& object, const QString& name, double limit, double lo, double hi,
                                             TrackKind kind) {
  auto list = object.objects(name, false, kMaxTrackKeys);
  if (!list) return std::nullopt;
  // An empty colour list is passed over silently; for the other kinds it is an error.
  if (list->empty()) {
    if (kind != TrackKind::color)
      KitObject::error(object.report(), object.childPath(name),
                       QStringLiteral("needs at least one key: {\"t\": seconds, \"v\": value}"));
    return std::nullopt;
  }
  std::vector<ReadKey> keys;
  for (KitObject& key : *list) {
    // The floor keeps the allowed range for t from being empty when limit is 0 or negative.
    const auto t = key.number(QStringLiteral("t"), true, 0, std::max(limit, 0.001));
    ReadKey read{0, std::nullopt, std::nullopt, KitTrack::Ease::linear};
    bool have = false;
    if (kind == TrackKind::number) {
      read.v = key.number(QStringLiteral("v"), true, lo, hi);
      have = read.v.has_value();
    } else if (kind == TrackKind::color) {
      read.color = key.color(QStringLiteral("v"), true);
      have = read.color.has_value();
    } else {
      const QJsonValue raw = key.dict().value(QStringLiteral("v"));
      if (raw.isUndefined() || raw.isNull()) {
        key.markUsed(QStringLiteral("v"));
        KitObject::error(key.report(), key.childPath(QStringLiteral("v")), QStringLiteral("required"));
      } else if (const auto on = key.boolean(QStringLiteral("v"))) {
        read.v = *on ? 1 : 0;
        have = true;
      }
    }
    if (const auto ease = key.text(QStringLiteral("ease"), false, kitEaseNames(), 500))
      read.ease = KitTrack::easeFromString(*ease).value_or(KitTrack::Ease::linear);
    // Runs after every known field has been read, and before the key can be skipped, so one pass
    // reports all of a key's problems.
    key.rejectUnknownFields();
    if (!t || !have) continue;
    read.t = *t;
    // Compared with the last key that was kept: of t 0, 2, 1, 3 only the 1 is dropped. Equal times
    // are allowed.
    if (!keys.empty() && read.t < keys.back().t) {
      KitObject::error(key.report(), key.path(),
                       kind == TrackKind::color ? QStringLiteral("keys must be in time order")
                                                : QStringLiteral("keys must be in time order (t ") + kitNumberText(read.t) +
                                                      QStringLiteral(" comes after t ") + kitNumberText(keys.back().t) +
                                                      QLatin1Char(')'));
      continue;
    }
    keys.push_back(read);
  }
  if (keys.empty()) return std::nullopt;
  return keys;
}

}  // namespace

std::optional<KitTrack> readKitTrack(KitObject& object, const QString& name, double limit, double lo, double hi) {
  const auto keys = readKeys(object, name, limit, lo, hi, TrackKind::number);
  if (!keys) return std::nullopt;
  KitTrack track;
  for (const ReadKey& k : *keys) track.keys.push_back({k.t, *k.v, k.ease});
  return track;
}

std::optional<std::array<KitTrack, 3>> readColorTrack(KitObject& object, const QString& name, double limit) {
  const auto keys = readKeys(object, name, limit, 0, 1, TrackKind::color);
  if (!keys) return std::nullopt;
  std::array<KitTrack, 3> rgb;
  for (const ReadKey& k : *keys) {
    // Dividing by the largest channel keeps the hue and drops the brightness: (0.5, 0.25, 0)
    // becomes (1, 0.5, 0). The floor of 0.05 avoids dividing by zero, so black stays black and
    // very dark colours stay dim.
    const double m = std::max({0.05, k.color->r, k.color->g, k.color->b});
    rgb[0].keys.push_back({k.t, k.color->r / m, k.ease});
    rgb[1].keys.push_back({k.t, k.color->g / m, k.ease});
    rgb[2].keys.push_back({k.t, k.color->b / m, k.ease});
  }
  return rgb;
}

std::optional<KitTrack> readSwitchTrack(KitObject& object, const QString& name, double limit) {
  const auto keys = readKeys(object, name, limit, 0, 1, TrackKind::toggle);
  if (!keys) return std::nullopt;
  KitTrack track;
  // Every key gets the hold ease, whatever the JSON asked for, since a switch has no values in
  // between.
  for (const ReadKey& k : *keys) track.keys.push_back({k.t, *k.v, KitTrack::Ease::hold});
  return track;
}

// Either track may be null. One with fewer than two keys is constant, so if neither moves there is
// nothing to check.
void checkPhotosensitiveFlashes(const KitTrack* flash, const KitTrack* dim, KitReport& report, double limit) {
  const bool flashMoves = flash && flash->keys.size() >= 2, dimMoves = dim && dim->keys.size() >= 2;
  if (!flashMoves && !dimMoves) return;
  // Models a picture of brightness 0.18 that dim darkens and flash mixes towards white. Full flash
  // gives 1, and dim 0.9 gives 0.018, a drop of 0.162, so dim alone can count as flashing.
  auto luminance = [&](double t) {
    const double d = dim ? std::clamp(kitTrackValue(*dim, t), 0.0, 0.9) : 0.0;
    const double f = flash ? std::clamp(kitTrackValue(*flash, t), 0.0, 1.0) : 0.0;
    const double base = (1 - d) * 0.18;
    return base + f * (1 - base);
  };
  struct Change {
    // value is the darker side of the change: the level before a rise, or the level reached by a
    // fall.
    double t, value;
  };
  std::vector<Change> changes;
  enum class State { undecided, rising, falling } state = State::undecided;
  // r is the level changes are measured from: the start until the first change, then the highest
  // point while rising or the lowest while falling. A turn counts only once it is 0.1 away from
  // that extreme, so small ripples add nothing.
  double r = luminance(0);
  // Looks at 60 seconds at most; the small extra lets the last sample in despite rounding in the
  // added steps.
  const double end = std::min(limit, 60.0) + 0.02;
  for (double t = 1.0 / 120; t <= end; t += 1.0 / 120) {
    const double y = luminance(t);
    switch (state) {
      case State::undecided:
        if (y - r >= 0.1) {
          changes.push_back({t, r});
          state = State::rising;
          r = y;
        } else if (r - y >= 0.1) {
          changes.push_back({t, y});
          state = State::falling;
          r = y;
        }
        break;
      case State::rising:
        if (r - y >= 0.1) {
          changes.push_back({t, y});
          state = State::falling;
          r = y;
        } else if (y > r) {
          r = y;
        }
        break;
      case State::falling:
        if (y - r >= 0.1) {
          changes.push_back({t, r});
          state = State::rising;
          r = y;
        } else if (y < r) {
          r = y;
        }
        break;
    }
  }
  std::vector<double> kept;
  for (const Change& c : changes)
    if (c.value < 0.8) kept.push_back(c.t);
  for (size_t i = 0; i < kept.size(); ++i) {
    size_t count = 0;
    for (size_t j = i; j < kept.size() && kept[j] - kept[i] < 1; ++j) ++count;
    // A flash is a rise and a fall, so three flashes make six changes and the seventh is one too
    // many. The first window that reaches it gives a single error and ends the check.
    if (count >= 7) {
      KitObject::error(report, QStringLiteral("tracks.flash"),
                       QStringLiteral("the picture flashes more than three times within one second (around t = ") +
                           kitNumberText(std::round(kept[i] * 10) / 10) +
                           QStringLiteral("). That can trigger seizures in photosensitive viewers (WCAG 2.3.1). Keep it "
                                          "to three flashes in any one second; how bright they are does not matter."));
      return;
    }
  }
}

}  // namespace pellavo
