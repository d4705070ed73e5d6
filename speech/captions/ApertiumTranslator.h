#pragma once
// The translator of this system: Apertium's installed language pairs, run as
// the `apertium` program one chunk at a time. A pair whose Debian package
// exists but is not installed is "supported", and names that package. The
// lists of installed pairs and of packages are read by the listing programs
// on a thread of their own; every question is answered from what they last
// gave, so that nothing on the interface's thread waits for a program.

#include "speech/captions/Translator.h"

#include <QFuture>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <mutex>
#include <optional>

namespace pellavo {

class ApertiumTranslator final : public Translator {
 public:
  // The programs asked: Apertium itself and the package cache's lister.
  explicit ApertiumTranslator(QString apertium = QStringLiteral("apertium"),
                              QString packages = QStringLiteral("apt-cache"));
  ~ApertiumTranslator() override;

  Status status(const QString& from, const QString& to) const override;
  QString package(const QString& from, const QString& to) const override;
  QStringList targets(const QString& from) const override;
  QCoro::Task<> refresh() override;
  QCoro::Task<Result<QString>> translate(QString from, QString to, QString text, CaptionSpan) override;

  // The installed mode that translates `from` into `to` ("eng-spa"); none
  // without one, or before the first listing was read.
  std::optional<QString> mode(const QString& from, const QString& to) const;
  // Reads the listings and waits for them; for callers off the main thread.
  void refreshNow();

 private:
  bool fresh() const;
  // Runs the listing programs and keeps what they gave; any thread.
  void read() const;
  // Starts a reading unless one is under way; main thread.
  QFuture<void> startReading() const;

  QString apertium_;
  QString packages_;
  mutable std::mutex lock_;
  // The listings are a cache of the system's state, read from const questions too.
  mutable QStringList modes_;
  mutable std::optional<QStringList> known_;
  mutable std::chrono::steady_clock::time_point modesRead_{};
  mutable QThreadPool pool_;
  mutable QFuture<void> reading_;
};

}  // namespace pellavo
