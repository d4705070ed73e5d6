// The shorts modes as a user runs them, the studio's own program with a
// private home: the cloud check, the lab on synthesised speech with its two
// panel pictures, the failure of a run with nothing to make, and (when asked
// for) shorts rendered from a talk video and a take with the export timed.
// Each run's lines are checked; the movies are probed with ffprobe.

#include "editor/document/testing/TakeFixture.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

struct ModeRun {
  int status = -1;
  QString out, err;
};

class ShortModes : public ::testing::Test {
 protected:
  QTemporaryDir home;

  ModeRun pellavo(const QStringList& args, int seconds) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELLAVO_BINARY), QStringList{"-app.language", "en"} + args);
    ModeRun r;
    if (!p.waitForFinished(seconds * 1000)) {
      p.kill();
      p.waitForFinished();
      r.err = "did not end in time";
      return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  static QStringList probe(const QString& file, const char* stream, const char* entries) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries", entries, "-of", "csv=p=0", file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(',');
  }
};

TEST_F(ShortModes, TheCloudCheckPassesOnItsFixture) {
  const ModeRun r = pellavo({"--shortcloudcheck"}, 120);
  EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(r.out, "[shortcloudcheck] GEÇTİ: bulut girdisinde YouTube verisi yok\n") << r.err.toStdString();
}

TEST_F(ShortModes, TheLabRunsTheShortsRoadAndDrawsThePanel) {
  const QString folder = home.filePath("lab");
  const ModeRun r = pellavo({"--shortlab", folder}, 800);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty()) << r.err.toStdString();
  EXPECT_EQ(lines.last(), "SONUÇ: hepsi geçti") << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.out.contains("✗")) << r.out.toStdString();
  for (const char* expected : {"✓ cihaz araması bitti: ", "✓ önizlemede altyazı resmi var", "✓ kisa.json okundu",
                               "✓ edit.json okundu", "✓ beğeni geçmişi değişmedi", "✓ durum eşitliği",
                               // The take with burnt-in captions, a shared window and a name tag.
                               "✓ kayıtta arama bitti: ", "✓ adaylar uzunluk kuralına uyuyor: ",
                               "✓ kaydın önizlemesi dikey 9:16",
                               "✓ kısa videoda tek altyazı: kaydın altyazı katmanı çizilmedi",
                               "✓ önizleme dışa aktarılanı çiziyor, kaydın altyazısı olmadan"})
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(expected))) << expected;
  for (int k = 1; k <= 3; ++k) {
    const QImage frame(QDir(folder).filePath(QStringLiteral("kisa-kare-%1.png").arg(k)));
    EXPECT_EQ(frame.size(), QSize(1080, 1920)) << "frame " << k << " of the exported short";
  }
  // Both pictures are the panel at twice its size, and dark differs from light.
  const QImage dark(QDir(folder).filePath("panel-koyu.png")), light(QDir(folder).filePath("panel-acik.png"));
  ASSERT_FALSE(dark.isNull());
  ASSERT_FALSE(light.isNull());
  EXPECT_EQ(dark.size(), QSize(2640, 1760));
  EXPECT_EQ(light.size(), dark.size());
  // Inside the candidate list, below its one row.
  EXPECT_LT(qGray(dark.pixel(400, 1200)), qGray(light.pixel(400, 1200)));
}

TEST_F(ShortModes, NothingToMakeShortsFromEndsInFailureNeverSuccess) {
  const ModeRun video = pellavo({"--shortvideo", home.filePath("yok.mp4"), home.filePath("out")}, 120);
  EXPECT_EQ(video.status, 1);
  EXPECT_TRUE(video.out.startsWith("[kısa] KALDI: ")) << video.out.toStdString();
  // A folder that is no take.
  QDir().mkpath(home.filePath("bos"));
  const ModeRun take = pellavo({"--shorttake", home.filePath("bos"), home.filePath("out"), "2"}, 120);
  EXPECT_EQ(take.status, 1);
  EXPECT_TRUE(take.out.startsWith("[kısa] KALDI: ")) << take.out.toStdString();
}

TEST_F(ShortModes, AFileNoShortCanComeFromIsRefusedWithItsOwnReason) {
  const auto ffmpeg = [](const QStringList& args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
  };
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  const auto cut = [](const QString& from, const QString& to) {
    QFile f(from);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(bytes.left(bytes.size() / 2)) == bytes.size() / 2;
  };
  const QDir dir(home.path());
  const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=3", "-c:v", "libx264",
                            "-preset", "veryfast", "-bf", "2", "-pix_fmt", "yuv420p"};
  ASSERT_TRUE(ffmpeg(picture + QStringList{dir.filePath("tam.mp4")}));
  ASSERT_TRUE(ffmpeg(picture + QStringList{"-movflags", "+faststart", dir.filePath("onde.mp4")}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", dir.filePath("ses.m4a")}));
  QByteArray noise(64 * 1024, 0);
  for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  ASSERT_TRUE(write(dir.filePath("bos.mp4"), {}));
  ASSERT_TRUE(write(dir.filePath("rastgele.mp4"), noise));
  ASSERT_TRUE(cut(dir.filePath("tam.mp4"), dir.filePath("yarim.mp4")));
  ASSERT_TRUE(cut(dir.filePath("onde.mp4"), dir.filePath("yarim-onde.mp4")));
  ASSERT_TRUE(pellavo::mediatest::shiftVideoTimes(dir.filePath("tam.mp4"), dir.filePath("bozuk.mp4"), -3000));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("kanal.mp4")).constData(), 0600), 0);  // an open would wait
  ASSERT_TRUE(dir.mkpath("klasor.mp4"));

  const struct {
    const char* file;
    const char* why;
  } cases[] = {
      {"bos.mp4", "The file is empty."},
      {"kanal.mp4", "This is not a file (a pipe, a device or a socket)."},
      {"klasor.mp4", "This is a folder, not a file."},
      {"rastgele.mp4", "This is not a video or sound file."},
      // Cut before its index (written last), and cut after it.
      {"yarim.mp4", "The file is incomplete: its end is missing."},
      {"yarim-onde.mp4", "The file is incomplete: its end is missing."},
      {"ses.m4a", "The file has no picture."},
      {"bozuk.mp4", "The file's timing is damaged; it cannot be used until it is repaired."},
  };
  for (const auto& c : cases) {
    const QString out = dir.filePath(QStringLiteral("out-") + c.file);
    const ModeRun r = pellavo({"--shortvideo", dir.filePath(c.file), out}, 120);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.out, QStringLiteral("[kısa] KALDI: %1: %2\n").arg(dir.filePath(c.file), c.why))
        << c.file << " " << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath("proje.pellavo"))) << c.file;
  }
}

// Three to four minutes on two cores (two find runs on a minute of talk and
// three exports at 1080 × 1920), so only when PELLAVO_SHORTS_RENDER is set;
// bench/shorts-export.sh times the same road.
TEST_F(ShortModes, AShortIsRenderedUprightFromATalkVideoAndATakeAndItsExportIsTimed) {
  if (qEnvironmentVariableIsEmpty("PELLAVO_SHORTS_RENDER")) GTEST_SKIP() << "PELLAVO_SHORTS_RENDER is not set";
  const QString folder = home.filePath("perf");
  const ModeRun perf = pellavo({"--shortperf", folder}, 800);
  ASSERT_EQ(perf.status, 0) << perf.out.toStdString() << perf.err.toStdString();
  static const QRegularExpression timing(R"(^  \d+\.\d sn video: kurulum \d+\.\d sn, kareler \d+\.\d sn$)",
                                         QRegularExpression::MultilineOption);
  EXPECT_TRUE(timing.match(perf.out).hasMatch()) << perf.out.toStdString();
  EXPECT_EQ(probe(QDir(folder).filePath("kisa-perf.mp4"), "v:0", "stream=width,height"), (QStringList{"1080", "1920"}));

  // The talk the timing made is the video the user turns into shorts.
  const QString out = home.filePath("out");
  const ModeRun r = pellavo({"--shortvideo", QDir(folder).filePath("konusma.mp4"), out, "1"}, 800);
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  static const QRegularExpression written(R"(\[kısa\] yazıldı: (\S+) \d\d:\d\d\.\d–\d\d:\d\d\.\d)");
  const QRegularExpressionMatch m = written.match(r.out);
  ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
  EXPECT_EQ(m.captured(1), QDir(out).filePath("kisa-01.mp4"));
  EXPECT_EQ(probe(m.captured(1), "v:0", "stream=width,height,codec_name"), (QStringList{"h264", "1080", "1920"}));
  EXPECT_EQ(probe(m.captured(1), "a:0", "stream=codec_name"), QStringList{"aac"});
  EXPECT_FALSE(ShortModes::probe(m.captured(1), "v:0", "stream=width").isEmpty());
  // The project stays for the editor, with its short under "Kısa Videolar".
  EXPECT_EQ(QDir(QDir(out).filePath("proje.pellavo/Kısa Videolar")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

  // The same talk recorded as a take: its microphone lane and program recording.
  const QString take = home.filePath("take");
  pellavo::editortest::writeTake(take, {pellavo::editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {160, 0}},
                                 [](pellavo::TakeFormat::Manifest& m) {
                                   m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100.0});
                                   m.program = pellavo::TakeFormat::Manifest::Program{};
                                 });
  ASSERT_TRUE(QFile::copy(QDir(folder).filePath("cumleler/konusma.wav"), QDir(take).filePath("mic.wav")));
  ASSERT_TRUE(QFile::copy(QDir(folder).filePath("konusma.mp4"), QDir(take).filePath("program.mp4")));
  const QString takeOut = home.filePath("take-out");
  const ModeRun t = pellavo({"--shorttake", take, takeOut, "1"}, 800);
  ASSERT_EQ(t.status, 0) << t.out.toStdString() << t.err.toStdString();
  EXPECT_TRUE(t.out.contains("[kısa] yazıldı: " + QDir(takeOut).filePath("kisa-01.mp4") + " ")) << t.out.toStdString();
  EXPECT_EQ(probe(QDir(takeOut).filePath("kisa-01.mp4"), "v:0", "stream=width,height"), (QStringList{"1080", "1920"}));
  // A take's shorts are folders of its own, prepared once they are opened.
  const QStringList shorts = QDir(QDir(take).filePath("Kısa Videolar")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(shorts.size(), 1);
  QFile record(QDir(take).filePath("Kısa Videolar/" + shorts[0] + "/kisa.json"));
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QJsonDocument::fromJson(record.readAll()).object().value("prepared").toBool());

}

}  // namespace
