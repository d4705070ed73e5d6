/*
 * Runs the lab flags in-process and judges them by what they leave behind: captured standard
 * output, files in a temporary folder and sampled pixels of the pictures. Tests of the overlay
 * labs hand over a settings store on a temporary file, so what a lab writes there can be
 * inspected. Pixel checks count bright samples instead of comparing whole pictures, which leaves
 * room for small differences in drawing.
 */
#include "onair/chatlab/ChatLab.h"

#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace pellavo {
namespace {

// The labs' own settings store, on a file of its own.
struct LabSettings {
  // Declared ahead of the store, which takes its path from this folder: members are built in
  // declaration order and destroyed in reverse, so the folder also outlasts the store.
  QTemporaryDir home;
  Defaults store{home.filePath(QStringLiteral("defaults.json")), {}};
};

TEST(ChatLab, ChatLabWritesEightPicturesAndPrintsTwoLines) {
  QTemporaryDir dir;
  LabSettings settings;
  const QString folder = dir.filePath("lab");
  testing::internal::CaptureStdout();
  const auto status = chatOverlayLabFlags(CommandLine({"--chatlab", folder}), settings.store);
  const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
  // An empty status differs from 0 as well, so a flag that was not taken fails here too.
  ASSERT_EQ(status, 0);
  const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("kare başına: sohbetsiz "))) << out.toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("yazıldı: ") + folder);
  const QStringList pngs = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
  // Sorted by name, `-` comes before `.`, hence the `-sag` pictures ahead of their plain twins.
  EXPECT_EQ(pngs, (QStringList{"gorunum-bubbles-sag.png", "gorunum-bubbles.png", "gorunum-cards-sag.png",
                               "gorunum-cards.png", "gorunum-clean-sag.png", "gorunum-clean.png", "hareket.png",
                               "suzgec-youtube.png"}));
  EXPECT_EQ(QImage(QDir(folder).filePath("hareket.png")).size(), QSize(3240, 900));
  // The left column holds cards: the picture is not the plain background there.
  const QImage cards(QDir(folder).filePath("gorunum-cards.png"));
  ASSERT_EQ(cards.size(), QSize(1920, 1080));
  int lit = 0;
  for (int y = 300; y < 1000; y += 4) lit += qGray(cards.pixel(150, y)) > 200;
  EXPECT_GT(lit, 0);
}

TEST(ChatLab, AlertLabShowsEachSampleAlertEnteringShownAndLeaving) {
  QTemporaryDir dir;
  LabSettings settings;
  const QString folder = dir.filePath("uyari");
  testing::internal::CaptureStdout();
  ASSERT_EQ(chatOverlayLabFlags(CommandLine({"--alertlab", folder}), settings.store), 0);
  const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
  EXPECT_TRUE(out.contains(QStringLiteral("dikey: kare başına "))) << out.toStdString();
  const QImage sheet(QDir(folder).filePath("uyari-yatay.png"));
  ASSERT_EQ(sheet.size(), QSize(1920, 6 * 360));
  EXPECT_EQ(QImage(QDir(folder).filePath("uyari-dikey.png")).size(), QSize(1080, 2 * 640));
  // In each row's cell the kart card lies centred near the top: its text lights pixels that the
  // flat background never has; the leaving card, a tenth of a second from its end, is faint.
  auto lit = [&](int column, int row) {
    // A 640 × 360 cell is sampled at every second pixel of a middle band: for column 1, row 2 that
    // is x 790 to 1128 and y 730 to 808, 6800 samples.
    int count = 0;
    for (int y = row * 360 + 10; y < row * 360 + 90; y += 2)
      for (int x = column * 640 + 150; x < column * 640 + 490; x += 2) count += qGray(sheet.pixel(x, y)) > 150;
    return count;
  };
  for (int r = 0; r < 6; ++r) {
    EXPECT_GT(lit(1, r), 20) << "shown, row " << r;
    EXPECT_GT(lit(1, r), lit(2, r)) << "leaving, row " << r;
  }
}

TEST(ChatLab, AFlagWithoutItsArgumentIsPassedOver) {
  LabSettings settings;
  // The optional itself is tested: even a status of 0 would fail, since it means the lab ran.
  EXPECT_FALSE(chatUILabFlags(CommandLine({"--chatui"})));
  for (const char* flag : {"--alertlab", "--chatlab"})
    EXPECT_FALSE(chatOverlayLabFlags(CommandLine({flag}), settings.store)) << flag;
  EXPECT_FALSE(chatOverlayLabFlags(CommandLine({"--other", "x"}), settings.store));
}

TEST(ChatLab, AlertLabKeepsTheChosenLookOutOfTheUsersSettings) {
  QTemporaryDir dir;
  LabSettings settings;
  testing::internal::CaptureStdout();
  const auto status =
      chatOverlayLabFlags(CommandLine({"--alertlab", dir.filePath("uyari"), "builtin:alert/kart"}), settings.store);
  const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(settings.store.contains(QStringLiteral("live.alertLook")));
  // These two show that the lab got as far as its pictures, so the missing key is not just the
  // mark of an early stop.
  EXPECT_TRUE(out.contains(QStringLiteral("yatay: kare başına ")));
  EXPECT_TRUE(QFile::exists(dir.filePath("uyari/uyari-dikey.png")));
}

}  // namespace
}  // namespace pellavo
