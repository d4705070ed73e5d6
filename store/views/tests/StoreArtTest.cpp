// The store's pure rules: the kind vocabulary, stars and avatar letters,
// which rows draw a hairline, column and card widths, the category card's
// pictures and the hero card's tint; and which sections the discover page shows.

#include "kits/library/KitKind.h"
#include "store/views/StoreArt.h"
#include "store/views/StoreCards.h"
#include "store/views/StorePage.h"
#include "store/views/StorePages.h"
#include "store/views/StoreRows.h"
#include "store/views/StoreVocabulary.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QTemporaryDir>

namespace pellavo::test {

namespace {

// Builds an item with just the three fields these rules read; the rest keep their defaults, so a
// test that needs a cover sets it afterwards.
StoreCenter::Item item(const QString& id, const QString& kind, int64_t acquisitions = 0) {
  StoreCenter::Item i;
  i.id = id;
  i.kind = kind;
  i.acquisitions = acquisitions;
  return i;
}

}  // namespace

TEST(StoreVocabularyTest, KindsSummariesAndSections) {
  // No kit kind is called "sparkle", so this pins the fallback words. The check over all kit kinds
  // compares against the same words and would prove nothing if they changed unnoticed.
  EXPECT_EQ(storeKindLabel("sparkle"), localized("Paket"));
  EXPECT_EQ(sceneKindTitle("sparkle"), localized("Sahne"));
  EXPECT_EQ(storeKindLabel("background"), localized("Arka Plan"));
  EXPECT_EQ(sceneKindTitle("background"), localized("Arka plan"));
  // An empty list gives an empty string, not a count of zero packages.
  EXPECT_EQ(itemKindSummary({}), QString());
  // Three different unknown kinds are pooled into one count of 3 instead of giving three entries
  // of 1.
  EXPECT_EQ(itemKindSummary({item("1", "x"), item("2", "y"), item("3", "z")}), localized("%lld paket", 3));
  // Chat looks come first, then alerts; the unknown kinds last.
  EXPECT_EQ(itemKindSummary({item("1", "alert"), item("2", "chat"), item("3", "moment"), item("4", "moment"),
                             item("5", "odd")}),
            localized("%lld sohbet görünümü", 1) + " · " + localized("%lld uyarı", 1) + " · " + localized("%lld an", 2) +
                " · " + localized("%lld paket", 1));
  EXPECT_EQ(categoryDescription(std::nullopt), localized("Sahneler ve anlar bir arada, aynı görünüşle."));
  // Ids are matched with their case: "Anlar" misses and gets the general grid symbol, while
  // "anlar" gets its own.
  EXPECT_EQ(categorySymbol("Anlar"), "square.grid.2x2");
  EXPECT_EQ(categorySymbol("anlar"), "sparkles");
}

// A kit kind the store has no words for would be offered as a mere package.
TEST(StoreVocabularyTest, EveryKitKindHasItsWordsAndCounts) {
  // The checks only ask that the words differ from the fallback, so a kind's wording can change
  // freely, but a kind added to the list without words fails here under its id.
  for (const KitKind& kind : test::allKitKinds()) {
    EXPECT_NE(storeKindLabel(kind.id), localized("Paket")) << kind.id.toStdString();
    EXPECT_NE(sceneKindTitle(kind.id), localized("Sahne")) << kind.id.toStdString();
    EXPECT_NE(itemKindSummary({item("1", kind.id)}), localized("%lld paket", 1)) << kind.id.toStdString();
    EXPECT_NE(categoryDescription(kind.id), categoryDescription(std::nullopt)) << kind.id.toStdString();
  }
}

TEST(StoreStarsTest, StarsRoundToHalvesAndNoRatingDrawsNothing) {
  struct Case {
    double average;
    const char* stars;  // f full, h half, e empty
  };
  // The average is rounded to the nearest half, with ties going up: 3.25 doubles to 6.5, rounds to
  // 7 and shows 3.5 stars, while 3.2 doubles to 6.4, rounds to 6 and shows 3. At the top, 4.74
  // stays at 4.5 and 4.8 reaches 5.
  const Case cases[] = {{4.8, "fffff"}, {4.74, "ffffh"}, {3.7, "fffhe"}, {3.25, "fffhe"}, {3.2, "fffee"}, {0.2, "eeeee"}};
  for (const Case& c : cases) {
    QString got;
    for (int k = 0; k < 5; ++k) {
      const QString s = StoreStars::starSymbol(c.average, k);
      // Any symbol other than the two named here counts as empty, so a renamed symbol shows up as
      // an "e" in the compared string.
      got += s == "star.fill" ? 'f' : s == "star.leadinghalf.filled" ? 'h' : 'e';
    }
    EXPECT_EQ(got, QString::fromLatin1(c.stars)) << c.average;
  }
  // An average with a count of zero is treated like no rating at all: the widget asks for no
  // space, so a row keeps no gap for it.
  EXPECT_EQ(StoreStars(store::Rating{4.5, 0}, 9.5).sizeHint(), QSize(0, 0));
  EXPECT_EQ(StoreStars(std::nullopt, 9.5).sizeHint(), QSize(0, 0));
  EXPECT_GT(StoreStars(store::Rating{4.5, 3}, 9.5).sizeHint().width(), 0);
  const store::Rating r{4.26, 12};
  // The average is rounded to one decimal, 4.26 to 4.3, and only its decimal sign follows the
  // locale passed in; the sentence itself comes from the interface language.
  EXPECT_EQ(StoreStars::accessibleText(r, QLocale(QLocale::English)), localized("%@ yıldız, %lld puan", "4.3", 12));
  EXPECT_EQ(StoreStars::accessibleText(r, QLocale(QLocale::Turkish)), localized("%@ yıldız, %lld puan", "4,3", 12));
}

TEST(StoreAvatarTest, TheInitialSkipsAtSignsAndFollowsTheInterfaceLanguage) {
  StoreCenter::Creator c;
  c.name = "@atölye";
  EXPECT_EQ(CreatorAvatar::initial(c), "A");
  c.name = "@";
  // The handle is still unset here, so nothing remains to take a letter from once the at sign is
  // skipped.
  EXPECT_EQ(CreatorAvatar::initial(c), QString());
  c.name = "";
  c.handle = "ilke";
  // With an empty name the handle supplies the letter. The expected value is computed because
  // Turkish turns "i" into "İ" where English gives "I".
  EXPECT_EQ(CreatorAvatar::initial(c), appLocale().toUpper("i"));
}

TEST(StoreRowsTest, HairlinesWidthsAndRadii) {
  const auto separators = [](size_t n) {
    QString out;
    // The grid has two columns, and an item gets a hairline only when another row follows its own.
    // Five items make rows of 2, 2 and 1, so the first four have one and the fifth has none.
    for (size_t i = 0; i < n; ++i) out += StoreLargeGrid::separatorAt(i, n) ? '-' : '.';
    return out;
  };
  EXPECT_EQ(separators(1), ".");
  EXPECT_EQ(separators(2), "..");
  EXPECT_EQ(separators(3), "--.");
  EXPECT_EQ(separators(4), "--..");
  EXPECT_EQ(separators(5), "----.");
  // Two columns share the width less a gap of 28: (1000 - 28) / 2 = 486, and a lone column keeps
  // that width instead of stretching. With three, two gaps and a 28-wide strip of the third come
  // off first: (1000 - 84) / 2 = 458.
  EXPECT_DOUBLE_EQ(StoreCompactGrid::columnWidth(1000, 1), 486);
  EXPECT_DOUBLE_EQ(StoreCompactGrid::columnWidth(1000, 2), 486);
  EXPECT_DOUBLE_EQ(StoreCompactGrid::columnWidth(1000, 3), 458);
  // The arguments are the width, the number of cards and how many fit in view. Two cards lose one
  // gap of 16: 984 / 2 = 492. A third card takes two gaps and a 28-wide peek: (1000 - 60) / 2 =
  // 470.
  EXPECT_DOUBLE_EQ(StoreCarousel::cardWidth(1000, 2, 2), 492);
  EXPECT_DOUBLE_EQ(StoreCarousel::cardWidth(1000, 3, 2), 470);
  EXPECT_DOUBLE_EQ(StoreCarousel::cardWidth(1000, 1, 1), 1000);
  // The radius is 0.225 of the side: 88 × 0.225 = 19.8.
  EXPECT_DOUBLE_EQ(StoreIcon::cornerRadius(88), 19.8);
  EXPECT_DOUBLE_EQ(StoreIcon::cornerRadius(58), 13.05);
}

TEST(StoreCardsTest, CategoryPicturesAndTints) {
  QTemporaryDir settingsDir;
  // The settings live in a temporary folder, away from the user's own. The shop is given a pointer
  // to them, so they must be declared before it and outlive it.
  Defaults settings(settingsDir.filePath(QStringLiteral("defaults.json")), {});
  StoreCenter shop(StoreCenter::Settings{.defaults = &settings});
  StoreCenter::Category cat;
  cat.id = "anlar";
  cat.kind = "moment";
  cat.top = std::vector<StoreCenter::Item>{item("t", "moment", 1)};
  StoreCenter::Home home;
  // The pool holds the moments a 5, t 99, b 9 and c 5; s is a scene and drops out despite its 50.
  // With t already taken from the top list, b comes next, and a beats c on the tie by standing
  // earlier.
  home.trending = {item("a", "moment", 5), item("t", "moment", 99), item("s", "scene", 50)};
  home.fresh = {item("b", "moment", 9), item("c", "moment", 5)};
  QStringList ids;
  for (const auto& i : categoryIcons(cat, home, shop)) ids << i.id;
  // The top list first; then by acquisitions, ties in pool order; each once; three at most.
  EXPECT_EQ(ids, (QStringList{"t", "b", "a"}));
  // With neither a kind to match nor a top list, the category has no source of pictures, and the
  // result is empty instead of a mix of everything.
  cat.kind.reset();
  cat.top.reset();
  EXPECT_TRUE(categoryIcons(cat, home, shop).empty());

  QImage grey(40, 40, QImage::Format_ARGB32);
  grey.fill(QColor(128, 128, 128));
  const QColor flat = StoreHeroCard::coverTint(grey);
  EXPECT_NEAR(flat.hsvSaturationF(), 0, 0.01);
  // Brightness is set, not scaled: this grey at about 0.5 and the red below at 1.0 both end at
  // 0.27. Grey must also stay without saturation, or the panel would take on a hue the cover
  // lacks.
  EXPECT_NEAR(flat.valueF(), 0.27, 0.01);
  QImage red(40, 40, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  const QColor strong = StoreHeroCard::coverTint(red);
  // Pure red has saturation 1 and is capped at 0.6; the small allowance covers the rounding of
  // colour components.
  EXPECT_LE(strong.hsvSaturationF(), 0.6 + 1e-3);
  EXPECT_NEAR(strong.valueF(), 0.27, 0.01);
}

// The picture cache answers at once for a cover it holds, before the card
// could listen for it: the panel must take that cover's tint all the same.
TEST(StoreHeroCardTest, ACoverAtHandTintsThePanel) {
  // A QCoro task starts running when called, and this one never waits, so the picture is ready
  // before the loader returns to the card.
  const StorePictureLoader atHand = [](std::optional<QString>, bool, bool, int) -> QCoro::Task<std::optional<QImage>> {
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    co_return red;
  };
  StoreCenter::Item cover = item("a", "scene");
  cover.cover = QStringLiteral("https://example.com/kapak.png");
  const StoreHeroCard card(QString(), QString(), QString(), QString(), {cover}, {}, {}, atHand);
  ASSERT_TRUE(card.media()->picture());
  ASSERT_TRUE(card.tint());
  EXPECT_EQ(*card.tint(), StoreHeroCard::coverTint(*card.media()->picture()));
  EXPECT_EQ(card.panelColour(), *card.tint());
  // Without a loader the panel keeps its grey.
  const StoreHeroCard plain(QString(), QString(), QString(), QString(), {cover}, {}, {}, {});
  EXPECT_FALSE(plain.tint());
}

}  // namespace pellavo::test

namespace pellavo::test {

TEST(StoreDiscoverTest, SectionsShowAndHideByWhatTheFrontPageHolds) {
  QTemporaryDir settingsDir;
  Defaults settings(settingsDir.filePath(QStringLiteral("defaults.json")), {});
  StoreCenter shop(StoreCenter::Settings{.defaults = &settings});
  const auto items = [](int n, const QString& kind) {
    std::vector<StoreCenter::Item> out;
    // Ids join the kind and the index, as in "moment0", so items of different lists on the page
    // don't share an id.
    for (int i = 0; i < n; ++i) out.push_back(item(kind + QString::number(i), kind));
    return out;
  };
  StoreCenter::Category open;
  open.id = "anlar";
  open.kind = "moment";
  open.title = "Anlar";
  open.count = 1;
  // Both copies differ from the open category only in the field under test besides their id, so a
  // missing card can be put down to the zero count or to the soon flag alone.
  StoreCenter::Category empty = open;
  empty.id = "bos";
  empty.count = 0;
  StoreCenter::Category soon = open;
  soon.id = "yakinda";
  soon.soon = true;
  StoreCenter::Home home;
  home.hero = {store::Collection{"h", "h", "collection", "Boş", "", {}}};
  home.editorsChoice = items(1, "scene");
  home.trending = items(9, "moment");
  home.fresh = items(6, "look");
  home.topRated = items(7, "lens");
  home.rows = {store::Collection{"r", "r", "collection", "Sıra", "", {}}};
  // The categories reach the page through the shop, so the lists must be in place before the page
  // is built.
  shop.showLists({}, home, {open, empty, soon}, {});
  std::unique_ptr<StorePage> page(makeDiscoverPage(home, {}, shop, std::nullopt));

  // Hero collections without items make no hero carousel at all.
  EXPECT_EQ(page->findChild<StoreCarousel*>(QStringLiteral("storeHeroCarousel")), nullptr);
  auto* features = page->findChild<StoreCarousel*>(QStringLiteral("storeFeatureCarousel"));
  ASSERT_NE(features, nullptr);
  QStringList eyebrows;
  // The cast is unchecked: it holds only while the feature carousel contains nothing but feature
  // cards.
  for (QWidget* card : features->cards()) eyebrows << static_cast<StoreFeatureCard*>(card)->eyebrow();
  EXPECT_EQ(eyebrows, (QStringList{localized("Editörün Seçimi"), localized("Kategori · %lld", 1), localized("Kendin üret")}));
  EXPECT_TRUE(features->scrolls());

  QStringList headers, links;
  // The comparison relies on the headers being found in the order they stand on the page. The
  // collection without items still has a header, but no link.
  for (auto* h : page->findChildren<StoreSectionHeader*>()) {
    headers << h->title();
    if (h->link()) links << h->title();
  }
  EXPECT_EQ(headers, (QStringList{localized("Şu an popüler"), localized("Yeni"), localized("En beğenilenler"), "Sıra"}));
  // "See all" on trending always, elsewhere from seven items on.
  EXPECT_EQ(links, (QStringList{localized("Şu an popüler"), localized("En beğenilenler")}));
  auto* trending = page->findChild<StoreLargeGrid*>();
  ASSERT_NE(trending, nullptr);
  // Nine items are trending, but the page shows just the first four.
  EXPECT_EQ(trending->rows().size(), 4u);
  const auto grids = page->findChildren<StoreCompactGrid*>();
  ASSERT_EQ(grids.size(), 3);
  EXPECT_FALSE(grids[0]->scrolls());  // six items: two columns
  EXPECT_TRUE(grids[1]->scrolls());   // seven: a third column peeks in
  EXPECT_EQ(grids[2]->rows().size(), 0u);
}

// A strip whose third column peeks in carries arrows to the columns past its
// edges, one column a step; a strip that fits carries none.
TEST(StoreDiscoverTest, AStripThatScrollsOffersArrowsToItsHiddenColumns) {
  QTemporaryDir settingsDir;
  Defaults settings(settingsDir.filePath(QStringLiteral("defaults.json")), {});
  StoreCenter shop(StoreCenter::Settings{.defaults = &settings});
  const auto items = [](int n) {
    std::vector<StoreCenter::Item> out;
    for (int i = 0; i < n; ++i) out.push_back(item("look" + QString::number(i), "look"));
    return out;
  };
  // isHidden reads the button's own state, whereas isVisible would also depend on its parents
  // being on screen.
  const auto shows = [](const QAbstractButton* b) { return !b->isHidden(); };
  StoreCompactGrid fits(items(6), {}, shop);
  fits.resize(900, fits.height());
  fits.show();
  EXPECT_FALSE(shows(fits.backArrow()));
  EXPECT_FALSE(shows(fits.nextArrow()));

  StoreCompactGrid strip(items(9), {}, shop);  // three columns: one past the edge
  strip.resize(900, strip.height());
  strip.show();
  EXPECT_FALSE(shows(strip.backArrow())) << "at the first column";
  ASSERT_TRUE(shows(strip.nextArrow()));
  // The arrows are checked straight after the click, so their state has to change within it and
  // not when a scroll movement ends.
  strip.nextArrow()->click();
  EXPECT_TRUE(shows(strip.backArrow()));
  EXPECT_FALSE(shows(strip.nextArrow())) << "the last column is in view";
  strip.backArrow()->click();
  EXPECT_FALSE(shows(strip.backArrow()));
  EXPECT_TRUE(shows(strip.nextArrow()));
}

}  // namespace pellavo::test
