#pragma once
// Where the store front is, the two navigation callbacks every page, card and
// row is handed, and the optional back step the page frame draws.

#include "store/client/StoreCenter.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

struct StoreRoute {
  enum class Case { category, collection, discover, creator, search, library, mine };
  Case kind = Case::discover;
  QString payload;  // the category id or the collection key; empty otherwise

  static StoreRoute category(QString id) { return {Case::category, std::move(id)}; }
  static StoreRoute collection(QString key) { return {Case::collection, std::move(key)}; }
  static StoreRoute discover() { return {Case::discover, {}}; }
  static StoreRoute creator() { return {Case::creator, {}}; }
  static StoreRoute search() { return {Case::search, {}}; }
  static StoreRoute library() { return {Case::library, {}}; }
  static StoreRoute mine() { return {Case::mine, {}}; }
  bool operator==(const StoreRoute&) const = default;
};

struct StoreActions {
  std::function<void(const StoreCenter::Item&)> open;
  std::function<void(const StoreRoute&)> go;

  void openItem(const StoreCenter::Item& item) const {
    if (open) open(item);
  }
  void goTo(const StoreRoute& route) const {
    if (go) go(route);
  }
};

struct StoreBack {
  QString title;  // the page one step back
  std::function<void()> run;
};

// The store page another part of the studio asked for, which the market
// section opens the next time it shows. The studio's is one of its models.
struct MarketRoute {
  std::optional<StoreRoute> pending;
};

// The name of a route as a back step shows it.
QString storeRouteName(const StoreRoute& route, const StoreCenter& shop);

}  // namespace pellavo
