#pragma once
// Plays a composition the way the editor's player needs it: one current item
// (the composition, its video composition and audio mix) that becomes ready
// once it can be read, a rate, frame-exact seeks with a completion, and a
// time observer. Composed frames are presented on the "editor-present"
// thread at their deadlines into the frame store under `outputID`; the sound
// is mixed ahead on "editor-audio" into a ring that a playback stream on the
// chosen device pulls from. At rate 1 with a device the time is the sound
// played minus the device's latency; otherwise the media clock's.
//
// Rates above 1 drop frames to hold the clock and are silent; reverse play is
// not offered (backwards decoding of recorded sources is too slow).
// Every method is for the main thread; callbacks arrive there.

#include "audio/devices/AudioDevice.h"
#include "editor/playback/EditorComposition.h"
#include "platform/SerialQueue.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pellavo {

class AudioOutput;
class AudioRing;
class CompositionReader;
class EditorMixdown;
class EditorRenderEngine;
class FrameStore;

class CompositionPlayer {
 public:
  enum class Status { unknown = 0, ready = 1, failed = 2 };

  // Frames composed by an engine at a size and rate.
  struct VideoComposition {
    std::shared_ptr<EditorRenderEngine> engine;
    QSize renderSize;
    double fps = 30;
  };

  class Item {
   public:
    explicit Item(std::shared_ptr<const EditorPlayback::Built> built) : built_(std::move(built)) {}
    const EditorPlayback::Built& built() const { return *built_; }
    double duration() const { return built_->comp.duration; }
    // Set before the item is current; afterwards only through the player (under its lock).
    std::optional<VideoComposition> videoComposition;
    EditorAudioMix audioMix;
    Status status() const { return status_.load(); }
    QString error() const;

   private:
    friend class CompositionPlayer;
    std::shared_ptr<const EditorPlayback::Built> built_;
    std::atomic<Status> status_{Status::unknown};
    mutable std::mutex errorLock_;
    QString error_;
  };

  struct PresentStats {
    int presented = 0;
    int late = 0;
  };

  // Without a device the player is silent and runs on the media clock.
  // The pictures are presented into `store`, which outlives the player.
  CompositionPlayer(QString outputID, std::optional<AudioDevice> device, FrameStore& store);
  ~CompositionPlayer();
  CompositionPlayer(const CompositionPlayer&) = delete;
  CompositionPlayer& operator=(const CompositionPlayer&) = delete;

  // Players alive in the process: each one ticks its clock until it goes, so
  // a closed window must leave none of its own behind.
  static int live();

  static constexpr bool canPlayFastForward = true;
  static constexpr bool canPlayReverse = false;
  static constexpr bool canPlayFastReverse = false;

  const QString& outputID() const { return outputID_; }
  std::shared_ptr<Item> currentItem() const;
  // None empties the player.
  void replaceCurrentItem(std::shared_ptr<Item> item);
  void setVideoComposition(const VideoComposition& composition);
  // Swapped between sound blocks; playing goes on.
  void setAudioMix(const EditorAudioMix& mix);

  double rate() const;
  void setRate(double rate);
  void pause() { setRate(0); }
  // Frame-exact: the frame at `t` is presented before `completion` runs.
  void seek(double t, std::function<void()> completion);
  void preroll(double rate);
  void cancelPendingPrerolls();
  int prerolls() const { return prerolls_.load(); }
  double currentTime() const;

  // Main thread, every 1/60 s of the media clock, with the current time.
  std::function<void(double)> onTime;
  // Main thread, after every change of the rate (the player's own stop at the end included).
  std::function<void()> onRate;
  // Main thread, when an item's status changes.
  std::function<void(std::shared_ptr<Item>)> onStatus;

  // The sound: frames the device has taken since the last start, and its latency (-1 unknown).
  int64_t framesPlayed() const { return played_->load(); }
  double audioLatency() const { return latency_.load(); }
  bool soundRuns() const;
  PresentStats presentStats() const;
  void resetPresentStats();
  // Tests: seeks and redraws are taken but not carried out while held.
  void holdFrames(bool hold);
  // Tests: returns once the ticks that fell due on the media clock are on their way to the main thread.
  void syncClock();

 private:
  struct SeekRequest {
    int serial = 0;
    double t = 0;
    std::function<void()> completion;
  };
  void run();
  double timeLocked(double now) const;
  void restartSoundLocked(double t);
  void fillSound(int generation);
  void present(int64_t n);
  void openReader(const std::shared_ptr<Item>& item, const std::optional<VideoComposition>& composition,
                  int compositionSerial);

  QString outputID_;
  FrameStore* store_;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::shared_ptr<Item> item_;
  int compositionSerial_ = 0;
  double rate_ = 0;
  double anchorMedia_ = 0;  // time at the anchor
  double anchorHost_ = 0;   // media clock at the anchor
  bool soundClock_ = false; // the anchor's time moves with the sound played
  std::optional<SeekRequest> seek_;
  int seekSerial_ = 0;
  bool holdSeeks_ = false;
  bool redraw_ = false;
  bool stopping_ = false;
  PresentStats stats_;

  // The present thread's own.
  std::unique_ptr<CompositionReader> reader_;
  std::shared_ptr<Item> readerItem_;
  int readerSerial_ = -1;
  int64_t lastPresented_ = -1;
  double readerFps_ = 30;

  // Sound.
  std::unique_ptr<AudioOutput> output_;
  std::shared_ptr<AudioRing> ring_;
  std::shared_ptr<std::atomic<int64_t>> played_ = std::make_shared<std::atomic<int64_t>>(0);
  std::atomic<double> latency_{-1};
  std::atomic<int> soundGeneration_{0};
  std::unique_ptr<EditorMixdown> mixdown_;  // on the sound queue
  std::shared_ptr<Item> mixItem_;           // on the sound queue
  int mixGeneration_ = -1;                  // on the sound queue
  std::atomic<int> prerolls_{0};

  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // gone: queued callbacks do nothing
  std::thread thread_;
  SerialQueue sound_{"editor-audio"};
  SerialQueue clock_{"editor-clock"};  // the time observer's ticks
};

}  // namespace pellavo
