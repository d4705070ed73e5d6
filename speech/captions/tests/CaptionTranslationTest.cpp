#include "platform/MediaClock.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/testing/CaptionFakes.h"
#include "support/Defaults.h"
#include "test/support/FinishTask.h"
#include "test/support/LogCapture.h"

#include <cmath>

#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

using test::FakeScheduler;
using TS = Captions::TranslationState;

// Answers from a table: pairs and their status, texts and their translation;
// any other text fails.
class TableTranslator final : public Translator {
 public:
  std::map<QString, Status> pairs;
  std::map<QString, QString> texts;
  QStringList asked;
  Status status(const QString& from, const QString& to) const override {
    const auto it = pairs.find(from + u'>' + to);
    return it == pairs.end() ? Status::unsupported : it->second;
  }
  QCoro::Task<Result<QString>> translate(QString, QString, QString text) override {
    asked << text;
    const auto it = texts.find(text);
    if (it != texts.end()) co_return QString(it->second);  // a copy: the table stays whole
    Failure f;
    f.message = u"çeviri olmadı"_s;
    co_return f;
  }
};

class CaptionTranslationTest : public ::testing::Test {
 protected:
  CaptionTranslationTest() { Defaults::shared().remove(u"captions"_s); }
  ~CaptionTranslationTest() override {
    captions.reset();
    FakeScheduler::settle();
  }
  Captions& make() {
    Captions::Services links;
    links.recognizer = &recognizer;
    links.after = scheduler.get();
    links.translator = translator;
    captions = std::make_unique<Captions>(feed, std::move(links));
    return *captions;
  }
  // The translation's failure waits only (steps of 0.3 s up to 5 s); the
  // listening retries and the 0.12 s polls are left out.
  std::vector<double> failureWaits() const {
    std::vector<double> out;
    for (double s : scheduler.requested) {
      const double steps = s / 0.3;
      if (s >= 0.3 && s <= 5.0 && (std::abs(steps - std::round(steps)) < 1e-9 || s == 5.0)) out.push_back(s);
    }
    return out;
  }

  FakeMediaClock clock{200};
  FakeScheduler scheduler;
  test::FakeRecognizer recognizer;
  std::shared_ptr<TableTranslator> translator = std::make_shared<TableTranslator>();
  CaptionFeed feed;
  std::unique_ptr<Captions> captions;
};

TEST_F(CaptionTranslationTest, StateTable) {
  translator->pairs = {{u"tr>de"_s, Translator::Status::supported}, {u"tr>en"_s, Translator::Status::installed},
                       {u"en>tr"_s, Translator::Status::installed}};
  struct Row {
    QString spoken, target;
    TS state;
    QString warmUp;
  };
  const std::vector<Row> rows = {
      {u"en_US"_s, u"en"_s, TS{TS::Unavailable{localized("Konuşma diliyle aynı")}}, {}},
      {u"tr_TR"_s, u"tr"_s, TS{TS::Unavailable{localized("Konuşma diliyle aynı")}}, {}},
      {u"tr_TR"_s, u"de"_s,
       TS{TS::Unavailable{
           localized("Bu dil bu bilgisayarda kurulu değil: Sistem Ayarları › Genel › Dil ve Bölge › Çeviri Dilleri'nden indir")}},
       {}},
      {u"tr_TR"_s, u"ja"_s, TS{TS::Unavailable{localized("Bu dil çifti için çeviri yok")}}, {}},
      {u"tr_TR"_s, u"en"_s, TS{TS::Ready{}}, u"Merhaba"_s},
      {u"en_US"_s, u"tr"_s, TS{TS::Ready{}}, u"Hello"_s},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE((r.spoken + u' ' + r.target).toStdString());
    translator->asked.clear();
    Captions& c = make();
    c.setLanguage(r.spoken);
    c.setTranslateTo(r.target);
    EXPECT_TRUE(c.translation().is<TS::Off>());  // not listening yet
    c.setHasLayers(true);
    FakeScheduler::settle();
    EXPECT_EQ(c.translation(), r.state);
    EXPECT_EQ(feed.snapshot().translating, r.state.is<TS::Ready>());
    EXPECT_EQ(translator->asked, r.warmUp.isEmpty() ? QStringList{} : QStringList{r.warmUp});
    c.setHasLayers(false);
    EXPECT_TRUE(c.translation().is<TS::Off>());
    EXPECT_FALSE(feed.snapshot().translating);
  }
}

TEST_F(CaptionTranslationTest, ChunksTranslateInOrderAndFailuresWaitLonger) {
  test::LogCapture log;
  translator->pairs = {{u"tr>en"_s, Translator::Status::installed}};
  translator->texts = {{u"Merhaba"_s, u"Hello"_s}, {u"bir"_s, u"one"_s}, {u"beş"_s, u"five"_s}};
  Captions& c = make();
  c.setLanguage(u"tr_TR"_s);
  c.setTranslateTo(u"en"_s);
  c.setHasLayers(true);
  FakeScheduler::settle();
  ASSERT_TRUE(c.translation().is<TS::Ready>());
  EXPECT_TRUE(log.contains(u"[altyazı] çeviri hazır: tr → en"_s));
  for (const QString& w : {u"bir"_s, u"iki"_s, u"üç"_s, u"dört"_s, u"beş"_s}) feed.update(w, true, false);
  scheduler.advance(0.12);
  EXPECT_EQ(feed.snapshot().trChunks, (QStringList{u"one"_s, {}}));
  scheduler.advance(0.3 + 0.6 + 0.9);
  EXPECT_EQ(feed.snapshot().trChunks, (QStringList{u"one"_s, {}, {}, {}, u"five"_s}));
  ASSERT_EQ(failureWaits().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(failureWaits()[i], 0.3 * double(i + 1), 1e-9);
  EXPECT_EQ(log.count(u"[altyazı] çeviri hatası: "_s), 1);

  // A long series never waits more than 5 s; a success ends it.
  scheduler.requested.clear();
  for (int i = 0; i < 20; ++i) feed.update(u"x%1"_s.arg(i), true, false);
  scheduler.advance(70);
  const std::vector<double> waits = failureWaits();
  ASSERT_EQ(waits.size(), 20u);
  EXPECT_DOUBLE_EQ(waits[16], 5.0);
  EXPECT_DOUBLE_EQ(waits[19], 5.0);
  feed.update(u"bir"_s, true, false);
  scheduler.advance(5);
  EXPECT_EQ(feed.snapshot().trChunks.last(), u"one"_s) << feed.snapshot().trChunks.join(u'|').toStdString() << " / "
                                                       << feed.snapshot().chunks.join(u'|').toStdString() << " asked "
                                                       << translator->asked.join(u',').toStdString();

  // Switching the target stops the task, drops the chunks and starts again.
  translator->pairs[u"tr>de"_s] = Translator::Status::installed;
  c.setTranslateTo(u"de"_s);
  EXPECT_TRUE(feed.snapshot().chunks.isEmpty());
  // The stopped task wakes late; it must not switch off the new task's translating.
  scheduler.advance(0.5);
  EXPECT_TRUE(c.translation().is<TS::Ready>());
  EXPECT_TRUE(feed.snapshot().translating);
}

TEST_F(CaptionTranslationTest, TargetStatusLeavesOutTheSpokenLanguage) {
  translator->pairs = {{u"tr>en"_s, Translator::Status::installed}, {u"tr>de"_s, Translator::Status::supported}};
  Captions& c = make();
  c.setLanguage(u"tr_TR"_s);
  test::finish(c.refreshTargetStatus());
  const auto status = c.targetStatus();
  EXPECT_EQ(status.size(), 11);
  EXPECT_FALSE(status.contains(u"tr"_s));
  EXPECT_EQ(status.value(u"en"_s), u"installed"_s);
  EXPECT_EQ(status.value(u"de"_s), u"supported"_s);
  EXPECT_EQ(status.value(u"zh"_s), u"unsupported"_s);
  // The system translator has no pair at all.
  EXPECT_EQ(Translator::system()->status(u"tr"_s, u"en"_s), Translator::Status::unsupported);
}

}  // namespace
}  // namespace pellavo
