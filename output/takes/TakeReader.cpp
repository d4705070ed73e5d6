/*
 * Reads a take folder back in two passes over one in-memory copy of its log. open() decodes the
 * manifest and loads the log text, then scan() splits that text into views, files the event lines
 * by kind and takes only time and state from frame lines. loadFrames() decodes the same frame rows
 * in full, on the calling thread or on a thread of its own, and waitForFrames() blocks until that
 * result is published. The views in lines_ point into text_, so text_ must stay unchanged once
 * scan() has run. Segment paths and streams depend on the manifest alone and do not wait for
 * either pass.
 */
#include "output/takes/TakeReader.h"

#include "output/takes/SeekableSource.h"
#include "platform/MediaClock.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QFile>
#include <QJsonDocument>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace pellavo {
namespace {

constexpr size_t kLinesPerPart = 2000;
constexpr double kSlowSeconds = 0.150;

std::optional<TakeFormat::Line> decodeLine(std::string_view bytes) {
  QJsonParseError error;
  // fromRawData wraps the view without copying it, so the bytes must stay valid until the parse
  // returns.
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return TakeFormat::Line::fromJson(doc.object());
}

// Longest run of number characters after optional spaces; strtod on it.
bool scanNumber(std::string_view line, size_t& at, double& out) {
  while (at < line.size() && line[at] == ' ') ++at;
  const size_t from = at;
  while (at < line.size()) {
    const char c = line[at];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E') ++at;
    else break;
  }
  if (at == from) return false;
  // strtod needs a terminated string and a view has no terminator, hence the copy.
  const std::string run(line.substr(from, at - from));
  char* end = nullptr;
  out = std::strtod(run.c_str(), &end);
  // Only the start of the run has to be a number: "1-2" gives 1, while a lone "-" fails. In both
  // cases `at` is already past the run.
  return end != run.c_str();
}

// Runs `work(i)` for i in [0, n) on n threads and waits for all.
template <class F>
void concurrently(int n, F work) {
  if (n <= 1) {
    work(0);
    return;
  }
  // The calling thread does part 0 itself, so n parts start n - 1 threads. The threads hold `work`
  // by reference, which holds up because all are joined before this returns.
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(n - 1));
  for (int i = 1; i < n; ++i) threads.emplace_back([&work, i] { work(i); });
  work(0);
  for (auto& t : threads) t.join();
}

}  // namespace

// Walks the line once, tracking bracket depth, and looks only at one-letter keys of the outermost
// object. {"k":"frame","t":1.5,"s":3} gives t 1.5 and s 3. A line that gets no stamp here is
// handed to the full JSON decoder by scan().
std::optional<TakeReader::FrameStamp> TakeReader::quickFrameLine(std::string_view line) {
  int depth = 0;
  bool isFrame = false, hasT = false, hasS = false;
  FrameStamp stamp;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '{' || c == '[') {
      ++depth;
      ++i;
    } else if (c == '}' || c == ']') {
      --depth;
      ++i;
    } else if (c == '"') {
      // A backslash is skipped together with the character after it, so an escaped quote does not
      // end the string. Brackets inside strings are passed over here and never reach the depth
      // count.
      const size_t open = i++;
      while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
      if (i >= line.size()) break;
      const std::string_view key = line.substr(open + 1, i - open - 1);
      ++i;
      // Keys of nested objects are ignored; a "t" inside an inner object must not replace the
      // frame's own time.
      if (depth != 1) continue;
      size_t j = i;
      while (j < line.size() && line[j] == ' ') ++j;
      if (j >= line.size() || line[j] != ':') continue;  // a string value
      ++j;
      if (key.size() != 1) {
        i = j;
        continue;
      }
      if (key == "k") {
        while (j < line.size() && line[j] == ' ') ++j;
        // j is at most line.size(), so substr cannot throw, and a shorter remainder just compares
        // unequal.
        if (line.substr(j, 7) != "\"frame\"") return std::nullopt;
        isFrame = true;
        i = j + 7;
      } else if (key == "t" || key == "s") {
        double value = 0;
        if (scanNumber(line, j, value)) {
          if (key == "t") {
            stamp.t = value;
            hasT = true;
          } else {
            // Converting a double outside the integer's range is undefined, so the size is checked
            // first. 3.0 becomes 3; 1e9 or more, or a non-finite value, becomes -1.
            stamp.s = std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<int64_t>(value) : -1;
            hasS = true;
          }
        }
        i = j;
      } else {
        i = j;
      }
    } else {
      ++i;
    }
  }
  // A line cut short by an interrupted take never closes its object.
  if (isFrame && hasT && hasS && depth == 0) return stamp;
  return std::nullopt;
}

int TakeReader::partCount(size_t lines, int processors) {
  // Whole parts only, capped by the processors: 3999 lines give 1 part, 10000 lines give 5 on
  // eight processors and 4 on four. The result is never below 1, so callers can divide by it.
  const size_t p = std::min(lines / kLinesPerPart, static_cast<size_t>(std::max(1, processors)));
  return p < 2 ? 1 : static_cast<int>(p);
}

int TakeReader::availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts just the processors this process is allowed to use, which can be
  // fewer than the machine has.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// The frame thread works on this object through a raw pointer, and destroying a joinable
// std::thread would terminate the program.
TakeReader::~TakeReader() {
  if (framesThread_.joinable()) framesThread_.join();
}

Result<std::unique_ptr<TakeReader>> TakeReader::open(const QString& folder, bool backgroundFrames) {
  auto manifestJson = readJsonFile(folder + QStringLiteral("/take.json"));
  if (!manifestJson) return manifestJson.failure();
  auto manifest = TakeFormat::Manifest::fromJson(*manifestJson);
  if (!manifest) return manifest.failure();
  QFile log(folder + QStringLiteral("/log.jsonl"));
  if (!log.open(QIODevice::ReadOnly))
    return makeFailure(localized("Kaydın karar listesi okunamadı."), QStringLiteral("io"), log.errorString());

  std::unique_ptr<TakeReader> reader(new TakeReader());
  reader->folder_ = folder;
  reader->manifest_ = std::move(manifest).value();
  const double started = MediaClock::now();
  reader->text_ = log.readAll();
  reader->scan();
  const double took = MediaClock::now() - started;
  if (took > kSlowSeconds)
    logLine(QStringLiteral("[kayıt] karar listesi tarandı: %1 satır, %2 ms (%3 parça)")
                .arg(reader->lines_.size())
                .arg(took * 1000, 0, 'f', 0)
                .arg(reader->parts_));
  // Started only after scan() has finished, because the frame pass reads lines_, frameRows_ and
  // parts_ without a lock. The raw pointer stays good when the unique_ptr is moved, as the reader
  // itself does not move.
  if (backgroundFrames) reader->framesThread_ = std::thread([r = reader.get()] { r->loadFrames(); });
  else reader->loadFrames();
  return reader;
}

bool TakeReader::isEmptyTake(const QString& folder) {
  const auto json = readJsonFile(folder + QStringLiteral("/take.json"));
  if (!json) return false;
  const auto manifest = TakeFormat::Manifest::fromJson(*json);
  return manifest && manifest->empty;
}

void TakeReader::scan() {
  const std::string_view all(text_.constData(), static_cast<size_t>(text_.size()));
  for (size_t from = 0; from < all.size();) {
    size_t end = all.find('\n', from);
    if (end == std::string_view::npos) end = all.size();
    // Blank lines are dropped, and a last line without a newline is still taken.
    if (end > from) lines_.push_back(all.substr(from, end - from));
    from = end + 1;
  }
  const size_t n = lines_.size();
  parts_ = partCount(n, availableProcessors());
  struct Part {
    std::vector<double> times;
    std::vector<int64_t> states;
    std::vector<size_t> rows;
    std::vector<TakeFormat::Line> other;
  };
  std::vector<Part> parts(static_cast<size_t>(parts_));
  concurrently(parts_, [&](int i) {
    Part& part = parts[static_cast<size_t>(i)];
    // Neighbouring parts share their boundary, so no row is lost or read twice: 10001 lines in 5
    // parts start at 0, 2000, 4000, 6000 and 8000, and the last ends at 10001.
    const size_t from = static_cast<size_t>(i) * n / parts_;
    const size_t to = static_cast<size_t>(i + 1) * n / parts_;
    part.times.reserve(to - from);
    part.states.reserve(to - from);
    part.rows.reserve(to - from);
    for (size_t row = from; row < to; ++row) {
      if (auto stamp = quickFrameLine(lines_[row])) {
        part.times.push_back(stamp->t);
        part.states.push_back(stamp->s);
        part.rows.push_back(row);
      } else if (auto line = decodeLine(lines_[row])) {
        part.other.push_back(std::move(*line));
      }
    }
  });
  frameRows_.reserve(n);
  // Merging in part order restores log order and keeps frameTimes_, frameStates_ and frameRows_
  // parallel.
  for (Part& part : parts) {
    frameTimes_.insert(frameTimes_.end(), part.times.begin(), part.times.end());
    frameStates_.insert(frameStates_.end(), part.states.begin(), part.states.end());
    frameRows_.insert(frameRows_.end(), part.rows.begin(), part.rows.end());
    for (TakeFormat::Line& l : part.other) {
      if (l.k == QLatin1String("state")) {
        if (l.state) states_.push_back(std::move(*l.state));
      } else if (l.k == QLatin1String("moment")) {
        if (l.moment) moments_.push_back(std::move(*l.moment));
      } else if (l.k == QLatin1String("moments")) {
        // The last such line in the log replaces earlier ones.
        config_ = l.moments;
      } else if (l.k == QLatin1String("data")) {
        data_.push_back(std::move(l));
      } else if (l.k == QLatin1String("show")) {
        if (l.t && l.show) shows_.push_back({*l.t, std::move(*l.show)});
      } else if (l.k == QLatin1String("chat")) {
        if (l.chat) chats_.insert(chats_.end(), l.chat->begin(), l.chat->end());
        if (l.t && l.gone) {
          for (const QString& id : *l.gone) {
            // The earliest removal counts: an id gone at 12 and again at 8 keeps 8.
            auto [it, fresh] = chatGone_.try_emplace(id, *l.t);
            if (!fresh) it->second = std::min(it->second, *l.t);
          }
        }
      } else if (l.k == QLatin1String("cap")) {
        if (l.t && l.cap) captions_.emplace_back(*l.t, std::move(*l.cap));
      } else if (l.k == QLatin1String("run")) {
        if (l.t && l.run) runs_.emplace_back(*l.t, std::move(*l.run));
      }
    }
  }
  // Stable sorts keep log order among equal times. A moment without a numeric "time" sorts as 0.
  std::stable_sort(moments_.begin(), moments_.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value(QLatin1String("time")).toDouble() < b.value(QLatin1String("time")).toDouble();
  });
  std::stable_sort(shows_.begin(), shows_.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  std::stable_sort(captions_.begin(), captions_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(runs_.begin(), runs_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(chats_.begin(), chats_.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
}

void TakeReader::loadFrames() {
  const double started = MediaClock::now();
  const size_t rows = frameRows_.size();
  std::vector<TakeFormat::Line> frames(rows);
  concurrently(parts_, [&](int i) {
    const size_t from = static_cast<size_t>(i) * rows / parts_;
    const size_t to = static_cast<size_t>(i + 1) * rows / parts_;
    for (size_t j = from; j < to; ++j) {
      // Each row fills its own slot even when decoding fails, so index j means the same frame here
      // and in frameTimes_. Threads write separate slots and need no lock.
      if (auto line = decodeLine(lines_[frameRows_[j]])) {
        frames[j] = std::move(*line);
      } else {
        // The scanner found t and s; the rest of the line is lost.
        frames[j].k = QStringLiteral("frame");
        frames[j].t = frameTimes_[j];
        frames[j].s = frameStates_[j];
      }
    }
  });
  {
    // The flag changes under the lock so that a waiter cannot check it and then miss the wake-up.
    std::lock_guard guard(framesLock_);
    loadedFrames_ = std::move(frames);
    framesLoaded_ = true;
  }
  framesCond_.notify_all();
  const double took = MediaClock::now() - started;
  if (took > kSlowSeconds)
    logLine(QStringLiteral("[kayıt] kareler okundu: %1 kare, %2 ms").arg(rows).arg(took * 1000, 0, 'f', 0));
}

const std::vector<TakeFormat::Line>& TakeReader::waitForFrames() const {
  std::unique_lock guard(framesLock_);
  framesCond_.wait(guard, [this] { return framesLoaded_; });
  // The reference outlives the lock because loadedFrames_ is filled once and not written again.
  return loadedFrames_;
}

std::optional<QString> TakeReader::segmentPath(const QString& sourceId, int64_t segment) const {
  for (const auto& source : manifest_.sources) {
    if (source.id != sourceId) continue;
    if (segment < 0 || segment >= static_cast<int64_t>(source.segments.size())) return std::nullopt;
    return TakeFormat::sourceFilePath(folder_, source.segments[static_cast<size_t>(segment)].file);
  }
  return std::nullopt;
}

Result<std::unique_ptr<SeekableSource>> TakeReader::openStream(const QString& sourceId, int64_t segment) const {
  const auto path = segmentPath(sourceId, segment);
  if (!path)
    return makeFailure(localized("Kaynak kaydı okunamadı."), QStringLiteral("take"),
                       QStringLiteral("no segment %1 of %2 inside the take").arg(segment).arg(sourceId));
  for (const auto& source : manifest_.sources) {
    if (source.id != sourceId) continue;
    // In range, since segmentPath() has already checked this index against the first source with
    // this id.
    const auto& record = source.segments[static_cast<size_t>(segment)];
    return SeekableSource::open(*path, record.colors, record.start);
  }
  return makeFailure(localized("Kaynak kaydı okunamadı."), QStringLiteral("take"), sourceId);
}

}  // namespace pellavo
