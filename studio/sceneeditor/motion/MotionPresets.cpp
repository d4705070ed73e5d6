/*
 * Turns a preset with its timing and amount into key tracks, and works the same numbers back out
 * of tracks. The make functions clamp the timing and write the tracks; the detect functions match
 * track shapes and fall back to custom, so a change to a written shape needs the matching change
 * in its reader. A layer's `motion` can hold either kind: with a loop length it is the loop,
 * without one it counts as an enter motion. The layer functions at the end keep to that rule, and
 * what effectiveEnterMotion and loopMotionOf return suits detectEnter and detectLoop.
 */
#include "studio/sceneeditor/motion/MotionPresets.h"

#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// One tolerance serves offsets, scale, opacity and degrees alike.
constexpr double kNear = 0.002;

bool nearValue(double a, double b) { return std::abs(a - b) <= kNear; }

// NaN is tested first because std::max(NaN, floor) would return the NaN.
double atLeast(double value, double floor) { return std::isnan(value) ? floor : std::max(value, floor); }

using Keys = std::vector<LayerMotion::Key>;

LayerMotion::Key key(double t, double v, std::optional<QString> ease = std::nullopt) { return {t, v, std::move(ease)}; }

// A start value held until the hold time, then eased to the rest value.
Keys enterTrack(double start, double rest, double delay, bool hold, double end, const QString& ease) {
  Keys keys{key(0, start)};
  // The second key keeps the layer at its start value through the delay; without it the ease would
  // begin at time 0.
  if (hold) keys.push_back(key(delay, start));
  keys.push_back(key(end, rest, ease));
  return keys;
}

struct EnterFit {
  double start = 0;
  double hold = 0;
  double end = 0;
};

// Reverses enterTrack: two or three keys, all but the last at the start value, the last at `rest`.
// A track that starts within kNear of rest doesn't fit, as it shows no movement. Easing isn't
// compared.
std::optional<EnterFit> parseEnterTrack(const LayerMotion::Track& track, double rest) {
  if (!track || track->size() < 2 || track->size() > 3) return std::nullopt;
  const Keys& keys = *track;
  if (!nearValue(keys.back().v, rest)) return std::nullopt;
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    if (!nearValue(keys[i].v, keys.front().v)) return std::nullopt;
  if (nearValue(keys.front().v, rest)) return std::nullopt;
  // The key before the last marks where movement begins: keys at 0, 0.2 and 0.8 give hold 0.2 and
  // end 0.8. With two keys it is the first key, at 0 in tracks from enterTrack.
  return EnterFit{keys.front().v, keys[keys.size() - 2].t, keys.back().t};
}

}  // namespace

// enterPresetFromRaw searches this list, so a preset left out of it can't be found by name.
const std::vector<EnterPreset>& allEnterPresets() {
  static const std::vector<EnterPreset> all{EnterPreset::none, EnterPreset::fade,  EnterPreset::up,
                                            EnterPreset::down, EnterPreset::left,  EnterPreset::right,
                                            EnterPreset::grow, EnterPreset::custom};
  return all;
}

const std::vector<LoopPreset>& allLoopPresets() {
  static const std::vector<LoopPreset> all{LoopPreset::none, LoopPreset::float_, LoopPreset::sway,
                                           LoopPreset::spin, LoopPreset::pulse,  LoopPreset::custom};
  return all;
}

QString enterPresetTitle(EnterPreset preset) {
  switch (preset) {
    case EnterPreset::none: return localized("Yok");
    case EnterPreset::fade: return localized("Belir");
    case EnterPreset::up: return localized("Aşağıdan");
    case EnterPreset::down: return localized("Yukarıdan");
    case EnterPreset::left: return localized("Soldan");
    case EnterPreset::right: return localized("Sağdan");
    case EnterPreset::grow: return localized("Büyüyerek");
    case EnterPreset::custom: return localized("Özel");
  }
  return {};
}

QString loopPresetTitle(LoopPreset preset) {
  switch (preset) {
    case LoopPreset::none: return localized("Yok");
    case LoopPreset::float_: return localized("Süzül");
    case LoopPreset::sway: return localized("Sallan");
    case LoopPreset::spin: return localized("Dön");
    case LoopPreset::pulse: return localized("Nabız");
    case LoopPreset::custom: return localized("Özel");
  }
  return {};
}

QString enterPresetRaw(EnterPreset preset) {
  // Indexed by the enum's value, so the order here must match the declaration of EnterPreset.
  static const char* names[] = {"none", "fade", "up", "down", "left", "right", "grow", "custom"};
  return QString::fromLatin1(names[static_cast<int>(preset)]);
}

QString loopPresetRaw(LoopPreset preset) {
  // Same order as LoopPreset; the index isn't checked.
  static const char* names[] = {"none", "float", "sway", "spin", "pulse", "custom"};
  return QString::fromLatin1(names[static_cast<int>(preset)]);
}

std::optional<EnterPreset> enterPresetFromRaw(const QString& raw) {
  for (EnterPreset p : allEnterPresets())
    if (enterPresetRaw(p) == raw) return p;
  return std::nullopt;
}

std::optional<LoopPreset> loopPresetFromRaw(const QString& raw) {
  for (LoopPreset p : allLoopPresets())
    if (loopPresetRaw(p) == raw) return p;
  return std::nullopt;
}

bool isDirectional(EnterPreset preset) {
  return preset == EnterPreset::up || preset == EnterPreset::down || preset == EnterPreset::left ||
         preset == EnterPreset::right;
}

std::optional<LayerMotion> makeEnterMotion(EnterPreset preset, double duration, double delay, double amount) {
  if (preset == EnterPreset::none || preset == EnterPreset::custom) return std::nullopt;
  duration = atLeast(duration, 0.05);
  delay = atLeast(delay, 0);
  // A delay of 0.001 or less gets no hold key, which would nearly coincide with the key at 0.
  const bool hold = delay > 0.001;
  const QString out = QStringLiteral("out");
  LayerMotion m;
  // Beside a movement the fade takes 70 percent of the duration, so the layer is opaque before it
  // comes to rest.
  const double fadeLength = preset == EnterPreset::fade ? duration : 0.7 * duration;
  m.opacity = enterTrack(0, 1, delay, hold, delay + fadeLength, out);
  const double end = delay + duration;
  switch (preset) {
    case EnterPreset::up: m.y = enterTrack(amount, 0, delay, hold, end, out); break;
    case EnterPreset::down: m.y = enterTrack(-amount, 0, delay, hold, end, out); break;
    case EnterPreset::left: m.x = enterTrack(-amount, 0, delay, hold, end, out); break;
    case EnterPreset::right: m.x = enterTrack(amount, 0, delay, hold, end, out); break;
    // The amount is the missing part of the scale: 0.15 starts at 0.85.
    case EnterPreset::grow: m.scale = enterTrack(1 - amount, 1, delay, hold, end, QStringLiteral("back")); break;
    default: break;
  }
  return m;
}

// Each track ends where it began, or a full turn on for spin, so the repeat shows no jump.
std::optional<LayerMotion> makeLoopMotion(LoopPreset preset, double period, double amount) {
  if (preset == LoopPreset::none || preset == LoopPreset::custom) return std::nullopt;
  const double p = atLeast(period, 0.2);
  LayerMotion m;
  m.loop = p;
  const QString inOut = QStringLiteral("inOut");
  switch (preset) {
    case LoopPreset::float_: m.y = Keys{key(0, 0), key(p / 2, -amount, inOut), key(p, 0, inOut)}; break;
    case LoopPreset::sway:
      // The peaks lie at a quarter and three quarters of the period: for period 6 and amount 4, 4
      // degrees at 1.5 and -4 at 4.5.
      m.rotate = Keys{key(0, 0), key(p / 4, amount, QStringLiteral("out")), key(3 * p / 4, -amount, inOut),
                      key(p, 0, QStringLiteral("in"))};
      break;
    // Only the sign of the amount counts here; it picks the direction of the turn.
    case LoopPreset::spin: m.rotate = Keys{key(0, 0), key(p, amount < 0 ? -360 : 360)}; break;
    case LoopPreset::pulse: m.scale = Keys{key(0, 1), key(p / 2, 1 + amount, inOut), key(p, 1, inOut)}; break;
    default: break;
  }
  return m;
}

double enterDefaultAmount(EnterPreset preset) { return preset == EnterPreset::grow ? 0.15 : 0.04; }

double loopDefaultPeriod(LoopPreset preset) {
  if (preset == LoopPreset::spin) return 10;
  if (preset == LoopPreset::pulse) return 2.4;
  return 6;
}

double loopDefaultAmount(LoopPreset preset) {
  switch (preset) {
    case LoopPreset::float_: return 0.012;
    case LoopPreset::sway: return 4;
    case LoopPreset::spin: return 1;
    case LoopPreset::pulse: return 0.04;
    default: return 1;
  }
}

LoopState loopDefaults(LoopPreset preset, std::optional<double> period, std::optional<double> amount) {
  return {preset, period.value_or(loopDefaultPeriod(preset)), amount.value_or(loopDefaultAmount(preset))};
}

EnterState detectEnter(const std::optional<LayerMotion>& motion) {
  if (!motion) return {};
  // Custom keeps the motion's overall duration, at least 0.05, with delay 0 and amount 0.04.
  const EnterState custom{EnterPreset::custom, std::max(motion->duration(), 0.05), 0, 0.04};
  if (motion->rotate) return custom;
  const auto x = parseEnterTrack(motion->x, 0);
  const auto y = parseEnterTrack(motion->y, 0);
  const auto scale = parseEnterTrack(motion->scale, 1);
  const auto opacity = parseEnterTrack(motion->opacity, 1);
  // A track that is present but didn't parse makes the whole motion custom; an absent track is no
  // obstacle.
  if ((motion->x && !x) || (motion->y && !y) || (motion->scale && !scale) || (motion->opacity && !opacity))
    return custom;
  // The presets move along one track at most, so a diagonal or a slide with scaling is custom.
  if (int(x.has_value()) + int(y.has_value()) + int(scale.has_value()) >= 2) return custom;
  if (opacity && opacity->start > 0.05) return custom;
  // Duration is measured from the end of the hold: 0.8 - 0.2 gives back 0.6. Movement presets pass
  // their moving track, since their opacity ends sooner.
  auto timed = [](EnterPreset preset, const EnterFit& fit, double amount) {
    return EnterState{preset, std::max(fit.end - fit.hold, 0.05), fit.hold, amount};
  };
  if (x) return timed(x->start < 0 ? EnterPreset::left : EnterPreset::right, *x, std::abs(x->start));
  if (y) return timed(y->start > 0 ? EnterPreset::up : EnterPreset::down, *y, std::abs(y->start));
  // A scale that starts above 1 shrinks into place, which no preset does.
  if (scale) return scale->start < 1 ? timed(EnterPreset::grow, *scale, 1 - scale->start) : custom;
  if (opacity) return timed(EnterPreset::fade, *opacity, 0.04);
  return custom;
}

// Compares the number of keys and their values, not their times or easing. Without a loop length
// the result is the default state, preset none.
LoopState detectLoop(const std::optional<LayerMotion>& motion) {
  if (!motion || !motion->loop) return {};
  const double p = *motion->loop;
  const LoopState custom{LoopPreset::custom, p, 0.012};
  // Points at the track found last; comparing it with the members' addresses below tells which one
  // it is.
  const LayerMotion::Track* only = nullptr;
  int present = 0;
  for (const LayerMotion::Track* t : {&motion->x, &motion->y, &motion->scale, &motion->rotate, &motion->opacity})
    if (*t) {
      ++present;
      only = t;
    }
  if (present != 1) return custom;
  const Keys& k = **only;
  if (only == &motion->y && k.size() == 3 && nearValue(k[0].v, 0) && nearValue(k[2].v, 0) && !nearValue(k[1].v, 0))
    return {LoopPreset::float_, p, std::abs(k[1].v)};
  if (only == &motion->scale && k.size() == 3 && nearValue(k[0].v, 1) && nearValue(k[2].v, 1) &&
      !nearValue(k[1].v, 1))
    return {LoopPreset::pulse, p, std::abs(k[1].v - 1)};
  if (only == &motion->rotate && k.size() == 2) {
    const double c = k[1].v - k[0].v;
    // A turn of 0 also leaves remainder 0, so the first test keeps a still track from passing as
    // spin.
    if (std::abs(c) > 1 && nearValue(std::fmod(c, 360.0), 0)) {
      const double n = std::round(std::abs(c) / 360);
      // The period is that of one turn: 720 degrees in 20 seconds reads as period 10.
      return {LoopPreset::spin, p / std::max(n, 1.0), c < 0 ? -1.0 : 1.0};
    }
  }
  if (only == &motion->rotate && k.size() == 4 && nearValue(k[0].v, 0) && nearValue(k[3].v, 0) &&
      nearValue(k[1].v + k[2].v, 0) && !nearValue(k[1].v, 0))
    return {LoopPreset::sway, p, std::abs(k[1].v)};
  return custom;
}

QStringList motionTrackNames(const LayerMotion& motion) {
  QStringList names;
  // x and y share one name, so movement on both axes is listed once.
  if (motion.x || motion.y) names << localized("konum");
  if (motion.scale) names << localized("ölçek");
  if (motion.rotate) names << localized("dönüş");
  if (motion.opacity) names << localized("saydamlık");
  return names;
}

LayerMotion retimedMotion(const LayerMotion& motion, double factor) {
  LayerMotion out = motion;
  for (LayerMotion::Track* t : {&out.x, &out.y, &out.scale, &out.rotate, &out.opacity})
    if (*t)
      for (LayerMotion::Key& k : **t) k.t *= factor;
  // The loop length scales with the keys, so they keep their places within the cycle: at factor
  // 0.5 a peak at 1.5 of 6 becomes 0.75 of 3.
  if (out.loop) *out.loop *= factor;
  return out;
}

std::optional<LayerMotion> effectiveEnterMotion(const Layer& layer) {
  if (layer.enter) return layer.enter;
  if (layer.motion && !layer.motion->loop) return layer.motion;
  return std::nullopt;
}

std::optional<LayerMotion> loopMotionOf(const Layer& layer) {
  if (layer.motion && layer.motion->loop) return layer.motion;
  return std::nullopt;
}

void setLoopMotion(Layer& layer, std::optional<LayerMotion> motion) {
  // Must run before the assignment below, which would overwrite the enter motion. If `enter` is
  // already set, it wins and the one in `motion` is dropped.
  if (layer.motion && !layer.motion->loop && !layer.enter) layer.enter = layer.motion;
  layer.motion = std::move(motion);
}

void setEnterMotion(Layer& layer, std::optional<LayerMotion> motion) {
  // Otherwise clearing `enter` would let effectiveEnterMotion fall back to this one. A looping
  // `motion` stays untouched.
  if (layer.motion && !layer.motion->loop) layer.motion.reset();
  layer.enter = std::move(motion);
}

}  // namespace pellavo
