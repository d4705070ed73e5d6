/*
 * Checks how a take folder is opened and its log turned into records. Opening reads the manifest
 * and the log, sorts lines by kind, and gives frame times before the full frame lines are asked
 * for through waitForFrames. A quick scan finds a frame's time without decoding the line, and a
 * long log is split into parts whose results must still come out in order. Damaged lines are
 * skipped or reduced, while a missing or unsupported file refuses the take.
 */
#include "output/takes/TakeReader.h"

#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// Writes both files a take needs, with change run last so that a test can override the defaults.
// The file object closes on return, which flushes the log before the caller opens the take.
// Failures use EXPECT because ASSERT cannot be used in a function that returns a value.
QString writeTake(QTemporaryDir& dir, const QByteArray& log, std::function<void(TakeFormat::Manifest&)> change = {}) {
  TakeFormat::Manifest m;
  m.app = QStringLiteral("Pellavo 1 (1)");
  m.title = QStringLiteral("Kayıt");
  m.created = m.wallStart = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0), Qt::UTC);
  if (change) change(m);
  EXPECT_TRUE(writeJsonFile(dir.filePath("take.json"), m.toJson()));
  QFile f(dir.filePath("log.jsonl"));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(log);
  return dir.path();
}

}  // namespace

TEST(TakeReader, FrameScannerTable) {
  struct Case {
    const char* line;
    std::optional<std::pair<double, int64_t>> stamp;
  };
  // Keys count at the top level alone, in whatever order, so the t inside src is passed over. The
  // scan is looser than Line::fromJson: 2.9 is cut to 2, and 1e12 gives -1 instead of spoiling the
  // line. A line without its closing brace gives nothing, even when the values are already there.
  const std::vector<Case> cases{
      {R"({"k":"frame","s":3,"t":1234.25})", std::pair{1234.25, int64_t{3}}},
      {R"({"a":[1,2],"k":"frame","lp":true,"s":0,"src":{"t":[0,5],"s\"":[1,2]},"t":7})", std::pair{7.0, int64_t{0}}},
      {R"({ "t" : 1e3 , "s" : 2.9 , "k" : "frame" })", std::pair{1000.0, int64_t{2}}},
      {R"({"k":"frame","s":1e12,"t":1})", std::pair{1.0, int64_t{-1}}},
      {R"({"k":"state","i":0,"s":1,"t":1})", std::nullopt},
      {R"({"k":"frames","s":1,"t":1})", std::nullopt},
      {R"({"k":"frame","t":1})", std::nullopt},
      {R"({"k":"frame","s":"1","t":1})", std::nullopt},
      {R"({"x":{"k":"frame","s":1,"t":1}})", std::nullopt},
      {R"({"k":"frame","s":1,"t":)", std::nullopt},
      {R"({"k":"frame","s":1,"t":2)", std::nullopt},  // cut short
  };
  for (const Case& c : cases) {
    const auto got = TakeReader::quickFrameLine(c.line);
    ASSERT_EQ(got.has_value(), c.stamp.has_value()) << c.line;
    if (got) {
      EXPECT_EQ(got->t, c.stamp->first) << c.line;
      EXPECT_EQ(got->s, c.stamp->second) << c.line;
    }
  }
}

TEST(TakeReader, PartCounts) {
  EXPECT_EQ(TakeReader::partCount(0, 8), 1);
  EXPECT_EQ(TakeReader::partCount(3999, 8), 1);
  // 4000 is the first count that is split, and the processor count caps the parts, so one
  // processor gives one part however long the log is.
  EXPECT_EQ(TakeReader::partCount(4000, 8), 2);
  EXPECT_EQ(TakeReader::partCount(216000, 8), 8);
  EXPECT_EQ(TakeReader::partCount(216000, 1), 1);
  EXPECT_GE(TakeReader::availableProcessors(), 1);
}

TEST(TakeReader, ReadsLinesInOrderAcrossPartsWithFallbacks) {
  for (int frames : {3, 3999, 4000, 9001}) {
    QTemporaryDir dir;
    QByteArray log = R"({"k":"moments","moments":{"x":1},"t":0})" "\n" R"({"i":0,"k":"state","state":{"duration":0.5,"fade":true,"output":"1080p","shaderP":[0,0,0,0],"shaderSet":[],"takeStarted":0},"t":0})" "\n";
    // The show at time 9 is written before the one at time 2; the reader must return them by time,
    // so pageOpen comes first.
    log += R"({"k":"show","show":{"op":"pageClose"},"t":9})" "\n";
    log += R"({"k":"show","show":{"op":"pageOpen","page":"p"},"t":2})" "\n";
    log += R"({"chat":[{"at":5,"author":"a","id":"1","kind":"chat","platform":"kick","text":"x"}],"k":"chat","t":5})" "\n";
    log += R"({"gone":["1"],"k":"chat","t":8})" "\n";
    // The same message is reported gone at 8 and then at 6, and 6 must be the time kept. The
    // message itself stays in chats.
    log += R"({"gone":["1"],"k":"chat","t":6})" "\n";
    log += R"({"k":"unknown","t":1})" "\n";
    log += "not json\n\n";
    for (int i = 0; i < frames; ++i) {
      if (i == 1) log += R"({"a":["x"],"k":"frame","s":0,"t":)" + QByteArray::number(i) + "}\n";  // only t and s survive
      else log += R"({"a":[0.5],"k":"frame","s":0,"t":)" + QByteArray::number(i) + "}\n";
    }
    log += R"({"k":"frame","s":0,"t":99)";  // cut short by an interrupted take
    auto reader = TakeReader::open(writeTake(dir, log), frames % 2 == 0);
    ASSERT_TRUE(reader.ok()) << reader.failure().detail.toStdString();
    const TakeReader& r = **reader;
    // The count covers the other log lines as well as frames: 3999 frames make 4009, already past
    // the 4000 where splitting starts.
    EXPECT_EQ(r.parts(), TakeReader::partCount(frames + 10, TakeReader::availableProcessors()));
    ASSERT_EQ(r.frameTimes().size(), static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) ASSERT_EQ(r.frameTimes()[i], i);
    ASSERT_EQ(r.states().size(), 1u);
    EXPECT_TRUE(r.states()[0].fade);
    ASSERT_EQ(r.shows().size(), 2u);
    EXPECT_EQ(r.shows()[0].show.op, "pageOpen");
    EXPECT_EQ(r.chats().size(), 1u);
    EXPECT_EQ(r.chatGone().at("1"), 6.0);
    EXPECT_TRUE(r.config());
    const auto& lines = r.waitForFrames();
    ASSERT_EQ(lines.size(), static_cast<size_t>(frames));
    EXPECT_EQ(lines[0].a, std::vector<float>{0.5f});
    // The undecodable list is dropped but the frame is not, so frame indexes still agree with
    // frameTimes.
    EXPECT_FALSE(lines[1].a);
    EXPECT_EQ(lines[1].t, 1.0);
    EXPECT_EQ(lines[1].s, 0);
  }
}

TEST(TakeReader, RefusesWhatItCannotRead) {
  QTemporaryDir a;
  EXPECT_FALSE(TakeReader::open(writeTake(a, "", [](auto& m) { m.format = 2; }), false).ok());
  QTemporaryDir b;
  writeTake(b, "");
  // The manifest stays in place, so the refusal comes from the missing log; the next case has
  // neither file.
  QFile::remove(b.filePath("log.jsonl"));
  EXPECT_FALSE(TakeReader::open(b.path(), false).ok());
  QTemporaryDir c;
  EXPECT_FALSE(TakeReader::open(c.path(), false).ok());
}

TEST(TakeReader, SegmentFilesOnlyInsideTheTake) {
  QTemporaryDir dir;
  const QString folder = writeTake(dir, "", [](TakeFormat::Manifest& m) {
    TakeFormat::Manifest::Source s{QStringLiteral("cam"), QStringLiteral("Kamera"), QStringLiteral("camera"), {}};
    for (const char* file : {"sources/1.mov", "sources/../../secret.mov", "/etc/passwd"}) {
      TakeFormat::Manifest::Segment g;
      g.file = QString::fromUtf8(file);
      s.segments.push_back(g);
    }
    m.sources.push_back(s);
  });
  auto reader = TakeReader::open(folder, false);
  ASSERT_TRUE(reader.ok());
  // The take opens although two of its three segments point elsewhere; those are refused one by
  // one when asked for. Index 3 is past the end and gives nothing too, as does an unknown source.
  EXPECT_EQ((*reader)->segmentPath("cam", 0), QDir(folder).absoluteFilePath("sources/1.mov"));
  EXPECT_FALSE((*reader)->segmentPath("cam", 1));
  EXPECT_FALSE((*reader)->segmentPath("cam", 2));
  EXPECT_FALSE((*reader)->segmentPath("cam", 3));
  EXPECT_FALSE((*reader)->segmentPath("other", 0));
}
