#include "speech/captions/ApertiumTranslator.h"

#include "support/Localized.h"

#include <QCoroFuture>
#include <QCoroProcess>
#include <QLocale>
#include <QProcess>
#include <QPromise>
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

// The language of an Apertium code ("eng", "en", "eng_US"), as two letters where it has them.
QString twoLetters(const QString& code) {
  const QString bare = code.section(u'_', 0, 0).toLower();
  const QLocale::Language language = QLocale::codeToLanguage(bare, QLocale::AnyLanguageCode);
  if (language == QLocale::AnyLanguage || language == QLocale::C) return {};
  const QString two = QLocale::languageToCode(language, QLocale::ISO639Part1);
  return two.isEmpty() ? QLocale::languageToCode(language, QLocale::ISO639Part3) : two;
}

// The two languages of an installed mode ("eng-spa") or of a pair's package
// name without its prefix ("en-es"); none for anything else (tools, variants
// such as "spa-cat-morph", monolingual data).
std::optional<std::pair<QString, QString>> pairOf(const QString& name) {
  const QStringList parts = name.split(u'-');
  if (parts.size() != 2) return std::nullopt;
  const QString a = twoLetters(parts[0]), b = twoLetters(parts[1]);
  if (a.isEmpty() || b.isEmpty() || a == b) return std::nullopt;
  return std::pair{a, b};
}

}  // namespace

ApertiumTranslator::ApertiumTranslator(QString apertium, QString packages)
    : apertium_(std::move(apertium)), packages_(std::move(packages)) {
  pool_.setMaxThreadCount(1);
}

ApertiumTranslator::~ApertiumTranslator() { pool_.waitForDone(); }

bool ApertiumTranslator::fresh() const {
  std::lock_guard guard(lock_);
  return modesRead_ != std::chrono::steady_clock::time_point{} &&
         std::chrono::steady_clock::now() - modesRead_ <= kModesLifetime && known_;
}

void ApertiumTranslator::refreshNow() { read(); }

void ApertiumTranslator::read() const {
  QStringList modes = listed(apertium_, {u"-l"_s});
  std::optional<QStringList> known;
  {
    std::lock_guard guard(lock_);
    known = known_;
  }
  // The package cache changes only with the system's updates: read once.
  if (!known) known = listed(packages_, {u"pkgnames"_s, u"apertium-"_s});
  std::lock_guard guard(lock_);
  modes_ = std::move(modes);
  known_ = std::move(known);
  modesRead_ = std::chrono::steady_clock::now();
}

QFuture<void> ApertiumTranslator::startReading() const {
  if (!reading_.isValid() || reading_.isFinished()) {
    auto promise = std::make_shared<QPromise<void>>();
    reading_ = promise->future();
    promise->start();
    pool_.start([this, promise] {
      read();
      promise->finish();
    });
  }
  return reading_;
}

QCoro::Task<> ApertiumTranslator::refresh() {
  if (fresh()) co_return;
  co_await startReading();
}

std::optional<QString> ApertiumTranslator::mode(const QString& from, const QString& to) const {
  // A pair installed while the studio runs is found at the next reading,
  // which a look past the listing's lifetime starts.
  if (!fresh()) startReading();
  QStringList modes;
  {
    std::lock_guard guard(lock_);
    modes = modes_;
  }
  for (const QString& f : codesOf(from))
    for (const QString& t : codesOf(to))
      if (modes.contains(f + u'-' + t)) return f + u'-' + t;
  return std::nullopt;
}

QString ApertiumTranslator::package(const QString& from, const QString& to) const {
  QStringList known;
  {
    std::lock_guard guard(lock_);
    known = known_.value_or(QStringList{});
  }
  // A pair's package holds both directions, written either way round.
  for (const QString& f : codesOf(from))
    for (const QString& t : codesOf(to))
      for (const QString& name : {u"apertium-"_s + f + u'-' + t, u"apertium-"_s + t + u'-' + f})
        if (known.contains(name)) return name;
  return {};
}

QStringList ApertiumTranslator::targets(const QString& from) const {
  QStringList modes, known;
  {
    std::lock_guard guard(lock_);
    modes = modes_;
    known = known_.value_or(QStringList{});
  }
  const QString source = twoLetters(from);
  QStringList out;
  for (const QString& m : modes)
    if (const auto pair = pairOf(m); pair && pair->first == source && !out.contains(pair->second)) out << pair->second;
  for (const QString& name : known) {
    if (!name.startsWith(u"apertium-"_s)) continue;
    const auto pair = pairOf(name.mid(9));
    if (!pair) continue;
    // A package holds both directions.
    const QString other = pair->first == source ? pair->second : pair->second == source ? pair->first : QString();
    if (!other.isEmpty() && !out.contains(other)) out << other;
  }
  return out;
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
