/*
 * Converts between stored values and control positions and builds the labels, without any shared
 * state. The short linear pairs are inverses of each other and do not clamp, so a value outside
 * its range gives a position outside 0…1. Drag functions clamp, then round or snap.
 */
#include "studio/mixer/MixerMath.h"

#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo::mixer {

float gainFromPosition(double position) {
  // clamp would let a NaN through; a non-finite position counts as 0 and gives -36 dB.
  if (!std::isfinite(position)) position = 0;
  const double gain = 42 * std::clamp(position, 0.0, 1.0) - 36;
  return std::abs(gain) < 1.2 ? 0.0f : float(gain);
}

double positionFromGain(float gainDb) {
  if (!std::isfinite(gainDb)) return 0;
  return std::clamp((double(gainDb) + 36) / 42, 0.0, 1.0);
}

// At least 1, so the division in faderDragValue holds even when the height is no more than the
// thumb's.
double faderTravel(double height) { return std::max(height - kThumbHeight, 1.0); }

// Needs lo < hi. With -60…12 and a height of 228 the travel is 200, and 0 dB puts the top at (1 -
// 60/72) * 200 = 33.3.
double faderThumbTop(float db, float lo, float hi, double height) {
  const float c = std::clamp(db, lo, hi);
  return (1.0 - double(c - lo) / double(hi - lo)) * faderTravel(height);
}

float faderDragValue(double y, float lo, float hi, double height) {
  // Half a thumb is taken off so that the pointer holds the thumb's centre.
  const double f = (y - kThumbHeight / 2) / faderTravel(height);
  const float p = f <= 0 ? 1.0f : 1.0f - float(std::min(f, 1.0));
  const float raw = lo + (hi - lo) * p;
  const float v = std::round(raw * 10.0f) / 10.0f;
  // v is already in whole tenths, so 0.5 snaps and 0.6 stays.
  return std::abs(v) < 0.6f ? 0.0f : v;
}

double knobDragValue(double start, double dx, double dy, std::optional<double> center) {
  // dy grows downward, so dragging right or up raises the value: 15 points right add 0.1.
  const double n = std::clamp(start + (dx - dy) / kKnobDragRange, 0.0, 1.0);
  if (center && std::abs(n - *center) < kKnobDetent) return *center;
  return n;
}

double knobPointerDegrees(double value) { return 270.0 * std::clamp(value, 0.0, 1.0) - 135.0; }

double headphoneKnob(float db) { return (double(db) + 40.0) / 46.0; }
float headphoneDb(double knob) { return float(46.0 * knob - 40.0); }
double lowCutAmount(float hz) { return (double(hz) - 40.0) / 210.0; }
float lowCutHz(double a) { return float(40.0 + 210.0 * a); }
double gateAmount(float db) { return (double(db) + 70.0) / 40.0; }
float gateDb(double a) { return float(40.0 * a - 70.0); }
// Runs the other way from its neighbours: -12 dB is 0 and -32 dB is 1.
double compAmount(float db) { return (-12.0 - double(db)) / 20.0; }
float compDb(double a) { return float(-12.0 - 20.0 * a); }
double panKnob(float pan) { return (double(pan) + 1.0) / 2.0; }
float panFromKnob(double v) { return float(2.0 * v - 1.0); }
double delayKnob(double ms) { return ms / 500.0; }
// Steps of 10 ms: 0.333 gives round(16.65) = 17, so 170.
double delayFromKnob(double v) { return 10.0 * std::round(50.0 * v); }

bool gainIsNormal(float db) { return std::abs(db) < 0.05f; }

QString gainText(float db) {
  if (gainIsNormal(db)) return localized("Normal");
  const QString sign = db > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
  return sign + QString::number(std::abs(double(db)), 'f', 1) + QStringLiteral(" dB");
}

QString panLabel(float pan) {
  if (std::abs(pan) < 0.03f) return localized("Orta");
  // Cuts rather than rounds: 0.456 reads 45.
  const int amount = int(std::abs(double(pan)) * 100.0);
  return pan < 0 ? localized("Sol %lld", amount) : localized("Sağ %lld", amount);
}

QString delayLabel(double ms) {
  if (ms < 1) return localized("Yok");
  return QString::number(int64_t(ms)) + QStringLiteral(" ms");
}

QString inputModeLabel(int mode) {
  switch (std::clamp(mode, 0, 2)) {
    case 1: return localized("Giriş 1");
    case 2: return localized("Giriş 2");
    default: return localized("Giriş 1+2");
  }
}

std::optional<QString> reductionText(float reductionDb) {
  // Written as a negation so that a NaN also gives no text.
  if (!(reductionDb < -0.5f)) return std::nullopt;
  return QStringLiteral("\u2212") + QString::number(std::abs(double(reductionDb)), 'f', 0);
}

float holdStep(float held, float peak) { return std::max(peak, held - 1.5f); }

int statusBand(float held) {
  if (held < -50) return 0;
  if (held < -28) return 1;
  if (held < -5) return 2;
  return 3;
}

}  // namespace pellavo::mixer
