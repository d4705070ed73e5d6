// Pictures of the binding views in both appearances, written for looking at
// (PELLAVO_SNAPSHOTS names the folder).

#include "studio/sceneeditor/inspector/TextBox.h"
#include "studio/sceneeditor/inspector/TextStyleEditor.h"
#include "studio/dataviews/DataSourceBrowser.h"
#include "studio/dataviews/DataSourceForm.h"
#include "studio/dataviews/DataSourcesPanel.h"
#include "studio/dataviews/ImageSourceEditor.h"
#include "studio/dataviews/ListEditor.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/dataviews/MetricEditor.h"
#include "studio/dataviews/tests/StoreFixture.h"

#include "platform/gfx/WindowPng.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "test/support/PictureDistance.h"
#include "test/support/SettleMotions.h"
#include "test/support/SnapshotChecks.h"

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QVBoxLayout>

using namespace pellavo;
using pellavo::test::waitUntil;

namespace {

// The inspector's column behind an editor.
class Column : public QWidget {
 public:
  // Only the width is fixed; the height is left to the layout and so follows the editor inside.
  explicit Column(int width) { setFixedWidth(width); }

 protected:
  // The colour is asked for at each paint, so the column keeps none from an earlier appearance.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::panel.of(this));
  }
};

// Tests run their body once per appearance through both(), and write() saves each picture and also
// keeps it in `pictures`. The comparisons read that store, so they belong after both rounds are
// done.
class ViewsSnapshotTest : public pellavo::testing::StoreFixture {
 protected:
  // Gives the store stream values, two JSON sources and one that fails. The avatar reply is
  // registered before the source whose values point to it, so a view can load the picture as soon
  // as it sees the address.
  void fill() {
    // A plain orange 16 by 16 PNG is encoded in memory, so the test needs no picture file on disk.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(255, 149, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.reply("/pic/avatar.png", {200, png, "image/png"});
    ds->setStreamValues({{QStringLiteral("izleyici"), DataValue(1284.0)},
                         {QStringLiteral("baslik"), DataValue(QStringLiteral("Akşam yayını"))},
                         {QStringLiteral("canli"), DataValue(true)}});
    // The server's address is known only at run time, so the JSON below is pieced together around
    // it.
    const QByteArray avatar = server.url("/pic/avatar.png").toUtf8();
    serve(QStringLiteral("kur"), R"({"rates": {"TRY": "34.25", "EUR": 0.92}, "date": "2026-12-18"})");
    serve(QStringLiteral("bagis"), "{\"toplam\": 4520, \"hedef\": 10000, \"son\": [{\"ad\": \"Ada\", \"tutar\": 50, \"avatar\": \"" +
                                       avatar + "\"}, {\"ad\": \"Can\", \"tutar\": 20, \"avatar\": \"" + avatar +
                                       "\"}, {\"ad\": \"Ece\", \"tutar\": 75, \"avatar\": \"" + avatar + "\"}]}");
    // serve() waits for a status, not for success, so it also returns for this failing source.
    serve(QStringLiteral("kapali"), "{}", 503);
  }
  // Writes the picture and keeps it; every text fits inside its label.
  void write(QWidget* widget, const QString& name, Appearance a) {
    // Running motions are brought to rest first, as a picture taken halfway would differ from run
    // to run.
    pellavo::test::settleMotions(widget);
    // Several rounds, because handling one batch of layout events can post further ones.
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    // The appearance ends the name: canli-veri-secici-ekle becomes canli-veri-secici-ekle-koyu.png
    // in dark and -acik.png in light.
    const QString path = snapshotDir() + QLatin1Char('/') + name + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
    const auto written = gfx::writeWidgetPng(widget, path);
    // A failed ASSERT leaves only this helper, not the calling test, so the picture is then absent
    // from `pictures`.
    ASSERT_TRUE(written.ok()) << path.toStdString();
    // Index 0 is dark and 1 is light. A second picture with the same name would replace the first,
    // so names must differ within a test.
    pictures[a == Appearance::dark ? 0 : 1].insert(name, QImage(written.value()));
    EXPECT_EQ(pellavo::test::clippedTexts(widget), QStringList{}) << path.toStdString();
  }
  // Each picture written in both appearances is lighter in the light one.
  void expectLighterInLight() const {
    // Walks the dark pictures and looks up the light one by the same name.
    for (auto it = pictures[0].begin(); it != pictures[0].end(); ++it) {
      ASSERT_TRUE(pictures[1].contains(it.key())) << it.key().toStdString();
      // The margin keeps small differences from passing: a dark picture with a mean of 50 needs a
      // light one above 90.
      EXPECT_GT(pellavo::test::meanLightness(pictures[1].value(it.key())), pellavo::test::meanLightness(*it) + 40)
          << it.key().toStdString();
    }
  }
  QMap<QString, QImage> pictures[2];  // dark, light
  template <class Each>
  void both(Each each) {
    // The appearance is set before the body runs, so widgets are built under it. Light stays set
    // afterwards, and the fixture's SetUp() puts dark back for the next test.
    for (Appearance a : {Appearance::dark, Appearance::light}) {
      StudioAppearance::shared().setAppearance(a);
      each(a);
    }
  }
};

}  // namespace

TEST_F(ViewsSnapshotTest, Pickers) {
  // Must come before fill(), while the store still has no source to list.
  both([&](Appearance a) {
    LiveDataPicker empty(PickMode::insert, {}, {}, *ds, settings);
    empty.show();
    write(&empty, QStringLiteral("canli-veri-secici-bos"), a);
  });
  fill();
  // The second part goes into the picture's name, so the four modes in two appearances give eight
  // separate files.
  const std::pair<PickMode, const char*> modes[] = {{PickMode::insert, "ekle"},
                                                    {PickMode::token, "yazi"},
                                                    {PickMode::number, "sayi"},
                                                    {PickMode::image, "gorsel"}};
  both([&](Appearance a) {
    for (const auto& [mode, tag] : modes) {
      LiveDataPicker picker(mode, {}, {}, *ds, settings);
      picker.show();
      if (mode == PickMode::image) {
        // Row pictures come over the network, so each row is awaited; otherwise the snapshot could
        // catch it still without its picture.
        for (PickRow* row : picker.rows()) EXPECT_TRUE(waitUntil([&] { return row->showsPicture(); }));
      }
      write(&picker, QStringLiteral("canli-veri-secici-") + QString::fromLatin1(tag), a);
    }
  });
  expectLighterInLight();
  // With live data in place the picker lists it; empty it does not.
  const QImage empty = pictures[0].value("canli-veri-secici-bos"), listed = pictures[0].value("canli-veri-secici-ekle");
  // A different size already proves the pictures differ; the colours are compared only when the
  // sizes match.
  EXPECT_TRUE(empty.size() != listed.size() || pellavo::test::colourDistance(empty, listed) > 0.5);
}

TEST_F(ViewsSnapshotTest, Editors) {
  fill();
  both([&](Appearance a) {
    // Declared before the column, so it is destroyed after it: the editor's two functions hold
    // this variable by reference and must not outlive it.
    Metric metric;
    metric.path = QStringLiteral("bagis.toplam");
    metric.display = Metric::Display::bar;
    metric.label = QStringLiteral("Bağış hedefi");
    metric.prefix = QStringLiteral("₺");
    Column metricColumn(300);
    // A layout built on the column makes the column the parent of what is added, so the editor is
    // deleted with it.
    auto* layout = new QVBoxLayout(&metricColumn);
    layout->setContentsMargins(0, 0, 0, 0);
    // The binding reads and writes the local variable, so the editor works here without a scene or
    // a switcher.
    layout->addWidget(new MetricEditor({[&] { return metric; }, [&](const Metric& m) { metric = m; }},
                                       QUuid::createUuid(), *ds, settings, nullptr));
    metricColumn.show();
    write(&metricColumn, QStringLiteral("metrik-duzenleyici-cubuk"), a);

    DataList list;
    // The source's key comes first, then the path in its JSON: this names the three-entry list
    // that fill() serves. The template and the image field below name members of one entry.
    list.source = QStringLiteral("bagis.son");
    list.templateText = QStringLiteral("{{ad}} · {{tutar}} ₺");
    list.imageField = QStringLiteral("avatar");
    list.layout = DataList::Layout::grid;
    Column listColumn(300);
    auto* listLayout = new QVBoxLayout(&listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(new ListEditor({[&] { return list; }, [&](const DataList& l) { list = l; }}, *ds, nullptr));
    listColumn.show();
    write(&listColumn, QStringLiteral("liste-duzenleyici"), a);

    QString text = QStringLiteral("{{yayin.sohbet.yazar}}: {{yayin.sohbet.mesaj}}");
    // The 0 picks the first entry of the list, here Ada's avatar address.
    QString path = QStringLiteral("{{bagis.son.0.avatar}}");
    TextStyle style;
    Column textColumn(300);
    auto* textLayout = new QVBoxLayout(&textColumn);
    textLayout->setContentsMargins(16, 13, 16, 15);
    textLayout->setSpacing(14);
    textLayout->addWidget(new TextBox({[&] { return text; }, [&](const QString& t) { text = t; }}, 88,
                                      QStringLiteral("Her satır ayrı bir cümle olarak kayar."), *ds, settings));
    textLayout->addWidget(new TextStyleEditor({[&] { return style; }, [&](const TextStyle& s) { style = s; }}, false, nullptr));
    // The last argument, where the inspector passes its file chooser, is left empty as no file is
    // picked here.
    auto* image = new ImageSourceEditor({[&] { return path; }, [&](const QString& p) { path = p; }}, *ds, settings, {});
    textLayout->addWidget(image);
    textColumn.show();
    write(&textColumn, QStringLiteral("yazi-kutusu-ve-stil"), a);
  });
  expectLighterInLight();
}

TEST_F(ViewsSnapshotTest, PanelFormAndBrowser) {
  // The four sources cover the states a row can be pictured in here: stream values, a failure, a
  // reply still awaited and a normal answer.
  ds->setStreamValues({{QStringLiteral("izleyici"), DataValue(1284.0)}});
  serve(QStringLiteral("kapali"), "{}", 503);
  const DataSource held{QUuid::createUuid(), QStringLiteral("bekleyen"), server.url("/held.json"), 30};
  server.reply("/held.json", {200, "{}", "application/json", true});
  // Added directly and not through serve(), which waits for a status that the held reply does not
  // give yet.
  ds->add(held);
  const DataSource kur = serve(QStringLiteral("kur"), R"({"rates": {"TRY": 34.25, "EUR": 0.92}, "items": [{"name": "Ada"}]})");
  both([&](Appearance a) {
    QWidget window;
    window.resize(760, 620);
    // Without this a plain child or top-level widget may not paint its palette's Window colour,
    // and that colour is the backdrop behind the sheets.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Palette::window.in(a));
    window.setPalette(palette);
    window.show();
    auto* sheet = new DataSourcesSheet(*ds);
    InWindowSheet* shown = presentSheet(&window, sheet);
    write(&window, QStringLiteral("veri-kaynaklari"), a);
    // Each sheet is dismissed before the next is presented, so that a picture shows one sheet and
    // not a stack.
    shown->dismiss();
    InWindowSheet* form = presentSheet(&window, new DataSourceForm(std::nullopt, *ds));
    write(&window, QStringLiteral("veri-kaynagi-formu"), a);
    form->dismiss();
    InWindowSheet* browser = presentSheet(&window, new DataSourceBrowser(kur, *ds));
    write(&window, QStringLiteral("veri-kaynagi-tarayici"), a);
    browser->dismiss();
  });
  // Released only after both rounds, so the waiting source looks the same in the dark and the
  // light picture.
  server.release();
  expectLighterInLight();
  const QStringList sheets{"veri-kaynaklari", "veri-kaynagi-formu", "veri-kaynagi-tarayici"};
  // Compares each pair once, 0 with 1, 0 with 2 and 1 with 2, which would expose a picture that
  // still shows the previous sheet.
  for (qsizetype i = 0; i < sheets.size(); ++i)
    for (qsizetype j = i + 1; j < sheets.size(); ++j)
      EXPECT_GT(pellavo::test::colourDistance(pictures[0].value(sheets[i]), pictures[0].value(sheets[j])), 0.5)
          << sheets[i].toStdString() << " looks like " << sheets[j].toStdString();
}
