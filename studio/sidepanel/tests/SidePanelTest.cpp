// The side panel: the chat goes when the window is too low for the sections
// and 132 points of chat, and comes back when it is taller; every action
// leaves scene editing before it changes section.

#include "studio/navigation/Navigation.h"
#include "studio/sidepanel/ChatSection.h"
#include "studio/sidepanel/StageSidePanel.h"
#include "studio/sidepanel/tests/SidePanelFixture.h"
#include "studio/widgets/Appearance.h"

#include <QImage>
#include <QScrollArea>
#include <QTest>

namespace pellavo {
namespace {

using sidetest::SidePanelTest;

// Builds StageSidePanel over the fixture's engine, chat and services, then resizes it, renders it
// or calls its actions. Layout is checked against sectionsHeight(), not against fixed numbers, so
// the tests hold when a section changes its height. Results of the actions are read from the
// switcher's Navigation and from callbacks put into the services before the panel is built.
TEST_F(SidePanelTest, ALowWindowDropsTheChatAndScrollsTheSections) {
  StageSidePanel panel(*switcher, *ac, chat, services);
  panel.resize(300, 900);
  panel.show();
  const int sections = panel.sectionsHeight();
  ASSERT_GT(sections, 0);
  EXPECT_TRUE(panel.chatShown());
  EXPECT_EQ(panel.chat()->geometry(), QRect(0, sections, 300, 900 - sections));  // all the height that is left

  // One point short of what both need, then exactly enough: with sections 500 high, the chat is
  // gone at 631 and back at 632.
  panel.resize(300, sections + StageSidePanel::kChatLeast - 1);
  EXPECT_FALSE(panel.chatShown());
  EXPECT_EQ(panel.sectionsArea()->height(), panel.height());
  EXPECT_EQ(panel.sectionsArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  panel.resize(300, sections + StageSidePanel::kChatLeast);
  EXPECT_TRUE(panel.chatShown());
  EXPECT_EQ(panel.chat()->height(), StageSidePanel::kChatLeast);
}

// The panel tells Qt it paints every pixel of its own: beneath it nothing
// (the program's glow) is painted, so a pixel it left would show garbage.
TEST_F(SidePanelTest, PaintsEveryPixelOfItsAreaOpaque) {
  StageSidePanel panel(*switcher, *ac, chat, services);
  panel.resize(300, 900);
  panel.show();
  ASSERT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
  // The appearance is shared by the whole program, so the old one is kept here and put back after
  // the loop.
  const Appearance was = StudioAppearance::shared().appearance();
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    StudioAppearance::shared().setAppearance(appearance);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so a pixel the panel leaves out keeps an alpha below 255 and is
    // counted.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground: Qt adds no background fill of its own, which
    // would hide a gap in the panel's painting.
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) clear += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
    EXPECT_EQ(clear, 0) << (appearance == Appearance::dark ? "dark" : "light");
  }
  StudioAppearance::shared().setAppearance(was);
}

TEST_F(SidePanelTest, EveryActionLeavesEditingFirst) {
  struct Case {
    void (StageSidePanel::*action)();
    AppSection section;
    const char* pane;
  };
  // An empty pane means that the action must leave `pane` as cleared before the call.
  const Case cases[] = {
      {&StageSidePanel::guestOptions, AppSection::live, ""},
      {&StageSidePanel::configureMoments, AppSection::settings, "moments"},
      {&StageSidePanel::momentsStore, AppSection::market, ""},
      {&StageSidePanel::configurePage, AppSection::settings, "page"},
      {&StageSidePanel::configureInteractions, AppSection::settings, "interactions"},
  };
  // The callbacks hold `pane` and `guestRoutes` by reference, so both are declared before the
  // panel and outlive it.
  QString pane;
  services.setSettingsPane = [&](const QString& p) { pane = p; };
  int guestRoutes = 0;
  services.routeToGuests = [&] { ++guestRoutes; };
  StageSidePanel panel(*switcher, *ac, chat, services);
  for (const Case& c : cases) {
    // Each case starts on the stage with the editor open, since the action before it left both
    // changed.
    Navigation::of(*switcher).setSection(AppSection::stage);
    Navigation::of(*switcher).setIsEditing(true);
    pane.clear();
    // Filled inside sectionChanged, because after the action both orders look alike. It stays
    // empty if no change was signalled, which the ASSERT tells apart from editing being off.
    std::optional<bool> editingAtSwitch;
    const auto watch = QObject::connect(&Navigation::of(*switcher), &Navigation::sectionChanged, &panel,
                                        [&] { editingAtSwitch = Navigation::of(*switcher).isEditing(); });
    (panel.*c.action)();
    // The lambda refers to `editingAtSwitch` of this turn, so it must be cut off before that
    // variable dies.
    QObject::disconnect(watch);
    EXPECT_EQ(Navigation::of(*switcher).section(), c.section) << c.pane;
    ASSERT_TRUE(editingAtSwitch) << c.pane;
    EXPECT_FALSE(*editingAtSwitch) << c.pane;
    EXPECT_EQ(pane, QString::fromLatin1(c.pane));
  }
  EXPECT_EQ(guestRoutes, 1) << "only the guest options ask for the guests";

  // With the editor closed the section switches directly.
  Navigation::of(*switcher).setSection(AppSection::stage);
  panel.momentsStore();
  EXPECT_EQ(Navigation::of(*switcher).section(), AppSection::market);
}

TEST_F(SidePanelTest, RegisteredSectionsTakeTheirPlaceAndAbsentOnesNoRoom) {
  StageSidePanel plain(*switcher, *ac, chat, services);
  plain.resize(300, 800);
  // The height with no moments section registered, the base for the comparison below.
  const int without = plain.sectionsHeight();
  EXPECT_EQ(plain.section(SideSection::moments), nullptr);
  // A fixed height of 80 makes the expected difference exactly 80, so an extra gap around the
  // section would fail the test.
  services.sections[SideSection::moments] = [](const SidePanelContext&, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setFixedHeight(80);
    return view;
  };
  StageSidePanel with(*switcher, *ac, chat, services);
  with.resize(300, 800);
  // The panel has made its widget by now; the checks below still find it with the entry gone.
  services.sections.erase(SideSection::moments);
  ASSERT_NE(with.section(SideSection::moments), nullptr);
  EXPECT_EQ(with.sectionsHeight(), without + 80);
}

}  // namespace
}  // namespace pellavo
