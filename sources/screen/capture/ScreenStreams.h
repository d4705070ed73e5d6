#pragma once
// The running captures of the screen sources: `sync` starts every wanted
// source that does not run and stops those no longer wanted. Each capture is
// a `ScreenStream` whose `ScreenOutput` reads up to 30 pictures a second on
// its own serial queue "screen-capture" and hands them to the secret guard;
// a picture the back-end reports unchanged (or, where it cannot tell, one
// equal to the one before) only re-stamps the stored one. Main
// thread only, apart from the outputs' queues.

#include "support/UnsetNames.h"
#include "platform/picture/PixelBuffer.h"
#include "sources/screen/capture/CapturePlan.h"
#include "sources/screen/capture/ScreenCapture.h"
#include "sources/screen/capture/ScreenSource.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace pellavo {
class SerialQueue;
}

namespace pellavo::screen {

class ScreenSources;

// Receives one capture's pictures on its own queue.
class ScreenOutput {
 public:
  ScreenOutput(QString id, std::shared_ptr<ScreenCapture> capture,
               std::function<void(const QString&, PixelBufferRef)> submit, std::function<void(const QString&)> touch);
  ~ScreenOutput();
  const QString id;
  // Starts reading pictures of `plan` at 30 a second; `stop` ends it and waits.
  void start(const CapturePlan& plan, bool cursor);
  void setPlan(const CapturePlan& plan, bool cursor);
  void stop();
  // One reading: submits a changed picture, touches an unchanged one.
  void handle();

 private:
  std::shared_ptr<ScreenCapture> capture_;
  std::function<void(const QString&, PixelBufferRef)> submit_;
  std::function<void(const QString&)> touch_;
  std::unique_ptr<SerialQueue> q_;
  std::mutex lock_;
  CapturePlan plan_;
  bool cursor_ = true;
  uint64_t timer_ = 0;
  PixelBufferRef last_;  // only where the back-end cannot tell what changed
  bool delivered_ = false;
};

struct ScreenStream {
  QString id;
  ScreenSource source;
  CapturePlan plan;
  bool cursor = true;
  std::unique_ptr<ScreenOutput> output;
};

class ScreenStreams : public QObject {
  Q_OBJECT
 public:
  struct Services {
    std::shared_ptr<ScreenCapture> capture;
    ScreenSources* sources = nullptr;
    QString ownBundleID = QStringLiteral("pellavo");
    // The secret guard's record for a source (display and window), before its capture starts.
    std::function<void(const QString&, std::optional<uint32_t>, std::optional<uint32_t>)> attach;
    std::function<void(const QString&, PixelBufferRef)> submit;
    std::function<void(const QString&)> touch;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"capture", bool(capture)},
                         {"sources", bool(sources)},
                         {"attach", bool(attach)},
                         {"submit", bool(submit)},
                         {"touch", bool(touch)}});
    }
  };
  explicit ScreenStreams(Services services, QObject* parent = nullptr);
  const Services& services() const { return services_; }
  ~ScreenStreams() override;

  void sync(const QSet<QString>& wanted);
  // Asynchronous: the desktop is asked off the main thread; the capture runs
  // once the answer is back on the main thread.
  void start(const ScreenSource& source);
  void stop(const QString& id);
  // Display captures and captures of the studio itself, after includeSelf changed.
  void restartForIncludeSelf();

  // One pass of the tracker (every 0.5 s while captures run): window
  // captures follow their window's size, the pointer is drawn only while the
  // captured program is in front, and a program capture whose window went
  // away starts anew on the program's main window.
  void track();
  bool tracking() const { return tracker_ != nullptr; }
  // Whether the pointer belongs in a source's pictures.
  bool isFrontmost(const ScreenSource& source) const;

  bool running(const QString& id) const { return streams_.count(id) > 0; }
  bool startPending(const QString& id) const { return starting_.contains(id); }
  const ScreenStream* stream(const QString& id) const;
  // Where on the desktop the running captures look now (points): each shared
  // window's frame and each shared display's bounds. The studio's own windows
  // show black in them, so its floating windows keep out of these.
  std::vector<QRectF> capturedAreas() const;

 signals:
  void started(const QString& id);

 private:
  void finishStart(const ScreenSource& source, std::optional<ShareableContent> content, const QString& error);
  void launch(const ScreenSource& source, const CapturePlan& plan);

  Services services_;
  std::map<QString, ScreenStream> streams_;
  QSet<QString> starting_;
  std::unique_ptr<SerialQueue> ask_;
  std::shared_ptr<bool> alive_;
  std::unique_ptr<QTimer> tracker_;
};

}  // namespace pellavo::screen
