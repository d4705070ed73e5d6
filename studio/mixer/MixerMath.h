#pragma once
// The arithmetic of the mixer's controls and labels, kept apart from the
// widgets so that every rounding and mapping rule is one function.

#include <QString>

#include <optional>

namespace pellavo::mixer {

// --- Fader: a 28-point thumb on a travel of the height less the thumb. -------
constexpr double kThumbHeight = 28;
double faderTravel(double height);
// Top edge of the thumb for gain `db` (drawn clamped to lo…hi).
double faderThumbTop(float db, float lo, float hi, double height);
// The gain a drag puts under the pointer at `y` points from the top: whole
// tenths, everything within ±0.5 dB snapping to exactly 0.
float faderDragValue(double y, float lo, float hi, double height);

// --- Knob: 150 points of drag cover the range. --------------------------------
constexpr double kKnobDragRange = 150;
constexpr double kKnobDetent = 0.035;
double knobDragValue(double start, double dx, double dy, std::optional<double> center);
// Angle of the pointer in degrees clockwise from straight up.
double knobPointerDegrees(double value);

// --- Mappings between stored values and control positions. --------------------
double headphoneKnob(float monitorGainDb);  // −40…+6 dB ↔ 0…1
float headphoneDb(double knob);
constexpr double kHeadphoneReset = 40.0 / 46.0;
double lowCutAmount(float hz);
float lowCutHz(double amount);
double gateAmount(float db);
float gateDb(double amount);
double compAmount(float db);
float compDb(double amount);
double panKnob(float pan);
float panFromKnob(double knob);
// The quick sound panel's microphone gain slider: −36 … +6 dB over 0 … 1; a
// result within 1.2 dB of zero is zero.
float gainFromPosition(double position);
double positionFromGain(float gainDb);
double delayKnob(double ms);
double delayFromKnob(double knob);

// --- Texts. ---------------------------------------------------------------------
// "Normal" within 0.05 dB of zero, else a sign (U+2212 for minus) and one decimal.
QString gainText(float db);
bool gainIsNormal(float db);
QString panLabel(float pan);
QString delayLabel(double ms);
// "Giriş 1+2", "Giriş 1" or "Giriş 2" for a mode clamped to 0…2.
QString inputModeLabel(int mode);
// A gain reduction as "−6" once it passes −0.5 dB; none otherwise.
std::optional<QString> reductionText(float reductionDb);

// --- The master status readout. --------------------------------------------------
// The held peak after one 0.25 s tick: a louder peak at once, else 1.5 dB lower.
float holdStep(float held, float peak);
// 0 below −50 dBFS, 1 below −28, 2 below −5, 3 from −5 up.
int statusBand(float held);

}  // namespace pellavo::mixer
