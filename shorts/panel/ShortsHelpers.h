#pragma once
// The small functions of the shorts feature that the panel and the engine
// share: the minutes-and-seconds text, the transcription step's note, the
// words captions keep in their case, the text said in a range, candidate
// kind labels, the speech model's state colour, two stable sorts, progress
// over several files and the AI choice of an engine.

#include "agent/core/AIModels.h"
#include "shorts/finder/ShortAI.h"
#include "shorts/finder/ShortFinder.h"
#include "shorts/making/ShortWriters.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperModel.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::shorts {

class ShortsCenter;

// "m:ss" of the seconds truncated toward zero; minutes are not limited (7265 → "121:05").
// Not finite or negative counts as 0.
QString formatMinutesSeconds(double seconds);

// Writes the transcription step's note: the word count and how long it took,
// or that the words came from an earlier run when it took under 1.5 s.
void noteTranscribed(ShortsCenter& center, const std::vector<SilenceCut::Span>& words, bool whisperInUse);

// keepCaseWords, which the panel shares with the writers, is theirs (shorts/making/ShortWriters.h).

// The words said between a − 0.1 s and b + 0.2 s, joined and corrected; none without words there.
std::optional<QString> saidText(const ShortsCenter& center, double a, double b);

// The label of a candidate kind ("funny" → "Komik"); exact match, none for others.
std::optional<QString> candidateKindLabel(const QString& kind);

// The speech model's state colour.
QColor whisperStateColor(const WhisperModel::State& state, bool dark);
// The green that reads on both schemes, and the platform's orange.
QColor adaptiveGreen(bool dark);
QColor standardOrange(bool dark);
// The orange of a warning's words: the marks' orange reads at 2:1 on the light
// panel, this one at 4.5:1 on both.
QColor warningTextOrange(bool dark);

void sortSpansByStart(std::vector<SilenceCut::Span>& spans);
void sortCandidatesByScore(std::vector<ShortFinder::Candidate>& candidates);

// Progress of item `index` of `count` reported on the whole: (f + index) / count.
std::function<void(double)> scaledProgress(int index, int count, std::function<void(double)> outer);

// The model and effort chosen for an engine in the shorts choices; empty for the device or without them.
AIModels::Choice shortsAIChoice(const AIChoiceStore* store, ShortEngine engine);

// The result whose id is `selected`, else the first; none without results.
const ShortFinder::Candidate* selectedCandidate(const ShortsCenter& center);

// "Claude", "ChatGPT" or empty for the device.
QString shortsEngineName(ShortEngine engine);

}  // namespace pellavo::shorts
