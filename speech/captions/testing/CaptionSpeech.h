#pragma once
// Spoken fixtures for the captions' tests on the real recogniser: sentences
// spoken by espeak-ng, played into the caption ring at a microphone's pace,
// and the speech model manager's marker saying a model folder is ready.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pellavo {
class Captions;
class Defaults;
class WhisperModel;
}  // namespace pellavo

namespace pellavo::test {

// espeak-ng's voice `voice` ("tr", "en") at 16 kHz, sentence by sentence
// with a second of quiet after each; empty when espeak-ng gave no sound.
std::vector<float> spokenSentences(const QStringList& sentences, const QString& voice, const QString& folder);

// Plays 16 kHz sound into the controller's ring as 48 kHz stereo, after the
// recogniser has read three times from it, its first second at once and then
// 50 ms at a time, three seconds ahead of the recogniser, which takes it at
// the sound's own pace. Returns once all of it is written.
void playIntoRing(Captions& captions, const std::vector<float>& speech);
// Waits until the recogniser, decoding as it reads, has taken in all the
// sound played into the ring and its results for it are in the caption feed:
// false when `seconds` run out first for one read of the ring or for the
// results of the last one. By default the test's own limit: on a loaded
// machine a niced decoding may take long over a window, and the results
// must come.
bool heardToTheEnd(Captions& captions, double seconds = 0);

// The Whisper model of `modelFolder` counts as downloaded, prepared and
// tested for a manager over `defaults` and `supportFolder`, as the model
// `variant` (a test may give the tiny model's files another model's name,
// where what it tests is the road and not the model's quality).
void markWhisperReady(const QString& modelFolder, Defaults& defaults, const QString& supportFolder,
                      const QString& variant = QStringLiteral("openai/whisper-tiny"));
// A manager of the studio's engine over that ready model.
std::unique_ptr<WhisperModel> readyWhisperModel(const QString& modelFolder, Defaults& defaults,
                                                const QString& supportFolder,
                                                const QString& variant = QStringLiteral("openai/whisper-tiny"));

}  // namespace pellavo::test
