#pragma once
// The account control at the trailing end of the section headers and in the
// settings window: the updater's button (when one is given) and, while a user
// is signed in, a capsule with the avatar and the name that opens the
// account menu.

#include "platforms/account/AccountCenter.h"
#include "studio/widgets/PressButton.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace pellavo {

// Avatar pictures by address, for the life of the process. Only https (or
// loopback) addresses are fetched; a reply must be 200 and at most 2 MiB.
class AvatarCache {
 public:
  // Process-wide: one cache of account pictures for every button, since a picture is fetched once whoever shows it.
  static AvatarCache& shared();
  static constexpr qint64 kByteLimit = 2'097'152;
  QCoro::Task<std::optional<QImage>> image(std::optional<QString> address);
  std::optional<QImage> cached(const QString& address) const;

 private:
  QHash<QString, QImage> images_;
};

class AccountAvatar : public QWidget {
  Q_OBJECT
 public:
  AccountAvatar(int size, QWidget* parent = nullptr);
  void setUser(const AccountUser& user);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<> load(QString address);
  std::optional<AccountUser> user_;
  std::optional<QImage> image_;
  int generation_ = 0;
};

class AccountCapsule : public PressButton {
  Q_OBJECT
 public:
  explicit AccountCapsule(QWidget* parent = nullptr);
  void setUser(const AccountUser& user);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  std::optional<AccountUser> user_;
  AccountAvatar* avatar_;
};

class AccountButton : public QWidget {
  Q_OBJECT
 public:
  explicit AccountButton(AccountCenter& account, QWidget* parent = nullptr);

  // The updater's button goes before the capsule; it hides itself while no
  // update is offered. When it has an "appearance" property (0 gone … 1 in
  // place, with its notify signal) the room it takes opens and shuts with it,
  // so the capsule's neighbours slide as it comes and goes.
  void setUpdateButton(QWidget* button);
  // The room the update button takes now, its gap to the capsule included.
  int updateRoom() const;
  // The review window's queue, for reviewers; without it the item is left out.
  void setReviewQueueOpener(std::function<void()> open);

  // The account menu for `user`, built as the click shows it.
  QMenu* buildMenu(const AccountUser& user, QWidget* parent);
  void showMenu();
  AccountCapsule* capsule() const { return capsule_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void placeUpdate();

 private:
  void sync();

  QPointer<AccountCenter> account_;
  AccountCapsule* capsule_;
  QWidget* updateSlot_ = nullptr;
  QPointer<QWidget> update_;
  std::function<void()> openReviewQueue_;
};

}  // namespace pellavo
