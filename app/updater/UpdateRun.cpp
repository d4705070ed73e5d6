// The run of one update: download, size and digest, our signature, staging.
// Each step that finishes later checks that its run is still the current one;
// a reset ends it silently.

#include "app/updater/ReleaseDownload.h"
#include "app/updater/ReleaseSignature.h"
#include "app/updater/ReleaseStaging.h"
#include "app/updater/UpdateCenter.h"
#include "platform/MainThread.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

namespace pellavo::updater {

namespace {

constexpr qint64 kDigestChunk = 4 * 1024 * 1024;
constexpr int64_t kSignatureLimit = 1024;

QString connectionSentence() { return localized("Güncelleme indirilemedi. Bağlantını kontrol edip yeniden dene."); }

}  // namespace

QString describe(const UpdatePhase& p) {
  struct Text {
    QString operator()(const phase::Idle&) const { return QStringLiteral("idle"); }
    QString operator()(const phase::Downloading& d) const { return QStringLiteral("downloading(%1/%2)").arg(d.received).arg(d.total); }
    QString operator()(const phase::Preparing&) const { return QStringLiteral("preparing"); }
    QString operator()(const phase::Ready&) const { return QStringLiteral("ready"); }
    QString operator()(const phase::Manual&) const { return QStringLiteral("manual"); }
    QString operator()(const phase::Failed& f) const { return QStringLiteral("failed(") + f.text + QLatin1Char(')'); }
  };
  return std::visit(Text{}, p);
}

Result<std::pair<QString, int64_t>> fileDigest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return makeFailure(connectionSentence(), QStringLiteral("digest"), path + QStringLiteral(": ") + file.errorString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  int64_t count = 0;
  while (true) {
    const QByteArray chunk = file.read(kDigestChunk);
    if (chunk.isEmpty()) {
      if (file.error() != QFileDevice::NoError)
        return makeFailure(connectionSentence(), QStringLiteral("digest"), path + QStringLiteral(": ") + file.errorString());
      break;
    }
    hash.addData(chunk);
    count += chunk.size();
  }
  return std::pair{QString::fromLatin1(hash.result().toHex()), count};
}

void UpdateCenter::reportProgress(int64_t received, int64_t total, int64_t fallbackTotal) {
  if (!is<phase::Downloading>(phase_)) return;
  setPhase(phase::Downloading{received, total > 0 ? total : fallbackTotal});
}

void UpdateCenter::run(Release release, uint64_t generation) {
  if (!QDir().mkpath(env_.updateFolder))
    return fail(makeFailure(connectionSentence(), QStringLiteral("folder"), QStringLiteral("cannot create ") + env_.updateFolder));
  const QString destination = env_.updateFolder + QStringLiteral("/Pellavo-") + release.version + QLatin1Char('-') +
                              (release.build && !release.build->isEmpty() ? *release.build : QStringLiteral("0")) + QStringLiteral(".tar.gz");
  ReleaseDownload::Options options;
  options.url = QUrl(*release.url);
  options.destination = destination;
  options.timeoutMs = env_.transferTimeoutMs;
  // A body past the announced size is not this release; without one, the cap of any release.
  options.limit = release.bytes && *release.bytes >= 1 ? std::min(*release.bytes, env_.downloadLimit) : env_.downloadLimit;
  const int64_t fallback = release.bytes.value_or(0);
  QPointer<UpdateCenter> self(this);
  auto progress = [self, generation, fallback](int64_t received, int64_t total) {
    onMain([self, generation, fallback, received, total] {
      if (self && self->generation_ == generation) self->reportProgress(received, total, fallback);
    });
  };
  auto done = [this, release, generation, destination](Result<QByteArray> result) {
    if (generation != generation_) return;
    dropDownload();
    if (!result.ok()) return fail(result.failure());
    archive_ = destination;
    downloaded(release, generation);
  };
  download_ = new ReleaseDownload(options, progress, done, this);
  download_->start();
}

void UpdateCenter::downloaded(Release release, uint64_t generation) {
  setPhase(phase::Preparing{});
  QPointer<UpdateCenter> self(this);
  const QString path = archive_;
  QThreadPool::globalInstance()->start([self, path, release, generation] {
    auto digest = fileDigest(path);
    onMain([self, release, generation, digest = std::move(digest)]() mutable {
      if (self && self->generation_ == generation) self->digested(release, generation, std::move(digest));
    });
  });
}

void UpdateCenter::digested(Release release, uint64_t generation, Result<std::pair<QString, int64_t>> digest) {
  if (!digest.ok()) return fail(digest.failure());
  const auto& [sha256, count] = digest.value();
  if (release.bytes && *release.bytes >= 1 && *release.bytes != count)
    return fail(makeFailure(localized("İndirilen dosya eksik geldi. Yeniden dene."), QStringLiteral("size"),
                            QStringLiteral("%1 bytes, announced %2").arg(count).arg(*release.bytes)));
  if (!release.sha256 || release.sha256->toLower() != sha256)
    return fail(makeFailure(localized("İndirilen dosya doğrulanamadı: eksik ya da bozuk inmiş. Yeniden dene."), QStringLiteral("digest"),
                            QStringLiteral("computed ") + sha256));
  const auto plan = installPlan(env_.executable);
  if (!plan) {
    if (isBuildTree(env_.executable)) {
      logLine(QStringLiteral("[güncelleme] geliştirici derlemesi (") + env_.executable + QStringLiteral("): elle kurulur"));
      hand_ = HandInstall::showArchive;
    } else {
      logLine(QStringLiteral("[güncelleme] paket ya da yazılamayan bir klasör (") + env_.executable + QStringLiteral("): elle kurulur"));
      hand_ = HandInstall::downloadPage;
    }
    setPhase(phase::Manual{});
    return;
  }
  verify(release, sha256, generation);
}

void UpdateCenter::verify(Release release, QString sha256, uint64_t generation) {
  const QStringList keys = publicKeys();
  if (keys.isEmpty())
    return fail(makeFailure(localized("Bu uygulama imzasız; güncellemeyi elle kur."), QStringLiteral("unsigned"),
                            QStringLiteral("no release keys in this build")));
  ReleaseDownload::Options options;
  QUrl url(*release.url);
  url.setPath(url.path() + QStringLiteral(".sig"));
  options.url = url;
  options.timeoutMs = env_.transferTimeoutMs;
  options.limit = kSignatureLimit;
  auto done = [this, release, sha256, generation](Result<QByteArray> result) {
    if (generation != generation_) return;
    dropDownload();
    const Failure bad = makeFailure(localized("Paketin imzası doğrulanamadı."), QStringLiteral("signature"));
    if (!result.ok()) {
      Failure missing = bad;
      missing.detail = result.failure().detail;
      return fail(missing);
    }
    const QByteArray message = signedMessage(sha256, release.version, release.build.value_or(QString()));
    if (!verifyReleaseSignature(message, result.value(), publicKeys())) {
      Failure wrong = bad;
      wrong.detail = QStringLiteral("no trusted key signed ") + label(release);
      return fail(wrong);
    }
    stage(release, *installPlan(env_.executable), generation);
  };
  download_ = new ReleaseDownload(options, {}, done, this);
  download_->start();
}

void UpdateCenter::stage(Release release, InstallPlan plan, uint64_t generation) {
  StageRequest request;
  request.archive = archive_;
  request.plan = plan;
  request.release = release;
  request.running = runningRelease(env_.appVersion, env_.appBuild);
  request.appId = env_.appId;
  request.occupied = occupiedFolders();
  request.limits = env_.unpackLimits;
  QPointer<UpdateCenter> self(this);
  QThreadPool::globalInstance()->start([self, request, release, plan, generation] {
    auto staged = stageRelease(request);
    onMain([self, staged = std::move(staged), release, plan, generation]() {
      if (!self) return;
      if (self->generation_ != generation) {
        // Reset while unpacking: the folder belongs to no run any more.
        if (staged.ok()) QDir(plan.releasesFolder() + QLatin1Char('/') + staged.value()).removeRecursively();
        return;
      }
      if (!staged.ok()) return self->fail(staged.failure());
      self->staged_ = staged.value();
      self->plan_ = plan;
      self->notice_.reset();
      self->phase_ = phase::Ready{};
      emit self->changed();
      logLine(QStringLiteral("[güncelleme] ") + label(release) + QStringLiteral(" kurulmaya hazır: ") + plan.root);
    });
  });
}

void UpdateCenter::testRun(QString value) {
  if (testRunning_) return;
  testRunning_ = true;
  auto* watcher = new QObject(this);
  auto started = std::make_shared<bool>(false);
  auto begin = [this, started] {
    if (*started) return;
    *started = true;
    start();
  };
  auto finished = std::make_shared<bool>(false);
  auto settle = [this, watcher, started, finished, value] {
    if (!*started || *finished) return;
    if (!is<phase::Ready>(phase_) && !is<phase::Manual>(phase_) && !is<phase::Failed>(phase_)) return;
    logLine(QStringLiteral("[güncelleme] deneme: ") + describe(phase_) + QStringLiteral(" plan=") +
            (plan_ ? plan_->root : QStringLiteral("yok")));
    *finished = true;
    disconnect(this, nullptr, watcher, nullptr);
    watcher->deleteLater();
    testRunning_ = false;
    if (is<phase::Ready>(phase_) && value != QLatin1String("hold")) installNow();
  };
  // The offer comes with the account service's hello; a minute at most.
  connect(this, &UpdateCenter::changed, watcher, [this, begin, settle, started] {
    if (!*started && offer()) begin();
    settle();
  });
  QTimer::singleShot(60'000, watcher, begin);
  if (offer()) begin();
  settle();
}

}  // namespace pellavo::updater
