/*
 * Starts and stops recordings and repairs those an earlier run left unfinished. A take gathers
 * frames and sound in its folder, while an encoder, the live one or one made for the recording,
 * writes the program through the take's recorder. startRecording() and startForLive() both open
 * the take with start(); stop() detaches it, stops the encoder and then the take, whose end
 * arrives in finished(). Work from other threads comes back through onMain() and checks that the
 * object is still alive.
 */
#include "engine/recording/RecordCenter.h"

#include "audio/engine/AudioCenter.h"
#include "output/encoder/LiveOutput.h"
#include "output/takes/TakeFolderName.h"
#include "output/takes/TakeReader.h"
#include "output/takes/TakeRepair.h"
#include "platform/MainThread.h"
#include "engine/compositor/Compositor.h"
#include "engine/frames/FrameStore.h"
#include "engine/recording/TakeCapture.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <set>

namespace pellavo {

namespace {

const QString kTakeSubscriber = QStringLiteral("take");

}  // namespace

// Feeds the take from the compositor and, if it keeps sources, from the frame store. The returned
// function undoes this. The callbacks hold the take weakly, so a subscription alone does not keep
// it alive, and frames that come after its end are dropped.
std::function<void()> attachTakeToStudio(const std::shared_ptr<Take>& take, std::function<Compositor*()> engine,
                                         FrameStore* frames) {
  std::weak_ptr<Take> weak = take;
  auto capture = std::make_shared<TakeFrameCapture>();
  Compositor* fed = engine ? engine() : nullptr;
  if (fed)
    fed->subscribe(kTakeSubscriber, [weak, capture](const ProgramFrame& frame) {
      if (auto t = weak.lock()) t->handleProgramFrame(capture->capture(frame));
    });
  if (take->keepSources() && frames)
    frames->setTap([weak](const QString& id, const PixelBufferRef& picture, double time) {
      if (auto t = weak.lock()) t->handleSourceFrame(id, picture, time);
    });
  return [fed, engine = std::move(engine), frames] {
    // The compositor may have been replaced or be gone since the take was attached. `fed` is only
    // compared until the current engine proves to be the same one, so a stale pointer is not
    // called.
    if (fed && engine() == fed) fed->unsubscribe(kTakeSubscriber);
    if (frames) frames->setTap(nullptr);
  };
}

std::vector<RecordAudioChannel> runningMixerChannels(const AudioCenter& mixer) {
  std::vector<RecordAudioChannel> list;
  for (const AudioChannel* c : mixer.channels()) {
    if (!c->running()) continue;
    // The guest mark is tested first, so a channel marked both guest and system counts as "guest".
    const QString kind = c->guest ? QStringLiteral("guest") : c->isSystem ? QStringLiteral("system") : QStringLiteral("mic");
    list.push_back({c->id, c->name(), kind, c->input.get()});
  }
  return list;
}

// The program recorder lives inside its take; the encoder holds it through the take.
std::shared_ptr<LiveRecorder> takeProgramRecorder(const std::shared_ptr<Take>& take) {
  // This shares ownership with the take but points at its member, so whoever holds the recorder
  // keeps the whole take alive.
  return std::shared_ptr<LiveRecorder>(take, &take->program());
}

int recordingVideoKbps(OutputResolution resolution) {
  switch (resolution) {
    case OutputResolution::hd: return 16000;
    case OutputResolution::qhd: return 24000;
    case OutputResolution::uhd: return 45000;
  }
  return 16000;
}

LiveEncoderSettings recordingEncoderSettings(OutputResolution resolution, int fps) {
  const int kbps = recordingVideoKbps(resolution);
  // From 60 fps on the video gets half as much again: 16000 becomes 24000 kbps for hd, and 45000
  // becomes 67500 for uhd.
  return {width(resolution), height(resolution), fps, fps >= 60 ? kbps + kbps / 2 : kbps, 160};
}

// Really creates a file in the folder instead of judging by its permissions.
bool probeWritable(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists() || !info.isDir()) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".pellavo-yazma-XXXXXX")));
  return probe.open();  // removed again when it goes out of scope
}

QString defaultRecordFolder() {
  QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (videos.isEmpty()) videos = QDir::homePath() + QStringLiteral("/Videos");
  return QDir(videos).filePath(QStringLiteral("Pellavo"));
}

RecordCenter::RecordCenter(RecordServices neighbours, Defaults& settings, QObject* parent)
    : QObject(parent), neighbours_(std::move(neighbours)), settings_(settings) {
  // An output of our own is made only when none was passed in; `ownOutput_` owns it and the
  // services hold a plain pointer.
  if (!neighbours_.output) {
    ownOutput_ = std::make_unique<LiveOutput>();
    neighbours_.output = ownOutput_.get();
  }
  if (!neighbours_.engine) setEngine(nullptr);
  // The engine is looked up when a take is attached, so one set later through setEngine() is used.
  if (!neighbours_.attachTake)
    neighbours_.attachTake = [this](const std::shared_ptr<Take>& take) {
      return attachTakeToStudio(take, neighbours_.engine, neighbours_.frames);
    };
  keepSources_ = readSetting(settings_, keys::recordSources);
  // The last take outlives the run, so File offers it again after a restart;
  // a folder removed or emptied since is not offered.
  const QString last = readSetting(settings_, keys::recordLast);
  if (!last.isEmpty() && QFileInfo::exists(QDir(last).filePath(QStringLiteral("take.json"))) &&
      !TakeReader::isEmptyTake(last))
    lastTake_ = last;
}

RecordCenter::~RecordCenter() {
  *alive_ = false;
  // The repair thread uses this object, so it has to be joined before the members go. The flag is
  // set first so that it does not start on another take.
  stopRepairs_->store(true);
  if (repairs_.joinable()) repairs_.join();
}

void RecordCenter::setKeepSources(bool keep) {
  (void)writeSetting(settings_, keys::recordSources, keep);
  // The setting is stored either way; changed() is emitted only for a real change. start() reads
  // the value, so a take already running keeps its own.
  if (keepSources_ == keep) return;
  keepSources_ = keep;
  emit changed();
}

void RecordCenter::setSwitcher(Switcher* sw) { switcher_ = sw; }

void RecordCenter::setEngine(std::function<Compositor*()> engine) {
  if (!engine)
    // Asked again at a take's detach, which a caller of attachTake() keeps itself.
    engine = [self = QPointer<RecordCenter>(this)]() -> Compositor* {
      // Looks up the switcher on each call, so one set later is found. The QPointer turns null
      // with this object, so the function can outlive it.
      return self && self->switcher_ ? self->switcher_->engine() : nullptr;
    };
  neighbours_.engine = std::move(engine);
}

void RecordCenter::setNotice(std::optional<QString> text) {
  if (notice_ == text) return;
  notice_ = std::move(text);
  emit changed();
}

// Picks the folder for a new take: the bench folder if there is one, else the chosen folder if it
// can be written to, else the default with a notice. The name is built from the title and the
// time.
QString RecordCenter::takeFolder(const QString& title) {
  const std::optional<QString> chosen = neighbours_.chosenFolder ? neighbours_.chosenFolder() : std::nullopt;
  const QString fallback = neighbours_.defaultFolder();
  QString base = chosen ? *chosen : fallback;
  if (const auto& bench = benchFolder()) {
    base = QDir(*bench).filePath(QStringLiteral("Kayıtlar"));
    QDir().mkpath(base);
  } else {
    if (chosen && !neighbours_.writable(*chosen)) {
      setNotice(localized("\"%@\" klasörüne yazılamadı; kayıt Videolar › Pellavo'ya yapılıyor.",
                          QFileInfo(*chosen).fileName()));
      base = fallback;
    }
    // Outside the bench only the default folder is created here.
    if (base == fallback) QDir().mkpath(base);
  }
  return freeTakeFolder(base, takeFolderName(title, neighbours_.now()));
}

// Lists unfinished takes on the calling thread and repairs them on one of its own. The thread
// stays joinable until the destructor, so a second call does nothing once a repair has been
// started.
void RecordCenter::repairInterrupted() {
  QStringList bases;
  if (const auto& bench = benchFolder()) {
    bases << QDir(*bench).filePath(QStringLiteral("Kayıtlar"));
  } else {
    if (const auto chosen = neighbours_.chosenFolder ? neighbours_.chosenFolder() : std::nullopt) bases << *chosen;
    bases << neighbours_.defaultFolder();
  }
  // The chosen and the default folder can be the same, so each take is entered once.
  QStringList takes;
  for (const QString& base : bases)
    for (const QString& take : unfinishedTakes(base))
      if (!takes.contains(take)) takes << take;
  // Listed now, before any take of this run exists.
  if (takes.isEmpty() || repairs_.joinable()) return;
  // The calls posted to the main thread may run after this object is gone; the weak pointer tells
  // them so.
  std::weak_ptr<bool> alive = alive_;
  repairing_ = true;
  repairs_ = std::thread([this, alive, takes, stop = stopRepairs_] {
    for (const QString& take : takes) {
      // The flag is raised by the destructor, so there is no one left to tell and the closing call
      // below is skipped.
      if (stop->load()) return;
      const QString name = QFileInfo(take).fileName();
      const auto repaired = repairTake(take, *stop);
      if (repaired) {
        logLine(QStringLiteral("[kayıt] yarım kalan kayıt onarıldı: %1 · %2 kare").arg(name).arg(repaired->frames));
        // A repaired take without content is logged but not offered as the last recording.
        if (!repaired->empty)
          onMain([this, alive, take, created = repaired->created] {
            if (alive.lock()) repairedTake(take, created);
          });
      } else if (!stop->load())
        logLine(QStringLiteral("[kayıt] yarım kalan kayıt onarılamadı: %1: %2 %3")
                    .arg(name, repaired.failure().message, repaired.failure().detail));
    }
    onMain([this, alive] {
      if (!alive.lock()) return;
      repairing_ = false;
      emit changed();
    });
  });
}

namespace {

// Gives none when the manifest cannot be opened or read.
std::optional<QDateTime> takeCreated(const QString& folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("take.json")));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto manifest = TakeFormat::Manifest::fromJson(QJsonDocument::fromJson(file.readAll()).object());
  if (!manifest) return std::nullopt;
  return manifest->created;
}

}  // namespace

void RecordCenter::repairedTake(const QString& folder, const QDateTime& created) {
  // A take cut short is the last recording unless this run finished one, or
  // the one offered so far was made after it.
  if (finishedThisRun_) return;
  if (lastTake_) {
    // If the offered take's date cannot be read, the repaired one replaces it. With an offered
    // take from 14:00, one repaired from 13:00 changes nothing.
    const auto lastCreated = takeCreated(*lastTake_);
    if (lastCreated && *lastCreated > created) return;
  }
  lastTake_ = folder;
  (void)writeSetting(settings_, keys::recordLast, folder);
  logLine(QStringLiteral("[kayıt] son kayıt onarılan kayıt: ") + QFileInfo(folder).fileName());
  // However many takes are repaired, the notice is shown once.
  if (!repairSaid_) {
    repairSaid_ = true;
    setNotice(localized("Son kayıt yarıda kesildi; onarıldı."));
  }
  emit changed();
}

std::map<QString, QString> RecordCenter::sourceNames() const {
  std::map<QString, QString> names;
  if (!switcher_) return names;
  for (const StudioScene& scene : switcher_->sceneList().scenes())
    for (const Layer& layer : scene.layers)
      if (auto id = layer.sourceID(); id && !id->isEmpty()) names.emplace(*id, layer.name);  // the first layer wins
  return names;
}

std::vector<TakeAudioSource> RecordCenter::audioSources() const {
  std::vector<TakeAudioSource> list;
  if (!neighbours_.audioChannels) return list;
  for (const RecordAudioChannel& c : neighbours_.audioChannels()) list.push_back({c.id, c.name, c.kind, c.input});
  return list;
}

int64_t RecordCenter::estimatedBytesPerHour() const {
  const int64_t channels = neighbours_.audioChannels ? int64_t(neighbours_.audioChannels().size()) : 0;
  // Sources are counted by distinct id, so two layers showing the same source add up to one.
  return estimatedTakeBytesPerHour(recordingVideoKbps(currentOutputResolution(settings_)), OutputRate::fps(),
                                   keepSources_, int64_t(sourceNames().size()), channels);
}

// Opens, starts and attaches a take, for a live encoder or our own. On failure it leaves a notice
// and returns null. It does not set `take_`: the caller does that once an encoder has taken the
// recorder.
std::shared_ptr<Take> RecordCenter::start(const QString& title, bool live) {
  if (notice_) setNotice(std::nullopt);
  const QString url = takeFolder(title);
  const OutputResolution resolution = currentOutputResolution(settings_);
  auto take = Take::init(url, title, live, {width(resolution), height(resolution)}, keepSources_);
  if (!take) {
    setNotice(localized("Kayıt klasörü açılamadı."));
    return nullptr;
  }
  std::weak_ptr<bool> alive = alive_;
  // Problems may be reported from other threads, while the notice belongs to the main one.
  take->setOnProblem([this, alive](const QString& text) {
    onMain([this, alive, text] {
      if (alive.lock()) setNotice(localized("Kayıtta sorun: %@", text));
    });
  });
  take->program().setOnFailure([this, alive](const QString& text) {
    onMain([this, alive, text] {
      if (alive.lock()) setNotice(localized("Kayıt yapılamıyor: %@", text));
    });
  });
  if (neighbours_.takeFeeds) take->setFeeds(neighbours_.takeFeeds());
  take->start(sourceNames(), audioSources());
  // Attached after the take has started, so that no frame reaches a take that is not ready. The
  // returned function is kept for stop() or for a failed encoder start.
  detach_ = neighbours_.attachTake(take);
  return take;
}

// Records with the broadcast's encoder. It is remembered weakly, so a recording does not keep it
// alive.
void RecordCenter::share(const std::shared_ptr<Take>& take, const std::shared_ptr<LiveEncoder>& encoder) {
  encoder->setRecorder(takeProgramRecorder(take), true);
  take_ = take;
  liveEncoder_ = encoder;
  sharesLive_ = true;
}

void RecordCenter::startRecording() {
  // `busy_` stays set from stop() until finished(), so no new take begins while the last one is
  // still closing.
  if (isRecording() || busy_) return;
  std::shared_ptr<LiveEncoder> live = neighbours_.liveEncoder ? neighbours_.liveEncoder() : nullptr;
  if (live) {
    auto take = start(neighbours_.liveTitle ? neighbours_.liveTitle() : QString(), true);
    if (!take) return;
    share(take, live);
  } else {
    auto take = start(localized("Kayıt"), false);
    if (!take) return;
    std::vector<LiveEncoderSettings> plan{recordingEncoderSettings(currentOutputResolution(settings_), OutputRate::fps())};
    auto encoder = neighbours_.makeEncoder ? neighbours_.makeEncoder(std::move(plan))
                                           : LiveEncoder::create(std::move(plan), neighbours_.sound);
    if (!encoder || !encoder->start({{}}, takeProgramRecorder(take))) {
      setNotice(localized("Kayıt başlatılamadı: kodlayıcı açılmadı."));
      // The take is already attached and running, so it is undone here: detached first, then
      // stopped with no clock start and no callback. Because `take_` is not set yet, the object
      // does not count it as its recording.
      if (detach_) std::exchange(detach_, nullptr)();
      take->stop(0, nullptr);
      return;
    }
    // Handed to the output only after it has started, so no frames go to an encoder that failed to
    // open.
    neighbours_.output->setRecording(encoder);
    take_ = take;
    ownEncoder_ = encoder;
    sharesLive_ = false;
  }
  startedAt_ = QDateTime::currentDateTime();
  folder_ = take_->folder();
  logLine(QStringLiteral("[kayıt] ") + (sharesLive_ ? QStringLiteral("yayının kodlayıcısıyla") : QStringLiteral("kendi kodlayıcısıyla")));
  emit changed();
}

std::optional<QString> RecordCenter::startForLive(const std::shared_ptr<LiveEncoder>& encoder, const QString& title,
                                                  bool record) {
  // A recording already under way goes on unchanged, and its folder is given back.
  if (isRecording()) return folder_;
  if (!record || !encoder) return std::nullopt;
  auto take = start(title, true);
  if (!take) return std::nullopt;
  share(take, encoder);
  startedAt_ = QDateTime::currentDateTime();
  folder_ = take->folder();
  emit changed();
  return folder_;
}

void RecordCenter::stop() {
  if (!isRecording()) return;
  busy_ = true;
  double clockStart = 0;
  // The order is fixed. The take is detached first: no frame is logged after
  // that, and the detach returns once every frame it logged has been handed
  // to the encoder. Then the encoder is stopped, which encodes what it was
  // handed into the take's file, detached without finishing (the take
  // finishes its own file), its clock start read, and an encoder of our own
  // closed. Stopping the encoder first would leave the frames drawn while it
  // drains logged but never recorded.
  if (detach_) std::exchange(detach_, nullptr)();
  if (ownEncoder_) {
    neighbours_.output->setRecording(nullptr);
    ownEncoder_->stop();
    ownEncoder_->setRecorder(nullptr, false);
    clockStart = ownEncoder_->clockStart();
    ownEncoder_->close();
  } else if (auto live = liveEncoder_.lock()) {
    live->stop();
    live->setRecorder(nullptr, false);
    clockStart = live->clockStart();
  }
  // The state is cleared before the take has finished, so listeners of changed() see the recording
  // as ended while `busy_` still blocks a new one. The local pointer keeps the take alive for the
  // call to stop().
  std::shared_ptr<Take> take = std::move(take_);
  take_.reset();
  ownEncoder_.reset();
  liveEncoder_.reset();
  startedAt_.reset();
  sharesLive_ = false;
  emit changed();

  std::weak_ptr<bool> alive = alive_;
  // Held weakly, since a take that stores a callback owning itself would never be freed.
  std::weak_ptr<Take> ended = take;
  take->stop(clockStart, [this, alive, ended](const Result<QString>& folder) {
    const auto stopped = ended.lock();
    // Read here and passed on as a value, because the take may be gone by the time the main thread
    // runs the call.
    const bool empty = folder && stopped && stopped->manifest().empty;
    onMain([this, alive, folder, empty] {
      if (alive.lock()) finished(folder, empty);
    });
  });
}

// Ends the busy phase that stop() began. An empty or failed take leaves `lastTake_` and its
// setting as they were.
void RecordCenter::finished(const Result<QString>& folder, bool empty) {
  busy_ = false;
  if (folder && empty) {
    // A take whose program file holds no picture is kept with its decision
    // list and sources, but never offered as a finished recording.
    setNotice(localized("Kayıt boş kaldı."));
  } else if (folder) {
    // From now on repairedTake() no longer replaces the last recording, even if a repair ends
    // later.
    finishedThisRun_ = true;
    lastTake_ = *folder;
    (void)writeSetting(settings_, keys::recordLast, *folder);
  }
  folder_.reset();
  emit changed();
}

}  // namespace pellavo
