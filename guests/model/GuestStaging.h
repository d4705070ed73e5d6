#pragma once
// The guests on the stage: who is live and in what order, the effective
// layout, the countdown onto the stage and the way back, the shared screen on
// air, private talk with backstage guests, the placeholder cards, the
// generated stage scene on program and the active speaker. Owned by the guest
// centre, main thread only.

#include "engine/model/StudioScene.h"
#include "guests/model/Guest.h"
#include "guests/stage/GuestLayout.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace pellavo {

class AccountClock;
class FrameStore;
class GuestCenter;
class GuestTalk;

class GuestStaging : public QObject {
  Q_OBJECT
 public:
  GuestStaging(GuestCenter& center, AccountClock& clock, FrameStore& frames, GuestTalk& talk);

  // --- Selection -------------------------------------------------------------
  // Live guests by slot, the featured one first: the order of every stage tile.
  QList<Guest*> liveGuests() const;
  Guest* screenGuest() const;
  std::optional<Layer> hostScreenLayer() const;
  bool programShowsGuest() const;
  GuestLayout stageLayout() const;
  // The host's camera source: the largest camera layer of the base (or
  // program) scene, else the first live camera of the camera list.
  std::optional<QString> hostSource() const;

  // --- Onto the stage and off it ---------------------------------------------
  // On-air practice: the guest side behaves as while live, without streaming.
  bool demoOnAir() const { return demoOnAir_; }
  void setDemoOnAir(bool on);
  // Live, or on-air practice.
  bool onAir() const;
  bool privateTalk() const { return privateTalk_; }
  void bringOnStage(Guest& guest, bool now);
  void makeLive(Guest& guest);
  void sendBackstage(Guest& guest);
  void sendAllBackstage();
  void setScreenLive(Guest& guest, bool on);
  void setBackdrop(Guest& guest, Layer::Backdrop backdrop);
  void updatePrivateTalk();
  void updateCard(Guest& guest);

  // --- The scene on program --------------------------------------------------
  // Brings the program in line with the live guests: `force` brings it back
  // onto the stage and changes it through the other stage scene; `cut` cuts.
  void applyStage(bool force, bool cut);
  StudioScene buildStageScene(const QUuid& id) const;
  void followBaseScene();
  void cleanUpStage();
  void showGuestsOnProgram();
  void speakerTick();
  void watchProgramScene();
  const std::optional<QUuid>& base() const { return base_; }
  int stageSpeaker() const { return stageSpeaker_; }
  int speakerCandidate() const { return speakerCandidate_; }

 signals:
  void demoOnAirChanged();
  void privateTalkChanged();
  void stageSpeakerChanged();

 private:
  void setStageSpeaker(int slot);
  void afterStageChange();
  QCoro::Task<> runCountdown(QPointer<Guest> guest, Cancel cancel);
  std::optional<StudioScene> baseScene() const;
  std::optional<Layer> hostLayer() const;

  GuestCenter& center_;
  AccountClock& clock_;
  FrameStore& frames_;
  GuestTalk& talk_;
  bool demoOnAir_ = false;
  bool privateTalk_ = false;
  std::optional<QUuid> base_;
  std::optional<QUuid> watchedProgram_;
  int stageSpeaker_ = -1;
  int speakerCandidate_ = -1;
  double candidateSince_ = 0;
  double speakerShownAt_ = 0;
};

}  // namespace pellavo
