/*
 * Replays the interactions recorded in a take, so the editor can show them again at any time. The
 * recorded lines become lives, one for each start, and a player made on first use steps a replay
 * of its life to the time asked. In the viewer a request is left with the player's own queue and
 * the caller draws whatever replay was last finished; in export the stepping happens inside the
 * call, so the frame is exact. composite() lays the runs outside the scene over a picture, while
 * threeFrame() hands out the 3D layers. The runs' lock guards the table of players, and each
 * player's lock guards its replays and its pending target.
 */
#include "editor/runs/RecordedRuns.h"

#include "onair/three/ThreeEditorRuns.h"
#include "kits/interactions/PlaceStore.h"
#include "kits/library/ItemSettings.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "support/LogLine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pellavo {

using interaction::InteractionReplay;

namespace {

// The environment is read once, on the first call; setting the variable later has no effect.
bool timingLog() {
  static const bool on = std::getenv("PELLAVO_3DLOG") != nullptr;
  return on;
}

std::optional<InteractionPlace> placeOf(const std::optional<QJsonObject>& json) {
  if (!json) return std::nullopt;
  return interaction::placeFromJson(*json);
}

// Copies as many spectrum bins as both sides have; bins beyond the shorter one keep their default.
AudioAnalyzer::Bands bandsOf(const AudioBands& a) {
  AudioAnalyzer::Bands b;
  b.b = a.b;
  b.level = a.level;
  b.onset = a.onset;
  for (size_t i = 0; i < b.spectrum.size() && i < a.spectrum.size(); ++i) b.spectrum[i] = a.spectrum[i];
  return b;
}

QString itemName(const TakeFormat::Run& run) { return run.item.value_or(QStringLiteral("?")); }

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

// Lets a player's queue reach the runs' `onReady` only while the runs exist.
struct RecordedRuns::Hub {
  // Held while onReady runs, so the destructor waits for a call in progress. For the same reason
  // onReady must not destroy the runs itself: the thread would wait for its own lock.
  std::mutex lock;
  RecordedRuns* runs = nullptr;
};

// One life being replayed. A replay only steps forward, so a seek back begins another: it comes
// from spare or is built anew, is stepped as work, and takes the place of replay when it has
// caught up. Until then callers go on drawing the old replay.
struct RecordedRuns::Player {
  // The latest request, with t in seconds from the start of the run. There is one slot, so a newer
  // request overwrites one not yet taken and the steps between are skipped.
  struct Target {
    double t = 0;
    QSize size;
    std::optional<AudioBands> audio;
    bool jump = false;
  };
  struct Loaded {
    interaction::InteractionItem item;
    QString source;
    QVariantMap settings;
    std::optional<QHash<QString, QString>> store;
  };

  three::ThreeHost* host = nullptr;  // where the item is found again; the runs' own
  Life life;
  std::optional<ThreeBox> spec;
  std::shared_ptr<const ItemSettingsHold> itemSettings;
  std::unique_ptr<SerialQueue> queue;  // the viewer's stepping; none in export
  std::mutex lock;
  std::shared_ptr<InteractionReplay> replay;  // drawn from
  std::shared_ptr<InteractionReplay> work;    // being stepped from the start, not yet drawn
  std::shared_ptr<InteractionReplay> spare;   // a fresh 3D replay at time 0 for the next seek back
  bool spareFailed = false;
  QSize lastSize;  // the stepping thread's own
  std::optional<double> reference;            // virtual time of work, else of replay
  // Index of the first recorded input the current replay has not received; it returns to 0
  // whenever a replay is begun again.
  size_t next = 0;                            // the stepping thread's own
  std::optional<Target> target;
  // True from the moment ask() schedules drain() until drain() finds nothing left to do, so a
  // player has at most one drain under way.
  bool busy = false;
  // Set when no replay could be made and not cleared again. player() then returns null for this
  // life until the sweep drops the idle player and a later request makes a new one.
  std::atomic<bool> failed{false};
  std::optional<Loaded> loaded;
  std::function<void()> ready;
  double lastUse = 0;  // under the runs' lock
  int exactCalls = 0;
  double exactMs = 0;

  // Moves the replay being drawn, not the one still catching up. The pointer is copied first so
  // that the player's lock and the place lock are not held together.
  void setPlace(const InteractionPlace& place) {
    std::shared_ptr<InteractionReplay> r;
    {
      std::lock_guard guard(lock);
      r = replay;
    }
    if (!r) return;
    std::lock_guard guard(r->placeLock);
    r->place = place;
  }

  // Under `lock`.
  std::optional<Loaded> load() {
    // Item, settings and store are fixed at the first success; settings changed later reach only a
    // player made afterwards.
    if (loaded) return loaded;
    // A 3D layer's own item and path win over those in the recorded run.
    const QString id = spec ? spec->item : life.run.item.value_or(QString());
    const std::optional<QString> path = spec ? spec->path : life.run.path;
    auto found = three::resolveRecordedItem(*host, id, path);
    if (!found) return std::nullopt;
    Loaded l{found->item, found->source, {}, std::nullopt};
    const QJsonDocument settings =
        life.run.settings ? QJsonDocument::fromJson(life.run.settings->toUtf8()) : QJsonDocument();
    QJsonObject stored;
    // Settings recorded with the run win. The stored ones are read only when the run has none or
    // its text is not a JSON object.
    if (!settings.isObject() && itemSettings)
      (void)itemSettings->read([&](const ItemSettings& s) { stored = s.values(l.item.id); });
    l.settings = settings.isObject() ? settings.object().toVariantMap()
                                     : interaction::InteractionItem::settingsValues(l.item.settings, stored);
    if (life.run.store) {
      const QJsonDocument store = QJsonDocument::fromJson(life.run.store->toUtf8());
      if (store.isObject()) {
        QHash<QString, QString> values;
        // The store is taken whole or not at all: {"a":"1","b":2} stops at b, whose value is no
        // string, and the replay is created without a store.
        bool text = true;
        const QJsonObject object = store.object();
        for (auto it = object.begin(); it != object.end() && text; ++it) {
          text = it.value().isString();
          values.insert(it.key(), it.value().toString());
        }
        if (text) l.store = std::move(values);
      }
    }
    loaded = l;
    return loaded;
  }

  // Takes the player's lock itself, so it must be called without it. The replay is created after
  // the lock is released, so a slow build does not hold up callers asking for the current one.
  std::shared_ptr<InteractionReplay> makeReplay() {
    std::optional<Loaded> l;
    {
      std::lock_guard guard(lock);
      l = load();
    }
    if (!l) {
      logLine(QStringLiteral("[düzenleyici] kayıttaki etkileşim bulunamadı: ") + itemName(life.run));
      return nullptr;
    }
    std::shared_ptr<InteractionReplay> r = InteractionReplay::create(
        l->item, l->source, three::replayLanguage(), life.run.seed.value_or(kSeed), l->settings, false, std::nullopt,
        l->store);
    if (!r) return nullptr;
    std::optional<InteractionPlace> place;
    // A scene run gets a fixed centre place whatever was recorded; other runs get the place of
    // their start line, if it has one.
    if (life.run.scene == true)
      place = InteractionPlace{QStringLiteral("center"), 1, 1, 0};
    else
      place = placeOf(life.run.place);
    if (place) {
      std::lock_guard guard(r->placeLock);
      r->place = *place;
    }
    return r;
  }

  // Brings the replay to r seconds after the run's start, draws it and publishes it. Only one
  // thread may step a player: the queue in the viewer, the caller in export. A negative r, before
  // the run began, does nothing.
  void advance(const std::optional<AudioBands>& audio, bool exact, double r, QSize size, double budget) {
    if (r < 0) return;
    const double t0 = MediaClock::now();
    std::shared_ptr<InteractionReplay> cur;
    {
      std::lock_guard guard(lock);
      cur = work ? work : replay;
    }
    const char* mode = "sürer";
    // A target behind the replay by more than kBehind cannot be reached by stepping, so the run
    // starts over, from the spare if one is ready.
    if (!cur || r < cur->time - kBehind) {
      {
        std::lock_guard guard(lock);
        cur = std::move(spare);
      }
      mode = cur ? "yedek" : "yeni";
      if (!cur) cur = makeReplay();
      if (!cur) {
        failed = true;
        return;
      }
      next = 0;
      std::lock_guard guard(lock);
      work = cur;
      // From here ask() measures its distance from the new replay's time, not from the old one
      // still being drawn.
      reference = cur->time;
    }
    // Without new bands the replay keeps the audio it was last given.
    if (audio) {
      const AudioAnalyzer::Bands bands = bandsOf(*audio);
      cur->audio = [bands](double) { return bands; };
    }
    // Inputs are given at their recorded moments. With a start at 10 and an input at 12.5, d is
    // 2.5: a target of 2.4 leaves it for later, while a target of 4 steps to 2.5, gives the input
    // and then goes on to 4.
    while (next < life.inputs.size()) {
      const Input& input = life.inputs[next];
      const double d = input.t - life.start;
      if (r < d) break;
      // The replay may already be past d, and it must not be asked to step backwards.
      cur->advance(std::max(d, cur->time), size, std::nullopt, r - 2.0);
      cur->input(input.fn, input.args);
      // Only inputs from the last two seconds before the target are viewed at their own time; for
      // a target of 60, those from 58 on.
      if (d >= r - 2.0) cur->viewAt(d, size, std::nullopt);
      ++next;
    }
    cur->advance(r, size, std::nullopt, r - 2.0);
    lastSize = size;
    const double t1 = MediaClock::now();
    cur->drawThree(exact ? 1000000 : 3000, size.width(), size.height(), 1, budget, 0.25);
    const double t2 = MediaClock::now();
    if (timingLog()) {
      const QByteArray item = itemName(life.run).toUtf8();
      // Export prints a running average every 100 frames; the viewer prints only steps that began
      // a new replay or took over 30 ms.
      if (exact) {
        exactCalls += 1;
        exactMs += (t2 - t0) * 1000;
        if (exactCalls % 100 == 0)
          std::printf("[düzenleyici 3D] dışa aktarma %s: %d kare, ortalama %.1f ms\n", item.constData(), exactCalls,
                      exactMs / exactCalls);
      } else if (std::string_view(mode) != "sürer" || t2 - t0 > 0.03) {
        std::printf("[düzenleyici 3D] %s %s → %.1f: kur+ilerlet %.0f ms, çiz %.0f ms\n", item.constData(), mode, r,
                    (t1 - t0) * 1000, (t2 - t1) * 1000);
      }
      std::fflush(stdout);
    }
    // Callers see the caught-up replay only from here, after it has been stepped and drawn.
    std::lock_guard guard(lock);
    replay = cur;
    work.reset();
    reference = cur->time;
  }

  // Building a 3D stage is the slow part of a seek back; the queue builds the
  // next one while it has nothing else to do. It runs here rather than on a
  // queue of its own because a stage stays with the thread that made it.
  bool wantsSpare() {
    std::lock_guard guard(lock);
    return replay && replay->script && replay->script->three && !spare && !spareFailed && !failed &&
           !lastSize.isEmpty();
  }
  void prepareSpare() {
    std::shared_ptr<InteractionReplay> fresh = makeReplay();
    if (fresh) fresh->drawThree(1000000, lastSize.width(), lastSize.height(), 1, 0, kInfinity);
    std::lock_guard guard(lock);
    // Remembered so that wantsSpare() stops asking; otherwise drain() would try the same failing
    // build again and again without ending.
    if (!fresh) spareFailed = true;
    else if (!spare) spare = std::move(fresh);
  }

  // Runs on the player's queue until no target is left. With nothing to step it builds the spare,
  // then looks again, since a request may have come meanwhile.
  void drain() {
    for (;;) {
      Target t;
      bool idle = false;
      {
        std::lock_guard guard(lock);
        idle = !target;
        if (target) t = *target;
        target.reset();
      }
      if (idle) {
        if (wantsSpare()) {
          prepareSpare();
          continue;
        }
        std::lock_guard guard(lock);
        // Looking for a target and clearing busy happen under one lock. ask() therefore either
        // leaves its target to this loop or finds busy false and schedules a new drain; no request
        // is left lying.
        if (target) continue;
        busy = false;
        return;
      }
      advance(t.audio, false, t.t, t.size, t.jump ? 12 : 2);
      // Only a jump reports back; ordinary playback asks again with its next frame.
      if (!t.jump) continue;
      bool newer = false;
      {
        std::lock_guard guard(lock);
        newer = target.has_value();
      }
      // With a newer target waiting, the loop goes to that one first. The callback runs without
      // the player's lock, so it may ask for frames.
      if (!newer && ready && !failed) ready();
    }
  }
};

// Sorts the lines into lives by key. A start at 1, an input at 2 and another start at 5 of one key
// give two lives: the first stops at 5 and holds the input, the second stays open. Lines other
// than a start are dropped when their key has no open run.
std::vector<RecordedRuns::Life> RecordedRuns::lives(const Lines& runs) {
  std::vector<Life> out;
  // Holds positions in out rather than pointers, which would break as out grows.
  QHash<QString, size_t> open;
  for (const auto& [t, run] : runs) {
    const auto it = open.constFind(run.key);
    const bool isOpen = it != open.constEnd();
    if (run.op == QLatin1String("start")) {
      // A restart ends the previous run of the key.
      if (isOpen) out[*it].stop = t;
      open.insert(run.key, out.size());
      out.push_back(Life{run.key, t, std::nullopt, run, {}, {}});
    } else if (run.op == QLatin1String("stop")) {
      if (!isOpen) continue;
      out[*it].stop = t;
      open.remove(run.key);
    } else if (run.op == QLatin1String("in")) {
      if (isOpen && run.fn) out[*it].inputs.push_back(Input{t, *run.fn, run.args});
    } else if (run.op == QLatin1String("place")) {
      if (!isOpen) continue;
      if (auto place = placeOf(run.place)) out[*it].places.emplace_back(t, *place);
    }
  }
  return out;
}

RecordedRuns::RecordedRuns(three::ThreeHost& host, const Lines& runs, bool exact, double clockStart,
                           std::shared_ptr<const ItemSettingsHold> itemSettings)
    : host_(host), hub_(std::make_shared<Hub>()), itemSettings_(std::move(itemSettings)), lives_(lives(runs)),
      clockStart_(clockStart), exact_(exact) {
  hub_->runs = this;
}

// Waits for an onReady in progress; a player finishing later finds no runs and calls nothing.
RecordedRuns::~RecordedRuns() {
  std::lock_guard guard(hub_->lock);
  hub_->runs = nullptr;
}

size_t RecordedRuns::madeUp() {
  std::lock_guard guard(lock_);
  return extra_.size();
}

// The player is copied out under the runs' lock and asked under its own, so the two are not held
// together. Empty when the life has no player or nothing has been finished yet.
std::optional<double> RecordedRuns::replayTime(size_t index) {
  std::shared_ptr<Player> p;
  {
    std::lock_guard guard(lock_);
    auto it = players_.find(index);
    if (it == players_.end()) return std::nullopt;
    p = it->second;
  }
  std::lock_guard guard(p->lock);
  if (!p->replay) return std::nullopt;
  return p->replay->time;
}

// Also true during an ordinary step and while a spare is being built, not only after a seek.
bool RecordedRuns::catchingUp(size_t index) {
  std::shared_ptr<Player> p;
  {
    std::lock_guard guard(lock_);
    auto it = players_.find(index);
    if (it == players_.end()) return false;
    p = it->second;
  }
  std::lock_guard guard(p->lock);
  return p->busy;
}

bool RecordedRuns::spareReady(size_t index) {
  std::shared_ptr<Player> p;
  {
    std::lock_guard guard(lock_);
    auto it = players_.find(index);
    if (it == players_.end()) return false;
    p = it->second;
  }
  std::lock_guard guard(p->lock);
  return p->spare != nullptr;
}

std::shared_ptr<RecordedRuns::Player> RecordedRuns::player(size_t index, const Life& life,
                                                           const std::optional<ThreeBox>& spec) {
  const double now = MediaClock::now();
  std::vector<std::shared_ptr<Player>> dropped;  // released after the lock
  // Declared after dropped, so it is released first: locals go in reverse order, and tearing down
  // players does not hold up other callers.
  std::lock_guard guard(lock_);
  // At most once a second, players unused for longer than kIdle are let go, except the one asked
  // for now.
  if (now - lastSweep_ > 1) {
    lastSweep_ = now;
    for (auto it = players_.begin(); it != players_.end();) {
      if (it->first != index && now - it->second->lastUse > kIdle) {
        dropped.push_back(std::move(it->second));
        it = players_.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (auto it = players_.find(index); it != players_.end()) {
    it->second->lastUse = now;
    if (it->second->failed) return nullptr;
    return it->second;
  }
  auto p = std::make_shared<Player>();
  p->host = &host_;
  p->life = life;
  p->spec = spec;
  p->itemSettings = itemSettings_;
  if (!exact_) p->queue = std::make_unique<SerialQueue>("editor.run");
  // The callback holds the hub weakly, and reaches the runs only through it, since a player still
  // at work may outlive them.
  p->ready = [hub = std::weak_ptr<Hub>(hub_)] {
    auto h = hub.lock();
    if (!h) return;
    std::lock_guard g(h->lock);
    if (h->runs && h->runs->onReady) h->runs->onReady();
  };
  p->lastUse = now;
  players_[index] = p;
  return p;
}

// Leaves a target for the viewer's queue and returns at once. The first request, or one further
// than kJump from the replay's time, counts as a jump.
void RecordedRuns::ask(const std::shared_ptr<Player>& p, double r, QSize size, const AudioBands* audio) {
  bool schedule = false;
  {
    std::lock_guard guard(p->lock);
    bool jump = !p->reference || std::abs(r - *p->reference) > kJump;
    // A jump not yet taken stays a jump when a nearer request overwrites it, so its onReady is not
    // lost.
    if (!jump && p->target) jump = p->target->jump;
    p->target = Player::Target{r, size, audio ? std::optional<AudioBands>(*audio) : std::nullopt, jump};
    if (!p->busy) {
      p->busy = true;
      schedule = true;
    }
  }
  if (!schedule) return;
  // A player dropped before its turn comes is not stepped.
  p->queue->async([weak = std::weak_ptr<Player>(p)] {
    if (auto player = weak.lock()) player->drain();
  });
}

// Draws the active runs outside the scene in the order they started, later ones on top. In the
// viewer a run may show an earlier moment, or be left out until its first replay is finished.
Picture RecordedRuns::composite(const Picture& image, double width, double height, double time) {
  Picture out = image;
  const QSize size{int(width), int(height)};
  for (size_t i = 0; i < lives_.size(); ++i) {
    const Life& life = lives_[i];
    if (life.run.scene == true || !life.activeAt(time)) continue;
    const std::shared_ptr<Player> p = player(i, life, std::nullopt);
    if (!p) continue;
    std::optional<InteractionPlace> place;
    // The last move at or before this time counts: with moves at 11 and 14, time 13 takes the one
    // at 11. Before the first move the start line's place holds.
    for (auto it = life.places.rbegin(); it != life.places.rend() && !place; ++it)
      if (it->first <= time) place = it->second;
    if (!place) place = placeOf(life.run.place);
    if (place) p->setPlace(*place);
    const double r = time - life.start;
    if (exact_) {
      p->advance(std::nullopt, true, r, size, kInfinity);
      // A replay begun by this step starts from the run's own place.
      if (place) p->setPlace(*place);
    } else {
      ask(p, r, size, nullptr);
    }
    std::shared_ptr<InteractionReplay> replay;
    {
      std::lock_guard guard(p->lock);
      replay = p->replay;
    }
    if (replay) out = replay->composite(out, false, width, height);
  }
  return out;
}

// Needs the runs' lock held. Makes up a run without an end, starting at the take's clock start,
// and keeps it by key, so the first box seen for a key decides its settings. Its index follows the
// recorded lives: with three of those, the second made-up run is 4 and shares no player with them.
std::pair<RecordedRuns::Life, size_t> RecordedRuns::syntheticLife(const QString& key, const ThreeBox& spec) {
  if (auto it = synthetic_.constFind(key); it != synthetic_.constEnd()) return {extra_[*it], lives_.size() + *it};
  TakeFormat::Run run;
  run.op = QStringLiteral("start");
  run.key = key;
  run.item = spec.item;
  run.path = spec.path;
  run.seed = kSeed;
  run.settings = three::layerSettingsJSON(host_, spec);
  run.scene = true;
  extra_.push_back(Life{key, clockStart_, std::nullopt, run, {}, {}});
  synthetic_.insert(key, extra_.size() - 1);
  return {extra_.back(), lives_.size() + extra_.size() - 1};
}

std::optional<ThreeFrameSource::Frame> RecordedRuns::frame(const QString& layerID, const ThreeBox& box,
                                                           const AudioBands& audio, double width, double height,
                                                           double scale, double time, bool) {
  // The scene renderer asks for every 3D layer it draws; only export makes up
  // a run for a layer the take never ran.
  return threeFrame(layerID, box, &audio, width, height, scale, time, false);
}

std::optional<ThreeFrameSource::Frame> RecordedRuns::threeFrame(QString key, const ThreeBox& spec,
                                                                const AudioBands* audio, double width, double height,
                                                                double scale, double time, bool direct) {
  if (width <= 1 || height <= 1) return std::nullopt;
  // Upright frames have a run of their own: 1080 by 1920 gets the suffix, 1000 by 1010 does not,
  // being within two per cent of square.
  if (height > 1.02 * width) key += QStringLiteral("#dikey");
  std::optional<std::pair<Life, size_t>> found;
  // Searched from the end, so of several active runs of a key the one started last is shown.
  for (size_t i = lives_.size(); i-- > 0 && !found;) {
    const Life& life = lives_[i];
    if (life.key == key && life.run.scene == true && life.activeAt(time)) found = std::make_pair(life, i);
  }
  if (!found) {
    // The viewer shows nothing for a layer without a recorded run, unless asked directly.
    if (!direct && !exact_) return std::nullopt;
    std::lock_guard guard(lock_);
    found = syntheticLife(key, spec);
  }
  const std::shared_ptr<Player> p = player(found->second, found->first, spec);
  if (!p) return std::nullopt;
  const QSize size(int(std::round(width * scale)), int(std::round(height * scale)));
  const double r = time - found->first.start;
  if (exact_)
    p->advance(audio ? std::optional<AudioBands>(*audio) : std::nullopt, true, r, size, kInfinity);
  else
    ask(p, r, size, audio);
  std::shared_ptr<InteractionReplay> replay;
  {
    std::lock_guard guard(p->lock);
    replay = p->replay;
  }
  if (!replay) return std::nullopt;
  auto picture = three::replayThreePicture(*replay);
  if (!picture) return std::nullopt;
  Frame f;
  f.picture = *picture;
  f.texturePixels = picture->buffer();
  return f;
}

void installRecordedRuns(EditorRendererServices& services, three::ThreeHost& host,
                         std::shared_ptr<const ItemSettingsHold> itemSettings) {
  // The host is captured by reference and must outlive the services that hold this function; the
  // item settings are shared.
  services.runs = [&host, itemSettings](const EditorRuns::Lines& runs, bool exact, double clockStart) {
    return std::make_unique<RecordedRuns>(host, runs, exact, clockStart, itemSettings);
  };
}

}  // namespace pellavo
