#pragma once
// The staff review of kits sent to the store: the queue, one submission
// opened and trial-installed under the packages root's review area, its items
// tried in the running studio without saving, and the decision. Main thread
// only. It never opens a window itself: it raises `windowRequest`, and the
// application opens the review window when that changes.

#include "kits/library/KitLibrary.h"
#include "store/review/ReviewRecords.h"
#include "support/Result.h"
#include "support/UnsetNames.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

class AccountCenter;
class Switcher;

class ReviewCenter : public QObject {
  Q_OBJECT

 public:
  using Person = review::Person;
  using Check = review::Check;
  using Submission = review::Submission;
  static std::optional<Submission> readSubmission(const QJsonValue& json) { return review::readSubmission(json); }
  static std::optional<std::vector<Submission>> readList(const QByteArray& body) { return review::readList(body); }
  static std::optional<Submission> readDetail(const QByteArray& body) { return review::readDetail(body); }

  struct Loading {
    QString step;
    bool operator==(const Loading&) const = default;
  };
  struct Failed {
    QString text;
    bool operator==(const Failed&) const = default;
  };
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Ready {
    bool operator==(const Ready&) const = default;
  };
  using Phase = std::variant<Loading, Failed, Idle, Ready>;

  // What the studio around it gives; unset hooks do nothing.
  struct Services {
    // The account the reviews are read and recorded with, reached when first needed.
    std::function<AccountCenter&()> account = nullptr;
    // The link's confirmation, given the shortened id; true to download and open.
    std::function<bool(const QString& shortId)> confirmLink = nullptr;
    std::function<void()> raiseApplication = nullptr;
    std::function<void()> raiseMainWindow = nullptr;
    std::function<bool()> isLive = nullptr;
    // A moment's library id from the package id and item path; firing and removing it.
    std::function<QString(const QString& packageId, const QString& path)> momentId = nullptr;
    std::function<void(const QString& id)> fireMoment = nullptr;
    std::function<void(const QString& id)> removeMoment = nullptr;
    // Starts an interaction of the package with simulated chat; false when it is not found.
    std::function<bool(const QString& packageId, const QString& path)> startInteraction = nullptr;
    // Adds an item without saving it; the failure text.
    std::function<std::optional<QString>(const KitLibrary::Scene&, const KitLibrary::Package&, Switcher&)> add =
        nullptr;
    // After an approval was recorded: the store's lists now hold a new version.
    std::function<void()> approved = nullptr;
    // The kit kinds the studio registered: the trial copy's folders and items.
    KitKinds kinds;
    // The hooks still empty, for the start-up wiring check (the account is no
    // hook: it is always given).
    QStringList unset() const {
      return unsetNames({{"account", bool(account)},
                         {"confirmLink", bool(confirmLink)},
                         {"raiseApplication", bool(raiseApplication)},
                         {"raiseMainWindow", bool(raiseMainWindow)},
                         {"isLive", bool(isLive)},
                         {"momentId", bool(momentId)},
                         {"fireMoment", bool(fireMoment)},
                         {"removeMoment", bool(removeMoment)},
                         {"startInteraction", bool(startInteraction)},
                         {"add", bool(add)},
                         {"approved", bool(approved)},
                         {"kinds", !kinds.empty()}});
    }
  };

  // The studio's is one of its models.
  explicit ReviewCenter(Services services, QObject* parent = nullptr);
  ~ReviewCenter() override;
  // The application's hooks, once at start-up (the studio's centre is made before them).
  void setServices(Services services) { services_ = std::move(services); }
  const Services& services() const { return services_; }

  const Phase& phase() const { return phase_; }
  const std::optional<Submission>& current() const { return current_; }
  const std::optional<KitLibrary::Package>& package() const { return package_; }
  const std::vector<Submission>& queue() const { return queue_; }
  bool deciding() const { return deciding_; }
  const std::optional<QString>& problem() const { return problem_; }
  int64_t windowRequest() const { return windowRequest_; }
  const std::vector<QUuid>& triedScenes() const { return triedScenes_; }
  const QStringList& triedMoments() const { return triedMoments_; }
  void setSwitcher(Switcher* sw);

  void showQueue();
  void openLink(const QUrl& url);
  QCoro::Task<> open(QString id);
  QCoro::Task<> loadQueue();
  void clear();
  void tryItem(const KitLibrary::Scene& entry);
  QCoro::Task<bool> decide(bool approve, QString reason, QString note);

  // A submission id as the review routes take it: 36 lower-case hexadecimal
  // digits and hyphens.
  static bool isSubmissionId(const QString& id);

 signals:
  void changed();

 private:
  AccountCenter& account() const;
  bool reviewer() const;
  template <class T>
  void set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
  }
  void setPackage(std::optional<KitLibrary::Package> package);

  Services services_;
  Phase phase_ = Idle{};
  std::optional<Submission> current_;
  std::optional<KitLibrary::Package> package_;
  std::vector<Submission> queue_;
  bool deciding_ = false;
  std::optional<QString> problem_;
  std::vector<QUuid> triedScenes_;
  QStringList triedMoments_;
  int64_t windowRequest_ = 0;
  QPointer<Switcher> sw_;
  int opening_ = 0;  // the latest open or clear; an earlier open's results are dropped
};

}  // namespace pellavo
