#pragma once
// The one model of the updater. It turns what the account service knows about
// releases into an offer, carries one update from its download to the restart
// that installs it, and gives the update views what they show and do. Every
// member is used on the main thread.

#include "app/updater/ReleaseArchive.h"
#include "app/updater/ReleaseInstaller.h"
#include "app/updater/UpdateOffers.h"
#include "app/updater/UpdatePhase.h"
#include "app/updater/UpdateRelease.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace pellavo {
class Defaults;
}

namespace pellavo::updater {

class ReleaseDownload;

// What installing by hand does when the studio cannot install an update itself.
enum class HandInstall {
  showArchive,   // the downloaded archive in the file manager
  downloadPage,  // a package or a folder the user cannot write: the website's download page
};

class UpdateCenter : public QObject {
  Q_OBJECT
 public:
  // Everything the updater takes from the running program and the desktop.
  struct Environment {
    QString executable;    // real path of the running program
    QString updateFolder;  // where downloads go; removed whole when a centre is made
    QString appId, appVersion, appBuild;
    QString glibcVersion;
    QStringList relaunchArguments;
    int transferTimeoutMs = 60'000;
    int64_t downloadLimit = int64_t{2} << 30;
    UnpackLimits unpackLimits;
    std::function<bool()> live;  // the broadcast; absent: never live
    std::function<void()> quit;
    std::function<void(const QUrl&)> openUrl;
    std::function<void(const QString&)> showFile;

    static Environment standard();
  };

  // Stands in for the account service and the broadcast in the views' pictures.
  struct Lab {
    Release offer;
    bool mandatory = false;
    bool live = false;
  };

  UpdateCenter(Defaults& defaults, Environment environment, UpdateOffers* offers = nullptr, QObject* parent = nullptr);
  ~UpdateCenter() override;

  // The account service plugs in here; null goes back to the base form (no offers).
  void setOffers(UpdateOffers* offers);
  // Whether offers other than the base form's (none) are plugged in.
  bool hasOffers() const { return offers_ && offers_ != &baseOffers_; }
  // The go-live engine plugs in here; call liveChanged() whenever its answer changes.
  void setLiveProbe(std::function<bool()> live);
  void liveChanged() { emit changed(); }

  const UpdatePhase& phase() const { return phase_; }
  const std::optional<Release>& prepared() const { return prepared_; }
  const std::optional<QString>& seen() const { return seen_; }
  const std::optional<InstallPlan>& plan() const { return plan_; }
  const std::optional<QString>& notice() const { return notice_; }
  const std::optional<Lab>& lab() const { return lab_; }
  HandInstall handInstall() const { return hand_; }
  const QString& archive() const { return archive_; }
  const QString& staged() const { return staged_; }
  const Environment& environment() const { return env_; }

  std::optional<Release> offer() const;
  bool mandatory() const;
  bool isFresh(const Release& release) const;
  void markSeen();
  std::optional<QString> systemProblem(const Release& release) const;
  static bool canInstallInApp(const Release& release);
  bool live() const;
  // The trusted release keys: the setting "update.publicKeys", else those built in.
  QStringList publicKeys() const;
  QUrl downloadPage() const;

  void start();
  void reset();
  void installNow();
  void installByHand();
  // Starts the update test run when the snapshot options ask for it.
  void check();
  void check(const QHash<QString, QString>& options);

  // Only the views' pictures set these.
  void setLab(std::optional<Lab> lab);
  void showForSnapshot(UpdatePhase phase, std::optional<InstallPlan> plan, std::optional<QString> notice, HandInstall hand);

  // A progress report of the running download; ignored once it left `downloading`.
  void reportProgress(int64_t received, int64_t total, int64_t fallbackTotal);

 signals:
  // Any value the views read changed: phase, prepared, seen, plan, notice, lab or the offer.
  void changed();

 private:
  void setPhase(UpdatePhase phase);
  void run(Release release, uint64_t generation);
  void downloaded(Release release, uint64_t generation);
  void digested(Release release, uint64_t generation, Result<std::pair<QString, int64_t>> digest);
  void verify(Release release, QString sha256, uint64_t generation);
  void stage(Release release, InstallPlan plan, uint64_t generation);
  void fail(const Failure& failure);
  void installFailed(const Failure& failure);
  void dropDownload();
  void testRun(QString value);
  QStringList occupiedFolders() const;

  Defaults& defaults_;
  Environment env_;
  QPointer<UpdateOffers> offers_;
  UpdateOffers baseOffers_;
  UpdatePhase phase_ = phase::Idle{};
  std::optional<Release> prepared_;
  std::optional<QString> seen_;
  std::optional<InstallPlan> plan_;
  std::optional<QString> notice_;
  std::optional<Lab> lab_;
  HandInstall hand_ = HandInstall::showArchive;
  QString archive_;  // the downloaded archive, kept for installing by hand
  QString staged_;   // the new release folder's name under releases/
  QPointer<ReleaseDownload> download_;
  uint64_t generation_ = 0;  // a run whose number is no longer this one ends silently
  bool testRunning_ = false;
};

// SHA-256 of a file in 4 MiB chunks: lower-case hex and the byte count.
Result<std::pair<QString, int64_t>> fileDigest(const QString& path);

}  // namespace pellavo::updater
