// The destination check as users run it: the studio binary on a private
// profile, its printed lines, its pictures, the profile left as it was, and
// with nginx on three consecutive ports the streams nginx kept.

#include "output/rtmp/testing/Peers.h"
#include "test/support/HarnessEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pellavo {
namespace {

using namespace pellavo::testing;

// Every file under a folder with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    files.insert(QDir(folder).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
  }
  return files;
}

struct LabRun {
  int status = -1;
  QStringList lines;
};

LabRun runLab(const QString& home, const QStringList& tail) {
  QProcess process;
  process.setProcessEnvironment(test::harnessEnvironment(home, home + "/bench", QString()));
  process.start(PELLAVO_BINARY, QStringList{"-app.language", "tr", "--targetlab"} + tail);
  LabRun run;
  if (!process.waitForFinished(240'000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "the check did not end";
    return run;
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return run;
}

QStringList linesStarting(const QStringList& lines, const QString& start) {
  QStringList found;
  for (const QString& line : lines)
    if (line.startsWith(start)) found << line;
  return found;
}

// The 28 picture names of a run.
QStringList expectedPictures() {
  QStringList names;
  for (const QString look : {"koyu", "acik"}) {
    const QString tail = "-tr-" + look + ".png";
    names << "hedef-ekle" + tail << "hedefler" + tail;
    for (const QString id : {"tiktok", "instagram", "facebook", "linkedin", "telegram", "rumble"})
      names << "kurulum-" + id + tail << "kurulum-tam-" + id + tail;
  }
  names.sort();
  return names;
}

// The width and height of the one video stream nginx recorded in `folder`.
QString recordedSize(const QString& folder) {
  const QStringList flvs = QDir(folder).entryList({"*.flv"}, QDir::Files);
  if (flvs.size() != 1) return "kayıt sayısı " + QString::number(flvs.size());
  const auto probe = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "stream=width,height", "-of", "csv=s=x:p=0", folder + "/" + flvs.front()});
  return QString::fromUtf8(probe.out).trimmed();
}

TEST(TargetLabRun, ChecksDrawsAndPublishesThreeRenditionsOnACleanProfile) {
  if (!haveProgram("ffprobe") || !NginxRtmp::available()) GTEST_SKIP() << "ffprobe or nginx-rtmp missing";
  const uint16_t first = freePortRun(3);
  ASSERT_NE(first, 0);
  std::vector<std::unique_ptr<NginxRtmp>> servers;
  for (int i = 0; i < 3; ++i) {
    QString why;
    NginxOptions options;
    options.rtmpPort = static_cast<uint16_t>(first + i);
    servers.push_back(NginxRtmp::start(options, &why));
    ASSERT_TRUE(servers.back()) << why.toStdString();
  }
  QTemporaryDir home;
  const QString pictures = home.path() + "/resimler/alt";
  const LabRun run = runLab(home.path(), {pictures, QString("rtmp://127.0.0.1:%1/app").arg(first)});
  const QString all = run.lines.join('\n');

  // The test picture's grain gives each stream thousands of kbps, far above
  // the checks' 100 even on a busy machine that skips frames: each stream
  // must flow with nothing dropped and pass, and the summary must count
  // exactly the rate checks that fell short.
  int slowStreams = 0;
  for (const QString label : {"yatay", "dikey", "insta"}) {
    const QRegularExpression rate("^(tamam|HATA): " + label + ": (\\d+) kbps, atılan 0$");
    QRegularExpressionMatch found;
    for (const QString& line : run.lines)
      if (const auto m = rate.match(line); m.hasMatch()) found = m;
    ASSERT_TRUE(found.hasMatch()) << label.toStdString() << "\n" << all.toStdString();
    EXPECT_GT(found.captured(2).toInt(), 20) << label.toStdString();
    if (found.captured(1) == "HATA") ++slowStreams;
  }
  EXPECT_EQ(slowStreams, 0) << all.toStdString();
  EXPECT_EQ(linesStarting(run.lines, "HATA").size(), slowStreams) << all.toStdString();
  EXPECT_EQ(run.status, slowStreams == 0 ? 0 : 1) << all.toStdString();
  // Fourteen rules, the encoder's portrait check and three rate checks.
  EXPECT_EQ(linesStarting(run.lines, "tamam: ").size(), 18 - slowStreams) << all.toStdString();
  EXPECT_TRUE(run.lines.contains("tamam: Yatay biçimde TikTok ve Instagram için uyarı (2)")) << all.toStdString();
  EXPECT_TRUE(run.lines.contains("tamam: kodlayıcı dikey kare istiyor"));
  const QStringList plan = linesStarting(run.lines, "  plan: ");
  ASSERT_EQ(plan.size(), 1);
  EXPECT_TRUE(plan.front().contains("LinkedIn+Facebook 1920×1080")) << plan.front().toStdString();
  EXPECT_TRUE(plan.front().contains("TikTok 1080×1920")) << plan.front().toStdString();
  for (const QString label : {"yatay", "dikey", "insta"})
    EXPECT_TRUE(run.lines.contains("durum " + label + ": live")) << label.toStdString() << "\n" << all.toStdString();
  EXPECT_EQ(linesStarting(run.lines, "  kodlamalar: ").value(0).count("→1"), 3) << all.toStdString();
  EXPECT_EQ(run.lines.value(run.lines.size() - 1),
            slowStreams == 0 ? QString("hepsi tamam") : QString::number(slowStreams) + " HATA");

  EXPECT_EQ(linesStarting(run.lines, "yazıldı: ").size(), 28);
  EXPECT_TRUE(run.lines.contains("yazıldı: kurulum-tiktok-tr-koyu.png (560×620)")) << all.toStdString();
  EXPECT_EQ(QDir(pictures).entryList({"*.png"}, QDir::Files, QDir::Name), expectedPictures());

  // Nothing of the profile was written: no settings, no secrets.
  EXPECT_TRUE(filesUnder(home.path() + "/config").isEmpty()) << filesUnder(home.path() + "/config").keys().join(' ').toStdString();

  // Each publisher went to its own port, path "/live", in its own size.
  EXPECT_EQ(recordedSize(servers[0]->dir() + "/rec"), "1920x1080");
  EXPECT_EQ(recordedSize(servers[1]->dir() + "/rec"), "1080x1920");
  EXPECT_EQ(recordedSize(servers[2]->dir() + "/rec"), "720x1280");
}

TEST(TargetLabRun, StoredSettingsFailTheirCheckAndAnAddressWithoutPortEndsTheRun) {
  QTemporaryDir home;
  // TikTok's picture switched to landscape by the user.
  QDir(home.path()).mkpath("config/Pellavo");
  QJsonObject record{{"enabled", true}, {"vertical", false}};
  QFile settings(home.path() + "/config/Pellavo/defaults.json");
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write(QJsonDocument(QJsonObject{{"live.account.tiktok", record}}).toJson());
  settings.close();
  const auto before = filesUnder(home.path() + "/config");

  const QString pictures = home.path() + "/resimler";
  const LabRun run = runLab(home.path(), {pictures, "rtmp://127.0.0.1/app"});
  const QString all = run.lines.join('\n');
  EXPECT_EQ(run.status, 1) << all.toStdString();
  EXPECT_TRUE(run.lines.contains("HATA: TikTok ve Instagram dikey başlar, Facebook ve LinkedIn yatay")) << all.toStdString();
  // Rules the stored value does not touch still pass.
  EXPECT_TRUE(run.lines.contains("tamam: Facebook'un adresi hazır, TikTok'unki boş")) << all.toStdString();
  EXPECT_TRUE(run.lines.contains("tamam: süre yazımı")) << all.toStdString();
  // The checks and pictures come first; the fatal line is the last, with no summary.
  EXPECT_EQ(run.lines.value(run.lines.size() - 1), "HATA: adreste kapı yok");
  EXPECT_EQ(linesStarting(run.lines, "yazıldı: ").size(), 28);
  EXPECT_TRUE(linesStarting(run.lines, "durum ").isEmpty());
  EXPECT_EQ(filesUnder(home.path() + "/config"), before);

  // Without an address the run reaches its summary: the failed check counts and fails the run.
  const LabRun checks = runLab(home.path(), {pictures});
  const QString checked = checks.lines.join('\n');
  EXPECT_EQ(checks.status, 1) << checked.toStdString();
  const qsizetype failed = linesStarting(checks.lines, "HATA: ").size();
  EXPECT_GE(failed, 1) << checked.toStdString();
  EXPECT_TRUE(checks.lines.contains("HATA: TikTok ve Instagram dikey başlar, Facebook ve LinkedIn yatay"));
  // Every failed check is counted, none other: the pictures were all drawn.
  EXPECT_EQ(linesStarting(checks.lines, "yazıldı: ").size(), 28);
  EXPECT_EQ(checks.lines.value(checks.lines.size() - 1), QString::number(failed) + " HATA");
  EXPECT_EQ(filesUnder(home.path() + "/config"), before);
}

TEST(TargetLabRun, PicturesThatCannotBeWrittenFailTheRun) {
  QTemporaryDir home;
  // A file where the folder should be: neither the folder nor a picture can be made.
  const QString blocked = home.path() + "/dosya";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const LabRun run = runLab(home.path(), {blocked, "7"});
  const QString all = run.lines.join('\n');
  EXPECT_EQ(run.status, 1) << all.toStdString();
  EXPECT_TRUE(linesStarting(run.lines, "yazıldı: ").isEmpty()) << all.toStdString();
  EXPECT_EQ(linesStarting(run.lines, "çizilemedi: ").size(), 28);
  EXPECT_TRUE(run.lines.contains("çizilemedi: hedef-ekle-tr-koyu")) << all.toStdString();
  // A third argument that is not an address starts no publishing.
  EXPECT_TRUE(linesStarting(run.lines, "durum ").isEmpty());
  // Every rule passed, yet no picture was drawn: the run fails and counts them.
  EXPECT_TRUE(linesStarting(run.lines, "HATA: ").isEmpty()) << all.toStdString();
  EXPECT_EQ(run.lines.value(run.lines.size() - 1), "28 HATA");
}

}  // namespace
}  // namespace pellavo
