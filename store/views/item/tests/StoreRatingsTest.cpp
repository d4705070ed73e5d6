// The ratings block against the stand-in: the bars as shares of all ratings,
// the rate pill only for a user the store lets rate, a rating sent with its
// title and body, and a refusal shown inside the form.

#include "store/views/item/StoreRatings.h"
#include "store/views/tests/StoreViewsFixture.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/SmallPill.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace pellavo::test {

namespace {

// Lists one item and shows one ratings block for it. The block is a member of this class, so it is
// destroyed before the store held by the base fixture, which it refers to.
class StoreRatingsTest : public StoreViewsFixture {
 protected:
  // An item on sale, the signed-in account having got it when `got`.
  StoreCenter::Item rated(bool got) {
    const QString id = listTransition("Puanli");
    signIn();
    // Recorded at the service before the store is made and synced, so the account already has the
    // item when the block first asks.
    if (got) service.acquire(token, id);
    makeStore();
    finish(store->sync());
    return *store->item(id);
  }
  StoreRatings& block(const StoreCenter::Item& item) {
    ratings = std::make_unique<StoreRatings>(item, *store);
    ratings->resize(560, 400);
    ratings->show();
    return *ratings;
  }
  // Looked up anew on each call, because the pill comes and goes with the form and with the user's
  // right to rate. Null means it is not there.
  SmallPill* pill() const { return ratings->findChild<SmallPill*>(QStringLiteral("storeRatePill")); }
  std::unique_ptr<StoreRatings> ratings;
};

}  // namespace

TEST_F(StoreRatingsTest, BarsAreSharesOfAllRatings) {
  StoreCenter::Reviews r;
  r.count = 10;
  // The first entry counts one-star ratings and the last five-star ones. Five stars therefore give
  // 7 of 10, or 0.7, and three stars give 1 of 10.
  r.histogram = {0, 0, 1, 2, 7};
  const std::pair<int, double> cases[] = {{5, 0.7}, {4, 0.2}, {3, 0.1}, {2, 0.0}, {1, 0.0}};
  for (const auto& [stars, share] : cases) EXPECT_DOUBLE_EQ(StoreRatings::share(r, stars), share) << stars;
  StoreCenter::Reviews shorter;
  shorter.count = 4;
  // Two stars give 3 of 4, or 0.75. Five stars lie past the end of the list and count as zero.
  shorter.histogram = {1, 3};
  EXPECT_DOUBLE_EQ(StoreRatings::share(shorter, 2), 0.75);
  EXPECT_DOUBLE_EQ(StoreRatings::share(shorter, 5), 0.0);  // fewer entries than stars
  StoreCenter::Reviews none;
  // The entries are filled but the total is left unset, so the share must come out as 0 and not as
  // a division by zero.
  none.histogram = {1, 1, 1, 1, 1};
  EXPECT_DOUBLE_EQ(StoreRatings::share(none, 3), 0.0);  // no ratings
}

TEST_F(StoreRatingsTest, AUserWhoMayRateSendsStarsTitleAndBody) {
  const StoreCenter::Item item = rated(true);
  StoreRatings& r = block(item);
  // The pill appears only after the reviews have been fetched, so it cannot be expected straight
  // after the block is built.
  ASSERT_TRUE(waitUntil([&] { return pill() != nullptr; }));
  EXPECT_EQ(pill()->title(), localized("Puan Ver"));
  pill()->click();
  EXPECT_TRUE(r.composing());
  EXPECT_FALSE(pill());
  auto* send = r.findChild<HeaderButton*>(QStringLiteral("storeRatingSend"));
  ASSERT_TRUE(send);
  EXPECT_FALSE(send->isEnabled());  // no star chosen yet
  auto* picker = r.findChild<StarPicker*>();
  // The digit sets three stars and the right arrow adds one, which gives the 4 that is sent and
  // read back below.
  QTest::keyClick(picker, Qt::Key_3);
  QTest::keyClick(picker, Qt::Key_Right);
  EXPECT_EQ(picker->stars(), 4);
  EXPECT_TRUE(send->isEnabled());
  r.findChild<QLineEdit*>(QStringLiteral("storeRatingTitle"))->setText("Çok iyi");
  r.findChild<QPlainTextEdit*>(QStringLiteral("storeRatingBody"))->setPlainText("Geçişler yumuşak.");
  send->click();
  EXPECT_TRUE(r.sending());
  // Disabled as soon as the sending starts, so a second click cannot send the rating twice.
  EXPECT_FALSE(send->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !r.composing(); }));
  const auto& saved = store->reviews().at(item.id);
  EXPECT_EQ(saved.count, 1);
  ASSERT_TRUE(saved.mine);
  EXPECT_EQ(saved.mine->rating, 4);
  EXPECT_EQ(saved.mine->title, "Çok iyi");
  EXPECT_EQ(saved.mine->body, "Geçişler yumuşak.");
  ASSERT_TRUE(waitUntil([&] { return pill() != nullptr; }));
  EXPECT_EQ(pill()->title(), localized("Puanını Değiştir"));
  // The number in the object name is the number of stars. The only rating given is a 4, so this
  // bar holds 1 of 1, a share of 1.0.
  auto* five = r.findChild<QWidget*>(QStringLiteral("storeRatingBar4"));
  ASSERT_TRUE(five);
  EXPECT_DOUBLE_EQ(five->property("share").toDouble(), 1.0);
  EXPECT_EQ(r.findChildren<QWidget*>(QStringLiteral("storeReview")).size(), 1);
  // Opening again shows the rating given.
  pill()->click();
  // The picker found before sending is still in use, so the form must be kept between openings and
  // not rebuilt.
  EXPECT_EQ(picker->stars(), 4);
  EXPECT_EQ(r.findChild<QLineEdit*>(QStringLiteral("storeRatingTitle"))->text(), "Çok iyi");
}

TEST_F(StoreRatingsTest, ARefusalShowsItsTextAndKeepsTheForm) {
  const StoreCenter::Item item = rated(true);
  service.reviewReplies[item.id] = {403, R"({"error":{"code":"forbidden","message":"Puan veremezsin."}})"};
  StoreRatings& r = block(item);
  ASSERT_TRUE(waitUntil([&] { return pill() != nullptr; }));
  pill()->click();
  QTest::keyClick(r.findChild<StarPicker*>(), Qt::Key_2);
  r.findChild<HeaderButton*>(QStringLiteral("storeRatingSend"))->click();
  auto* problem = r.findChild<QLabel*>(QStringLiteral("storeRatingProblem"));
  // Sending begins within the click itself, so this wait cannot end before the reply has come.
  ASSERT_TRUE(waitUntil([&] { return !r.sending(); }));
  EXPECT_TRUE(r.composing());
  // The text differs from the message in the reply above: the block shows wording of its own for
  // this refusal.
  EXPECT_EQ(problem->text(), "Puanlamak için önce paketi edinmelisin.");
  EXPECT_FALSE(problem->isHidden());
  EXPECT_TRUE(r.findChild<HeaderButton*>(QStringLiteral("storeRatingSend"))->isEnabled());
}

TEST_F(StoreRatingsTest, AUserWhoMayNotRateSeesNoPill) {
  const StoreCenter::Item item = rated(false);
  StoreRatings& r = block(item);
  // Waits for the reviews first. Otherwise the missing pill could just mean that nothing had been
  // loaded yet.
  ASSERT_TRUE(waitUntil([&] { return store->reviews().count(item.id) == 1; }));
  EXPECT_FALSE(store->reviews().at(item.id).canRate);
  EXPECT_FALSE(pill());
  EXPECT_FALSE(r.composing());
}

}  // namespace pellavo::test
