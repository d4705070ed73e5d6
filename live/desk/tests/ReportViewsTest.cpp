/*
 * Builds the report sheet and the history panel directly and reads back what they show. The fresh
 * flag switches the sheet's header between the outcome of the stream and the report's own title
 * and date. The history panel takes its rows from a LiveMeter and follows changes made to it while
 * the panel is open. The snapshot test at the end draws both widgets, the filled history from
 * reports written to disk by one meter and loaded by another.
 */
#include "live/desk/DeskViews.h"
#include "live/desk/LiveHistoryPanel.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveReportSheet.h"
#include "live/desk/ReportChart.h"
#include "live/desk/tests/DeskSnapshots.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SolidButton.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace pellavo {
namespace {

LiveReport lasting(double seconds, std::vector<LiveReport::Row> rows = {}) {
  LiveReport r;
  r.id = QUuid::createUuid();
  r.title = "Akşam sohbeti";
  r.started = QDateTime(QDate(2026, 3, 3), QTime(20, 5), QTimeZone::utc());
  r.ended = r.started.addMSecs(static_cast<qint64>(seconds * 1000));
  r.platforms = std::move(rows);
  return r;
}

// Both rows carry a link, so when the failed one offers no replay, the reason is the failed flag
// and not a missing address.
const LiveReport::Row kDone{"youtube", "YouTube · Kanal", "Bitti", false, QUrl("https://youtu.be/x")};
const LiveReport::Row kFailed{"twitch", "Twitch", "Sunucu bağlantıyı kapattı", true, QUrl("https://twitch.tv/k")};

TEST(ReportSheetTest, HeaderFollowsFreshAndOutcome) {
  struct Case {
    const char* name;
    std::vector<LiveReport::Row> rows;
    bool fresh;
    const char* symbol;
    const char* summary;
  };
  // A report without rows has no failure and so counts as done everywhere. 3725 s is 1 h 2 min 5
  // s, shown as 1:02:05 in every case.
  const std::vector<Case> cases = {
      {"fresh, all done", {kDone}, true, "checkmark", "Bütün hedeflerde bitti."},
      {"fresh, no rows", {}, true, "checkmark", "Bütün hedeflerde bitti."},
      {"fresh, one failed", {kDone, kFailed}, true, "exclamationmark", "Bir platformda sorun oldu; ayrıntısı aşağıda."},
  };
  for (const Case& c : cases) {
    LiveReportSheet sheet(lasting(3725, c.rows), c.fresh, {});
    EXPECT_EQ(sheet.outcomeSymbol(), c.symbol) << c.name;
    EXPECT_EQ(sheet.summaryLine(), c.summary) << c.name;
    EXPECT_EQ(sheet.titleText(), "Yayın bitti · 1:02:05") << c.name;
  }
  // Without the fresh flag the failed row has no effect on the symbol. Below an hour the duration
  // is minutes and seconds in two digits: 65 s gives 01:05. Only the year of the date is checked,
  // not its wording.
  LiveReportSheet old(lasting(65, {kDone, kFailed}), false, {});
  EXPECT_EQ(old.outcomeSymbol(), "chart.bar.xaxis");
  EXPECT_EQ(old.titleText(), "Akşam sohbeti");
  EXPECT_TRUE(old.summaryLine().endsWith(" · 01:05")) << old.summaryLine().toStdString();
  EXPECT_TRUE(old.summaryLine().contains("2026"));
}

TEST(ReportSheetTest, FiguresChartAndRows) {
  LiveReport quiet = lasting(60, {kDone, kFailed, {"myspace", "Eski", "Bitti", false, QUrl("https://example.com")}});
  // Samples without viewer entries leave both viewer figures unknown, shown as a dash, whereas
  // missing message and follow counts come to a plain 0.
  quiet.samples = {{0, {}, {}, {}}, {30, {}, {}, {}}};
  LiveReportSheet sheet(quiet, true, {});
  const auto figures = sheet.figures();
  ASSERT_EQ(figures.size(), 4);
  EXPECT_EQ(figures[0].first, "—");
  EXPECT_EQ(figures[1].first, "—");
  EXPECT_EQ(figures[2].first, "0");
  EXPECT_EQ(figures[3].first, "0");
  EXPECT_EQ(figures[3].second, "Yeni takipçi");
  EXPECT_EQ(sheet.chart(), nullptr);  // two samples: no chart
  // A failed row offers no replay; an unknown platform keeps its texts and link.
  EXPECT_EQ(sheet.replayRows(), (QStringList{"youtube", "myspace"}));
  EXPECT_TRUE(sheet.rowTexts().contains("Sunucu bağlantıyı kapattı"));

  LiveReport average = quiet;
  // The third sample has no viewer entry and stays out of the average: (1 + 2) / 2 = 1.5 shows as
  // 2, where dividing by 3 would show 1. Three samples are enough for the chart to appear.
  average.samples = {{0, {{"kick", 1}}, {}, {}}, {10, {{"kick", 2}}, {{"kick", 12345}}, {}}, {20, {}, {{"kick", 12345}}, {}}};
  LiveReportSheet charted(average, false, {});
  EXPECT_NE(charted.chart(), nullptr);
  EXPECT_EQ(charted.figures()[0].first, "2");
  EXPECT_EQ(charted.figures()[1].first, "2");  // 1.5 away from zero
  // The expected text goes through formatCount too, so this holds whatever the default grouping
  // sign is; the explicit locales below pin the signs.
  EXPECT_EQ(charted.figures()[2].first, formatCount(12345));

  EXPECT_EQ(LiveReportSheet::followersLabel("en"), "New followers");
  EXPECT_EQ(LiveReportSheet::followersLabel("tr"), "Yeni takipçi");
  EXPECT_EQ(formatCount(12345, QLocale("tr_TR")), "12.345");
  EXPECT_EQ(formatCount(12345, QLocale("en_US")), "12,345");
}

TEST(ReportSheetTest, RecordingRowOnlyForAFileThatIsThere) {
  QTemporaryDir dir;
  const QString path = dir.filePath("yayın-2026-03-03.mp4");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  LiveReport r = lasting(120);
  r.recording = path;
  QString revealed;
  LiveReportSheet with(r, true, {}, {{}, [&](const QString& p) { revealed = p; }});
  EXPECT_EQ(with.existingRecording(), path);
  EXPECT_TRUE(with.rowTexts().contains("yayın-2026-03-03.mp4"));
  // The report still holds the path and only the file is gone, so the second sheet has to look at
  // the disk.
  QFile::remove(path);
  LiveReportSheet gone(r, true, {});
  EXPECT_FALSE(gone.existingRecording());
  EXPECT_TRUE(gone.rowTexts().isEmpty());  // no rows and no file: no card
}

TEST(ReportSheetTest, ReturnRunsDone) {
  int done = 0;
  LiveReportSheet sheet(lasting(30, {kDone}), true, [&] { ++done; });
  // A destination's state and the button never read the same word.
  EXPECT_FALSE(sheet.rowTexts().contains(sheet.doneButton()->text()));
  // The key goes to the sheet itself and not to the button, so Return has to work without the
  // button having been pressed.
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_EQ(done, 1);
  sheet.doneButton()->click();
  EXPECT_EQ(done, 2);
}

// dir comes before meter because meter's folder lies in it; members are destroyed in reverse
// order, so the folder is removed after meter is gone. The clock stands at 12:00, which makes a
// stream started at 10:00 last 2:00:00.
class HistoryPanelTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  LiveMeter meter{dir.filePath("Reports"), [] { return QDateTime(QDate(2026, 3, 9), QTime(12, 0), QTimeZone::utc()); }};
};

TEST_F(HistoryPanelTest, EmptyThenRowsThatFollowTheHistory) {
  std::vector<LiveReport> opened;
  LiveHistoryPanel panel(meter, [&](const LiveReport& r) { opened.push_back(r); });
  panel.show();
  // The test doesn't load the history itself, so the panel must have done it.
  EXPECT_TRUE(meter.loaded());
  EXPECT_TRUE(panel.showsEmpty());
  EXPECT_EQ(panel.listHeight(), 0);

  meter.start("Yayın", QDateTime(QDate(2026, 3, 9), QTime(10, 0), QTimeZone::utc()));
  meter.finish({}, std::nullopt);
  EXPECT_FALSE(panel.showsEmpty());
  ASSERT_EQ(panel.rowCount(), 1);
  EXPECT_EQ(panel.rowTexts(0).size(), 2);  // no viewer counts: no eye label
  EXPECT_TRUE(panel.rowTexts(0).at(1).endsWith(" · 2:00:00")) << panel.rowTexts(0).at(1).toStdString();
  QTest::mouseClick(panel.row(0), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id, meter.history()[0].id);
  // Deleting the hovered report has to clear the hovered id as well, or it would name a report
  // that no longer exists.
  panel.setHovered(meter.history()[0].id);
  meter.deleteReport(meter.history()[0].id);
  EXPECT_TRUE(panel.showsEmpty());
  EXPECT_FALSE(panel.hovered());
}

TEST_F(HistoryPanelTest, ManyReportsScroll) {
  for (int i = 0; i < 30; ++i) {
    meter.start(QStringLiteral("Yayın %1").arg(i), QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()).addDays(i));
    meter.finish({}, std::nullopt);
  }
  // The panel isn't shown here: its rows and list height have to be ready once it is built. With
  // 30 rows the height stops at its maximum.
  LiveHistoryPanel panel(meter, {});
  EXPECT_EQ(panel.rowCount(), 30);
  EXPECT_EQ(panel.listHeight(), LiveHistoryPanel::kMostListHeight);
}

LiveReport demoFailed() {
  LiveReport r = LiveReport::demo(42, QDateTime(QDate(2026, 3, 3), QTime(21, 0), QTimeZone::utc()));
  r.platforms.push_back({"twitch", "Twitch · pellavo", "Sunucu bağlantıyı kapattı (RTMP 1935)", true, std::nullopt});
  return r;
}

// Over the Live page the report lies on the sheet's own rounded card, as
// every sheet does: its corner shows the dimmed page, not a square of its own.
TEST(ReportSheetTest, LiesOnTheSheetsRoundedCard) {
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    QWidget page;
    page.resize(900, 900);
    setWindowAppearance(&page, a);
    page.setAutoFillBackground(true);
    InWindowSheet* sheet = InWindowSheet::open(&page, new LiveReportSheet(lasting(3725, {kDone}), true, {}));
    page.show();
    QCoreApplication::processEvents();
    const QImage picture = page.grab().toImage();
    // The panel's rectangle includes the part cut off by the rounded corner. One pixel inside it
    // must therefore match the dimmed page 4 pixels outside, while a point 40 right and 12 down
    // lies on the card and must differ.
    const QPoint corner = sheet->panel()->geometry().topLeft();
    const QRgb dimmed = picture.pixel(corner - QPoint(4, 4));
    EXPECT_EQ(picture.pixel(corner + QPoint(1, 1)), dimmed) << int(a);
    EXPECT_NE(picture.pixel(corner + QPoint(40, 12)), dimmed) << int(a);
  }
}

TEST(ReportSnapshots, SheetsAndHistory) {
  const LiveReport demo = LiveReport::demo(42, QDateTime(QDate(2026, 3, 3), QTime(21, 0), QTimeZone::utc()));
  struct Case {
    QString name;
    LiveReport report;
    bool fresh;
  };
  for (const Case& c : {Case{QStringLiteral("rapor-taze"), demo, true}, Case{QStringLiteral("rapor-sorunlu"), demoFailed(), true},
                        Case{QStringLiteral("rapor-gecmis"), demo, false}}) {
    const QString& name = c.name;
    const auto images = test::snapshotBoth(name, [&] { return std::make_unique<LiveReportSheet>(c.report, c.fresh, [] {}); });
    for (const QImage& image : images) EXPECT_EQ(image.width(), 620 * 2) << name.toStdString();
  }
  // The messages chart with a time under the pointer: bars, rule and read-out.
  test::snapshotBoth("rapor-mesaj", [&] {
    auto sheet = std::make_unique<LiveReportSheet>(demo, false, [] {});
    // The metric comes first because changing it clears the pointer time. In a 42-minute report
    // messages use 60 s buckets, so 1210 s snaps to 1200 s.
    sheet->chart()->setMetric(LiveReport::Metric::messages);
    sheet->chart()->setPointerTime(demo.started.addSecs(1210));
    return sheet;
  });
  QTemporaryDir dir;
  LiveMeter meter(dir.filePath("Reports"));
  test::snapshotBoth("gecmis-bos", [&] { return std::make_unique<LiveHistoryPanel>(meter, nullptr); });
  for (int i = 0; i < 6; ++i) {
    LiveReport r = LiveReport::demo(30 + 20 * i, QDateTime(QDate(2026, 3, 1 + i), QTime(21, 0), QTimeZone::utc()));
    r.title = i % 2 ? QStringLiteral("Canlı yayın") : QStringLiteral("Oyun gecesi #%1").arg(i + 1);
    // One report without samples puts a row without viewer counts among the others.
    if (i == 2) r.samples.clear();
    meter.saveReport(r);
  }
  // Flushing comes first, since the second meter loads from the same folder and can only list
  // reports that have reached it.
  meter.flushFiles();
  LiveMeter full(dir.filePath("Reports"));
  full.loadHistory();
  ASSERT_EQ(full.history().size(), 6u);
  test::snapshotBoth("gecmis-dolu", [&] { return std::make_unique<LiveHistoryPanel>(full, nullptr); });
}

}  // namespace
}  // namespace pellavo
