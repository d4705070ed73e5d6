#pragma once
// One recording into one take folder: the program movie, the manifest and the
// decision list from which the editor re-renders every program frame.
//
// The take renders nothing; it listens. Program frames, hook events and the
// neighbouring feeds become lines, which are batched under a short lock and
// written on the "take-log" queue, one file write per batch.

#include "output/recorder/LiveRecorder.h"
#include "output/takes/TakeFormat.h"
#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QFile;

namespace pellavo {

class SerialQueue;
class TakeSourceRecorder;
class TakeAudioRecorder;
class AudioInput;

// An audio input a take records into a file of its own.
struct TakeAudioSource {
  QString id;
  QString name;
  QString kind;
  AudioInput* input = nullptr;  // kept alive by its owner until the take stops
};

// What a program frame tells the take. The frame engine fills it on its own
// queue: the state already captured, and the serial of each source picture
// the frame used.
struct TakeProgramFrame {
  double time = 0;
  TakeFormat::State state;
  bool lowPower = false;
  TakeFormat::Bands bands;
  std::map<QString, uint64_t> sources;
  std::map<QString, double> clips;  // the videos' times in their files, by path
};

// The neighbouring feeds a take reads for every program frame, and the
// moment configuration it reads at start. A feed that is not set writes no
// lines, except live data, whose absent source counts as generation 0 with no
// values.
struct TakeFeeds {
  std::function<std::optional<QJsonObject>()> momentsConfig;
  std::function<int64_t()> dataGeneration;
  std::function<std::pair<QJsonObject, std::map<QString, int64_t>>()> dataValues;
  struct ChatState {
    int64_t version = 0;
    std::vector<TakeFormat::Chat> entries;  // in feed order
  };
  std::function<ChatState()> chat;
  struct Captions {
    QJsonObject snapshot;
    bool empty = true;  // no segments and no live text
  };
  std::function<Captions()> captions;
};

class Take : public std::enable_shared_from_this<Take> {
 public:
  using ProblemHandler = std::function<void(const QString& text)>;
  // Receives the folder once every file is closed and the final manifest is
  // written, or the failure that kept the manifest from being written.
  using Completion = std::function<void(const Result<QString>& folder)>;
  // Writes one batch; the test seam for a disk that takes only part of it.
  using LogWriter = std::function<qint64(QFile& file, const QByteArray& bytes)>;

  static constexpr int kBatchLines = 16;
  static constexpr double kBatchSeconds = 0.5;

  // None when the folders cannot be created.
  static std::shared_ptr<Take> init(const QString& folder, const QString& title, bool live,
                                    std::array<int64_t, 2> output, bool keepSources);
  ~Take();
  Take(const Take&) = delete;
  Take& operator=(const Take&) = delete;

  // The hand-built text of a plain "frame" line; none for any other line (a
  // frame with videos' times among them), which goes to the general encoder,
  // and for a number JSON cannot write.
  static std::optional<QByteArray> writeFrameLine(const TakeFormat::Line& line);

  void setOnProblem(ProblemHandler handler);
  void setFeeds(TakeFeeds feeds);
  void setLogWriter(LogWriter writer);

  LiveRecorder& program() { return *program_; }
  const QString& folder() const { return folder_; }
  double clockStart() const { return clockStart_; }
  bool keepSources() const { return keepSources_; }
  TakeFormat::Manifest manifest() const;

  // `allowed` maps the source identifiers that may be recorded separately to
  // display names (a name equal to the identifier stands for none).
  // `audio` lists the inputs recorded apart when the take keeps its sources.
  void start(std::map<QString, QString> allowed, const std::vector<TakeAudioSource>& audio = {});
  // One more audio file whose blocks the caller feeds itself.
  std::shared_ptr<TakeAudioRecorder> addLabAudio(const QString& name);
  void handleProgramFrame(const TakeProgramFrame& frame);
  // The frame store's source tap: every picture a source delivers, with its
  // media-clock time, on the thread that delivered it.
  void handleSourceFrame(const QString& id, const PixelBufferRef& picture, double time);

  // Recording hooks of the moment engine, page view, overlay and interactions.
  void recordMoment(const QJsonObject& event, double time);
  void recordShow(const TakeFormat::Show& show, double time);
  void recordRun(const TakeFormat::Run& run, std::optional<double> time);

  // Ends the take. A second call does nothing and never calls its completion.
  void stop(double encoderClockStart, Completion completion);

  // Tells the owner the first problem of the take; later ones are dropped.
  void reportProblem(const QString& text);
  // Writes the log lines still waiting for their batch and returns once they
  // are in the file, for readers of a running take's log.
  void flushLog();

 private:
  Take(QString folder, bool keepSources);

  std::shared_ptr<TakeSourceRecorder> sourceRecorder(const QString& id);
  std::shared_ptr<TakeAudioRecorder> addAudio(const QString& id, const QString& name, const QString& kind);
  void addLine(TakeFormat::Line line);
  std::optional<std::vector<TakeFormat::Line>> enqueueLine(TakeFormat::Line line);
  void flushPending();
  void writeBatch(const std::vector<TakeFormat::Line>& lines);
  Result<void> writeManifest();
  void finish(double encoderClockStart, const std::vector<std::shared_ptr<TakeSourceRecorder>>& sources,
              const Completion& completion);

  const QString folder_;
  const bool keepSources_;
  double clockStart_ = 0;
  std::unique_ptr<LiveRecorder> program_;
  std::unique_ptr<SerialQueue> logQueue_;

  // Guarded by lock_.
  mutable std::mutex lock_;
  TakeFormat::Manifest manifest_;
  ProblemHandler onProblem_;
  TakeFeeds feeds_;
  std::map<QString, QString> allowed_;
  std::map<QString, std::shared_ptr<TakeSourceRecorder>> sources_;
  // Changed only before the take stops, read after.
  std::vector<std::shared_ptr<TakeAudioRecorder>> audio_;
  std::vector<AudioInput*> audioInputs_;
  std::vector<TakeFormat::Line> pendingLines_;
  double pendingSince_ = 0;
  std::optional<TakeFormat::State> lastState_;
  int64_t states_ = 0;
  int64_t dataGeneration_ = -1;
  int64_t chatVersion_ = -1;
  QSet<QString> chatIDs_;
  std::optional<QJsonObject> lastCap_;
  int64_t frames_ = 0;
  bool ended_ = false;
  bool reported_ = false;

  // Used only on the log queue.
  std::unique_ptr<QFile> log_;
  LogWriter logWriter_;
  qint64 logEnd_ = 0;      // end of the last batch that reached the file whole
  bool logBroken_ = false;  // a batch reached it in part; cut back before the next
};

}  // namespace pellavo
