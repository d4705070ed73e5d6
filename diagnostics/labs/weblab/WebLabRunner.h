#pragma once
// One run of the web layer lab: the page host and the view under test, the
// lab window it is moved through, the page's frame counter and the report.
// Everything runs on the main thread in straight-line steps that keep its
// events flowing (the page's messages are counted while a step waits); only
// the process-load probe runs beside it.

#include "diagnostics/labs/weblab/FrameMarker.h"
#include "diagnostics/labs/weblab/LabReport.h"
#include "diagnostics/labs/weblab/PageMessages.h"

#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QImage;
class QWebEngineView;
class QWidget;

namespace pellavo::WebLayerLab {

class PageHost;

class Runner {
 public:
  Runner(QString page, QString out, std::function<void(const QString&)> print = {});
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // The view under test inside the (not yet shown) lab window.
  QWebEngineView* makeWebView();
  // Frame messages a second over `seconds`.
  double measure(double seconds);
  void say(const QString& line) { report.say(line); }

  // The whole sequence, then "sonuc.txt" in `out`.
  void run();
  // The child's part: the off-screen window with the engine's occlusion
  // handling off ("2c" and its probes).
  void runOcclusionOff();
  void holdWebKit(double seconds);
  void nativeTest(bool withLoad, double seconds);

  // Three seconds of snapshots of the view.
  void snapshotTest(const QString& label);
  // `seconds` of window captures at up to 30 a second.
  void captureTest(const QString& label, bool withLoad, double seconds);

  const QString page;
  const QString out;
  Frames frames;
  QPointer<QWebEngineView> web;
  QPointer<QWidget> window;
  LabReport report;
  int captured = 0;
  std::vector<double> capturedLatency;
  bool capturedAlpha = false;
  QSet<int> capturedIDs;

 private:
  void waitReady(int polls);
  void showWindowAt(QPoint topLeft);
  QString visible() const;
  bool windowOnScreen() const;
  void countFrame(const QImage& frame, double now);
  void occlusionStep();
  void endWeb();

  std::unique_ptr<PageHost> host_;
};

}  // namespace pellavo::WebLayerLab
