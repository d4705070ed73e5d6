#include "app/wiring/QuitWiring.h"

#include "app/engine/StudioModels.h"
#include "engine/recording/RecordCenter.h"
#include "live/golive/LiveCenter.h"
#include "live/window/WindowTexts.h"
#include "studio/widgets/InWindowSheet.h"
#include "support/Localized.h"
#include "support/QuitSequence.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>
#include <QSessionManager>
#include <QWindow>

#include <memory>

namespace pellavo {
namespace {

bool broadcastRunning(const LiveCenter& live) {
  const LivePhase& phase = live.broadcast().phase();
  return phase.isLive() || phase.isStarting();
}

// A window that keeps the application running when the others close, as
// the application's own last-window rule counts them.
bool keepsRunning(const QWidget* w) {
  if (!w->isWindow() || !w->isVisible() || !w->testAttribute(Qt::WA_QuitOnClose)) return false;
  const Qt::WindowType type = w->windowType();
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
  const QWindow* handle = w->windowHandle();
  return !(handle && handle->transientParent());
}

// The close of the last window is a quit: it waits for the sequence, which
// closes the window itself once its steps are over.
class LastWindowClose final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QuitSequence& quit = QuitSequence::shared();
    if (quit.finished() || !QApplication::quitOnLastWindowClosed() || !keepsRunning(widget)) return false;
    for (const QWidget* other : QApplication::topLevelWidgets())
      if (other != widget && keepsRunning(other)) return false;
    event->ignore();
    quit.request(QuitSequence::Way::user);
    return true;
  }
};

}  // namespace

void wireQuit(StudioModels& models, QWidget& window) {
  QuitSequence& quit = QuitSequence::shared();
  LiveCenter& live = *models.live;
  RecordCenter& record = models.record;
  QPointer<QWidget> host(&window);

  // As the end button does, a user's quit asks before it ends a broadcast.
  quit.addQuestion(QStringLiteral("yayın"), [&live, &record, host](QuitSequence::Answer answer) {
    if (!broadcastRunning(live) || !host) {
      answer(true);
      return;
    }
    // The question must be seen: a closed main window comes back for it.
    if (host->isMinimized()) host->showNormal();
    else if (!host->isVisible()) host->show();
    host->raise();
    host->activateWindow();
    auto confirmed = std::make_shared<bool>(false);
    // The quit's steps end the take too: a user asked about the stream alone would fear for it.
    QString message = endMessage(live);
    if (record.isRecording()) message += QStringLiteral("\n\n") + localized("Kayıt da bitirilir ve saklanır.");
    InWindowSheet::confirm(
        host, localized("Yayın bitirilsin mi?"), message, localized("Yayını Bitir"),
        [confirmed] { *confirmed = true; }, [confirmed, answer] { answer(*confirmed); });
  });

  quit.addStep(QuitSequence::kBroadcastRank, QStringLiteral("yayın"), [&live](QuitSequence::Done done) {
    if (!broadcastRunning(live)) {
      done();
      return;
    }
    QCoro::connect(live.broadcast().stop(), &live, [done] { done(); });
  });

  // The recording ends as its stop button ends it, and the quit waits until
  // its take has closed its files and written its final manifest: as long
  // as the file writer may be behind, the most it holds back being about
  // 8 s of sound.
  constexpr double kRecordingSeconds = 8.0;
  quit.addStep(QuitSequence::kRecordingRank, QStringLiteral("kayıt"), [&record](QuitSequence::Done done) {
    record.stop();
    if (!record.busy()) {
      done();
      return;
    }
    auto* watch = new QObject(&record);
    QObject::connect(&record, &RecordCenter::changed, watch, [&record, watch, done] {
      if (record.busy()) return;
      watch->deleteLater();
      done();
    });
  }, kRecordingSeconds);

  qApp->installEventFilter(new LastWindowClose(qApp));
  // The session's end leaves nobody to answer a question.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &quit, [&quit](QSessionManager&) {
    quit.request(QuitSequence::Way::system);
  });
}

}  // namespace pellavo
