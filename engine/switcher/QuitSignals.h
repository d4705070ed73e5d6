#pragma once
// SIGTERM and SIGINT as a Qt signal on the main thread, so that pending work
// (the scene file's debounced save) is written and the quit sequence runs
// its steps (the broadcast, the recording) before the process quits.

#include <QObject>

namespace pellavo {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers on first use. After `received`, the quit sequence starts.
  // Process-wide: signal handlers belong to the process, and a termination signal starts the one quit sequence.
  static QuitSignals& shared();

 signals:
  void received(int signal);

 private:
  QuitSignals();
  void readPipe();
};

}  // namespace pellavo
