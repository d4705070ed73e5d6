#pragma once
// Drives every running animation under `root` to its last frame, so a test
// sees a motion's end state without waiting for the clock.

#include <QAbstractAnimation>
#include <QImage>
#include <QObject>
#include <QVariantAnimation>

namespace pellavo::test {

// Returns how many were running.
inline int settleMotions(QObject* root) {
  int running = 0;
  // Finishing one can start another (a fade after a spring), so go round until none runs.
  for (int round = 0; round < 8; ++round) {
    int now = 0;
    for (auto* motion : root->findChildren<QVariantAnimation*>())
      if (motion->state() == QAbstractAnimation::Running) {
        // A motion run backwards ends at its start.
        motion->setCurrentTime(motion->direction() == QAbstractAnimation::Forward ? motion->duration() : 0);
        ++now;
      }
    running += now;
    if (now == 0) break;
  }
  return running;
}

// Puts every running animation under `root` at `fraction` of its run (a
// spring is near its end by half), so a test can see a motion in between
// its ends. Returns how many were running.
inline int halfwayMotions(QObject* root, double fraction = 0.5) {
  int running = 0;
  for (auto* motion : root->findChildren<QVariantAnimation*>())
    if (motion->state() == QAbstractAnimation::Running) {
      motion->setCurrentTime(int(motion->duration() * fraction));
      ++running;
    }
  return running;
}

// Keeps a picture of a motion halfway for the eye when PELLAVO_SNAPSHOTS names a folder.
inline void keepForEye(const QImage& image, const char* name) {
  if (!qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) return;
  image.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

}  // namespace pellavo::test
