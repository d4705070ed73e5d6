#pragma once
// The one controller of the audio/video sync measurement, on the main thread:
// the clap test of one microphone channel against the camera on program
// (its phase is what the measuring panel shows; the result sets the channel's
// delay and can be undone) and the background lip check, which every few
// minutes compares voice and mouth and, when two runs agree that a delay is
// clearly wrong, offers a suggestion that the banner shows.

#include "audio/avsync/AVSyncSession.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

class FrameStore;
class AudioCenter;
class Defaults;
class AudioChannel;
class Switcher;
struct StudioScene;

class AVSyncCenter : public QObject {
  Q_OBJECT
 public:
  struct Result {
    double ms = 0;      // positive: the picture's claps come later than their sound
    double before = 0;  // the channel's delay before the test
    double after = 0;   // and after it
    bool operator==(const Result&) const = default;
  };
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Listening {
    int claps = 0;
    bool operator==(const Listening&) const = default;
  };
  struct Done {
    Result result;
    bool operator==(const Done&) const = default;
  };
  struct Failed {
    QString text;
    bool operator==(const Failed&) const = default;
  };
  using Phase = std::variant<Idle, Listening, Done, Failed>;

  struct Suggestion {
    QString channel;
    QString name;
    double measured = 0;  // ms; negative: the voice comes later than the picture
    double current = 0;   // the channel's delay when it was made
    bool operator==(const Suggestion&) const = default;
  };
  struct Dismissed {
    double ms = 0;
    double at = 0;  // media clock
  };
  struct LipRun {
    double ms = 0;
    QString channel;
  };

  static constexpr double kClapLimit = 12.0;
  static constexpr double kAfterLastClap = 0.9;
  static constexpr double kLipRun = 20.0;
  static constexpr double kCheckInterval = 30.0;

  // The studio's is one of its models, over the studio's mix, watching the cameras' pictures in `frames`.
  // Whether the lips are watched is kept in `defaults`.
  AVSyncCenter(AudioCenter& audio, Defaults& defaults, FrameStore& frames);

  FrameStore& frames() const { return frames_; }
  const Phase& phase() const { return phase_; }
  void setPhase(const Phase& phase);
  const std::optional<QString>& channelID() const { return channelID_; }
  const std::optional<QString>& cameraID() const { return cameraID_; }
  void setCameraID(const std::optional<QString>& id);

  // --- Clap test -------------------------------------------------------------
  void start(AudioChannel& channel);
  void cancel();
  void undo();
  // Why a test cannot start without a camera picture in the program scene.
  static QString noCameraReason();
  // The camera picture a test would watch now: the largest visible camera
  // layer of the program scene with a picture younger than 1.5 s in the switcher's store (in `frames`).
  static std::optional<QString> watchedCamera(const Switcher& switcher);
  static std::optional<QString> watchedCamera(const StudioScene& scene, double now, const FrameStore& frames);
  // The camera of `switcher` (or of `cameraSource` when set).
  std::optional<QString> currentCamera() const;
  AudioChannel* measuredChannel() const;
  // Internal steps, public for the tests.
  void clapHeard(int claps);
  void finish();
  const QTimer& finishTimer() const { return finishTimer_; }
  AVSyncSession* session() const { return session_.get(); }

  // --- Lip check and suggestion ---------------------------------------------
  bool watch() const { return watch_; }
  // Every assignment is saved as "avsync.lips"; off ends a run and clears the suggestion.
  void setWatch(bool on);
  const std::optional<Suggestion>& suggestion() const { return suggestion_; }
  void setSuggestion(const std::optional<Suggestion>& s);
  const std::optional<Dismissed>& dismissed() const { return dismissed_; }
  // The banner's close: remembers what was closed and when.
  void dismissSuggestion();
  void applySuggestion();
  void startSuggestionTimer();
  void checkSuggestion();
  AudioChannel* lipMicrophone() const;
  void finishLips(const std::shared_ptr<AVSyncSession>& capture, const QString& channelID);
  // The decision on one lip run's result, after its quality checks.
  void acceptLipRun(double ms, const QString& channelID);
  const std::vector<LipRun>& lipHistory() const { return lipHistory_; }
  AVSyncSession* lipSession() const { return lipSession_.get(); }
  double lastLipRun() const { return lastLipRun_; }
  const QTimer* suggestionTimer() const { return timer_.get(); }

  // Set by the application: whether a broadcast is on the air, and whether the
  // studio is the active application (defaults: not live, the Qt state).
  std::function<bool()> isLive;
  std::function<bool()> isActive;
  // The switcher the test and the check use (the studio's); none without it.
  std::function<Switcher*()> switcher;
  // Replaces the switcher's camera choice (tests and snapshots).
  std::function<std::optional<QString>()> cameraSource;
  // Replaces the lip check's choice of microphone (tests).
  std::function<AudioChannel*()> microphone;

  // Writes a channel delay into the mix and the saved settings.
  void writeDelay(AudioChannel& channel, double ms);

 signals:
  void phaseChanged();
  void channelIDChanged();
  void cameraIDChanged();
  void watchChanged();
  void suggestionChanged();

 private:
  AVSyncSession::FrameTaps frameTaps();
  void stopLipRun();

  AudioCenter& audio_;
  Defaults& defaults_;
  FrameStore& frames_;

  Phase phase_ = Idle{};
  std::optional<QString> channelID_;
  std::optional<QString> cameraID_;
  std::shared_ptr<AVSyncSession> session_;
  QTimer finishTimer_;
  bool watch_ = true;
  std::optional<Suggestion> suggestion_;
  std::shared_ptr<AVSyncSession> lipSession_;
  QTimer lipTimer_;
  double lastLipRun_ = 0;
  std::vector<LipRun> lipHistory_;
  std::optional<Dismissed> dismissed_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace pellavo
