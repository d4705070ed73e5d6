#pragma once
// The store's one navigation model: the base route, the back stack, the
// motion of the last move, the search text and its pause, and the loads each
// route asks of the store. The section page shows what it says; it outlives
// the page, so that the store is where the user left it.

#include "store/views/StoreRoute.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

class StoreNavigation : public QObject {
  Q_OBJECT
 public:
  enum class Motion { fade, push, pop };
  static constexpr int kSearchPauseMs = 350;

  StoreNavigation(StoreCenter& shop, Defaults& defaults, QObject* parent = nullptr);

  StoreCenter& shop() const { return shop_; }
  const StoreRoute& base() const { return base_; }
  const std::vector<StoreRoute>& stack() const { return stack_; }
  // The last route of the stack, else the base route.
  const StoreRoute& current() const { return stack_.empty() ? base_ : stack_.back(); }
  Motion motion() const { return motion_; }
  const QString& search() const { return search_; }

  // Pushes a page; library and mine are roots and go through select.
  void go(const StoreRoute& route);
  // The sidebar's choice: a root, the stack emptied, the search cleared.
  void select(const StoreRoute& route);
  void back();
  // Present exactly while the stack is not empty.
  std::optional<StoreBack> backStep();
  // The actions every page is handed: open an item, go to a route.
  StoreActions actions();

  // The search field's text; the pause restarts with every change.
  void setSearch(const QString& text);
  bool searchPending() const { return searchTimer_.isActive(); }

  // The page opened by a click; none until something was opened.
  const std::optional<StoreCenter::Item>& opened() const { return opened_; }
  void open(const StoreCenter::Item& item);
  // The item page's creator link: that creator's list, one creator page on top at most.
  void showCreator(const StoreCenter::Creator& creator);

  // Asks the store for what the current route lists (on show and every change).
  void load();
  // A list someone else asked for (a category id): its root, once.
  void takeWanted(std::optional<QString>& wanted);
  // Starts on the tab `tab` ("mine" or the store) and never stores the tab
  // (UI snapshots pick their tab without changing the user's).
  void holdTab(const QString& tab);

 signals:
  void routeChanged();
  void searchChanged();
  void itemOpened();

 private:
  void move(Motion motion, const std::function<void()>& change);
  void searchPaused();

  StoreCenter& shop_;
  Defaults& defaults_;
  StoreRoute base_;
  std::vector<StoreRoute> stack_;
  Motion motion_ = Motion::fade;
  QString search_;
  QTimer searchTimer_;
  std::optional<StoreCenter::Item> opened_;
  bool tabHeld_ = false;
};

}  // namespace pellavo
