/*
 * Checks the set-up guide from outside: the number of steps and the address for a camera id, the
 * copy button's label over time, and the placeholder address. Time is replaced by a list of
 * scheduled actions, so no test waits. Copying goes through the real application clipboard.
 */
#include "studio/widgets/cameras/CameraSetupGuide.h"

#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

using namespace pellavo;

namespace {

// Sets Turkish for one scope. The member initialiser runs before the constructor body, so was
// holds the earlier language, which the destructor puts back even when an ASSERT leaves the test
// early.
struct TurkishTexts {
  QString was = runningLanguage();
  TurkishTexts() { forTesting::setRunningLanguage(QStringLiteral("tr")); }
  ~TurkishTexts() { forTesting::setRunningLanguage(was); }
};

CameraInfo cameraWithID(const char* id) {
  CameraInfo camera;
  camera.id = QString::fromLatin1(id);
  return camera;
}

QString fixedKey(const QString& name) { return QStringLiteral("key-") + name; }

}  // namespace

TEST(CameraSetupGuide, StepsAndAddressByCamera) {
  struct Case { const char* id; int steps; std::optional<QString> address; };
  // Only pocket has the stream key in its address. An unknown id gets a single step and no
  // address, and so does Sony with a capital, since ids match by case.
  const Case cases[] = {
      {"sony", 2, QStringLiteral("srt://10.0.0.5:7001")},
      {"pocket", 2, QStringLiteral("rtmp://10.0.0.5:1935/live/key-pocket")},
      {"insta", 2, std::nullopt},
      {"gopro", 2, std::nullopt},
      {"usb-1234", 1, std::nullopt},
      {"Sony", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    CameraSetupInlineGuide guide(cameraWithID(c.id), QStringLiteral("10.0.0.5"), fixedKey);
    EXPECT_EQ(guide.stepCount(), c.steps) << c.id;
    EXPECT_EQ(guide.shownAddress(), c.address) << c.id;
  }
}

TEST(CameraSetupGuide, CopiedLabelResetsAfterTheFirstCopy) {
  TurkishTexts turkish;
  std::vector<std::pair<int, std::function<void()>>> scheduled;
  CameraSetupInlineGuide guide(cameraWithID("sony"), QStringLiteral("10.0.0.5"), fixedKey);
  // Actions are kept instead of run, so the test itself decides when the 1800 ms are over.
  guide.setScheduleForTesting([&](int ms, std::function<void()> action) { scheduled.emplace_back(ms, std::move(action)); });
  EXPECT_EQ(guide.copyLabel(), QStringLiteral("Adresi Kopyala"));
  guide.copyAddress();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("srt://10.0.0.5:7001"));
  EXPECT_EQ(guide.copyLabel(), QStringLiteral("Kopyalandı ✓"));
  guide.copyAddress();  // a second copy before the first reset
  // Each copy schedules its own reset; running the first alone must be enough to clear the label.
  ASSERT_EQ(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[0].first, 1800);
  // The first copy's reset still clears the label: it is not cancelled by the second.
  scheduled[0].second();
  EXPECT_FALSE(guide.copied());
  EXPECT_EQ(guide.copyLabel(), QStringLiteral("Adresi Kopyala"));
}

TEST(CameraSetupGuide, NoLocalAddressUsesThePlaceholder) {
  TurkishTexts turkish;
  const QString ip = CameraSetupInlineGuide::shownIP(std::nullopt);
  EXPECT_EQ(ip, QStringLiteral("Bilgisayar-IP"));
  EXPECT_EQ(CameraSetupInlineGuide::shownIP(QStringLiteral("192.168.1.4")), QStringLiteral("192.168.1.4"));
  CameraSetupInlineGuide guide(cameraWithID("sony"), ip, fixedKey);
  guide.copyAddress();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("srt://Bilgisayar-IP:7001"));
}
