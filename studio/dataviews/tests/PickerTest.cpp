/*
 * Checks which fields of the live sources a picker offers and what choosing one reports. Most
 * tests serve JSON under a key and ask pickSections for the rows of a mode, which needs no widget;
 * the others open a LiveDataPicker over the same store and click, scroll or wait for data. A
 * field's path is its source's key followed by its place in the JSON. Row clicks and menu choices
 * are recorded apart, so a test can tell which callback ran.
 */
#include "studio/dataviews/DataPick.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/dataviews/tests/StoreFixture.h"

#include "engine/livedata/DataFormats.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

using namespace pellavo;
using pellavo::test::waitUntil;
using pellavo::testing::DataReply;

namespace {

class PickerTest : public pellavo::testing::StoreFixture {
 protected:
  std::vector<DataPick> picks;
  std::vector<DataPick> menuPicks;
  std::unique_ptr<LiveDataPicker> picker(PickMode mode) {
    // Both callbacks write into the fixture's vectors through this, so the picker must go before
    // the fixture does. Returning it as a unique_ptr ties it to the test body, which ends first.
    auto p = std::make_unique<LiveDataPicker>(
        mode, [this](const DataPick& pick) { picks.push_back(pick); },
        [this](const DataPick& pick) { menuPicks.push_back(pick); }, *ds, settings);
    // Rows are made for the part of the list in view, so a test can look for them only once the
    // picker is shown.
    p->show();
    return p;
  }
  static std::vector<QString> paths(const std::vector<PickSection>& sections) {
    std::vector<QString> out;
    for (const auto& s : sections)
      for (const auto& r : s.rows) out.push_back(r.path);
    return out;
  }
  // The result points into the given sections. Callers must keep that vector in a variable, since
  // a temporary one would leave the pointer dangling. Null means that no row has the path.
  static const PickRowData* rowOf(const std::vector<PickSection>& sections, const QString& path) {
    for (const auto& s : sections)
      for (const auto& r : s.rows)
        if (r.path == path) return &r;
    return nullptr;
  }
  static QStringList labels(const PickMenuItems& items) {
    QStringList out;
    for (const auto& [label, pick] : items) out << label;
    return out;
  }
};

QString textAs(DataFormat f) { return localized("Yazı olarak · %@", dataFormatLabel(f)); }

}  // namespace

TEST(PickRules, NumbersAreReadWholeWithADot) {
  // The whole text has to be a number: spaces at either end, a decimal comma, a second dot or a
  // hex prefix all fail. Signs and exponents pass, and so do "inf" and "nan", so a caller can
  // still get a value that is not finite.
  const std::pair<const char*, bool> cases[] = {{"12.5", true}, {"12,5", false}, {" 12", false}, {"12 ", false},
                                                {"-3e2", true}, {"+4", true},    {"inf", true},  {"nan", true},
                                                {"", false},    {"1.2.3", false}, {"++1", false}, {"0x10", false}};
  for (const auto& [text, reads] : cases) EXPECT_EQ(readsAsNumber(QString::fromUtf8(text)), reads) << text;
}

TEST(PickRules, TokensAreCanonical) {
  // The plain format is left out of the token, so a field without formatting has one spelling
  // only.
  EXPECT_EQ(dataToken(QStringLiteral("yayin.izleyici"), DataFormat::plain), QStringLiteral("{{yayin.izleyici}}"));
  EXPECT_EQ(dataToken(QStringLiteral("yayin.izleyici"), DataFormat::integer), QStringLiteral("{{yayin.izleyici|tam}}"));
}

TEST_F(PickerTest, ModesListTheFieldsThatSuitThem) {
  serve(QStringLiteral("n"), R"({"a": 42, "b": "12.5", "c": "12,5", "d": true,
      "p": "http://127.0.0.1:9/x/avatar", "q": "HTTP://127.0.0.1:9/y.png", "r": "https://127.0.0.1:9/z.PNG",
      "t": "2026-03-01T10:00:00Z"})");
  struct Case {
    PickMode mode;
    std::vector<QString> rows;
  };
  // For numbers, "12.5" counts but "12,5" does not. For images, n.p passes by its last part
  // "avatar" without an extension and n.r by .PNG in capitals, while n.q fails although it ends in
  // .png, because its scheme is in capitals. Tokens take all eight.
  const Case cases[] = {
      {PickMode::number, {"n.a", "n.b"}},
      {PickMode::image, {"n.p", "n.r"}},
      {PickMode::token, {"n.a", "n.b", "n.c", "n.d", "n.p", "n.q", "n.r", "n.t"}},
  };
  for (const Case& c : cases) {
    const auto sections = pickSections(*ds, c.mode, QString());
    EXPECT_EQ(paths(sections), c.rows) << int(c.mode);
  }
  const auto number = pickSections(*ds, PickMode::number, QString());
  for (const auto& row : number[0].rows) {
    EXPECT_EQ(row.symbol, QStringLiteral("number"));
    // Number rows have nothing to choose but the field itself, so they carry no menu.
    EXPECT_TRUE(row.menu.empty());
  }
  EXPECT_EQ(rowOf(number, QStringLiteral("n.b"))->pick, DataPick(pick::Value{QStringLiteral("n.b"), DataFormat::plain}));
  const auto token = pickSections(*ds, PickMode::token, QString());
  EXPECT_EQ(rowOf(token, QStringLiteral("n.d"))->symbol, QStringLiteral("checkmark.circle"));
  EXPECT_EQ(rowOf(token, QStringLiteral("n.t"))->symbol, QStringLiteral("calendar"));
  EXPECT_EQ(rowOf(token, QStringLiteral("n.c"))->symbol, QStringLiteral("textformat"));
  // A boolean offers only its plain form.
  EXPECT_EQ(labels(rowOf(token, QStringLiteral("n.d"))->menu), QStringList{dataFormatLabel(DataFormat::plain)});
  EXPECT_EQ(rowOf(token, QStringLiteral("n.t"))->menu.size(), 4u);
}

TEST_F(PickerTest, InsertModeOffersMetricsPicturesAndTexts) {
  serve(QStringLiteral("n"), R"({"a": 42, "s": "https://127.0.0.1:9/u/avatar", "w": "merhaba"})");
  const auto sections = pickSections(*ds, PickMode::insert, QString());
  const PickRowData* number = rowOf(sections, QStringLiteral("n.a"));
  // Stops the test here if the row is missing, since the lines below read through the pointer.
  ASSERT_TRUE(number);
  EXPECT_EQ(number->pick, DataPick(pick::Metric{QStringLiteral("n.a"), Metric::Display::number}));
  // The three metric forms come before the five text forms. The order matters, because the menu
  // items are looked up by position further down.
  EXPECT_EQ(labels(number->menu),
            (QStringList{localized("Sayaç olarak"), localized("Hedef çubuğu olarak"), localized("Halka olarak"),
                         textAs(DataFormat::plain), textAs(DataFormat::integer), textAs(DataFormat::two),
                         textAs(DataFormat::compact), textAs(DataFormat::percent)}));
  EXPECT_EQ(number->menu[1].second, DataPick(pick::Metric{QStringLiteral("n.a"), Metric::Display::bar}));
  const PickRowData* avatar = rowOf(sections, QStringLiteral("n.s"));
  ASSERT_TRUE(avatar);
  // In this mode the same kind of string splits by content: one that looks like a picture address
  // becomes an image, another text like n.w a plain value. The picture can still be inserted as
  // text from its menu.
  EXPECT_EQ(avatar->pick, DataPick(pick::Image{QStringLiteral("n.s")}));
  EXPECT_EQ(avatar->image, QStringLiteral("https://127.0.0.1:9/u/avatar"));
  EXPECT_EQ(labels(avatar->menu), (QStringList{localized("Görsel olarak"), textAs(DataFormat::plain),
                                               textAs(DataFormat::upper), textAs(DataFormat::lower)}));
  EXPECT_EQ(rowOf(sections, QStringLiteral("n.w"))->pick, DataPick(pick::Value{QStringLiteral("n.w"), DataFormat::plain}));

  // Clicks go to onPick, menu items to the handler.
  auto view = picker(PickMode::insert);
  PickRow* row = view->row(QStringLiteral("n.a"));
  ASSERT_TRUE(row);
  row->click();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], number->pick);
  ASSERT_TRUE(row->menu());
  // Position 2 is the ring, matching the third label above, so the menu must hold its actions in
  // the order of row.menu with nothing before them.
  row->menu()->itemMenu()->actions().at(2)->trigger();
  ASSERT_EQ(menuPicks.size(), 1u);
  EXPECT_EQ(menuPicks[0], DataPick(pick::Metric{QStringLiteral("n.a"), Metric::Display::ring}));
  // The menu choice has not also gone to onPick; otherwise one action would insert twice.
  EXPECT_EQ(picks.size(), 1u);
}

TEST_F(PickerTest, ArraysAreListsWhenInsertingAndFieldsInTokens) {
  serve(QStringLiteral("k"), R"({"items": [{"name": "Ada"}, {"name": "Can"}, {"name": "Ece"}]})");
  const auto insert = pickSections(*ds, PickMode::insert, QString());
  ASSERT_EQ(insert.size(), 1u);
  // The array is offered as one list, and its members get no rows of their own. The subtitle gives
  // the item count and then sample names.
  ASSERT_EQ(insert[0].rows.size(), 1u);
  const PickRowData& list = insert[0].rows[0];
  EXPECT_EQ(list.title, QStringLiteral("items"));
  EXPECT_EQ(list.subtitle, localized("Liste · %lld öğe", 3LL) + QStringLiteral(" · Ada, Can, Ece"));
  EXPECT_EQ(list.symbol, QStringLiteral("list.bullet.rectangle"));
  EXPECT_TRUE(list.accent);
  EXPECT_TRUE(list.menu.empty());
  EXPECT_EQ(list.pick, DataPick(pick::List{QStringLiteral("k.items")}));
  const auto token = pickSections(*ds, PickMode::token, QString());
  // A token needs a single value, so here each item's field gets its own row, with the item's
  // index as a part of the path.
  EXPECT_EQ(paths(token), (std::vector<QString>{"k.items.0.name", "k.items.1.name", "k.items.2.name"}));
  EXPECT_EQ(token[0].rows[0].title, QStringLiteral("items › 0 › name"));
}

TEST_F(PickerTest, SearchMatchesPathsAndValues) {
  serve(QStringLiteral("usd"), R"({"rates": {"TRY": 13.5, "EUR": 0.9}})");
  serve(QStringLiteral("k"), R"({"a": "x", "b": 2})");
  struct Case {
    const char* query;
    std::vector<QString> rows;
  };
  // The query is trimmed and compared without regard to case. " 3.5\t" finds TRY through its value
  // 13.5, and "RATES.t" matches across the dot in usd.rates.TRY. Blanks alone filter nothing.
  // Results keep the sources in the order they were added, with fields sorted inside each.
  const Case cases[] = {{"usd", {"usd.rates.EUR", "usd.rates.TRY"}},
                        {" 3.5\t", {"usd.rates.TRY"}},
                        {"   ", {"usd.rates.EUR", "usd.rates.TRY", "k.a", "k.b"}},
                        {"RATES.t", {"usd.rates.TRY"}},
                        {"zzz", {}}};
  for (const Case& c : cases) EXPECT_EQ(paths(pickSections(*ds, PickMode::token, QString::fromUtf8(c.query))), c.rows) << c.query;
  // A source with no matching row has no section at all.
  EXPECT_EQ(pickSections(*ds, PickMode::token, QStringLiteral("usd")).size(), 1u);
}

TEST_F(PickerTest, AtMost150FieldRowsMadeAsTheyScrollIn) {
  QByteArray body = "{";
  for (int i = 1; i <= 400; ++i) body += (i > 1 ? "," : "") + QByteArray("\"f") + QByteArray::number(i) + "\": " + QByteArray::number(i);
  body += "}";
  serve(QStringLiteral("big"), body);
  const auto sections = pickSections(*ds, PickMode::token, QString());
  ASSERT_EQ(sections.size(), 1u);
  ASSERT_EQ(sections[0].rows.size(), 150u);
  // Digits in names are ordered as numbers. Sorted as plain text, f10 and f100 would come before
  // f2, and the 150 rows kept would be a different set ending elsewhere.
  EXPECT_EQ(sections[0].rows.front().path, QStringLiteral("big.f1"));
  EXPECT_EQ(sections[0].rows.back().path, QStringLiteral("big.f150"));
  auto view = picker(PickMode::token);
  // Only about a screenful exists at first. The bounds are loose because the count depends on the
  // row and window height.
  const size_t first = view->rows().size();
  EXPECT_GT(first, 5u);
  EXPECT_LT(first, 30u);
  // Jumping to the end makes the rows there at once but skips those in between, so f75, passed
  // over without being in view, still has no widget.
  view->list()->verticalScrollBar()->setValue(view->list()->verticalScrollBar()->maximum());
  EXPECT_TRUE(view->row(QStringLiteral("big.f150")));
  EXPECT_FALSE(view->row(QStringLiteral("big.f75")));
}

TEST_F(PickerTest, StreamSectionIsGreenAndFailuresRed) {
  ds->setStreamValues({{QStringLiteral("izleyici"), DataValue(12.0)}});
  serve(QStringLiteral("bad"), "{}", 500);
  const DataSource quiet{QUuid::createUuid(), QStringLiteral("q"), server.url("/held"), 60};
  // The reply is set up before the source is added, so that the first request is held. The source
  // then stays without value or status for the checks below.
  server.reply("/held", {200, R"({"v": 1})", "application/json", true});
  ds->add(quiet);
  const auto sections = pickSections(*ds, PickMode::insert, QString());
  // A failed source and a waiting one are both left out of the sections, so their state has to be
  // asked for through sourceStatus.
  ASSERT_EQ(sections.size(), 1u);  // the others hold no value yet
  EXPECT_EQ(sections[0].source.key, QStringLiteral("yayin"));
  EXPECT_EQ(statusColor(sections[0].status), QColor::fromRgbF(0.196f, 0.843f, 0.294f));
  // The waiting source was added last, so it is at the back of the list.
  EXPECT_EQ(sourceStatus(*ds, ds->sources().back().id), SourceStatus::none);
  for (const DataSource& s : ds->sources())
    if (s.key == QLatin1String("bad")) {
      EXPECT_EQ(sourceStatus(*ds, s.id), SourceStatus::failed);
    }
  // Lets the held request finish before the fixture is taken down.
  server.release();
}

TEST_F(PickerTest, EmptyStateAndTheSampleSourceAddedOnce) {
  auto view = picker(PickMode::insert);
  EXPECT_TRUE(view->showsEmptyState());
  server.reply("/v1/latest?from=USD&to=TRY,EUR", {200, R"({"rates": {"TRY": 34.2, "EUR": 0.92}})"});
  // Points the sample's base address at the test server. This must come before addSample(), which
  // builds the source's URL from it, or the request would go elsewhere.
  ASSERT_TRUE(settings.set(QStringLiteral("data.sampleRatesBase"), server.url("")).ok());
  view->addSample();
  // A second call finds the source already there and adds nothing, as a double click on the button
  // would.
  view->addSample();
  ASSERT_EQ(ds->sources().size(), 1);
  EXPECT_EQ(ds->sources()[0].key, QStringLiteral("usd"));
  EXPECT_EQ(ds->sources()[0].interval, 180);
  EXPECT_EQ(ds->sources()[0].url, server.url("/v1/latest?from=USD&to=TRY,EUR"));
  // The source is listed as soon as it is added, but its values arrive later. The open picker has
  // to build the row and drop the empty state by itself, as the test calls no refresh.
  ASSERT_TRUE(waitUntil([&] { return view->row(QStringLiteral("usd.rates.TRY")) != nullptr; }));
  EXPECT_FALSE(view->showsEmptyState());
  EXPECT_EQ(view->row(QStringLiteral("usd.rates.TRY"))->data().subtitle, formatDataValue(DataValue(34.2), DataFormat::plain));
}

TEST_F(PickerTest, RowPictureArrivesFromTheCache) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  server.reply("/pic/logo.png", {200, png, "image/png"});
  // Both addresses end in .png, so both get rows in image mode, but the server has a reply for
  // only one of them.
  serve(QStringLiteral("k"), "{\"logo\": \"" + server.url("/pic/logo.png").toUtf8() + "\", \"broken\": \"" +
                                 server.url("/pic/missing.png").toUtf8() + "\"}");
  auto view = picker(PickMode::image);
  PickRow* logo = view->row(QStringLiteral("k.logo"));
  PickRow* broken = view->row(QStringLiteral("k.broken"));
  ASSERT_TRUE(logo && broken);
  EXPECT_TRUE(waitUntil([&] { return logo->showsPicture(); }));
  // Waits until the missing picture has really been asked for. Without this, the next check could
  // pass simply because no loading had begun.
  EXPECT_TRUE(waitUntil([&] { return server.count("/pic/missing.png") >= 1; }));
  EXPECT_FALSE(broken->showsPicture());
  // A row whose picture failed to load can still be picked, since the pick carries the field's
  // path and not the image.
  broken->click();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], DataPick(pick::Image{QStringLiteral("k.broken")}));
}
