/*
 * Exercises the data source form, panel, browser and list sheet against a store filled through a
 * loopback server. The rules test calls static functions with no widget; the others share one
 * window plus the fixture's store and server, drive the views by clicks, Return events and
 * setters, and then read back both store and widgets. Where a reply matters, it is set on the
 * server before the store learns of the source that asks for it. Results that arrive over the
 * network are awaited with waitUntil instead of being read at once.
 */
#include "studio/dataviews/DataPick.h"
#include "studio/dataviews/DataSourceBrowser.h"
#include "studio/dataviews/DataSourceForm.h"
#include "studio/dataviews/DataSourcesPanel.h"
#include "studio/dataviews/tests/StoreFixture.h"

#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

using namespace pellavo;
using pellavo::test::waitUntil;

namespace {

// The window is a member here and so is destroyed before the base fixture's members, which means
// that widgets parented to it are gone before the store and server they work with.
class SourcesViewsTest : public pellavo::testing::StoreFixture {
 protected:
  // The base runs first so that the style and the dark appearance are set before the window shows.
  // The window must be shown because isVisible() is true only when the ancestors are visible too.
  void SetUp() override {
    StoreFixture::SetUp();
    window.resize(900, 700);
    window.show();
  }
  // sendEvent delivers straight to the target and returns after handling, so no keyboard focus is
  // needed and callers can check the effect on the next line.
  static void pressReturn(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
  QWidget window;
};

}  // namespace

TEST(DataSourceFormRules, ValidityKeyAndInterval) {
  struct Case {
    const char* key;
    const char* url;
    bool valid;
  };
  // A key of one blank counts as filled in, while an empty one does not. An address passes only
  // with http or https and no blank inside; a missing scheme, ftp, file and the pellavo scheme are
  // refused.
  const Case cases[] = {{"k", "ornek.com/veri.json", false}, {"k", "ftp://ornek.com/v.json", false},
                        {"k", "file:///tmp/v.json", false},  {"k", "https://ornek.com/v.json", true},
                        {"k", "http://127.0.0.1:8/v", true},  {"", "https://ornek.com/v.json", false},
                        {" ", "https://ornek.com/v.json", true}, {"k", "pellavo://yayin", false},
                        {"k", "https://a b.com", false}};
  for (const Case& c : cases)
    EXPECT_EQ(DataSourceForm::entriesValid(QString::fromUtf8(c.key), QString::fromUtf8(c.url)), c.valid) << c.key << " " << c.url;
  // Blanks at the ends are dropped, the tab and the no-break space included, and the one between
  // words becomes an underscore.
  EXPECT_EQ(DataSourceForm::cleanedKey(QStringLiteral("  iki kelime ")), QStringLiteral("iki_kelime"));
  EXPECT_EQ(DataSourceForm::cleanedKey(QStringLiteral("\tbir\u00A0")), QStringLiteral("bir"));
  // The saved interval is rounded to the nearest second but the label cuts the fraction off, so
  // 59.6 is saved as 60 and shown as 59.
  EXPECT_EQ(DataSourceForm::roundedInterval(59.6), 60);
  EXPECT_EQ(DataSourceForm::roundedInterval(5.5), 6);
  EXPECT_EQ(DataSourceForm::intervalText(59.6), localized("%lld sn", 59LL));
  EXPECT_EQ(DataSourceForm::intervalText(5.7), localized("%lld sn", 5LL));
  // Beyond the integer range the row is still drawn.
  EXPECT_FALSE(DataSourceForm::intervalText(1e300).isEmpty());
  // Infinity has no integer value, and converting it directly would be undefined behaviour, so
  // this input needs a path of its own too.
  EXPECT_FALSE(DataSourceForm::intervalText(std::numeric_limits<double>::infinity()).isEmpty());
  // The summary is the host when the address has one. A file address has none and the last text
  // does not parse as an address, so both come back whole.
  EXPECT_EQ(addressSummary(QStringLiteral("https://api.ornek.com/v1?x=1")), QStringLiteral("api.ornek.com"));
  EXPECT_EQ(addressSummary(QStringLiteral("pellavo://yayin")), QStringLiteral("yayin"));
  EXPECT_EQ(addressSummary(QStringLiteral("file:///tmp/a.json")), QStringLiteral("file:///tmp/a.json"));
  EXPECT_EQ(addressSummary(QStringLiteral("bozuk adres")), QStringLiteral("bozuk adres"));
}

TEST_F(SourcesViewsTest, FormAddsTrimmedSourceAndClosesOnDuplicates) {
  auto* form = new DataSourceForm(std::nullopt, *ds);
  // A QPointer, because the sheet may be deleted once it closes; the wait further down accepts
  // either a null pointer or a hidden sheet.
  QPointer<InWindowSheet> sheet = presentSheet(&window, form);
  EXPECT_FALSE(form->confirmButton()->isEnabled());
  EXPECT_EQ(form->confirmButton()->text(), localized("Kaynağı Ekle"));
  EXPECT_EQ(form->interval(), 60);
  form->keyField()->setText(QStringLiteral("  iki kelime "));
  form->urlField()->setText(QStringLiteral(" ") + server.url("/v.json") + QStringLiteral(" "));
  EXPECT_FALSE(form->confirmButton()->isEnabled());  // the address as typed has a blank before it
  form->urlField()->setText(server.url("/v.json"));
  EXPECT_TRUE(form->confirmButton()->isEnabled());
  form->setInterval(59.6);
  // Return in the address field submits the form. The source is in the store by the time the call
  // returns, with its key cleaned and 59.6 rounded to 60; only the closing of the sheet is waited
  // for.
  pressReturn(form->urlField());
  ASSERT_EQ(ds->sources().size(), 1);
  EXPECT_EQ(ds->sources()[0].key, QStringLiteral("iki_kelime"));
  EXPECT_EQ(ds->sources()[0].interval, 60);
  EXPECT_TRUE(waitUntil([&] { return !sheet || sheet->isHidden(); }));

  auto* again = new DataSourceForm(std::nullopt, *ds);
  InWindowSheet* second = presentSheet(&window, again);
  // The address differs from the first source's, so the equal key alone makes this a duplicate.
  // Confirming still closes the sheet, and the store keeps its single source.
  again->keyField()->setText(QStringLiteral("iki_kelime"));
  again->urlField()->setText(server.url("/w.json"));
  again->confirmButton()->click();
  EXPECT_TRUE(second->isHidden());
  EXPECT_EQ(ds->sources().size(), 1);
}

TEST_F(SourcesViewsTest, EditingTheStreamSourceCannotBeSaved) {
  // Setting stream values is enough to make a source appear in the store, at index 0 here as
  // nothing else was added.
  ds->setStreamValues({{QStringLiteral("izleyici"), DataValue(3.0)}});
  auto* form = new DataSourceForm(ds->sources()[0], *ds);
  presentSheet(&window, form);
  EXPECT_EQ(form->keyField()->text(), QStringLiteral("yayin"));
  EXPECT_EQ(form->confirmButton()->text(), localized("Kaydet"));
  EXPECT_FALSE(form->confirmButton()->isEnabled());
  EXPECT_EQ(form->interval(), 3600);
}

TEST_F(SourcesViewsTest, PanelRowsFollowTheStore) {
  DataSourcesPanel panel(*ds);
  EXPECT_TRUE(panel.rows().empty());
  // While there is no row a card says what a source is; the first row takes its place.
  const QWidget* none = panel.findChild<QWidget*>(QStringLiteral("noSourcesCard"));
  ASSERT_TRUE(none);
  // The panel itself is never shown, so isVisibleTo() asks whether the card would appear if the
  // panel did.
  EXPECT_TRUE(none->isVisibleTo(&panel));
  ds->setStreamValues({{QStringLiteral("izleyici"), DataValue(3.0)}});
  serve(QStringLiteral("bad"), "{}", 500);
  const DataSource held{QUuid::createUuid(), QStringLiteral("yeni"), server.url("/held.json"), 5.7};
  // The last field holds the reply back until release(), which keeps this source without a status
  // while the rows are checked. It is set before add(), as adding starts the request.
  server.reply("/held.json", {200, R"({"a": 1})", "application/json", true});
  ds->add(held);
  ASSERT_EQ(panel.rows().size(), 3u);
  EXPECT_FALSE(none->isVisibleTo(&panel));
  const auto* stream = panel.rows()[0];
  EXPECT_EQ(stream->summary(), QStringLiteral("yayin"));
  EXPECT_EQ(stream->intervalText(), localized("%lld sn", 3600LL));
  EXPECT_EQ(stream->dotColor(), statusColor(SourceStatus::ok));
  EXPECT_EQ(panel.rows()[1]->dotColor(), statusColor(SourceStatus::failed));
  EXPECT_EQ(panel.rows()[2]->dotColor(), statusColor(SourceStatus::none));
  EXPECT_EQ(panel.rows()[2]->intervalText(), localized("%lld sn", 5LL));
  EXPECT_EQ(panel.rows()[1]->summary(), QStringLiteral("127.0.0.1"));
  // The request has to reach the server first, so that release() has a held reply to let go.
  ASSERT_TRUE(waitUntil([&] { return server.count("/held.json") >= 1; }));
  server.release();
  // The rows are fetched again on each try, since the panel may replace them, and the size is
  // tested first to keep index 2 valid.
  EXPECT_TRUE(waitUntil([&] { return panel.rows().size() == 3 && panel.rows()[2]->dotColor() == statusColor(SourceStatus::ok); }));
}

TEST_F(SourcesViewsTest, BrowserListsValuesEditsAndDeletesAtOnce) {
  const DataSource k = serve(QStringLiteral("k"), R"({"items": [{"name": "Ada"}, {"name": "Can"}], "n": 12.5})");
  auto* panel = new DataSourcesPanel(*ds, &window);
  panel->show();
  ASSERT_EQ(panel->rows().size(), 1u);
  panel->rows()[0]->click();
  ASSERT_TRUE(panel->sheet());
  auto* browser = qobject_cast<DataSourceBrowser*>(panel->sheet()->content());
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->statusLabel()->isHidden());
  // Each value is one top-level row named by its path, with list positions as steps of that path.
  // Two items with a name each, plus n, give three rows.
  QStringList rows;
  for (int i = 0; i < browser->values()->topLevelItemCount(); ++i) rows << browser->values()->topLevelItem(i)->text(0);
  EXPECT_EQ(rows, (QStringList{QStringLiteral("items › 0 › name"), QStringLiteral("items › 1 › name"), QStringLiteral("n")}));
  // Editing opens the form over it and keeps it.
  browser->editButton()->click();
  EXPECT_TRUE(browser->editing());
  auto* form = qobject_cast<DataSourceForm*>(browser->form()->content());
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->confirmButton()->isEnabled());
  form->confirmButton()->click();
  EXPECT_FALSE(browser->editing());
  EXPECT_TRUE(browser->isVisible());
  // A failure shows in the header and keeps the last values.
  server.reply("/k.json", {500, "no"});
  // Updating with an unchanged copy is enough to fetch again, and by then the server answers 500.
  DataSource edited = ds->sources()[0];
  ds->update(edited);
  ASSERT_TRUE(waitUntil([&] { return !browser->statusLabel()->isHidden(); }));
  EXPECT_EQ(browser->values()->topLevelItemCount(), 3);
  // One click deletes and closes.
  browser->deleteButton()->click();
  // The store and the rows are already empty when click() returns; only the closing of the sheet
  // takes longer.
  EXPECT_TRUE(ds->sources().isEmpty());
  EXPECT_TRUE(panel->rows().empty());
  EXPECT_TRUE(waitUntil([&] { return !panel->browsing(); }));
  (void)k;
}

TEST_F(SourcesViewsTest, ReturnClosesTheSheets) {
  auto* sheetView = new DataSourcesSheet(*ds);
  bool closed = false;
  presentSheet(&window, sheetView, [&] { closed = true; });
  pressReturn(sheetView);
  EXPECT_TRUE(closed);
  const DataSource k = serve(QStringLiteral("k"), R"({"a": 1})");
  auto* browser = new DataSourceBrowser(k, *ds);
  // The same flag serves both sheets, so it must be reset or the second check would pass on the
  // first one's result.
  closed = false;
  presentSheet(&window, browser, [&] { closed = true; });
  pressReturn(browser);
  EXPECT_TRUE(closed);
  // Return only closes the browser; the source it showed stays in the store.
  EXPECT_EQ(ds->sources().size(), 1);
}
