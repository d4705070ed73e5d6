// The glyph, the avatar's address rule and picture cache, and the category
// field's pause, stale answers, pick and withdrawal.

#include "live/window/CategoryField.h"
#include "live/window/PlatformAvatar.h"
#include "live/window/PlatformGlyph.h"
#include "platform/MediaClock.h"
#include "engine/switcher/SwitcherTimers.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QImage>
#include <QPainter>

#include <deque>

using namespace pellavo;

namespace {

// The image starts fully transparent, so a pixel the glyph leaves unpainted keeps alpha 0; the
// corner check depends on that.
QImage glyphImage(Platform platform, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawPlatformGlyph(p, QRectF(0, 0, size, size), platform);
  return image;
}

}  // namespace

TEST(PlatformGlyph, FillsItsTileAndMarksBlackTilesWithAnEdge) {
  for (Platform platform : kAllPlatforms) {
    const QImage image = glyphImage(platform, 64);
    // The corner lies outside the rounded tile; the middle of an edge is tile.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << toString(platform).toStdString();
    // Column 32 is the middle of the 64-pixel width, and row 3 lies inside the top border, so this
    // reads the plain fill even on a tile with a lightened edge.
    EXPECT_EQ(qAlpha(image.pixel(32, 3)), 255) << toString(platform).toStdString();
    EXPECT_EQ(platformTileHasEdge(platform), platform == Platform::x || platform == Platform::tiktok);
  }
  // The edge lightens the outermost pixels of a black tile only.
  EXPECT_GT(qRed(glyphImage(Platform::x, 64).pixel(32, 0)), 0);
  EXPECT_EQ(glyphImage(Platform::youtube, 64).pixel(32, 1), platformTileColor(Platform::youtube).rgba());
  // Every tile carries a mark: some pixel near the middle differs from the fill.
  for (Platform platform : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x, Platform::custom}) {
    const QImage image = glyphImage(platform, 64);
    bool marked = false;
    // Scans the 24 by 24 block from 20 to 43 and stops at the first pixel that differs from the
    // fill sampled at (32, 3). Both loops test the flag, so one hit ends the whole scan.
    for (int y = 20; y < 44 && !marked; ++y)
      for (int x = 20; x < 44 && !marked; ++x) marked = image.pixel(x, y) != image.pixel(32, 3);
    EXPECT_TRUE(marked) << toString(platform).toStdString();
  }
}

TEST(PlatformAvatar, FetchesOnlyHttpsAddressesOfConnectedAccounts) {
  struct Case {
    bool token, useAccount;
    const char* avatar;
    bool fetched;
  };
  // Each refused row differs from the accepted first row in a single field, so a failure points at
  // one rule: the scheme, the token, the account switch or the missing address.
  const Case cases[] = {
      {true, true, "https://cdn.example/a.png", true},
      {true, true, "http://cdn.example/a.png", false},
      {true, true, "file:///etc/passwd", false},
      {true, true, "qrc:/pellavo.svg", false},
      {true, true, "data:image/png;base64,AAAA", false},
      {true, true, "not a url at all", false},
      {false, true, "https://cdn.example/a.png", false},
      {true, false, "https://cdn.example/a.png", false},
      {true, true, nullptr, false},
  };
  for (const Case& c : cases) {
    // A null entry becomes an absent address rather than an empty string, which keeps "no picture
    // known" a case of its own.
    AvatarFacts facts{Platform::twitch, c.token, c.useAccount,
                      c.avatar ? std::optional<QString>(QString::fromUtf8(c.avatar)) : std::nullopt};
    EXPECT_EQ(avatarAddress(facts).has_value(), c.fetched) << (c.avatar ? c.avatar : "(none)");
  }
}

TEST(PlatformAvatar, ShowsTheTileUntilThePictureArrivesAndCachesIt) {
  auto& pictures = AvatarPictures::shared();
  // The cache is shared by all avatars in the process, so a picture left from earlier could
  // satisfy the address below without a fetch.
  pictures.clear();
  std::vector<std::pair<QUrl, std::function<void(std::optional<QImage>)>>> asked;
  pictures.setFetch([&](const QUrl& url, std::function<void(std::optional<QImage>)> done) {
    asked.emplace_back(url, std::move(done));
  });
  int profiles = 0;
  AvatarFacts facts{Platform::youtube, true, true, std::nullopt};
  PlatformAvatar avatar(facts, 34, true, false);
  // Installing the loader is enough to trigger the request, because the avatar was already built
  // with a token and no address.
  avatar.setLoadProfile([&] { ++profiles; });
  EXPECT_EQ(profiles, 1);  // connected without a picture: the profile is asked for once
  EXPECT_EQ(avatar.shows(), PlatformAvatar::Shows::tile);
  EXPECT_FALSE(avatar.showsBadge());  // the tile never carries a badge

  facts.avatar = QStringLiteral("https://cdn.example/me.png");
  // With an address present the avatar turns to the picture cache: one fetch starts and the
  // profile count stays at 1.
  avatar.setFacts(facts);
  EXPECT_EQ(profiles, 1);
  EXPECT_EQ(avatar.shows(), PlatformAvatar::Shows::placeholder);
  EXPECT_TRUE(avatar.showsBadge());
  ASSERT_EQ(asked.size(), 1u);
  QImage face(8, 8, QImage::Format_ARGB32);
  face.fill(Qt::green);
  // Completing the fetch by hand updates the avatar within the call, so no event loop wait is
  // needed before the next check.
  asked[0].second(face);
  EXPECT_EQ(avatar.shows(), PlatformAvatar::Shows::picture);
  PlatformAvatar second(facts, 20, false, true);
  EXPECT_EQ(second.shows(), PlatformAvatar::Shows::picture);
  EXPECT_EQ(pictures.fetchesStarted(), 1);  // the second avatar reads the cache
  // Live wins over the badge; the marks keep their minimum sizes.
  EXPECT_TRUE(second.showsLiveDot());
  EXPECT_FALSE(second.showsBadge());
  EXPECT_DOUBLE_EQ(second.liveDotSize(), 7);
  EXPECT_DOUBLE_EQ(second.badgeSize(), 13);
  PlatformAvatar large(facts, 100, true, false);
  // At size 100 the dot is 22 and the badge 36. The same shares of the size 20 avatar would be 4.4
  // and 7.2, so the 7 and 13 above are the floors.
  EXPECT_DOUBLE_EQ(large.liveDotSize(), 22);
  EXPECT_DOUBLE_EQ(large.badgeSize(), 36);

  // Disconnecting returns to the tile; reconnecting asks for the profile again
  // only when the picture address is missing.
  facts.hasToken = false;
  // The facts still hold the address and its picture is cached, yet losing the token alone brings
  // the tile back.
  avatar.setFacts(facts);
  EXPECT_EQ(avatar.shows(), PlatformAvatar::Shows::tile);
  facts.hasToken = true;
  facts.avatar.reset();
  avatar.setFacts(facts);
  EXPECT_EQ(profiles, 2);
  pictures.clear();
}

namespace {

// A search whose answers the test hands over one by one.
struct ScriptedSearch {
  struct Call {
    QString query;
    std::shared_ptr<QPromise<QList<CategoryItem>>> answer;
  };
  std::deque<Call> calls;
  // The returned callable holds a pointer to this object, which must therefore stay in place while
  // a field uses it. The captured pointer is read only before the co_await; after resuming, the
  // coroutine needs just its own future.
  CategoryField::Search search() {
    return [this](QString query) -> QCoro::Task<QList<CategoryItem>> {
      auto promise = std::make_shared<QPromise<QList<CategoryItem>>>();
      promise->start();
      QFuture<QList<CategoryItem>> future = promise->future();
      // The call is recorded before the coroutine suspends, so a test can count searches without
      // answering them.
      calls.push_back({query, promise});
      co_return co_await future;
    };
  }
};

// Ids count up from 100 and names from 0, so index 2 is id "102" with the name "Oyun 2".
QList<CategoryItem> items(int n) {
  QList<CategoryItem> list;
  for (int i = 0; i < n; ++i) list.append({QString::number(100 + i), QStringLiteral("Oyun %1").arg(i)});
  return list;
}

// The field's callbacks write into this fixture through its address, so it must not be moved. The
// field is declared last and thus destroyed first, while the timers, search and records it uses
// still exist.
struct FieldFixture {
  FakeMediaClock clock;
  ManualTimers timers;
  ScriptedSearch search;
  std::vector<std::optional<QString>> picks;
  QString stored;
  std::unique_ptr<CategoryField> field;

  explicit FieldFixture(bool connected = true, QString text = {}) {
    stored = text;
    CategoryField::Setup setup{QStringLiteral("Twitch kategorisi"), QStringLiteral("Ör. Just Chatting"), connected,
                               Platform::twitch, search.search(),
                               [this](std::optional<QString> id) { picks.push_back(id); },
                               [this](const QString& t) { stored = t; }};
    field = std::make_unique<CategoryField>(std::move(setup), text, timers);
  }
  // The clock moves before the timers run; in the other order, a timer falling due within this
  // step would not fire until the next one.
  void pass(double seconds) {
    clock.advance(seconds);
    timers.runDue();
  }
  // Finishing the promise wakes the waiting search through the event loop, so callers wait for the
  // results afterwards. An index with no recorded call throws.
  void answer(size_t call, QList<CategoryItem> list) {
    auto& promise = *search.calls.at(call).answer;
    promise.addResult(std::move(list));
    promise.finish();
  }
};

}  // namespace

TEST(CategoryField, SearchesOnlyAfterAPauseForTheLastText) {
  FieldFixture f;
  f.field->edit(QStringLiteral("J"));
  f.pass(1);
  EXPECT_TRUE(f.search.calls.empty());  // one character never searches
  // Even the first keystroke reports a withdrawal, although nothing had been picked.
  EXPECT_EQ(f.picks, std::vector<std::optional<QString>>{std::nullopt});
  f.field->edit(QStringLiteral("Just"));
  f.pass(0.2);
  f.field->edit(QStringLiteral("Justc"));
  // Half a second has passed since "Just" but only 0.3 since "Justc", so each edit restarts the
  // pause. The next 0.06 brings it to 0.36 and the search starts.
  f.pass(0.3);
  EXPECT_TRUE(f.search.calls.empty());
  f.pass(0.06);
  ASSERT_EQ(f.search.calls.size(), 1u);
  EXPECT_EQ(f.search.calls[0].query, QStringLiteral("Justc"));
  EXPECT_EQ(f.stored, QStringLiteral("Justc"));
  f.answer(0, items(10));
  ASSERT_TRUE(test::waitUntil([&] { return !f.field->results().isEmpty(); }));
  // Ten items were answered, but the list offers only the first six.
  EXPECT_EQ(f.field->shown().size(), 6);
  EXPECT_EQ(f.field->shown().front().name, QStringLiteral("Oyun 0"));
  // Clearing closes the list and withdraws.
  f.field->edit(QString());
  EXPECT_TRUE(f.field->results().isEmpty());
  EXPECT_EQ(f.picks.back(), std::nullopt);
}

TEST(CategoryField, DropsAnAnswerForATextThatChangedSince) {
  FieldFixture f;
  f.field->edit(QStringLiteral("Sof"));
  f.pass(0.35);
  ASSERT_EQ(f.search.calls.size(), 1u);
  f.field->edit(QStringLiteral("Soft"));  // the first search is under way
  f.pass(0.35);
  ASSERT_EQ(f.search.calls.size(), 2u);
  // The answers arrive in reverse order, and their different lengths, 2 and 3, make a wrong
  // overwrite visible.
  f.answer(1, items(2));
  ASSERT_TRUE(test::waitUntil([&] { return f.field->results().size() == 2; }));
  // The older search answers last; its answer must not replace the newer one.
  QFutureWatcher<QList<CategoryItem>> stale;
  // A second watcher on the old search's future tells when its completion has gone through the
  // event loop. Without it the last check could pass merely because the stale answer had not been
  // handled yet.
  bool delivered = false;
  QObject::connect(&stale, &QFutureWatcherBase::finished, [&] { delivered = true; });
  stale.setFuture(f.search.calls[0].answer->future());
  f.answer(0, items(3));
  ASSERT_TRUE(test::waitUntil([&] { return delivered; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.field->results(), items(2));
}

TEST(CategoryField, PickingFillsTheNameAndEditingWithdrawsIt) {
  FieldFixture f;
  f.field->edit(QStringLiteral("Ju"));
  f.pass(0.35);
  f.answer(0, items(4));
  ASSERT_TRUE(test::waitUntil([&] { return f.field->results().size() == 4; }));
  // Typing has already recorded a withdrawal; emptying the list lets the comparison below see the
  // pick alone.
  f.picks.clear();
  f.field->pickShown(2);
  EXPECT_EQ(f.field->text(), QStringLiteral("Oyun 2"));
  EXPECT_EQ(f.stored, QStringLiteral("Oyun 2"));
  EXPECT_EQ(f.picks, std::vector<std::optional<QString>>{QStringLiteral("102")});
  EXPECT_TRUE(f.field->results().isEmpty());
  f.pass(1);
  EXPECT_EQ(f.search.calls.size(), 1u);  // the pick searches nothing
  f.field->edit(QStringLiteral("Oyun "));
  EXPECT_EQ(f.picks.back(), std::nullopt);
  f.pass(0.35);
  EXPECT_EQ(f.search.calls.size(), 2u);
}

TEST(CategoryField, NeverSearchesWhenNotConnectedOrOnAStoredName) {
  FieldFixture stored(true, QStringLiteral("Just Chatting"));
  stored.pass(1);
  EXPECT_TRUE(stored.search.calls.empty());
  EXPECT_FALSE(stored.field->picked());
  // Unlike edit, setText neither starts a search nor reports a withdrawal, so a change coming from
  // the model cannot undo a category.
  stored.field->setText(QStringLiteral("Art"));  // the model changed elsewhere
  stored.pass(1);
  EXPECT_TRUE(stored.search.calls.empty());
  EXPECT_TRUE(stored.picks.empty());

  FieldFixture offline(false);
  offline.field->edit(QStringLiteral("Just Chatting"));
  offline.pass(1);
  EXPECT_TRUE(offline.search.calls.empty());
  // Without a connection the typed text is still stored; only the search is left out.
  EXPECT_EQ(offline.stored, QStringLiteral("Just Chatting"));
  // The letter and its combining accent are two QString units but count as one character.
  EXPECT_EQ(perceivedLength(QStringLiteral("e\u0301")), 1);
}
