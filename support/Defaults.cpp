#include "support/Defaults.h"

#include "support/DefaultsFrozen.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/ProcessSwitches.h"
#include "support/CommandLine.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pellavo {

namespace {
// Process-wide: the settings store start-up reads before any model exists; the models are handed it.
Defaults* sharedInstance = nullptr;

// An advisory lock on a file beside the settings, held while one process
// merges and replaces them. Without the lock file (a read-only folder) the
// write goes ahead unlocked, as before.
class FileLock {
 public:
  explicit FileLock(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

// Never destroyed (threads may read settings until the very end), so pending
// changes are written at exit. Static destructors may already have run here:
// no logging, a failure goes to standard error.
void flushSharedAtExit() {
  if (sharedInstance) (void)sharedInstance->write(true);
}

Defaults& Defaults::shared() {
  static Defaults* instance = [] {
    TextLookupPause pause;
    sharedInstance = new Defaults(Paths::configDir() + QStringLiteral("/defaults.json"), CommandLine::process().arguments());
    // First used on a worker thread, it still lives on the main thread, whose event loop runs its write timer.
    if (auto* app = QCoreApplication::instance()) sharedInstance->moveToThread(app->thread());
    std::atexit(flushSharedAtExit);
    return sharedInstance;
  }();
  return *instance;
}

Defaults::Defaults(QString filePath, const QStringList& arguments, QObject* parent)
    : QObject(parent), path_(std::move(filePath)), arguments_(parseArgumentDomain(arguments)) {
  load();
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kWriteDelayMs);
  connect(timer_, &QTimer::timeout, this, [this] { (void)write(false); });
}

Defaults::~Defaults() { (void)write(false); }

void Defaults::load() {
  if (!QFileInfo::exists(path_)) return;
  auto doc = readJsonFile(path_);
  if (doc && doc->isObject()) {
    stored_ = doc->toObject();
    return;
  }
  // Never overwrite settings we could not read with defaults: keep the file for the user.
  auto aside = moveAside(path_);
  if (aside) {
    logLine(QStringLiteral("[ayarlar] okunamayan ayar dosyası kenara alındı: ") + *aside);
    return;
  }
  // It stays where it is, so nothing may be written over it in this run.
  keepFile_ = true;
  logLine(QStringLiteral("[ayarlar] okunamayan ayar dosyası kenara alınamadı, olduğu gibi bırakıldı; "
                         "bu oturumdaki ayar değişiklikleri kaydedilmeyecek: %1 (%2)")
              .arg(path_, aside.failure().detail));
}

namespace {

QJsonValue parsePlistValue(const QString& text) {
  const QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
    QJsonArray items;
    const QString inner = t.mid(1, t.size() - 2).trimmed();
    if (!inner.isEmpty()) {
      for (QString item : inner.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
          item = item.mid(1, item.size() - 2);
        items.append(item);
      }
    }
    return items;
  }
  if (t == QLatin1String("YES")) return true;
  if (t == QLatin1String("NO")) return false;
  if (auto json = decodeJson(t.toUtf8(), true); json && isFiniteJson(*json)) return *json;
  return text;
}

}  // namespace

QJsonObject Defaults::parseArgumentDomain(const QStringList& arguments) {
  QJsonObject out;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // "-key value"; "--flag" belongs to the command-line modes, and a lone
    // "-" or a negative number is a value, not a key.
    if (a.size() < 2 || a[0] != QLatin1Char('-') || a[1] == QLatin1Char('-') || a[1].isDigit()) continue;
    out.insert(a.mid(1), parsePlistValue(arguments[i + 1]));
    ++i;
  }
  return out;
}

QJsonValue Defaults::value(const QString& key) const {
  std::lock_guard guard(lock_);
  if (auto it = arguments_.constFind(key); it != arguments_.constEnd()) return it.value();
  if (auto it = stored_.constFind(key); it != stored_.constEnd()) return it.value();
  return QJsonValue(QJsonValue::Undefined);
}

std::optional<QString> Defaults::string(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<bool> Defaults::boolean(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

std::optional<double> Defaults::number(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isDouble()) return std::nullopt;
  return v.toDouble();
}

std::optional<int64_t> Defaults::integer(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.007199254740992e15) return std::nullopt;
  return static_cast<int64_t>(d);
}

std::optional<QStringList> Defaults::stringList(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) return std::nullopt;
    out << item.toString();
  }
  return out;
}

std::optional<QJsonObject> Defaults::object(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isObject()) return std::nullopt;
  return v.toObject();
}

std::optional<QJsonArray> Defaults::array(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isArray()) return std::nullopt;
  return v.toArray();
}

Result<void> Defaults::set(const QString& key, const QJsonValue& newValue) {
  if (!isFiniteJson(newValue))
    return makeFailure(localized("Ayar geçersiz bir sayı içeriyor"), QStringLiteral("nonfinite"), key);
  if (defaultsFrozen.load()) return success();
  {
    std::lock_guard guard(lock_);
    const bool removing = newValue.isUndefined() || newValue.isNull();
    const QJsonValue old = stored_.value(key);
    if (removing ? old.isUndefined() : old == newValue) return success();
    if (removing) stored_.remove(key);
    else stored_.insert(key, newValue);
    touched_.insert(key);
    dirty_ = true;
  }
  emit changed(key);
  scheduleWrite();
  return success();
}

void Defaults::scheduleWrite() {
  // Without an event loop for this object's thread (no application yet) no
  // timer can fire: write at once.
  if (!QAbstractEventDispatcher::instance(thread())) {
    (void)write(false);
    return;
  }
  if (QThread::currentThread() == thread()) startTimer();
  else QMetaObject::invokeMethod(this, [this] { startTimer(); }, Qt::QueuedConnection);
}

void Defaults::startTimer() {
  if (!quitHooked_) {
    if (auto* app = QCoreApplication::instance()) {
      connect(app, &QCoreApplication::aboutToQuit, this, [this] { (void)write(false); }, Qt::DirectConnection);
      quitHooked_ = true;
    }
  }
  // Started by the first change only: later changes ride along with it.
  if (!timer_->isActive()) timer_->start();
}

Result<void> Defaults::flush() { return write(false); }

int Defaults::writes() const {
  std::lock_guard guard(lock_);
  return writes_;
}

void Defaults::reload(const QString& key) {
  // The file as another process left it; a read under the writers' lock never
  // sees a half-applied merge.
  QJsonValue current(QJsonValue::Undefined);
  {
    std::lock_guard writer(writeLock_);
    FileLock fileLock(path_ + QStringLiteral(".lock"));
    auto doc = readJsonFile(path_);
    if (!doc || !doc->isObject()) return;
    current = doc->toObject().value(key);
  }
  {
    std::lock_guard guard(lock_);
    if (touched_.contains(key)) return;
    const QJsonValue old = stored_.value(key);
    if (old == current) return;
    if (current.isUndefined()) stored_.remove(key);
    else stored_.insert(key, current);
  }
  emit changed(key);
}

Result<void> Defaults::write(bool quiet) {
  // Writers take turns so that the file never goes back to an older snapshot;
  // readers only ever wait for the short copy under lock_.
  std::lock_guard writer(writeLock_);
  // Demonstration and check runs keep what they change for themselves.
  if (suppressSaves()) return success();
  QJsonObject snapshot;
  QSet<QString> touched;
  {
    std::lock_guard guard(lock_);
    if (!dirty_) return success();
    dirty_ = false;
    snapshot = stored_;
    touched = std::exchange(touched_, {});
  }
  auto retryLater = [&] {
    std::lock_guard guard(lock_);
    dirty_ = true;  // tried again at the next change, flush or quit
    touched_.unite(touched);
  };
  if (keepFile_) {
    if (!keptLogged_ && !quiet)
      logLine(QStringLiteral("[ayarlar] ayarlar kaydedilmedi: okunamayan dosya olduğu gibi duruyor: ") + path_);
    keptLogged_ = true;
    return makeFailure(localized("Ayarlar kaydedilemedi"), QStringLiteral("kept"), path_);
  }
  Result<void> written = success();
  {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    FileLock fileLock(path_ + QStringLiteral(".lock"));
    // What other processes wrote stays; only this process's own changes go on top.
    QJsonObject merged = snapshot;
    if (QFileInfo::exists(path_)) {
      if (auto doc = readJsonFile(path_); doc && doc->isObject()) {
        merged = doc->toObject();
        for (const QString& key : touched) {
          if (snapshot.contains(key)) merged.insert(key, snapshot.value(key));
          else merged.remove(key);
        }
      }
    }
    written = writeJsonFile(path_, merged);
  }
  if (written) {
    std::lock_guard guard(lock_);
    ++writes_;
    return written;
  }
  retryLater();
  const QString line = QStringLiteral("[ayarlar] ayarlar yazılamadı: ") + written.failure().detail;
  if (quiet) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  else logLine(line);
  return written;
}

}  // namespace pellavo
