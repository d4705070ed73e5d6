#pragma once
// A speech recogniser the speech tools and live captions share: it says which
// languages it has a model for and opens sessions that take 16 kHz mono sound
// and give back texts with word times.

#include "support/Result.h"

#include <QString>

#include <memory>
#include <vector>

namespace pellavo {

struct RecognizedWord {
  QString text;
  double start = 0;  // seconds from the start of the session's sound
  double end = 0;
  bool operator==(const RecognizedWord&) const = default;
};

struct RecognitionResult {
  QString text;
  bool final = false;  // a final result ends an utterance; a volatile one is the guess so far
  std::vector<RecognizedWord> words;
  QString language;  // two letters, when the recogniser told the language itself
};

class SpeechRecognizer {
 public:
  class Session {
   public:
    virtual ~Session() = default;
    // Feeds 16 kHz mono samples; results that became known are appended.
    virtual Result<void> feed(const float* samples, size_t count, std::vector<RecognitionResult>& out) = 0;
    // Ends the sound; the last utterance's final result is appended.
    virtual Result<void> finish(std::vector<RecognitionResult>& out) = 0;
    // Whether the results the last feed appended hold all that the sound fed
    // before it gave: false while a session that decodes on a thread of its
    // own still works behind the sound.
    virtual bool caughtUp() const { return true; }
    // After finish: takes new sound as a newly opened session would, times
    // from its start and its level learnt afresh, without loading the model
    // again. False when this session cannot; open another one then.
    virtual bool restart() { return false; }
  };

  virtual ~SpeechRecognizer() = default;
  virtual bool hasModel(const QString& locale) const = 0;
  virtual Result<std::unique_ptr<Session>> open(const QString& locale) const = 0;

  // The recogniser of this system (pocketsphinx with its US English model).
  static const SpeechRecognizer& system();
};

// The name of a spoken language ("tr_TR": "Türkçe") in the interface
// language; the code itself for a language the studio has no name for.
QString spokenLanguageName(const QString& locale);

// A recogniser's failure: the user's sentence, with `detail` for the log.
Failure recognizerFailure(const QString& detail);

}  // namespace pellavo
