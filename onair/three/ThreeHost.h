#pragma once
// Runs the 3D interaction items shown outside the interaction panel (scene
// layers of kind `three`): one slot per layer key with its own interaction
// engine, started by the first picture request and stopped by a sweeper once
// nobody asked for 12 s. Requests return the newest finished frame at once
// and ask the engine for the next one, so the compositor never waits. Start
// failures are remembered for 30 s so a broken item is not restarted every
// frame; in the tool-server and kit-render modes requests get still pictures
// rendered once and cached.
//
// Threads: requests on the compositor's and renderers' threads, inspector
// reads on the main thread, sweeps on the host's own queue. The host lock is
// held only around its maps, never while an engine's lock is taken, an engine
// is made, stopped or called, or a still is rendered.

#include "onair/interactions/InteractionEngine.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionLibrary.h"
#include "platform/SerialQueue.h"
#include "engine/model/LiveBoxes.h"
#include "engine/renderer/RendererServices.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <vector>
#include <mutex>
#include <optional>

namespace pellavo::three {

class ThreeHost : public ThreeFrameSource {
 public:
  static constexpr double kIdle = 12;
  static constexpr double kSweepEvery = 2;
  static constexpr double kRetryAfter = 30;
  static constexpr double kForgetFailure = 120;
  static constexpr int kMaxStills = 16;
  static inline const QString kPortrait = QStringLiteral("#dikey");

  using Spec = ThreeBox;
  using Engine = interaction::InteractionEngine;

  // Installed 3D items are found in `library`, which outlives the host. `effects`: the mix's
  // effects the items' sounds play into, which their engines hold; none, silent.
  explicit ThreeHost(const interaction::InteractionLibrary& library, std::shared_ptr<SFX> effects = nullptr);
  ~ThreeHost() override;
  const interaction::InteractionLibrary& library() const { return library_; }

  // Still pictures instead of engines: set once at start in the tool-server and kit-render modes.
  void setStills(bool on) { stillsOnly_ = on; }
  // What renderers hold to reach this host: it answers no frame once the host
  // is closed, so a renderer that outlives the host never reaches it.
  std::shared_ptr<ThreeFrameSource> frames();
  static std::atomic<int64_t>& framesAsked();
  static std::atomic<int64_t>& framesEmpty();

  // ThreeFrameSource: `live` false (placeholder renders) never starts an engine.
  std::optional<Frame> frame(const QString& layerID, const ThreeBox& box, const AudioBands& audio, double width,
                             double height, double scale, double time, bool live) override;
  std::optional<Picture> threeFrame(QString key, const Spec& spec, const AudioBands* audio, double width,
                                    double height, double scale, bool start);

  std::shared_ptr<Engine> runningEngine(const QString& key, const Spec& spec);
  std::optional<Picture> still(const QString& key, const Spec& spec, double width, double height, double scale);
  std::optional<std::pair<interaction::InteractionItem, QString>> resolve(const QString& itemID,
                                                                         const std::optional<QString>& path);
  static QVariantMap settings(const interaction::InteractionItem& item, const std::optional<KitValues>& values);
  std::optional<interaction::InteractionItem> item(const QString& itemID, const std::optional<QString>& path);
  std::optional<QString> problem(const QString& key);
  void action(const QString& key, const QString& actionID);
  // Items their owner registers (backgrounds, diagnostic modes), by id.
  void registerDirect(const interaction::InteractionItem& item, const QString& source);
  // A three.js background's scene, registered as a full-picture 3D item.
  void registerBackground(const KitBackgroundThree& three, const QString& source);
  void deliver(const interaction::ViewerEvent& event);
  void stopAll();
  // Stops every engine for good (the quit, and the destructor): a render
  // thread that still asks for a 3D layer afterwards starts none, so no
  // engine runs on past the studio's models.
  void close();
  void sweep();

  bool hasSlots();
  int slotCount();
  bool hasSlot(const QString& key);
  bool sweeping();
  // The engines of the key and of its portrait key, in that order.
  std::vector<std::shared_ptr<Engine>> engines(const QString& key);
  SerialQueue& queue() { return *queue_; }  // where sweeps run
  // The studio's interaction exchange, handed to every engine started after
  // (they render their tall view while the tall picture wants it); none: never.
  void setExchange(std::shared_ptr<interaction::InteractionExchange> exchange);
  std::shared_ptr<interaction::InteractionExchange> exchange();
  // The studio's item settings, by whose sound switches and levels the engines started after play; none: as authored.
  void setItemSettings(std::shared_ptr<const ItemSettingsHold> settings);
  std::shared_ptr<const ItemSettingsHold> itemSettings();

 private:
  struct Slot {
    std::shared_ptr<Engine> engine;
    Spec spec;
    double used = 0;
  };
  struct Failure {
    QString error;
    double at = 0;
  };
  std::shared_ptr<Engine> removeSlot(const QString& key);  // lock held
  // Stops an engine taken out of its slot and keeps sight of it until the
  // host stops everything (lock not held).
  void retire(const std::shared_ptr<Engine>& engine);
  void startSweeper();                                      // lock held

  class Gate;

  const interaction::InteractionLibrary& library_;
  const std::shared_ptr<SFX> effects_;
  std::shared_ptr<Gate> gate_;
  std::atomic<bool> stillsOnly_{false};
  std::mutex lock_;
  bool closed_ = false;
  QHash<QString, Slot> slots_;
  std::vector<std::weak_ptr<Engine>> retired_;
  QHash<QString, Failure> failed_;
  std::optional<SerialQueue::TimerId> sweeper_;
  QHash<QString, Picture> stills_;
  QHash<QString, std::pair<interaction::InteractionItem, QString>> direct_;
  QHash<QString, std::optional<interaction::InteractionItem>> described_;
  std::unique_ptr<SerialQueue> queue_;
  std::shared_ptr<interaction::InteractionExchange> exchange_;
  std::shared_ptr<const ItemSettingsHold> itemSettings_;
};

}  // namespace pellavo::three
