// The prompt as the user meets it: keyboard answers, closing the window, one
// window at a time; and the picture the snapshot mode writes.

#include "app/crash/CrashNeighbour.h"
#include "app/crash/CrashPrompt.h"
#include "app/crash/tests/CrashFixtures.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "test/support/WaitUntil.h"
#include "support/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace pellavo;
using namespace pellavo::crashtest;
using pellavo::test::waitUntil;

namespace {

// Counts visible windows, so a closed prompt drops out even if its object is still waiting to be
// deleted.
int openPrompts() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<CrashPromptView*>(w) && w->isVisible()) ++n;
  return n;
}

// Two reports pending, and the prompt following them as the root view makes it.
struct PromptWorld : ReportsWorld {
  // The neighbour is built on *model, so the model is declared first and destroyed after it.
  std::unique_ptr<CrashReports> model;
  std::unique_ptr<CrashNeighbour> neighbour;
  PromptWorld() {
    reportsSinceLastStart(2);
    model = reports();
    neighbour = std::make_unique<CrashNeighbour>(*model);
    // Connected before check() so that no change is missed. The neighbour is also the context
    // object, which ends the connection, and with it the use of this, when the neighbour goes.
    QObject::connect(neighbour.get(), &Neighbour::changed, neighbour.get(), [this] {
      if (neighbour->hasPending()) neighbour->showPrompt();
      else neighbour->closePrompt();
    });
    neighbour->check();
  }
  // Runs while the server and the settings of the base still exist, so sends left over from a test
  // can finish against them.
  ~PromptWorld() {
    neighbour->closePrompt();
    model->settle();
  }
  CrashPrompt& prompt() { return neighbour->prompt(); }
};

}  // namespace

// Return sends this once, the always button sends and stores the mode, and both Escape and closing
// the window count as a no. In each case the reports stop being pending.
TEST(CrashPrompt, KeyboardAndButtonAnswers) {
  const struct {
    const char* what;
    std::function<void(CrashPromptView*)> act;
    int posts;
    std::optional<QString> mode;
  } cases[] = {
      {"Return", [](CrashPromptView* v) { QTest::keyClick(v, Qt::Key_Return); }, 2, std::nullopt},
      {"Escape", [](CrashPromptView* v) { QTest::keyClick(v, Qt::Key_Escape); }, 0, std::nullopt},
      {"always", [](CrashPromptView* v) { v->findChild<QPushButton*>(QStringLiteral("always"))->click(); }, 2,
       QStringLiteral("always")},
      {"window closed", [](CrashPromptView* v) { v->close(); }, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PromptWorld w;
    ASSERT_TRUE(waitUntil([&] { return w.prompt().current() != nullptr; }));
    EXPECT_EQ(openPrompts(), 1);
    c.act(w.prompt().current());
    EXPECT_FALSE(w.model->hasPending());
    EXPECT_EQ(w.prompt().current(), nullptr);
    // The model and current() change within the answer itself, but the window may need the event
    // loop before it is gone, so this is waited for.
    EXPECT_TRUE(waitUntil([] { return openPrompts() == 0; }));
    if (c.posts > 0) {
      EXPECT_TRUE(waitUntil([&] { return w.server.requests().size() == c.posts; }));
    }
    // Settling first lets a post too many, or one after a refusal, show up in the count.
    w.model->settle();
    EXPECT_EQ(w.server.requests().size(), c.posts);
    EXPECT_EQ(w.defaults.string(keys::diagnosticsMode.key()), c.mode);
  }
}

// Asking again while a prompt is open must keep the same window, not replace it or stack a second
// one.
TEST(CrashPrompt, OneWindowOnly) {
  PromptWorld w;
  ASSERT_TRUE(waitUntil([&] { return w.prompt().current() != nullptr; }));
  CrashPromptView* first = w.prompt().current();
  w.prompt().show(*w.model);
  w.prompt().show(*w.model);
  EXPECT_EQ(w.prompt().current(), first);
  EXPECT_EQ(openPrompts(), 1);
  EXPECT_EQ(first->width(), CrashPromptView::kWidth);
  // The explanation follows a change of appearance while the prompt is open.
  auto* explanation = first->findChild<QLabel*>(QStringLiteral("explanation"));
  // Every line of the wrapped explanation fits.
  EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
  // Below the explanation 140 more pixels must fit: 16 + 90 + 16 + 18. A wrapped text that grows
  // must therefore make the window taller.
  EXPECT_GE(first->height(), explanation->geometry().bottom() + 16 + 3 * 30 + 2 * 8 + 18);
  // Going through both appearances makes at least one step a real change, whichever was set
  // before.
  for (const Appearance a : {Appearance::light, Appearance::dark}) {
    StudioAppearance::shared().setAppearance(a);
    EXPECT_EQ(explanation->palette().color(QPalette::WindowText), Palette::secondary(a));
  }
  // Closing without an answer keeps the reports pending.
  w.prompt().close();
  // This is the difference from the user closing the window, which is taken as a no and clears the
  // list.
  EXPECT_TRUE(w.model->hasPending());
  EXPECT_TRUE(waitUntil([] { return openPrompts() == 0; }));
}

// Starts the real program once per appearance and checks its exit status, its printed line and the
// picture file.
TEST(CrashPrompt, SnapshotModeWritesThePicture) {
  for (const bool light : {false, true}) {
    QTemporaryDir dir;
    const QString png = dir.filePath(light ? QStringLiteral("acik.png") : QStringLiteral("koyu.png"));
    Environment env{{"PELLAVO_UIDO", "crashprompt"}, {"PELLAVO_BENCH", dir.path().toStdString()}, {"PELLAVO_KEYCHAIN", "off"}};
    if (light) env.push_back({"PELLAVO_EDITOR_LIGHT", "1"});
    const Outcome outcome = runProgram(PELLAVO_BINARY, {QStringLiteral("--crashprompt"), png}, env);
    EXPECT_EQ(outcome.status, 0) << outcome.out.toStdString();
    // The printed width is fixed and the height left open, since it follows the text.
    EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("yazıldı: ") + QFileInfo(png).fileName() +
                                       QStringLiteral(" · 284×")))
        << outcome.out.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The picture has two pixels for each unit of the prompt's width.
    EXPECT_EQ(image.width(), 2 * CrashPromptView::kWidth);
    // The background follows the appearance.
    const QColor corner = image.pixelColor(4, 4);
    // Lightness runs from 0 to 255, so the middle separates the light background from the dark
    // one.
    EXPECT_EQ(corner.lightness() > 128, light);
  }
}
