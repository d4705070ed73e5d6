// Every headless mode that reads a path, run as the studio binary with a
// path it must refuse: a named pipe (which an open would wait on forever), a
// folder, an empty file and a file cut short, as a word of its own or as the
// word of an option. Each must end with status 1 and one line naming the
// mode, the path and why, before its work begins.

#include "app/CommandLineModes.h"
#include "output/takes/Take.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {
namespace {

// The first word of the flag that is read as a path, and its letter; none
// for a mode that reads no path.
std::optional<std::pair<qsizetype, char>> firstInput(const ModeFlag& flag) {
  const QByteArray inputs(flag.inputs);
  for (qsizetype i = 0; i < inputs.size(); ++i)
    if (inputs[i] != '.' && inputs[i] != '+') return std::pair{i, inputs[i]};
  return std::nullopt;
}

class ModeInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    const QDir d(dir_.path());
    pipe_ = d.filePath("kanal");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe_).constData(), 0600), 0);
    folder_ = d.filePath("klasor");
    ASSERT_TRUE(d.mkpath("klasor"));
    empty_ = d.filePath("bos");
    ASSERT_TRUE(write(empty_, {}));
    // Cut files of each kind that has a whole form to cut.
    const QString movie = d.filePath("tam.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac",
                            "-shortest", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().constData();
    whole_['m'] = movie;
    cut_['m'] = d.filePath("yarim.mp4");
    ASSERT_TRUE(write(cut_['m'], read(movie).left(read(movie).size() / 2)));
    whole_['j'] = whole_['f'] = d.filePath("tam.json");
    ASSERT_TRUE(write(whole_['j'], R"({"kit": 1})"));
    whole_['d'] = d.filePath("tam");
    ASSERT_TRUE(d.mkpath("tam"));
    cut_['j'] = d.filePath("yarim.json");
    ASSERT_TRUE(write(cut_['j'], R"({"kit": 1, "type": "moment", "name": "Bir", "tracks": {"gray": [{"t": 0,)"));
    const QString picture = d.filePath("tam.png");
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
    ASSERT_TRUE(image.save(picture));
    whole_['p'] = picture;
    // A take stopped before any picture reached its program file, as the
    // studio's own take writer leaves it: frames in its log, none in its file.
    emptyTake_ = d.filePath("bos-kayit");
    auto take = Take::init(emptyTake_, QStringLiteral("Kayıt"), false, {640, 360}, false);
    ASSERT_TRUE(take);
    take->start({});
    for (int n = 0; n < 30; ++n) {
      TakeProgramFrame frame;
      frame.time = 100.0 + n / 30.0;
      take->handleProgramFrame(frame);
    }
    std::atomic<bool> stopped{false};
    take->stop(100.0, [&stopped](const Result<QString>&) { stopped = true; });
    ASSERT_TRUE(test::waitUntil([&] { return stopped.load(); }));
    cut_['p'] = d.filePath("yarim.png");
    ASSERT_TRUE(write(cut_['p'], read(picture).left(read(picture).size() / 2)));
  }

  static bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir home(dir_.path());
    env.insert("HOME", home.filePath("ev"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      env.insert(name, home.filePath(QStringLiteral("ev/") + name));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PULSE_SERVER", "unix:/nonexistent");
    env.insert("PELLAVO_KIT_ROOT", home.filePath("ev/Packages"));
    return env;
  }

  QTemporaryDir dir_;
  QString pipe_, folder_, empty_, emptyTake_;
  std::map<char, QString> whole_, cut_;
};

TEST_F(ModeInputs, EveryModeRefusesAPathItCannotReadWithOneLineAndStatusOne) {
  if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
  const QString notAFile = "This is not a file (a pipe, a device or a socket).";
  const QString aFolder = "This is a folder, not a file.";
  const QString notAFolder = "This is not a folder.";
  const QString emptyFile = "The file is empty.";
  const std::map<char, QString> cutWhy{{'m', "The file is incomplete: its end is missing."},
                                       {'j', "The document does not read as JSON: it is damaged or cut short."},
                                       {'p', "The picture could not be read."}};
  struct Run {
    QString flag;
    QString path;
    QString why;
    QStringList args;
  };
  std::vector<Run> runs;
  int modes = 0;
  for (const ModeFlag& flag : modeFlags()) {
    const auto input = firstInput(flag);
    if (!input) continue;
    ++modes;
    const auto [at, kind] = *input;
    std::vector<std::pair<QString, QString>> bad;  // path, why
    if (kind == 'd') {
      bad = {{pipe_, notAFolder}, {empty_, notAFolder}};
    } else if (kind == 't') {
      bad = {{pipe_, notAFolder}, {empty_, notAFolder}, {emptyTake_, "The recording stayed empty: no picture reached the file."}};
    } else {
      bad = {{pipe_, notAFile}, {folder_, aFolder}, {empty_, emptyFile}};
      if (cutWhy.count(kind)) bad.push_back({cut_.at(kind), cutWhy.at(kind)});
    }
    for (const auto& [path, why] : bad) {
      // Words before the path are output folders; after it, enough plain
      // words for the mode's count, never reached.
      QStringList args{"-app.language", "en", QString::fromLatin1(flag.flag)};
      for (qsizetype i = 0; i < std::max(flag.required, at + 1); ++i)
        args << (i < at ? QDir(dir_.path()).filePath(QStringLiteral("cikti-%1").arg(i)) : i == at ? path : QStringLiteral("1"));
      runs.push_back({QString::fromLatin1(flag.flag), path, why, args});
    }
  }
  EXPECT_GE(modes, 35);  // the table's readers, so that a lost letter column shows

  // An option's path is refused the same way, its mode's own words whole.
  int options = 0;
  for (const ModeFlag& flag : modeFlags()) {
    const QStringList pairs = QString::fromLatin1(flag.options ? flag.options : "").split(' ', Qt::SkipEmptyParts);
    for (qsizetype o = 0; o + 1 < pairs.size(); o += 2) {
      ++options;
      QStringList words;
      const QByteArray inputs(flag.inputs);
      for (qsizetype i = 0; i < flag.required; ++i) {
        const char kind = inputs.isEmpty() ? '.' : inputs[std::min(i, inputs.size() - 1)];
        words << (whole_.count(kind) ? whole_.at(kind) : QDir(dir_.path()).filePath(QStringLiteral("cikti-%1").arg(i)));
      }
      for (const auto& [path, why] : std::vector<std::pair<QString, QString>>{
               {pipe_, notAFile}, {folder_, aFolder}, {empty_, emptyFile}, {cut_.at('j'), cutWhy.at('j')}}) {
        QStringList args = QStringList{"-app.language", "en", QString::fromLatin1(flag.flag)} + words;
        args << pairs[o] << path;
        runs.push_back({QString::fromLatin1(flag.flag), path, why, args});
      }
    }
  }
  EXPECT_GE(options, 3);

  // Modes whose word is judged by another word or by what is installed.
  const QString noPictures = QDir(dir_.path()).filePath("resimsiz");
  ASSERT_TRUE(QDir().mkpath(noPictures));
  const QString out = QDir(dir_.path()).filePath("cikti");
  const struct {
    QStringList words;
    QString path;
    QString why;
  } own[] = {
      {{"--mattelab", "synth", pipe_, out}, pipe_, notAFile},
      {{"--mattelab", "synthwide", folder_, out}, folder_, aFolder},
      {{"--mattelab", "synth", empty_, out}, empty_, emptyFile},
      {{"--mattelab", "synth", cut_.at('p'), out}, cut_.at('p'), cutWhy.at('p')},
      {{"--mattelab", "frames", pipe_, out}, pipe_, notAFolder},
      {{"--mattelab", "frames", empty_, out}, empty_, notAFolder},
      {{"--mattelab", "frames", noPictures, out}, noPictures, "The folder holds no picture that can be read."},
      {{"--alertlab", out, "boyle-bir-gorunum-yok"}, "boyle-bir-gorunum-yok", "No alert look of this name is installed."},
      {{"--weblab", pipe_, out}, pipe_, notAFolder},
      {{"--avsynclab", cut_.at('p')}, cut_.at('p'), cutWhy.at('p')},
      {{"--avsynclab", noPictures + "/yok.png"}, noPictures + "/yok.png", "The file was not found."},
      {{"--weblab", "hold", "webkit", empty_}, empty_, notAFolder},
  };
  for (const auto& c : own)
    runs.push_back({c.words.front(), c.path, c.why, QStringList{"-app.language", "en"} + c.words});

  // A few studios at a time: each is a whole process of the studio.
  constexpr size_t kAtOnce = 4;
  for (size_t from = 0; from < runs.size(); from += kAtOnce) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (size_t k = from; k < std::min(runs.size(), from + kAtOnce); ++k) {
      processes.push_back(std::make_unique<QProcess>());
      processes.back()->setProcessEnvironment(environment());
      processes.back()->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
      processes.back()->start(PELLAVO_BINARY, runs[k].args);
    }
    for (size_t k = from; k < std::min(runs.size(), from + kAtOnce); ++k) {
      const Run& run = runs[k];
      QProcess& process = *processes[k - from];
      SCOPED_TRACE((run.flag + " " + run.path).toStdString());
      // A mode that opened the pipe would wait for a writer until killed.
      const bool ended = process.waitForFinished(60000);
      if (!ended) process.kill();
      process.waitForFinished(5000);
      EXPECT_TRUE(ended) << "still running";
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(process.exitCode(), 1);
      const QString err = QString::fromUtf8(process.readAllStandardError());
      const QString line = QStringLiteral("pellavo %1: %2: %3\n").arg(run.flag, run.path, run.why);
      EXPECT_TRUE(err.endsWith(line)) << err.toStdString();
      EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    }
  }
}

// Every process still alive whose environment names `text` (a home made for
// one run): what a studio that started would have left, its camera helper.
std::vector<int> processesNaming(const QByteArray& text) {
  std::vector<int> found;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number || pid == ::getpid()) continue;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(text)) found.push_back(pid);
  }
  return found;
}

// A word that is no mode, no setting and no address starts nothing and
// writes nothing: not the studio, its helper or its settings in a fresh home.
TEST(UnknownWords, AreRefusedBeforeAnythingStartsOrIsWritten) {
  const struct {
    QStringList args;
    int status;
    QString out, err;  // how each begins; empty: nothing at all
  } cases[] = {
      {{"--version"}, 0, "Pellavo ", ""},
      {{"--nosuchmode"}, 2, "", "pellavo: unknown argument: --nosuchmode\nusage: pellavo [pellavo://address]"},
      {{"nosuchfile.xyz"}, 2, "", "pellavo: unknown argument: nosuchfile.xyz\n"},
      {{"-app.language", "en", "pellavo://review/1", "--bogus"}, 2, "", "pellavo: unknown argument: --bogus\n"},
      {{"--mcpx"}, 2, "", "pellavo: unknown argument: --mcpx\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = QDir(root.path()).filePath("ev");
    ASSERT_TRUE(QDir().mkpath(home));
    // The user's alone, or Qt makes a runtime folder of its own in TMPDIR.
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("TMPDIR", root.path());
    env.insert("LANG", "en_US.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(PELLAVO_BINARY, QStringList{"-app.language", "en"} + c.args);
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.status);
    // Nothing expected is nothing at all.
    const auto begins = [](const QString& text, const QString& start) {
      return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
    };
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(begins(out, c.out)) << out.left(300).toStdString();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(begins(err, c.err)) << err.left(300).toStdString();
    if (c.status == 2) EXPECT_TRUE(err.contains("\n  --mcp\n")) << "the usage lists every mode";
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(processesNaming(QFile::encodeName(home)), std::vector<int>());
  }
}

}  // namespace
}  // namespace pellavo
