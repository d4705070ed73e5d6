#pragma once
// The store section: the sidebar (search field and the store's roots) beside
// the store front, whose face follows the store's phase (loading, closed,
// failed with a retry, or the page of the current route). Every page is
// rebuilt from the store when what it shows changes; the get buttons follow
// the store by themselves.

#include "kits/library/KitLibrary.h"
#include "store/views/StoreNavigation.h"
#include "studio/widgets/InWindowSheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace pellavo {

class StoreDetail;
class Switcher;

// The face or page the store front shows for `route`; `mine` gives null
// (the host draws the user's creations).
QWidget* makeStoreTab(const StoreRoute& route, const StoreActions& actions, StoreCenter& shop,
                      std::optional<StoreBack> back, QWidget* parent = nullptr);
// Whether the listing was loaded for the filters now set.
bool storeListCurrent(const StoreCenter& shop);

class StoreSidebar : public QWidget {
  Q_OBJECT
 public:
  using Packages = std::function<std::vector<KitLibrary::Package>()>;
  StoreSidebar(StoreNavigation& nav, Packages packages, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }
  // The row that shows as chosen for a base route.
  static StoreRoute selectedRow(const StoreRoute& base);
  // Rows as drawn, for tests: title, badge (0: none), whether it can be chosen.
  struct Row {
    QString title;
    QString symbol;
    std::optional<StoreRoute> route;  // none for "soon"
    int badge = 0;
    bool section = false;  // a section heading
  };
  const std::vector<Row>& rows() const { return rows_; }
  // Chooses the row with that title, as a click would.
  bool choose(const QString& title);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  std::vector<Row> collect() const;

  StoreNavigation& nav_;
  Packages packages_;
  QLineEdit* search_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  std::vector<Row> rows_;
};

class StoreFront : public QWidget {
  Q_OBJECT
 public:
  struct Parts {
    // The user's own creations for the `mine` route; null: the notice.
    std::function<QWidget*(QWidget* parent)> minePage;
    StoreSidebar::Packages packages;  // null: the kit library's drafts
    // The studio's, for the item page's contents; null: they show no state.
    Switcher* switcher = nullptr;
  };
  // `kits`: the drafts as the studio lists them, which the item page adds from.
  StoreFront(StoreNavigation& nav, KitLibrary& kits, Parts parts, QWidget* parent = nullptr);
  StoreSidebar* sidebar() const { return sidebar_; }
  // What the content area shows now.
  QWidget* page() const { return page_; }
  // How many times the content was made (tests: a change that leaves it alone).
  int builds() const { return builds_; }
  // The opened item's page while it is up.
  StoreDetail* detail() const;

 protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh(bool force);
  void openItem();
  void leave(QWidget* old);
  QStringList signature() const;

  StoreNavigation& nav_;
  KitLibrary& kits_;
  Parts parts_;
  StoreSidebar* sidebar_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* page_ = nullptr;
  QStringList shown_;
  bool loaded_ = false;
  int builds_ = 0;
  QPointer<InWindowSheet> sheet_;
};

}  // namespace pellavo
