#pragma once
// The texts and step marks of the speech-model set-up view, apart from its
// widgets so that each can be checked on its own.

#include "speech/whisper/WhisperModel.h"

#include <QString>

namespace pellavo::shorts {

enum class WhisperStepMark { pending, active, done, failed };

// Downloading, preparing or verifying.
bool whisperWorking(WhisperModel::Phase phase);
// A fraction clamped to 0…1; one that is not 0 or more counts as 0.
double clampedFraction(double fraction);
// The coloured line under the heading; `size` is the download's size for the user.
QString whisperStatusText(const WhisperModel::State& state, const WhisperModel::Detail& detail, const QString& size);
// The mark of step 0 (download), 1 (prepare) or 2 (try); a failure marks the step that failed.
WhisperStepMark whisperStepMark(int step, WhisperModel::Phase phase, const WhisperModel::Detail& detail);
// "312 / 626 MB · 8.5 MB/sn · ~0:37 kaldı · deneme 2/3", of the download's whole size.
QString downloadFigures(const WhisperModel::Detail& detail);
// What the model's compiler is doing, or that nothing has been seen for `idle` seconds.
QString compileActivityText(const WhisperModel::Detail& detail, double idle);
// "1.0 GB" from 1024 MB on, "1024 MB" below.
QString formatMemory(double megabytes);

}  // namespace pellavo::shorts
