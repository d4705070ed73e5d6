#pragma once
// An edit written to an MP4 file: the picture drawn frame by frame by the
// editor's frame renderer (the same one the viewer uses, stepping recorded
// runs exactly), the sound mixed down from the edit's composition, encoded as
// H.264 or HEVC and AAC. The file is written beside the target under a temporary name
// and put in its place only when it is whole: a failed or cancelled export
// leaves an earlier file at the target as it was.

#include "editor/document/EditorSnapshot.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pellavo {

class EditorDocument;
class TakeReader;

struct ExportJob {
  enum class Codec { h264, hevc };
  // "H.264", "HEVC".
  static QString codecName(Codec codec);

  // `reader` may be none (a project of imported media) and must outlive the run.
  ExportJob(const TakeReader* reader, std::shared_ptr<const EditorSnapshot> snap, QString path, QSize size, Codec codec,
            double fps);

  const TakeReader* reader = nullptr;
  std::shared_ptr<const EditorSnapshot> snap;
  QString path;
  QSize size;
  Codec codec = Codec::h264;
  double fps = 30;
  // Set before the run; called on the run's thread every 15 frames with the fraction done.
  std::function<void(double)> onProgress;

  void cancel();
  bool isCancelled();

 private:
  std::mutex lock_;
  bool cancelled_ = false;
};

class EditorExport : public QObject {
  Q_OBJECT
 public:
  // ok, and the text to show when not.
  using Completion = std::function<void(bool ok, const std::optional<QString>& message)>;

  // The whole export on the caller's thread; the completion is called once.
  static void run(ExportJob& job, const Completion& completion);
  // Average video rate in bits per second for a size and frame rate.
  static int64_t bitRate(ExportJob::Codec codec, QSize size, double fps);

  explicit EditorExport(QObject* parent = nullptr);
  ~EditorExport() override;

  // Exports the document's edit at the time of the call on a thread of its
  // own; nothing when an export is running already. The outcome arrives in
  // the fields below, announced by `changed`.
  void start(EditorDocument& document, const QString& path, ExportJob::Codec codec, QSize size);
  void cancel();

  bool running() const { return running_; }
  double progress() const { return progress_; }
  const std::optional<QString>& finished() const { return finished_; }
  const std::optional<QString>& failure() const { return failure_; }

 signals:
  void changed();

 private:
  void end(bool ok, const std::optional<QString>& message, const QString& path);

  bool running_ = false;
  double progress_ = 0;
  std::optional<QString> finished_;
  std::optional<QString> failure_;
  std::shared_ptr<ExportJob> job_;
  std::unique_ptr<TakeReader> reader_;
  std::thread worker_;
};

}  // namespace pellavo
