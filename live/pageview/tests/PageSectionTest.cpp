// The side panel's page section over a controller of the test's own.
#include "live/pageview/PageCenter.h"
#include "live/pageview/PageSection.h"
#include "live/pageview/PageViewScene.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace pellavo {
namespace {

// The id doubles as the title, and the labels passed in decide which action cells the section
// offers once the page is open.
PageItem sectionPage(const QString& id, const QString& source, QMap<PageSceneAction, QString> labels) {
  PageItem item;
  item.id = id;
  item.title = id;
  item.source = source;
  item.symbol = QStringLiteral("macwindow");
  item.labels = std::move(labels);
  return item;
}

// A controller with its own scene, defaults and page list. Members are destroyed in reverse order,
// so pc goes before the scene and defaults it was built with and before the pages its link reads;
// keep it declared last.
struct SectionFixture {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("d.json")), {}};
  PageScene scene;
  std::vector<PageItem> pages;
  std::unique_ptr<PageCenter> pc;
  explicit SectionFixture(int count) {
    const QStringList sources{QStringLiteral("youtube"), QStringLiteral("kick"), QStringLiteral("x"),
                              QStringLiteral("twitch"), QStringLiteral("all")};
    for (int i = 0; i < count; ++i)
      pages.push_back(sectionPage(QStringLiteral("Sayfa %1").arg(i + 1), sources[i % 5],
                                  {{PageSceneAction::like, QStringLiteral("Beğen")},
                                   {PageSceneAction::subscribe, QStringLiteral("Abone ol")},
                                   {PageSceneAction::comment, QStringLiteral("Yorum yaz")}}));
    PageCenter::Services links = PageCenter::studioLinks(defaults);
    // Captures this and copies out pages on each call, so a test can edit f.pages after
    // construction, but the fixture has to stay where it was built.
    links.pages = [this] { return pages; };
    links.now = [] { return 100.0; };
    links.inputs = [] { return PageInputs{}; };
    links.log = [](const QString&) {};
    pc = std::make_unique<PageCenter>(links, scene, defaults);
  }
};

TEST(PageSection, GridHintAndActions) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Case {
    int pages;
    int columns;
  };
  // No pages means no columns and the store hint; two pages take two columns and five take three.
  // With nothing open, allRow() is empty in each case.
  for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{5, 3}}) {
    SectionFixture f(c.pages);
    PageSection section(*f.pc, [] {});
    EXPECT_EQ(section.columns(), c.columns);
    EXPECT_EQ(section.cells().size(), c.pages);
    EXPECT_EQ(section.showsStoreHint(), c.pages == 0);
    EXPECT_FALSE(section.allRow());
  }

  SectionFixture f(2);
  PageSection section(*f.pc, [] {});
  // Clicking a cell opens its page through the controller, and the section then marks only that
  // cell as on and adds the row and the action cells.
  section.cells()[1]->click();
  ASSERT_TRUE(f.pc->isOpen());
  EXPECT_TRUE(section.cells()[1]->isOn());
  EXPECT_FALSE(section.cells()[0]->isOn());
  ASSERT_TRUE(section.allRow());
  const auto actions = section.actionCells();
  // Stops the test here on a wrong count, since the next line indexes the second cell.
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[1]->symbol(), QStringLiteral("bell.fill"));
  // The cell of the open page closes it.
  section.cells()[1]->click();
  EXPECT_FALSE(f.pc->isOpen());
  EXPECT_FALSE(section.allRow());

  // Without a like label the subscribe cell has the person symbol; without labels only the row.
  f.pages[0].labels = {{PageSceneAction::subscribe, QStringLiteral("Takip et")}};
  // The same section is kept while the labels change, so it has to rebuild its action cells from
  // whichever page is opened next.
  f.pages[1].labels = {};
  f.scene.reset();
  f.pc->open(f.pages[0]);
  ASSERT_EQ(section.actionCells().size(), 1);
  EXPECT_EQ(section.actionCells()[0]->symbol(), QStringLiteral("person.fill.badge.plus"));
  f.pc->close();
  f.scene.reset();
  f.pc->open(f.pages[1]);
  EXPECT_TRUE(section.actionCells().isEmpty());
  EXPECT_TRUE(section.allRow());
}

// PAGE_VIEWS_KEEP names a folder that keeps pictures of the section, closed
// and with a page open, dark and light.
TEST(PageSection, TheStoreHintFollowsTheAppearance) {
  // Set before the section is built, so the first pass of the loop is a real change to light and
  // the second a change back. The appearance is shared, and the loop leaves it at dark again.
  StudioAppearance::shared().setAppearance(Appearance::dark);
  SectionFixture f(0);
  PageSection section(*f.pc, [] {});
  auto* hint = section.findChild<QLabel*>(QStringLiteral("pageStoreHint"));
  ASSERT_NE(hint, nullptr);
  for (Appearance a : {Appearance::light, Appearance::dark}) {
    StudioAppearance::shared().setAppearance(a);
    // The colour it draws with, taken as it draws.
    (void)hint->grab();
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), Palette::secondary(a));
  }
}

// Writes twelve pictures, three states for each look and language, and checks only that each one
// saves; judging them is left to the eye.
TEST(PageSection, PicturesForLooking) {
  const QString keep = qEnvironmentVariable("PAGE_VIEWS_KEEP");
  if (keep.isEmpty()) GTEST_SKIP() << "PAGE_VIEWS_KEEP not set";
  QDir().mkpath(keep);
  const QString before = runningLanguage();
  for (const char* language : {"en", "tr"})
  for (const Appearance look : {Appearance::dark, Appearance::light})
  for (const int pages : {0, 3})
  for (const bool open : {false, true}) {
      // With no pages there is nothing to open, and pages[0] below would be out of range.
      if (pages == 0 && open) continue;
      forTesting::setRunningLanguage(QString::fromLatin1(language));
      SectionFixture f(pages);
      // Declared after the fixture, so it is destroyed first and takes its child section with it
      // while the controller still exists.
      QWidget window;
      window.setAutoFillBackground(true);
      QPalette palette = window.palette();
      palette.setColor(QPalette::Window, Palette::panel.in(look));
      window.setPalette(palette);
      setWindowAppearance(&window, look);
      auto* s = new PageSection(*f.pc, [] {}, &window);
      if (open) f.pc->open(f.pages[0]);
      s->setGeometry(0, 0, 300, 260);
      window.resize(300, 260);
      window.show();
      // Lets the pending layout and paint events run before the window is grabbed.
      QCoreApplication::processEvents();
      // An open page in dark and English gives "/sayfa-bolumu-acik-koyu-en.png"; the leading slash
      // joins it to the folder.
      const QString name = QStringLiteral("/sayfa-bolumu-%1-%2-%3.png")
                               .arg(pages == 0 ? QStringLiteral("bos") : open ? QStringLiteral("acik") : QStringLiteral("kapali"),
                                    look == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("aydinlik"),
                                    QString::fromLatin1(language));
      EXPECT_TRUE(window.grab().save(keep + name));
    }
  forTesting::setRunningLanguage(before);
}

}  // namespace
}  // namespace pellavo
