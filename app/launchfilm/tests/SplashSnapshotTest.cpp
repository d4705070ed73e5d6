// The real binary under the snapshot harness with "splash": the film frozen
// at a chosen time is the picture written, wide and tall.

#include "test/support/HarnessEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the program once per shape in fresh directories, then judges the written picture by its
// size, its bright areas and one corner pixel, not by comparing it with a stored image.
TEST(SplashSnapshot, TheFrozenFilmIsThePictureWrittenWideAndTall) {
  struct Case {
    const char* name;
    int width, height;
  };
  for (const Case& c : {Case{"wide", 1280, 720}, Case{"tall", 720, 1280}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home, bench;
    ASSERT_TRUE(home.isValid() && bench.isValid());
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile screens(home.filePath("screens.json"));
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    screens.write(QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96}]})")
                      .arg(c.width).arg(c.height).toUtf8());
    // The file is closed before the program starts, so that its contents are on disk when the
    // offscreen platform reads its screen from it.
    screens.close();
    QProcessEnvironment env = pellavo::test::harnessEnvironment(home.path(), bench.path(), "splash=4.2;snap=film;snapdelay=0.3");
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName());
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PELLAVO_BINARY), {});
    ASSERT_TRUE(process.waitForFinished(60000)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(bench.filePath("film-2.png"))) << "the hidden main window is not written";
    const QImage shot(bench.filePath("film.png"));
    // The picture has twice the screen's measures, so 1280 by 720 gives 2560 by 1440.
    ASSERT_EQ(shot.size(), QSize(2 * c.width, 2 * c.height));
    // The lockup in ink: the lifted mark above the centre, the word below it.
    const auto brightIn = [&](double top, double bottom) {
      // Counts bright pixels in the middle half of the width, between two fractions of the height.
      // Fractions let the same bands serve both shapes: 0.3 to 0.5 covers rows 432 to 719 of the
      // wide picture and 768 to 1279 of the tall one.
      int bright = 0;
      for (int y = int(top * shot.height()); y < int(bottom * shot.height()); ++y)
        for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x) bright += qGray(shot.pixel(x, y)) > 200;
      return bright;
    };
    EXPECT_GT(brightIn(0.3, 0.5), 500);
    EXPECT_GT(brightIn(0.6, 0.75), 100);
    EXPECT_EQ(qAlpha(shot.pixel(2, 2)), 255) << "a snapshot's film is opaque";
    EXPECT_LT(qGray(shot.pixel(2, 2)), 80);
  }
}

}  // namespace
