/*
 * Turns the snapshot's moment events into windows of edit time, each with its voice effect, and
 * runs that effect over interleaved stereo samples in place. A tap is built with a list of windows
 * and keeps one effect unit across calls, so consecutive blocks should be given in time order for
 * the sound to run on.
 */
#include "editor/playback/EditorVoiceTap.h"

#include "onair/moments/engine/MomentEngine.h"
#include "editor/render/EditorRendererServices.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo::EditorVoiceTap {

std::vector<Window> windows(const EditorSnapshot& snap) {
  std::vector<Window> out;
  const auto& lookup = EditorRendererServices::of(snap).moment;
  if (!lookup) return out;
  // The engine's own rule turns a moment's voice and its kit settings into the effect.
  MomentEngine::Engine rules(true, lookup);
  if (snap.momentConfig) rules.setConfig(*snap.momentConfig);
  std::map<QString, double> pressed;
  for (const auto& e : snap.events) {
    const auto moment = lookup(e.id);
    if (!moment) continue;
    const auto fx = rules.voiceSettings(*moment);
    if (!fx) continue;
    const double t = e.time - snap.clockStart;
    if (e.kind == QLatin1String("hold")) {
      if (e.on) {
        pressed[e.source] = t;
        // A second press from the same source before its release replaces the first start.
        continue;
      }
      const auto found = pressed.find(e.source);
      if (found == pressed.end()) continue;
      // A hold lasts at least 0.05 s: pressed at 2.00 and released at 2.01, it covers 2.00 to
      // 2.05.
      out.push_back(Window{found->second, std::max(found->second + 0.05, t), *fx});
      pressed.erase(found);
      continue;
    }
    const double duration = e.seconds.value_or(moment->duration);
    out.push_back(Window{t, std::isfinite(duration) && duration >= 0.3 ? t + duration : t + 0.3, *fx});
  }
  // Stable, so windows with equal starts keep the order of their events, which decides which one
  // process() picks.
  std::stable_sort(out.begin(), out.end(), [](const Window& x, const Window& y) { return x.a < y.a; });
  return out;
}

Tap::Tap(std::vector<Window> windows) : windows_(std::move(windows)), unit_(std::make_unique<VoiceFX::Unit>()) {}

Tap::~Tap() = default;

void Tap::process(float* samples, int frames, double t0, double rate) {
  const double duration = frames / rate;
  // The margins wake the effect early and late: a block from 9.0 to 9.1 counts as near a window
  // starting at 9.35 or one that ended at 8.97.
  const bool near = std::any_of(windows_.begin(), windows_.end(),
                                [&](const Window& w) { return w.b + 0.05 > t0 && t0 + duration > w.a - 0.3; });
  // Nothing on, nothing about to start, no tail still sounding.
  if (unit_->wet <= 0.0005f && !near) return;
  for (int i = 0; i < frames; ++i) {
    const double time = t0 + i / rate;
    std::optional<VoiceFX::Settings> fx;
    for (const Window& w : windows_)
      if (w.a <= time && time < w.b) {
        // Where windows overlap, the first in the list wins.
        fx = w.fx;
        break;
      }
    VoiceFX::process(*unit_, samples[size_t(i) * 2], samples[size_t(i) * 2 + 1], fx);
  }
}

}  // namespace pellavo::EditorVoiceTap
