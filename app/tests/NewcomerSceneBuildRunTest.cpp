// The newcomer's scene built in the studio's own program, as the scene
// editor's add menu builds it: the first start's camera scene, a test
// pattern, a video file, a name tag and a live-captions layer, each one
// selected as it comes so its inspector is made; in English and in Turkish.
// Qt complains in the log of every widget asked for a size it cannot have.

#include "test/support/HarnessEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(NewcomerSceneBuildRun, EveryInspectorOfTheNewcomersLayersIsMadeWithoutAQtSizeWarning) {
  QTemporaryDir files;
  const QString video = files.filePath("Tanıtım.mp4");
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x405080:s=640x360:r=30:d=2", "-c:v",
                          "libx264", "-pix_fmt", "yuv420p", video});
  if (!ffmpeg.waitForStarted()) GTEST_SKIP() << "ffmpeg missing";
  ASSERT_TRUE(ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0) << "the video was not made";

  for (const char* language : {"en", "tr"}) {
    SCOPED_TRACE(language);
    QTemporaryDir home;
    QProcessEnvironment environment = pellavo::test::harnessEnvironment(
        home.path(), home.path() + "/bench",
        "editor=1;inline;addpattern;addmedia=" + video + ";addnametag;addcaption;snap=yeni;snapdelay=1");
    // A hub that answers nothing: the captions' model is not fetched for a look at their inspector.
    environment.insert("HF_ENDPOINT", "http://127.0.0.1:9");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(PELLAVO_BINARY, {"-app.language", language});
    ASSERT_TRUE(process.waitForFinished(120'000)) << "the studio did not end";
    const QString log = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("Negative sizes")) << log.toStdString();

    // The flow ran: the scene holds every layer the newcomer added.
    QFile file(home.path() + "/bench/scenes.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonArray scenes = document.isArray() ? document.array() : document.object().value("scenes").toArray();
    ASSERT_FALSE(scenes.isEmpty());
    const QJsonObject scene = scenes.first().toObject();
    bool pattern = false, clip = false, tag = false, caption = false;
    for (const QJsonValue& value : scene.value("layers").toArray()) {
      const QJsonObject layer = value.toObject(), kind = layer.value("kind").toObject();
      pattern |= kind.value("source").toObject().value("_0").toString() == "test.desen";
      clip |= kind.value("image").toObject().value("_0").toString().endsWith("Tanıtım.mp4");
      tag |= layer.contains("group") && kind.contains("text");
      caption |= kind.contains("caption");
    }
    EXPECT_TRUE(pattern && clip && tag && caption)
        << QJsonDocument(scene).toJson(QJsonDocument::Compact).toStdString();
  }
}

}  // namespace
