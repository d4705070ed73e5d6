/*
 * Takes one store submission at a time through a reviewer's trial: it reads the details, unpacks
 * the package into the review folder, adds chosen items to the switcher and posts the decision.
 * Opening a submission first clears the previous trial, using the scene and moment ids noted while
 * trying. The network and unpacking steps are coroutines that check, after a wait, that the object
 * still exists before touching its members; an open also compares its own number with opening_.
 * Progress and failures of opening go to phase_, while problem_ carries the messages of trying and
 * deciding.
 */
#include "store/review/ReviewCenter.h"

#include "kits/library/KitError.h"
#include "kits/overlays/archive/KitArchive.h"
#include "platforms/account/AccountCenter.h"
#include "store/client/StoreWire.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace pellavo {

namespace {

const QString kSubmissions = QStringLiteral("/v1/review/submissions");

// Made outside the co_await expression: GCC mishandles temporaries inside one.
QFuture<Result<QString>> installLater(QByteArray archive, QString id, QString digest, KitKinds kinds) {
  // The arguments are moved into the task, so the pool thread owns its archive and strings and
  // needs nothing from the caller once this returns.
  return QtConcurrent::run([archive = std::move(archive), id = std::move(id), digest = std::move(digest),
                            kinds = std::move(kinds)] {
    return KitLibrary::installForReview(archive, id, digest, kinds);
  });
}

// A submission's route: the id checked for its form and sent as one encoded
// segment, whether it came from an address or from the service's reply.
std::optional<QString> submissionPath(const QString& id, const QString& tail = {}) {
  // The tail is added after the encoding, so its slash stays a separator: the tail "/package"
  // gives /v1/review/submissions/<id>/package. An id of the wrong form gives no path, and callers
  // must stop there.
  if (!ReviewCenter::isSubmissionId(id)) return std::nullopt;
  return kSubmissions + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id)) + tail;
}

// The text a failed step shows: the service's, the kit library's, or ours.
QString failureText(const Failure& failure, const QString& fallback) {
  // Kit errors already carry a text fit to show. A cancelled request or an empty code has nothing
  // useful to say, so the caller's fallback is used; other codes go through the store's refusal
  // texts.
  if (failure.code == QLatin1String(kKitErrorCode)) return failure.message;
  if (failure.code == AccountCenter::kCancelled || failure.code.isEmpty()) return fallback;
  return store::refusalText(failure.code, failure.message);
}

// Only a folder that really lies inside the review area is deleted: the held
// package's folder comes from a path, and a link or an odd name must not
// steer the deletion anywhere else.
void removeTrialFolder(const QString& folder) {
  // Both sides are compared in canonical form, with links and dot segments resolved. The result is
  // empty when the review folder does not exist, and then nothing is deleted.
  const QString area = QFileInfo(KitLibrary::rootURL() + QStringLiteral("/review")).canonicalFilePath();
  const QFileInfo info(folder);
  if (area.isEmpty() || info.isSymLink()) return;
  const QString canonical = info.canonicalFilePath();
  // The added slash matters: with the area /k/review, the sibling /k/review-old would pass a bare
  // prefix test but fails this one. The area itself fails too, so only something below it can go.
  if (canonical.isEmpty() || !canonical.startsWith(area + QLatin1Char('/'))) return;
  (void)QDir(canonical).removeRecursively();
}

}  // namespace

ReviewCenter::ReviewCenter(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

ReviewCenter::~ReviewCenter() = default;

AccountCenter& ReviewCenter::account() const {
  return services_.account();
}

bool ReviewCenter::reviewer() const {
  const auto user = account().signedInUser();
  return user && isReviewer(*user);
}

bool ReviewCenter::isSubmissionId(const QString& id) {
  // Only the alphabet and the length are checked, not where the hyphens stand. Uppercase hex
  // digits are refused.
  static const QRegularExpression form(QStringLiteral("^[0-9a-f-]{36}$"));
  return form.match(id).hasMatch();
}

void ReviewCenter::setSwitcher(Switcher* sw) { sw_ = sw; }

void ReviewCenter::setPackage(std::optional<KitLibrary::Package> package) {
  package_ = std::move(package);
  emit changed();
}

void ReviewCenter::showQueue() {
  ++windowRequest_;
  emit changed();
  (void)loadQueue();
}

// The id is the first non-empty segment of the path; later segments are ignored. The window
// request is raised for a bad address as well, but not when the confirmation is declined.
void ReviewCenter::openLink(const QUrl& url) {
  if (services_.raiseApplication) services_.raiseApplication();
  QString id;
  for (const QString& part : url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    id = part;
    break;
  }
  if (!isSubmissionId(id)) {
    ++windowRequest_;
    set(phase_, Phase(Failed{localized("Adres geçersiz: gönderim kimliği yok.")}));
    emit changed();
    return;
  }
  // Only a signed-in reviewer is asked, because opening would discard the trial in progress.
  // Anyone else goes straight on to open(), which refuses with a message before it clears
  // anything.
  if (account().token() && reviewer()) {
    if (!services_.confirmLink || !services_.confirmLink(id.left(8))) return;
  }
  ++windowRequest_;
  emit changed();
  (void)open(id);
}

// The id is taken by value because the coroutine outlives the call that started it. Both account
// checks come before clear(), so a refused open leaves the current trial as it was.
QCoro::Task<> ReviewCenter::open(QString id) {
  if (!account().token()) {
    set(phase_, Phase(Failed{localized("İnceleme için önce Pellavo hesabınla giriş yap.")}));
    co_return;
  }
  if (!reviewer()) {
    set(phase_, Phase(Failed{localized("İnceleme yalnız Pellavo ekibine açık. Bu hesabın inceleme yetkisi yok.")}));
    co_return;
  }
  // Ids reach the path as one segment only.
  const auto detailPath = submissionPath(id), packagePath = submissionPath(id, QStringLiteral("/package"));
  if (!detailPath || !packagePath) {
    set(phase_, Phase(Failed{localized("Adres geçersiz: gönderim kimliği yok.")}));
    co_return;
  }
  QPointer<ReviewCenter> self(this);
  clear();
  // Taken after clear(), which raises the counter itself: from 4, clear() makes it 5 and this open
  // holds 6. Taken earlier, the number would be stale at once and the open would abandon itself.
  const int mine = ++opening_;
  set(problem_, std::optional<QString>());
  set(phase_, Phase(Loading{localized("Gönderim okunuyor…")}));
  const auto fail = [this](const Failure& failure) {
    set(phase_, Phase(Failed{failureText(failure, localized("Gönderim açılamadı."))}));
  };
  auto read = co_await account().send(QStringLiteral("GET"), *detailPath, {}, std::nullopt, std::nullopt, 20);
  // The pointer is tested first, since opening_ is a member and may be gone. A superseded open
  // leaves quietly, because the phase now belongs to its successor.
  if (!self || mine != opening_) co_return;
  if (!read) co_return fail(read.failure());
  const auto submission = readDetail(read->body);
  if (!submission) {
    set(phase_, Phase(Failed{localized("Gönderim açılamadı.")}));
    co_return;
  }
  set(current_, submission);
  set(phase_, Phase(Loading{localized("Paket indiriliyor…")}));
  // The archive reader's own limit: a larger download could only be refused after it.
  auto download = co_await account().send(QStringLiteral("GET"), *packagePath, {}, std::nullopt, std::nullopt, 600,
                                          KitArchive::kMaxArchiveBytes);
  if (!self || mine != opening_) co_return;
  if (!download) co_return fail(download.failure());
  const qint64 size = download->body.size();
  // The digest comes from the submission's details, not from the download, and is handed to the
  // installer along with the archive.
  QFuture<Result<QString>> installing = installLater(download->body, id, submission->sha256, services_.kinds);
  const Result<QString> folder = co_await installing;
  if (!self) co_return;
  if (mine != opening_) {
    // Cleared or superseded while unpacking: nothing may stay behind.
    if (folder) removeTrialFolder(*folder);
    co_return;
  }
  if (!folder) co_return fail(folder.failure());
  if (const auto manifest = KitManifest::read(*folder))
    setPackage(KitLibrary::packageScenes(*manifest, *folder, services_.kinds));
  set(phase_, Phase(Ready{}));
  logLine(QStringLiteral("[inceleme] açıldı: %1 %2 · %3 KB").arg(submission->title, submission->version).arg(size / 1024));
  // By now current_ is set, so the queue load refreshes the list without touching the phase.
  co_await loadQueue();
}

// A failed or unreadable reply keeps the list already held. The phase turns ready only when no
// submission is open, so a refresh cannot overwrite an open submission's phase.
QCoro::Task<> ReviewCenter::loadQueue() {
  if (!reviewer()) {
    set(phase_, Phase(Failed{localized("İnceleme yalnız Pellavo ekibine açık.")}));
    co_return;
  }
  QPointer<ReviewCenter> self(this);
  auto reply = co_await account().send(QStringLiteral("GET"), kSubmissions, {}, std::nullopt, std::nullopt, 20);
  if (!self) co_return;
  if (reply)
    if (auto list = readList(reply->body)) set(queue_, std::move(*list));
  if (!current_) set(phase_, Phase(Ready{}));
}

void ReviewCenter::clear() {
  // An open still under way delivers nothing after this.
  ++opening_;
  if (Switcher* sw = sw_.data()) {
    for (const QUuid& id : triedScenes_) {
      const auto& scenes = sw->sceneList().scenes();
      // The reviewer may have deleted the scene by hand meanwhile; such an id is skipped.
      if (std::none_of(scenes.begin(), scenes.end(), [&](const StudioScene& s) { return s.id == id; })) continue;
      // Editing ends before the scene is deleted, so the editor is not left on a scene that no
      // longer exists.
      if (sw->editingSceneID() == id) Navigation::of(*sw).setIsEditing(false);
      sw->sceneList().deleteScene(id);
    }
  }
  if (services_.removeMoment)
    for (const QString& id : triedMoments_) services_.removeMoment(id);
  triedScenes_.clear();
  triedMoments_.clear();
  // The folder goes first, since its path is known only through package_, which the next line
  // empties.
  if (package_) removeTrialFolder(package_->dir);
  if (package_) setPackage(std::nullopt);
  set(current_, std::optional<Submission>());
}

// What happens after adding depends on the type: a moment fires, an interaction starts, a lens,
// look or transition leaves a notice on where to pick it, and other types are treated as scenes.
void ReviewCenter::tryItem(const KitLibrary::Scene& entry) {
  Switcher* sw = sw_.data();
  if (!package_ || !sw) return;
  set(problem_, std::optional<QString>());
  const KitLibrary::Package package = *package_;
  const QString& type = entry.item.type;
  const QString& packageId = package.manifest.id;
  const auto add = [&]() -> bool {
    const std::optional<QString> failure = services_.add(entry, package, *sw);
    if (failure) set(problem_, failure);
    return !failure;
  };
  if (type == QLatin1String("moment")) {
    const QString id = services_.momentId ? services_.momentId(packageId, entry.item.path) : QString();
    // A moment is added once per trial; trying it again skips the adding and only fires it.
    if (!triedMoments_.contains(id)) {
      if (!add()) return;
      triedMoments_ << id;
    }
    // This stands after the adding, so while live the moment is still added and noted for clear(),
    // and only the firing is held back.
    if (services_.isLive && services_.isLive()) {
      set(problem_, std::optional<QString>(localized("Yayındayken an denenmez: yayın görüntüsüne düşer.")));
      return;
    }
    if (services_.fireMoment) services_.fireMoment(id);
    return;
  }
  if (type == QLatin1String("interaction")) {
    if (!add()) return;
    const bool started = services_.startInteraction && services_.startInteraction(packageId, entry.item.path);
    set(problem_, std::optional<QString>(
                      started ? localized("Etkileşim sahte sohbetle başladı: Önizleme'de dene, Etkileşimler bölümünden bitir.")
                              : localized("Etkileşim okunamadı.")));
    return;
  }
  const std::pair<const char*, const char*> notices[] = {
      {"lens", "Mercek kaydedilmeden eklendi: düzenleyicide bir kamera öğesinin Mercek bölümünden seçip dene."},
      {"look", "Görünüm kaydedilmeden eklendi: düzenleyicide bir kamera öğesinin Filtre bölümünden seçip dene."},
      {"transition", "Geçiş kaydedilmeden eklendi: Ayarlar › Sahne Geçişi'nden seçip sahne değiştirerek dene."},
  };
  for (const auto& [kind, notice] : notices)
    if (type == QLatin1String(kind)) {
      if (add()) set(problem_, std::optional<QString>(localized(notice)));
      return;
    }
  // The new scene is found by comparing ids before and after the adding. It is noted for clear()
  // and opened in the editor.
  std::vector<QUuid> before;
  for (const StudioScene& s : sw->sceneList().scenes()) before.push_back(s.id);
  if (!add()) return;
  for (const StudioScene& s : sw->sceneList().scenes()) {
    if (std::find(before.begin(), before.end(), s.id) != before.end()) continue;
    triedScenes_.push_back(s.id);
    sw->setEditingSceneID(s.id);
    Navigation::of(*sw).setIsEditing(true);
    if (services_.raiseMainWindow) services_.raiseMainWindow();
    break;
  }
}

QCoro::Task<bool> ReviewCenter::decide(bool approve, QString reason, QString note) {
  if (!current_) co_return false;
  QPointer<ReviewCenter> self(this);
  // A copy, because current_ is replaced by the service's answer while the log line below still
  // needs the title and version.
  const Submission before = *current_;
  const auto path = submissionPath(before.id, QStringLiteral("/decision"));
  if (!path) {
    set(problem_, std::optional<QString>(localized("Karar kaydedilemedi.")));
    co_return false;
  }
  set(deciding_, true);
  set(problem_, std::optional<QString>());
  const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("approve"), approve},
                                                    {QStringLiteral("reason"), reason},
                                                    {QStringLiteral("note"), note}})
                              .toJson(QJsonDocument::Compact);
  auto reply = co_await account().send(QStringLiteral("POST"), *path, {}, body, std::nullopt, 20);
  if (!self) co_return false;
  // A reply that cannot be read counts as a failure too: current_ stays unchanged and the method
  // returns false.
  const auto decided = reply ? readDetail(reply->body) : std::nullopt;
  if (!decided) {
    set(problem_, std::optional<QString>(reply ? localized("Karar kaydedilemedi.")
                                               : failureText(reply.failure(), localized("Karar kaydedilemedi."))));
    set(deciding_, false);
    co_return false;
  }
  set(current_, decided);
  if (approve && services_.approved) services_.approved();
  logLine(QStringLiteral("[inceleme] karar: %1 · %2 %3")
              .arg(approve ? QStringLiteral("onay") : QStringLiteral("ret"), before.title, before.version));
  // deciding_ stays true until the queue has been asked for again, so it covers the refresh as
  // well as the decision.
  co_await loadQueue();
  if (!self) co_return false;
  set(deciding_, false);
  co_return true;
}

}  // namespace pellavo
