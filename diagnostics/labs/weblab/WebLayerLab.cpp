/*
 * Reads the "--weblab" words and starts the matching job: the frame dump, one load held for a
 * while, or the full measurement. Preparation has to run before the application object exists, and
 * both it and the run look at the same environment variable, so a child process gets matching
 * engine flags and steps. Input folders are checked before a runner is built on them.
 */
#include "diagnostics/labs/weblab/WebLayerLab.h"

#include "diagnostics/labs/run/HeadlessLab.h"
#include "diagnostics/labs/weblab/KitScheme.h"
#include "diagnostics/labs/weblab/NativeStep.h"
#include "diagnostics/labs/weblab/QuizReplay.h"
#include "diagnostics/labs/weblab/WebLabRunner.h"
#include "support/InputFile.h"

#include <QDir>

#include <cmath>

namespace pellavo::WebLayerLab {

namespace {

std::optional<double> number(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString absolute(const QString& path) { return QDir::current().absoluteFilePath(path); }

bool occlusionChild() { return qgetenv("PELLAVO_WEBLAB_STEP") == "2c"; }

}  // namespace

void prepare(const CommandLine& line) {
  if (!LabArguments::find(line.arguments())) return;
  prepareWebEngine(occlusionChild());
}

// "dump" and "hold" are matched before folders, so a page folder with such a name has to be given
// as "./dump".
std::optional<int> webLayerLab(const CommandLine& line) {
  const QStringList& arguments = line.arguments();
  const auto found = LabArguments::find(arguments);
  if (!found) return std::nullopt;
  prepareHeadlessLab();
  const LabArguments& a = *found;
  if (a.first == QLatin1String("dump")) {
    // The flag and its two words come first, so in "--weblab dump f.json 5" the length is at index
    // 3. A missing or unreadable one means 30 s, which is 900 frames.
    const qsizetype next = a.at + 3;
    const double seconds = next < arguments.size() ? number(arguments[next]).value_or(30) : 30;
    dumpQuiz(absolute(a.second), seconds);
    return 0;
  }
  if (a.first == QLatin1String("hold")) {
    const double seconds = holdSeconds(arguments);
    if (a.second == QLatin1String("native")) {
      LabReport report;
      if (!nativeTest(report, false, seconds)) return 1;
    } else if (a.second == QLatin1String("copy")) {
      if (!copyTest(seconds)) return 1;
    } else {
      // "webkit" names its page folder next; without one, or with any other
      // word, the current folder serves.
      const qsizetype next = a.at + 3;
      // A number in last place is the length, not a folder: "hold webkit 8" uses the current
      // folder, while "hold webkit 8 12" takes "8" as the folder.
      const bool named = a.second == QLatin1String("webkit") && next < arguments.size() &&
                         !(next == arguments.size() - 1 && number(arguments[next]));
      if (named)
        if (const auto checked = checkInputFolder(arguments[next]); !checked.ok())
          return refuseModeInput(QStringLiteral("--weblab"), arguments[next], checked.failure().message);
      Runner runner(absolute(named ? arguments[next] : QStringLiteral(".")), QDir::tempPath());
      runner.holdWebKit(seconds);
    }
    return 0;
  }
  // The pages are read from their folder, checked before the engine opens anything in it.
  if (const auto checked = checkInputFolder(a.first); !checked.ok())
    return refuseModeInput(QStringLiteral("--weblab"), a.first, checked.failure().message);
  const QString out = absolute(a.second);
  Runner runner(absolute(a.first), out);
  // The child leaves before the folder is made, since its parent has already done that.
  if (occlusionChild()) {
    runner.runOcclusionOff();
    return 0;
  }
  (void)QDir().mkpath(out);
  runner.run();
  return 0;
}

}  // namespace pellavo::WebLayerLab
