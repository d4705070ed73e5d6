#pragma once
// Our own crash capture: a signal handler that writes one report of the
// crashing thread into the crash folder, then lets the signal end the process
// as it would have without us (same exit status, same core dump).
//
// Everything the handler needs is prepared when it is installed; the handler
// itself only uses async-signal-safe calls on static memory.

#include <QByteArray>
#include <QString>

namespace pellavo::crash {

struct CaptureSetup {
  QString folder;         // where reports go; made 0700
  QByteArray headerLine;  // one line of JSON, without the line feed
  QByteArray procName;
  QString home;           // shown as "~" in image paths
  bool studioRun = true;  // no command-line mode ran
  bool developmentBuild = false;
};

// $XDG_STATE_HOME/Pellavo/crashes
QString crashFolder();
// The metadata line of this build's reports.
QByteArray crashHeaderLine(const QString& appName, const QString& version, const QString& build, const QString& appId);
// The running binary sits in a build tree (a CMakeCache.txt beside or above its folder).
bool isDevelopmentBuild();
// False with PELLAVO_CRASHREPORT=off and in sanitizer builds, whose own
// handlers must see the signals.
bool captureWanted();
// Keeps the newest `keep` reports of `folder`, deletes the older ones.
void pruneReports(const QString& folder, int keep);

// Installs the handler once for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT,
// with an alternate stack for the calling thread. False when the folder
// cannot be made or opened (no handler is installed then).
bool installCrashCapture(const CaptureSetup& setup);
bool captureInstalled();
// The capture as the studio's executables install it first thing in main,
// the report named after `program`'s file; the folder keeps 20 reports.
// Nothing when captureWanted() says no.
void installProgramCapture(const char* program);

// Gives the calling thread its own alternate signal stack (freed when the
// thread ends), so an overflow of its stack still leaves a report. Does
// nothing before the capture is installed.
void prepareThreadStack();

}  // namespace pellavo::crash
