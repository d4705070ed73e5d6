/*
 * Replaces the services around the settings panes with in-memory fakes that count calls, hold
 * plain public fields and send their change signals on demand. A test steers a fake through its
 * setters or fields, the pane under test reads it through the service interface, and the test then
 * checks the counters or lists. SettingsTest creates the fakes, hands them to one SettingsServices
 * and adds a relaunch counter and a fixed clock. Panes are built from that object, so a test that
 * needs a neighbour in another state sets it before building the pane or signals the change
 * afterwards.
 */
#pragma once
// Stand-ins for the settings' neighbours that do not exist yet or must be
// steered by a test, and a switcher fixture with neighbours over its defaults.

#include "app/settings/SettingsServices.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QLabel>

namespace pellavo::test {

class FakeCamera final : public VirtualCameraSetupServices {
 public:
  VirtualCameraState state() const override { return current; }
  bool actionsAvailable() const override { return true; }
  void install() override { ++installs; }
  void repair() override { ++repairs; }
  void relaunchApp() override { ++relaunches; }
  // The state is stored before the signal goes out, so a slot that calls state() reads the new
  // step. Assigning current directly changes the state without telling a pane that is already
  // open.
  void set(VirtualCameraStep step, QString failure = {}) {
    current = {step, std::move(failure)};
    emit stateChanged();
  }
  VirtualCameraState current;
  int installs = 0, repairs = 0, relaunches = 0;
};

class FakeMic final : public VirtualMicServices {
 public:
  bool ready() const override { return isReady; }
  bool canInstall() const override { return true; }
  void install() override { ++installs; }
  void setReady(bool on) {
    isReady = on;
    emit readyChanged();
  }
  bool isReady = false;
  int installs = 0;
};

class FakeActivity final : public StudioActivity {
 public:
  bool live() const override { return isLive; }
  bool recording() const override { return isRecording; }
  // Both flags change before the single signal, so a listener does not see a mix of old and new
  // values.
  void set(bool liveNow, bool recordingNow) {
    isLive = liveNow;
    isRecording = recordingNow;
    emit changed();
  }
  bool isLive = false, isRecording = false;
};

// Keeps the guard's word rule: trimmed, longer than three characters.
class FakeGuard final : public SecretGuardServices {
 public:
  explicit FakeGuard(Defaults& d) : SecretGuardServices(d) {}
  bool available() const override { return true; }
  bool on() const override { return enabled; }
  bool hard() const override { return strict; }
  QStringList words() const override { return list; }
  // Sends no signal, unlike switchElsewhere, so a pane that calls this must refresh its own parts
  // after the click.
  void setEnabled(bool value) override { enabled = value; }
  void setStrict(bool value) override { strict = value; }
  // Replaces the whole list and counts the call even when nothing is kept. The length is taken
  // after trimming: " abc " becomes three characters and is dropped, while "abcd" stays.
  void setWords(const QStringList& pieces) override {
    ++wordSets;
    list.clear();
    for (const QString& piece : pieces)
      if (const QString word = piece.trimmed(); word.size() > 3) list << word;
  }
  // Another part of the application switched the guard, and its rescan posted the notice.
  void switchElsewhere(bool value, bool strictValue) {
    enabled = value;
    strict = strictValue;
    emit changed();
  }
  bool enabled = false, strict = false;
  QStringList list;
  int wordSets = 0;
};

class FakeRemote final : public RemoteServerServices {
 public:
  bool enabled() const override { return on; }
  // Running follows the switch at once, and the signal is sent even when the value is unchanged.
  void setEnabled(bool value) override {
    on = value;
    running = value;
    emit enabledChanged();
  }
  bool everPaired() const override { return paired; }
  // Records the step of each block made, so a test can tell which one a pane opened on. The parent
  // owns the label, and the object name lets findChild reach it.
  QWidget* makePairingBlock(DeckStep step, QWidget* parent) override {
    steps.push_back(step);
    auto* block = new QLabel(step == DeckStep::pair ? QStringLiteral("pair") : QStringLiteral("get"), parent);
    block->setObjectName(QStringLiteral("pairingBlock"));
    return block;
  }
  bool on = false, paired = false, running = false;
  std::vector<DeckStep> steps;
};

class FakeKits final : public TransitionKitServices {
 public:
  std::vector<InstalledTransition> installed() const override { return items; }
  std::optional<StoreCreator> creator(const QString& origin) const override {
    // Asks contains first, because value() alone would turn an unknown origin into a default-built
    // creator instead of no creator.
    if (creators.contains(origin)) return creators.value(origin);
    return std::nullopt;
  }
  void remove(const QString& id) override {
    // The hook runs before the kit is erased, so a test can look at the program as it was when the
    // pane asked for the removal.
    if (onRemove) onRemove();
    removed.push_back(id);
    std::erase_if(items, [&](const InstalledTransition& i) { return i.id == id; });
  }
  QWidget* makeItemSettings(const QString& id, std::function<void()> changed, QWidget* parent) override {
    settingsFor.push_back(id);
    // Keeps just the latest callback. It stays empty until a settings card has been made, so a
    // test must pick a kit before calling it.
    onChange = std::move(changed);
    auto* card = new QLabel(QStringLiteral("settings of ") + id, parent);
    card->setObjectName(QStringLiteral("kitSettings"));
    return card;
  }
  std::vector<InstalledTransition> items;
  QHash<QString, StoreCreator> creators;
  std::vector<QString> removed;
  std::vector<QString> settingsFor;
  std::function<void()> onChange;
  std::function<void()> onRemove;
};

// A switcher on fakes and the settings' neighbours over its defaults, in Turkish.
class SettingsTest : public SwitcherTest {
 protected:
  SettingsTest() : n(*defaults) {
    // The running language is shared by the whole process, so the old one is saved before the
    // switch to Turkish and put back by the destructor.
    language = runningLanguage();
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    n.camera = camera;
    n.microphone = mic;
    n.activity = activity;
    n.secretGuard = guard;
    n.transitionKits = kits;
    n.relaunch = [this] { ++relaunches; };
    // Reads the member at each call, so a test that moves now also moves the clock the panes see.
    n.now = [this] { return now; };
  }
  ~SettingsTest() override { forTesting::setRunningLanguage(language); }

  QString language;
  std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
  std::shared_ptr<FakeMic> mic = std::make_shared<FakeMic>();
  std::shared_ptr<FakeActivity> activity = std::make_shared<FakeActivity>();
  std::shared_ptr<FakeGuard> guard = std::make_shared<FakeGuard>(*defaults);
  std::shared_ptr<FakeKits> kits = std::make_shared<FakeKits>();
  SettingsServices n;
  int relaunches = 0;
  QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
};

}  // namespace pellavo::test
