#pragma once
// The named enter and loop motions a layer can take, the key tracks each one
// writes, and the reading of key tracks back as a preset with its numbers
// (or as custom when none fits). Plain functions of their inputs.

#include "engine/model/Layer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo {

enum class EnterPreset { none, fade, up, down, left, right, grow, custom };
enum class LoopPreset { none, float_, sway, spin, pulse, custom };

const std::vector<EnterPreset>& allEnterPresets();
const std::vector<LoopPreset>& allLoopPresets();

// Labels in the user's language, looked up each time.
QString enterPresetTitle(EnterPreset preset);
QString loopPresetTitle(LoopPreset preset);
// The case names ("float" for the float case).
QString enterPresetRaw(EnterPreset preset);
QString loopPresetRaw(LoopPreset preset);
// Exact, case-sensitive case names only.
std::optional<EnterPreset> enterPresetFromRaw(const QString& raw);
std::optional<LoopPreset> loopPresetFromRaw(const QString& raw);
bool isDirectional(EnterPreset preset);

struct EnterState {
  EnterPreset preset = EnterPreset::none;
  double duration = 0.6;
  double delay = 0;
  double amount = 0.04;
  bool operator==(const EnterState&) const = default;
};
struct LoopState {
  LoopPreset preset = LoopPreset::none;
  double period = 6;
  double amount = 0.012;
  bool operator==(const LoopState&) const = default;
};

// None for none and custom.
std::optional<LayerMotion> makeEnterMotion(EnterPreset preset, double duration, double delay, double amount);
std::optional<LayerMotion> makeLoopMotion(LoopPreset preset, double period, double amount);
// The amount an enter preset starts from when chosen afresh.
double enterDefaultAmount(EnterPreset preset);
double loopDefaultPeriod(LoopPreset preset);
double loopDefaultAmount(LoopPreset preset);
LoopState loopDefaults(LoopPreset preset, std::optional<double> period = std::nullopt,
                       std::optional<double> amount = std::nullopt);

EnterState detectEnter(const std::optional<LayerMotion>& motion);
LoopState detectLoop(const std::optional<LayerMotion>& motion);

// "konum", "ölçek", "dönüş", "saydamlık" for the tracks present, in that order.
QStringList motionTrackNames(const LayerMotion& motion);
// Every key time (and the loop length) times `factor`.
LayerMotion retimedMotion(const LayerMotion& motion, double factor);

// `enter`, else an enter motion kept in the older place (`motion` without a loop length).
std::optional<LayerMotion> effectiveEnterMotion(const Layer& layer);
// `motion` when it has a loop length.
std::optional<LayerMotion> loopMotionOf(const Layer& layer);
// Sets the loop motion; an enter motion in the older place moves into `enter` when that is empty.
void setLoopMotion(Layer& layer, std::optional<LayerMotion> motion);
// Sets the enter motion; an enter motion in the older place goes.
void setEnterMotion(Layer& layer, std::optional<LayerMotion> motion);

}  // namespace pellavo
