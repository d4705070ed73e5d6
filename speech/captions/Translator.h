#pragma once
// A live translator between two languages (two-letter codes). The captions
// ask it whether a pair can be translated here and then hand it one settled
// chunk at a time.

#include "support/Result.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace pellavo {

class Translator {
 public:
  enum class Status { installed, supported, unsupported };
  virtual ~Translator() = default;
  virtual Status status(const QString& from, const QString& to) const = 0;
  // What to install for a pair that is only supported; empty when unknown.
  virtual QString package(const QString& /*from*/, const QString& /*to*/) const { return {}; }
  // Translates with the pair of the last status() that answered installed.
  virtual QCoro::Task<Result<QString>> translate(QString from, QString to, QString text) = 0;

  // This system's translator: Apertium's installed pairs.
  static std::shared_ptr<Translator> system();
};

QString toString(Translator::Status status);

}  // namespace pellavo
