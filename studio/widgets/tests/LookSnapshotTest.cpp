#include "studio/widgets/tests/LookPage.h"

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

using namespace pellavo;

// Writes the look page in both appearances for checking by eye, and probes a
// few pixels so a page that lost its palette fails here first.
TEST(LookSnapshot, WritesBothAppearances) {
  // The page is checked in the studio's own language.
  const QString language = runningLanguage();
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  StudioMotion::setInstant(true);
  StudioMotion::setFrozenClock(1000.3);
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::currentPath();
  struct Case { Appearance appearance; const char* file; QRgb background; };
  for (const Case& c : {Case{Appearance::dark, "look-koyu.png", 0xFF1E1E1E}, Case{Appearance::light, "look-acik.png", 0xFFF5F5F5}}) {
    test::LookPage page(c.appearance);
    page.resize(page.sizeHint().expandedTo(QSize(980, 0)));
    const auto written = gfx::writeWindowPng(&page, dir + QLatin1Char('/') + QString::fromLatin1(c.file));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
    const QImage image(written.value());
    EXPECT_EQ(image.size(), page.size() * 2);
    EXPECT_EQ(image.pixel(4, 4) | 0xFF000000, c.background) << c.file;
    EXPECT_EQ(page.palette().color(QPalette::Window).rgba(), c.background) << c.file;
  }
  StudioMotion::setFrozenClock(std::nullopt);
  StudioMotion::setInstant(false);
  forTesting::setRunningLanguage(language);
}
