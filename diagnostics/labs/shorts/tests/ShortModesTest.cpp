// The shorts modes as a user runs them, the studio's own program with a
// private home: the cloud check, the lab on synthesised speech with its two
// panel pictures, and shorts rendered from a talk video with the export
// timed. Each run's lines are checked; the movies are probed with ffprobe.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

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
                               "✓ edit.json okundu", "✓ beğeni geçmişi değişmedi", "✓ durum eşitliği"})
    EXPECT_TRUE(r.out.contains(expected)) << expected;
  // Both pictures are the panel at twice its size, and dark differs from light.
  const QImage dark(QDir(folder).filePath("panel-koyu.png")), light(QDir(folder).filePath("panel-acik.png"));
  ASSERT_FALSE(dark.isNull());
  ASSERT_FALSE(light.isNull());
  EXPECT_EQ(dark.size(), QSize(2640, 1760));
  EXPECT_EQ(light.size(), dark.size());
  // Inside the candidate list, below its one row.
  EXPECT_LT(qGray(dark.pixel(400, 1200)), qGray(light.pixel(400, 1200)));
}

TEST_F(ShortModes, AShortIsRenderedUprightFromATalkVideoAndItsExportIsTimed) {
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

  // Nothing to make from: a failure, never a success.
  const ModeRun none = pellavo({"--shortvideo", home.filePath("yok.mp4"), home.filePath("out2")}, 120);
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.out.startsWith("[kısa] KALDI: ")) << none.out.toStdString();
}

}  // namespace
