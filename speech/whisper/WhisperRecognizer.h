#pragma once
// Whisper as a live recogniser: a session keeps the sound of the utterance
// being spoken and decodes it again each time a little more has come, on a
// thread of its own (at a lower priority than the drawing, and while the
// drawing misses frame slots at the idle policy after waiting for its tick,
// so that on air the captions come later rather than frames never), with an
// encoder context of ten seconds, the shortest that keeps the words. Words
// two decodings in a row agree on, once enough sound followed them, settle
// and are reported as final results at once. Before that the newest
// decoding's words are shown as a passing guess that only ever grows, so
// a word the viewer read is taken back only where the settled words or the
// phrase's end say it otherwise. Settled up to a sentence's end,
// the sentence's sound leaves the window, which never grows past `longest`;
// where asked, the words shown before it are the text the next decodings
// go on from.
// When the speaker pauses the rest of the window settles into a final
// result and a new one begins; where the pause falls within a sentence,
// the phrase's last seconds stay in the window for a while, as what the
// rest of the sentence is heard after. The decoding made as the pause begins is the
// one that settles it, so the last words of a sentence wait for the pause
// alone, not for a decoding after it.

#include "speech/engine/SpeechRecognizer.h"
#include "speech/whisper/WhisperEngine.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class DrawingTicks;
class StudioTasks;
struct WhisperLiveMeasure;

class WhisperRecognizer final : public SpeechRecognizer {
 public:
  struct Config {
    std::shared_ptr<WhisperEngine> engine;
    // The folder of the prepared model; none while it is not ready. Asked
    // on the thread that opens sessions.
    std::function<std::optional<QString>()> folder;
    int threads = 1;         // the matrix products' threads of a session
    // Whether a session decodes with the model's 8-bit weights (the form
    // the user or the measurement chose); asked with the folder. None: never.
    std::function<bool()> eightBit;
    // Whether those 8-bit weights take a decoded token's products too, for
    // the language (two letters) a window is heard in; asked once a
    // language. None: never.
    std::function<bool(const QString& language)> eightBitDecoder;
    int leastContext = kLeastContext;  // encoder positions a window is encoded with at least
    // Seconds of new sound before the window is decoded again: with 0.6 the
    // decodings of whisper-small alone took three quarters of a core on two
    // cores while someone spoke, and a word waits for the sound after it anyway.
    double step = 0.8;
    double longest = 8.0;    // a window this long settles even without a pause
    double pause = 0.4;      // seconds of quiet after speech that settle a window
    // Seconds of quiet after speech at which the window is decoded ahead of
    // the pause: when the pause comes, that decoding is its final result.
    double ahead = 0.15;
    double heard = 0.8;      // seconds of sound after a word that settle it
    // Whether the newest decoding's words not settled yet are shown at once
    // as the line's passing guess (a volatile result), each once the model
    // heard `guessHeard` seconds of sound after it. A guess only grows the
    // guess before it: where a later decoding hears the words shown
    // otherwise, the guess stays as it was until its words settle (the
    // settled words take its place) or the phrase ends. Without it a word
    // waits for the decoding after the one that first heard it, beside a
    // recording a second or more.
    bool guesses = true;
    double guessHeard = 0.15;
    // The last characters of the words shown before a window, whose sound
    // left it, that the window is decoded going on from, once it gave words
    // of its own; 0: none. None by default: on the real broadcast set the
    // words going on from the last 2000 characters were as good or worse
    // (whisper-small English 13.8 % of words wrong against 12.6 %, Turkish
    // 38.0 % both, whisper-base English 22.8 % against 19.2 %, Turkish
    // 47.0 % against 44.0 %), the last 200 worse still (a loop: 28.7 %),
    // each for more of a core.
    int prompt = 0;
    // Whether a decoding of a window that holds settled words is given them
    // as the text it begins with, so that only the words after them are
    // decoded one token at a time: otherwise each decoding writes the
    // sentence so far again, and its cost grows with the sentence.
    bool settledPrefix = true;
    // Whether a phrase that ends in a pause within its sentence keeps its
    // last seconds of sound and words in the window, for the words after
    // the pause to be heard after them, while the pause is one a speaker
    // makes within a sentence; and whether a window cut for its length
    // within a sentence keeps its last settled words so.
    bool sentenceContext = true;
    // Decodes on the thread that feeds, within each feed, instead of on the
    // session's own thread: the windows a machine that keeps up with the
    // sound cuts, whatever the decoding costs here, as a measurement of
    // the live path needs them.
    bool decodeOnFeed = false;
    // The drawing a session's decoding gives way to while it misses frame
    // slots; the studio's when none is given.
    DrawingTicks* drawing = nullptr;
    // The long work whose quit cancels a decoding left on a thread of the
    // idle policy and waits for its end; the studio's when none is given.
    StudioTasks* tasks = nullptr;
    // Logs, for each result, where its delay went: the sound after its last
    // word the pass heard, the wait for the pass, the pass's encoding and
    // decoding, and the wait for the feed that took it.
    bool logPasses = false;
  };

  explicit WhisperRecognizer(Config config);

  // Any language the model knows, once the model is ready.
  bool hasModel(const QString& locale) const override;
  Result<std::unique_ptr<Session>> open(const QString& locale) const override;

  // The model of `folder`, loaded once for every session of the same folder.
  Result<std::shared_ptr<WhisperLoaded>> loaded(const QString& folder) const;
  const Config& config() const { return config_; }

  // Whether the live captions decode with the 8-bit weights of the model of
  // hub repository `repository` though its plain form was chosen: where the
  // real broadcast set showed its words as good as the float weights' live,
  // for a fraction of the cost.
  static bool eightBitLive(const QString& repository);

  // The options a window of `seconds` is decoded with; its encoder context
  // holds at least `leastContext` positions of 20 ms.
  static WhisperOptions windowOptions(const QString& locale, double seconds, int threads, int leastContext = kLeastContext);
  // Ten seconds: on the real broadcast set whisper-small's English word
  // errors grow from 10 % to 40 % with five seconds and to 59 % with two and a half.
  static constexpr int kLeastContext = 512;

  // Decodes a fixed few seconds as a live session does, a window growing by
  // `step` each time, with each model of `models` (repository, folder;
  // largest first) and measures the decoding's share of one core and the
  // median delay of a caption it gives (the sound that settles a word, the
  // wait for the next decoding and the decoding's own time); stops after
  // the first model that fits. Blocks.
  static WhisperLiveMeasure measure(WhisperEngine& engine, const std::vector<std::pair<QString, QString>>& models,
                                    const Config& config);

 private:
  Config config_;
  mutable std::mutex lock_;
  mutable QString loadedFolder_;
  mutable std::shared_ptr<WhisperLoaded> loaded_;
};

}  // namespace pellavo
