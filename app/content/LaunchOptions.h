#pragma once
// The start task's launch options: keys of the UI snapshot harness applied in
// one fixed order. In ordinary use there are none and nothing here runs.

#include "platforms/chatmessage/ChatMessage.h"
#include "output/settings/OutputSettings.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pellavo {

class AudioCenter;
class AVSyncCenter;
class KitLibrary;
class LiveLink;
class MomentCenter;
class Switcher;

// What the options reach outside the switcher; tests record the calls.
class LaunchActions {
 public:
  virtual ~LaunchActions() = default;
  virtual void setLightAppearance(bool light) = 0;
  // Runs `step` on the main thread `seconds` from now.
  virtual void after(double seconds, std::function<void()> step) = 0;
  virtual void openEditorWindow() = 0;
  virtual void log(const QString& line) = 0;
  // Opens the reminder panel of the second plan; false while this build has no panels.
  virtual bool showPlanPanel() { return false; }
  // The voice-phrase rules' self-check into the log; false while this build has no moments.
  virtual bool checkMomentPhrases() { return false; }
  // The guest service's invitation sheet; none without the guest service.
  virtual bool canInviteGuests() { return false; }
  virtual void showGuestInvite() {}
  // Binds the stream event (its raw value) to the moment for this run only;
  // false while this build has no moments.
  virtual bool bindEventForDemo(const QString& /*event*/, const QString& /*momentID*/) { return false; }
  // The moment centre the moment rows fire and fill; null while this build has no moments.
  virtual MomentCenter* momentCenter() { return nullptr; }
  // The audio engine whose master meter the meter row logs; null while this build has none.
  virtual AudioCenter* audio() { return nullptr; }
  // The sync measurement whose suggestion the sample row sets; null while this build has none.
  virtual AVSyncCenter* sync() { return nullptr; }
  // The drafts the kit rows add from; null while this build has none.
  virtual KitLibrary* kits() { return nullptr; }
  // Opens the first installed page kit around the program; false while none is installed.
  virtual bool openFirstPage() { return false; }

  // The local recorder; null while this build has none.
  class Recorder {
   public:
    virtual ~Recorder() = default;
    virtual void startRecording() = 0;
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
  };
  virtual Recorder* recorder() { return nullptr; }

  // The go-live engine as the live rows reach it; null while this build has none.
  // Every row that changes it has switched saving off first.
  class Live {
   public:
    virtual ~Live() = default;
    virtual void setFormat(OutputFormat format) = 0;
    // Switches the platform's destination on and shows it failed with `text`.
    virtual void showFailed(Platform platform, const QString& text) = 0;
    // Switches the platform's destination on, with its tall stream when `vertical`.
    virtual void enable(Platform platform, bool vertical) = 0;
    // YouTube, Twitch and Kick on, and the page made to look live.
    virtual void showFakeBroadcast() = 0;
    virtual void setRecord(bool on) = 0;
    virtual void setRecordFolder(const QString& path) = 0;
    virtual void recordFolderSelfCheck() = 0;
    // Every destination off, recording off, then the custom server with `key`
    // alone; goes live and calls `done` when the start has finished either way.
    virtual void goLiveTo(const QString& server, const QString& key, std::function<void()> done) = 0;
    virtual void stop(std::function<void()> done) = 0;
    virtual bool isLive() const = 0;
    // Streams a test broadcast to the server and calls `done` when it is over.
    virtual void runLiveTest(const QString& serverAndKey, std::function<void()> done) = 0;
  };
  virtual Live* live() { return nullptr; }
  // The link the stage reads, which takes the format where no go-live engine does; null: no stage.
  virtual LiveLink* stageLink() { return nullptr; }

  // The merged chat as the chat rows reach it; null while this build has none.
  class Chat {
   public:
    virtual ~Chat() = default;
    virtual void postDemoChat() = 0;
    // As a live reader's message: alerts and moments follow it.
    virtual void postLive(const ChatMessage& message) = 0;
    virtual void connectKick(const QString& channel) = 0;
    virtual QList<ChatMessage> messages() const = 0;
    virtual std::optional<QString> kickStatus() const = 0;
    virtual std::optional<int> kickFollowers() const = 0;
  };
  virtual Chat* chat() { return nullptr; }

  // The screen sources as the secret guard's rows reach them; null while this build has none.
  class Screens {
   public:
    virtual ~Screens() = default;
    // The first saved screen source's id, or none when none is saved.
    virtual std::optional<QString> firstSaved() const = 0;
    // Keeps a drawn sample screen with made-up secrets coming under
    // `sourceID`, through the secret guard like any captured screen.
    virtual void showSecretSample(const QString& sourceID) = 0;
  };
  virtual Screens* screens() { return nullptr; }

  // The account service and the stream plans as their rows reach them; null while this build has none.
  class Account {
   public:
    virtual ~Account() = default;
    // The stream-plan self-test, in a main-thread task of its own.
    virtual void runPlanTest() = 0;
    // The sample sign-in reply pages, written into `folder`.
    virtual void writeOAuthPages(const QString& folder) = 0;
    // The maker's sign-in in the browser.
    virtual void startSignIn() = 0;
  };
  virtual Account* account() { return nullptr; }

  // The kit store as the start task hands it the switcher; null while this build has none.
  class Store {
   public:
    virtual ~Store() = default;
    // Every start: the store keeps the switcher and, the first time, starts its loop.
    virtual void attach(Switcher& sw) = 0;
    // The store test runs only against a test server, never the real service.
    virtual bool testable() const = 0;
    // The store test in a main-thread task of its own: sending every draft
    // ("storepublish"), getting every listed kit ("storeget"), then adding
    // one package item ("storeadd").
    virtual void runTest(Switcher& sw, bool publish, bool get, bool add) = 0;
  };
  virtual Store* store() { return nullptr; }
};

// Applies `options` in their order. Keys whose service this build lacks log
// "[deneme] <key>: bu sürümde yok" and are skipped.
void applyLaunchOptions(const QHash<QString, QString>& options, Switcher& sw, LaunchActions& actions);

// "a-b": two numbers with b later than a, else nothing.
std::optional<std::pair<double, double>> timePair(const QString& value);

// The measured recording: starts at a seconds and stops at b. The start mark
// says when nothing records afterwards, so a log read later never shows a
// recording that did not happen.
void runMeasuredRecording(double a, double b, LaunchActions& actions);

// The measured broadcast: goes live to `server` with `key` alone at a seconds
// and stops at b. As for the recording, the start mark says when the studio
// is not live afterwards.
void runMeasuredBroadcast(double a, double b, const QString& server, const QString& key, LaunchActions& actions);

// Once a second, until the hub holds more than two messages or for 20 checks,
// then one report line and up to three message lines.
void runKickChatCheck(LaunchActions& actions);

// The guided tour: 6 s, then two rounds of scenes, editor (with scenes), stage, 3 s apart.
void runTour(Switcher& sw, LaunchActions& actions);

}  // namespace pellavo
