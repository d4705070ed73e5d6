/*
 * Runs the format lab against a fake backend and checks its text report and the rules it compares.
 * FormatLab::run() writes each line through a callback and returns a status; the tests collect
 * both and mostly look for whole lines, so spacing and wording are part of the result. The last
 * test calls the building blocks directly: the sample lists, the old rule and the card's inputs.
 */
#include "sources/cameras/lab/FormatLab.h"
#include "sources/cameras/testing/FakeCameraBackend.h"

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

struct Report {
  QStringList lines;
  // The -1 is replaced by what run() returns, where 0 is expected when the checks pass.
  int status = -1;
  bool has(const QString& line) const { return lines.contains(line); }
};

Report runLab(CameraBackend& backend) {
  Report report;
  report.status = FormatLab::run(backend, [&](const QString& line) { report.lines << line; });
  return report;
}

}  // namespace

TEST(FormatLab, EveryCheckPassesWithTheRulesOfTheChooserAndTheProbe) {
  pellavo::testing::FakeCameraBackend backend;  // no camera connected
  const Report report = runLab(backend);
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.lines.last(), "TAMAM");
  // Example from list A at 30: the old rule takes 3840×2160 at 30, which works with 2 of 8 inputs,
  // while the new one takes 1920×1080 at 60, which works with all 8.
  const char* expected[] = {
      "Streamer X [RØDE] → yakalama kartı",
      "Elgato Facecam [Elgato] → kamera",
      "USB Device [Generic] → kamera",
      "FaceTime HD Camera [Apple Inc.] → kamera",
      "  liste: 1920×1080 420v 60 | 1920×1080 yuvs 60 | 1920×1080 420v 120 | 1920×1080 x420 60 | 2560×1440 420v 60 | "
      "2560×1440 yuvs 60 | 3840×2160 420v 30 | 3840×2160 dmb1 30",
      "liste A, yayın 30: eski 3840×2160 420v @30 2/8 giriş; yeni 1920×1080 420v @60 8/8 giriş",
      "tanınmayan kart (liste A), yayın 60: tercih 2560×1440 420v @60 5/8 giriş → yer tutucu durağan → güvenli "
      "1920×1080 420v @60 8/8 giriş",
      "  kartın yer tutucusu (hep aynı kare): durağan ✓",
      "  kamera görüntüsü (her karede gürültü): hareketli ✓",
      "  yavaş değişen sahne (her 20 karede bir): hareketli ✓",
      "  yer tutucu, 60 kare/sn: durağan ✓",
      "=== 4. Bu bilgisayarda bağlı aygıtlar ===",
      "  (bağlı kamera yok)",
  };
  for (const char* line : expected) EXPECT_TRUE(report.has(QString::fromUtf8(line))) << line;
}

TEST(FormatLab, ListsTheConnectedCamerasWithTheirPicks) {
  pellavo::testing::FakeCameraBackend backend;
  backend.devices = {pellavo::testing::fakeCamera("cl", "Cam Link 4K")};
  // At 30 the larger 4K format would be fast enough, yet the pick below is 1080p at 60, because
  // the device counts as a capture card.
  backend.specs = {{1920, 1080, CameraFormat::fourcc('Y', 'U', 'Y', 'V'), {{60, 60}}},
                   {3840, 2160, CameraFormat::fourcc('N', 'V', '1', '2'), {{30, 30}}}};
  const Report report = runLab(backend);
  EXPECT_EQ(report.status, 0);
  const QString heading = "Cam Link 4K [uvcvideo, " + backend.devices[0].model + ", external] → yakalama kartı";
  const int at = report.lines.indexOf(heading);
  // Stops the test when the heading is missing, since the lines after it are read by index.
  ASSERT_GE(at, 0) << report.lines.join('\n').toStdString();
  EXPECT_EQ(report.lines[at + 1], "  liste: 1920×1080 YUYV 60 | 3840×2160 NV12 30");
  EXPECT_TRUE(report.lines[at + 2].startsWith("  yayın 30: 1920×1080 YUYV @60 — yakalama kartı: "));
  EXPECT_FALSE(report.has("  (bağlı kamera yok)"));
}

TEST(FormatLab, LegacyRuleAndTheCardsInputs) {
  // The old rule took 4K at 30 whatever the card received.
  const auto listA = FormatLab::sampleList('A');
  const auto legacy = FormatLab::legacyPick(listA, 30);
  ASSERT_TRUE(legacy);
  EXPECT_EQ(FormatLab::pickText(listA, legacy), "3840×2160 420v @30");
  EXPECT_EQ(FormatLab::pickText(listA, std::optional<FormatLab::LegacyPick>{}), "-");
  // Too slow everywhere: the old rule falls back to 30 at 60.
  const auto listH = FormatLab::sampleList('H');
  EXPECT_EQ(FormatLab::pickText(listH, FormatLab::legacyPick(listH, 60)), "1920×1080 420v @30");
  EXPECT_FALSE(FormatLab::legacyPick({}, 30));

  const auto& inputs = FormatLab::captureCardInputs();
  const CameraFormat::Spec hdr{1920, 1080, CameraFormat::fourCC("x420"), {{60, 60}}};
  const CameraFormat::Spec small{1280, 720, CameraFormat::fourCC("420v"), {{60, 60}}};
  // Same format and rate, another input: the first input refuses x420 and the second takes it. In
  // the last check, 61 exceeds the 60 that the format offers.
  EXPECT_FALSE(FormatLab::works(inputs[0], hdr, 60));
  EXPECT_TRUE(FormatLab::works(inputs[1], hdr, 60));
  EXPECT_TRUE(FormatLab::works(inputs[0], small, 60));  // scaled down
  EXPECT_FALSE(FormatLab::works(inputs[0], small, 61));
}
