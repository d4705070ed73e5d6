#pragma once
// The store front's pages: the discover page, the list page of any list of
// items, and the library of the account split by what is on this computer.
// Each is a StorePage built from what the store holds when it is made.

#include "store/views/StorePage.h"

#include <vector>

namespace pellavo {

// The categories that get a feature card: not "soon", at least one item.
std::vector<StoreCenter::Category> visibleCategories(const StoreCenter& shop);
// Up to three items for a category's card: its top list, then the items of
// its kind among the listing and the front page by acquisitions, each once.
std::vector<StoreCenter::Item> categoryIcons(const StoreCenter::Category& category, const StoreCenter::Home& home,
                                             const StoreCenter& shop);

StorePage* makeDiscoverPage(const StoreCenter::Home& home, const StoreActions& actions, StoreCenter& shop,
                            std::optional<StoreBack> back, QWidget* parent = nullptr);

struct StoreListSpec {
  QString title;
  std::optional<QString> subtitle;
  bool seal = false;
  std::optional<StoreCenter::Creator> creator;
  std::vector<StoreCenter::Item> items;
  QString empty;
};
StorePage* makeListPage(const StoreListSpec& spec, const StoreActions& actions, StoreCenter& shop,
                        std::optional<StoreBack> back, QWidget* parent = nullptr);

// The library split three ways, in library order.
struct StoreLibrarySplit {
  std::vector<StoreCenter::Item> updates, here, elsewhere;
};
StoreLibrarySplit splitLibrary(const StoreCenter& shop);
// Gets each item in turn, one at a time; a failure does not stop the rest.
QCoro::Task<> updateAll(StoreCenter& shop, std::vector<StoreCenter::Item> items);
StorePage* makeLibraryPage(const StoreActions& actions, StoreCenter& shop, std::optional<StoreBack> back,
                           QWidget* parent = nullptr);

}  // namespace pellavo
