/*
 * Checks how long a fetched category list is kept, what may replace it and when a new fetch is
 * made. The catalogue gets a fake clock and a fake source whose reply, failure and call count are
 * fixture members, so a test changes them and then looks at the list, the stored settings or the
 * log. load() returns a task, which finish() runs to its end.
 */
#include "platforms/feeds/CategoryCatalog.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::finish;
using Items = QList<CategoryCatalog::Item>;

class CategoryCatalogTest : public ::testing::Test {
 protected:
  // The lists live in the shared settings and can outlast a test, so what an earlier one left for
  // either platform is removed first.
  CategoryCatalogTest() {
    for (const char* name : {"youtube", "x"}) {
      removeSetting(Defaults::shared(), keys::liveCategories.at(CategoryCatalog::cacheID(QString::fromLatin1(name))));
      removeSetting(Defaults::shared(), keys::liveCategoriesAt.at(CategoryCatalog::cacheID(QString::fromLatin1(name))));
    }
  }
  // Catalogues made in one test share settings, clock and source state, so a second one behaves
  // like the program after a restart.
  std::unique_ptr<CategoryCatalog> make() {
    auto catalog = std::make_unique<CategoryCatalog>(Defaults::shared(), clock);
    catalog->youtubeSource = CategoryCatalog::Source{
        [] { return true; }, [] { return true; },
        []() -> QCoro::Task<Result<QString>> { co_return QString::fromUtf8("belirtec"); },
        [this](QString) -> QCoro::Task<Result<Items>> {
          // Counted before the failure check, so failed attempts count as well.
          ++fetches;
          if (fetchFails) co_return makeFailure(QString::fromUtf8("kota doldu"));
          co_return Items(reply);  // a copy: g++ 12 would move the member out
        }};
    return catalog;
  }

  FakeAccountClock clock;
  Items reply{{QStringLiteral("20"), QStringLiteral("Oyun")}, {QStringLiteral("22"), QStringLiteral("Kişiler")}};
  int fetches = 0;
  bool fetchFails = false;
};

TEST_F(CategoryCatalogTest, FetchesOnceAWeekAndKeepsTheCache) {
  auto catalog = make();
  finish(catalog->load(Platform::youtube));
  EXPECT_EQ(catalog->youtube(), reply);
  EXPECT_EQ(catalog->cached(QStringLiteral("youtube")), reply);

  // A new catalogue starts from the cache; three days on nothing is fetched, eight days on it is.
  auto later = make();
  EXPECT_EQ(later->youtube(), reply);
  clock.advance(3 * 86400);
  finish(later->load(Platform::youtube));
  EXPECT_EQ(fetches, 1);
  // 3 + 5 = 8 days after the first fetch, past the week.
  clock.advance(5 * 86400);
  reply = {{QStringLiteral("1"), QStringLiteral("Film")}};
  finish(later->load(Platform::youtube));
  EXPECT_EQ(fetches, 2);
  EXPECT_EQ(later->youtube(), reply);
}

TEST_F(CategoryCatalogTest, EmptyOrFailedFetchKeepsTheOldList) {
  test::LogCapture log;
  auto catalog = make();
  finish(catalog->load(Platform::youtube));
  const double at = *findSetting(Defaults::shared(), keys::liveCategoriesAt.at(CategoryCatalog::cacheID(QStringLiteral("youtube"))));
  clock.advance(8 * 86400);
  const Items old = reply;
  reply = {};
  finish(catalog->load(Platform::youtube));
  EXPECT_EQ(catalog->youtube(), old);
  // The time stamp stays too, so the list is still out of date and the next load tries again
  // although the clock has not moved.
  EXPECT_EQ(*findSetting(Defaults::shared(), keys::liveCategoriesAt.at(CategoryCatalog::cacheID(QStringLiteral("youtube")))), at);
  fetchFails = true;
  finish(catalog->load(Platform::youtube));
  EXPECT_EQ(catalog->youtube(), old);
  EXPECT_TRUE(log.contains(QStringLiteral("[yayın:youtube] kategoriler alınamadı: kota doldu")));
}

TEST_F(CategoryCatalogTest, OneFetchAtATimeAndOnlyForAccounts) {
  auto catalog = make();
  // Both tasks are created before either is waited for, and the second must do without a fetch of
  // its own.
  auto first = catalog->load(Platform::youtube);
  auto second = catalog->load(Platform::youtube);
  finish(std::move(first));
  finish(std::move(second));
  EXPECT_EQ(fetches, 1);
  // X has no source here (no signed-in account): nothing happens.
  finish(catalog->load(Platform::x));
  EXPECT_TRUE(catalog->x().isEmpty());
}

}  // namespace
}  // namespace pellavo
