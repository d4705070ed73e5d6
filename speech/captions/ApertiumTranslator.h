#pragma once
// The translator of this system: Apertium's installed language pairs, run as
// the `apertium` program one chunk at a time. A pair whose Debian package
// exists but is not installed is "supported", and names that package.

#include "speech/captions/Translator.h"

#include <QStringList>

#include <chrono>
#include <mutex>
#include <optional>

namespace pellavo {

class ApertiumTranslator final : public Translator {
 public:
  // The programs asked: Apertium itself and the package cache's lister.
  explicit ApertiumTranslator(QString apertium = QStringLiteral("apertium"),
                              QString packages = QStringLiteral("apt-cache"));

  Status status(const QString& from, const QString& to) const override;
  QString package(const QString& from, const QString& to) const override;
  QCoro::Task<Result<QString>> translate(QString from, QString to, QString text, CaptionSpan) override;

  // The installed mode that translates `from` into `to` ("eng-spa"); none without one.
  std::optional<QString> mode(const QString& from, const QString& to) const;

 private:
  QStringList installedModes() const;
  QStringList knownPackages() const;

  QString apertium_;
  QString packages_;
  mutable std::mutex lock_;
  mutable QStringList modes_;
  mutable std::chrono::steady_clock::time_point modesRead_{};
  mutable std::optional<QStringList> known_;
};

}  // namespace pellavo
