// The item page as pictures, in English, dark and light: a listing with every
// section, and the installed state with the removal confirmation up. The
// pictures are for looking at; the test checks what they show.

#include "platform/gfx/WindowPng.h"
#include "store/views/item/StoreDetail.h"
#include "store/views/item/StoreRatings.h"
#include "store/views/tests/StoreViewsFixture.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SmallPill.h"
#include "studio/widgets/StudioStyle.h"
#include "test/support/SnapshotChecks.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

namespace pellavo::test {

namespace {

class StoreDetailPicturesTest : public StoreViewsFixture {
 protected:
  StoreDetailPicturesTest() : language_(runningLanguage()) {
    forTesting::setRunningLanguage("en");
    // Drawn in the style the studio runs, so the sheet's stock buttons look as they do there.
    QApplication::setStyle(new StudioStyle);
  }
  ~StoreDetailPicturesTest() override {
    forTesting::setRunningLanguage(language_);
    StudioAppearance::shared().setAppearance(Appearance::dark);
  }
  static QString folder() {
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
  }
  void picture(QWidget* window, const QString& name, const std::function<void()>& before = {}) {
    double lightness[2] = {0, 0};
    for (Appearance a : {Appearance::dark, Appearance::light}) {
      StudioAppearance::shared().setAppearance(a);
      if (before) before();
      window->update();
      const QString path = folder() + "/magaza-urun-" + name + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
      ASSERT_TRUE(gfx::writeWindowPng(window, path).ok()) << path.toStdString();
      lightness[a == Appearance::dark ? 0 : 1] = meanLightness(QImage(path));
    }
    EXPECT_LT(lightness[0], lightness[1]) << name.toStdString();
  }

 private:
  QString language_;
};

}  // namespace

TEST_F(StoreDetailPicturesTest, AListingWithEverySection) {
  const QString id = service.addPackage(
      package("Kivilcim", {{"transitions/a.json", R"({"title":"A"})"}, {"moments/b.json", R"({"title":"B"})"}},
              {{"transition", "transitions/a.json", "Spark wipe"}, {"moment", "moments/b.json", "Thank-you burst"}}),
      1250);
  signIn();
  synced();
  // A paid listing the account did not buy: the get fails and leaves its text.
  finish(store->acquireItem(*store->item(id)));
  ASSERT_TRUE(store->problems().contains(id));
  auto item = store->item(id);
  ASSERT_TRUE(item);
  item->summary = "Two quick effects for a warm stream: a spark wipe between scenes and a burst for new followers.";
  item->editorsNote = "A staff favourite this week.";
  item->releaseNotes = "Smoother sparks, and the burst now fits vertical streams.";
  item->features = {"tracking", "load-200"};
  item->acquisitions = 12840;
  item->bytes = 482000;
  item->contents[1].on = QStringList{"follow", "tip"};
  store->showLists({*item}, std::nullopt, {}, {});
  forgetMacSpeedReference();
  (void)macSpeedReference(*storeDefaults, [] { return 1.0; });
  QWidget window;
  window.resize(900, 760);
  window.show();
  auto* page = new StoreDetail(nullptr, id, {}, {}, *store, kits);
  InWindowSheet::open(&window, page);
  // The ratings come from the store after the page opens; the pictures show them.
  ASSERT_TRUE(waitUntil([&] { return store->reviews().count(id) > 0; }));
  picture(&window, "tam");
  // The lower half: contents with their captions, under the notes and warnings.
  picture(&window, "tam-son", [&] {
    auto* scroll = page->findChild<QScrollArea*>("storeDetailScroll");
    ASSERT_TRUE(scroll);
    QCoreApplication::processEvents();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  });
  EXPECT_TRUE(page->findChild<QLabel*>("storeDetailCostWarning"));
  EXPECT_TRUE(page->findChild<QLabel*>("storeDetailFeatures"));
  EXPECT_FALSE(page->findChild<QLabel*>("storeDetailProblem")->isHidden());
  forgetMacSpeedReference();
}

TEST_F(StoreDetailPicturesTest, InstalledWithTheRemovalConfirmation) {
  const QString id = listTransition("Kivilcim");
  signIn();
  Switcher& sw = start();
  synced();
  store->attach(sw);
  finish(store->acquireItem(*store->item(id)));
  ASSERT_EQ(store->installed().count(id), 1u);
  QWidget window;
  window.resize(900, 760);
  window.show();
  auto* page = new StoreDetail(&sw, id, {}, {}, *store, kits);
  InWindowSheet::open(&window, page);
  picture(&window, "kaldir", [&] {
    if (page->confirmation()) page->confirmation()->dismiss();
    auto* remove = page->findChild<HeaderButton*>("storeDetailRemove");
    ASSERT_TRUE(remove);
    remove->click();
  });
  EXPECT_TRUE(page->confirmRemove());
}

}  // namespace pellavo::test

namespace pellavo::test {

TEST_F(StoreDetailPicturesTest, TheRatingsFormOverRatedItem) {
  const QString id = listTransition("Puanli");
  signIn();
  service.acquire(token, id);
  synced();
  // A rating of the account's own to show the summary, the list and the pill.
  ASSERT_FALSE(finish(store->saveReview(*store->item(id), 5, "Lovely", "Smooth transitions, easy to set up.")));
  QWidget window;
  window.resize(900, 760);
  window.show();
  auto* page = new StoreDetail(nullptr, id, {}, {}, *store, kits);
  InWindowSheet::open(&window, page);
  picture(&window, "puan", [&] {
    auto* ratings = page->findChild<StoreRatings*>();
    ASSERT_TRUE(ratings);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<SmallPill*>("storeRatePill") != nullptr; }));
    ratings->openForm();
    QCoreApplication::processEvents();
    auto* scroll = page->findChild<QScrollArea*>("storeDetailScroll");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  });
  EXPECT_TRUE(page->findChild<StoreRatings*>()->composing());
}

}  // namespace pellavo::test
