#pragma once
// A take folder read back: the manifest, the logged states and events, and
// per program frame its time, state and full line. Long takes hold hundreds of
// thousands of frame lines, so the log is read once, split without copies,
// scanned in parallel parts with a hand-written scanner for frame lines, and
// the full frame lines are decoded in a second pass that may run behind.

#include "output/takes/TakeFormat.h"
#include "support/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace pellavo {

class SeekableSource;

class TakeReader {
 public:
  struct Timed {
    double t = 0;
    TakeFormat::Show show;
  };

  // Fails when take.json does not decode, is of a newer format, or the log
  // cannot be read. With `backgroundFrames` the frame pass runs on a thread
  // of its own; waitForFrames() blocks until it is done.
  static Result<std::unique_ptr<TakeReader>> open(const QString& folder, bool backgroundFrames);
  // True when the folder's take.json reads and says the take ended before a
  // picture reached its program file. Such a take keeps its decision list
  // and sources, but the studio never offers it as a recording to edit.
  static bool isEmptyTake(const QString& folder);
  ~TakeReader();
  TakeReader(const TakeReader&) = delete;
  TakeReader& operator=(const TakeReader&) = delete;

  // The frame scanner: t and s of a "frame" line, none for any other line.
  struct FrameStamp {
    double t = 0;
    int64_t s = -1;
  };
  static std::optional<FrameStamp> quickFrameLine(std::string_view line);
  // Parts a log of `lines` lines is scanned in, for `processors` processors.
  static int partCount(size_t lines, int processors);
  // Processors this process may run on.
  static int availableProcessors();

  const QString& folder() const { return folder_; }
  const TakeFormat::Manifest& manifest() const { return manifest_; }
  const std::vector<TakeFormat::State>& states() const { return states_; }
  const std::vector<QJsonObject>& moments() const { return moments_; }
  const std::vector<Timed>& shows() const { return shows_; }
  const std::vector<TakeFormat::Chat>& chats() const { return chats_; }
  const std::map<QString, double>& chatGone() const { return chatGone_; }
  const std::vector<std::pair<double, QJsonObject>>& captions() const { return captions_; }
  const std::vector<std::pair<double, TakeFormat::Run>>& runs() const { return runs_; }
  const std::optional<QJsonObject>& config() const { return config_; }
  const std::vector<TakeFormat::Line>& data() const { return data_; }
  const std::vector<double>& frameTimes() const { return frameTimes_; }
  const std::vector<int64_t>& frameStates() const { return frameStates_; }
  int parts() const { return parts_; }

  // The full frame lines, parallel to frameTimes().
  const std::vector<TakeFormat::Line>& waitForFrames() const;

  // The path of a segment file of the manifest, inside the take's sources
  // folder; none for a name that would leave it.
  std::optional<QString> segmentPath(const QString& sourceId, int64_t segment) const;
  // A new forward-only stream of one segment of one recorded source.
  Result<std::unique_ptr<SeekableSource>> openStream(const QString& sourceId, int64_t segment) const;

 private:
  TakeReader() = default;
  void scan();
  void loadFrames();

  QString folder_;
  TakeFormat::Manifest manifest_;
  QByteArray text_;
  std::vector<std::string_view> lines_;
  std::vector<size_t> frameRows_;
  int parts_ = 1;

  std::vector<TakeFormat::State> states_;
  std::vector<QJsonObject> moments_;
  std::vector<Timed> shows_;
  std::vector<TakeFormat::Chat> chats_;
  std::map<QString, double> chatGone_;
  std::vector<std::pair<double, QJsonObject>> captions_;
  std::vector<std::pair<double, TakeFormat::Run>> runs_;
  std::optional<QJsonObject> config_;
  std::vector<TakeFormat::Line> data_;
  std::vector<double> frameTimes_;
  std::vector<int64_t> frameStates_;

  mutable std::mutex framesLock_;
  mutable std::condition_variable framesCond_;
  bool framesLoaded_ = false;
  std::vector<TakeFormat::Line> loadedFrames_;
  std::thread framesThread_;
};

}  // namespace pellavo
