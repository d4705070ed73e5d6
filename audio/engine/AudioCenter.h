#pragma once
// The audio engine's one model: the mixer channels with their settings, the
// master and monitor settings, the meters, and the objects of the signal path
// (master chain, outputs, rings, mix state, mix clock). Main thread only; the
// audio threads see it through the processors, the mix state and the monitor
// gain cell. The studio makes one and hands it to whatever plays or shows the
// mix; tests make their own.

#include "audio/analysis/AudioScope.h"
#include "audio/devices/AudioDevice.h"
#include "audio/devices/AudioInput.h"
#include "audio/devices/AudioOutput.h"
#include "audio/devices/MixClock.h"
#include "audio/devices/SystemAudioTap.h"
#include "audio/realtime/AudioRing.h"
#include "audio/dsp/MasterProcessor.h"
#include "audio/engine/AudioChannel.h"
#include "audio/engine/ChannelSettings.h"
#include "audio/mix/AudioMix.h"
#include "audio/mix/MixState.h"
#include "audio/routing/OutputRouting.h"
#include "audio/voicefx/VoiceFX.h"
#include "audio/guestline/GuestLine.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

class AudioCenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(float masterGainDb READ masterGainDb WRITE setMasterGainDb NOTIFY masterGainDbChanged)
  Q_PROPERTY(bool masterMuted READ masterMuted WRITE setMasterMuted NOTIFY masterMutedChanged)
  Q_PROPERTY(bool limiter READ limiter WRITE setLimiter NOTIFY limiterChanged)
  // Empty when no monitor device is chosen.
  Q_PROPERTY(QString monitorUID READ monitorUIDText WRITE setMonitorUIDText NOTIFY monitorUIDChanged)
  Q_PROPERTY(float monitorGainDb READ monitorGainDb WRITE setMonitorGainDb NOTIFY monitorGainDbChanged)
  Q_PROPERTY(bool virtualMicReady READ virtualMicReady NOTIFY virtualMicReadyChanged)
  Q_PROPERTY(float masterReductionDb READ masterReductionDb NOTIFY masterReductionDbChanged)
  Q_PROPERTY(bool guestsOnSpeakers READ guestsOnSpeakers NOTIFY guestsOnSpeakersChanged)
  Q_PROPERTY(bool serverStalled READ serverStalled NOTIFY serverStalledChanged)
  Q_PROPERTY(bool refreshPending READ refreshPending NOTIFY refreshPendingChanged)
  // Empty while no device keeps connecting and disconnecting.
  Q_PROPERTY(QString unstableDevice READ unstableDeviceText NOTIFY unstableDeviceChanged)
  Q_PROPERTY(float monitorGainDbRT READ monitorGainDbRT NOTIFY monitorGainDbRTChanged)

 public:
  using Channel = AudioChannel;
  using Saved = AudioCenterSaved;

  // Shared between the start gate's probe and its watchdog.
  struct Flag {
    std::mutex lock;
    bool done = false;
  };

  static constexpr int kGateWatchdogMs = 4000;
  static constexpr int kRefreshDebounceMs = 400;
  static constexpr int kMeterIntervalMs = 50;
  static constexpr double kFlapWindow = 60.0;
  static constexpr int kFlapThreshold = 4;
  static constexpr int kFlapRecheckMs = 61000;

  // The mix is saved to and loaded from `defaults`.
  explicit AudioCenter(Defaults& defaults, QObject* parent = nullptr);
  ~AudioCenter() override;

  // --- Model ---------------------------------------------------------------
  const QList<AudioChannel*>& channels() const { return channels_; }
  AudioChannel* channel(const QString& id) const;

  float masterGainDb() const { return masterGainDb_; }
  void setMasterGainDb(float db);
  bool masterMuted() const { return masterMuted_; }
  void setMasterMuted(bool muted);
  void toggleMasterMute() { setMasterMuted(!masterMuted_); }
  bool limiter() const { return limiter_; }
  void setLimiter(bool on);
  const std::optional<QString>& monitorUID() const { return monitorUID_; }
  void setMonitorUID(const std::optional<QString>& uid);
  QString monitorUIDText() const { return monitorUID_.value_or(QString()); }
  void setMonitorUIDText(const QString& uid) { setMonitorUID(uid.isEmpty() ? std::nullopt : std::optional(uid)); }
  float monitorGainDb() const { return monitorGainDb_; }
  void setMonitorGainDb(float db);
  float monitorGainDbRT() const { return monitorGainCell_->load(); }
  bool virtualMicReady() const { return virtualMicReady_; }
  const std::vector<AudioDevice>& outputDevices() const { return outputDevices_; }
  float masterPeakDb() const { return masterPeakDb_; }
  float masterReductionDb() const { return masterReductionDb_; }
  bool guestsOnSpeakers() const { return guestsOnSpeakers_; }
  bool serverStalled() const { return serverStalled_; }
  bool refreshPending() const { return refreshPending_; }
  const std::optional<QString>& unstableDevice() const { return unstableDevice_; }
  QString unstableDeviceText() const { return unstableDevice_.value_or(QString()); }
  bool started() const { return started_; }
  bool needsClock() const { return needsClock_; }
  const QMap<QString, ChannelSettings>& stored() const { return stored_; }

  MasterProcessor& master() { return *master_; }
  MixState& mixState() { return *mixState_; }
  // The mix's effects, held with the mix's state: for a reader on another
  // thread that may outlive this centre.
  std::shared_ptr<SFX> heldEffects() const { return {mixState_, &mixState_->effects()}; }
  // The program sound the mix writes, held with the mix's state: for the
  // encoders that read it on their threads and may outlive this centre.
  std::shared_ptr<LiveAudioTap> heldLiveTap() const { return {mixState_, &mixState_->liveTap()}; }
  // The voice effect the moments switch, which the channels that take it hold.
  VoiceFX& voiceEffect() { return *voice_; }
  // Every channel's scope tap, listed as its channel is made: for the analysers
  // of the engine's and the views' threads, which hold it and so may outlive
  // this centre.
  const std::shared_ptr<AudioScope>& scope() const { return scope_; }
  AudioOutput& program() { return *program_; }
  AudioOutput& monitor() { return *monitor_; }
  AudioOutput& guestOut() { return *guestOut_; }
  AudioRing& monitorRing() { return *monitorRing_; }
  AudioRing& guestRing() { return *guestRing_; }
  MixClock& clock() { return *clock_; }

  // Channel operations of the mixer views, the stage screen, the guests, the
  // remote control and the sync measurement.
  void toggleSolo(AudioChannel* channel);
  void setExcludedApps(AudioChannel* channel, const QStringList& apps);
  void applyVoicePreset(AudioChannel* channel);
  // A change of a channel's settings from outside: pushes, reaches the mix
  // (opening or closing the input when `enabled` changed) and saves.
  void changeSettings(AudioChannel* channel, const ChannelSettings& settings);

  // Rebuilds the mix entries from the running channels.
  void syncChannels();
  void save();
  void load();
  void tickMeters();

  // --- Start-up, devices and channel inputs ---------------------------------
  // The start gate: probes the sound server on its own thread and starts the
  // engine when it answers; a watchdog reports a server that does not answer
  // within 4 s.
  void startWhenReady();
  void start();
  void scheduleRefresh();
  void refreshDevices();
  // Creates the virtual microphone in the sound server (no rights needed);
  // the device refresh that follows sets `virtualMicReady` and routes the
  // program output to it.
  void createVirtualMic();
  void checkFlapping(const std::vector<AudioDevice>& devices);
  void updateChannelInput(AudioChannel* channel);
  void addSourceAudio(const QString& id, const QString& name, std::shared_ptr<AudioInput> input);
  void removeSourceAudio(const QString& id);
  AudioChannel* addGuest(int slot, const QString& name, std::shared_ptr<GuestLine> line);
  void removeGuest(int slot);

  // --- Output routing --------------------------------------------------------
  void applyOutputs();
  void routeGuests();
  bool hasGuests() const;
  bool anyChannelRunning() const;
  // Starts the mix clock while no device renders the mix and a channel is
  // open, a guest is in or someone reads the program's sound; stops it
  // otherwise.
  void updateClock();

 signals:
  void channelsChanged();
  void masterGainDbChanged();
  void masterMutedChanged();
  void limiterChanged();
  void monitorUIDChanged();
  void monitorGainDbChanged();
  void virtualMicReadyChanged();
  void outputDevicesChanged();
  void masterReductionDbChanged();
  void guestsOnSpeakersChanged();
  void serverStalledChanged();
  // The start-up watchdog looked at the gate (kGateWatchdogMs after
  // startWhenReady); `stalled` when the server had not answered by then.
  void gateChecked(bool stalled);
  void refreshPendingChanged();
  void unstableDeviceChanged();
  void monitorGainDbRTChanged();
  // After every meter tick: the visible level meters redraw from the meters.
  void metersTicked();

 private:
  Defaults& defaults_;
  static void probeServer(const std::shared_ptr<Flag>& flag, const std::weak_ptr<int>& life, AudioCenter* center);
  void reportStall(const std::shared_ptr<Flag>& flag);
  void setServerStalled(bool v);
  void setRefreshPending(bool v);
  void setUnstableDevice(const std::optional<QString>& v);
  void setVirtualMicReady(bool v);
  void setGuestsOnSpeakers(bool v);
  void setMasterReductionDb(float v);
  void insertBeforeSystem(AudioChannel* channel);
  // A new channel's name, input count and settings; it counts as available.
  void setUpChannel(AudioChannel* channel, const QString& name, int inputs, const ChannelSettings& settings,
                    bool voice);
  // Takes the channel at `index` off the list, keeping its settings for its return.
  void removeChannelAt(qsizetype index);
  void sortChannels();

  QList<AudioChannel*> channels_;
  float masterGainDb_ = 0;
  bool masterMuted_ = false;
  bool limiter_ = true;
  std::optional<QString> monitorUID_;
  float monitorGainDb_ = 0;
  bool virtualMicReady_ = false;
  std::vector<AudioDevice> outputDevices_;
  float masterPeakDb_ = -90;
  float masterReductionDb_ = 0;

  std::shared_ptr<MasterProcessor> master_ = std::make_shared<MasterProcessor>();
  std::unique_ptr<AudioOutput> program_ = std::make_unique<AudioOutput>();
  std::unique_ptr<AudioOutput> monitor_ = std::make_unique<AudioOutput>();
  std::shared_ptr<AudioRing> monitorRing_ = std::make_shared<AudioRing>(1, 48000);
  std::shared_ptr<MixState> mixState_ = std::make_shared<MixState>();
  const std::shared_ptr<VoiceFX> voice_ = std::make_shared<VoiceFX>();
  const std::shared_ptr<AudioScope> scope_ = std::make_shared<AudioScope>();
  std::unique_ptr<AudioOutput> guestOut_ = std::make_unique<AudioOutput>();
  // The system channel's capture; its input is the channel's.
  std::unique_ptr<SystemAudioTap> systemTap_ = std::make_unique<SystemAudioTap>();
  std::shared_ptr<AudioRing> guestRing_ = std::make_shared<AudioRing>(1, 48000);
  std::unique_ptr<MixClock> clock_ = std::make_unique<MixClock>();
  bool needsClock_ = false;
  MonitorFeed monitorFeed_ = MonitorFeed::none;  // what the monitor output's closure plays
  bool guestsOnSpeakers_ = false;
  QTimer* meterTimer_ = nullptr;
  bool started_ = false;
  bool serverStalled_ = false;
  bool refreshPending_ = false;
  std::optional<QString> unstableDevice_;
  QSet<QString> deviceSeen_;
  QHash<QString, QString> deviceNames_;
  QMap<QString, QList<double>> deviceFlips_;  // media-clock seconds
  QTimer* flapRecheck_ = nullptr;
  // The copy of monitorGainDb the audio threads read; they hold it weakly,
  // so a closure that outlives the engine plays at unity gain.
  std::shared_ptr<AudioMix::GainCell> monitorGainCell_ = std::make_shared<AudioMix::GainCell>(0.0f);
  QMap<QString, ChannelSettings> stored_;
  // Work handed back from other threads runs only while this lives.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pellavo
