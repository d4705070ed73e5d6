#pragma once
// The studio's standard motions for the stage's files that also see the scene
// model (whose own `Motion`, a layer's movement, shares the look's name).

#include <QByteArray>

#include <functional>

class QObject;

namespace pellavo::stage {

enum class Spring { snappy, smooth, quick };

// Runs `step` from `from` to `to` along the motion, owned by `owner` (a new
// run of the same key replaces the old). With motion off (tests, reduce
// motion) it calls `step(to)` at once.
void animateValue(QObject* owner, const QByteArray& key, double from, double to, Spring spring,
                  std::function<void(double)> step);
// The same along an ease-out curve of `seconds`.
void animateEaseOut(QObject* owner, const QByteArray& key, double from, double to, double seconds,
                    std::function<void(double)> step);
// Whether motions jump to their end.
bool motionOff();

}  // namespace pellavo::stage
