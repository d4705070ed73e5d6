#pragma once
// The kit cost probe: a kit item's cost per frame carried as a load tag in
// tenths of the authoring computer's own speed, so the store can turn it back
// into milliseconds on whichever computer reads it.

#include "support/SettingKey.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellavo {

class Defaults;

// The fixed benchmark effect; its text is part of the unit of measure.
const QString& kitCostBenchmarkSource();

// One measurement of the benchmark effect, neither kept nor stored.
double measureMacSpeed();
// Milliseconds the benchmark effect adds to one 1920 × 1080 frame on this
// computer: kept in memory, and under "macspeed.ref." + the app version in
// `defaults`, so each version measures once. At least 0.05; 1 when the
// benchmark does not compile. Another measure's value is used as it is,
// before the 0.05 floor.
double macSpeedReference(Defaults& defaults, const std::function<double()>& measure = measureMacSpeed);
// Forgets the in-memory value; the stored one stays.
void forgetMacSpeedReference();
// The key of the application's version ("0.1.0" when it has none).
MadeKey<double> macSpeedKey();

// "load-" + the cost in tenths of the reference, rounded, within 1 … 9999;
// over `defaults`, the reference of macSpeedReference.
QString kitLoadTag(double milliseconds, Defaults& defaults);
QString kitLoadTag(double milliseconds, double reference);

// --- The viewing computer's side: a kit's feature list read back.
// The largest load tag's tenths times this computer's reference; none without
// a readable tag ("load-" and a whole number with an optional sign). Over
// `defaults`, the reference of macSpeedReference, measured only for a tag.
std::optional<double> kitFrameMilliseconds(const QStringList& features, Defaults& defaults);
std::optional<double> kitFrameMilliseconds(const QStringList& features, double reference);
// What the store says of an item too heavy for this computer: none up to
// 14 ms a frame, a milder text up to 28 ms, a sharper one above.
std::optional<QString> kitCostWarning(const QStringList& features, Defaults& defaults);
std::optional<QString> kitCostWarning(const QStringList& features, double reference);
// The labels of the special features a kit needs, in a fixed order.
QStringList kitFeatureLabels(const QStringList& features);

}  // namespace pellavo
