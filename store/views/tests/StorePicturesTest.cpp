// The store's pages as pictures, in English, dark and light: the library with
// an update waiting and a fetch running, a category list and the closed face.
// The pictures are for looking at; the test checks what they show.

#include "platform/gfx/WindowPng.h"
#include "store/views/StoreGetButton.h"
#include "store/views/tests/StoreViewsFixture.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "test/support/SnapshotChecks.h"

#include <QApplication>
#include <QDir>

namespace pellavo::test {

namespace {

class StorePicturesTest : public StoreViewsFixture {
 protected:
  StorePicturesTest() : language_(runningLanguage()) {
    forTesting::setRunningLanguage("en");
    // In the studio's style, and each page as it stands once the one before has faded out.
    QApplication::setStyle(new StudioStyle);
    StudioMotion::setInstant(true);
  }
  ~StorePicturesTest() override {
    StudioMotion::setInstant(false);
    forTesting::setRunningLanguage(language_);
    StudioAppearance::shared().setAppearance(Appearance::dark);
  }
  static QString folder() {
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
  }
  // The front as it stands, in both appearances; the dark picture is the darker one.
  void picture(const QString& name) {
    double lightness[2] = {0, 0};
    for (Appearance a : {Appearance::dark, Appearance::light}) {
      StudioAppearance::shared().setAppearance(a);
      front->update();
      const QString path = folder() + "/magaza-" + name + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
      ASSERT_TRUE(gfx::writeWindowPng(front.get(), path).ok()) << path.toStdString();
      lightness[a == Appearance::dark ? 0 : 1] = meanLightness(QImage(path));
    }
    EXPECT_LT(lightness[0], lightness[1]) << name.toStdString();
  }

 private:
  QString language_;
};

}  // namespace

TEST_F(StorePicturesTest, LibraryWithAnUpdateAndAFetchRunning) {
  const QString a = listTransition("Alfa"), b = listTransition("Beta"), d = listTransition("Delta");
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  finish(s.sync());
  for (const QString& id : {a, b}) finish(s.acquireItem(listed(id)));
  service.acquire(token, d);
  ASSERT_TRUE(service.updatePackage(a, package("Alfa", {{"transitions/alfa.json", R"({"title":"T2"})"}},
                                               {{"transition", "transitions/alfa.json", "Alfa"}}, "1.1.0"),
                                    "1.1.0"));
  s.showLists(s.items(), s.home(), s.categories(), {listed(a), listed(b), listed(d)});
  StoreNavigation& n = makeNav();
  n.select(StoreRoute::library());
  makeFront();
  front->resize(1100, 760);
  ASSERT_TRUE(shows("storeLibrary"));
  // The account-only item is being fetched: its row shows the spinner.
  service.holdPath = "/v1/store/items/" + d.toUtf8() + "/acquire";
  StoreGetButton* cloud = nullptr;
  for (auto* row : front->page()->findChildren<StoreLargeRow*>())
    if (row->item().id == d) cloud = row->getButton();
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->state(), StoreState::owned);
  cloud->click();
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  ASSERT_TRUE(shows("storeLibrary"));
  QStringList states;
  for (auto* row : front->page()->findChildren<StoreLargeRow*>()) states << row->getButton()->shownTitle();
  EXPECT_EQ(states, (QStringList{"Update", "Added", QString()}));
  picture("kitapligim-guncelleme");
  service.holdPath.clear();
  service.release();
  ASSERT_TRUE(waitUntil([&] { return s.busy().isEmpty(); }));
}

TEST_F(StorePicturesTest, ACategoryListAndTheClosedFace) {
  listTransition("Alfa");
  listTransition("Beta");
  addCategories();
  synced();
  StoreNavigation& n = makeNav();
  n.select(StoreRoute::category("gecisler"));
  makeFront();
  front->resize(1100, 560);
  ASSERT_TRUE(waitUntil([&] { return storeListCurrent(*store) && store->kind() == "transition"; }));
  ASSERT_TRUE(shows("storeList"));
  EXPECT_EQ(pageTitle(), "Geçişler");
  EXPECT_EQ(front->page()->findChildren<StoreLargeRow*>().size(), 2);
  picture("kategori");

  service.open = false;
  n.select(StoreRoute::discover());
  finish(store->sync());
  ASSERT_TRUE(shows("storeMessage"));
  EXPECT_EQ(front->page()->findChild<QLabel*>(QStringLiteral("storeMessageTitle"))->text(),
            "The store has not opened yet");
  picture("kapali");
}

}  // namespace pellavo::test
