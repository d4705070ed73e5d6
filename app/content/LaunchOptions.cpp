/*
 * Turns a table of launch options into actions on the studio. applyLaunchOptions hands the table
 * to a LaunchRows object, which goes through the rows in a fixed order, because later rows build
 * on what earlier ones set up, such as the scene being edited. The work goes out through the
 * LaunchActions interface, whose parts may be null; many rows then log that they are absent. Rows
 * that need time use timers and return at once, while two of them pause the table and resume it
 * from a callback. Timer callbacks keep a reference to the actions object, which therefore has to
 * outlive them.
 */
#include "app/content/LaunchOptions.h"

#include "app/content/InputTiming.h"
#include "app/content/LaunchDemos.h"
#include "audio/analysis/AudioAnalyzer.h"
#include "audio/engine/AudioCenter.h"
#include "guests/stage/StageScene.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "kits/library/KitLibrary.h"
#include "output/settings/OutputSettings.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/sceneedits/NewLayers.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/navigation/Navigation.h"
#include "studio/stage/LiveLink.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/ProcessSwitches.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace pellavo {

namespace {

// Pieces that are not whole numbers are dropped, so "1, x,3" gives 1 and 3. The range is not
// checked here; the caller compares each number with its scene count.
std::vector<int> sceneNumbers(const QString& value, QChar separator) {
  std::vector<int> out;
  for (const QString& piece : value.split(separator, Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = piece.trimmed().toInt(&ok);
    if (ok) out.push_back(n);
  }
  return out;
}

}  // namespace

// Reads a start and an end in seconds: "10-25" gives 10 and 25, while "25-10", "5-5" and "10" give
// nothing. The dash is only a separator, so a negative time cannot be written: "-5-10" reads as 5
// and 10.
std::optional<std::pair<double, double>> timePair(const QString& value) {
  std::vector<double> times;
  for (const QString& piece : value.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
    bool ok = false;
    const double t = piece.toDouble(&ok);
    if (ok) times.push_back(t);
  }
  // Written as a negated "greater than", so that a NaN, for which the comparison is false, is
  // turned down as well.
  if (times.size() != 2 || !(times[1] > times[0])) return std::nullopt;
  return std::pair{times[0], times[1]};
}

// Both delays count from this call, so 10 and 25 make a take of about 15 seconds. The recorder is
// asked for anew in each callback, because it may be absent by then.
void runMeasuredRecording(double a, double b, LaunchActions& actions) {
  actions.after(a, [&actions] {
    LaunchActions::Recorder* r = actions.recorder();
    if (r) r->startRecording();
    // The log reports what the recorder says after the start request, so a start that did not take
    // hold is marked in the measurement.
    const bool started = r && r->isRecording();
    actions.log(QStringLiteral("[ölçüm] kayıt başladı") + (started ? QString() : QStringLiteral(" (başlamadı)")));
  });
  actions.after(b, [&actions] {
    if (LaunchActions::Recorder* r = actions.recorder()) r->stop();
    actions.log(QStringLiteral("[ölçüm] kayıt durdu"));
  });
}

// The steps run at 6, 9, 12, 15, 18 and 21 s. The call at 24 s arrives with index 6 and returns,
// which ends the chain. A destroyed switcher ends it the same way, at the next step.
void runTour(Switcher& sw, LaunchActions& actions) {
  QPointer<Switcher> guard(&sw);
  auto step = std::make_shared<std::function<void(int)>>();
  // Steps 0..2 make one round; the tour runs two rounds, each step 3 s apart after a 6 s start.
  *step = [guard, &actions, step](int index) {
    if (!guard || index >= 6) return;
    Switcher& s = *guard;
    switch (index % 3) {
      case 0:
        actions.log(QStringLiteral("[tur] Sahneler"));
        // An earlier row may have left the inline editor open, for example "editor" together with
        // "inline".
        if (Navigation::of(s).isEditing()) Navigation::of(s).setIsEditing(false);
        Navigation::of(s).setSection(AppSection::scenes);
        break;
      case 1:
        // With no scenes this step does and logs nothing, but the tour still goes on to the next
        // one.
        if (!s.sceneList().scenes().empty()) {
          actions.log(QStringLiteral("[tur] düzenleyici"));
          Navigation::of(s).editScene(s.sceneList().scenes().front().id);
        }
        break;
      case 2:
        actions.log(QStringLiteral("[tur] Önizleme"));
        if (Navigation::of(s).isEditing()) Navigation::of(s).setIsEditing(false);
        Navigation::of(s).setSection(AppSection::stage);
        break;
    }
    actions.after(3, [step, index] { (*step)(index + 1); });
  };
  actions.after(6, [step] { (*step)(0); });
}

namespace {

// The sample event of "eventdemo": the kind a stream event's raw value names.
std::optional<ChatMessage::Kind> sampleEventKind(const QString& event) {
  // Each kind that carries words gets a fixed sample text. Any other name gives nullopt, on which
  // eventDemo stops before it binds or posts anything.
  if (event == QLatin1String("follow")) return ChatMessage::Follow{};
  if (event == QLatin1String("subscription")) return ChatMessage::Subscription{QStringLiteral("3. ay")};
  if (event == QLatin1String("gift")) return ChatMessage::Gift{QStringLiteral("5 abonelik hediye etti")};
  if (event == QLatin1String("member")) return ChatMessage::Member{QStringLiteral("Yeni üye")};
  if (event == QLatin1String("superchat")) return ChatMessage::SuperChat{QStringLiteral("₺50,00")};
  if (event == QLatin1String("tip")) return ChatMessage::Tip{QStringLiteral("100 KICKs")};
  return std::nullopt;
}

// Unknown names are left out and spaces trimmed, so "youtube, abc, kick" gives two platforms.
// Order and duplicates are kept.
std::vector<Platform> platformList(const QString& value) {
  std::vector<Platform> out;
  for (const QString& piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (const auto p = platformFromString(piece.trimmed())) out.push_back(*p);
  return out;
}

// The rows in their order. "demo" and "livetest" hold the rows after them
// until their routine returns, so the table runs in three stretches.
class LaunchRows : public std::enable_shared_from_this<LaunchRows> {
 public:
  LaunchRows(const QHash<QString, QString>& options, Switcher& sw, LaunchActions& actions)
      : o_(options), sw_(&sw), actions_(actions) {}

  // Needs the object to be owned by a shared_ptr, since shared_from_this throws otherwise. With
  // "demo" present the function returns early, and untilLiveTest runs when the demo calls back.
  void run() {
    if (!sw_) return;
    untilDemo();
    if (has("demo")) {
      // The callback's copy keeps this object alive after applyLaunchOptions has returned; without
      // it the remaining rows would have no owner.
      auto self = shared_from_this();
      runLiveDemo(*sw_, actions_, [self] { self->untilLiveTest(); });
      return;
    }
    untilLiveTest();
  }

 private:
  // Presence is what switches a row on, and its value may well be empty. value() gives an empty
  // string for a missing key too, so it cannot be used to test for one.
  bool has(const char* key) const { return o_.contains(QLatin1String(key)); }
  QString value(const char* key) const { return o_.value(QLatin1String(key)); }
  // Logs only if the option was given, so a caller may use it without checking first.
  void absent(const char* key) {
    if (has(key)) actions_.log(QStringLiteral("[deneme] %1: bu sürümde yok").arg(QLatin1String(key)));
  }

  void untilDemo() {
    Switcher& sw = *sw_;
    // Any value other than "light", an empty one included, asks for the dark look.
    if (has("appearance")) actions_.setLightAppearance(value("appearance") == QLatin1String("light"));
    if (has("guestinvite")) {
      // The timer captures the actions object itself and not this, so it does not depend on
      // LaunchRows still being there after 3 s. The other delayed rows here do the same.
      if (!actions_.canInviteGuests()) absent("guestinvite");
      else actions_.after(3, [&actions = actions_] { actions.showGuestInvite(); });
    }
    LaunchActions::Account* account = actions_.account();
    if (has("plantest")) {
      if (account) account->runPlanTest();
      else absent("plantest");
    }
    if (has("planpanel") && !actions_.showPlanPanel()) absent("planpanel");
    if (has("oauthpages")) {
      if (!account) absent("oauthpages");
      else if (!value("oauthpages").isEmpty()) account->writeOAuthPages(value("oauthpages"));
    }
    if (has("sim")) sw.cameraList().setSimulationMode(true);
    // Pictures of views that show whether sound arrives, drawn with sound present.
    if (has("audiodemo")) AudioAnalyzer::demo = true;
    if (has("lowpower")) setForceLowPower();
    if (has("record")) {
      if (!actions_.recorder()) absent("record");
      else
        // Several takes, "a-b,c-d", measure what one studio keeps from take to take.
        for (const QString& take : value("record").split(QLatin1Char(','), Qt::SkipEmptyParts))
          if (const auto times = timePair(take)) runMeasuredRecording(times->first, times->second, actions_);
    }
    if (has("stream")) {
      // "streamto" holds server and key as "server|key". When it is missing the split yields a
      // single empty piece, and the size test below makes the row do nothing.
      const QStringList to = value("streamto").split(QLatin1Char('|'));
      if (!actions_.live()) absent("stream");
      else if (const auto times = timePair(value("stream")); times && to.size() == 2)
        runMeasuredBroadcast(times->first, times->second, to[0], to[1], actions_);
    }
    if (has("section"))
      if (const auto s = sectionFromRaw(value("section"))) Navigation::of(sw).setSection(*s);
    if (has("live")) Navigation::of(sw).setSection(AppSection::live);
    if (has("settings")) Navigation::of(sw).setSection(AppSection::settings);
    if (has("gallery")) Navigation::of(sw).setSection(AppSection::scenes);
    if (has("unpin")) {
      sw.stageHiddenTransient = true;
      // Taken by value, so the numbers keep pointing at the same scenes while the loop changes the
      // switcher.
      const auto scenes = sw.sceneList().scenes();
      // Numbers count from 1: "1,3" means scenes[0] and scenes[2]. Zero and numbers past the end
      // are skipped.
      for (int n : sceneNumbers(value("unpin"), QLatin1Char(',')))
        if (n >= 1 && n <= int(scenes.size())) sw.setStageHidden(scenes[n - 1].id.toString(QUuid::WithoutBraces), false);
    }
    // "editor" is a scene number counted from 1. Add "inline" to open it in the main window: rows
    // further down such as "addcaption" and "addchat" check isEditing and do nothing without it,
    // whereas "addscreen" and its neighbours only need an editing scene.
    if (has("editor")) {
      bool ok = false;
      const int n = value("editor").toInt(&ok);
      const auto& scenes = sw.sceneList().scenes();
      if (ok && n >= 1 && n <= int(scenes.size())) {
        sw.setEditingSceneID(scenes[n - 1].id);
        if (has("inline")) Navigation::of(sw).setIsEditing(true);
        else actions_.openEditorWindow();
      }
    }
    if (has("editvertical")) sw.setEditVertical(true);
    // A newcomer's first layers, as the add menu makes them: the whole first
    // display, a test pattern, and a picture or video file.
    if (has("addscreen") && sw.editingScene()) addWholeScreen(sw);
    if (has("addpattern") && sw.editingScene()) sw.addTestPatternLayer();
    if (has("addmedia") && sw.editingScene()) sw.addImageLayers({value("addmedia")});
    if (has("meterlog")) {
      if (AudioCenter* audio = actions_.audio()) logMasterMeter(actions_, *audio);
      else absent("meterlog");
    }
    // A caption layer added to the scene being edited, selected, so its inspector shows.
    // The first page kit around the program, once the studio shows.
    if (has("page"))
      actions_.after(0.6, [&actions = actions_] {
        if (!actions.openFirstPage()) actions.log(QStringLiteral("[deneme] page: bu sürümde yok"));
      });
    // The name tag of the add menu's text kinds, before the captions as a newcomer adds them.
    if (has("addnametag") && Navigation::of(sw).isEditing())
      sw.addTextLayer(static_cast<int>(newlayers::TextKind::lowerThird));
    if (has("addcaption") && Navigation::of(sw).isEditing()) sw.addCaptionLayer();
    if (has("addchat") && Navigation::of(sw).isEditing()) sw.addChatLayer();
    if (has("addticker") && Navigation::of(sw).isEditing())
      sw.addTextLayer(static_cast<int>(newlayers::TextKind::ticker));
    // A guest's name card as the stage scene lays it over a tile on the right half.
    if (has("addnamecard") && Navigation::of(sw).isEditing())
      sw.insertLayers(nameCardLayers(QStringLiteral("Deniz Yılmaz"), QStringLiteral("@denizyilmaz"), std::nullopt, 10,
                                     QRectF(960, 0, 960, 960)));
    // The order is fixed by this list and not by the command line. If several are given, each
    // scene is added and the editor ends up on the last one.
    for (const char* key : {"textdemo", "circledemo", "groupdemo", "rotdemo"})
      if (has(key)) buildLaunchDemo(QLatin1String(key), sw);
    if (has("synctest")) actions_.after(6, [&actions = actions_] { runInputTiming(actions); });
    if (has("syncsuggest")) {
      const QString name = value("syncsuggest");
      if (AVSyncCenter* sync = actions_.sync())
        sync->setSuggestion(AVSyncCenter::Suggestion{
            QStringLiteral("demo"), name.isEmpty() ? QStringLiteral("Dahili Mikrofon") : name, 190, 0});
      else absent("syncsuggest");
    }
    if (has("verticaldemo")) buildLaunchDemo(QStringLiteral("verticaldemo"), sw);
    LaunchActions::Screens* screens = actions_.screens();
    if (has("secretdemo")) {
      if (!screens) {
        absent("secretdemo");
      } else {
        // Comes before the scene is built, so the sample is already announced under its source id
        // when the editor opens on the layer that uses it.
        screens->showSecretSample(kSecretDemoSource);
        buildLaunchDemo(QStringLiteral("secretdemo"), sw);
      }
    }
    if (has("secretlive")) {
      // With no saved screen firstSaved gives an empty optional, and the called function logs that
      // in place of adding a scene.
      if (screens) addSecretLiveSource(screens->firstSaved(), sw, actions_);
      else absent("secretlive");
    }
    if (has("accountlink")) {
      if (account) account->startSignIn();
      else absent("accountlink");
    }
    if (has("eventdemo")) eventDemo();
    // The store hand-over, on every start.
    LaunchActions::Store* store = actions_.store();
    // Done before the test rows below, so a store test runs on a store that already has its
    // switcher. applyLaunchOptions does the same hand-over when there are no options at all.
    if (store) store->attach(sw);
    if (has("storepublish") || has("storeget") || has("storeadd")) {
      if (!store) {
        // The three rows share one branch, so each one that was asked for is reported by its own
        // name.
        for (const char* key : {"storepublish", "storeget", "storeadd"})
          if (has(key)) absent(key);
      } else if (!store->testable()) {
        actions_.log(QStringLiteral("[deneme] mağaza denemesi yalnız bir deneme sunucusuyla çalışır"));
      } else {
        store->runTest(sw, has("storepublish"), has("storeget"), has("storeadd"));
      }
    }
    if (has("kitadd")) kitAdd();
    if (has("kitall")) kitAll();
    if (has("kitmoment")) kitMoment();
  }

  static void addWholeScreen(Switcher& sw) {
    std::optional<QSizeF> size;
    // The display size is in logical units, so it is multiplied by the pixel ratio: 1440 × 900 at
    // ratio 2 becomes 2880 × 1800. Without a primary screen the size stays empty and the layer is
    // added all the same.
    if (const QScreen* display = QGuiApplication::primaryScreen())
      size = QSizeF(display->size()) * display->devicePixelRatio();
    sw.addScreenLayer(ScreenSource{QStringLiteral("screen:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                   localized("Ekran"), size, size});
  }

  // The master meter, as the side panel's "going on air" bar reads it, twice a second.
  static void logMasterMeter(LaunchActions& actions, AudioCenter& audio) {
    // The function refers to itself only through a weak pointer, because a strong one would keep
    // it alive for good. The pending timer holds the strong copy and each run hands it to the next
    // timer, so the chain lives exactly as long as a timer is waiting. It has no end of its own
    // and needs the audio center throughout.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [&actions, &audio, weak = std::weak_ptr<std::function<void()>>(tick)] {
      actions.log(QStringLiteral("[ölçüm] yayın sesi %1 dB").arg(double(audio.masterPeakDb()), 0, 'f', 1));
      if (auto next = weak.lock()) actions.after(0.5, [next] { (*next)(); });
    };
    actions.after(0.5, [tick] { (*tick)(); });
  }

  // Tries only the first moment found in the packages: whether adding it works or fails, the
  // search ends there. Items of other types are passed over.
  void kitMoment() {
    if (!actions_.kits()) return;
    KitLibrary& kits = *actions_.kits();
    kits.reload();
    // A copy, so that the loop does not depend on the library's own list while add is working on
    // it. kitAll does the same.
    const std::vector<KitLibrary::Package> packages = kits.packages();
    for (const KitLibrary::Package& package : packages)
      for (const KitLibrary::Scene& item : package.scenes) {
        if (item.item.type != QLatin1String("moment")) continue;
        // Cleared first, so that a value found after the add can only come from this add. A true
        // result from add means failure, hence the early return.
        kits.addedMoment.reset();
        if (kits.add(item, package, *sw_, true) || !kits.addedMoment) return;
        const QString id = *kits.addedMoment;
        // The moment starts after "momentat" seconds and, if it is a held one, is let go
        // "momentfor" seconds later: by default at 5.5 s and 11.5 s.
        const double at = number("momentat", 5.5), hold = number("momentfor", 6.0);
        actions_.after(at, [id, hold, &actions = actions_] { momentTest(id, hold, actions); });
        return;
      }
  }

  // A held moment is pressed and released after `seconds`; any other fires once.
  static void momentTest(const QString& id, double seconds, LaunchActions& actions) {
    // Looked up when the timer fires, not when the row runs, and the test is dropped quietly if
    // there is no moment center.
    MomentCenter* center = actions.momentCenter();
    if (!center) return;
    const auto moment = center->moment(id);
    if (!moment || !moment->hold) {
      center->fire(id);
      return;
    }
    // Press and release use the same id and the same source name, so the release matches the press
    // it ends.
    center->hold(id, true, QStringLiteral("deneme"));
    actions.after(seconds, [id, center] { center->hold(id, false, QStringLiteral("deneme")); });
  }

  // Sample texts of four moments, for this run only; a moment not installed is skipped.
  static void momentDemo(MomentCenter& center) {
    center.transient = true;
    // Starts from the texts already set, because setCustom receives the whole map; moments outside
    // the sample list keep theirs. A sampled moment has its entry replaced in full, both fields
    // included.
    std::map<QString, MomentCenter::Custom> custom = center.custom();
    const std::pair<const char*, MomentCenter::Custom> samples[] = {
        {"boom", {std::nullopt, QStringLiteral("Bum!")}},
        {"hype", {QStringLiteral("helal olsun, bravo"), std::nullopt}},
        {"freeze", {std::nullopt, QStringLiteral("{{yayin.izleyici.toplam}} kişi bunu gördü")}},
        {"crickets", {QStringLiteral("bum"), std::nullopt}},
    };
    for (const auto& [id, text] : samples)
      if (center.moment(QLatin1String(id))) custom[QLatin1String(id)] = text;
    center.setCustom(std::move(custom));
  }

  // The fallback covers a missing, empty or unreadable value. A written 0 is a valid number and is
  // used as it is.
  double number(const char* key, double fallback) const {
    bool ok = false;
    const double v = value(key).toDouble(&ok);
    return ok ? v : fallback;
  }

  // Kit trial runs add temporarily: neither the item libraries nor the scene file keep them.
  void kitAdd() {
    if (!actions_.kits()) return;
    KitLibrary& kits = *actions_.kits();
    kits.reload();
    if (kits.packages().empty() || kits.packages().front().scenes.empty()) return;
    const KitLibrary::Package package = kits.packages().front();
    kits.added.reset();
    if (kits.add(package.scenes.front(), package, *sw_, true) || !kits.added) return;
    const QUuid scene = *kits.added;
    if (has("kitlive")) {
      sw_->program().setPreviewSceneID(scene);
      sw_->program().take(false);
    } else {
      sw_->setEditingSceneID(scene);
      Navigation::of(*sw_).setIsEditing(true);
    }
  }

  void kitAll() {
    if (!actions_.kits()) return;
    KitLibrary& kits = *actions_.kits();
    kits.reload();
    const std::vector<KitLibrary::Package> packages = kits.packages();
    // Items whose type has no registered kind are skipped. The result of add is dropped on
    // purpose, so one item that fails does not keep the rest from being added.
    for (const KitLibrary::Package& package : packages)
      for (const KitLibrary::Scene& item : package.scenes)
        if (kits.services.kinds.find(item.item.type)) (void)kits.add(item, package, *sw_, true);
  }

  // The event is bound to the moment for this run, then reaches the chat as a
  // live reader's would. Kit moment ids hold a colon themselves ("kit:…"), so
  // only the first colon splits.
  void eventDemo() {
    LaunchActions::Chat* chat = actions_.chat();
    if (!chat) return absent("eventdemo");
    const QString text = value("eventdemo");
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Position -1 means no colon and 0 an empty event name; the second test catches an empty
    // moment. "tip:kit:a" passes with the colon at 3 and gives "tip" and "kit:a".
    if (colon <= 0 || colon + 1 >= text.size()) return;
    const QString event = text.left(colon), moment = text.mid(colon + 1);
    const auto kind = sampleEventKind(event);
    if (!kind) return;
    // Bound before the message is posted, so the moment is already waiting for the event when it
    // reaches the chat.
    actions_.bindEventForDemo(event, moment);
    ChatMessage m;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.platform = Platform::kick;
    m.author = QStringLiteral("deneme_izleyici");
    m.kind = *kind;
    // The lambda is mutable so that the time can be stamped on its own copy at posting; set
    // earlier, it would be 3 s old on arrival.
    actions_.after(3, [chat, m]() mutable {
      m.time = QDateTime::currentDateTimeUtc();
      chat->postLive(m);
    });
  }

  // May run long after untilDemo, from the demo's callback, so it asks for the live engine and the
  // chat itself. It does not touch the switcher; rest, which does, checks it first.
  void untilLiveTest() {
    LaunchActions::Live* live = actions_.live();
    LaunchActions::Chat* chat = actions_.chat();
    if (has("livedemo")) {
      if (chat) chat->postDemoChat();
      else absent("livedemo");
    }
    if (has("livefake")) {
      if (!live) absent("livefake");
      else {
        // Called before the engine is changed, so that a save set off by the change already meets
        // the switch. The rows below that alter the live setup keep the same order.
        setSuppressSaves();
        live->showFakeBroadcast();
      }
    }
    if (has("livefail")) {
      // A platform name that cannot be read leaves the row without effect, saves included.
      if (!live) absent("livefail");
      else if (const auto p = platformFromString(value("livefail"))) {
        setSuppressSaves();
        live->showFailed(*p, localized("Sunucu bağlantıyı kapattı · 3 kez denendi"));
      }
    }
    if (has("livevertical")) {
      if (!live) absent("livevertical");
      else {
        setSuppressSaves();
        // The format is set to both before the platforms are switched on, because they are enabled
        // as vertical ones and the output has to include that layout.
        live->setFormat(OutputFormat::both);
        for (Platform p : platformList(value("livevertical"))) live->enable(p, true);
      }
    }
    if (has("liveselect")) {
      if (!live) absent("liveselect");
      else {
        setSuppressSaves();
        for (Platform p : platformList(value("liveselect"))) live->enable(p, false);
      }
    }
    if (has("format"))
      if (const auto format = outputFormatFromString(value("format"))) {
        if (live) {
          setSuppressSaves();
          live->setFormat(*format);
        } else if (LiveLink* link = actions_.stageLink()) {
          // The stage's link stands in for the go-live engine's format; it keeps no setting.
          link->setFormat(*format);
        }
      }
    if (has("livetest")) {
      // The target has the form "server|key". Only a well-formed one starts the test and leaves
      // the remaining rows to its callback; with any other the table carries straight on to rest
      // below.
      const QString target = value("livetest");
      if (!live) absent("livetest");
      else if (target.split(QLatin1Char('|')).size() == 2) {
        auto self = shared_from_this();
        live->runLiveTest(target, [self] { self->rest(); });
        return;
      }
    }
    rest();
  }

  void rest() {
    // A demo or live test may have run in between, and the window with its switcher may have
    // closed meanwhile. The last rows are then dropped.
    if (!sw_) return;
    LaunchActions::Live* live = actions_.live();
    if (has("recordlab")) {
      if (live) live->recordFolderSelfCheck();
      else absent("recordlab");
    }
    // "colorlab" is run by the main window's start task, which reads the same options.
    if (has("recorddemo")) {
      if (!live) absent("recorddemo");
      else {
        setSuppressSaves();
        live->setRecord(true);
        // An empty value turns recording on and leaves the folder as it is.
        if (!value("recorddemo").isEmpty()) live->setRecordFolder(value("recorddemo"));
      }
    }
    if (has("momentdemo"))
      if (MomentCenter* center = actions_.momentCenter()) momentDemo(*center);
    if (has("momentlab") && !actions_.checkMomentPhrases()) absent("momentlab");
    if (has("tour")) runTour(*sw_, actions_);
    if (has("kickchat")) {
      if (LaunchActions::Chat* chat = actions_.chat()) {
        // Connecting comes first, since the check then polls the chat for what this connection
        // brings in.
        chat->connectKick(value("kickchat"));
        runKickChatCheck(actions_);
      } else {
        absent("kickchat");
      }
    }
  }

  // A copy, because rows are still read from callbacks after the caller's table may be gone.
  QHash<QString, QString> o_;
  QPointer<Switcher> sw_;
  LaunchActions& actions_;
};

}  // namespace

// The delays count from this call and not from each other's end. The stop at b is sent whether or
// not the go-live has finished or succeeded, so b must leave room for connecting.
void runMeasuredBroadcast(double a, double b, const QString& server, const QString& key, LaunchActions& actions) {
  // Done at once and not in the timer, because goLiveTo switches accounts and recording for this
  // run.
  setSuppressSaves();
  actions.after(a, [&actions, server, key] {
    LaunchActions::Live* live = actions.live();
    if (!live) return;
    live->goLiveTo(server, key, [&actions] {
      // The callback only says that the attempt is over. Whether it worked is read from the
      // engine, which is looked up again since time has passed.
      const bool live = actions.live() && actions.live()->isLive();
      actions.log(QStringLiteral("[ölçüm] yayın başladı") + (live ? QString() : QStringLiteral(" (başlamadı)")));
    });
  });
  actions.after(b, [&actions] {
    LaunchActions::Live* live = actions.live();
    if (!live) return;
    live->stop([&actions] { actions.log(QStringLiteral("[ölçüm] yayın durdu")); });
  });
}

// Polls once a second until there are more than two messages, then logs one summary. The calls run
// from n = 0 at 1 s to n = 19 at 20 s, so a silent chat is reported after 20 seconds with whatever
// it has. If the chat goes away the check stops without a line.
void runKickChatCheck(LaunchActions& actions) {
  auto check = std::make_shared<std::function<void(int)>>();
  *check = [&actions, check](int n) {
    LaunchActions::Chat* chat = actions.chat();
    if (!chat) return;
    const QList<ChatMessage> messages = chat->messages();
    if (messages.size() <= 2 && n < 19) {
      actions.after(1, [check, n] { (*check)(n + 1); });
      return;
    }
    const auto followers = chat->kickFollowers();
    actions.log(QStringLiteral("[deneme] kick sohbeti: %1 · %2 mesaj · takipçi %3")
                    .arg(chat->kickStatus().value_or(QStringLiteral("-")))
                    .arg(messages.size())
                    .arg(followers ? QString::number(*followers) : QStringLiteral("-")));
    // Shows at most three messages, cut to 60 characters each, and none if the list is empty.
    for (int i = 0; i < std::min<qsizetype>(3, messages.size()); ++i)
      actions.log(QStringLiteral("[deneme]   %1: %2").arg(messages[i].author, messages[i].text.left(60)));
  };
  actions.after(1, [check] { (*check)(0); });
}

void applyLaunchOptions(const QHash<QString, QString>& o, Switcher& sw, LaunchActions& actions) {
  // Ordinary use has no options; the store's hand-over is then all there is to do.
  if (o.isEmpty()) {
    if (LaunchActions::Store* store = actions.store()) store->attach(sw);
    return;
  }
  // Made shared although nothing here keeps it: the rows take further copies through
  // shared_from_this when they have to wait. If no row waits, the object is gone at the end of
  // this statement.
  std::make_shared<LaunchRows>(o, sw, actions)->run();
}

}  // namespace pellavo
