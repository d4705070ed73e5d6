// The page view's controller: its settings, open, switch and close, the page
// data assembly, the channel fetches against the platform stand-ins, and the
// short texts of the recent videos.
#include "live/pageview/PageCenter.h"
#include "live/pageview/PageViewScene.h"
#include "platforms/webapi/testing/KickStandIn.h"
#include "platforms/webapi/testing/XStandIn.h"
#include "platforms/webapi/testing/YouTubeStandIn.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

namespace pellavo {
namespace {

using test::finish;

// The platform addresses in `settings` pointed at the stand-ins.
void pointAtStandIns(Defaults& settings, const QJsonObject& endpoints) {
  // The tests compare Turkish log lines, so the language is set before the controller exists.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  (void)settings.set(QStringLiteral("platforms.endpoints"), endpoints);
}

PageItem page(const QString& id, const QString& source) {
  PageItem item;
  item.id = id;
  item.title = id;
  item.source = source;
  return item;
}

// A controller over pages, inputs and clients of the test's own.
struct Fixture {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
  PageScene scene;
  std::vector<PageItem> pages{page(QStringLiteral("yt"), QStringLiteral("youtube")),
                              page(QStringLiteral("k"), QStringLiteral("kick"))};
  PageInputs inputs;
  // Both clocks stand still until a test moves them; this one counts seconds, while wall below
  // holds a date and time.
  double now = 100;
  QStringList logs;
  std::vector<QString> records;
  QDateTime wall = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
  // Declared last so it is destroyed first, while the scene and settings it was built on still
  // exist.
  std::unique_ptr<PageCenter> pc;

  // Starts from the studio's own links and replaces the ones a test must control. The functions
  // capture this, so later changes to pages, inputs or wall are seen at the next call, and the
  // fixture must not be moved.
  PageCenter::Services services() {
    PageCenter::Services l = PageCenter::studioLinks(defaults);
    l.pages = [this] { return pages; };
    l.now = [this] { return now; };
    l.inputs = [this] { return inputs; };
    l.token = [](Platform) -> QCoro::Task<Result<QString>> { co_return QStringLiteral("erisim-1"); };
    l.wallClock = [this] { return wall; };
    l.preload = [](const std::vector<std::optional<QString>>&) {};
    l.log = [this](const QString& line) { logs << line; };
    return l;
  }
  // Separate from construction so a test can store settings or change the pages before the
  // controller is built over them.
  void make() {
    // Records read as "pageOpen yt"; an operation without an id keeps the trailing space.
    scene.onRecord = [this](const QString& op, const std::optional<QString>& id, double) {
      records.push_back(op + QLatin1Char(' ') + id.value_or(QString()));
    };
    pc = std::make_unique<PageCenter>(services(), scene, defaults);
  }
};

// Each case stores a raw value and builds a controller over it. The page key wins over the older
// platform key, a field of the wrong type falls back to its default, and a value that is not an
// object falls back entirely.
TEST(PageCenterSettings, OlderPlatformKeyAndDefaults) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Case {
    QJsonValue stored;
    QString current;
    bool closeUp;
    QString comment;
  };
  const QList<Case> cases = {
      {QJsonObject{{QStringLiteral("platform"), QStringLiteral("kick")}}, QStringLiteral("kick"), true,
       QStringLiteral("Harika yayın! 🔥")},
      {QJsonObject{{QStringLiteral("page"), QStringLiteral("kit:a/b")}, {QStringLiteral("platform"), QStringLiteral("x")},
                   {QStringLiteral("closeUp"), false}, {QStringLiteral("comment"), QStringLiteral("selam")}},
       QStringLiteral("kit:a/b"), false, QStringLiteral("selam")},
      {QJsonObject{{QStringLiteral("closeUp"), QStringLiteral("no")}, {QStringLiteral("comment"), 5}},
       QStringLiteral("youtube"), true, QStringLiteral("Harika yayın! 🔥")},
      {QJsonValue(QStringLiteral("not a dictionary")), QStringLiteral("youtube"), true, QStringLiteral("Harika yayın! 🔥")},
  };
  for (const Case& c : cases) {
    Fixture f;
    (void)f.defaults.set(QStringLiteral("page"), c.stored);
    f.make();
    EXPECT_EQ(f.pc->current(), c.current);
    EXPECT_EQ(f.pc->closeUp(), c.closeUp);
    EXPECT_EQ(f.pc->comment(), c.comment);
    EXPECT_EQ(f.pc->viewer(), QStringLiteral("izleyici"));
  }
  // The first save writes the four keys and drops the older one.
  Fixture f;
  (void)f.defaults.set(QStringLiteral("page"), QJsonObject{{QStringLiteral("platform"), QStringLiteral("kick")}});
  f.make();
  // Setting the comment to what it already is still saves, which is what moves the old key's value
  // into the new one.
  f.pc->setComment(f.pc->comment());
  const QJsonObject saved = *f.defaults.object(QStringLiteral("page"));
  // QJsonObject lists its keys in sorted order, so the order here says nothing about the order of
  // writing.
  EXPECT_EQ(saved.keys(), (QStringList{QStringLiteral("closeUp"), QStringLiteral("comment"), QStringLiteral("page"),
                                       QStringLiteral("viewer")}));
  EXPECT_EQ(saved.value(QStringLiteral("page")).toString(), QStringLiteral("kick"));
  // "kick" names the first page whose source it is.
  EXPECT_EQ(f.pc->currentPage()->id, QStringLiteral("k"));
}

// Walks one controller through its states; each part starts from where the previous one ended, so
// the steps can't be reordered.
TEST(PageCenterOpen, OpenSwitchCloseAndToggle) {
  Fixture f;
  f.make();
  PageCenter& pc = *f.pc;
  pc.open(f.pages[0]);
  EXPECT_TRUE(pc.isOpen());
  EXPECT_EQ(f.logs.filter(QStringLiteral("[sayfa] açıldı: yt")).size(), 1);
  pc.open(f.pages[0]);  // the open page again: nothing
  EXPECT_EQ(f.records, (std::vector<QString>{QStringLiteral("pageOpen yt")}));

  // Another page: the first closes at once and the second opens 0.85 s later.
  pc.open(f.pages[1]);
  EXPECT_FALSE(pc.isOpen());
  EXPECT_TRUE(pc.switching());
  EXPECT_EQ(pc.current(), QStringLiteral("yt"));
  f.scene.reset();  // the hide ran out on the renderer
  // The fixture's clocks stay put here, so the delay runs on real time and has to be waited out.
  ASSERT_TRUE(test::waitUntil([&] { return pc.isOpen(); }));
  EXPECT_EQ(pc.current(), QStringLiteral("k"));
  EXPECT_EQ(f.records.back(), QStringLiteral("pageOpen k"));

  // A close during a switch abandons it.
  pc.open(f.pages[0]);
  pc.close();
  EXPECT_FALSE(pc.switching());
  const size_t logged = f.logs.size();
  pc.close();  // closed already: no line
  EXPECT_EQ(f.logs.size(), logged);

  f.scene.reset();
  // toggle takes a source or an id: "kick" finds page k, an unknown name leaves the open page
  // alone, and "k" closes it.
  pc.toggle(QStringLiteral("kick"));
  EXPECT_TRUE(pc.isOpen());
  EXPECT_EQ(pc.current(), QStringLiteral("k"));
  pc.toggle(QStringLiteral("yok"));
  EXPECT_TRUE(pc.isOpen());
  pc.toggle(QStringLiteral("k"));
  EXPECT_FALSE(pc.isOpen());
}

TEST(PageCenterOpen, ActionsWhileClosedOpenTheCurrentPageFirst) {
  Fixture f;
  f.make();
  f.pc->act({PageSceneAction::like});
  EXPECT_TRUE(f.pc->isOpen());
  Fixture none;
  // With no pages there is nothing to open, so the action leaves the controller closed.
  none.pages.clear();
  none.make();
  none.pc->act({PageSceneAction::like});
  EXPECT_FALSE(none.pc->isOpen());
  none.pc->pageData();
  EXPECT_EQ(none.scene.data, PageData::init()) << "no page, nothing handed over";
}

// The text doubles as the id, and the arrival time is fixed at 5 so a test can check that it is
// carried over.
ChatFeed::Entry chat(Platform platform, const QString& text, bool demo = false, ChatMessage::Kind kind = ChatMessage::Message{}) {
  ChatFeed::Entry e;
  e.msg.id = text;
  e.msg.platform = platform;
  e.msg.author = QStringLiteral("a");
  e.msg.text = text;
  e.msg.kind = kind;
  e.demo = demo;
  e.at = 5;
  return e;
}

TEST(PageCenterData, AssemblyByPageSource) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  Fixture f;
  f.make();
  PageCenter& pc = *f.pc;
  PageInputs in;
  // Only spaces, which counts as no title: the default "Canlı yayın" takes its place.
  in.title = QStringLiteral("   ");
  in.details = QStringLiteral("açıklama");
  in.youtubeSubscribers = 77;
  in.status[Platform::youtube].viewers = 12;
  in.status[Platform::x].views = 120;
  in.status[Platform::x].viewers = 15;
  in.accounts[Platform::youtube] = {std::nullopt, QString(), true};
  in.accounts[Platform::kick] = {std::nullopt, QStringLiteral("kanal"), true};
  in.accounts[Platform::x] = {QStringLiteral("@deniz"), QString(), false};
  // Given with an at sign and a trailing space; both are gone in the assembled viewer name.
  pc.setViewer(QStringLiteral("@Deniz "));

  const auto yt = pc.assemble(page(QStringLiteral("a"), QStringLiteral("youtube")), in);
  ASSERT_TRUE(yt);
  EXPECT_EQ(yt->data.title, QStringLiteral("Canlı yayın"));
  EXPECT_EQ(yt->data.viewer, QStringLiteral("Deniz"));
  EXPECT_EQ(yt->data.channel, QStringLiteral("Kanalım"));
  EXPECT_FALSE(yt->data.avatar);
  EXPECT_EQ(yt->data.subscribers, 77);
  EXPECT_EQ(yt->data.viewers, 12);

  const auto x = pc.assemble(page(QStringLiteral("b"), QStringLiteral("x")), in);
  EXPECT_EQ(x->data.channel, QStringLiteral("deniz"));
  EXPECT_EQ(x->data.handle, QStringLiteral("@deniz"));
  // An X page shows the views, so 120 is taken and the 15 viewers are passed over.
  EXPECT_EQ(x->data.viewers, 120);
  // A fetched profile takes precedence over the account's handle, and its handle without an at
  // sign gains one.
  pc.xProfile = PageCenter::XProfile{QStringLiteral("Deniz A"), QStringLiteral("dnz"), std::nullopt, true};
  const auto x2 = pc.assemble(page(QStringLiteral("b"), QStringLiteral("x")), in);
  EXPECT_EQ(x2->data.channel, QStringLiteral("Deniz A"));
  EXPECT_EQ(x2->data.handle, QStringLiteral("@dnz"));
  EXPECT_TRUE(x2->data.verified);

  const auto kick = pc.assemble(page(QStringLiteral("c"), QStringLiteral("kick")), in);
  EXPECT_EQ(kick->data.channel, QStringLiteral("kanal"));
  EXPECT_EQ(kick->data.details, QString()) << "the bio replaces the description";

  // All platforms: the connected ones' viewers summed; with none connected no count.
  in.status[Platform::twitch].viewers = 30;  // not connected
  // YouTube's 12 counts, and Kick, though connected, has no count to add. X with 15 and Twitch
  // with 30 are not connected, which leaves 12.
  const auto all = pc.assemble(page(QStringLiteral("d"), QStringLiteral("all")), in);
  EXPECT_EQ(all->data.viewers, 12);
  EXPECT_EQ(all->data.channel, QStringLiteral("Kanalım"));
  in.accounts.clear();
  EXPECT_FALSE(pc.assemble(page(QStringLiteral("d"), QStringLiteral("all")), in)->data.viewers);

  // Chat: the newest 60 plain messages of the page's platform, never demo lines, events or empty text.
  for (int i = 0; i < 100; ++i) in.chat.append(chat(Platform::youtube, QStringLiteral("m%1").arg(i)));
  in.chat.append(chat(Platform::youtube, QStringLiteral("demo"), true));
  in.chat.append(chat(Platform::youtube, QStringLiteral("follow"), false, ChatMessage::Follow{}));
  in.chat.append(chat(Platform::youtube, QString()));
  const auto lines = pc.assemble(page(QStringLiteral("a"), QStringLiteral("youtube")), in)->feed;
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines.front().text, QStringLiteral("m40"));
  EXPECT_EQ(lines.back().text, QStringLiteral("m99"));
  EXPECT_EQ(lines.back().at, 5);
  EXPECT_TRUE(pc.assemble(page(QStringLiteral("c"), QStringLiteral("kick")), in)->feed.empty());
}

// Digits are cut, not rounded, and a zero decimal is dropped: 1049 is 1.04 thousand and shows as
// 1K, 99950 shows as 99.9K. From a hundred of a unit the decimal goes, so 999999 is 999K, not 1M.
// Negative counts show as 0.
TEST(PageCenterTexts, CompactCounts) {
  struct Case {
    int64_t count;
    const char* tr;
    const char* en;
  };
  for (const Case& c : {Case{999, "999", "999"}, Case{1000, "1 B", "1K"}, Case{1049, "1 B", "1K"},
                        Case{1250, "1,2 B", "1.2K"}, Case{12345, "12,3 B", "12.3K"}, Case{99950, "99,9 B", "99.9K"},
                        Case{100000, "100 B", "100K"}, Case{999999, "999 B", "999K"}, Case{1000000, "1 Mn", "1M"},
                        Case{2560000, "2,5 Mn", "2.5M"}, Case{999999999, "999 Mn", "999M"},
                        Case{1000000000, "1 Mr", "1B"}, Case{1234567890, "1,2 Mr", "1.2B"}, Case{-5, "0", "0"},
                        Case{-5000, "0", "0"}}) {
    EXPECT_EQ(PageCenter::compactCount(c.count, QStringLiteral("tr")), QString::fromUtf8(c.tr)) << c.count;
    EXPECT_EQ(PageCenter::compactCount(c.count, QStringLiteral("en")), QString::fromUtf8(c.en)) << c.count;
  }
}

// Ages use whole units, cut down: 150 s is 2 minutes, 1439 minutes is 23 hours, 29 days is 4 weeks
// and 364 days is 364 / 30 = 12 months. Anything under a minute, or a date in the future, counts
// as 1 minute.
TEST(PageCenterTexts, RelativeAges) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
  struct Case {
    qint64 secondsAgo;
    const char* text;
  };
  for (const Case& c : {Case{30, "1 dk. önce"}, Case{-600, "1 dk. önce"}, Case{150, "2 dk. önce"},
                        Case{59 * 60, "59 dk. önce"}, Case{60 * 60, "1 sa. önce"}, Case{1439 * 60, "23 sa. önce"},
                        Case{86400, "1 gün önce"}, Case{6 * 86400 + 23 * 3600, "6 gün önce"},
                        Case{7 * 86400, "1 hafta önce"}, Case{29 * 86400, "4 hafta önce"}, Case{30 * 86400, "1 ay önce"},
                        Case{364 * 86400, "12 ay önce"}, Case{365 * 86400, "1 yıl önce"}})
    EXPECT_EQ(PageCenter::relativeAge(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.text)) << c.secondsAgo;
  EXPECT_EQ(PageCenter::relativeAge(std::nullopt, now), QString());
}

// The fetches over the real platform clients, pointed at the stand-ins.
class PageChannelFetch : public ::testing::Test {
 protected:
  testing::YouTubeStandIn yt;
  testing::XStandIn x;
  testing::KickStandIn kick;
  Fixture f;
  void SetUp() override {
    pointAtStandIns(f.defaults, QJsonObject{{QStringLiteral("youtubeAPI"), yt.base().toString()},
                                            {QStringLiteral("xAPI"), x.base().toString()},
                                            {QStringLiteral("kickAPI"), kick.base().toString()},
                                            {QStringLiteral("kickWeb"), kick.base().toString()}});
    f.inputs.accounts[Platform::youtube] = {std::nullopt, QString(), true};
    f.inputs.accounts[Platform::x] = {std::nullopt, QString(), true};
    f.inputs.accounts[Platform::kick] = {std::nullopt, QStringLiteral("kanal"), true};
    f.make();
  }
};

// Three rounds over one controller: a first fetch, a repeat inside the five minutes and a failing
// one after them. The wall clock is moved by hand between rounds, so nobody waits for the limit to
// pass.
TEST_F(PageChannelFetch, EachPlatformOnceInFiveMinutesAndFailuresKeepTheOldData) {
  yt.channel = testing::YouTubeStandIn::channelResource(QStringLiteral("UCkanal"), QStringLiteral("Kanal"),
                                                        QStringLiteral("1520"));
  // An empty list: the channel has no recent videos, and the rest of its data must still come
  // through.
  yt.queue("GET", "/youtube/v3/playlistItems", {200, R"({"items":[]})", {}});
  kick.pages.insert(QStringLiteral("kanal"),
                    R"({"id":5,"verified":true,"followersCount":120,"user":{"username":"Kanal","profile_pic":"https://127.0.0.1/a.png","bio":"b"}})");
  finish(f.pc->fetchChannel(QStringLiteral("all")));
  ASSERT_TRUE(f.pc->channel);
  EXPECT_EQ(f.pc->channel->title, QStringLiteral("Kanal"));
  EXPECT_EQ(f.pc->channel->subscribers, 1520);
  EXPECT_EQ(f.pc->channel->avatar, QStringLiteral("https://yt3.ggpht.com/kanal-240.jpg"));
  ASSERT_TRUE(f.pc->kickPage);
  EXPECT_EQ(f.pc->kickPage->followers, 120);
  EXPECT_FALSE(f.pc->kickPage->avatar) << "a picture on this machine is never fetched";
  ASSERT_TRUE(f.pc->xProfile);
  EXPECT_EQ(f.pc->fetchedAt.size(), 3u);

  // Within five minutes nothing is asked again.
  const qsizetype asked = yt.requests().size() + x.requests().size() + kick.requests().size();
  // Exactly 300 s is still inside the limit; the one second added later, 301 s in all, is what
  // lets a new request out.
  f.wall = f.wall.addSecs(300);
  finish(f.pc->fetchChannel(QStringLiteral("all")));
  EXPECT_EQ(yt.requests().size() + x.requests().size() + kick.requests().size(), asked);

  // After them a failing reply is logged and the old data stays.
  f.wall = f.wall.addSecs(1);
  // The fixture keeps sending its old token, so YouTube now refuses the request.
  yt.validToken = QStringLiteral("baska");
  kick.pages.remove(QStringLiteral("kanal"));
  finish(f.pc->fetchChannel(QStringLiteral("youtube")));
  finish(f.pc->fetchChannel(QStringLiteral("kick")));
  EXPECT_EQ(f.pc->channel->title, QStringLiteral("Kanal"));
  EXPECT_EQ(f.pc->kickPage->name, QStringLiteral("Kanal"));
  EXPECT_EQ(f.logs.filter(QStringLiteral(" hesap bilgisi alınamadı: ")).size(), 2);
  EXPECT_TRUE(f.logs.filter(QStringLiteral("[sayfa] youtube hesap bilgisi alınamadı: ")).size() == 1);

  // A platform without a fetch writes no time.
  finish(f.pc->fetchChannel(QStringLiteral("twitch")));
  EXPECT_FALSE(f.pc->fetchedAt.contains(QStringLiteral("twitch")));
}

}  // namespace
}  // namespace pellavo
