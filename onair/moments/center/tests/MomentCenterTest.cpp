/*
 * Drives a MomentCenter joined to a settings file, library, live engine and triggers in a
 * temporary folder, on a fake clock. Each test adds its moments first, and stored settings where
 * it needs them, then calls make(), which ties the triggers and the centre together and collects
 * the engine's events. Tests of keys and speech also call start(). Results are read from the
 * centre itself, from the engine's held moments and recorded events, from the stored JSON and from
 * log lines.
 */
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QAction>
#include <QCoreApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The title is the id in capitals, so an expected "GOL" or "BRAVO1" further down shows that a
// title was reported and not an id.
Moment plainMoment(const QString& id, double duration = 2, const QString& phrase = {}) {
  Moment m;
  m.id = id;
  m.title = id.toUpper();
  m.note = QStringLiteral("not ") + id;
  m.duration = duration;
  m.phrase = phrase;
  return m;
}

// Passing no key gives a moment that can be held but has no shortcut, as "hn" shows below.
Moment holdMoment(const QString& id, std::optional<QChar> key) {
  Moment m = plainMoment(id, 2);
  m.hold = Moment::Hold{0.2, 0.5, key};
  return m;
}

// A centre over its own settings file, library, live engine and triggers.
struct CenterFixture {
  // Stays the first member: defaults and library take its path while they are being built, and the
  // folder must outlast both.
  QTemporaryDir dir;
  Defaults defaults{dir.filePath("defaults.json"), {}};
  MomentLibrary library{dir.path()};
  // Looks the moment up at each call, so one removed from the library is gone for the engine too.
  MomentEngine::Engine engine{false, [this](const QString& id) { return library.moment(id); }};
  std::unique_ptr<MomentTriggers> triggers;
  std::unique_ptr<MomentCenter> center;
  bool monitor = false;
  std::optional<bool> playLocally;
  std::optional<float> volume;
  std::vector<MomentEngine::Event> events;
  FakeMediaClock clock{2000};

  // Puts a moment in the library under a hand-made origin, with no package on disk. The tests call
  // it before make(), so the centre finds the moments already there when it is built.
  void add(const Moment& m) {
    MomentLibrary::Entry e;
    e.id = m.id;
    e.origin = SceneOrigin{QStringLiteral("local.deneme"), QStringLiteral("1"), QStringLiteral("moments/") + m.id,
                           QStringLiteral("r")};
    e.folder = dir.path();
    library.installLoaded(e, m, false);
  }
  MomentCenter& make() {
    // The triggers come first, though their fire callback needs the centre: it reads the member
    // only when an event fires, and by then make() has filled it. The alert callback can stay
    // empty because automatic alerts are answered with false.
    triggers = std::make_unique<MomentTriggers>(
        defaults, MomentTriggers::Services{[this](const QString& id) { return library.moment(id); },
                                        [this](const QString& id) { center->fire(id); }, [] { return false; }, {}});
    MomentCenter::Services links;
    links.engine = &engine;
    links.library = &library;
    links.defaults = &defaults;
    links.triggers = [this] { return triggers.get(); };
    links.monitorChosen = [this] { return monitor; };
    links.playLocally = [this](bool on) { playLocally = on; };
    links.effectVolume = [this](float v) { volume = v; };
    center = std::make_unique<MomentCenter>(links);
    engine.onRecord = [this](const MomentEngine::Event& e) { events.push_back(e); };
    return *center;
  }
  ~CenterFixture() {
    // Left to the members' own order, events and clock would be destroyed before the centre.
    // Resetting it here keeps both alive for whatever it does while closing; after that the
    // engine's hook, which writes to events, is cut.
    center.reset();
    engine.onRecord = nullptr;
  }
  std::vector<QString> heldIDs() const { return engine.heldIDs(); }
};

TEST(MomentCenter, SettingsReadLeniently) {
  const struct {
    const char* name;
    QJsonObject stored;
    bool voice;
    double volume;
    MomentCenter::StampPlace place;
    // Whether the old "freezeText" ends up as a custom text of the freeze moment: "DONDU" differs
    // from its own "BUZ" and is kept, while "BUZ" adds nothing and is dropped.
    bool freezeStamp;
  } cases[] = {
      {"nothing stored", {}, false, 0.8, MomentCenter::StampPlace::bottom, false},
      {"wrong types", {{"voice", "evet"}, {"volume", "yüksek"}, {"stampPlace", "yan"}, {"custom", 3}},
       false, 0.8, MomentCenter::StampPlace::bottom, false},
      {"well typed", {{"voice", true}, {"volume", 0.3}, {"stampPlace", "top"}}, true, 0.3,
       MomentCenter::StampPlace::top, false},
      {"old freeze caption", {{"freezeText", "DONDU"}}, false, 0.8, MomentCenter::StampPlace::bottom, true},
      {"old caption equal to the moment's", {{"freezeText", "BUZ"}}, false, 0.8, MomentCenter::StampPlace::bottom,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CenterFixture f;
    Moment freeze = plainMoment(QStringLiteral("freeze"));
    freeze.stamp = QStringLiteral("BUZ");
    f.add(freeze);
    QJsonObject stored = c.stored;
    // An unknown key, which must be missing from the key list after save().
    stored.insert("custom_unused", 1);
    // Cases without a "custom" of their own get one for a moment that is not installed; the
    // wrong-types case keeps its number 3 there.
    if (!c.stored.contains("custom"))
      stored.insert("custom", QJsonObject{{"yok", QJsonObject{{"phrase", "x"}}}});
    (void)f.defaults.set(keys::moments.key(), stored);
    MomentCenter& mc = f.make();
    EXPECT_EQ(mc.voice(), c.voice);
    EXPECT_EQ(mc.volume(), c.volume);
    EXPECT_EQ(mc.stampPlace(), c.place);
    EXPECT_TRUE(mc.hearLocally());
    EXPECT_FALSE(mc.custom().contains(QStringLiteral("yok")));  // not installed
    EXPECT_EQ(mc.isCustomized(QStringLiteral("freeze")), c.freezeStamp);
    mc.save();
    const QJsonObject saved = *f.defaults.object(keys::moments.key());
    EXPECT_FALSE(saved.contains("freezeText"));
    // QJsonObject lists its keys sorted, so the expected list is alphabetical and not in writing
    // order.
    EXPECT_EQ(saved.keys(), (QStringList{"autoShout", "custom", "hearLocally", "stampPlace", "voice", "volume"}));
  }
}

TEST(MomentCenter, CustomTextsConflictsAndLabels) {
  CenterFixture f;
  // Ten plain moments for nine digit keys: m03 gets Alt+3, while m10, the tenth, gets no label.
  for (int i = 1; i <= 10; ++i) f.add(plainMoment(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'))));
  f.add(plainMoment(QStringLiteral("bravo1"), 2, QStringLiteral("Helal, BRAVO")));
  f.add(plainMoment(QStringLiteral("bravo2"), 2, QStringLiteral("bravo; süper")));
  f.add(holdMoment(QStringLiteral("hb"), QChar(u'b')));
  f.add(holdMoment(QStringLiteral("hn"), std::nullopt));
  MomentCenter& mc = f.make();
  // Builds the expected label through Qt's native text, since the spelling of Alt differs between
  // platforms.
  const auto alt = [](Qt::Key k) { return QKeySequence(QKeyCombination(Qt::AltModifier, k)).toString(QKeySequence::NativeText); };
  EXPECT_EQ(mc.shortcutLabel(QStringLiteral("m03")), alt(Qt::Key_3));
  EXPECT_EQ(mc.shortcutLabel(QStringLiteral("m10")), std::nullopt);
  EXPECT_EQ(mc.shortcutLabel(QStringLiteral("hb")), alt(Qt::Key_B));
  EXPECT_EQ(mc.shortcutLabel(QStringLiteral("hn")), std::nullopt);
  // Both phrases contain "bravo" once case and punctuation are gone. Only the later moment reports
  // the clash, and it names the earlier one by title.
  EXPECT_EQ(mc.phraseConflict(QStringLiteral("bravo1")), std::nullopt);
  EXPECT_EQ(mc.phraseConflict(QStringLiteral("bravo2")), QStringLiteral("BRAVO1"));

  // The installed m01 has no stamp; this copy does. The setters compare against the moment passed
  // to them, so "ZUM" counts as the original text here.
  Moment own = plainMoment(QStringLiteral("m01"));
  own.stamp = QStringLiteral("ZUM");
  mc.setStamp(own.id, QStringLiteral("YAKIN"), own);
  EXPECT_EQ(mc.stamp(own.id), QStringLiteral("YAKIN"));
  mc.setPhrase(own.id, QStringLiteral("yaklaş"), own);
  mc.setStamp(own.id, QStringLiteral("ZUM"), own);  // back to its own: only the phrase stays
  EXPECT_TRUE(mc.isCustomized(own.id));
  // With the phrase back to its own as well, nothing custom is left and the whole entry goes from
  // the settings, not just its fields.
  mc.setPhrase(own.id, own.phrase, own);
  EXPECT_FALSE(mc.isCustomized(own.id));
  EXPECT_FALSE(f.defaults.object(keys::moments.key())->value("custom").toObject().contains("m01"));

  // Digits follow the visible moments: with m01 hidden, m02 moves up to Alt+1.
  mc.setHidden(QStringLiteral("m01"), true);
  EXPECT_EQ(mc.shortcutLabel(QStringLiteral("m01")), std::nullopt);
  EXPECT_EQ(mc.shortcutLabel(QStringLiteral("m02")), alt(Qt::Key_1));

  // Local playback: on without a monitor output, off with one; transient keeps the file.
  mc.setHearLocally(true);
  EXPECT_EQ(f.playLocally, true);
  f.monitor = true;
  // Changing the fixture's flag notifies nobody; it is the fire that reads the monitor choice
  // again and switches local playback.
  mc.fire(QStringLiteral("m02"));
  EXPECT_EQ(f.playLocally, false);
  f.monitor = false;
  mc.fire(QStringLiteral("m03"));
  EXPECT_EQ(f.playLocally, true);
  mc.transient = true;
  // 0.25 is exact as a float and differs from the default 0.8, so both comparisons are sound: the
  // effect volume changes, the file does not.
  mc.setVolume(0.25);
  EXPECT_EQ(f.volume, 0.25f);
  EXPECT_NE(f.defaults.object(keys::moments.key())->value("volume").toDouble(), 0.25);
}

TEST(MomentCenter, HoldKeysBeatMenuShortcutsAndLetGoOnDeactivation) {
  CenterFixture f;
  f.add(plainMoment(QStringLiteral("zum")));
  f.add(holdMoment(QStringLiteral("bir"), QChar(u'1')));
  f.add(holdMoment(QStringLiteral("buz"), QChar(u'b')));
  MomentCenter& mc = f.make();
  mc.start();
  QWidget window;
  int menuFired = 0;
  auto* menuItem = new QAction(&window);
  // The same Alt+1 as the hold moment "bir", so the press has two claimants.
  menuItem->setShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_1)));
  QObject::connect(menuItem, &QAction::triggered, [&] { ++menuFired; });
  window.addAction(menuItem);
  window.show();
  window.activateWindow();
  // Shortcuts work only in an active window; without this wait the menu item could stay silent for
  // the wrong reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // The press goes to the window, not to handleKey, so it also tests that start() lets the centre
  // see keys ahead of the menu.
  QTest::keyPress(&window, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(menuFired, 0);
  EXPECT_EQ(f.heldIDs(), std::vector<QString>{QStringLiteral("bir")});
  QTest::keyRelease(&window, Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(f.heldIDs().empty());

  // Alt+B holds under its key's holder; repeats are swallowed; Shift+Alt+B passes on.
  EXPECT_TRUE(mc.handleKey(true, false, Qt::AltModifier, QChar(u'b'), 56));
  EXPECT_TRUE(mc.handleKey(true, true, Qt::AltModifier, QChar(u'b'), 56));
  // Pressed keys are kept by key code, with the moment each one holds; the engine's holder name is
  // "tuş:" and that code.
  EXPECT_EQ(mc.keys().at(56), QStringLiteral("buz"));
  ASSERT_FALSE(f.events.empty());
  EXPECT_EQ(f.events.back().source, QStringLiteral("tuş:56"));
  EXPECT_FALSE(mc.handleKey(true, false, Qt::AltModifier | Qt::ShiftModifier, QChar(u'b'), 57));
  EXPECT_FALSE(mc.handleKey(true, false, Qt::ControlModifier, QChar(u'b'), 57));
  // Released with whatever modifiers are down by then.
  EXPECT_TRUE(mc.handleKey(false, false, Qt::NoModifier, QChar(u'b'), 56));
  // The release was matched by code 56 alone, so letting go of Alt before B cannot leave the
  // moment held.
  EXPECT_TRUE(mc.keys().empty());

  // Losing focus lets keys and the mouse go; a remote holder stays.
  mc.handleKey(true, false, Qt::AltModifier, QChar(u'b'), 56);
  // Two holders on one moment, and a key on the other, so that each kind can be told apart after
  // the focus is lost.
  mc.hold(QStringLiteral("bir"), true, QStringLiteral("fare"));
  mc.hold(QStringLiteral("bir"), true, QStringLiteral("uzak:1"));
  mc.deactivated();
  EXPECT_TRUE(mc.keys().empty());
  // "bir" is still held by "uzak:1"; "buz" is gone because key 56 was its only holder.
  EXPECT_EQ(f.heldIDs(), std::vector<QString>{QStringLiteral("bir")});
  // heldIDs() names moments, not holders, so who let go is read from the recorded off events.
  const auto released = [&](const QString& holder) {
    return std::any_of(f.events.begin(), f.events.end(),
                       [&](const MomentEngine::Event& e) { return e.source == holder && !e.on; });
  };
  EXPECT_TRUE(released(QStringLiteral("fare")));
  EXPECT_FALSE(released(QStringLiteral("uzak:1")));
}

// Sends key presses to a widget that fires a moment from its own key handler.
class FiringWidget : public QWidget {
 public:
  FiringWidget(MomentCenter& mc) : mc_(mc) {}

 protected:
  // Fires without saying whether the key repeats; the centre has to find that out from the event
  // being delivered.
  void keyPressEvent(QKeyEvent*) override { mc_.fire(QStringLiteral("zum")); }

 private:
  MomentCenter& mc_;
};

TEST(MomentCenter, KeyRepeatsOnAPlayingMomentAreLoggedOnce) {
  CenterFixture f;
  // Five seconds on a clock that nobody advances, so each repeat arrives while the moment still
  // plays.
  f.add(plainMoment(QStringLiteral("zum"), 5));
  MomentCenter& mc = f.make();
  mc.start();
  FiringWidget w(mc);
  test::LogCapture log;
  const auto press = [&](bool repeat) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), repeat);
    QCoreApplication::sendEvent(&w, &e);
    QCoreApplication::processEvents();
  };
  press(false);
  press(true);
  press(true);
  press(true);
  const QString line = QString::fromUtf8("[an] zum: tuş basılı, çalarken gelen tekrarlar yok sayılıyor");
  // Three ignored repeats, one line.
  EXPECT_EQ(log.count(line), 1);
  press(false);  // a fresh press starts the moment again and the count over
  press(true);
  EXPECT_EQ(log.count(line), 2);
  // lastFired() may follow the fire a little later, hence the wait.
  EXPECT_TRUE(test::waitUntil([&] { return mc.lastFired() == QStringLiteral("zum"); }));
}

TEST(MomentCenter, RemovingWhileAKeyHoldsIt) {
  CenterFixture f;
  Moment buz = holdMoment(QStringLiteral("buz"), QChar(u'b'));
  f.add(buz);
  MomentCenter& mc = f.make();
  mc.start();
  // Two events on one moment, so that removal must clear each binding and not just the first.
  f.triggers->assign(StreamEvent::follow, buz.id);
  f.triggers->assign(StreamEvent::tip, buz.id);
  mc.setStamp(buz.id, QStringLiteral("SOĞUK"), buz);
  mc.handleKey(true, false, Qt::AltModifier, QChar(u'b'), 56);
  // held() catches up with the engine after the press, so it is waited for before the removal.
  ASSERT_TRUE(test::waitUntil([&] { return mc.held().contains(buz.id); }));
  test::LogCapture log;
  mc.remove(buz.id);
  EXPECT_TRUE(mc.keys().empty());
  EXPECT_FALSE(mc.held().contains(buz.id));
  EXPECT_FALSE(mc.isCustomized(buz.id));
  EXPECT_TRUE(f.triggers->map().empty());
  EXPECT_TRUE(f.heldIDs().empty());
  EXPECT_FALSE(f.library.moment(buz.id));
  EXPECT_TRUE(log.contains(QString::fromUtf8("[an] kaldırıldı: buz")));
}

TEST(MomentCenter, VoicePhrasesFireOncePerNewSentence) {
  CenterFixture f;
  f.add(plainMoment(QStringLiteral("alkis"), 1, QStringLiteral("bravo")));
  f.add(plainMoment(QStringLiteral("gol"), 1, QStringLiteral("gol oldu, müthiş")));
  MomentCenter& mc = f.make();
  mc.start();
  mc.setVoice(true);
  test::LogCapture log;
  // Each call passes the sentence as recognised so far. "bravo" is new in the second text and
  // already known in the third, so only the second fires.
  mc.heard(QStringLiteral("vay be"));
  mc.heard(QStringLiteral("vay be bravo"));
  mc.heard(QStringLiteral("vay be bravo harika"));
  EXPECT_EQ(log.count(QStringLiteral("[an] sesle: ")), 1);
  // Within 1.5 s of a voice-fired moment nothing fires.
  f.clock.advance(1.0);
  mc.heard(QStringLiteral("ve gol oldu"));
  EXPECT_EQ(log.count(QStringLiteral("[an] sesle: ")), 1);
  // Past it; then a match the 3 s cooldown refuses leaves the voice clock alone.
  f.clock.advance(1.0);
  mc.heard(QStringLiteral("müthiş"));
  EXPECT_TRUE(log.contains(QStringLiteral("[an] sesle: GOL")));
  // A text without a phrase, so that the next "gol oldu" counts as newly spoken.
  mc.heard(QStringLiteral("tamam"));
  // 1.6 s is past the 1.5 s voice gap but inside the 3 s cooldown, so only the cooldown can
  // refuse.
  f.clock.advance(1.6);
  mc.heard(QStringLiteral("gol oldu"));  // gol again, 1.6 s later: its cooldown refuses it
  EXPECT_EQ(log.count(QStringLiteral("[an] sesle: GOL")), 1);
  // alkis last fired 1.0 + 1.0 + 1.6 = 3.6 s ago, past its own cooldown. Had the refused gol
  // restarted the voice gap, this would stay silent.
  mc.heard(QStringLiteral("bravo"));  // straight after the refused one: alkis may fire at once
  EXPECT_EQ(log.count(QStringLiteral("[an] sesle: ALKIS")), 2);
  mc.setVoice(false);
  mc.heard(QStringLiteral("yeni bir bravo"));
  EXPECT_EQ(log.count(QStringLiteral("[an] sesle: ALKIS")), 2);
}

}  // namespace
}  // namespace pellavo
