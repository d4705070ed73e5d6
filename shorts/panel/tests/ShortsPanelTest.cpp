// The shorts panel's frame: the editor's button and overlay, which content
// the card shows for each state, its sizes, previous and next, starting a
// run, closing, and the reactions that keep the preview in step.

#include "shorts/panel/ShortsHeader.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsWidgets.h"
#include "shorts/panel/tests/ShortsFixture.h"
#include "shorts/preview/ShortPreviewModel.h"

#include "editor/panels/EditorEffects.h"
#include "editor/playback/CompositionPlayer.h"
#include "engine/frames/FrameStore.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "test/support/TurkishTexts.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Drives ShortsPanel in two settings: alone over a fixture's controller, and inside real editor
// windows opened through VideoEditorWindows. The lone panel gets hooks that write what they are
// asked into a list, so a test sets the controller's fields, emits changed, lets the event loop
// turn where content has to be rebuilt, and then compares widgets or the list. The editor tests go
// through the same shortsCenter lookup as the windows do, which ties button, panel and document
// together. Expected texts are Turkish, so the language environment is registered here before main
// runs; GoogleTest owns and deletes it.
static auto* const turkishPanel = ::testing::AddGlobalTestEnvironment(new pellavo::testing::TurkishTexts);

namespace pellavo::shorts {
namespace {

using namespace test;

// The panel is declared after the fixture and the call list, so it is destroyed before them: its
// controller and the list its hooks write to are still there while it goes.
class ShortsPanelTest : public ::testing::Test {
 protected:
  // Instant motion is a process-wide switch. With it on, opening and closing finish within the
  // call, so a test can check the outcome on the next line; TearDown puts it back for whatever
  // test runs next.
  void SetUp() override { StudioMotion::setInstant(true); }
  void TearDown() override { StudioMotion::setInstant(false); }

  Fixture f;
  // What the panel asked of its surroundings, in order, with the argument where it matters: "load
  // a", "cover 16", "seek 12.5". Comparing the whole list proves order and count at once, so tests
  // clear it before the step they measure.
  QStringList calls;
  std::unique_ptr<ShortsPanel> panel;
  // How often the panel called its close callback.
  int closes = 0;

  // Builds the panel over the given controller with every outside effect replaced by an entry in
  // the call list. The run hook starts nothing and leaves the controller's state alone, so a test
  // moves the state by hand. A speech model the fixture already has is reused; otherwise one is
  // made, and tests reach it later through f.whisper.
  ShortsPanel& make(ShortsCenter& c) {
    ShortsPanel::Environment env;
    env.whisper = f.whisper ? f.whisper.get() : &f.makeWhisper();
    env.engines = [this] { return f.engines; };
    env.agentVersion = [](AgentKind) { return std::optional<QString>(); };
    env.pausePreview = [this] { calls << "pause"; };
    env.run = [this](ShortsCenter&) { calls << "run"; };
    env.loadPreview = [this](const ShortFinder::Candidate& cand) { calls << "load " + cand.title; };
    env.restylePreview = [this](EditorEdit::CaptionStyle::Preset) { calls << "restyle"; };
    // The width stands for the picture, so a test tells covers apart by giving them different
    // widths.
    env.applyCover = [this](const QImage& image) { calls << QStringLiteral("cover %1").arg(image.width()); };
    env.seekPreview = [this](double t) { calls << "seek " + QString::number(t); };
    env.openFolder = [this](const QString& folder) { calls << "open " + folder; };
    panel = std::make_unique<ShortsPanel>(c, nullptr, PanelTones{}, [this] { ++closes; }, std::move(env));
    panel->resize(1280, 860);
    return *panel;
  }
};

// ---- The editor side

struct EditorHooks {
  // Built before the effects, which take a reference to it.
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  EditorHooks() {
    VideoEditorWindows::Services s;
    s.alert = [](const QString&, const QString&) {};
    s.effects = &effects;
    // Button and panel both ask shortsCenter with the same settings, agents and choices, so the
    // editor's decision to show the button rests on the controller the panel will use. The lambda
    // reads the members when it is called, through this, so the hooks must not outlive the object.
    s.canFindShorts = [this](EditorDocument& doc) { return shortsCenter(doc, windows.defaults(), agents, choices).canFindShorts(); };
    s.shortsPanel = [this](EditorDocument& doc, EditorPlayer& player, PanelTones palette, std::function<void()> close,
                           QWidget* parent) -> QWidget* {
      // Qt's parent owns the panel. The empty environment leaves the panel without any of the
      // recording hooks used elsewhere here; it gets the editor's own player instead.
      return new ShortsPanel(shortsCenter(doc, windows.defaults(), agents, choices), &player, palette, std::move(close), {}, parent);
    };
    windows.setHooks(std::move(s));
  }
  // Later members lean on earlier ones: the settings file lies in this folder, and agents and
  // choices are built on the settings. Destruction runs backwards, so the folder is removed last.
  QTemporaryDir home;
  Defaults settings{home.filePath(QStringLiteral("defaults.json")), {}};
  AgentSetup agents{settings};
  AIChoiceStore choices{settings, AIChoiceStore::shortsKeys()};
  FrameStore frames;
  // After what its shorts panels use, so that its windows close first.
  VideoEditorWindows windows{settings, frames};
};

// Opens four kinds of project in turn: a recording with speech, one without, a project that is
// itself a short, and one made from an imported video with sound. The first and the last show the
// button.
TEST(ShortsEditorSide, ButtonShowsWhereShortsCanBeFound) {
  StudioMotion::setInstant(true);
  EditorHooks hooks;
  QTemporaryDir dir;
  const QString speech = dir.filePath("Konuşma"), silent = dir.filePath("Sessiz"), made = dir.filePath("Kısa");
  writeSpeechTake(speech, true);
  writeSpeechTake(silent, false);
  writeShortProject(made);
  // A project made from an imported video, as the new-project sheet makes it.
  const QString video = dir.filePath("konusma.mp4");
  // Two seconds of test picture with a 440 Hz tone, so the import has both a picture and a sound
  // track. The ffmpeg program must be on the path.
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=2", "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=2", "-shortest", "-pix_fmt", "yuv420p", video});
  // The exit code means something only once the process has ended, so the wait comes first and a
  // timeout stops the check there.
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
  const std::optional<QString> imported = EditorDocument::createProject("Videolar", {video}, dir.path());
  ASSERT_TRUE(imported);
  struct Case {
    QString folder;
    bool shown;
  };
  for (const Case& c : {Case{speech, true}, Case{silent, false}, Case{made, false}, Case{*imported, true}}) {
    EditorWindow* w = hooks.windows.open(c.folder);
    ASSERT_TRUE(w) << c.folder.toStdString();
    // isHidden tells whether the button itself was hidden, whatever its window's visibility;
    // isVisible would also depend on the parents being shown.
    EXPECT_EQ(!w->view().shortsButton()->isHidden(), c.shown) << c.folder.toStdString();
    // A project without shorts is told by the hidden button alone; it stays enabled in all four
    // cases.
    EXPECT_TRUE(w->view().shortsButton()->isEnabled()) << c.folder.toStdString();
  }
  StudioMotion::setInstant(false);
}

TEST(ShortsEditorSide, ButtonOpensThePanelInItsOwnWindowAndCloseRemovesIt) {
  StudioMotion::setInstant(true);
  EditorHooks hooks;
  QTemporaryDir dir;
  const QString one = dir.filePath("Bir"), two = dir.filePath("İki");
  writeSpeechTake(one);
  writeSpeechTake(two);
  EditorWindow* a = hooks.windows.open(one);
  EditorWindow* b = hooks.windows.open(two);
  ASSERT_TRUE(a && b);
  a->resize(1300, 860);
  a->view().shortsButton()->click();
  auto* panel = qobject_cast<ShortsPanel*>(a->view().shortsPanel());
  ASSERT_TRUE(panel);
  // Addresses are compared: asking again for the same document has to return the same object, not
  // an equal one.
  EXPECT_EQ(&panel->center(), &shortsCenter(a->document(), hooks.windows.defaults(), hooks.agents, hooks.choices)) << "the document's one controller";
  EXPECT_EQ(panel->geometry(), a->view().rect()) << "laid over the whole content";
  EXPECT_EQ(b->view().shortsPanel(), nullptr) << "the other window stays as it is";
  a->view().shortsButton()->click();
  EXPECT_EQ(a->view().shortsPanel(), panel) << "a second press keeps the one panel";

  // The click runs through the panel's close callback back to the view, which drops the panel.
  // Motion is instant, so it is gone by the next line.
  panel->header()->closeButton()->click();
  EXPECT_EQ(a->view().shortsPanel(), nullptr);
  StudioMotion::setInstant(false);
}

// A closed editor window leaves nothing of its own ticking or held: the
// editor's player and the shorts preview's player (whose clocks post to the
// main thread sixty times a second while they live) go with the window and
// the panel, and so do the document and its shorts controller, with the
// transcript, finds and previews they keep, and the pictures the editor put
// in the windows' frame store.
TEST(ShortsEditorSide, ClosingTheEditorAndThePanelEndsTheirPlayers) {
  StudioMotion::setInstant(true);
  EditorHooks hooks;
  // Starts from the hooks already installed and replaces one of them, so alert, effects and the
  // button's check stay as EditorHooks set them.
  VideoEditorWindows::Services s = hooks.windows.services();
  s.shortsPanel = [&agents = hooks.agents, &choices = hooks.choices, &defaults = hooks.windows.defaults(),
                   &frames = hooks.frames](EditorDocument& doc, EditorPlayer& player, PanelTones palette,
                                           std::function<void()> close, QWidget* parent) -> QWidget* {
    // The preview model made next becomes a child of this panel, so deleting the panel deletes the
    // model and its player too.
    auto* panel = new ShortsPanel(shortsCenter(doc, defaults, agents, choices), &player, palette, std::move(close), {}, parent);
    (new ShortPreviewModel(frames))->setParent(panel);  // as the studio's wiring makes it
    return panel;
  };
  hooks.windows.setHooks(std::move(s));
  QTemporaryDir dir;
  const QString folder = dir.filePath("Bir");
  writeSpeechTake(folder);
  // Players are counted for the whole process, so the checks compare with this starting count
  // instead of zero.
  const int before = CompositionPlayer::live();
  // Both closing orders have to end in the same place. The second round opens the same folder
  // again, starting from the clean state the first round has just checked.
  for (const bool panelFirst : {true, false}) {
    SCOPED_TRACE(panelFirst ? "the panel closed first" : "the window closed with the panel open");
    EditorWindow* w = hooks.windows.open(folder);
    ASSERT_TRUE(w);
    w->view().openShorts();
    ASSERT_TRUE(w->view().shortsPanel());
    // One player for the editor and one for the shorts preview.
    EXPECT_EQ(CompositionPlayer::live(), before + 2);
    // A weak pointer watches the controller without keeping it alive; a shared one would itself
    // make the later expiry check fail.
    const std::weak_ptr<QObject> center = w->document().shortsCenter;
    ASSERT_FALSE(center.expired());
    // QPointer turns null when the model is destroyed, so it can be read after the window has
    // gone. findChild searches through the panel to reach it.
    const QPointer<ShortPreviewModel> preview = w->findChild<ShortPreviewModel*>();
    ASSERT_TRUE(preview);
    // The viewer's still and a played picture, kept in the windows' frame store.
    const QString still = w->player().frameID(), played = w->player().outputID();
    w->player().play(1.0);
    // Both pictures must have reached the store first; otherwise their absence after closing would
    // prove nothing.
    ASSERT_TRUE(pellavo::test::waitUntil([&] { return hooks.windows.frames().latest(still) && hooks.windows.frames().latest(played); }));
    if (panelFirst) w->view().closeShorts();
    w->close();
    // No event loop runs here to carry out deleteLater, and processEvents would not do it at this
    // level, so the deletions are sent by hand. The second pass gives a turn to deletions asked
    // for while the first was destroying its objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(hooks.windows.all().size(), 0u);
    EXPECT_EQ(CompositionPlayer::live(), before);
    EXPECT_FALSE(preview) << "the preview model";
    EXPECT_TRUE(center.expired()) << "the document and its shorts controller";
    // The engine drawing the stills may go a main-thread turn after the window.
    EXPECT_TRUE(pellavo::test::waitUntil([&] { return !hooks.windows.frames().latest(still); }))
        << "the editor's still";
    EXPECT_FALSE(hooks.windows.frames().latest(played)) << "the player's last picture";
  }
  StudioMotion::setInstant(false);
}

// Uses the in point as a probe: Escape clears it when the editor handles the key, so a value that
// is still 4.0 shows that the key did not get through.
TEST(ShortsEditorSide, TheEditorsKeysDoNotActBehindThePanel) {
  StudioMotion::setInstant(true);
  EditorHooks hooks;
  // Installed before any window opens, since it is the window manager's key handling that is under
  // test, not a widget's own.
  hooks.windows.installKeyMonitor();
  QTemporaryDir dir;
  const QString folder = dir.filePath("Kayıt");
  writeSpeechTake(folder);
  EditorWindow* w = hooks.windows.open(folder);
  ASSERT_TRUE(w);
  w->document().setInPoint(4.0);
  w->view().shortsButton()->click();
  ASSERT_TRUE(w->view().shortsPanel());
  // Keys go where the desktop would send them: the focus widget, else the window.
  auto press = [w] {
    // QTest delivers to exactly the widget it is given, so the target is chosen here. A focus
    // widget belonging to some other window is passed over in favour of this one.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == w ? focus : static_cast<QWidget*>(w), Qt::Key_Escape);
  };
  press();
  EXPECT_EQ(w->document().inPoint(), std::optional<double>(4.0)) << "Escape over the panel leaves the editor as it is";
  qobject_cast<ShortsPanel*>(w->view().shortsPanel())->dismiss();
  ASSERT_FALSE(w->view().shortsPanel());
  press();
  EXPECT_EQ(w->document().inPoint(), std::nullopt) << "with the panel gone the editor takes its keys again";
  StudioMotion::setInstant(false);
}

// ---- Which content the card shows

TEST(ShortsPanelContent, FollowsTheControllerAndTheSpeechModel) {
  using C = ShortsPanel::Content;
  using P = WhisperModel::Phase;
  // contentFor is static and takes the state, whether there are results, whether Whisper is on and
  // the model's phase, so the whole choice is tested without building a panel.
  const ShortsState idle, done{ShortsState::Kind::done, {}}, working = ShortsState::working("x"),
                          failed = ShortsState::failed("y");
  struct Case {
    const char* name;
    ShortsState state;
    bool results, whisper;
    P phase;
    C content;
  };
  // A failed or finished run decides by itself: done with results shows them even while the model
  // downloads. With Whisper on, idle asks for set-up when the model is missing or failed, while
  // working shows set-up during downloading, preparing and verifying. So a missing model gives
  // whisperSetup when idle but progress when working. With Whisper off the phase has no say.
  const Case cases[] = {
      {"failed", failed, false, false, P::missing, C::failed},
      {"done without results", done, false, false, P::ready, C::noResults},
      {"done with results", done, true, true, P::downloading, C::results},
      {"idle, Whisper off", idle, false, false, P::missing, C::intro},
      {"idle, Whisper ready", idle, false, true, P::ready, C::intro},
      {"idle, Whisper missing", idle, false, true, P::missing, C::whisperSetup},
      {"idle, Whisper failed", idle, false, true, P::failed, C::whisperSetup},
      {"working, Whisper off", working, false, false, P::downloading, C::progress},
      {"working, Whisper downloading", working, false, true, P::downloading, C::whisperSetup},
      {"working, Whisper preparing", working, false, true, P::preparing, C::whisperSetup},
      {"working, Whisper verifying", working, false, true, P::verifying, C::whisperSetup},
      {"working, Whisper missing", working, false, true, P::missing, C::progress},
      {"working, Whisper failed", working, false, true, P::failed, C::progress},
      {"working, Whisper ready", working, false, true, P::ready, C::progress},
      {"working with old results", working, true, false, P::ready, C::progress},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortsPanel::contentFor(c.state, c.results, c.whisper, c.phase), c.content) << c.name;
}

// Takes one panel through its states in a row: start, nothing found, failed, no words heard,
// results. Widgets are looked up afresh after each change, since a change of content may replace
// them.
TEST_F(ShortsPanelTest, StartAndResultsLayouts) {
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  EXPECT_EQ(p.content(), ShortsPanel::Content::intro);
  EXPECT_TRUE(p.contentWidget()->findChild<QWidget*>("intro"));

  // Writing the field tells nobody; changed has to be emitted, and the event loop must turn before
  // the new content is read.
  c.state = {ShortsState::Kind::done, {}};
  emit c.changed();
  QApplication::processEvents();
  EXPECT_FALSE(p.resultsShown()) << "done without results keeps the start layout";
  auto* none = p.contentWidget()->findChild<QLabel*>("noResults");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text(), "Öne çıkan bir an bulunamadı. Uzunluğu değiştirip yeniden dene.");
  EXPECT_FALSE(p.contentWidget()->findChild<SymbolLabel*>("note"));
  // Nothing found after the agent failed: the failure shows too.
  c.note = "Claude yanıt vermedi (çıkış 1); bu bilgisayardaki model seçti.";
  emit c.changed();
  QApplication::processEvents();
  auto* why = p.contentWidget()->findChild<SymbolLabel*>("note");
  ASSERT_TRUE(why);
  EXPECT_EQ(why->text(), *c.note);
  c.note.reset();

  c.state = ShortsState::failed("Ses dosyası açılamadı.");
  emit c.changed();
  QApplication::processEvents();
  auto* failure = p.contentWidget()->findChild<SymbolLabel*>("failure");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text(), "Ses dosyası açılamadı.");
  EXPECT_TRUE(p.header()->findButton()->isEnabled()) << "a failed run can be tried again";
  EXPECT_FALSE(p.contentWidget()->findChild<QAbstractButton*>("getSpeechModel"));
  auto* again = p.contentWidget()->findChild<QAbstractButton*>("tryAgain");
  ASSERT_TRUE(again) << "a failure offers the run again beside its reason";
  // Clears what earlier steps logged, so a "run" found below can come only from this click.
  calls.clear();
  again->click();
  EXPECT_TRUE(calls.contains("run")) << calls.join(", ").toStdString();
  // A language the stand-in recogniser cannot hear: the model is offered,
  // and taking it turns Whisper on, fetches the model and finds again.
  c.state = ShortsCenter::noWordsState("tr_TR", false, "Konuşma bulunamadı.");
  emit c.changed();
  QApplication::processEvents();
  auto* get = p.contentWidget()->findChild<QAbstractButton*>("getSpeechModel");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->text(), QStringLiteral("Konuşma modelini indir (") + f.whisper->sizeText() + QStringLiteral(")"));
  // Switched off first, so that finding it on afterwards shows the click did it.
  f.whisper->setEnabled(false);
  calls.clear();
  get->click();
  EXPECT_TRUE(f.whisper->enabled());
  EXPECT_TRUE(calls.contains("run")) << calls.join(", ").toStdString();
  // Its engine has nowhere to fetch from here: the fetch says so instead of running.
  EXPECT_EQ(f.whisper->state().phase, WhisperModel::Phase::failed);

  c.results = {candidate("a"), candidate("b")};
  c.state = {ShortsState::Kind::done, {}};
  emit c.changed();
  QApplication::processEvents();
  EXPECT_TRUE(p.resultsShown());
  const double C = p.card().width();
  auto* list = p.findChild<QWidget*>("candidateList");
  auto* card = p.findChild<QWidget*>("candidateCard");
  ASSERT_TRUE(list && card && p.findChild<QWidget*>("videoMap"));
  // Widgets have whole-pixel sizes, so the computed width is cut down: a card 1240 wide gives
  // 285.2 for the list, which becomes 285, and 372 for the card.
  EXPECT_EQ(list->width(), int(ShortsPanel::listWidth(C)));
  EXPECT_EQ(card->width(), int(ShortsPanel::detailWidth(C)));
  // QRect::right is the last pixel inside, so right + 1 would touch and right + 2 leaves one pixel
  // free. A list 285 wide from 0 ends at 284, the preview starts at 286, and 285 holds the
  // divider.
  EXPECT_EQ(p.previewColumn()->geometry().left(), list->geometry().right() + 2) << "a divider between them";
}

// The state is set by hand with no search behind it, so what is tested is the way from the button
// to the controller and back to the intro.
TEST_F(ShortsPanelTest, AWorkingFindStopsFromItsProgressView) {
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  c.state = ShortsState::working("Konuşma çözümleniyor…");
  emit c.changed();
  QApplication::processEvents();
  auto* stop = p.contentWidget()->findChild<QAbstractButton*>("stopFind");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->text(), "Aramayı Durdur");
  stop->click();
  QApplication::processEvents();
  EXPECT_EQ(c.state.kind, ShortsState::Kind::idle);
  EXPECT_EQ(p.content(), ShortsPanel::Content::intro);
}

// At 1240 the columns are 23% and 30% of the card, 285.2 and 372. At 1000 those shares would be
// 230 and 300, so 232 and 304 show the lower limits; at 2000 the list stops at 290 instead of 460.
TEST(ShortsPanelSizes, CardColumnsAndPlayer) {
  EXPECT_DOUBLE_EQ(ShortsPanel::listWidth(1000), 232);
  EXPECT_DOUBLE_EQ(ShortsPanel::detailWidth(1000), 304);
  EXPECT_DOUBLE_EQ(ShortsPanel::listWidth(1240), 285.2);
  EXPECT_DOUBLE_EQ(ShortsPanel::detailWidth(1240), 372);
  EXPECT_DOUBLE_EQ(ShortsPanel::listWidth(2000), 290);
  EXPECT_DOUBLE_EQ(ShortsPanel::previewColumnWidth(1000), 400);
  EXPECT_DOUBLE_EQ(ShortsPanel::previewColumnWidth(1240), 420);
  // The player gets the column's height less 112, held between 200 and 640: 500 gives 388, 312 and
  // 752 land exactly on the limits, and 150 is lifted to 200.
  const std::pair<double, double> heights[] = {{150, 200}, {312, 200}, {500, 388}, {752, 640}, {2000, 640}};
  for (const auto& [h, ph] : heights) EXPECT_DOUBLE_EQ(ShortsPanel::playerHeight(h), ph) << h;
  // Upright, the height leads: 388 high makes 218.25 wide, well within the column.
  EXPECT_EQ(ShortsPanel::playerSize(500, 500, false), QSizeF(9 * 388.0 / 16, 388));
  // At 16:9, 388 high would be about 690 wide, but the column allows 500 - 120 = 380. The width is
  // cut and the height stays, so the shape is no longer 16:9; the 2000 column below has room for
  // the full width.
  EXPECT_EQ(ShortsPanel::playerSize(500, 500, true), QSizeF(380, 388)) << "no wider than the column less 120";
  EXPECT_EQ(ShortsPanel::playerSize(2000, 500, true), QSizeF(16 * 388.0 / 9, 388));

  // A large window meets the card's limit of 1240 by 800. The small one below gives 900 - 40 by
  // 600 - 68.
  const QRectF card = ShortsPanel::cardRect({1400, 1000});
  EXPECT_EQ(card.size(), QSizeF(1240, 800));
  EXPECT_DOUBLE_EQ(card.center().y(), 500 + 22) << "shifted 22 down";
  EXPECT_EQ(ShortsPanel::cardRect({900, 600}).size(), QSizeF(860, 532));
}

// Stepping reads the controller's list and selection directly, so the cases need no changed signal
// in between.
TEST_F(ShortsPanelTest, PreviousAndNext) {
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  struct Case {
    const char* name;
    int count;
    std::optional<int> selected;  // none: nothing selected; -1: an id no longer listed
    bool previous, next;
    int afterNext;
  };
  const Case cases[] = {
      {"nothing selected counts as the first", 3, std::nullopt, false, true, 1},
      {"first", 3, 0, false, true, 1},
      {"middle", 3, 1, true, true, 2},
      {"last", 3, 2, true, false, 2},
      {"single", 1, 0, false, false, 0},
      {"stale selection counts as the first", 2, -1, false, true, 1},
  };
  for (const Case& k : cases) {
    c.results.clear();
    for (int i = 0; i < k.count; ++i) c.results.push_back(candidate(QString::number(i)));
    // Turns the case's number into a selection: none, a fresh id that matches no candidate, or the
    // id at that index.
    c.selected = !k.selected ? std::nullopt
                 : *k.selected < 0 ? std::optional<QUuid>(QUuid::createUuid())
                                   : std::optional<QUuid>(c.results[size_t(*k.selected)].id);
    EXPECT_EQ(p.canStep(-1), k.previous) << k.name;
    EXPECT_EQ(p.canStep(+1), k.next) << k.name;
    // Also called where no next exists: at the end it must leave the selection alone, so the last
    // of three stays at 2. A stale id counts as index 0 and therefore moves to 1.
    p.step(+1);
    EXPECT_EQ(*p.selectedIndex(), k.afterNext) << k.name;
  }
  c.results.clear();
  c.selected.reset();
  EXPECT_FALSE(p.selectedIndex());
  p.step(+1);  // nothing to step through
  EXPECT_FALSE(c.selected);
}

// Three ways to start, the header's button, Return in the topic field and the intro's button, must
// each pause before running. The run hook leaves the state idle, which keeps all three usable one
// after another.
TEST_F(ShortsPanelTest, EveryStartPausesThePreviewFirst) {
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  p.header()->findButton()->click();
  QTest::keyClick(p.header()->topic(), Qt::Key_Return);  // an empty topic still starts
  auto* intro = p.contentWidget()->findChild<QAbstractButton*>("introFind");
  ASSERT_TRUE(intro);
  intro->click();
  EXPECT_EQ(calls, (QStringList{"pause", "run", "pause", "run", "pause", "run"}));

  calls.clear();
  c.state = ShortsState::working("Konuşma çözümleniyor…");
  emit c.changed();
  QApplication::processEvents();
  // During a run the find and length buttons are locked, while options and topic stay open.
  EXPECT_FALSE(p.header()->findButton()->isEnabled());
  EXPECT_FALSE(p.header()->lengthButton()->isEnabled());
  EXPECT_TRUE(p.header()->optionsButton()->isEnabled());
  EXPECT_TRUE(p.header()->topic()->isEnabled());
  QTest::keyClick(p.header()->topic(), Qt::Key_Return);
  EXPECT_EQ(calls, (QStringList{"pause", "run"})) << "the controller itself refuses a second run";
}

TEST_F(ShortsPanelTest, RunningTimesRedrawEachSecond) {
  ShortsCenter& c = f.takeCenter();
  c.state = ShortsState::working("x");
  // Set before the panel is built, so the first texts it draws already count from now and read
  // 0:00.
  c.startedAt = c.stepStartedAt = QDateTime::currentDateTimeUtc();
  ShortsPanel& p = make(c);
  ASSERT_TRUE(p.tick().isActive());
  auto* total = p.contentWidget()->findChild<DigitLabel*>("total");
  ASSERT_TRUE(total);
  EXPECT_EQ(total->text(), "Toplam 0:00");
  // The controller does not change, yet the clock moves on.
  c.startedAt = c.stepStartedAt = QDateTime::currentDateTimeUtc().addSecs(-83);
  QSignalSpy ticks(&p, &ShortsPanel::ticked);
  ASSERT_TRUE(ticks.wait(pellavo::test::kTestLimitMs));
  // The same label object must still be there: a tick that rebuilt the content would leave this
  // pointer dangling.
  EXPECT_EQ(p.contentWidget()->findChild<DigitLabel*>("total"), total) << "only the texts change";
  EXPECT_TRUE(total->text().startsWith("Toplam 1:2")) << total->text().toStdString();
  EXPECT_TRUE(p.contentWidget()->findChild<DigitLabel*>("stepTimer")->text().startsWith("1:2"));

  c.state = {ShortsState::Kind::done, {}};
  emit c.changed();
  QApplication::processEvents();
  EXPECT_FALSE(p.tick().isActive()) << "nothing runs once the run ends";
}

TEST_F(ShortsPanelTest, ClosingPausesFirstAndOnlyTheBackdropCloses) {
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  // Clicks need a shown panel that has been laid out. Showing may log calls of its own, hence the
  // clear afterwards.
  p.show();
  QApplication::processEvents();
  calls.clear();
  QTest::mouseClick(&p, Qt::LeftButton, {}, p.card().center().toPoint());
  EXPECT_EQ(closes, 0) << "a click on the card";
  // Near the corner, outside the card. The value(0) below yields an empty text for an empty list,
  // so a missing pause fails the check instead of stopping the program.
  QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(calls.value(0), "pause");
}

TEST_F(ShortsPanelTest, ComesInAndGoesWithItsMotion) {
  // Undoes SetUp's instant motion, since here the motion itself is tested and has to be waited
  // for.
  StudioMotion::setInstant(false);
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  p.show();
  // The fade is drawn through a graphics effect on the panel, so its removal marks the end.
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return p.graphicsEffect() == nullptr; })) << "the fade-in ends";
  EXPECT_EQ(p.card().size(), ShortsPanel::cardRect(p.size()).size()) << "at full scale";
  p.dismiss();
  p.dismiss();  // a second close while going changes nothing
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return closes > 0; }));
  EXPECT_EQ(closes, 1);
}

// QVariant would readily convert the text "12.5" and the integer 12 to a double, so this shows
// that the stored type is checked, not whether it can be converted. An empty value is ignored as
// well.
TEST_F(ShortsPanelTest, SeekNoticeTakesOnlySeconds) {
  ShortsCenter& c = f.takeCenter();
  ShortsPanel& p = make(c);
  emit p.notifications().previewSeek(QVariant(12.5));
  emit p.notifications().previewSeek(QVariant(QStringLiteral("12.5")));
  emit p.notifications().previewSeek(QVariant(12));
  emit p.notifications().previewSeek(QVariant());
  EXPECT_EQ(calls, QStringList{"seek 12.5"});
}

// Follows what each change asks of the preview: a full load, a restyle, a cover or nothing. Except
// at the first showing, the lists are compared without turning the event loop, so these reactions
// must happen within the signal.
TEST_F(ShortsPanelTest, ReactionsKeepThePreviewInStep) {
  ShortsCenter& c = f.takeCenter();
  c.results = {candidate("a"), candidate("b")};
  c.state = {ShortsState::Kind::done, {}};
  ShortsPanel& p = make(c);
  p.show();
  QApplication::processEvents();
  EXPECT_EQ(calls, QStringList{"load a"}) << "shown: the first counts as selected";

  calls.clear();
  p.step(+1);
  EXPECT_EQ(calls, QStringList{"load b"});

  calls.clear();
  // The field is written by hand and needs the emit; setColdOpen announces itself. Each gives one
  // load.
  c.cutSilences = false;
  emit c.changed();
  c.setColdOpen(false);
  EXPECT_EQ(calls, (QStringList{"load b", "load b"})) << "cut silences and cold open reload";

  calls.clear();
  c.setCaptionPreset(EditorEdit::CaptionStyle::Preset::bold);
  EXPECT_EQ(calls, QStringList{"restyle"}) << "a caption style only restyles";

  calls.clear();
  // The step above selected the second candidate, so a cover for the first must not reach the
  // preview.
  c.thumbs.insert(c.results[0].id, QImage(8, 8, QImage::Format_RGB32));
  emit c.changed();
  EXPECT_TRUE(calls.isEmpty()) << "a cover for a candidate that is not selected";
  c.thumbs.insert(c.results[1].id, QImage(16, 9, QImage::Format_RGB32));
  emit c.changed();
  // Repeats the signal with nothing new: the cover already handed over must not be applied again.
  emit c.changed();
  EXPECT_EQ(calls, QStringList{"cover 16"}) << "once, when the selected candidate gets its cover";

  calls.clear();
  // The load belongs to the change from working to done; the signal on entering the run adds none,
  // which is why the list holds one entry.
  c.state = ShortsState::working("x");
  emit c.changed();
  c.state = {ShortsState::Kind::done, {}};
  emit c.changed();
  EXPECT_EQ(calls, QStringList{"load b"}) << "a run that ends loads the selected candidate";
  p.hide();
  EXPECT_EQ(calls.last(), "pause") << "hiding pauses";
}

}  // namespace
}  // namespace pellavo::shorts
