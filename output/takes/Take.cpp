/*
 * Records one take into a folder: the program file, a JSON-lines log of what each program frame
 * showed, optional source and audio files, and a manifest. Callers on different threads hand in
 * frames and events; these become lines that gather under lock_ and go in batches to a serial
 * queue, which does the log's file work once the take is set up. The manifest is written at the
 * start as unfinished and again when the last file has closed. Feeds, recorders' appends and the
 * problem handler are called without lock_ held, since they may lock or call back. After init
 * comes start, then frames, then one stop.
 */
#include "output/takes/Take.h"

#include "audio/devices/AudioInput.h"
#include "output/takes/TakeAudioRecorder.h"
#include "output/takes/TakeSourceRecorder.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <charconv>
#include <cmath>

namespace pellavo {
namespace {

// An unset version or build becomes "?", so version 1.2 without a build number ends in "1.2 (?)".
// qApp is null when no application object exists, hence the test before reading the property.
QString appText() {
  const auto orUnknown = [](const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; };
  const QString version = orUnknown(QCoreApplication::applicationVersion());
  const QString build = orUnknown(qApp ? qApp->property("buildNumber").toString() : QString());
  return QStringLiteral("Pellavo %1 (%2)").arg(version, build);
}

// Whole numbers below 10^15 are written without a decimal point, as the
// general encoder writes them; the rest as the shortest text that reads back.
template <class T>
void appendNumber(QByteArray& out, T value) {
  char buffer[40];
  std::to_chars_result r;
  constexpr T limit = static_cast<T>(1e15);
  if (value == std::trunc(value) && std::fabs(value) < limit) {
    r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
  } else {
    // T stays float for the audio bands, so 0.1f is written as 0.1; widened to double first it
    // would need many more digits to read back.
    r = std::to_chars(buffer, buffer + sizeof buffer, value);
  }
  out.append(buffer, r.ptr - buffer);
}

void appendInteger(QByteArray& out, int64_t value) {
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr - buffer);
}

// The default log writer, which setLogWriter can replace.
qint64 plainWrite(QFile& file, const QByteArray& bytes) { return file.write(bytes); }

}  // namespace

// A quick encoder for the plain frame line, the kind written for every program frame. It gives
// nothing for a line that has any field it does not write, such as clip, and writeBatch then uses
// the general encoder. A new field in Line must be added to this test, or it would be dropped
// silently from frame lines. Keys are written in alphabetical order: a, k, lp, s, src, t.
std::optional<QByteArray> Take::writeFrameLine(const TakeFormat::Line& l) {
  if (l.k != QLatin1String("frame") || l.i || l.state || l.moment || l.moments || l.data || l.arrays || l.show ||
      l.chat || l.gone || l.cap || l.run || l.clip)
    return std::nullopt;
  // JSON has no text for infinity or NaN, so such a line is refused before a byte of it is built.
  if (l.t && !std::isfinite(*l.t)) return std::nullopt;
  if (l.a) {
    for (float v : *l.a)
      if (!std::isfinite(v)) return std::nullopt;
  }
  QByteArray out;
  out.reserve(64 + (l.a ? l.a->size() * 12 : 0));
  out += '{';
  if (l.a) {
    out += "\"a\":[";
    for (size_t n = 0; n < l.a->size(); ++n) {
      if (n) out += ',';
      appendNumber(out, (*l.a)[n]);
    }
    out += "],";
  }
  out += "\"k\":\"frame\"";
  if (l.lp) out += *l.lp ? ",\"lp\":true" : ",\"lp\":false";
  if (l.s) {
    out += ",\"s\":";
    appendInteger(out, *l.s);
  }
  if (l.src) {
    // std::map<QString> orders by UTF-16 units, which differs from code point
    // order for characters beyond the basic plane; sort by UTF-8 bytes, which
    // follows code points.
    std::vector<std::pair<QByteArray, const std::array<int64_t, 2>*>> entries;
    entries.reserve(l.src->size());
    // The entries point into l.src, which stays unchanged for the whole call, so the pairs need no
    // copy.
    for (const auto& [id, pair] : *l.src) entries.emplace_back(TakeFormat::escapeJSONString(id), &pair);
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    out += ",\"src\":{";
    bool first = true;
    for (const auto& [id, pair] : entries) {
      if (!first) out += ',';
      first = false;
      out += '"';
      out += id;
      out += "\":[";
      appendInteger(out, (*pair)[0]);
      out += ',';
      appendInteger(out, (*pair)[1]);
      out += ']';
    }
    out += '}';
  }
  if (l.t) {
    out += ",\"t\":";
    appendNumber(out, *l.t);
  }
  out += '}';
  return out;
}

Take::Take(QString folder, bool keepSources)
    : folder_(std::move(folder)),
      keepSources_(keepSources),
      logQueue_(std::make_unique<SerialQueue>("take-log")),
      logWriter_(plainWrite) {}

Take::~Take() {
  // The queue's pending batches use the file: let them finish first.
  logQueue_.reset();
}

// Sets up the folders, the program recorder, the log and a first manifest. Returns null only when
// a folder cannot be made; if the log cannot be opened, log_ stays null and writeBatch drops its
// lines while the rest of the take goes on.
std::shared_ptr<Take> Take::init(const QString& folder, const QString& title, bool live,
                                 std::array<int64_t, 2> output, bool keepSources) {
  QDir dir;
  QStringList wanted{folder};
  if (keepSources) wanted << folder + QStringLiteral("/sources") << folder + QStringLiteral("/audio");
  for (const QString& path : wanted) {
    if (!dir.mkpath(path)) {
      logLine(QStringLiteral("[kayıt] klasör açılamadı: ") + path);
      return nullptr;
    }
  }
  std::shared_ptr<Take> take(new Take(QDir(folder).absolutePath(), keepSources));
  // The take's zero point: the source and audio recorders are all handed this one value, as is the
  // manifest.
  take->clockStart_ = MediaClock::now();
  take->program_ = std::make_unique<LiveRecorder>(take->folder_ + QStringLiteral("/program.mp4"),
                                                  ExistingFile::refuse);

  TakeFormat::Manifest& m = take->manifest_;
  m.app = appText();
  m.title = title;
  m.created = QDateTime::currentDateTimeUtc();
  m.wallStart = QDateTime::currentDateTimeUtc();
  m.clockStart = take->clockStart_;
  m.output = output;
  m.fps = 30;
  m.live = live;

  auto file = std::make_unique<QFile>(take->folder_ + QStringLiteral("/log.jsonl"));
  // Unbuffered, so that a batch is one write and its outcome is known at once.
  if (file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) take->log_ = std::move(file);
  (void)take->writeManifest();
  return take;
}

void Take::setOnProblem(ProblemHandler handler) {
  std::lock_guard guard(lock_);
  onProblem_ = std::move(handler);
}

void Take::setFeeds(TakeFeeds feeds) {
  std::lock_guard guard(lock_);
  feeds_ = std::move(feeds);
}

void Take::setLogWriter(LogWriter writer) {
  // logWriter_ is read on the log queue, so it is replaced there too, between two batches and
  // without lock_.
  logQueue_->sync([&] { logWriter_ = std::move(writer); });
}

TakeFormat::Manifest Take::manifest() const {
  std::lock_guard guard(lock_);
  return manifest_;
}

// Opens the log with the moments line and, when sources are kept, sets up one recorder per audio
// source. The allowed map gives source ids and their names; sourceRecorder looks ids up in it
// before making a recorder.
void Take::start(std::map<QString, QString> allowed, const std::vector<TakeAudioSource>& audio) {
  std::function<std::optional<QJsonObject>()> moments;
  {
    std::lock_guard guard(lock_);
    allowed_ = std::move(allowed);
    moments = feeds_.momentsConfig;
  }
  TakeFormat::Line first;
  first.k = QStringLiteral("moments");
  first.t = clockStart_;
  if (moments) first.moments = moments();
  addLine(std::move(first));
  if (keepSources_) {
    for (const TakeAudioSource& source : audio) {
      auto recorder = addAudio(source.id, source.name, source.kind);
      // A source without an input still has its recorder and manifest entry, but nothing is
      // connected to feed it here.
      if (!source.input) continue;
      // The input may call the tap once more after it is removed: the tap
      // holds the recorder, which ignores blocks once finished.
      source.input->setTakeRecorder(
          [recorder](const float* samples, int64_t frames) { recorder->append(samples, frames); });
      // Kept so that stop can take the tap off again.
      audioInputs_.push_back(source.input);
    }
  }
  logLine(QStringLiteral("[kayıt] başladı: ") + QFileInfo(folder_).fileName() +
          (keepSources_ ? QString() : QStringLiteral(" (yalnız program)")));
}

// Appends to audio_ and manifest_.audio in step, because finish matches the two by position. Files
// are numbered from 1, so the third recorder writes audio/3.m4a. The entry's clock start stays
// empty until finish asks the recorder for it.
std::shared_ptr<TakeAudioRecorder> Take::addAudio(const QString& id, const QString& name, const QString& kind) {
  const QString file = QStringLiteral("audio/%1.m4a").arg(audio_.size() + 1);
  auto recorder = std::make_shared<TakeAudioRecorder>(folder_ + QLatin1Char('/') + file, clockStart_);
  audio_.push_back(recorder);
  std::lock_guard guard(lock_);
  manifest_.audio.push_back({id, name, kind, file, std::nullopt});
  return recorder;
}

std::shared_ptr<TakeAudioRecorder> Take::addLabAudio(const QString& name) {
  // init makes this folder only when sources are kept, and this recorder is added regardless of
  // that.
  QDir().mkpath(folder_ + QStringLiteral("/audio"));
  return addAudio(QStringLiteral("lab-mic"), name, QStringLiteral("mic"));
}

// Takes lock_ itself, so it must be called without it; handleProgramFrame therefore gathers its
// lines first and adds them after unlocking.
void Take::addLine(TakeFormat::Line line) {
  std::optional<std::vector<TakeFormat::Line>> batch;
  {
    std::lock_guard guard(lock_);
    batch = enqueueLine(std::move(line));
  }
  if (batch) {
    auto self = shared_from_this();
    logQueue_->async([self, lines = std::move(*batch)] { self->writeBatch(lines); });
  }
}

// Called with lock_ held. Hands back a batch when the line count reaches kBatchLines or the oldest
// waiting line is older than kBatchSeconds. The age is looked at only when a line arrives, so
// lines followed by silence wait for flushPending.
std::optional<std::vector<TakeFormat::Line>> Take::enqueueLine(TakeFormat::Line line) {
  const double now = MediaClock::now();
  if (pendingLines_.empty()) pendingSince_ = now;
  const size_t before = pendingLines_.size();
  pendingLines_.push_back(std::move(line));
  if (before + 1 >= static_cast<size_t>(kBatchLines) || now - pendingSince_ > kBatchSeconds) {
    std::vector<TakeFormat::Line> batch;
    // The swap gives this reserved room to pendingLines_, so the next batch fills up without
    // growing step by step under the lock.
    batch.reserve(pendingLines_.capacity());
    batch.swap(pendingLines_);
    return batch;
  }
  return std::nullopt;
}

void Take::flushPending() {
  std::vector<TakeFormat::Line> batch;
  {
    std::lock_guard guard(lock_);
    batch.swap(pendingLines_);
  }
  if (batch.empty()) return;
  auto self = shared_from_this();
  logQueue_->async([self, lines = std::move(batch)] { self->writeBatch(lines); });
}

void Take::flushLog() {
  flushPending();
  // The queue runs its work in order, so this empty job returns once the batches queued before it
  // have been written.
  logQueue_->sync([] {});
}

// Turns one program frame into log lines. It copies the feeds and recorders under lock_, asks them
// for stamps, chat and captions without it, then locks again to compare with what was logged last.
// Lines for changes go before the frame line, so a reader going through the log in order knows the
// state before the frame that uses it.
void Take::handleProgramFrame(const TakeProgramFrame& frame) {
  TakeFeeds feeds;
  std::map<QString, std::shared_ptr<TakeSourceRecorder>> recorders;
  {
    std::lock_guard guard(lock_);
    if (ended_) return;
    feeds = feeds_;
    if (keepSources_) {
      // A source seen in the program becomes allowed from now on. Its id stands in as the name,
      // which sourceRecorder takes as "no name given"; try_emplace leaves a name handed to start
      // untouched.
      for (const auto& [id, serial] : frame.sources) allowed_.try_emplace(id, id);
      recorders = sources_;
    }
  }
  std::map<QString, std::array<int64_t, 2>> src;
  for (const auto& [id, serial] : frame.sources) {
    auto it = recorders.find(id);
    if (it == recorders.end()) continue;
    // A source with no stamp for this picture is left out of src rather than written with a
    // made-up value.
    if (auto stamp = it->second->stampOf(serial)) src[id] = *stamp;
  }
  // The feeds take their own locks; they are read outside ours.
  const int64_t generation = feeds.dataGeneration ? feeds.dataGeneration() : 0;
  std::optional<TakeFeeds::ChatState> chat;
  if (feeds.chat) chat = feeds.chat();
  std::optional<TakeFeeds::Captions> captions;
  if (feeds.captions) captions = feeds.captions();

  std::vector<TakeFormat::Line> lines;
  {
    std::lock_guard guard(lock_);
    // lastState_ is empty at the first frame, so a state line is written then in any case. It gets
    // index 0 and states_ becomes 1, which makes the frame's s 0; without that first line s would
    // be -1.
    if (!lastState_ || !(*lastState_ == frame.state)) {
      TakeFormat::Line l;
      l.k = QStringLiteral("state");
      l.t = frame.time;
      l.i = states_;
      l.state = frame.state;
      lines.push_back(std::move(l));
      lastState_ = frame.state;
      ++states_;
    }
    if (generation != dataGeneration_) {
      dataGeneration_ = generation;
      TakeFormat::Line l;
      l.k = QStringLiteral("data");
      l.t = frame.time;
      auto values = feeds.dataValues ? feeds.dataValues() : std::pair<QJsonObject, std::map<QString, int64_t>>{};
      l.data = std::move(values.first);
      l.arrays = std::move(values.second);
      lines.push_back(std::move(l));
    }
    // The version is a cheap first test; the ids then decide what is new. With a and b logged
    // before and b and c present now, the line carries c under chat and a under gone. If the
    // version moved but the ids did not, no line is written.
    if (chat && chat->version != chatVersion_) {
      chatVersion_ = chat->version;
      QSet<QString> current;
      std::vector<TakeFormat::Chat> fresh;
      for (const TakeFormat::Chat& c : chat->entries) {
        current.insert(c.id);
        if (!chatIDs_.contains(c.id)) fresh.push_back(c);
      }
      std::vector<QString> gone;
      for (const QString& id : std::as_const(chatIDs_))
        if (!current.contains(id)) gone.push_back(id);
      chatIDs_ = std::move(current);
      if (!fresh.empty() || !gone.empty()) {
        TakeFormat::Line l;
        l.k = QStringLiteral("chat");
        l.t = frame.time;
        if (!fresh.empty()) l.chat = std::move(fresh);
        if (!gone.empty()) l.gone = std::move(gone);
        lines.push_back(std::move(l));
      }
    }
    if (captions) {
      // Empty captions at the beginning write nothing. Once a snapshot has been logged, each
      // different one is written, including the one that clears the captions.
      const bool write = lastCap_ ? *lastCap_ != captions->snapshot : !captions->empty;
      if (write) {
        lastCap_ = captions->snapshot;
        TakeFormat::Line l;
        l.k = QStringLiteral("cap");
        l.t = frame.time;
        l.cap = captions->snapshot;
        lines.push_back(std::move(l));
      }
    }
    ++frames_;
    TakeFormat::Line l;
    l.k = QStringLiteral("frame");
    l.t = frame.time;
    // The index of the state line last written, which is this frame's state.
    l.s = states_ - 1;
    if (frame.lowPower) l.lp = true;
    if (!src.empty()) l.src = std::move(src);
    if (!frame.clips.empty()) l.clip = frame.clips;
    l.a = TakeFormat::audioArray(frame.bands);
    lines.push_back(std::move(l));
  }
  for (TakeFormat::Line& line : lines) addLine(std::move(line));
}

namespace {

// Gives the display name and the kind for an id. Anything that is neither a screen nor a guest
// counts as a camera and is shown by its id.
std::pair<QString, QString> takeSourceLabel(const QString& id) {
  if (id.startsWith(QLatin1String("screen:"))) return {localized("Ekran"), QStringLiteral("screen")};
  if (id.startsWith(QLatin1String("guest"))) return {localized("Konuk"), QStringLiteral("guest")};
  return {id, QStringLiteral("camera")};
}

}  // namespace

// Called with lock_ held. Finds the source's recorder or makes it at its first picture. Null means
// the pictures are not recorded: the take has ended, sources are not kept, or the id is not
// allowed yet. An id left out at the start can still come in later, once handleProgramFrame has
// seen it in the program.
std::shared_ptr<TakeSourceRecorder> Take::sourceRecorder(const QString& id) {
  if (auto it = sources_.find(id); it != sources_.end()) return it->second;
  if (ended_ || !keepSources_) return nullptr;
  auto allowed = allowed_.find(id);
  if (allowed == allowed_.end()) return nullptr;
  const auto [defaultName, kind] = takeSourceLabel(id);
  const QString name = allowed->second == id ? defaultName : allowed->second;
  // The running number, from 1, is the order finish sorts by; sources_ itself is sorted by id.
  auto recorder = std::make_shared<TakeSourceRecorder>(id, name, kind, static_cast<int>(sources_.size()) + 1,
                                                       folder_ + QStringLiteral("/sources"), clockStart_);
  // The take owns the recorder, so a strong pointer in the handler would form a ring and keep both
  // alive.
  std::weak_ptr<Take> weak = weak_from_this();
  recorder->setOnProblem([weak](const QString& text) {
    if (auto take = weak.lock()) take->reportProblem(text);
  });
  sources_.emplace(id, recorder);
  return recorder;
}

void Take::handleSourceFrame(const QString& id, const PixelBufferRef& picture, double time) {
  std::shared_ptr<TakeSourceRecorder> recorder;
  {
    std::lock_guard guard(lock_);
    recorder = sourceRecorder(id);
  }
  // Done after unlocking: a problem reported from within append ends in reportProblem, which takes
  // lock_.
  if (recorder) recorder->append(picture, time);
}

void Take::recordMoment(const QJsonObject& event, double time) {
  TakeFormat::Line l;
  l.k = QStringLiteral("moment");
  l.t = time;
  l.moment = event;
  addLine(std::move(l));
}

void Take::recordShow(const TakeFormat::Show& show, double time) {
  TakeFormat::Line l;
  l.k = QStringLiteral("show");
  l.t = time;
  l.show = show;
  addLine(std::move(l));
}

void Take::recordRun(const TakeFormat::Run& run, std::optional<double> time) {
  TakeFormat::Line l;
  l.k = QStringLiteral("run");
  // Without a time of its own the run is stamped with the clock's present value.
  l.t = time.value_or(MediaClock::now());
  l.run = run;
  addLine(std::move(l));
}

// Runs on the log queue, which is what guards log_, logEnd_ and logBroken_. logEnd_ is the length
// of the file up to the last batch written whole. A batch that fails is given up, not tried again,
// and the following ones carry on from logEnd_.
void Take::writeBatch(const std::vector<TakeFormat::Line>& lines) {
  if (!log_) return;
  QByteArray bytes;
  for (const TakeFormat::Line& line : lines) {
    auto text = writeFrameLine(line);
    if (!text) text = TakeFormat::encodeLine(line);
    if (!text) continue;  // a number JSON has no text for
    bytes += *text;
    bytes += '\n';
  }
  if (bytes.isEmpty()) return;
  // A batch that reached the file in part would leave half a line for the
  // next batch to continue: cut back to the last whole batch first.
  if (logBroken_) {
    // If the cut fails again this batch is dropped too, since writing it would join it to the half
    // line.
    if (!log_->resize(logEnd_) || !log_->seek(logEnd_)) {
      reportProblem(localized("Karar listesi yazılamadı."));
      return;
    }
    logBroken_ = false;
  }
  const qint64 written = logWriter_(*log_, bytes);
  if (written == bytes.size()) {
    logEnd_ += written;
    return;
  }
  // A failed write gives -1 or a short count. With 1000 bytes in the file and 150 of a 400-byte
  // batch written, the file is cut back to 1000. The flag is cleared only if that cut works;
  // otherwise the next batch tries it again.
  logBroken_ = true;
  if (log_->resize(logEnd_) && log_->seek(logEnd_)) logBroken_ = false;
  reportProblem(localized("Karar listesi yazılamadı."));
}

// Copies the manifest under lock_ and writes the file without it, so slow storage does not hold up
// incoming frames. Must be called with lock_ free.
Result<void> Take::writeManifest() {
  TakeFormat::Manifest m;
  {
    std::lock_guard guard(lock_);
    m = manifest_;
  }
  return writeJsonFile(folder_ + QStringLiteral("/take.json"), m.toJson());
}

// Ends the take and returns before the files are closed; the completion runs from finish. Only the
// first call has an effect: a later one returns at once, and its completion is not called.
void Take::stop(double encoderClockStart, Completion completion) {
  {
    std::lock_guard guard(lock_);
    if (ended_) return;
    ended_ = true;
  }
  std::vector<std::shared_ptr<TakeSourceRecorder>> sources;
  {
    std::lock_guard guard(lock_);
    // With ended_ set, sourceRecorder makes no new recorders, so this list is complete and matches
    // the count below.
    for (const auto& [id, recorder] : sources_) sources.push_back(recorder);
  }
  // The taps come off before the audio recorders are told to finish.
  for (AudioInput* input : audioInputs_) input->setTakeRecorder({});
  auto self = shared_from_this();
  // The files close side by side; the last to finish writes the manifest.
  auto remaining = std::make_shared<std::atomic<int>>(2 + static_cast<int>(sources.size() + audio_.size()));
  auto leave = [self, remaining, encoderClockStart, completion, sources] {
    if (remaining->fetch_sub(1) == 1) self->finish(encoderClockStart, sources, completion);
  };
  for (const auto& recorder : sources) recorder->finish(leave);
  for (const auto& recorder : audio_) recorder->finish(leave);
  program_->finish([leave](const Result<void>&) { leave(); });
  // Queued before the closing job, so the last lines reach the file while it is still open.
  flushPending();
  logQueue_->async([self, leave] {
    if (self->log_) {
      self->log_->flush();
      self->log_->close();
      self->log_.reset();
    }
    leave();
  });
}

// Runs once, on whichever thread calls leave last, when the recorders' segments and first times
// are settled. Completes the manifest, writes it over the first one and reports the outcome.
void Take::finish(double encoderClockStart, const std::vector<std::shared_ptr<TakeSourceRecorder>>& recorders,
                  const Completion& completion) {
  auto ordered = recorders;
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a->order() < b->order(); });
  std::vector<TakeFormat::Manifest::Source> sources;
  for (const auto& r : ordered) sources.push_back({r->id(), r->name(), r->kind(), r->segments()});
  int64_t frames = 0;
  {
    std::lock_guard guard(lock_);
    manifest_.clockEnd = MediaClock::now();
    // The frames the program file holds, not the log's lines: the log holds
    // every frame the program showed, and an encoder that cannot keep up on
    // a busy machine skips some of them.
    manifest_.frames = program_->videoFrames();
    // A take whose program file holds no picture names no program file in its manifest, even if
    // frames were logged.
    manifest_.empty = manifest_.frames == 0;
    if (manifest_.empty)
      manifest_.program.reset();
    else
      manifest_.program = TakeFormat::Manifest::Program{QStringLiteral("program.mp4"), encoderClockStart,
                                                        program_->firstPTS()};
    manifest_.sources = std::move(sources);
    // Pairs recorders and entries by position, as addAudio added them; the double bound keeps the
    // index inside both lists.
    for (size_t n = 0; n < audio_.size() && n < manifest_.audio.size(); ++n)
      manifest_.audio[n].clockStart = audio_[n]->firstClock();
    manifest_.finished = true;
    frames = manifest_.frames;
  }
  const QString name = QFileInfo(folder_).fileName();
  // Outside the block above because writeManifest takes lock_ itself.
  if (auto written = writeManifest(); !written) {
    // The first manifest says the take was never finished; the owner must
    // not keep the folder as a finished take.
    logLine(QStringLiteral("[kayıt] take.json yazılamadı: ") + name + QStringLiteral(" · ") +
            written.failure().detail);
    const QString text = localized("Kaydın bilgi dosyası yazılamadı.");
    reportProblem(text);
    // The completion gets the failure even when reportProblem stays silent because an earlier
    // problem was already reported.
    if (completion) completion(makeFailure(text, QStringLiteral("io"), written.failure().detail));
    return;
  }
  logLine(QStringLiteral("[kayıt] bitti: %1 · %2 kare, %3 kaynak, %4 ses").arg(name).arg(frames).arg(ordered.size()).arg(audio_.size()));
  if (completion) completion(folder_);
}

// Passes on the first problem of the take and drops the rest, so a full disk does not raise a
// message with every batch. The handler is copied and called after unlocking, which lets it call
// back into the take.
void Take::reportProblem(const QString& text) {
  ProblemHandler handler;
  {
    std::lock_guard guard(lock_);
    if (reported_) return;
    reported_ = true;
    handler = onProblem_;
  }
  logLine(QStringLiteral("[kayıt] sorun: ") + text);
  if (handler) handler(text);
}

}  // namespace pellavo
