#include "platform/keychain/Keychain.h"

#include "platform/SerialQueue.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QHash>
#include <QStringDecoder>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// The Secret Service may put up an unlock prompt; wait for the person, but not forever.
constexpr auto kJobTimeout = std::chrono::seconds(60);
// An unlocked store answers well within this; longer means a prompt is up.
constexpr auto kPromptLikely = std::chrono::seconds(1);

const QString kSecretServiceName = QStringLiteral("org.freedesktop.secrets");

// Stands in for the keychain when it is off, and holds the secrets for the
// run when the session has no Secret Service. Nothing here outlives the process.
class MemoryKeychain {
 public:
  std::optional<QString> read(const QString& key) {
    std::lock_guard guard(lock_);
    const auto it = items_.constFind(key);
    if (it == items_.constEnd()) return std::nullopt;
    return *it;
  }

  void write(const std::optional<QString>& text, const QString& key) {
    std::lock_guard guard(lock_);
    if (text && !text->isEmpty()) {
      items_.insert(key, *text);
    } else {
      items_.remove(key);
    }
  }

 private:
  std::mutex lock_;
  QHash<QString, QString> items_;
};

// Process-wide: the keychain library's backend, its lock and its in-memory stand-in, outliving the exit.
MemoryKeychain& memoryKeychain() {
  static MemoryKeychain memory;
  return memory;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

struct JobOutcome {
  QKeychain::Error error = QKeychain::OtherError;
  QString errorText;
  QByteArray data;
};

// The keychain library's jobs are asynchronous and answer through the event
// loop of the thread they belong to (the Secret Service replies arrive on that
// thread's GLib context). They all live on this one thread with its own event
// loop, and a caller on any thread waits for its job there.
class KeychainThread {
 public:
  // Lives until the process ends: a job may still be finishing at exit.
  // Process-wide: for the same reason as above.
  static KeychainThread& shared() {
    static KeychainThread* thread = new KeychainThread;
    return *thread;
  }

  // None when the job did not finish in time. A job still unanswered after a
  // moment is most likely behind the store's unlock prompt: `waiting` is then
  // logged once, so that whoever looks at the log knows what the studio waits for.
  std::optional<JobOutcome> run(std::function<QKeychain::Job*()> makeJob, const QString& waiting = {}) {
    auto done = std::make_shared<std::promise<JobOutcome>>();
    std::future<JobOutcome> outcome = done->get_future();
    QMetaObject::invokeMethod(
        &context_,
        [makeJob = std::move(makeJob), done] {
          QKeychain::Job* job = makeJob();
          job->setAutoDelete(true);
          job->setInsecureFallback(false);  // never a plain file
          QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job* finished) {
            JobOutcome result{finished->error(), finished->errorString(), {}};
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) result.data = read->binaryData();
            done->set_value(std::move(result));
          });
          job->start();
        },
        Qt::QueuedConnection);
    if (outcome.wait_for(kPromptLikely) != std::future_status::ready) {
      if (!waiting.isEmpty()) logLine(waiting);
      if (outcome.wait_for(kJobTimeout - kPromptLikely) != std::future_status::ready) return std::nullopt;
    }
    return outcome.get();
  }

 private:
  KeychainThread() {
    thread_.setObjectName(QStringLiteral("keychain"));
    thread_.start();
    context_.moveToThread(&thread_);
  }

  QThread thread_;
  QObject context_;
};

bool secretServiceRegistered(QString* why) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    *why = bus.lastError().message();
    if (why->isEmpty()) *why = QStringLiteral("oturum veri yolu yok");
    return false;
  }
  QDBusConnectionInterface* names = bus.interface();
  if (names && names->isServiceRegistered(kSecretServiceName).value()) return true;
  *why = kSecretServiceName + QStringLiteral(" veri yolunda yok");
  return false;
}

// Whether the session offers a Secret Service at all (running, or started on demand).
bool secretServiceOffered(QString* why) {
  if (secretServiceRegistered(why)) return true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kSecretServiceName);
}

// The keychain in use, or the memory for the run once the session turned out
// to have no Secret Service.
class SecretStore {
 public:
  static SecretStore& shared() {
    static SecretStore store;
    return store;
  }

  Result<std::optional<QString>> lookup(const QString& key) {
    std::lock_guard guard(callLock_);
    if (!keychainAvailable()) return memoryKeychain().read(key);
    const auto outcome = KeychainThread::shared().run([key] {
      auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeychainService));
      job->setKey(key);
      return job;
    }, QStringLiteral("[anahtarlık] \"%1\" okunmak için anahtarlığın açılması bekleniyor").arg(key));
    if (!outcome)
      return makeFailure(localized("Anahtarlık yanıt vermedi"), QStringLiteral("timeout"));
    if (outcome->error == QKeychain::NoError) return strictUtf8(outcome->data);
    if (outcome->error == QKeychain::EntryNotFound) return std::optional<QString>();
    if (serviceMissing(*outcome)) return memoryKeychain().read(key);
    return makeFailure(localized("Anahtarlığa erişilemedi"), QStringLiteral("keychain"), outcome->errorText);
  }

  Result<void> write(const std::optional<QString>& text, const QString& key) {
    std::lock_guard guard(callLock_);
    if (!keychainAvailable()) {
      memoryKeychain().write(text, key);
      return success();
    }
    const bool remove = !text || text->isEmpty();
    // A write replaces the item in one step: a crash cannot fall between a
    // delete and an add and lose a rotating refresh token.
    const auto outcome = KeychainThread::shared().run([key, value = text.value_or(QString()), remove]() -> QKeychain::Job* {
      if (remove) {
        auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kKeychainService));
        job->setKey(key);
        return job;
      }
      auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kKeychainService));
      job->setKey(key);
      job->setTextData(value);
      return job;
    }, QStringLiteral("[anahtarlık] \"%1\" yazılmak için anahtarlığın açılması bekleniyor").arg(key));
    if (outcome && (outcome->error == QKeychain::NoError || (remove && outcome->error == QKeychain::EntryNotFound)))
      return success();
    if (outcome && serviceMissing(*outcome)) {
      memoryKeychain().write(text, key);
      return success();
    }
    const QString detail = outcome ? outcome->errorText : QStringLiteral("zaman aşımı");
    logLine(QStringLiteral("[anahtarlık] \"%1\" anahtarlığa yazılamadı: %2").arg(key, detail));
    if (!outcome) return makeFailure(localized("Anahtarlık yanıt vermedi"), QStringLiteral("timeout"), detail);
    return makeFailure(localized("Anahtarlığa erişilemedi"), QStringLiteral("keychain"), detail);
  }

 private:
  // Held for a whole keychain call: calls run one at a time (the library runs
  // its jobs one by one anyway), so two writes of a key end in call order and
  // the switch to memory happens once.
  std::mutex callLock_;
  bool checked_ = false;
  bool memoryForRun_ = false;

  bool keychainAvailable() {
    if (!checked_) {
      checked_ = true;
      QString why;
      if (!secretServiceOffered(&why)) useMemoryForRun(why);
    }
    return !memoryForRun_;
  }

  // A job failed because the service is gone (or never started on demand).
  bool serviceMissing(const JobOutcome& outcome) {
    if (outcome.error != QKeychain::NoBackendAvailable && outcome.error != QKeychain::OtherError) return false;
    QString why;
    if (outcome.error == QKeychain::OtherError && secretServiceRegistered(&why)) return false;
    useMemoryForRun(outcome.errorText);
    return true;
  }

  void useMemoryForRun(const QString& why) {
    if (memoryForRun_) return;
    memoryForRun_ = true;
    logLine(QStringLiteral("[anahtarlık] Gizli Servis yok (%1); gizli bilgiler bu çalışma boyunca yalnızca bellekte")
                .arg(why));
  }
};

}  // namespace

namespace {
// Process-wide: for the same reason as above.
std::atomic<bool>& keptInMemory() {
  static std::atomic<bool> kept{false};
  return kept;
}
}  // namespace

bool keychainIsOff() {
  static const bool off = qgetenv("PELLAVO_KEYCHAIN") == "off";
  return off || keptInMemory().load();
}

void keychainKeepInMemory() { keptInMemory().store(true); }

namespace {

// Process-wide: for the same reason as above.
std::mutex& backendLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
// Process-wide: for the same reason as above.
std::shared_ptr<KeychainBackend>& backendSlot() {
  static auto* slot = new std::shared_ptr<KeychainBackend>;
  return *slot;
}
std::shared_ptr<KeychainBackend> installedBackend() {
  std::lock_guard guard(backendLock());
  return backendSlot();
}

// Secrets the keychain refused in this run: kept here, read before the keychain.
class RefusedSecrets {
 public:
  static RefusedSecrets& shared() {
    static RefusedSecrets* refused = new RefusedSecrets;
    return *refused;
  }
  void keep(const QString& key, const std::optional<QString>& text) {
    std::lock_guard guard(lock_);
    items_.insert(key, text);
  }
  void forget(const QString& key) {
    std::lock_guard guard(lock_);
    items_.remove(key);
  }
  // Outer none: not refused; inner none: a refused removal.
  std::optional<std::optional<QString>> find(const QString& key) {
    std::lock_guard guard(lock_);
    const auto it = items_.constFind(key);
    if (it == items_.constEnd()) return std::nullopt;
    return *it;
  }

 private:
  std::mutex lock_;
  QHash<QString, std::optional<QString>> items_;
};

// One thread for writes that callers do not wait for; never destroyed, as a
// write may still be waiting on a prompt when the process ends.
class BackgroundWrites {
 public:
  static BackgroundWrites& shared() {
    static BackgroundWrites* writes = new BackgroundWrites;
    return *writes;
  }

  BackgroundWrites() {
    // A key committed just before quitting must still reach the keychain;
    // the wait is bounded because a write may sit behind a prompt nobody answers.
    // A process that ends without quitting its event loop (a command-line
    // mode, a test child) never sees aboutToQuit, but it still destroys its
    // application object.
    if (auto* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { finishBeforeExit(); });
    qAddPostRoutine(&BackgroundWrites::finishBeforeExit);
  }

  static void finishBeforeExit() {
    if (!shared().awaitAll(std::chrono::seconds(10))) logLine("[anahtarlık] çıkışta bekleyen yazma 10 saniyede bitmedi");
  }

  void add(const std::optional<QString>& text, const QString& key, std::function<void(Result<void>)> done) {
    {
      std::lock_guard guard(lock_);
      ++pending_[key];
    }
    queue_.async([this, text, key, done = std::move(done)] {
      Result<void> result = keychainStore(text, key);
      {
        std::lock_guard guard(lock_);
        if (--pending_[key] <= 0) pending_.remove(key);
      }
      settled_.notify_all();
      if (done) done(std::move(result));
    });
  }

  // Until every write queued so far has run, or the time is up.
  bool awaitAll(std::chrono::milliseconds limit) {
    if (queue_.isCurrent()) return true;
    std::unique_lock guard(lock_);
    return settled_.wait_for(guard, limit, [&] { return pending_.isEmpty(); });
  }

  // Until the writes of `key` queued so far have run (not on the writer itself).
  void awaitWrites(const QString& key) {
    if (queue_.isCurrent()) return;
    std::unique_lock guard(lock_);
    settled_.wait(guard, [&] { return !pending_.contains(key); });
  }

 private:
  SerialQueue queue_{"keychain-writes"};
  std::mutex lock_;
  std::condition_variable settled_;
  QHash<QString, int> pending_;
};

// Never destroyed: a read may still wait on a prompt when the process ends.
// Process-wide: the keychain's one reader thread, which may still wait on an unlock prompt when the process ends.
SerialQueue& readerQueue() {
  static SerialQueue* queue = new SerialQueue("keychain-reads");
  return *queue;
}

}  // namespace

void setKeychainBackend(std::shared_ptr<KeychainBackend> backend) {
  std::lock_guard guard(backendLock());
  backendSlot() = std::move(backend);
}

Result<std::optional<QString>> keychainLookup(const QString& key) {
  BackgroundWrites::shared().awaitWrites(key);
  if (auto refused = RefusedSecrets::shared().find(key)) return *refused;
  if (auto backend = installedBackend()) return backend->lookup(key);
  if (keychainIsOff()) return memoryKeychain().read(key);
  return SecretStore::shared().lookup(key);
}

std::optional<QString> keychainRead(const QString& key) {
  return keychainLookup(key).valueOr(std::nullopt);
}

Result<void> keychainStore(const std::optional<QString>& text, const QString& key) {
  Result<void> result = success();
  if (auto backend = installedBackend()) {
    result = backend->store(text, key);
  } else if (keychainIsOff()) {
    memoryKeychain().write(text, key);
  } else {
    result = SecretStore::shared().write(text, key);
  }
  if (result.ok()) RefusedSecrets::shared().forget(key);
  else RefusedSecrets::shared().keep(key, text && !text->isEmpty() ? text : std::optional<QString>());
  return result;
}

void keychainWrite(const std::optional<QString>& text, const QString& key) { (void)keychainStore(text, key); }

void keychainStoreInBackground(const std::optional<QString>& text, const QString& key,
                               std::function<void(Result<void>)> done) {
  BackgroundWrites::shared().add(text, key, std::move(done));
}

void keychainReadInBackground(const QStringList& keys, std::function<void(QList<std::optional<QString>>)> done) {
  readerQueue().async([keys, done = std::move(done)] {
    QList<std::optional<QString>> answers;
    answers.reserve(keys.size());
    for (const QString& key : keys) answers.append(keychainRead(key));
    if (done) done(std::move(answers));
  });
}

void keychainLookupInBackground(const QString& key, std::function<void(Result<std::optional<QString>>)> done) {
  readerQueue().async([key, done = std::move(done)] {
    Result<std::optional<QString>> answer = keychainLookup(key);
    if (done) done(std::move(answer));
  });
}

}  // namespace pellavo
