// Pictures of the shorts panel in English, dark and light, for looking at:
// the editor's top bar with the button, the intro with made shorts, the
// options menu, a run at each step, a failed run and the speech-model set-up
// with its failure. Written only when PELLAVO_SNAPSHOTS names a folder.

#include "shorts/panel/ShortsHeader.h"
#include "engine/frames/FrameStore.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/tests/ShortsFixture.h"

#include "editor/panels/EditorEffects.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QApplication>
#include <QMenu>

#include <optional>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using namespace test;

class ShortsPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "PELLAVO_SNAPSHOTS names no folder";
    // Drawn in the style and typeface the studio runs: its menus, scroll bars and buttons are the studio's.
    QApplication::setStyle(new StudioStyle);
    appFont = QApplication::font();
    QApplication::setFont(gfx::uiFont(13));
    StudioMotion::setInstant(true);
    StudioMotion::setFrozenClock(0.35);
    forTesting::setRunningLanguage(QStringLiteral("en"));
  }
  void TearDown() override {
    if (appFont) QApplication::setFont(*appFont);
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    StudioMotion::setFrozenClock(std::nullopt);
    StudioMotion::setInstant(false);
  }

  void write(QWidget* w, const QString& name) {
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(gfx::writeWindowPng(w, dir + "/" + name + ".png").ok()) << name.toStdString();
  }
  // Each state in both schemes, on a panel of its own.
  void both(ShortsCenter& c, WhisperModel& m, const QString& name, const std::function<void(ShortsPanel&)>& extra = {}) {
    for (bool dark : {true, false}) {
      ShortsPanel::Environment env;
      env.whisper = &m;
      env.engines = [this] { return f.engines; };
      env.agentVersion = [](AgentKind) { return std::optional<QString>(QStringLiteral("2.1.4")); };
      env.run = [](ShortsCenter&) {};
      ShortsPanel p(c, nullptr, PanelTones{dark ? Appearance::dark : Appearance::light}, [] {}, std::move(env));
      p.resize(1320, 880);
      setWindowAppearance(&p, dark ? Appearance::dark : Appearance::light);  // the editor window's, here the panel's own
      write(&p, name + (dark ? "-dark" : "-light"));
      if (extra) extra(p);
    }
  }

  std::optional<QFont> appFont;  // the font before, once set
  QString dir;
  Fixture f;
};

TEST_F(ShortsPictures, EditorTopBarWithTheButton) {
  Defaults settings(QDir(f.home.path()).filePath(QStringLiteral("defaults.json")), {});
  AgentSetup agents(settings);
  AIChoiceStore choices(settings, AIChoiceStore::shortsKeys());
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  VideoEditorWindows::Services s;
  s.alert = [](const QString&, const QString&) {};
  s.effects = &effects;
  s.canFindShorts = [&settings, &agents, &choices](EditorDocument& doc) {
    return shortsCenter(doc, settings, agents, choices).canFindShorts();
  };
  FrameStore frames;
  VideoEditorWindows windows(settings, frames, std::move(s));
  const QString folder = QDir(f.home.path()).filePath("Recording");
  writeSpeechTake(folder);
  EditorWindow* w = windows.open(folder);
  ASSERT_TRUE(w);
  w->resize(1400, 860);
  for (bool dark : {true, false}) {
    w->view().setDark(dark);
    write(w, dark ? "editor-topbar-shorts-dark" : "editor-topbar-shorts-light");
  }
  delete w;
}

TEST_F(ShortsPictures, Panel) {
  f.engines = {ShortEngine::claude, ShortEngine::device};
  ShortsCenter& c = f.takeCenter();
  WhisperModel& m = f.makeWhisper();
  c.setEngine(ShortEngine::device);
  ShortInfo a, b;
  a.title = QStringLiteral("How the new mixer saves a show");
  a.a = 10;
  a.b = 85.9;
  b.title = QStringLiteral("The one setting everybody gets wrong about streaming at night");
  b.a = 300;
  b.b = 342;
  // The panel lists the made shorts from the recording's folder when it is shown.
  int n = 0;
  for (ShortInfo* info : {&a, &b}) {
    info->created = QDateTime(QDate(2026, 12, 1), QTime(10, n), Qt::UTC);
    const QString folder = QDir(f.doc->takeFolder()).filePath(QStringLiteral("Kısa Videolar/%1").arg(++n));
    QDir().mkpath(folder);
    ASSERT_TRUE(writeJsonFile(QDir(folder).filePath(kShortInfoFile), info->toJson()).ok());
  }
  both(c, m, QStringLiteral("shorts-intro-made"));
  both(c, m, QStringLiteral("shorts-options"), [this](ShortsPanel& p) {
    QMenu* menu = p.header()->optionsMenu();
    menu->popup(p.mapToGlobal(QPoint(900, 60)));
    QApplication::processEvents();
    write(menu, p.palette().dark() ? "shorts-options-menu-dark" : "shorts-options-menu-light");
    menu->hide();
  });

  c.setEngine(ShortEngine::claude);
  c.state = ShortsState::working(QStringLiteral("x"));
  c.startedAt = QDateTime::currentDateTimeUtc().addSecs(-95);
  c.stepStartedAt = QDateTime::currentDateTimeUtc().addSecs(-41);
  c.stepNotes = {{0, QStringLiteral("412 words · 0:41")}, {1, QStringLiteral("6 candidates")}};
  const ShortsLive lives[3] = {
      {QStringLiteral("Transcribing the microphone"), 0.42, QStringLiteral("1:02 / 2:30"),
       QStringLiteral("and then we turned the whole mixer around")},
      {QStringLiteral("Reading the transcript"), std::nullopt, QStringLiteral("412 words"),
       QStringLiteral("the best part is the end")},
      {QStringLiteral("Grabbing covers"), 0.66, QStringLiteral("4 / 6"), QString()},
  };
  for (int phase = 0; phase < 3; ++phase) {
    c.phase = phase;
    c.live = lives[phase];
    both(c, m, QStringLiteral("shorts-step%1").arg(phase));
  }
  c.state = ShortsState::failed(QStringLiteral("The sound file could not be opened: mic.wav is unreadable."));
  both(c, m, QStringLiteral("shorts-failed"));
  // A language the stand-in recogniser cannot hear: the model offered beside the reason, in both languages.
  for (const char* language : {"en", "tr"}) {
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    c.state = ShortsCenter::noWordsState(QStringLiteral("tr_TR"), false, {});
    both(c, m, QStringLiteral("shorts-model-needed-") + QString::fromLatin1(language));
  }
  forTesting::setRunningLanguage(QStringLiteral("en"));

  // The results layout's frame: its slots wait for the list, card and map.
  c.results = {candidate(QStringLiteral("One")), candidate(QStringLiteral("Two"))};
  c.state = {ShortsState::Kind::done, {}};
  c.usedEngine = ShortEngine::claude;
  both(c, m, QStringLiteral("shorts-results-frame"));
  c.results.clear();
  // Nothing found after the agent failed: the failure shows under the message.
  c.note = QStringLiteral("Claude did not answer (exit 1); the model on this computer chose.");
  both(c, m, QStringLiteral("shorts-no-results-note"));
  c.note.reset();

  c.state = {};
  m.setEnabled(true);
  // Switched on, the model not fetched yet: its size and name, in both languages.
  both(c, m, QStringLiteral("shorts-whisper-setup"));
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  both(c, m, QStringLiteral("shorts-whisper-setup-tr"));
  forTesting::setRunningLanguage(QStringLiteral("en"));
  m.prepare();  // no download source: fails at once
  both(c, m, QStringLiteral("shorts-whisper-failed"));
}

}  // namespace
}  // namespace pellavo::shorts
