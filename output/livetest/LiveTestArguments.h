#pragma once
// What the command line asks of the live pipeline self-test.

#include "output/encoder/LiveSink.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

struct LiveTestBasic {
  QStringList servers;
  QStringList keys;
  double seconds = 10;  // 1 s to 24 h
  std::optional<QString> recording;  // absolute path
  std::vector<LiveEncoderSettings> plan;
  bool busy = false;
};

struct LiveTestDynamic {
  QStringList servers;
  QStringList keys;
};

struct LiveTestVertical {
  QString landscapeServer;
  QString portraitServer;
  QString key;
  double seconds = 10;
  QString folder;
};

// A run that cannot be made from what was given: the text (the usage line, or
// what is wrong with one address or key) is printed and the process ends with
// `status`: 2 when the flag came without all its words, 1 otherwise.
struct LiveTestUsage {
  QString text;
  int status = 1;
};

inline constexpr double kShortestLiveTest = 1;
inline constexpr double kLongestLiveTest = 24 * 60 * 60;

using LiveTestRequest = std::variant<std::monostate, LiveTestBasic, LiveTestDynamic, LiveTestVertical, LiveTestUsage>;

// The argument after the flag that names the keys may be "-": the keys then
// come from this environment variable, so they need not show in the process list.
inline constexpr char kLiveTestKeysVariable[] = "PELLAVO_LIVETEST_KEYS";

using EnvironmentLookup = std::function<std::optional<QString>(const char* name)>;
std::optional<QString> processEnvironment(const char* name);

// The flags in the order "--livetest-dyn", "--livetest-dikey", then "--livetest"; a flag without
// all its arguments is passed over, and when no flag has them all, the first
// such flag's usage line comes back (status 2) rather than no run, which would
// open the studio. `fps` is the output frame rate. Every
// server must be an RTMP(S) address (an explicit port 0 is none) and every key
// more than blanks; the duration a number of seconds in the allowed span.
LiveTestRequest parseLiveTest(const QStringList& arguments, int fps, const EnvironmentLookup& env = processEnvironment);

// The dual-orientation run's usage line; it names what the picture folder needs.
inline constexpr int kVerticalLiveTestPictures = 11;
QString verticalLiveTestUsage();

// One argument split at "," with empty items dropped; items are not trimmed.
QStringList splitList(const QString& argument);

}  // namespace pellavo
