// The panel's sections: the intro with its engine texts and made shorts, the
// header's summary, engines and choices, the options menu, the steps of a
// working run and the speech-model set-up with its failure.

#include "shorts/panel/ShortsHeader.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsWhisperTexts.h"
#include "shorts/panel/ShortsWidgets.h"
#include "shorts/panel/tests/ShortsFixture.h"
#include "speech/whisper/testing/HubStandIn.h"

#include "agent/views/AIPicker.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "test/support/TurkishTexts.h"
#include "test/support/WaitUntil.h"
#include "support/SettingsKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

// Static initialisation registers this before main, since the expectations here compare against
// Turkish wording. googletest takes ownership of the environment, so the pointer is never deleted
// here.
static auto* const turkishSections = ::testing::AddGlobalTestEnvironment(new pellavo::testing::TurkishTexts);

namespace pellavo::shorts {
namespace {

using namespace test;

// Members are destroyed in reverse order, so the panel goes first, while `f` and `opened`, which
// its callbacks reach through `this`, still exist. Keep the panel last when adding members.
class ShortsSections : public ::testing::Test {
 protected:
  // The switch is static and so shared by the whole test process; TearDown turns it off again so
  // that tests outside this fixture do not inherit it.
  void SetUp() override { StudioMotion::setInstant(true); }
  void TearDown() override { StudioMotion::setInstant(false); }

  Fixture f;
  QStringList opened;
  std::unique_ptr<ShortsPanel> panel;

  // Builds a panel over the controller and keeps it until the next call or a reset, so the
  // returned reference lives no longer than that. A test that needs a speech model in a particular
  // state must call `makeWhisper` first; otherwise one with the default arguments is made here.
  ShortsPanel& make(ShortsCenter& c, bool dark = true) {
    ShortsPanel::Environment env;
    env.whisper = f.whisper ? f.whisper.get() : &f.makeWhisper();
    // Reads `f.engines` when called rather than holding a copy, so a test can change the usable
    // engines under a panel already built, as the steps test does at its end.
    env.engines = [this] { return f.engines; };
    env.agentVersion = [](AgentKind kind) {
      return kind == AgentKind::claude ? std::optional<QString>(QStringLiteral("2.1.4")) : std::nullopt;
    };
    // Does nothing, so a request to search starts no work; the tests write the controller's state
    // by hand instead.
    env.run = [](ShortsCenter&) {};
    env.openFolder = [this](const QString& folder) { opened << folder; };
    // The new panel is complete before the assignment destroys the old one, so when a test calls
    // this twice with one controller, both refer to it for a moment.
    panel = std::make_unique<ShortsPanel>(c, nullptr, PanelTones{dark ? Appearance::dark : Appearance::light}, [] {}, std::move(env));
    panel->resize(1280, 860);
    return *panel;
  }
  // The tests assign fields such as `state`, `phase` and `live` directly. This sends the signal by
  // hand, then runs the pending events so that the widgets can be inspected straight afterwards.
  void refresh(ShortsCenter& c) {
    emit c.changed();
    QApplication::processEvents();
  }
  // Asked of the panel on each use, because a change of state can replace the content: the last
  // test goes from the set-up to the intro. Don't keep a widget pointer from it across a refresh.
  QWidget* content() { return panel->contentWidget(); }
  // A missing label gives a visible placeholder instead of a null pointer, so the comparison fails
  // with readable text and the test can go on.
  QString labelText(const char* name) {
    auto* l = content()->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<none>");
  }
};

TEST_F(ShortsSections, IntroTextsFollowTheEngine) {
  struct Case {
    const char* name;
    std::vector<ShortEngine> available;
    ShortEngine chosen;
    const char* findStart;
    bool hint;
    // What the text must say of what runs and what leaves the machine: the
    // device engine is rules, not a model; the agents' review and rank
    // passes send frame sheets along with the text.
    const char* says;
    const char* neverSays;
  };
  // The first row chooses Claude while the device alone is available, so it checks that the text
  // describes the engine that can run, not the one chosen, and that the hint appears. In the other
  // two rows the chosen engine is available and the hint must be absent.
  const Case cases[] = {
      {"device", {ShortEngine::device}, ShortEngine::claude, "Konuşma ve ses puanlanır;", true, "kurallar",
       "yapay zeka"},
      {"claude", {ShortEngine::claude, ShortEngine::device}, ShortEngine::claude, "Claude konuşmanın tamamını", false,
       "birkaç kare", "yalnız metin"},
      {"codex", {ShortEngine::claude, ShortEngine::codex, ShortEngine::device}, ShortEngine::codex,
       "ChatGPT konuşmanın tamamını", false, "birkaç kare", "yalnız metin"},
  };
  ShortsCenter& c = f.takeCenter();
  for (const Case& k : cases) {
    f.engines = k.available;
    c.setEngine(k.chosen);
    make(c);
    // The size is asserted before the list is indexed. The first of the three texts is the one
    // about finding moments, and the engine's wording is looked for there.
    const QList<QLabel*> texts = content()->findChildren<QLabel*>("howItWorksText");
    ASSERT_EQ(texts.size(), 3) << k.name;
    EXPECT_TRUE(texts[0]->text().startsWith(QString::fromUtf8(k.findStart))) << k.name << texts[0]->text().toStdString();
    EXPECT_TRUE(texts[0]->text().contains(QString::fromUtf8(k.says))) << k.name << texts[0]->text().toStdString();
    EXPECT_FALSE(texts[0]->text().contains(QString::fromUtf8(k.neverSays))) << k.name << texts[0]->text().toStdString();
    EXPECT_EQ(content()->findChild<QLabel*>("deviceHint") != nullptr, k.hint) << k.name;
  }
}

// The pairing of a model that is switched on but not ready is left out, because it shows the
// set-up instead of the intro; the last test covers it.
TEST_F(ShortsSections, WhisperLineOnlyWhenTheModelIsReadyAndOn) {
  struct Case {
    bool ready, enabled, line;
  };
  for (const Case& k : {Case{false, false, false}, Case{true, false, false}, Case{true, true, true}}) {
    // A new fixture for each case keeps the model and the settings of one row from reaching the
    // next. The panel below is declared after it and so is destroyed before it.
    Fixture g;
    ShortsCenter& c = g.takeCenter();
    WhisperModel& m = g.makeWhisper(k.ready, k.enabled);
    ShortsPanel::Environment env;
    env.whisper = &m;
    env.engines = [] { return std::vector<ShortEngine>{ShortEngine::device}; };
    ShortsPanel p(c, nullptr, PanelTones{}, [] {}, std::move(env));
    EXPECT_EQ(p.content(), ShortsPanel::Content::intro) << k.ready << k.enabled;
    EXPECT_EQ(p.contentWidget()->findChild<QWidget*>("whisperLine") != nullptr, k.line) << k.ready << k.enabled;
  }
}

TEST_F(ShortsSections, MadeShortsInTheirOrderWithTheirLength) {
  ShortsCenter& c = f.takeCenter();
  ShortInfo older, newer;
  older.title = QStringLiteral("İlk kısa");
  older.a = 10;
  // 85.9 − 10 is 75.9 seconds, expected as 1:15: the length drops the fraction, where rounding
  // would give 1:16.
  older.b = 85.9;
  newer.title = QStringLiteral("Çok uzun bir başlık ki satıra sığmaz ve sonunda kesilir, uzunluk yine görünür");
  newer.a = 100;
  newer.b = 130;
  // Each pair is a folder and its description. The rows are expected in the order of this list,
  // and a click hands the folder, not the title, to `openFolder`.
  c.existing = {{QStringLiteral("/kayit/Kısa Videolar/bir"), older}, {QStringLiteral("/kayit/Kısa Videolar/iki"), newer}};
  make(c);
  auto* list = content()->findChild<QWidget*>("createdList");
  ASSERT_TRUE(list);
  const QList<QAbstractButton*> rows = list->findChildren<QAbstractButton*>("createdShort");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->text(), older.title);
  EXPECT_EQ(rows[0]->property("length").toString(), "1:15");
  EXPECT_EQ(rows[1]->property("length").toString(), "0:30");
  rows[1]->click();
  EXPECT_EQ(opened, QStringList{"/kayit/Kısa Videolar/iki"});
  auto* heading = list->findChild<QLabel*>();
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->text(), "Oluşturulanlar") << "capitals are the font's";
}

// The summary is computed from the controller alone, so no panel is built and no signal is needed
// between the cases.
TEST(ShortsHeaderTexts, Summary) {
  Fixture f;
  ShortsCenter& c = f.takeCenter();
  struct Case {
    const char* name;
    ShortsState state;
    int results, fixes;
    ShortEngine engine;
    const char* summary;
  };
  // The text "x" carried by the working and failed states must not reach the summary. Corrected
  // words are mentioned for the agent's result, but not when nothing was found, even with three
  // fixes, nor for the device, even with two.
  const Case cases[] = {
      {"working", ShortsState::working("x"), 0, 0, ShortEngine::device, "Aranıyor…"},
      {"failed", ShortsState::failed("x"), 0, 0, ShortEngine::device, "Bulunamadı."},
      {"idle", {}, 0, 0, ShortEngine::device, "Uzun videonun en iyi anları, dikey kısa videolar olarak."},
      {"done, nothing", {ShortsState::Kind::done, {}}, 0, 3, ShortEngine::claude, "Öne çıkan bir an bulunamadı."},
      {"done, device with fixes", {ShortsState::Kind::done, {}}, 3, 2, ShortEngine::device,
       "3 an · bu bilgisayarda seçildi"},
      {"done, codex", {ShortsState::Kind::done, {}}, 4, 2, ShortEngine::codex, "4 an · ChatGPT seçti · 2 kelime düzeltildi"},
  };
  for (const Case& k : cases) {
    c.state = k.state;
    // The summary needs the counts, so the same candidate and the same fix are repeated as often
    // as the row asks.
    c.results.assign(size_t(k.results), candidate("x"));
    c.fixes.assign(size_t(k.fixes), ShortAI::Fix{"a", "b"});
    c.usedEngine = k.engine;
    EXPECT_EQ(ShortsHeader::summary(c), QString::fromUtf8(k.summary)) << k.name;
  }
}

// Claude is missing from the usable engines but has a version; codex is usable but has none. Both
// must be listed, which shows that availability and subtitle come from separate sources.
TEST(ShortsHeaderTexts, PickerEnginesAndIds) {
  const auto engines = ShortsHeader::pickerEngines({ShortEngine::codex, ShortEngine::device}, [](AgentKind kind) {
    return kind == AgentKind::claude ? std::optional<QString>("2.1.4") : std::optional<QString>();
  });
  ASSERT_EQ(engines.size(), 3u);
  EXPECT_EQ(engines[0].id, "claude");
  EXPECT_EQ(engines[0].subtitle, std::optional<QString>("v2.1.4"));
  EXPECT_FALSE(engines[0].available) << "found but not usable (signed out)";
  EXPECT_EQ(engines[1].id, "codex");
  EXPECT_EQ(engines[1].brand, AIBrand::chatgpt);
  EXPECT_EQ(engines[1].subtitle, std::nullopt) << "no known version, no subtitle";
  EXPECT_TRUE(engines[1].available);
  EXPECT_EQ(engines[2].id, "device");
  EXPECT_EQ(engines[2].title, "Bu bilgisayar");
  EXPECT_FALSE(engines[2].kind);
  EXPECT_EQ(ShortsHeader::engineForId("codex"), ShortEngine::codex);
  // Ids match exactly, upper and lower case included, and an unknown id gives none rather than
  // some default engine.
  EXPECT_EQ(ShortsHeader::engineForId("Codex"), std::nullopt);
  EXPECT_EQ(ShortsHeader::engineForId(""), std::nullopt);
}

TEST_F(ShortsSections, HeaderChoicesWriteTheController) {
  f.engines = {ShortEngine::claude, ShortEngine::device};
  ShortsCenter& c = f.takeCenter();
  // Set before the panel is built, so the first tooltip already has to carry it after the summary,
  // joined by a separator.
  c.usedChoice = QStringLiteral("Opus · yüksek");
  ShortsPanel& p = make(c);
  ShortsHeader& h = *p.header();
  EXPECT_EQ(h.summaryLabel()->toolTip(), "Uzun videonun en iyi anları, dikey kısa videolar olarak. · Opus · yüksek");
  c.usedChoice.clear();
  refresh(c);
  EXPECT_EQ(h.summaryLabel()->toolTip(), h.summaryLabel()->text()) << "no trailing separator";

  // Typed characters must reach the query as they come, without Enter or a search.
  QTest::keyClicks(h.topic(), "komik");
  EXPECT_EQ(c.query, "komik");

  // The entry is found by its data, the integer value of the length, so the test does not depend
  // on its wording or its place in the menu.
  for (QAction* a : h.lengthMenu()->actions())
    if (a->data().toInt() == int(ShortFinder::Length::medium)) a->trigger();
  EXPECT_EQ(c.length, ShortFinder::Length::medium);
  // No refresh stands between the choice and this check, so choosing a length has to update the
  // button by itself.
  EXPECT_EQ(h.lengthButton()->text(), "30–60 sn");

  EXPECT_EQ(h.enginePicker()->current()->id, "claude");
  p.show();
  h.enginePicker()->toggle();
  ASSERT_TRUE(h.enginePicker()->isOpen());
  // Tiles count from zero in the order claude, codex, device. Codex keeps its place although it is
  // neither usable nor has a version here, so the device is tile 2.
  h.enginePicker()->picker()->clickTile(2);  // "Bu bilgisayar"
  EXPECT_EQ(c.engine(), ShortEngine::device);
  // The setting stores the same id that the picker uses, so the choice can be read back as an
  // engine later.
  EXPECT_EQ(f.defaults.string(keys::shortsEngine.key()), std::optional<QString>("device"));
  refresh(c);
  EXPECT_EQ(h.enginePicker()->current()->id, "device");
  h.enginePicker()->toggle();

  EXPECT_EQ(h.findButton()->text(), "Anları Bul");
  // Results and state are both set before the one refresh, so the header sees a finished run with
  // one result and offers to search again.
  c.results = {candidate("a")};
  c.state = {ShortsState::Kind::done, {}};
  refresh(c);
  EXPECT_EQ(h.findButton()->text(), "Yeniden Bul");
  c.state = ShortsState::working("x");
  refresh(c);
  h.enginePicker()->toggle();
  EXPECT_FALSE(h.enginePicker()->isOpen()) << "the picker does not open while working";
}

// Each option is checked twice after its action is triggered: through the controller's getter and
// through the stored setting.
TEST_F(ShortsSections, OptionsWriteTheirKeys) {
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  QMenu* menu = p.header()->optionsMenu();
  auto action = [&](const char* name) { return menu->findChild<QAction*>(name); };
  struct Case {
    const char* action;
    Key<bool> key;
    // A function rather than a value, because the getter has to be asked after the action has been
    // triggered, not when the table is built.
    std::function<bool()> value;
  };
  const Case cases[] = {
      {"openingTitle", keys::shortsOpeningTitle, [&] { return c.openingTitle(); }},
      {"coldOpen", keys::shortsColdOpen, [&] { return c.coldOpen(); }},
      {"punchIn", keys::shortsPunchIn, [&] { return c.punchIn(); }},
  };
  for (const Case& k : cases) {
    QAction* a = action(k.action);
    ASSERT_TRUE(a) << k.action;
    EXPECT_TRUE(a->isChecked()) << k.action << " starts on";
    a->trigger();
    EXPECT_FALSE(k.value()) << k.action;
    // The optional tells a stored false from a key that was never written, which a read with a
    // default could hide.
    EXPECT_EQ(findSetting(f.defaults, k.key), std::optional<bool>(false)) << k.action;
  }
  // For this option the controller's field is checked and no stored key, unlike the three in the
  // table.
  action("cutSilences")->trigger();
  EXPECT_FALSE(c.cutSilences);
  action("genre.gaming")->trigger();
  EXPECT_EQ(c.genre(), ShortGenre::gaming);
  EXPECT_EQ(f.defaults.string(keys::shortsGenre.key()), std::optional<QString>("gaming"));

  // The speech model has nowhere to download from: choosing it fails its set-up at once.
  WhisperModel& m = p.whisper();
  // Without a listing to read the size from, the offer names the model.
  EXPECT_EQ(action("transcribe.whisper")->text(), "Whisper (daha doğru, " + WhisperModel::variant(f.defaults) + " indirilir)");
  EXPECT_FALSE(action("transcribe.delete")->isVisible()) << "nothing downloaded to delete";
  action("transcribe.whisper")->trigger();
  // The switch stays on although the set-up has failed; the failure is told by the phase. Choosing
  // the other recogniser below is what turns it off.
  EXPECT_TRUE(m.enabled());
  EXPECT_EQ(f.defaults.boolean("transcribe.whisper"), std::optional<bool>(true));
  EXPECT_EQ(m.state().phase, WhisperModel::Phase::failed);
  action("transcribe.apple")->trigger();
  EXPECT_FALSE(m.enabled());
}

TEST_F(ShortsSections, StepsOfAWorkingRun) {
  f.engines = {ShortEngine::claude, ShortEngine::device};
  ShortsCenter& c = f.takeCenter();
  c.setEngine(ShortEngine::claude);
  c.state = ShortsState::working("Konuşma çözümleniyor…");
  // 83 seconds back, so both the whole run and the current step begin at 1:23.
  c.startedAt = c.stepStartedAt = QDateTime::currentDateTimeUtc().addSecs(-83);
  // Keyed by step number. Both notes are there from the first phase on, so the rows themselves
  // must hold a note back until their step is done.
  c.stepNotes = {{0, QStringLiteral("412 kelime · 0:41")}, {1, QStringLiteral("6 aday")}};
  // The phase is the number of the step in progress: steps below it are done, those above it are
  // pending, and 3 means that all three are done.
  struct Case {
    int phase;
    bool done[3], current[3];
    const char* titles[3];
  };
  const Case cases[] = {
      {0, {false, false, false}, {true, false, false},
       {"Konuşma yazıya dökülüyor", "Claude metni okuyor", "Kapaklar hazırlanıyor"}},
      {1, {true, false, false}, {false, true, false}, {"Konuşma yazıya döküldü", "Claude metni okuyor", "Kapaklar hazırlanıyor"}},
      {2, {true, true, false}, {false, false, true}, {"Konuşma yazıya döküldü", "Claude metni okudu", "Kapaklar hazırlanıyor"}},
      {3, {true, true, true}, {false, false, false}, {"Konuşma yazıya döküldü", "Claude metni okudu", "Kapaklar hazır"}},
  };
  ShortsPanel& p = make(c);
  for (const Case& k : cases) {
    c.phase = k.phase;
    // The same live values are given in every phase, so what changes between the cases is where
    // and how the panel shows them.
    c.live = {QStringLiteral("Ses dosyası açılıyor"), 0.4, QStringLiteral("1:02 / 2:30"), QStringLiteral("ve sonra")};
    refresh(c);
    ASSERT_EQ(p.content(), ShortsPanel::Content::progress);
    for (int i = 0; i < 3; ++i) {
      auto* row = content()->findChild<QWidget*>(QStringLiteral("step%1").arg(i));
      ASSERT_TRUE(row);
      EXPECT_EQ(row->property("done").toBool(), k.done[i]) << k.phase << " " << i;
      EXPECT_EQ(row->findChild<QLabel*>("title")->text(), QString::fromUtf8(k.titles[i])) << k.phase << " " << i;
      // Done is tested before current, and a step that is neither is pending; in phase 1 the marks
      // are therefore done, active, pending.
      EXPECT_EQ(row->findChild<StepMark*>("mark")->kind(), k.done[i]      ? StepMark::Kind::done
                                                           : k.current[i] ? StepMark::Kind::active
                                                                          : StepMark::Kind::pending);
      // The live block and the step's timer belong to the current row alone, so in phase 3 no row
      // has them.
      EXPECT_EQ(row->findChild<QWidget*>("liveBlock") != nullptr, k.current[i]);
      EXPECT_EQ(row->findChild<DigitLabel*>("stepTimer") != nullptr, k.current[i]);
      auto* note = row->findChild<QLabel*>("note");
      // The third step gets no note even when done. The engine line belongs to the second step and
      // is there before that step starts, in phase 0, until it is done.
      EXPECT_EQ(note != nullptr, k.done[i] && i < 2) << k.phase << " " << i;
      EXPECT_EQ(row->findChild<QLabel*>("engineLine") != nullptr, i == 1 && !k.done[i]) << k.phase;
    }
    // The heard words are quoted in two ways: while speech is transcribed an ellipsis marks them
    // as the tail of something longer, and in the next step they stand alone.
    if (k.phase == 0) {
      EXPECT_EQ(labelText("liveHeard"), "“…ve sonra”");
    }
    if (k.phase == 1) {
      EXPECT_EQ(labelText("liveHeard"), "“ve sonra”");
      EXPECT_EQ(labelText("engineLine"),
                AIModels::choiceLabel(AgentKind::claude, std::nullopt, std::nullopt, localized("otomatik efor"), f.defaults));
      EXPECT_TRUE(labelText("engineLine").endsWith(" · otomatik efor")) << "the agent's default model, automatic effort";
    }
  }
  auto* total = content()->findChild<DigitLabel*>("total");
  ASSERT_TRUE(total);
  // The prefix accepts 1:20 to 1:29. Starting from 1:23, the test can take some seconds on a slow
  // machine without failing.
  EXPECT_TRUE(total->text().startsWith("Toplam 1:2")) << total->text().toStdString();

  // The engine chosen in the settings is still Claude; taking it from the usable ones must be
  // enough for the refreshed second step to speak of the device.
  f.engines = {ShortEngine::device};
  c.phase = 1;
  refresh(c);
  EXPECT_EQ(content()->findChild<QWidget*>("step1")->findChild<QLabel*>("title")->text(), "Adaylar puanlanıyor");
  EXPECT_FALSE(content()->findChild<QLabel*>("engineLine")) << "the device has no engine line";
}

TEST_F(ShortsSections, LiveBlock) {
  ShortsCenter& c = f.takeCenter();
  c.state = ShortsState::working("x");
  ShortsPanel& p = make(c);
  struct Case {
    const char* name;
    ShortsLive live;
    bool bar;
    double fraction;
    bool digitDetail, plainDetail, heard;
  };
  // Comparisons with a NaN are false, so a plain clamp to 0 and 1 would let it through; the bar is
  // expected to show 0 instead.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A fraction, even an impossible one, brings the bar, and is held between 0 and 1: 1.5 gives 1
  // and −0.2 gives 0. Without a fraction the detail is an ordinary label; with one it is a digit
  // label.
  const Case cases[] = {
      {"empty", {}, false, 0, false, false, false},
      {"no fraction, detail", {"", std::nullopt, "12 parça", ""}, false, 0, false, true, false},
      {"fraction with detail", {"a", 0.25, "0:10 / 0:40", ""}, true, 0.25, true, false, false},
      {"past the end", {"a", 1.5, "", "söz"}, true, 1, false, false, true},
      {"below the start", {"a", -0.2, "", ""}, true, 0, false, false, false},
      {"not a number", {"a", nan, "", ""}, true, 0, false, false, false},
  };
  for (const Case& k : cases) {
    c.live = k.live;
    refresh(c);
    auto* block = content()->findChild<QWidget*>("liveBlock");
    ASSERT_TRUE(block) << k.name;
    auto* bar = block->findChild<QWidget*>("progressBar");
    EXPECT_EQ(bar != nullptr, k.bar) << k.name;
    // The expectation above does not end the test, so a missing bar must not be dereferenced here.
    if (bar) {
      EXPECT_DOUBLE_EQ(bar->property("fraction").toDouble(), k.fraction) << k.name;
    }
    // Both kinds of detail share one object name and are told apart by type. That works because a
    // digit label is not found as a QLabel; otherwise the row with a fraction would match both.
    EXPECT_EQ(block->findChild<DigitLabel*>("liveDetail") != nullptr, k.digitDetail) << k.name;
    EXPECT_EQ(block->findChild<QLabel*>("liveDetail") != nullptr, k.plainDetail) << k.name;
    EXPECT_EQ(block->findChild<QLabel*>("liveHeard") != nullptr, k.heard) << k.name;
    EXPECT_EQ(block->findChild<QLabel*>("liveSub") != nullptr, !k.live.sub.isEmpty()) << k.name;
  }
  (void)p;
}

// The user's road: the panel's Whisper switch fetches the model from the hub
// (its stand-in here) with progress, prepares and tries it, and after a
// restart the model is simply ready.
TEST_F(ShortsSections, TheWhisperSwitchGetsTheModelReadyAndItStaysReady) {
  hubtest::HubStandIn hub;
  hub.serve(QStringLiteral("openai/whisper-tiny"), hubtest::modelLikeFiles());
  (void)f.defaults.set(QStringLiteral("transcribe.whisper.model"), QStringLiteral("openai/whisper-tiny"));
  ShortsCenter& c = f.takeCenter();
  // Made before the panel, so that `make` uses this model with its engine instead of creating a
  // default one. It starts neither ready nor enabled, leaving everything to the switch.
  WhisperModel& m = f.makeWhisper(false, false, std::make_shared<hubtest::HubEngine>(hubtest::standInAccess(hub)));
  ShortsPanel& p = make(c);
  QMenu* menu = p.header()->optionsMenu();
  auto action = [&](const char* name) { return menu->findChild<QAction*>(name); };
  std::vector<WhisperModel::Phase> phases;
  std::vector<QString> statuses;
  QObject::connect(&m, &WhisperModel::stateChanged, [&] {
    // The signal also comes for progress within a phase, so a phase is recorded only when it
    // differs from the last one; the comparison below then sees each step once.
    if (phases.empty() || phases.back() != m.state().phase) phases.push_back(m.state().phase);
    // Lets the panel take up the new state before its label is read. The label may be absent,
    // hence the check on the next line.
    QApplication::processEvents();
    if (auto* status = p.findChild<QLabel*>(QStringLiteral("whisperStatus"))) statuses.push_back(status->text());
  });
  action("transcribe.whisper")->trigger();
  EXPECT_TRUE(m.enabled());
  // Waits for the work to stop, not for success, so a failed set-up ends the wait early and the
  // next assertion prints its reason.
  ASSERT_TRUE(::pellavo::test::waitUntil([&] { return !m.running(); }));
  ASSERT_EQ(m.state().phase, WhisperModel::Phase::ready) << m.state().text.toStdString();
  EXPECT_EQ(phases, (std::vector<WhisperModel::Phase>{WhisperModel::Phase::downloading, WhisperModel::Phase::preparing,
                                                     WhisperModel::Phase::verifying, WhisperModel::Phase::ready}));
  EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const QString& s) { return s.startsWith("İndiriliyor · %"); }))
      << "the download shows its progress";
  QApplication::processEvents();
  EXPECT_NE(p.content(), ShortsPanel::Content::whisperSetup);
  // With the model on disk the entry no longer offers a download, and deleting it becomes
  // possible.
  EXPECT_EQ(action("transcribe.whisper")->text(), "Whisper (daha doğru)");
  EXPECT_TRUE(action("transcribe.delete")->isVisible());

  // A restart: a new manager over the same folders reads the marker and is ready at once.
  panel.reset();
  // The panel is dropped first because it refers to the old model. Readiness is again passed as
  // false, so the ready phase has to come from what the download left in the folder.
  WhisperModel& again = f.makeWhisper(false, true, std::make_shared<hubtest::HubEngine>(hubtest::standInAccess(hub)));
  EXPECT_EQ(again.state().phase, WhisperModel::Phase::ready);
  EXPECT_TRUE(WhisperModel::usable(f.defaults, QDir(f.home.path()).filePath("Whisper")));
}

TEST_F(ShortsSections, SpeechModelSetUpShowsItsFailure) {
  ShortsCenter& c = f.takeCenter();
  // Switched on but not ready: this pairing makes the panel open on the set-up instead of the
  // intro.
  WhisperModel& m = f.makeWhisper(false, true);
  ASSERT_EQ(make(c).content(), ShortsPanel::Content::whisperSetup);
  EXPECT_EQ(labelText("whisperStatus"), "Kurulmaya hazır · " + WhisperModel::variant(f.defaults));
  auto* install = content()->findChild<QAbstractButton*>("install");
  ASSERT_TRUE(install);
  EXPECT_EQ(install->text(), "Kur (" + WhisperModel::variant(f.defaults) + ")");
  // Before the button is pressed no step may look started or failed.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(content()->findChild<QWidget*>(QStringLiteral("whisperStep%1").arg(i))->property("mark").toInt(),
              int(WhisperStepMark::pending));

  install->click();  // no engine here: the set-up fails at once
  QApplication::processEvents();
  ASSERT_EQ(m.state().phase, WhisperModel::Phase::failed);
  EXPECT_EQ(labelText("whisperTitle"), "Whisper kurulamadı");
  EXPECT_EQ(labelText("whisperFailure"), m.state().text);
  EXPECT_FALSE(m.state().text.isEmpty());
  // The failure's sentence once, though the set-up also noted it; and no second
  // try, which would fail the same way without an engine.
  int told = 0;
  for (const QLabel* label : content()->findChildren<QLabel*>()) told += label->text() == m.state().text;
  EXPECT_EQ(told, 1);
  // With no engine the set-up gets no further than its first step, so that step carries the
  // failure.
  EXPECT_EQ(content()->findChild<QWidget*>("whisperStep0")->property("mark").toInt(), int(WhisperStepMark::failed));
  EXPECT_EQ(content()->findChild<QAbstractButton*>("install"), nullptr);

  // Choosing the built-in recogniser is the way out of a failed set-up: it switches the model off,
  // and the panel then has no reason to stay on this page.
  content()->findChild<QAbstractButton*>("useBuiltIn")->click();
  QApplication::processEvents();
  EXPECT_FALSE(m.enabled());
  EXPECT_EQ(panel->content(), ShortsPanel::Content::intro) << "the built-in recogniser brings the intro back";
}

}  // namespace
}  // namespace pellavo::shorts
