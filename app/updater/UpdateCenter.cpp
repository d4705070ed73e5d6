/*
 * Decides which release to offer and carries it from download to restart. offer() weighs a
 * required update against the newest release, and start() either sends the user to the browser or
 * resets old work and hands the release to run(). Once the phase is Ready, installNow() points the
 * current link at the staged folder, starts the new program and quits; a failure there ends in
 * Manual, where installByHand() takes over. phase_, plan_, staged_ and prepared_ describe one
 * attempt and are cleared together by reset(). Listeners learn of changes through the changed
 * signal.
 */
#include "app/updater/UpdateCenter.h"

#include "app/shell/AppIdentity.h"
#include "app/updater/ReleaseDownload.h"
#include "app/updater/ReleaseManifest.h"
#include "app/updater/ReleaseSignature.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>

#include <gnu/libc-version.h>

namespace pellavo::updater {

namespace {


bool loopbackHost(const QString& host) {
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("127.0.0.1");
}

// The browser gets https, and plain http only on this machine.
void openInBrowser(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // The log omits user info and query, where a password or token may stand.
  if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && loopbackHost(url.host())))
    QDesktopServices::openUrl(url);
  else
    logLine(QStringLiteral("[güncelleme] açılmadı (yalnızca https): ") + url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

void showInFileManager(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Waits up to three seconds on the calling thread. Without a file manager that answers, the
  // folder around the file is opened instead.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (reply.type() != QDBusMessage::ReplyMessage) QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// "2.36" → {2, 36, 0}; a piece that is not a number counts as 0.
std::array<int64_t, 3> versionTriple(const QString& text) {
  std::array<int64_t, 3> v{0, 0, 0};
  const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  for (int i = 0; i < 3 && i < parts.size(); ++i) v[static_cast<size_t>(i)] = parts[i].toLongLong();
  return v;
}

}  // namespace

UpdateCenter::Environment UpdateCenter::Environment::standard() {
  Environment e;
  // Resolving links turns a start through the current link into the path under releases/, the form
  // installPlan() recognises.
  e.executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  e.updateFolder = Paths::cachesDir() + QStringLiteral("/Updates");
  e.appId = pellavo::appId();
  e.appVersion = pellavo::appVersion();
  e.appBuild = pellavo::appBuild();
  e.glibcVersion = QString::fromLatin1(gnu_get_libc_version());
  QStringList args = QCoreApplication::arguments();
  // The first argument is the program itself, which installNow() passes separately.
  if (!args.isEmpty()) args.removeFirst();
  e.relaunchArguments = args;
  // Queued, so the caller's function finishes before the event loop ends.
  e.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
  e.openUrl = openInBrowser;
  e.showFile = showInFileManager;
  return e;
}

UpdateCenter::UpdateCenter(Defaults& defaults, Environment environment, UpdateOffers* offers, QObject* parent)
    : QObject(parent), defaults_(defaults), env_(std::move(environment)) {
  seen_ = findSetting(defaults_, keys::updateSeen);
  setOffers(offers);
  // Every run starts without the downloads of an earlier one.
  if (!env_.updateFolder.isEmpty()) QDir(env_.updateFolder).removeRecursively();
  // Outside the release layout there is no plan, and nothing is pruned.
  if (const auto plan = installPlan(env_.executable)) pruneReleases(*plan, occupiedFolders(), env_.appId);
}

UpdateCenter::~UpdateCenter() { dropDownload(); }

void UpdateCenter::setOffers(UpdateOffers* offers) {
  if (offers_) offers_->disconnect(this);
  offers_ = offers ? offers : &baseOffers_;
  connect(offers_, &UpdateOffers::changed, this, &UpdateCenter::changed);
  emit changed();
}

void UpdateCenter::setLiveProbe(std::function<bool()> live) {
  env_.live = std::move(live);
  emit changed();
}

QStringList UpdateCenter::occupiedFolders() const {
  QStringList keep;
  if (const auto plan = installPlan(env_.executable)) {
    keep << linkTarget(plan->currentLink()) << linkTarget(plan->previousLink());
  }
  // The running folder can differ from current once installNow() has moved the link.
  keep << releaseFolderOf(env_.executable);
  keep.removeAll(QString());
  return keep;
}

std::optional<Release> UpdateCenter::offer() const {
  if (lab_) return lab_->offer;
  // A block counts before a deferred one. If it requires an update, its release is offered without
  // comparing versions; otherwise the newest release is offered only when newer than this program.
  const auto gate = offers_->block() ? offers_->block() : offers_->deferred();
  if (gate && gate->updateRequired) return gate->release;
  const auto latest = offers_->latest();
  if (latest && isNewerVersion(*latest, runningRelease(env_.appVersion, env_.appBuild))) return latest;
  return std::nullopt;
}

bool UpdateCenter::mandatory() const {
  if (lab_) return lab_->mandatory;
  const auto gate = offers_->block() ? offers_->block() : offers_->deferred();
  return gate && gate->updateRequired;
}

// One label is remembered, so a later release is fresh again.
bool UpdateCenter::isFresh(const Release& release) const { return !seen_ || *seen_ != label(release); }

void UpdateCenter::markSeen() {
  const auto current = offer();
  if (!current || (seen_ && *seen_ == label(*current))) return;
  // The value in memory holds for this run even if the write below fails.
  seen_ = label(*current);
  (void)writeSetting(defaults_, keys::updateSeen, *seen_);
  emit changed();
}

std::optional<QString> UpdateCenter::systemProblem(const Release& release) const {
  if (!release.minimumSystem || release.minimumSystem->isEmpty()) return std::nullopt;
  // Compared piece by piece as numbers: 2.9 is below 2.36, where a text comparison would say
  // otherwise.
  if (versionTriple(env_.glibcVersion) >= versionTriple(*release.minimumSystem)) return std::nullopt;
  return localized("Bu sürüm glibc %@ ya da sonrasını istiyor.", *release.minimumSystem);
}

bool UpdateCenter::canInstallInApp(const Release& release) {
  if (!release.url) return false;
  const QUrl url(*release.url, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  // Only the web's two schemes; Qt would also read file: and other local addresses.
  const bool allowed = scheme == QLatin1String("https") || (scheme == QLatin1String("http") && loopbackHost(url.host()));
  if (!allowed || !url.path().toLower().endsWith(QLatin1String(".tar.gz"))) return false;
  if (!release.sha256 || release.sha256->size() != 64) return false;
  // Version and build name the download and the release folder.
  return isSafeNamePart(release.version) && (!release.build || release.build->isEmpty() || isSafeNamePart(*release.build));
}

bool UpdateCenter::live() const {
  if (lab_) return lab_->live;
  // Calling an empty std::function throws, hence the first test; no probe means not live.
  return env_.live && env_.live();
}

QStringList UpdateCenter::publicKeys() const {
  // A stored list replaces the built-in keys; the two are not merged.
  if (const auto stored = findSetting(defaults_, keys::updatePublicKeys)) return *stored;
  return builtInReleaseKeys();
}

QUrl UpdateCenter::downloadPage() const {
  QUrl site = offers_->websiteUrl();
  if (site.isEmpty()) return {};
  QString path = site.path();
  // Site path /tr gives /tr/indir/linux, and an empty path gives /indir/linux.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  site.setPath(path + QStringLiteral("indir/linux"));
  return site;
}

void UpdateCenter::setPhase(UpdatePhase phase) {
  if (phase_ == phase) return;
  phase_ = std::move(phase);
  emit changed();
}

void UpdateCenter::start() {
  const auto release = offer();
  if (!release) return;
  markSeen();
  if (const auto problem = systemProblem(*release)) {
    setPhase(phase::Failed{*problem});
    return;
  }
  if (!canInstallInApp(*release)) {
    // Only an https address goes to the browser as it is; anything else gets the download page.
    const QUrl url(release->url.value_or(QString()), QUrl::StrictMode);
    if (env_.openUrl) env_.openUrl(url.isValid() && url.scheme().toLower() == QLatin1String("https") ? url : downloadPage());
    return;
  }
  // Asking again for a release already under way or ready changes nothing. After Failed or Idle
  // the same release starts afresh.
  const bool same = prepared_ == release;
  if (same && (is<phase::Ready>(phase_) || is<phase::Preparing>(phase_) || is<phase::Manual>(phase_))) return;
  if (same && is<phase::Downloading>(phase_)) return;
  // reset() clears prepared_, so it comes first; it also raises generation_, so late results of an
  // earlier run can be told from this one's.
  reset();
  prepared_ = release;
  // An unknown size is 0, which the button shows as a spinner.
  setPhase(phase::Downloading{0, release->bytes.value_or(0)});
  logLine(QStringLiteral("[güncelleme] ") + label(*release) + QStringLiteral(" indiriliyor: ") +
          QUrl(*release->url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
  run(*release, generation_);
}

void UpdateCenter::dropDownload() {
  if (!download_) return;
  download_->abort();
  // Deleted later, as the call may come from within one of the download's own signals.
  download_->deleteLater();
  download_ = nullptr;
}

void UpdateCenter::reset() {
  ++generation_;
  dropDownload();
  if (!staged_.isEmpty() && plan_) {
    // Never the folder the studio stands on.
    if (!occupiedFolders().contains(staged_)) QDir(plan_->releasesFolder() + QLatin1Char('/') + staged_).removeRecursively();
  }
  staged_.clear();
  // Read before the three are cleared, so that changed is emitted once when one of them or the
  // phase goes, and not at all otherwise.
  const bool had = plan_ || notice_ || prepared_;
  plan_.reset();
  notice_.reset();
  prepared_.reset();
  if (!is<phase::Idle>(phase_)) {
    phase_ = phase::Idle{};
    emit changed();
  } else if (had) {
    emit changed();
  }
}

void UpdateCenter::fail(const Failure& failure) {
  logLine(QStringLiteral("[güncelleme] başarısız: ") + (failure.detail.isEmpty() ? failure.message : failure.message + QStringLiteral(" (") + failure.detail + QLatin1Char(')')));
  dropDownload();
  setPhase(phase::Failed{failure.message});
}

void UpdateCenter::installNow() {
  // The staged folder may have been removed since; back at Idle, start() can prepare it again.
  const bool folderThere = plan_ && !staged_.isEmpty() && QFileInfo(plan_->releasesFolder() + QLatin1Char('/') + staged_).isDir();
  if (!is<phase::Ready>(phase_) || !folderThere) {
    setPhase(phase::Idle{});
    return;
  }
  // The phase stays Ready, so installing can be tried again later.
  if (live()) return;
  const InstallPlan plan = *plan_;
  const QString before = linkTarget(plan.currentLink());
  if (auto switched = pointLink(plan.currentLink(), staged_); !switched.ok()) return installFailed(switched.failure());
  (void)defaults_.flush();
  // Started through the link, so the link must already point at the new folder. The settings are
  // flushed first, before the successor can read them.
  const QString program = plan.currentLink() + QStringLiteral("/bin/pellavo");
  // On failure the link returns to its old target, or goes if there was none.
  if (auto started = startSuccessor(program, env_.relaunchArguments, QCoreApplication::applicationPid()); !started.ok()) {
    if (!before.isEmpty()) (void)pointLink(plan.currentLink(), before);
    else QFile::remove(plan.currentLink());
    return installFailed(started.failure());
  }
  // Only after a successful start, so a failed one leaves previous untouched. With 1.4-10 current
  // and 1.5-12 staged, previous becomes 1.4-10; when both are the same, it keeps what it had.
  if (!before.isEmpty() && before != staged_) (void)pointLink(plan.previousLink(), before);
  logLine(QStringLiteral("[güncelleme] ") + (prepared_ ? label(*prepared_) : QStringLiteral("?")) + QStringLiteral(" kuruluyor (") +
          plan.root + QStringLiteral("); uygulama yeniden başlıyor"));
  if (env_.quit) env_.quit();
}

void UpdateCenter::installFailed(const Failure& failure) {
  logLine(QStringLiteral("[güncelleme] kurulum başarısız: ") + failure.message +
          (failure.detail.isEmpty() ? QString() : QStringLiteral(" (") + failure.detail + QLatin1Char(')')));
  // Makes installByHand() show the downloaded archive rather than open the page.
  hand_ = HandInstall::showArchive;
  setPhase(phase::Manual{});
}

void UpdateCenter::installByHand() {
  if (live()) return;
  if (hand_ == HandInstall::downloadPage) {
    if (env_.openUrl) env_.openUrl(downloadPage());
  } else if (!archive_.isEmpty() && env_.showFile) {
    env_.showFile(archive_);
  }
}

void UpdateCenter::setLab(std::optional<Lab> lab) {
  // While set, it overrides offer(), mandatory() and live(); none brings the real state back.
  lab_ = std::move(lab);
  emit changed();
}

void UpdateCenter::showForSnapshot(UpdatePhase phase, std::optional<InstallPlan> plan, std::optional<QString> notice, HandInstall hand) {
  plan_ = std::move(plan);
  notice_ = std::move(notice);
  hand_ = hand;
  phase_ = std::move(phase);
  // Emitted without comparing, since plan, notice or hand may change while the phase stays equal.
  emit changed();
}

void UpdateCenter::check() { check(uiSnapshotOptions()); }

void UpdateCenter::check(const QHash<QString, QString>& options) {
  // The key alone is enough; its value may be empty.
  if (!options.contains(QStringLiteral("updatego"))) return;
  testRun(options.value(QStringLiteral("updatego")));
}

}  // namespace pellavo::updater
