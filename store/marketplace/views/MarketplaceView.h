#pragma once
// The main window's store section: the store's pages and the user's own
// drafts ("mine") under one navigation, beside the store sidebar. It keeps
// the drafts fresh from disk while shown, syncs the store for the signed-in
// user, opens the publish sheet of a draft and the item page of a listing,
// and opens the page another part of the studio asked for when it is next
// shown.

#include "kits/library/KitLibrary.h"
#include "store/client/StoreCenter.h"
#include "store/views/StoreRoute.h"
#include "engine/switcher/Switcher.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class AccountCenter;
class Defaults;
class InWindowSheet;
class MyCreationsView;
class StoreFront;
class StoreNavigation;
class Switcher;

class MarketplaceView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLibraryRefreshMs = 1500;

  struct Services {
    AccountCenter* account = nullptr;  // required
    MarketRoute* route = nullptr;      // required: the page to open at the next appearance
    Defaults* defaults = nullptr;      // required: the settings store
    // The agent chat panel of the mine page's chat column.
    std::function<QWidget*(QWidget* parent)> chatPanel;
    // The account button over the pages' corner.
    std::function<QWidget*(QWidget* parent)> accountButton;
    // The UI-snapshot options in force (none outside the harness).
    QHash<QString, QString> snapshot;
  };
  MarketplaceView(Switcher* sw, KitLibrary& lib, StoreCenter& shop, Services services, QWidget* parent = nullptr);
  ~MarketplaceView() override;

  // Writes the pending route, leaves scene editing and shows the switcher's market section.
  static void showMarket(Switcher& sw, MarketRoute& market, const StoreRoute& route);

  StoreNavigation& navigation() const { return *nav_; }
  StoreFront* front() const { return front_; }
  // The mine page while it is shown; null on a store page.
  MyCreationsView* mine() const;
  // The draft whose publish sheet is up; none when no sheet is.
  const std::optional<QString>& publishing() const { return publishing_; }
  const std::optional<QString>& problem() const { return problem_; }
  void publish(const QString& id);
  // How many store syncs this view ran (on showing and on each sign-in change).
  int syncs() const { return syncs_; }
  bool refreshing() const { return refresh_.isActive(); }

 signals:
  void synced();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* makeMine(QWidget* parent);
  void placeCorner();
  void appeared();
  void accountChanged();
  QCoro::Task<> syncStore();

  QPointer<Switcher> sw_;
  Services services_;
  KitLibrary& lib_;
  StoreCenter& shop_;
  AccountCenter& account_;
  MarketRoute& route_;
  Defaults& defaults_;
  std::unique_ptr<StoreNavigation> nav_;
  StoreFront* front_ = nullptr;
  QWidget* corner_ = nullptr;
  QPointer<MyCreationsView> mine_;
  std::optional<QString> problem_;
  std::optional<QString> publishing_;
  QPointer<InWindowSheet> publishSheet_;
  QTimer refresh_;
  std::optional<QString> userKey_;
  bool keyKnown_ = false;
  int syncs_ = 0;
};

}  // namespace pellavo
