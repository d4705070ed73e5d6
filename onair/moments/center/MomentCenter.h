#pragma once
// The moments as the host plays them: the moment settings (voice phrases,
// shout detection, effect volume, hearing effects on this computer, where
// stamp texts sit, each moment's own phrase and stamp text) stored under
// "moments" and pushed into the engine and the effect player; every way of
// starting a moment (a click or menu shortcut, a held key, mouse button or
// remote holder, a spoken phrase, an alert card on air) turned into engine
// calls; and, for the views, which moment started last, which are held and
// a revision that grows whenever installed kit items or their settings change.
//
// Main thread. The engine's callbacks and the stores' change callbacks may
// come on any thread; each only posts a task to the main thread.

#include "support/UnsetNames.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QKeyEvent;

namespace pellavo {

class Defaults;
class MomentTriggers;

class MomentCenter : public QObject {
  Q_OBJECT

 public:
  enum class StampPlace { top, middle, bottom };
  static QString stampPlaceRaw(StampPlace place);
  static QString stampPlaceLabel(StampPlace place);
  // Height of the stamp's centre above the bottom edge, fraction of the picture.
  static double stampPlaceY(StampPlace place);

  struct Custom {
    std::optional<QString> phrase;
    std::optional<QString> stamp;
    bool operator==(const Custom&) const = default;
  };

  // What the centre drives; the studio's maker fills them with the studio's own.
  struct Services {
    MomentEngine::Engine* engine = nullptr;
    MomentLibrary* library = nullptr;
    Defaults* defaults = nullptr;
    std::function<MomentTriggers*()> triggers;
    std::function<void(bool)> triggerListening;   // the captions keep recognising for phrases
    std::function<bool()> monitorChosen;          // a monitor output (headphones) is chosen
    std::function<void(float)> effectVolume;
    std::function<void(bool)> playLocally;
    std::function<void(bool)> armFrameHistory;
    std::function<QJsonObject(const QString& itemID)> itemValues;
    std::function<void(const MomentLibrary::Entry&)> sweepUnused;  // the store's unused packages
    // The moment came from an installed store kit whose creator is known (the
    // removal question then says the store can bring it back).
    std::function<bool(const QString& momentID)> storeCreatorKnown;
    std::function<void(std::function<void(const ChatMessage&)>)> alertShown;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"engine", bool(engine)},
                         {"library", bool(library)},
                         {"defaults", bool(defaults)},
                         {"triggers", bool(triggers)},
                         {"triggerListening", bool(triggerListening)},
                         {"monitorChosen", bool(monitorChosen)},
                         {"effectVolume", bool(effectVolume)},
                         {"playLocally", bool(playLocally)},
                         {"armFrameHistory", bool(armFrameHistory)},
                         {"itemValues", bool(itemValues)},
                         {"sweepUnused", bool(sweepUnused)},
                         {"storeCreatorKnown", bool(storeCreatorKnown)},
                         {"alertShown", bool(alertShown)}});
    }
  };

  // Reads the settings; neither saves nor pushes anything until start().
  explicit MomentCenter(Services links, QObject* parent = nullptr);
  ~MomentCenter() override;
  const Services& services() const { return links_; }
  // The store client sits above the moments and joins once it exists.
  void setSweepUnused(std::function<void(const MomentLibrary::Entry&)> sweep) { links_.sweepUnused = std::move(sweep); }
  void setStoreCreatorKnown(std::function<bool(const QString&)> known) { links_.storeCreatorKnown = std::move(known); }
  // Unset: never.
  bool storeCreatorKnown(const QString& momentID) const {
    return links_.storeCreatorKnown && links_.storeCreatorKnown(momentID);
  }

  // --- Settings (each assignment saves, then applies).
  bool voice() const { return voice_; }
  void setVoice(bool on);
  bool autoShout() const { return autoShout_; }
  void setAutoShout(bool on);
  double volume() const { return volume_; }
  void setVolume(double volume);
  bool hearLocally() const { return hearLocally_; }
  void setHearLocally(bool on);
  StampPlace stampPlace() const { return stampPlace_; }
  void setStampPlace(StampPlace place);
  const std::map<QString, Custom>& custom() const { return custom_; }
  void setCustom(std::map<QString, Custom> custom);
  // Diagnostic runs: nothing reaches the settings.
  bool transient = false;

  // --- What the views read.
  std::optional<QString> lastFired() const { return lastFired_; }
  QDateTime firedAt() const { return firedAt_; }
  const std::set<QString>& held() const { return held_; }
  int revision() const { return revision_; }
  void raiseRevision();

  // Once per process, from the studio's start task.
  void start();
  void fire(const QString& id);
  void hold(const QString& id, bool on, const QString& holder);
  void remove(const QString& id);
  void setHidden(const QString& id, bool hidden);

  QString phrase(const QString& id) const;
  QString stamp(const QString& id) const;
  void setPhrase(const QString& id, const QString& text, const Moment& moment);
  void setStamp(const QString& id, const QString& text, const Moment& moment);
  bool isCustomized(const QString& id) const { return custom_.contains(id); }
  void resetCustom(const QString& id);
  // The title of an earlier visible moment that shares a phrase alternative.
  std::optional<QString> phraseConflict(const QString& id) const;

  std::vector<Moment> visibleMoments() const;
  // Hidden ones included.
  std::vector<Moment> allMoments() const;
  std::optional<Moment> moment(const QString& id) const;
  std::vector<Moment> fireMoments() const;
  std::vector<Moment> holdMoments() const;
  // "Alt+3" for the third fire moment, "Alt+B" for a hold moment on b.
  std::optional<QString> shortcutLabel(const QString& id) const;

  void applyLocalPlayback();
  // The live engine's configuration with the moments' stored settings and
  // sound switches laid over it: what an edit without a recorded one plays.
  MomentEngine::Config liveConfig() const;
  // Each speech recognition result, partial or final.
  void heard(const QString& text);
  void save();
  void applyItemSettings();
  void armFrameHistory();

  // The key monitor's decision: true consumes the key event. `code` names
  // the physical key; `character` is its character lower-cased.
  bool handleKey(bool down, bool repeat, Qt::KeyboardModifiers modifiers, std::optional<QChar> character, int code);
  // The application stopped being the active one: keys and mouse let go.
  void deactivated();
  // Whether the key event now being dispatched is an automatic repeat.
  bool currentEventIsRepeat() const { return currentRepeat_; }
  const std::map<int, QString>& keys() const { return keys_; }
  static std::optional<QChar> keyCharacter(const QKeyEvent& event);
  static int keyCode(const QKeyEvent& event);

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void settingsChanged();
  void firedChanged();
  void heldChanged();
  void revisionChanged();

 private:
  void load();
  void installKeyMonitor();
  void applyStamps();
  void storeCustom(const QString& id, const std::optional<Custom>& entry);
  void forgetKeysOf(const QString& id);
  void onFired(const QString& id);
  void onHeld(const QString& id, bool on);

  Services links_;
  bool voice_ = false;
  bool autoShout_ = false;
  double volume_ = 0.8;
  bool hearLocally_ = true;
  StampPlace stampPlace_ = StampPlace::bottom;
  std::map<QString, Custom> custom_;
  std::optional<QString> lastFired_;
  QDateTime firedAt_;
  std::set<QString> held_;
  int revision_ = 0;
  std::map<int, QString> keys_;
  QString heardTail_;
  double lastVoiceAt_ = 0;
  int skipped_ = 0;
  bool started_ = false;
  bool currentRepeat_ = false;
};

}  // namespace pellavo
