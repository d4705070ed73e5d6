#pragma once
// The one model that starts and stops recordings to disk. A recording is a
// take folder: the program picture and mix as program.mp4 (from an encoder of
// its own, or from the broadcast's encoder while live, so nothing is encoded
// twice), and, for an editable recording, every source apart beside a
// decision list. Main thread only; the take's problems and its end arrive on
// other queues and reach the model through onMain.

#include "support/UnsetNames.h"
#include "output/encoder/LiveEncoder.h"
#include "output/settings/OutputSettings.h"
#include "output/takes/Take.h"
#include "engine/switcher/Switcher.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace pellavo {

class Defaults;

class AudioCenter;
class Compositor;
class FrameStore;
class LiveAudioTap;
class LiveOutput;
class LiveSnapshot;

// The video bit rate of a recording at an output resolution.
int recordingVideoKbps(OutputResolution resolution);
// The own encoder's one rendition: the output size and rate, half again the
// bit rate at 60 frames per second and more, 160 kbit/s sound.
LiveEncoderSettings recordingEncoderSettings(OutputResolution resolution, int fps);

// Exists, is a folder and takes a new file.
bool probeWritable(const QString& folder);
// The user's videos folder + "Pellavo".
QString defaultRecordFolder();

// A mixer channel as a take sees it.
struct RecordAudioChannel {
  QString id;
  QString name;
  QString kind;  // "mic", "system" or "guest"
  AudioInput* input = nullptr;
};

// The published live values and their generation, for a take's data lines;
// the take's feeds hold `values`, so a take still writing may outlive their
// owner. None: no data lines.
TakeFeeds liveDataTakeFeeds(std::shared_ptr<const LiveSnapshot> values);

// Feeds a take the program frames of the frame engine `engine` names, if any,
// and, when it keeps its sources, the frame store's pictures; both hold the
// take weakly. The result detaches it again; `engine` is asked again then, and
// an engine it no longer names is left alone (one gone took its subscribers).
std::function<void()> attachTakeToStudio(const std::shared_ptr<Take>& take, std::function<Compositor*()> engine,
                                         FrameStore* frames);
// The take's program recorder, kept alive through the take.
std::shared_ptr<LiveRecorder> takeProgramRecorder(const std::shared_ptr<Take>& take);

// The mixer's running channels, in mixer order.
std::vector<RecordAudioChannel> runningMixerChannels(const AudioCenter& mixer);

// What the recording control reads of its neighbours; each has the studio's
// own form by default, and tests put their own in.
struct RecordServices {
  // The broadcast's encoder while one is live, else none.
  std::function<std::shared_ptr<LiveEncoder>()> liveEncoder;
  std::function<QString()> liveTitle;
  // The recordings folder the user chose for broadcasts, if any.
  std::function<std::optional<QString>()> chosenFolder;
  std::function<QString()> defaultFolder = defaultRecordFolder;
  std::function<bool(const QString&)> writable = probeWritable;
  // Running mixer channels, in mixer order.
  std::function<std::vector<RecordAudioChannel>()> audioChannels;
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  // The program sound a take's own encoder reads, which that encoder holds on its thread; none: silence.
  std::shared_ptr<LiveAudioTap> sound;
  // Null: this build's encoder, over `sound`.
  std::function<std::shared_ptr<LiveEncoder>(std::vector<LiveEncoderSettings>)> makeEncoder;
  // The frame engine whose program frames a take records, asked at its start
  // and its stop. Default: the engine of the switcher setSwitcher names.
  std::function<Compositor*()> engine;
  // The store whose source pictures a take that keeps its sources records; none: such a take records none.
  FrameStore* frames = nullptr;
  // Installs the take's program-frame subscriber and source tap; the returned
  // call removes them. Default: the frame engine's and `frames`'.
  std::function<std::function<void()>(const std::shared_ptr<Take>&)> attachTake;
  // What a take logs beside the program frames (the wiring: the live data and
  // the captions); none, nothing.
  std::function<TakeFeeds()> takeFeeds;
  // Where the frame engine finds a take's own encoder (one that shares no
  // broadcast's); it outlives the centre. Null: the centre keeps one of its own, which no engine reads.
  LiveOutput* output = nullptr;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"liveEncoder", bool(liveEncoder)},
                       {"output", output != nullptr},
                       {"liveTitle", bool(liveTitle)},
                       {"chosenFolder", bool(chosenFolder)},
                       {"audioChannels", bool(audioChannels)},
                       {"sound", bool(sound)},
                       {"attachTake", bool(attachTake)}});
  }
};

class RecordCenter : public QObject {
  Q_OBJECT

 public:
  // `settings` holds which sources a take keeps and the last take, across runs.
  RecordCenter(RecordServices neighbours, Defaults& settings, QObject* parent = nullptr);
  ~RecordCenter() override;

  bool isRecording() const { return take_ != nullptr; }
  std::optional<QDateTime> startedAt() const { return startedAt_; }
  bool sharesLive() const { return sharesLive_; }
  std::optional<QString> folder() const { return folder_; }
  // The last saved take of this run, else of an earlier run while its folder still holds it.
  std::optional<QString> lastTake() const { return lastTake_; }
  std::optional<QString> notice() const { return notice_; }
  bool busy() const { return busy_; }
  bool keepSources() const { return keepSources_; }
  void setKeepSources(bool keep);
  const RecordServices& services() const { return neighbours_; }
  // A broadcast is live with an encoder a recording would share.
  bool broadcastLive() const { return neighbours_.liveEncoder && neighbours_.liveEncoder() != nullptr; }

  // What a new take logs besides the pictures (live data, captions).
  void setTakeFeeds(std::function<TakeFeeds()> feeds) { neighbours_.takeFeeds = std::move(feeds); }
  std::function<TakeFeeds()> takeFeeds() const { return neighbours_.takeFeeds; }
  // How a new take is hooked to the running studio (subsystems wrap it to
  // hook their own recorders too).
  void setAttachTake(std::function<std::function<void()>(const std::shared_ptr<Take>&)> attach) {
    neighbours_.attachTake = std::move(attach);
  }
  std::function<std::function<void()>(const std::shared_ptr<Take>&)> attachTake() const { return neighbours_.attachTake; }
  // The broadcast's side, which the go-live engine above this area answers.
  void setLiveLinks(std::function<std::shared_ptr<LiveEncoder>()> liveEncoder, std::function<QString()> liveTitle,
                    std::function<std::optional<QString>()> chosenFolder) {
    neighbours_.liveEncoder = std::move(liveEncoder);
    neighbours_.liveTitle = std::move(liveTitle);
    neighbours_.chosenFolder = std::move(chosenFolder);
  }

  // The studio's switcher, for the names of the sources and the frame engine
  // takes record by default; set by the main window.
  void setSwitcher(Switcher* sw);
  // The frame engine a new take records (a lab's own engine); empty: the switcher's.
  void setEngine(std::function<Compositor*()> engine);

  // The user's start: shares the broadcast's encoder while live, else opens its own.
  void startRecording();
  void stop();
  // A broadcast is starting with `encoder`: the folder of the recording that
  // goes with it, if any. A running recording carries on as it is.
  std::optional<QString> startForLive(const std::shared_ptr<LiveEncoder>& encoder, const QString& title, bool record);
  // A problem of the controls around the model (a folder that could not be
  // shown), said on the notice line like the model's own.
  void reportProblem(const QString& text) { setNotice(text); }

  QString takeFolder(const QString& title);
  // Takes that an earlier run left unfinished in the recordings folders are
  // finished from what they wrote, one after the other on a thread of their
  // own; the model's end stops the one under way between two packets.
  void repairInterrupted();
  // Repairs of takes an earlier run left are under way.
  bool repairing() const { return repairing_; }
  std::map<QString, QString> sourceNames() const;
  std::vector<TakeAudioSource> audioSources() const;
  int64_t estimatedBytesPerHour() const;

 signals:
  void changed();

 private:
  std::shared_ptr<Take> start(const QString& title, bool live);
  void share(const std::shared_ptr<Take>& take, const std::shared_ptr<LiveEncoder>& encoder);
  void setNotice(std::optional<QString> text);
  void finished(const Result<QString>& folder, bool empty);
  // On the main thread, for each take an earlier run left unfinished and repair finished with a picture.
  void repairedTake(const QString& folder, const QDateTime& created);

  std::unique_ptr<LiveOutput> ownOutput_;  // made when no neighbour hands one
  RecordServices neighbours_;
  Defaults& settings_;
  QPointer<Switcher> switcher_;

  std::shared_ptr<Take> take_;
  std::function<void()> detach_;
  std::shared_ptr<LiveEncoder> ownEncoder_;
  std::weak_ptr<LiveEncoder> liveEncoder_;
  std::optional<QDateTime> startedAt_;
  bool sharesLive_ = false;
  std::optional<QString> folder_;
  std::optional<QString> lastTake_;
  bool finishedThisRun_ = false;
  bool repairSaid_ = false;
  bool repairing_ = false;
  std::optional<QString> notice_;
  bool busy_ = false;
  bool keepSources_ = true;
  std::shared_ptr<std::atomic<bool>> stopRepairs_ = std::make_shared<std::atomic<bool>>(false);
  std::thread repairs_;
  // Guards the queued handlers of takes against a model that is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellavo
