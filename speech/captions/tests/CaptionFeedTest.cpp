#include "platform/MediaClock.h"
#include "speech/captions/CaptionFeed.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

QString words(int n, const QString& stem = u"w"_s) {
  QStringList out;
  for (int i = 1; i <= n; ++i) out << stem + QString::number(i);
  return out.join(u' ');
}

class CaptionFeedTest : public ::testing::Test {
 protected:
  FakeMediaClock clock{100};
  CaptionFeed feed;
};

TEST_F(CaptionFeedTest, VolatileThenFinalAndTrimming) {
  feed.update(u"  merhaba\n"_s, false, false);
  EXPECT_EQ(feed.s.live, u"merhaba"_s);
  EXPECT_EQ(feed.s.block, 1);
  EXPECT_EQ(feed.s.started, 100);
  clock.advance(1);
  feed.update(u"merhaba dünya\t"_s, true, false);
  EXPECT_EQ(feed.s.segments, QStringList{u"merhaba dünya"_s});
  EXPECT_EQ(feed.s.segWords, 2);
  EXPECT_TRUE(feed.s.live.isEmpty());
  EXPECT_EQ(feed.s.updated, 101);

  // Empty results: a volatile one clears live and keeps the time, a final one sets it.
  feed.update(u"yeni"_s, false, false);
  clock.advance(1);
  feed.update(u"   "_s, false, false);
  EXPECT_TRUE(feed.s.live.isEmpty());
  EXPECT_EQ(feed.s.updated, 101);
  feed.update(u""_s, true, false);
  EXPECT_EQ(feed.s.updated, 102);
  EXPECT_EQ(feed.s.segments.size(), 1);
}

TEST_F(CaptionFeedTest, HeadTrimmingKeepsTheLastSegment) {
  feed.update(words(100), true, false);
  feed.update(words(50), true, false);
  feed.update(words(30), true, false);
  EXPECT_EQ(feed.s.segments.size(), 2);
  EXPECT_EQ(feed.s.segWords, 80);
  EXPECT_EQ(feed.s.headWords, 100);

  CaptionFeed fresh;
  fresh.update(words(300), true, false);
  EXPECT_EQ(fresh.s.segments.size(), 1);
  EXPECT_EQ(fresh.s.segWords, 300);
}

TEST_F(CaptionFeedTest, DemoYieldsToRealCaptionsForEightSeconds) {
  feed.update(u"gerçek söz"_s, true, false);
  clock.advance(5);
  feed.update(u"örnek"_s, false, true);
  EXPECT_FALSE(feed.s.demo);
  EXPECT_EQ(feed.s.segments, QStringList{u"gerçek söz"_s});
  clock.advance(4);
  feed.update(u"örnek"_s, false, true);
  EXPECT_TRUE(feed.s.demo);
  EXPECT_EQ(feed.s.block, 2);
  EXPECT_TRUE(feed.s.segments.isEmpty());
  feed.update(u"gerçek"_s, false, false);
  EXPECT_FALSE(feed.s.demo);
  EXPECT_EQ(feed.s.block, 3);
  // Clearing only demo text leaves real captions alone.
  feed.clear(true);
  EXPECT_EQ(feed.s.block, 3);
  feed.clear(false);
  EXPECT_EQ(feed.s.block, 4);
  EXPECT_EQ(feed.s.updated, -1000);
}

// Live words that stay unchanged long enough are cut into chunks.
struct CutCase {
  const char* name;
  QString source;
  QStringList stable;  // words older than a second
  int newer;           // words younger than a second
  double lastChunkAgo; // seconds since the previous chunk
  QStringList chunk;   // what is cut (empty: nothing)
};

TEST_F(CaptionFeedTest, ChunkThresholdsAndEndingWords) {
  auto plain = [](int n) { return captionWords(words(n, u"k"_s)); };
  auto with = [&](int n, std::initializer_list<std::pair<int, QString>> at) {
    QStringList w = plain(n);
    for (const auto& [i, s] : at) w[i - 1] = s;
    return w;
  };
  auto first = [](const QStringList& w, int n) { return w.mid(0, n); };
  const QStringList tr8a = with(8, {{7, u"ve"_s}, {8, u"bu"_s}});
  const QStringList tr8b = with(8, {{8, u"bu"_s}});
  const QStringList tr8c = with(8, {{6, u"çok"_s}, {7, u"ve"_s}, {8, u"BU"_s}});
  const QStringList en8 = with(8, {{8, u"I"_s}});
  const QStringList en8b = with(8, {{8, u"and"_s}});
  const std::vector<CutCase> cases = {
      {"twelve stable, recent chunk", u"tr"_s, plain(12), 3, 2, plain(12)},
      {"nine stable, recent chunk", u"tr"_s, plain(9), 3, 2, {}},
      {"twelve stable, two newer", u"tr"_s, plain(12), 2, 2, {}},
      {"seven stable, old chunk", u"tr"_s, plain(7), 3, 10, plain(7)},
      {"one word, all stable", u"tr"_s, plain(1), 0, 2, plain(1)},
      {"tr: ve and bu come off", u"tr"_s, tr8a, 3, 10, first(tr8a, 6)},
      {"tr: only bu comes off", u"tr"_s, tr8b, 3, 10, first(tr8b, 7)},
      {"tr: at most two come off", u"tr"_s, tr8c, 3, 10, first(tr8c, 6)},
      {"tr: all stable keeps ending words", u"tr"_s, tr8a, 0, 10, tr8a},
      {"en: I comes off", u"en"_s, en8, 3, 10, first(en8, 7)},
      {"en: and comes off", u"en"_s, en8b, 3, 10, first(en8b, 7)},
      {"other language: no list", u"de"_s, tr8a, 3, 10, tr8a},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptionFeed f;
    // Moments on the sound clock, in seconds heard.
    const auto at = [&f](double t) { f.advance(t - f.heardSeconds()); };
    f.setTranslating(true, c.source);
    if (c.lastChunkAgo < 10) {
      // A chunk cut `lastChunkAgo` seconds before the test's moment.
      at(1000 - c.lastChunkAgo - 2);
      f.update(u"önce"_s, false, false);
      at(1000 - c.lastChunkAgo);
      f.update(u"önce"_s, true, false);
      ASSERT_EQ(f.s.chunks.size(), 1);
      f.s.chunks.clear();
    }
    at(1000);
    f.update(c.stable.join(u' '), false, false);
    QStringList all = c.stable + plain(c.newer).replaceInStrings(u"k"_s, u"y"_s);
    at(1001.5);
    f.update(all.join(u' '), false, false);
    if (c.chunk.isEmpty()) EXPECT_TRUE(f.s.chunks.isEmpty()) << f.s.chunks.join(u'|').toStdString();
    else EXPECT_EQ(f.s.chunks, QStringList{c.chunk.join(u' ')});
  }
}

TEST_F(CaptionFeedTest, FinalTextClosesTheUtteranceAfterCommittedWords) {
  feed.setTranslating(true, u"tr"_s);
  feed.update(u"bir iki üç"_s, false, false);
  // A second and a half more sound, without new words.
  feed.advance(1.5);
  feed.settle();
  ASSERT_EQ(feed.s.chunks, QStringList{u"bir iki üç"_s});
  feed.update(u"bir iki üç dört beş"_s, true, false);
  EXPECT_EQ(feed.s.chunks, (QStringList{u"bir iki üç"_s, u"dört beş"_s}));
}

// A translator that listens to the sound needs each chunk's place in it:
// live cuts and final rests keep the span of their own words, a speaker's
// name in front of the text takes nothing from it, and the spans go with
// the chunks they belong to.
TEST_F(CaptionFeedTest, ChunksKeepWhereTheyWereSpoken) {
  feed.setTranslating(true, u"tr"_s);
  const CaptionWordTimes live{7, {{1.0, 1.4}, {1.4, 1.9}, {1.9, 2.3}}};
  feed.update(u"bir iki üç"_s, false, false, live);
  feed.advance(1.5);
  feed.update(u"bir iki üç"_s, false, false, live);
  ASSERT_EQ(feed.s.chunks, QStringList{u"bir iki üç"_s});
  EXPECT_EQ(feed.chunkSpan(0), (CaptionSpan{7, 1.0, 2.3}));
  // The final text repeats the cut words; its rest starts at "dört".
  feed.update(u"bir iki üç dört beş"_s, true, false,
              CaptionWordTimes{7, {{1.0, 1.4}, {1.4, 1.9}, {1.9, 2.3}, {2.5, 2.9}, {2.9, 3.6}}});
  ASSERT_EQ(feed.s.chunks.size(), 2);
  EXPECT_EQ(feed.chunkSpan(1), (CaptionSpan{7, 2.5, 3.6}));
  feed.update(u"Ali: altı yedi"_s, true, false, CaptionWordTimes{7, {{4.0, 4.4}, {4.4, 5.0}}});
  ASSERT_EQ(feed.s.chunks.size(), 3);
  EXPECT_EQ(feed.chunkSpan(2), (CaptionSpan{7, 4.0, 5.0}));
  // Without times (a demo, a recogniser that gives none) the span is unknown.
  feed.update(u"sekiz dokuz"_s, true, false);
  EXPECT_FALSE(feed.chunkSpan(3).valid());
  for (int i = 0; i < 30; ++i) {
    feed.addTranslation(feed.s.block, feed.s.chunkHead + feed.s.trChunks.size(), {}, u"t"_s);
    feed.update(u"parça"_s, true, false, CaptionWordTimes{7, {{10.0 + i, 10.5 + i}}});
  }
  // The 24 translations kept took their chunks' spans with them.
  EXPECT_EQ(feed.chunkSpan(feed.s.chunks.size() - 1), (CaptionSpan{7, 39.0, 39.5}));
  // A chunk that could not be translated leaves with its span, so the chunk
  // after it keeps its own; only the next untranslated chunk can leave.
  const qsizetype next = feed.s.trChunks.size(), chunks = feed.s.chunks.size();
  const QString followingText = feed.s.chunks[next + 1];
  const CaptionSpan following = feed.chunkSpan(next + 1);
  ASSERT_TRUE(following.valid());
  feed.dropChunk(feed.s.block, feed.s.chunkHead + next + 1);
  feed.dropChunk(feed.s.block - 1, feed.s.chunkHead + next);
  ASSERT_EQ(feed.s.chunks.size(), chunks);
  feed.dropChunk(feed.s.block, feed.s.chunkHead + next);
  ASSERT_EQ(feed.s.chunks.size(), chunks - 1);
  EXPECT_EQ(feed.s.chunks[next], followingText);
  EXPECT_EQ(feed.chunkSpan(next), following);
  feed.setTranslating(false, u"tr"_s);
  EXPECT_FALSE(feed.chunkSpan(0).valid());
}

TEST(CaptionSoundTest, GivesTheSoundOfItsOwnPassWhileItIsKept) {
  CaptionSound sound;
  sound.restart(3);
  const std::vector<float> second(CaptionSound::kRate, 0.5f);
  sound.append(3, second.data(), second.size());
  sound.append(2, second.data(), second.size());  // a pass that ended: dropped
  EXPECT_EQ(sound.take({3, 0.25, 0.5}, 0.1).size(), size_t(0.45 * CaptionSound::kRate));
  EXPECT_EQ(sound.take({3, 0.5, 3.0}, 0.1).size(), size_t(0.6 * CaptionSound::kRate));  // cut at what was heard
  EXPECT_TRUE(sound.take({2, 0.25, 0.5}, 0.1).empty());
  const int more = int(CaptionSound::kKeptSeconds * 1.5);
  for (int i = 0; i < more; ++i) sound.append(3, second.data(), second.size());
  EXPECT_TRUE(sound.take({3, 0.25, 0.5}, 0.1).empty());  // too old
  EXPECT_EQ(sound.take({3, more + 0.0, more + 0.5}, 0).size(), size_t(CaptionSound::kRate / 2));
  sound.restart(4);
  EXPECT_TRUE(sound.take({3, more + 0.0, more + 0.5}, 0).empty());
}

// The sound is kept back from what the recogniser has heard, not from the
// newest: a recogniser a minute behind still finds the sound of the words it
// gives now, and one that stopped holds no more than the most.
TEST(CaptionSoundTest, KeepsTheSoundOfWordsTheRecogniserHasStillToGive) {
  const struct Case {
    const char* name;
    double behind;   // seconds the recogniser's results lag the newest sound; -1: it stopped at the start
    int appended;    // seconds appended, a second at a time
    double gone;     // a span starting here is dropped
    double kept;     // one starting here is still there
  } cases[] = {
      {"keeping up", 0, 200, 30, 85},
      {"a minute behind", 60, 300, 50, 125},
      {"stopped", -1, 400, 10, 120},
  };
  const std::vector<float> second(CaptionSound::kRate, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptionSound sound;
    sound.restart(1);
    for (int s = 1; s <= c.appended; ++s)
      sound.append(1, second.data(), second.size(), c.behind < 0 ? 0.0 : std::max(0.0, s - c.behind));
    EXPECT_TRUE(sound.take({1, c.gone, c.gone + 1}, 0).empty());
    EXPECT_EQ(sound.take({1, c.kept, c.kept + 1}, 0).size(), size_t(CaptionSound::kRate));
  }
}

TEST_F(CaptionFeedTest, TranslationsAttachInOrderAndKeepTwentyFour) {
  feed.setTranslating(true, u"tr"_s);
  for (int i = 0; i < 30; ++i) feed.update(u"parça %1"_s.arg(i), true, false);
  ASSERT_EQ(feed.s.chunks.size(), 30);
  feed.addTranslation(feed.s.block, 1, {}, u"early"_s);
  EXPECT_TRUE(feed.s.trChunks.isEmpty());
  feed.addTranslation(feed.s.block - 1, 0, {}, u"old block"_s);
  EXPECT_TRUE(feed.s.trChunks.isEmpty());
  for (int i = 0; i < 24; ++i) feed.addTranslation(feed.s.block, i, {}, u"piece %1"_s.arg(i));
  EXPECT_EQ(feed.s.trChunks.size(), 24);
  EXPECT_EQ(feed.s.chunkHead, 0);
  feed.addTranslation(feed.s.block, 24, {}, u" piece 24 "_s);
  EXPECT_EQ(feed.s.trChunks.size(), 24);
  EXPECT_EQ(feed.s.chunkHead, 1);
  EXPECT_EQ(feed.s.trHeadWords, 2);
  EXPECT_EQ(feed.s.trChunks.last(), u"piece 24"_s);

  // Turning translation off folds the lists into their head counters.
  CaptionFeed f;
  f.setTranslating(true, u"tr"_s);
  for (int i = 0; i < 3; ++i) f.update(u"parça %1"_s.arg(i), true, false);
  f.addTranslation(f.s.block, 0, {}, u"a b c d"_s);
  f.addTranslation(f.s.block, 1, {}, u"a b c d e f"_s);
  f.setTranslating(false, u"tr"_s);
  EXPECT_EQ(f.s.chunkHead, 3);
  EXPECT_EQ(f.s.trHeadWords, 10);
  EXPECT_TRUE(f.s.chunks.isEmpty());
  EXPECT_TRUE(f.s.trChunks.isEmpty());
  // Translation off: no chunks are cut.
  f.update(u"bir iki"_s, true, false);
  EXPECT_TRUE(f.s.chunks.isEmpty());
}

TEST_F(CaptionFeedTest, SnapshotJsonIsStrict) {
  feed.setTranslating(true, u"en"_s);
  feed.update(u"hello there"_s, true, false);
  feed.addTranslation(feed.s.block, 0, {}, u"merhaba"_s);
  feed.update(u"and"_s, false, false);
  const QJsonObject json = captionSnapshotJson(feed.s);
  EXPECT_EQ(json.size(), 14);
  const auto back = captionSnapshotFromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value(), feed.s);
  for (const char* key : {"trHeadWords", "segments", "demo"}) {
    QJsonObject missing = json;
    missing.remove(QLatin1String(key));
    EXPECT_FALSE(captionSnapshotFromJson(missing)) << key;
  }
  QJsonObject wrong = json;
  wrong.insert(u"block"_s, u"1"_s);
  EXPECT_FALSE(captionSnapshotFromJson(wrong));
  wrong = json;
  wrong.insert(u"chunks"_s, QJsonArray{1});
  EXPECT_FALSE(captionSnapshotFromJson(wrong));
}

}  // namespace
}  // namespace pellavo
