#include "output/takes/Take.h"

#include "audio/devices/AudioInput.h"
#include "output/takes/TakeAudioRecorder.h"
#include "output/takes/TakeReader.h"
#include "output/takes/SeekableSource.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "platform/MediaClock.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <cstdio>

using namespace pellavo;
using TakeFormat::Line;

namespace {

struct Fixture {
  FakeMediaClock clock{500.0};
  QTemporaryDir dir;
  QString folder = dir.filePath("Kayıt 2026-05-01 10.00");
  std::shared_ptr<Take> take;
  std::atomic<int> problems{0};
  QString lastProblem;

  explicit Fixture(bool keepSources = false) {
    take = Take::init(folder, QStringLiteral("Kayıt"), false, {1920, 1080}, keepSources);
    if (take) take->setOnProblem([this](const QString& text) {
      lastProblem = text;
      ++problems;
    });
  }

  // Waits for every batch handed to the log queue so far.
  void drain() { take->setLogWriter([](QFile& f, const QByteArray& b) { return f.write(b); }); }

  std::vector<QByteArray> rawLines() const {
    QFile f(folder + "/log.jsonl");
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<QByteArray> out;
    const QByteArray all = f.readAll();
    for (const QByteArray& l : all.split('\n'))
      if (!l.isEmpty()) out.push_back(l);
    if (!all.isEmpty()) { EXPECT_TRUE(all.endsWith('\n')); }
    return out;
  }
  std::vector<Line> lines() const {
    std::vector<Line> out;
    for (const QByteArray& raw : rawLines()) {
      auto value = decodeJson(raw);
      auto line = value ? Line::fromJson(*value) : std::nullopt;
      EXPECT_TRUE(line) << raw.constData();
      if (line) out.push_back(*line);
    }
    return out;
  }
  std::vector<QString> kinds() const {
    std::vector<QString> out;
    for (const Line& l : lines()) out.push_back(l.k);
    return out;
  }

  Result<QString> stop() {
    std::optional<Result<QString>> result;
    std::atomic<bool> done{false};
    take->stop(400.0, [&](const Result<QString>& r) {
      result = r;
      done = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
    return result.value_or(makeFailure("timeout"));
  }
};

TakeProgramFrame frame(double t, double duration = 0.5) {
  TakeProgramFrame f;
  f.time = t;
  f.state.duration = duration;
  f.bands.level = 0.25f;
  return f;
}

std::vector<QString> kinds(std::initializer_list<const char*> list) {
  std::vector<QString> out;
  for (const char* k : list) out.push_back(QString::fromUtf8(k));
  return out;
}

}  // namespace

TEST(Take, FirstLinesStateDedupeAndFinalManifest) {
  Fixture fx;
  ASSERT_TRUE(fx.take);
  EXPECT_FALSE(QDir(fx.folder + "/sources").exists());
  EXPECT_FALSE(QDir(fx.folder + "/audio").exists());
  const auto first = TakeFormat::Manifest::fromJson(*readJsonFile(fx.folder + "/take.json"));
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(first->finished);
  EXPECT_FALSE(first->program);
  EXPECT_EQ(first->clockStart, 500.0);

  fx.take->start({});
  TakeProgramFrame f = frame(500.1);
  f.sources = {{QStringLiteral("cam"), 1}};  // not kept: no src
  fx.take->handleProgramFrame(f);
  fx.take->handleProgramFrame(frame(500.2));
  f = frame(500.3, 1.0);
  f.lowPower = true;
  fx.take->handleProgramFrame(f);
  ASSERT_TRUE(fx.stop().ok());

  const auto lines = fx.lines();
  EXPECT_EQ(fx.kinds(), kinds({"moments", "state", "data", "frame", "frame", "state", "frame"}));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].t, 500.0);
  EXPECT_FALSE(lines[0].moments);  // no moment engine yet
  EXPECT_EQ(lines[1].i, 0);
  EXPECT_EQ(lines[2].data, QJsonObject());
  EXPECT_EQ(lines[3].s, 0);
  EXPECT_FALSE(lines[3].src);
  EXPECT_FALSE(lines[3].lp);
  EXPECT_EQ(TakeFormat::bands(lines[3].a).level, 0.25f);
  EXPECT_EQ(lines[4].s, 0);
  EXPECT_EQ(lines[5].i, 1);
  EXPECT_EQ(lines[6].s, 1);
  EXPECT_EQ(lines[6].lp, true);

  const auto final = TakeFormat::Manifest::fromJson(*readJsonFile(fx.folder + "/take.json"));
  ASSERT_TRUE(final.ok());
  EXPECT_TRUE(final->finished);
  // Three frames logged, none in the program file, which the encoder never
  // fed: the take is empty and names no program.
  EXPECT_EQ(final->frames, 0);
  EXPECT_TRUE(final->empty);
  EXPECT_FALSE(final->program);
  EXPECT_EQ(final->clockEnd, 500.0);
  EXPECT_EQ(fx.problems, 0);
}

TEST(Take, KeptSourcesAreLoggedAndDataChatCaptionsFollowTheirRules) {
  Fixture fx(true);
  ASSERT_TRUE(fx.take);
  EXPECT_TRUE(QDir(fx.folder + "/sources").exists());
  EXPECT_TRUE(QDir(fx.folder + "/audio").exists());

  struct Feeds {
    std::atomic<int64_t> generation{3};
    TakeFeeds::ChatState chat;
    TakeFeeds::Captions captions;
  };
  auto feeds = std::make_shared<Feeds>();
  auto chat = [](const char* id) {
    TakeFormat::Chat c;
    c.id = QString::fromUtf8(id);
    c.platform = QStringLiteral("youtube");
    c.kind = QStringLiteral("chat");
    return c;
  };
  TakeFeeds hooks;
  hooks.momentsConfig = [] { return QJsonObject{{"shout", true}}; };
  hooks.dataGeneration = [feeds] { return feeds->generation.load(); };
  hooks.dataValues = [] {
    return std::pair<QJsonObject, std::map<QString, int64_t>>{QJsonObject{{"hr", 80}}, {{QStringLiteral("list"), 2}}};
  };
  hooks.chat = [feeds] { return feeds->chat; };
  hooks.captions = [feeds] { return feeds->captions; };
  fx.take->setFeeds(hooks);
  fx.take->start({{QStringLiteral("cam"), QStringLiteral("cam")}});

  struct Step {
    int64_t generation;
    std::vector<const char*> chatIds;
    int64_t chatVersion;
    QJsonObject caption;
    bool captionEmpty;
    std::vector<QString> kinds;
  };
  const std::vector<Step> steps{
      // an empty caption before any was written stays out
      {3, {}, 0, QJsonObject{}, true, kinds({"state", "data", "frame"})},
      {3, {"a", "b"}, 1, QJsonObject{{"live", "mer"}}, false, kinds({"chat", "cap", "frame"})},
      // same version: not examined; same caption: not written
      {3, {"a"}, 1, QJsonObject{{"live", "mer"}}, false, kinds({"frame"})},
      {4, {"a", "c"}, 2, QJsonObject{}, true, kinds({"data", "chat", "cap", "frame"})},
      {4, {"c"}, 3, QJsonObject{}, true, kinds({"chat", "frame"})},
      {4, {"c"}, 4, QJsonObject{}, true, kinds({"frame"})},
  };
  size_t seen = 2;  // the moments line and nothing else yet
  for (size_t n = 0; n < steps.size(); ++n) {
    const Step& s = steps[n];
    feeds->generation = s.generation;
    feeds->chat.version = s.chatVersion;
    feeds->chat.entries.clear();
    for (const char* id : s.chatIds) feeds->chat.entries.push_back(chat(id));
    feeds->captions = {s.caption, s.captionEmpty};
    TakeProgramFrame f = frame(500.0 + n);
    fx.take->handleProgramFrame(f);
    seen += s.kinds.size();
  }
  ASSERT_TRUE(fx.stop().ok());
  const auto lines = fx.lines();
  ASSERT_EQ(lines.size(), seen - 1);
  EXPECT_EQ(lines[0].moments, (QJsonObject{{"shout", true}}));
  size_t at = 1;
  for (const Step& s : steps) {
    for (const QString& k : s.kinds) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at].k, k) << "line " << at;
      ++at;
    }
  }
  // The chat lines: a and b came; c came and b went; a went.
  std::vector<const Line*> chats;
  for (const Line& l : lines)
    if (l.k == "chat") chats.push_back(&l);
  ASSERT_EQ(chats.size(), 3u);
  EXPECT_EQ(chats[0]->chat->size(), 2u);
  EXPECT_FALSE(chats[0]->gone);
  EXPECT_EQ(chats[1]->chat->at(0).id, "c");
  EXPECT_EQ(*chats[1]->gone, std::vector<QString>{"b"});
  EXPECT_FALSE(chats[2]->chat);
  EXPECT_EQ(*chats[2]->gone, std::vector<QString>{"a"});
  for (const Line& l : lines)
    if (l.k == "data") { EXPECT_EQ(l.arrays->at("list"), 2); }
}

TEST(Take, SourcesUsedByTheProgramAreRecordedAndNamed) {
  Fixture fx(true);
  ASSERT_TRUE(fx.take);
  fx.take->start({{QStringLiteral("cam-2"), QStringLiteral("Masa")}, {QStringLiteral("cam-1"), QStringLiteral("cam-1")}});
  auto picture = [](int i) {
    auto p = PixelBuffer::make(64, 48, PixelFormat::bgra);
    for (int y = 0; y < 48; ++y) std::fill_n(reinterpret_cast<uint32_t*>(p->row(y)), 64, 0xFF102030u + i);
    return p;
  };
  // Not allowed yet: not recorded until a program frame uses it.
  const auto screen0 = picture(0);
  fx.take->handleSourceFrame("screen:1", screen0, 500.0);
  std::vector<PixelBufferRef> cams;
  for (int n = 0; n < 3; ++n) {
    cams.push_back(picture(n));
    fx.take->handleSourceFrame("cam-2", cams.back(), 500.0 + n / 30.0);
    fx.take->handleSourceFrame("cam-1", cams.back(), 500.0 + n / 30.0);
  }
  TakeProgramFrame f = frame(500.1);
  f.sources = {{QStringLiteral("cam-2"), cams[1]->serial()}, {QStringLiteral("screen:1"), screen0->serial()}};
  fx.take->handleProgramFrame(f);
  const auto screen1 = picture(9);
  fx.take->handleSourceFrame("screen:1", screen1, 500.2);
  f = frame(500.2);
  f.sources = {{QStringLiteral("cam-2"), cams[2]->serial()}, {QStringLiteral("screen:1"), screen1->serial()}};
  fx.take->handleProgramFrame(f);
  ASSERT_TRUE(fx.stop().ok());

  std::vector<Line> frames;
  for (const Line& l : fx.lines())
    if (l.k == "frame") frames.push_back(l);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(*frames[0].src, (std::map<QString, std::array<int64_t, 2>>{{"cam-2", {0, 3000}}}));
  EXPECT_EQ(*frames[1].src,
            (std::map<QString, std::array<int64_t, 2>>{{"cam-2", {0, 6000}}, {"screen:1", {0, 18000}}}));

  const auto m = TakeFormat::Manifest::fromJson(*readJsonFile(fx.folder + "/take.json"));
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->sources.size(), 3u);
  EXPECT_EQ(m->sources[0].id, "cam-2");
  EXPECT_EQ(m->sources[0].name, "Masa");
  EXPECT_EQ(m->sources[1].name, "cam-1");
  EXPECT_EQ(m->sources[1].kind, "camera");
  EXPECT_EQ(m->sources[2].id, "screen:1");
  EXPECT_EQ(m->sources[2].name, localized("Ekran"));
  EXPECT_EQ(m->sources[2].kind, "screen");
  ASSERT_EQ(m->sources[0].segments.size(), 1u);
  EXPECT_EQ(m->sources[0].segments[0].file, "sources/1.mov");
  EXPECT_EQ(m->sources[0].segments[0].frames + m->sources[0].segments[0].dropped, 3);
  EXPECT_TRUE(QFile::exists(fx.folder + "/sources/1.mov"));
  EXPECT_TRUE(QFile::exists(fx.folder + "/sources/3.mov"));

  // The reader finds the pictures the frame lines name.
  auto reader = TakeReader::open(fx.folder, false);
  ASSERT_TRUE(reader.ok());
  const auto& loaded = (*reader)->waitForFrames();
  ASSERT_EQ(loaded.size(), 2u);
  const auto wanted = loaded[1].src->at("cam-2");
  auto stream = (*reader)->openStream("cam-2", wanted[0]);
  ASSERT_TRUE(stream.ok()) << stream.failure().detail.toStdString();
  ASSERT_TRUE((*stream)->frame(wanted[1]));
  if (m->sources[0].segments[0].dropped == 0) { EXPECT_EQ((*stream)->currentPTS(), wanted[1]); }
  EXPECT_FALSE((*reader)->openStream("cam-2", 5).ok());
}

TEST(Take, BatchesByCountAndAgeAndFlushesAtStop) {
  Fixture fx;
  ASSERT_TRUE(fx.take);
  auto show = [&](double t) { fx.take->recordShow({QStringLiteral("pageClose")}, t); };
  fx.take->start({});  // line 1
  for (int n = 2; n <= 15; ++n) show(n);
  fx.drain();
  EXPECT_TRUE(fx.rawLines().empty());
  show(16);
  fx.drain();
  EXPECT_EQ(fx.rawLines().size(), 16u);

  show(17);
  fx.clock.advance(0.5);
  show(18);  // exactly 0.5 s: still waiting
  fx.drain();
  EXPECT_EQ(fx.rawLines().size(), 16u);
  fx.clock.advance(0.01);
  show(19);
  fx.drain();
  EXPECT_EQ(fx.rawLines().size(), 19u);

  show(20);
  fx.take->recordRun({QStringLiteral("stop"), QStringLiteral("r1")}, std::nullopt);
  ASSERT_TRUE(fx.stop().ok());
  const auto lines = fx.lines();
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[19].t, 20.0);
  EXPECT_EQ(lines[20].run->key, "r1");
  EXPECT_EQ(lines[20].t, fx.clock.now());
}

TEST(Take, SecondStopNeverCompletes) {
  Fixture fx;
  ASSERT_TRUE(fx.take);
  fx.take->start({});
  ASSERT_TRUE(fx.stop().ok());
  bool called = false;
  fx.take->stop(0, [&](const Result<QString>&) { called = true; });
  fx.drain();
  EXPECT_FALSE(called);
  // Frames after the end are not logged.
  fx.take->handleProgramFrame(frame(600));
  EXPECT_EQ(fx.kinds(), kinds({"moments"}));
}

TEST(Take, ShortWritesAreCutBackAndReportedOnce) {
  Fixture fx;
  ASSERT_TRUE(fx.take);
  std::atomic<int> failing{2};
  fx.take->setLogWriter([&](QFile& file, const QByteArray& bytes) -> qint64 {
    if (failing.fetch_sub(1) > 0) {
      file.write(bytes.left(bytes.size() / 2 + 3));  // part of a line reaches the disk
      return -1;
    }
    return file.write(bytes);
  });
  fx.take->start({});
  for (int n = 1; n < 16; ++n) fx.take->recordShow({QStringLiteral("chatOff")}, n);  // lost
  for (int n = 1; n <= 16; ++n) fx.take->recordShow({QStringLiteral("chatOff")}, n);  // lost
  for (int n = 1; n <= 16; ++n) fx.take->recordShow({QStringLiteral("pageClose")}, n);
  ASSERT_TRUE(fx.stop().ok());
  const auto lines = fx.lines();
  ASSERT_EQ(lines.size(), 16u);
  for (const Line& l : lines) EXPECT_EQ(l.show->op, "pageClose");
  EXPECT_EQ(fx.problems, 1);
  EXPECT_EQ(fx.lastProblem, localized("Karar listesi yazılamadı."));
}

TEST(Take, UnwritableFinalManifestIsNotAFinishedTake) {
  Fixture fx;
  ASSERT_TRUE(fx.take);
  fx.take->start({});
  // A folder where the manifest goes makes the atomic replace fail.
  ASSERT_TRUE(QFile::remove(fx.folder + "/take.json"));
  ASSERT_TRUE(QDir().mkpath(fx.folder + "/take.json/x"));
  const auto result = fx.stop();
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(fx.problems, 1);
}

TEST(Take, FolderThatCannotBeCreatedGivesNoTake) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("dosya"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(Take::init(dir.filePath("dosya/Kayıt"), "Kayıt", false, {1920, 1080}, false));
}

TEST(Take, AudioInputsAreRecordedApartAndPlacedOnTheClock) {
  Fixture fx(true);
  ASSERT_TRUE(fx.take);
  AudioInput mic;
  fx.take->start({}, {{QStringLiteral("mic-1"), QStringLiteral("Mikrofon"), QStringLiteral("mic"), &mic}});
  auto lab = fx.take->addLabAudio(QStringLiteral("Deneme"));
  fx.clock.advance(1.5);
  std::vector<float> block(4800 * 2, 0.1f);
  mic.notifyListeners(block.data(), 4800);
  ASSERT_TRUE(fx.stop().ok());
  mic.notifyListeners(block.data(), 4800);  // after the stop: ignored

  const auto m = TakeFormat::Manifest::fromJson(*readJsonFile(fx.folder + "/take.json"));
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->audio.size(), 2u);
  EXPECT_EQ(m->audio[0].file, "audio/1.m4a");
  EXPECT_EQ(m->audio[0].name, "Mikrofon");
  ASSERT_TRUE(m->audio[0].clockStart);
  EXPECT_NEAR(*m->audio[0].clockStart, 501.4, 1e-9);
  EXPECT_EQ(m->audio[1].id, "lab-mic");
  EXPECT_EQ(m->audio[1].kind, "mic");
  EXPECT_FALSE(m->audio[1].clockStart);  // never fed
  EXPECT_EQ(mediatest::decodeErrors(fx.folder + "/audio/1.m4a"), QString());
}

// Runs only as the child of the test below: a take with a kept source writes
// twelve seconds of frames, says how many frame lines reached the file, and
// waits to be killed.
TEST(TakeChild, RecordsUntilKilled) {
  const QByteArray folder = qgetenv("PELLAVO_TAKE_CHILD");
  if (folder.isEmpty()) GTEST_SKIP() << "only as a child process";
  auto take = Take::init(QString::fromUtf8(folder), QStringLiteral("Kayıt"), false, {1920, 1080}, true);
  ASSERT_TRUE(take);
  take->start({{QStringLiteral("cam-1"), QStringLiteral("Masa")}});
  const double start = MediaClock::now();
  for (int n = 0; n < 360; ++n) {
    auto p = PixelBuffer::make(64, 48, PixelFormat::bgra);
    for (int y = 0; y < 48; ++y) std::fill_n(reinterpret_cast<uint32_t*>(p->row(y)), 64, 0xFF102030u + uint32_t(n));
    take->handleSourceFrame("cam-1", p, start + n / 30.0);
    TakeProgramFrame f = frame(start + n / 30.0);
    f.sources = {{QStringLiteral("cam-1"), p->serial()}};
    take->handleProgramFrame(f);
  }
  // Batches of sixteen reach the file; the last partial batch may not.
  const QString log = QString::fromUtf8(folder) + "/log.jsonl";
  int frames = 0;
  ASSERT_TRUE(test::waitUntil([&] {
    QFile f(log);
    frames = f.open(QIODevice::ReadOnly) ? int(f.readAll().count("\"k\":\"frame\"")) : 0;
    return frames >= 340;
  }));
  std::printf("kare: %d\n", frames);
  std::fflush(stdout);
  (void)std::getchar();  // returns only when the parent's end of the pipe closes
  std::_Exit(3);
}

// A take whose process was killed mid-recording still opens: its first
// manifest says it was never finished, and every frame line on disk is read.
TEST(Take, KilledMidwayStillReads) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("Kayıt kesik");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PELLAVO_TAKE_CHILD", folder);
  env.insert("GTEST_FILTER", "TakeChild.*");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(child.waitForStarted(10000));
  QByteArray said;
  const bool ready = test::waitUntil([&] {
    child.waitForReadyRead(50);
    said += child.readAllStandardOutput();
    const qsizetype at = said.indexOf("kare: ");
    return (at >= 0 && said.indexOf('\n', at) > at) || child.state() == QProcess::NotRunning;
  }, 60);
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(10000));
  ASSERT_TRUE(ready) << said.constData();
  const qsizetype at = said.indexOf("kare: ");
  const int written = said.mid(at + 6, said.indexOf('\n', at) - at - 6).toInt();
  ASSERT_GE(written, 340) << said.constData();

  auto reader = TakeReader::open(folder, false);
  ASSERT_TRUE(reader.ok()) << reader.failure().detail.toStdString();
  EXPECT_FALSE((*reader)->manifest().finished);
  const auto& frames = (*reader)->waitForFrames();
  EXPECT_GE(int(frames.size()), written);
  for (const Line& l : frames) ASSERT_TRUE(l.src && l.src->count("cam-1"));
}
