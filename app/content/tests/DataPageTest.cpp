// The settings' "Canlı Veri" pane: a source added through its form is polled
// (a loopback stand-in answers), its dot turns green and its row opens the
// browser with the values.

#include "app/content/DataPage.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/SettingsServices.h"
#include "app/settings/SettingsRoute.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "engine/livedata/DataSources.h"
#include "engine/livedata/testing/DataStandIn.h"
#include "studio/dataviews/DataPick.h"
#include "studio/dataviews/DataSourceBrowser.h"
#include "studio/dataviews/DataSourceForm.h"
#include "studio/dataviews/DataSourcesPanel.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SolidButton.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class DataPageTest : public SwitcherTest {};

}  // namespace

TEST_F(DataPageTest, AddingASourceFromTheSettingsShowsItsValues) {
  Switcher& s = start();
  pellavo::testing::DataStandIn server;
  // The keys are sent with izleyici first, so the order checked in the browser below cannot simply
  // be the order of arrival.
  server.reply("/canli.json", {200, R"({"izleyici": 42, "baslik": "Merhaba"})"});
  DataSources ds(dir.filePath(QStringLiteral("datasources.json")));
  SettingsServices neighbours(*defaults);
  // The page has to be installed before the settings view is built with these services, and the
  // pane is chosen on the route beforehand so that the view opens on it.
  installDataSourcesPage(neighbours, ds);
  ASSERT_TRUE(hasSettingsPage(SettingsPane::data, neighbours));
  SettingsRoute route({});
  route.setPane(SettingsPane::data);
  AppSettingsView view(s, route, neighbours);
  view.resize(1100, 760);
  view.show();
  auto* panel = view.findChild<DataSourcesPanel*>();
  ASSERT_NE(panel, nullptr);
  ds.init();
  panel->addButton()->click();
  ASSERT_TRUE(panel->sheet());
  auto* form = qobject_cast<DataSourceForm*>(panel->sheet()->content());
  ASSERT_NE(form, nullptr);
  form->keyField()->setText(QStringLiteral("canli"));
  form->urlField()->setText(server.url("/canli.json"));
  form->confirmButton()->click();
  ASSERT_EQ(ds.sources().size(), 1);
  ASSERT_TRUE(waitUntil([&] {
    return panel->rows().size() == 1 && panel->rows()[0]->dotColor() == statusColor(SourceStatus::ok);
  }));
  // The form's sheet must be gone before the row is clicked. Otherwise panel->sheet() could still
  // be the form, and the cast to the browser would give null.
  ASSERT_TRUE(waitUntil([&] { return !panel->sheet(); }));
  panel->rows()[0]->click();
  auto* browser = qobject_cast<DataSourceBrowser*>(panel->sheet()->content());
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(browser->values()->topLevelItemCount(), 2);
  // The values are listed by key, so baslik comes before izleyici, and 42 is found in the second
  // column of the second row.
  EXPECT_EQ(browser->values()->topLevelItem(0)->text(0), QStringLiteral("baslik"));
  EXPECT_EQ(browser->values()->topLevelItem(1)->text(1), QStringLiteral("42"));
  // For checking by eye: the pane with the source, and its browser, dark and light.
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath();
  for (const auto& [appearance, name] : {std::pair{Appearance::dark, "ayarlar-canli-veri-koyu.png"},
                                         std::pair{Appearance::light, "ayarlar-canli-veri-acik.png"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    EXPECT_TRUE(gfx::writeWindowPng(&view, dir + QLatin1Char('/') + QString::fromLatin1(name)).ok());
  }
  // The appearance is shared by the process, so the light look of the last picture must not stay
  // behind.
  StudioAppearance::shared().setAppearance(Appearance::dark);
  // Deleting takes effect within the click: the list is checked straight after it, with no wait.
  browser->deleteButton()->click();
  EXPECT_TRUE(ds.sources().isEmpty());
}
