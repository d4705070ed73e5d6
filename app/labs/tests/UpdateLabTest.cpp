// The update lab's pictures, the flag table's order, the view searches and
// the event pump the window labs share.

#include "diagnostics/labs/windows/LabWindowTools.h"
#include "app/labs/UpdateLab.h"
#include "app/labs/tests/LabModels.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace pellavo {
namespace {

// The scratch folder belongs to the caller, so its pictures stay on disk until the test that made
// them has read them back.
QString labFolder(QTemporaryDir& scratch, const char* lab) {
  // PELLAVO_SNAPSHOTS keeps the pictures for the eye.
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")
             ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QLatin1Char('/') + QLatin1String(lab)
             : scratch.filePath(QLatin1String(lab));
}

// Compares the folder's whole listing with a list built by hand, so a missing picture and an extra
// one both fail. Each look gives 4 + 9 + 1 = 14 names, two looks 28, and the three dark-only ones
// make 31.
TEST(UpdateLab, WritesEveryStateOnceInItsAppearances) {
  QTemporaryDir scratch;
  const QString folder = labFolder(scratch, "updatelab");
  // A kept snapshot folder may hold pictures of an earlier run, and a stale name would break the
  // exact comparison below.
  QDir(folder).removeRecursively();
  test::LabStudio studio;
  // The result is an optional: an empty one, meaning that no lab took the flag, fails here just as
  // a non-zero status does.
  ASSERT_EQ(UpdateLab::runFlags(CommandLine({QStringLiteral("--updatelab"), folder}), studio.models()), 0);
  QStringList expected;
  for (const char* look : {"koyu", "acik"}) {
    for (const char* state : {"yeni", "zorunlu", "iniyor", "hazir"})
      expected << QStringLiteral("dugme-%1-%2.png").arg(QLatin1String(state), QLatin1String(look));
    for (const char* state : {"bos", "iniyor", "hazir-yayinda", "zorunlu-yayinda", "hata", "hazirlaniyor", "hazir", "elle",
                              "elle-paket"})
      expected << QStringLiteral("pencere-%1-%2.png").arg(QLatin1String(state), QLatin1String(look));
    expected << QStringLiteral("wifi-%1.png").arg(QLatin1String(look));
  }
  // The update-required screen exists only dark.
  for (const char* state : {"bos", "iniyor", "hazir"}) expected << QStringLiteral("kapi-%1.png").arg(QLatin1String(state));
  QStringList written = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
  // Both lists are sorted because the loops above build the names in another order than the
  // directory lists them.
  expected.sort();
  written.sort();
  EXPECT_EQ(written, expected);

  // A file that cannot be read gives a null image of width 0, so the size checks also catch a
  // picture that is there but broken.
  const auto picture = [&folder](const char* name) { return QImage(QDir(folder).filePath(QLatin1String(name))); };
  EXPECT_EQ(picture("kapi-hazir.png").size(), QSize(2200, 1440));
  EXPECT_EQ(picture("pencere-bos-koyu.png").width(), 2 * 340);
  // The gate follows the updater: a download in progress and a finished one differ.
  EXPECT_NE(picture("kapi-iniyor.png"), picture("kapi-hazir.png"));
  // Fails if the lab wrote the same drawing under both look names.
  EXPECT_NE(picture("pencere-hata-koyu.png"), picture("pencere-hata-acik.png"));
}

// A stand-in table shaped like the real one: the first flag present with its
// arguments wins, an entry without a lab is passed over.
TEST(UpdateLab, FlagTableRunsTheFirstCompleteFlag) {
  std::vector<QString> ran;
  // Makes a lab that only records its name and arguments, as in "store(f,o)", and returns the
  // given status. The name is kept as a pointer, which string literals allow, and the record is
  // shared by reference between the labs.
  const auto lab = [&ran](const char* name, int status) {
    return [&ran, name, status](const QStringList& args) {
      ran.push_back(QLatin1String(name) + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')'));
      return status;
    };
  };
  // The number is how many arguments a flag needs after it. The order here differs from the order
  // in several command lines below, which shows that the table decides and not the command line.
  const UpdateLab::LabFlag table[] = {
      {"--modelfetch", 0, lab("model", 0)}, {"--removelab", 0, nullptr},       {"--storelab", 2, lab("store", 2)},
      {"--decklab", 1, lab("deck", 0)},     {"--updatelab", 1, lab("update", 0)},
  };
  struct Case {
    QStringList args;
    const char* ran;  // null: the studio starts
    int status;
  };
  // In the first case --updatelab comes first and has its argument, yet --modelfetch wins as the
  // earlier table entry, needing none. With --updatelab given twice, the first one supplies "u".
  // The store's status 2 must come back unchanged.
  const Case cases[] = {
      {{"--updatelab", "a", "--modelfetch"}, "model()", 0},
      {{"--updatelab", "u", "--decklab", "d"}, "deck(d)", 0},
      {{"--storelab", "f", "o", "--decklab", "d"}, "store(f,o)", 2},
      {{"--decklab", "d", "--storelab", "f"}, "deck(d)", 0},  // too few for the store: the next flag
      {{"--decklab"}, nullptr, 0},
      {{"--updatelab", "u", "--updatelab"}, "update(u)", 0},
      {{"--decklab", "d", "--updatelab"}, "deck(d)", 0},
      {{"--updatelab"}, nullptr, 0},
      {{"--removelab"}, nullptr, 0},
      {{}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ran.clear();
    const auto status = UpdateLab::runFlagTable(CommandLine(c.args), table);
    // No lab may have run and no status may come back, since even a status of 0 would count as a
    // finished lab.
    if (!c.ran) {
      EXPECT_FALSE(status.has_value());
      EXPECT_TRUE(ran.empty());
      continue;
    }
    // Stops before the empty optional would be read.
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
    // One command line runs one lab, even where several flags on it are complete.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran.front(), QLatin1String(c.ran));
  }
  // Pins the order of the real table without running its labs; as shown above, that order settles
  // which lab wins when several flags are given.
  QStringList order;
  test::LabStudio studio;
  for (const UpdateLab::LabFlag& f : UpdateLab::labFlags(studio.models())) order << QLatin1String(f.flag);
  EXPECT_EQ(order, QStringList({"--modelfetch", "--removelab", "--fxlab", "--storelab", "--settingslab", "--decklab",
                                "--updatelab"}));
}

// The tree is root with outer, box and a label; outer holds nested and table, box holds boxTable
// and list. Widgets made with new end up below root, which deletes them with itself.
TEST(LabWindowTools, SearchesFindViewsDepthFirstWithoutEnteringAMatch) {
  QWidget root;
  auto* column = new QVBoxLayout(&root);
  auto* outer = new QScrollArea;
  auto* inside = new QWidget;
  auto* nested = new QListWidget(inside);  // a scroll view in a scroll view
  auto* table = new QTableWidget(2, 2, inside);
  outer->setWidget(inside);
  auto* box = new QWidget;
  auto* boxTable = new QTableWidget(1, 1, box);
  auto* list = new QListWidget(box);
  column->addWidget(outer);
  column->addWidget(box);
  column->addWidget(new QLabel(QStringLiteral("a")));

  // nested is a scroll view too, but it lies inside outer, which already matched, so the search
  // does not reach it.
  const QList<QAbstractScrollArea*> scrolls = findScrollViews({&root});
  EXPECT_EQ(scrolls, (QList<QAbstractScrollArea*>{outer, boxTable, list}));
  EXPECT_FALSE(scrolls.contains(nested));
  EXPECT_EQ(findViews<QLabel>({&root}).size(), 1);
  // outer is no list widget, so this search does go into it and finds nested. The two roots
  // overlap: list is found once below root and once more below box, and duplicates are kept.
  EXPECT_EQ(findViews<QListWidget>({&root, box}), (QList<QWidget*>{nested, list, list}));
  EXPECT_EQ(findTableView(&root), table);
  EXPECT_EQ(findTableView(box), boxTable);
  // This label becomes a child of root, so the count of one label has to be taken before it is
  // made.
  EXPECT_EQ(findTableView(new QLabel(&root)), nullptr);

  // The tallest wins; of equal ones the first found.
  outer->setGeometry(0, 0, 100, 50);
  boxTable->setGeometry(0, 0, 100, 80);
  list->setGeometry(0, 0, 100, 80);
  // The heights are 50, 80 and 80. boxTable comes before list in the search order checked above,
  // so it wins the tie.
  EXPECT_EQ(tallestScrollView(&root), boxTable);
  QWidget empty;
  EXPECT_EQ(tallestScrollView(&empty), nullptr);
}

// Runs the pump on a clock that only the test moves, so five seconds pass in a few timer ticks.
TEST(LabWindowTools, PumpReturnsAtItsDeadlineOnTheGivenClockAndDispatchesMeanwhile) {
  double now = 100;
  const auto clock = [&now] { return now; };
  bool ran = false;
  // Stays pending through the first pump and fires in the second. It writes to a local of this
  // test, so it has to run before the test ends.
  QTimer::singleShot(0, [&] { ran = true; });
  // With zero seconds the deadline is already reached, and the pump returns without dispatching
  // even a timer that is due.
  UpdateLab::pumpEvents(0, clock);
  EXPECT_FALSE(ran);
  // Each tick moves the stand-in clock by a second: the pump of five seconds
  // needs five of them, and ends within a slice of the deadline.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++ticks;
    now += 1;
  });
  tick.start(1);
  // The clock stands at 100, so the deadline is 105, and five ticks of one second reach it.
  UpdateLab::pumpEvents(5, clock);
  tick.stop();
  EXPECT_TRUE(ran);
  EXPECT_GE(ticks, 5);
  // The upper bound shows that the pump looks at the clock again soon after the deadline instead
  // of dispatching on and on.
  EXPECT_LT(ticks, 200);
  EXPECT_GE(now, 105);
}

// Three and five digits are minimum widths; longer numbers keep all their digits. Sorting by name
// therefore follows the index only up to 999, as kare-1000 sorts before kare-999.
TEST(LabWindowTools, FrameNamesCarryTheirIndexAndTimeWithoutWrapping) {
  EXPECT_EQ(UpdateLab::labFrameName(7, 42), QStringLiteral("kare-007-00042.png"));
  EXPECT_EQ(UpdateLab::labFrameName(1000, 123456), QStringLiteral("kare-1000-123456.png"));
}

TEST(LabWindowTools, TimedFramesWriteNumberedPicturesUntilStopped) {
  QTemporaryDir folder;
  QLabel window(QStringLiteral("kare"));
  window.resize(80, 40);
  // Has to be set before show(), so that the window counts as shown and can be drawn without
  // appearing on the screen.
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  UpdateLab::TimedFrames frames(&window, folder.path());
  // No clock is passed, so this pump runs on its default one while the frames are taken.
  UpdateLab::pumpEvents(0.3);
  const int written = frames.stop();
  const QStringList files = QDir(folder.path()).entryList({QStringLiteral("kare-*.png")}, QDir::Files, QDir::Name);
  ASSERT_GE(written, 2);
  EXPECT_EQ(files.size(), written);
  EXPECT_TRUE(files.first().startsWith(QStringLiteral("kare-000-"))) << files.first().toStdString();
  // The frames are drawn at the window's own size, 80 × 40, not at twice it as the lab pictures
  // are.
  EXPECT_EQ(QImage(folder.filePath(files.last())).size(), window.size());
}

}  // namespace
}  // namespace pellavo
