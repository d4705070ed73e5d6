#pragma once
// A live translator between two languages (two-letter codes). The captions
// ask it whether a pair can be translated here and then hand it one settled
// chunk at a time.

#include "speech/captions/CaptionSound.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace pellavo {

class Translator {
 public:
  enum class Status { installed, supported, unsupported };
  virtual ~Translator() = default;
  virtual Status status(const QString& from, const QString& to) const = 0;
  // What to install for a pair that is only supported; empty when unknown.
  virtual QString package(const QString& /*from*/, const QString& /*to*/) const { return {}; }
  // The languages (two-letter codes) `from` can be translated into here, now
  // or once something is installed: what the target menu offers.
  virtual QStringList targets(const QString& /*from*/) const { return {}; }
  // For a pair among the targets that is not offered here, the sentence
  // that says why; empty for a pair that simply does not exist.
  virtual QString reason(const QString& /*from*/, const QString& /*to*/) const { return {}; }
  // Reads, off the interface's thread, what the questions above are answered
  // from; done at once when what was read is still fresh.
  virtual QCoro::Task<> refresh() { co_return; }
  // Translates one chunk: its text, and where it was spoken (invalid when
  // unknown) for a translator that listens to the sound instead.
  virtual QCoro::Task<Result<QString>> translate(QString from, QString to, QString text, CaptionSpan spoken) = 0;
  // Whether it translates the chunk's sound rather than its words, and so
  // cannot take a chunk without sound (the caption demo's).
  virtual bool hearsSound() const { return false; }

  // This system's translator: Apertium's installed pairs.
  static std::shared_ptr<Translator> system();
};

QString toString(Translator::Status status);
// A chunk that could not be translated: the user's sentence, with `detail` for the log.
Failure translationFailure(const QString& detail);

}  // namespace pellavo
