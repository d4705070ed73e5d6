#pragma once
// What the store page tests share: the store fixture (stand-in, account,
// packages root) with a navigation over the fixture's store and a front that
// shows it, and waits for the page the front shows.

#include "store/tests/StoreFixture.h"
#include "store/views/StoreFront.h"
#include "store/views/StorePage.h"
#include "store/views/StoreRows.h"
#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QUrlQuery>

namespace pellavo::test {

class StoreViewsFixture : public StoreFixture {
 protected:
  StoreNavigation& makeNav() {
    if (!store) makeStore();
    nav = std::make_unique<StoreNavigation>(*store, *storeDefaults);
    return *nav;
  }
  StoreFront& makeFront() {
    if (!nav) makeNav();
    StoreFront::Parts parts;
    parts.minePage = [](QWidget* parent) {
      auto* mine = new QWidget(parent);
      mine->setObjectName(QStringLiteral("minePage"));
      return mine;
    };
    parts.packages = [] { return std::vector<KitLibrary::Package>{}; };
    front = std::make_unique<StoreFront>(*nav, kits, parts);
    front->resize(1200, 900);
    front->show();
    return *front;
  }
  // Waits until the front shows a widget of that object name; true when it does.
  bool shows(const QString& name) {
    return waitUntil([&] { return front->page() && front->page()->objectName() == name; });
  }
  QString pageTitle() const {
    auto* title = front->page() ? front->page()->findChild<QLabel*>(QStringLiteral("storePageTitle")) : nullptr;
    return title ? title->text() : QString();
  }
  void addCategories() {
    service.categories = QJsonArray{
        QJsonObject{{"id", "gecisler"}, {"kind", "transition"}, {"title", "Geçişler"}, {"count", 2}},
        QJsonObject{{"id", "anlar"}, {"kind", "moment"}, {"title", "Anlar"}, {"count", 0}},
        QJsonObject{{"id", "lensler"}, {"kind", "lens"}, {"title", "Mercekler"}, {"count", 0}, {"soon", true}}};
  }
  // The store synced once, filters unset.
  void synced() {
    if (!store) makeStore();
    finish(store->sync());
  }

  std::unique_ptr<StoreNavigation> nav;
  std::unique_ptr<StoreFront> front;
};

}  // namespace pellavo::test
