// --widgetlab runs in a process of its own (it sets process-wide switches):
// the test runs itself again as that process.

#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "live/desk/WidgetLab.h"
#include "live/golive/LiveCenter.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace pellavo {
namespace {

TEST(WidgetLabTest, FlagNeedsAFolder) {
  // Without a folder the lab asks for no go-live model.
  const auto noCenter = []() -> LiveCenter& { std::abort(); };
  AudioCenter audio{Defaults::shared()};
  EXPECT_FALSE(widgetLabFlags(CommandLine({"pellavo"}), noCenter, audio));
  EXPECT_FALSE(widgetLabFlags(CommandLine({"pellavo", "--widgetlab"}), noCenter, audio));  // the studio starts normally
}

TEST(WidgetLabTest, WritesFourPicturesAndSaysSoOnlyForWrittenOnes) {
  if (qEnvironmentVariableIsSet("PELLAVO_WIDGETLAB_RUN")) {
    // Made as the studio makes its own, once the lab has made the run a dry one.
    ChatFeed feed;
    std::unique_ptr<ChatHub> chat;
    std::unique_ptr<LiveCenter> center;
    AudioCenter audio{Defaults::shared()};
    const auto status = widgetLabFlags(CommandLine({"pellavo", "--widgetlab", qEnvironmentVariable("PELLAVO_WIDGETLAB_RUN")}),
                                       [&feed, &chat, &center]() -> LiveCenter& {
                                         chat = std::make_unique<ChatHub>(Defaults::shared(), feed);
                                         LiveServices n;
                                         n.chat = chat.get();
                                         center = makeStudioLiveCenter(
                                             LiveEnvironment{.defaults = &Defaults::shared()}, std::move(n));
                                         return *center;
                                       },
                                       audio);
    std::printf("status %d\n", status.value_or(-1));
    return;
  }
  QTemporaryDir dir;
  auto run = [&](const QString& folder) {
    QProcess lab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLAVO_WIDGETLAB_RUN", folder);
    lab.setProcessEnvironment(env);
    lab.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WidgetLabTest.WritesFour*"});
    EXPECT_TRUE(lab.waitForFinished(120000));
    return QString::fromUtf8(lab.readAllStandardOutput());
  };
  const QString folder = dir.filePath("eksik/ara/klasor");
  const QString out = run(folder);
  for (const char* name : {"koyu", "acik", "kucuk", "genis"}) {
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QString(name) + ".png"))) << name;
    EXPECT_TRUE(out.contains(QString("yazıldı: ") + name + ".png")) << out.toStdString();
  }
  EXPECT_TRUE(out.contains("status 0"));
  // A folder that cannot be made: nothing is written and nothing claims to be.
  QFile block(dir.filePath("dosya"));
  ASSERT_TRUE(block.open(QIODevice::WriteOnly));
  block.close();
  const QString refused = run(dir.filePath("dosya/alt"));
  EXPECT_FALSE(refused.contains("yazıldı")) << refused.toStdString();
  EXPECT_TRUE(refused.contains("çizilemedi: koyu")) << refused.toStdString();
  EXPECT_TRUE(refused.contains("status 0"));
}

}  // namespace
}  // namespace pellavo
