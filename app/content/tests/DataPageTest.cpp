// The settings' "Canlı Veri" pane: a source added through its form is polled
// (a loopback stand-in answers), its dot turns green and its row opens the
// browser with the values.

#include "app/content/DataPage.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/SettingsNeighbours.h"
#include "studio/livedata/DataSources.h"
#include "studio/livedata/testing/DataStandIn.h"
#include "studio/livedata/views/DataPick.h"
#include "studio/livedata/views/DataSourceBrowser.h"
#include "studio/livedata/views/DataSourceForm.h"
#include "studio/livedata/views/DataSourcesPanel.h"
#include "studio/look/InWindowSheet.h"
#include "studio/look/SolidButton.h"
#include "studio/switcher/tests/SwitcherFixture.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class DataPageTest : public SwitcherTest {
 protected:
  ~DataPageTest() override { registerSettingsPage(SettingsPane::data, {}); }
};

}  // namespace

TEST_F(DataPageTest, AddingASourceFromTheSettingsShowsItsValues) {
  Switcher& s = start();
  pellavo::testing::DataStandIn server;
  server.reply("/canli.json", {200, R"({"izleyici": 42, "baslik": "Merhaba"})"});
  installDataSourcesPage();
  SettingsNeighbours neighbours(*defaults);
  ASSERT_TRUE(hasSettingsPage(SettingsPane::data, neighbours));
  QWidget window;
  window.resize(900, 700);
  QWidget* page = makeSettingsPage(SettingsPane::data, s, neighbours, &window);
  auto* panel = qobject_cast<DataSourcesPanel*>(page);
  ASSERT_NE(panel, nullptr);
  window.show();
  DataSources& ds = DataSources::shared();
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
  ASSERT_TRUE(waitUntil([&] { return !panel->sheet(); }));
  panel->rows()[0]->click();
  auto* browser = qobject_cast<DataSourceBrowser*>(panel->sheet()->content());
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(browser->values()->topLevelItemCount(), 2);
  EXPECT_EQ(browser->values()->topLevelItem(0)->text(0), QStringLiteral("baslik"));
  EXPECT_EQ(browser->values()->topLevelItem(1)->text(1), QStringLiteral("42"));
  browser->deleteButton()->click();
  EXPECT_TRUE(ds.sources().isEmpty());
}
