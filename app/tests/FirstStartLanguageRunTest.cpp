// The first start in the language the studio runs in: the studio binary under
// the snapshot harness with the desktop's locale and a language given for the
// run, and the names of the first-start scenes it writes.

#include "test/support/HarnessEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(FirstStartLanguageRun, TheFirstScenesAreNamedInTheDesktopsLanguageUnlessTheRunNamesOne) {
  struct Case { const char* lang; QStringList arguments; QStringList names; };
  const Case cases[] = {
      {"tr_TR.UTF-8", {}, {"Kamera", "Çerçeve", "Konuk"}},
      {"en_US.UTF-8", {}, {"Camera", "Frame", "Guest"}},
      {"tr_TR.UTF-8", {"-app.language", "en"}, {"Camera", "Frame", "Guest"}},
      {"C.UTF-8", {"-app.language", "tr"}, {"Kamera", "Çerçeve", "Konuk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.arguments.join(' ').toStdString());
    QTemporaryDir home;
    QProcessEnvironment environment =
        pellavo::test::harnessEnvironment(home.path(), home.path() + "/bench", "section=scenes;snap=ilk;snapdelay=1");
    environment.insert("LANG", c.lang);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(PELLAVO_BINARY, c.arguments);
    ASSERT_TRUE(process.waitForFinished(120'000)) << "the studio did not end";
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    QFile file(home.path() + "/bench/scenes.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonArray scenes = document.isArray() ? document.array() : document.object().value("scenes").toArray();
    QStringList names;
    for (const QJsonValue& scene : scenes) names << scene.toObject().value("name").toString();
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
