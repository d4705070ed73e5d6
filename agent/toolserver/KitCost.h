#pragma once
// The kit cost probe: a kit item's cost per frame carried as a load tag in
// tenths of the authoring computer's own speed, so the store can turn it back
// into milliseconds on whichever computer reads it.

#include <QString>

#include <functional>

namespace pellavo {

class Defaults;

// The fixed benchmark effect; its text is part of the unit of measure.
const QString& kitCostBenchmarkSource();

// Milliseconds the benchmark effect adds to one 1920 × 1080 frame on this
// computer: kept in memory, and under "macspeed.ref." + the app version in
// the defaults, so each version measures once. At least 0.05; 1 when the
// benchmark does not compile.
double macSpeedReference();
// The same over given defaults and measure (the measure's value is used as
// it is, before the 0.05 floor).
double macSpeedReference(Defaults& defaults, const std::function<double()>& measure);
// One measurement of the benchmark effect, neither kept nor stored.
double measureMacSpeed();
// Forgets the in-memory value; the stored one stays.
void forgetMacSpeedReference();
// "macspeed.ref." + the application's version ("0.1.0" when it has none).
QString macSpeedKey();

// "load-" + the cost in tenths of the reference, rounded, within 1 … 9999.
QString kitLoadTag(double milliseconds);
QString kitLoadTag(double milliseconds, double reference);

}  // namespace pellavo
