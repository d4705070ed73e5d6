#pragma once
// The store lab: the store's browsing pages filled from three fixture files
// (home.json, items.json, categories.json, each one object with one key, the
// shapes the store service's replies carry) instead of the service, written
// as PNG pages headless, or, with PELLAVO_STORELAB_LIVE set, shown in four
// real windows that are captured from the screen. Nothing reaches the service;
// the fixtures' pictures (the files under media/) come from a server on
// 127.0.0.1 that the lab starts, so the pages show real covers and icons.

#include "store/client/StoreWire.h"
#include "store/views/StoreRoute.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace pellavo {
class StoreCenter;
class StoreNavigation;
}

namespace pellavo::StoreLab {

struct Fixtures {
  store::Home home;
  std::vector<store::Item> items;
  std::vector<store::Category> categories;
};
// The three files decoded with the store's own readers; none when one is
// missing, unreadable or of another shape. With `mediaBase`, the fixtures'
// picture addresses (on kFixtureHost) point there instead.
inline constexpr const char* kFixtureHost = "https://cdn.pellavo.example/";
std::optional<Fixtures> readFixtures(const QString& folder, const std::optional<QString>& mediaBase = std::nullopt);
// The installed items in fixture order, then the first item not installed
// titled exactly "Bum", marked owned.
std::vector<store::Item> labLibrary(const std::vector<store::Item>& items, const std::vector<QString>& installed);
// "JSON okunamadı" and 2 for unreadable fixtures; 0 once the pages of `shop`,
// the studio's store, are written.
int start(StoreCenter& shop, const QString& fixtures, const QString& out);
// The sidebar beside the page of `route`, whose clicks go nowhere.
QWidget* storeFront(StoreNavigation& nav, const StoreRoute& route, std::optional<StoreBack> back);
// The preview measurement in one real window (PELLAVO_STORELAB_VIDEO); 0.
int measurePreviews(StoreNavigation& nav, const QString& out);

}  // namespace pellavo::StoreLab
