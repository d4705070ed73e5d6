#include "speech/captions/ApertiumTranslator.h"

#include "support/Localized.h"

#include <QCoroProcess>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {

// A pair is looked up again after this long, so that a package installed
// while the studio runs is found.
constexpr auto kModesLifetime = std::chrono::seconds(20);
constexpr int kListMs = 3000;
constexpr int kTranslateMs = 15000;

// The codes a language goes by in Apertium's names: two letters ("en") and three ("eng").
QStringList codesOf(const QString& twoLetters) {
  QStringList codes{twoLetters.toLower()};
  const QLocale::Language language = QLocale::codeToLanguage(twoLetters, QLocale::ISO639Part1);
  if (language != QLocale::AnyLanguage) {
    const QString three = QLocale::languageToCode(language, QLocale::ISO639Part3);
    if (!three.isEmpty() && !codes.contains(three)) codes << three;
  }
  return codes;
}

// One line a name out of a listing program; nothing when it cannot run.
QStringList listed(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments, QIODevice::ReadOnly);
  if (!process.waitForStarted(kListMs) || !process.waitForFinished(kListMs) ||
      process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(kListMs);
    return {};
  }
  QStringList names;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    const QString name = QString::fromUtf8(line).trimmed();
    if (!name.isEmpty()) names << name;
  }
  return names;
}

}  // namespace

ApertiumTranslator::ApertiumTranslator(QString apertium, QString packages)
    : apertium_(std::move(apertium)), packages_(std::move(packages)) {}

QStringList ApertiumTranslator::installedModes() const {
  std::lock_guard guard(lock_);
  const auto now = std::chrono::steady_clock::now();
  if (modesRead_ == std::chrono::steady_clock::time_point{} || now - modesRead_ > kModesLifetime) {
    modes_ = listed(apertium_, {u"-l"_s});
    modesRead_ = now;
  }
  return modes_;
}

QStringList ApertiumTranslator::knownPackages() const {
  std::lock_guard guard(lock_);
  if (!known_) known_ = listed(packages_, {u"pkgnames"_s, u"apertium-"_s});
  return *known_;
}

std::optional<QString> ApertiumTranslator::mode(const QString& from, const QString& to) const {
  const QStringList modes = installedModes();
  for (const QString& f : codesOf(from))
    for (const QString& t : codesOf(to))
      if (modes.contains(f + u'-' + t)) return f + u'-' + t;
  return std::nullopt;
}

QString ApertiumTranslator::package(const QString& from, const QString& to) const {
  const QStringList known = knownPackages();
  // A pair's package holds both directions, written either way round.
  for (const QString& f : codesOf(from))
    for (const QString& t : codesOf(to))
      for (const QString& name : {u"apertium-"_s + f + u'-' + t, u"apertium-"_s + t + u'-' + f})
        if (known.contains(name)) return name;
  return {};
}

Translator::Status ApertiumTranslator::status(const QString& from, const QString& to) const {
  if (mode(from, to)) return Status::installed;
  return package(from, to).isEmpty() ? Status::unsupported : Status::supported;
}

QCoro::Task<Result<QString>> ApertiumTranslator::translate(QString from, QString to, QString text, CaptionSpan) {
  const std::optional<QString> pair = mode(from, to);
  if (!pair) co_return translationFailure(from + u" → "_s + to + u": no installed pair"_s);
  QProcess process;
  // The caption text goes in on standard input only; -u leaves unknown words unmarked.
  co_await qCoro(process).start(apertium_, {u"-u"_s, *pair});
  if (process.state() != QProcess::Running) co_return translationFailure(process.errorString());
  process.write(text.toUtf8() + '\n');
  process.closeWriteChannel();
  const bool finished = co_await qCoro(process).waitForFinished(std::chrono::milliseconds(kTranslateMs));
  if (!finished) {
    process.kill();
    co_await qCoro(process).waitForFinished(std::chrono::milliseconds(kListMs));
    co_return translationFailure(u"apertium did not answer in time"_s);
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    co_return translationFailure(QString::fromUtf8(process.readAllStandardError()).trimmed());
  const QString out = QString::fromUtf8(process.readAllStandardOutput()).simplified();
  if (out.isEmpty()) co_return translationFailure(u"apertium gave no text"_s);
  co_return out;
}

}  // namespace pellavo
