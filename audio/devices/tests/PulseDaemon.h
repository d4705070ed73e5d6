#pragma once
// A private PulseAudio daemon for tests and benchmarks: its own runtime folder,
// one null sink "desktop" at 48 kHz stereo, started here and stopped by PID.
// Starting it points this process's clients at it (PULSE_SERVER).

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace pellavo {

class PulseDaemon {
 public:
  // Null with the reason in `why` when the daemon cannot be started.
  static std::unique_ptr<PulseDaemon> start(QString* why = nullptr);
  ~PulseDaemon();

  qint64 pid() const { return process_.processId(); }
  QString server() const { return server_; }
  // The environment for client programs (pactl, pacat, parec).
  QProcessEnvironment clientEnvironment() const;

  // Runs a client program to its end; true when it exits with 0.
  bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
           int timeoutMs = 10000) const;
  // Starts a client program that runs until stopped (pacat, parec).
  std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments) const;

  // Keeps a low-latency stream of silence playing into "desktop" and waits
  // until the sink delivers to its monitor. A fresh null sink renders its
  // first two seconds in one block; after this, streams start within
  // milliseconds.
  bool warmUp(int timeoutMs = 6000);

  // Loads a module and returns its index, -1 on failure.
  int loadModule(const QString& name, const QString& arguments) const;
  bool unloadModule(int index) const;

  void pause();   // SIGSTOP
  void resume();  // SIGCONT

 private:
  PulseDaemon() = default;

  // In the temporary folder the test runs with, which goes with it even when
  // a crash leaves the daemon's folder behind; a short name, for the socket's path.
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/pa-XXXXXX")};
  QProcess process_;
  QString server_;
  std::unique_ptr<QProcess> keeper_;
};

}  // namespace pellavo
