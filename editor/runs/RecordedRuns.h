#pragma once
// The editor's replays of a take's logged interaction and 3D runs: each run
// becomes a life (from its start line to its stop, or the next start of the
// same key), replayed offline in virtual time with the recorded inputs fed at
// their recorded times, so that any instant of the take can be drawn again.
//
// Export (`exact`) steps a replay to each frame time on the drawing thread.
// The viewer never waits: each player chases the newest asked time on its
// own queue, frames show the last finished state, and `onReady` says when a
// jump has caught up.
//
// Locks: `lock_` guards the players and the made-up lives, each player's own
// lock its replays and target; neither is held while a replay steps, and the
// two are never held together.

#include "editor/render/EditorRendererServices.h"
#include "editor/render/EditorRuns.h"
#include "kits/interactions/InteractionReplay.h"
#include "engine/model/LiveBoxes.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class ItemSettingsHold;
class SerialQueue;
namespace three {
class ThreeHost;
}

class RecordedRuns : public EditorRuns {
 public:
  struct Input {
    double t = 0;
    QString fn;
    std::optional<QString> args;
  };
  struct Life {
    QString key;
    double start = 0;
    std::optional<double> stop;
    TakeFormat::Run run;
    std::vector<Input> inputs;
    std::vector<std::pair<double, InteractionPlace>> places;
    bool activeAt(double t) const { return t >= start && (!stop || t < *stop); }
  };
  static constexpr double kJump = 0.6;
  static constexpr double kBehind = 0.05;
  static constexpr double kIdle = 8;
  static constexpr uint64_t kSeed = 42;

  static std::vector<Life> lives(const Lines& runs);

  // The runs' items are found again through `host` (its own and registered items first).
  // `itemSettings`: the values a run recorded without its settings starts with, over the authored ones; none: as authored.
  RecordedRuns(three::ThreeHost& host, const Lines& runs, bool exact, double clockStart,
               std::shared_ptr<const ItemSettingsHold> itemSettings = nullptr);
  ~RecordedRuns() override;

  bool hasLives() const override { return !lives_.empty(); }
  Picture composite(const Picture& image, double width, double height, double time) override;
  std::optional<Frame> frame(const QString& layerID, const ThreeBox& box, const AudioBands& audio, double width,
                             double height, double scale, double time, bool live) override;
  // `direct`: the asker wants a picture even of a key that had no run.
  std::optional<Frame> threeFrame(QString key, const ThreeBox& spec, const AudioBands* audio, double width,
                                  double height, double scale, double time, bool direct);

  const std::vector<Life>& recorded() const { return lives_; }
  // Made-up lives so far (3D keys with no recorded run).
  size_t madeUp();
  // Life-relative virtual time of a life's published replay; none before one.
  std::optional<double> replayTime(size_t index);
  // Whether a life's player holds a fresh replay for the next seek back.
  bool spareReady(size_t index);
  // Whether a life's viewer queue still has asked times to step to.
  bool catchingUp(size_t index);

  struct Player;

 private:
  std::shared_ptr<Player> player(size_t index, const Life& life, const std::optional<ThreeBox>& spec);
  std::pair<Life, size_t> syntheticLife(const QString& key, const ThreeBox& spec);
  void ask(const std::shared_ptr<Player>& p, double r, QSize size, const AudioBands* audio);

  struct Hub;
  three::ThreeHost& host_;
  std::shared_ptr<Hub> hub_;
  std::shared_ptr<const ItemSettingsHold> itemSettings_;
  std::vector<Life> lives_;
  double clockStart_ = 0;
  bool exact_ = false;
  std::mutex lock_;
  std::map<size_t, std::shared_ptr<Player>> players_;
  double lastSweep_ = 0;
  QHash<QString, size_t> synthetic_;
  std::vector<Life> extra_;
};

// Installs the factory every editor renderer with a take uses, its runs' items found through `host` and
// their values read from `itemSettings`.
void installRecordedRuns(EditorRendererServices& services, three::ThreeHost& host,
                         std::shared_ptr<const ItemSettingsHold> itemSettings);

}  // namespace pellavo
