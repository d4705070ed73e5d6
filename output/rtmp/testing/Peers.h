#pragma once
// Real peers for the RTMP tests, started on 127.0.0.1 free ports in private
// folders and stopped by PID: nginx with the RTMP module (optionally behind a
// TLS front of the stream module with a self-signed certificate), and the
// ffmpeg and GStreamer tools.

#include "test/support/LoopbackPorts.h"
#include "test/support/WaitUntil.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>

namespace pellavo::testing {

// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t freePort();
// The first of `count` consecutive ports on 127.0.0.1 that were free a moment
// ago; 0 when none were found.
uint16_t freePortRun(int count);
// A port on 127.0.0.1 held by a socket that does not listen: connections to
// it are refused, and no other test can take it while this lives.
using RefusingPort = pellavo::test::RefusingPort;

// Waits (bounded) until something accepts on 127.0.0.1:port.
bool waitForPort(uint16_t port, double seconds);
// Waits (bounded) until a socket listens on the port, without connecting to
// it (a peer that serves one connection would take the probe for its client).
bool waitForListener(uint16_t port, double seconds);
// Whether a socket of process `pid` listens on the port. A port named to an
// outside program may have been taken by another process first: this tells
// the program's own listener from that one.
bool listensOn(qint64 pid, uint16_t port);
bool haveProgram(const QString& name);

struct ToolResult {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};
// Runs a tool to its end (bounded); exit code -1 on time-out. With seconds
// below zero, to its end whenever that is: for a tool whose work takes as long
// as the machine's load makes it, a hang is left to the test's own time limit.
ToolResult runTool(const QString& program, const QStringList& arguments, double seconds = 60);

struct NginxOptions {
  bool tlsFront = false;     // a stream-module TLS front on tlsPort
  bool denyPublish = false;  // "deny publish all;" in the application
  uint16_t rtmpPort = 0;     // 0: a free port (a given one lets a test bring a listener back)
  // An address nginx asks before it confirms a publish ("on_publish"); it
  // goes on when that answers 2xx.
  QString onPublish;
};

class NginxRtmp {
 public:
  // None (with the reason) when nginx or its modules are missing or it did not come up.
  static std::unique_ptr<NginxRtmp> start(NginxOptions options, QString* why);
  static bool available();
  ~NginxRtmp();

  uint16_t rtmpPort = 0;
  uint16_t tlsPort = 0;
  QString certificate;  // the TLS front's self-signed certificate (PEM), for the name localhost only
  QString dir() const { return dir_.path(); }
  // Two applications, "live" and "live2", each keeping its own recordings.
  QString recordPath(const QString& stream) const { return dir_.path() + "/rec/" + stream + ".flv"; }
  QString secondRecordPath(const QString& stream) const { return dir_.path() + "/rec2/" + stream + ".flv"; }
  QString errorLog() const;
  qint64 pid() const { return process_.processId(); }

 private:
  NginxRtmp() = default;
  QTemporaryDir dir_;
  QProcess process_;
};

// A long-running tool stopped by PID when it goes out of scope.
class Tool {
 public:
  bool start(const QString& program, const QStringList& arguments);
  ~Tool();
  bool waitForExit(double seconds);
  void terminate();
  int exitCode() const { return process_.exitCode(); }
  QByteArray errorOutput() { return process_.readAllStandardError(); }
  qint64 pid() const { return process_.processId(); }
  // Waits until the tool itself listens on the port; false at once when it
  // ends first, as it does when another process holds the port.
  bool waitForListening(uint16_t port, double seconds = pellavo::test::kTestLimitMs / 1000.0);

 private:
  QProcess process_;
};

// Makes a small FLV with the ffmpeg tool: testsrc and a sine tone, libx264 and AAC.
// `extra` goes before the output (for example "-bf", "0").
bool makeTestFlv(const QString& path, double seconds, const QString& size, int fps, int videoKbps,
                 const QStringList& extra = {}, QString* why = nullptr);

}  // namespace pellavo::testing
