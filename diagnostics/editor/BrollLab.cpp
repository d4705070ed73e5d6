// `--brolllab`: the command line, the work folder, the set-up of the run, the
// moment list and the run of the groups of checks.

#include "diagnostics/editor/BrollLab.h"

#include "engine/frames/FrameStore.h"
#include "kits/library/KitLibrary.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "editor/panels/EditorEffects.h"
#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/window/VideoEditorWindows.h"
#include "kits/moments/Moment.h"
#include "kits/shader/KitShader.h"
#include "studio/widgets/Appearance.h"
#include "support/Localized.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace pellavo::BrollLab {

using ReplayLab::print;

namespace {

// Turns the command line into one Run and the Run into an exit status. The entry parses the
// arguments, claims the work folder, fills the Run and passes it to runSteps, where the groups of
// checks share that object and its allPassed flag. The folder has to be accepted before the
// projects directory is pointed inside it, and the look and language labels are settled before a
// step can use them in a picture's name.
constexpr qsizetype kValues = 5;

}  // namespace

std::optional<Arguments> parseArguments(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--brolllab"));
  // The difference is the number of values after the flag: with the flag at index 1 of 7
  // arguments, 7 - 1 - 1 = 5, just enough.
  if (at < 0 || args.size() - at - 1 < kValues) return std::nullopt;
  Arguments a;
  a.flagAt = at;
  a.all = args;
  a.work = args[at + 1];
  a.mainVideo = args[at + 2];
  a.broll = args[at + 3];
  a.vertical = args[at + 4];
  a.photo = args[at + 5];
  // With exactly five values at + 6 equals args.size(), so colour stays empty. Anything after a
  // sixth value is kept in `all` alone.
  if (at + 6 < args.size()) a.colour = args[at + 6];
  return a;
}

bool prepareWorkFolder(const QString& path) {
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink()) {
    // A mistyped path (the home folder, a project) must never be wiped: only
    // an empty folder or one this lab made is cleared.
    if (!info.isDir() || info.isSymLink()) return false;
    QDir dir(path);
    // Hidden and system entries count, so a folder holding nothing but dot files is not taken for
    // an empty one.
    const bool empty = dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (!empty && !QFileInfo(dir.filePath(QLatin1String(kMarker))).isFile()) return false;
    (void)dir.removeRecursively();  // what cannot be removed shows in the checks that write there
  }
  (void)QDir().mkpath(path);
  // The clearing took the old marker with it. Without a new one the next run would refuse the
  // folder that this run is about to fill.
  QFile marker(QDir(path).filePath(QLatin1String(kMarker)));
  if (marker.open(QIODevice::WriteOnly)) marker.write("pellavo --brolllab\n");
  return true;
}

// Defined here because the unique_ptr members need the complete document, frame store and windows
// types to delete them, and the header only declares those.
Run::Run() = default;
Run::~Run() = default;

void labCheck(bool ok, const QString& text, bool& allPassed) {
  print((ok ? QStringLiteral("  ✓ ") : QStringLiteral("  ✗ ")) + text);
  if (!ok) allPassed = false;
}

void labReport(bool ok, const QString& text) {
  print(QStringLiteral("  · ") + text + (ok ? QString() : QStringLiteral(" (hedefin dışında)")));
}

QString verdictLine(bool allPassed) {
  return allPassed ? QStringLiteral("SONUÇ: hepsi geçti") : QStringLiteral("SONUÇ: başarısız olan var");
}

int verdictStatus(bool allPassed) { return allPassed ? 0 : 2; }

QStringList momentLines(const std::vector<Moment>& moments) {
  QStringList lines;
  for (const Moment& m : moments) {
    const KitShader* shader = m.shader.get();
    // Face is asked first, so a shader that needs both face and hands is listed under face.
    const QString tracking = !shader                ? QStringLiteral("-")
                             : shader->needsFace()  ? QStringLiteral("yüz")
                             : shader->needsHands() ? QStringLiteral("el")
                                                    : QStringLiteral("-");
    lines << QStringLiteral("  ") + m.id + QStringLiteral(" · ") + m.title + QStringLiteral(" · ") +
                 (m.hold ? QStringLiteral("tut") : QStringLiteral("tek")) + QStringLiteral(" · ses ") +
                 (m.clip ? QStringLiteral("var") : QStringLiteral("-")) + QStringLiteral(" · katman ") +
                 QString::number(m.layers.size()) + QStringLiteral(" · takip ") + tracking +
                 QStringLiteral(" · geçmiş ") +
                 (shader && shader->needsPast() ? QStringLiteral("var") : QStringLiteral("-")) +
                 QStringLiteral(" · ayar ") + QString::number(m.settings.size()) + QStringLiteral(" · ses efekti ") +
                 (m.voice ? QStringLiteral("var") : QStringLiteral("-"));
  }
  return lines;
}

int runSteps(Run& run, std::span<const Step> steps) {
  for (const Step step : steps)
    if (!step(run)) return 1;
  print(verdictLine(run.allPassed));
  return verdictStatus(run.allPassed);
}

std::optional<int> brollLabFlags(const CommandLine& line, EditorEffects& effects, const EditorLibraries& libraries,
                                 Defaults& settings) {
  std::optional<Arguments> args = parseArguments(line.arguments());
  if (!args) return std::nullopt;
  EditorLab::prepareRun();
  if (!prepareWorkFolder(args->work)) {
    print(QStringLiteral("çalışma klasörü boş değil: ") + args->work);
    return 1;
  }
  Run run;
  run.work = QDir(args->work);
  // Empties args, so everything above that reads the work path has to come first.
  run.args = std::move(*args);
  run.effects = &effects;
  run.libraries = &libraries;
  run.settings = &settings;
  qputenv("PELLAVO_PROJECTS_DIR", QFile::encodeName(run.work.filePath(QStringLiteral("projeler"))));
  // Presence alone chooses the light look, even with an empty value, while the budgets variable
  // must be exactly "report".
  run.light = qEnvironmentVariableIsSet("PELLAVO_EDITOR_LIGHT");
  run.budgetsReported = qgetenv("PELLAVO_LAB_BUDGETS") == "report";
  run.languageLabel = appLanguage() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("tr");
  run.lookLabel = run.light ? QStringLiteral("acik") : QStringLiteral("koyu");
  StudioAppearance::shared().setAppearance(run.light ? Appearance::light : Appearance::dark);
  // The effects library lists what the public sees, whoever is signed in.
  effects.publicOnly = true;

  // Comes after the folder was prepared, so listing the moments clears the work folder too.
  if (qEnvironmentVariableIsSet("PELLAVO_MOMENTLIST")) {
    for (const QString& l : momentLines(MomentLibrary(KitLibrary::rootURL()).allMoments())) print(l);
    return 0;
  }
  const int status = runSteps(run, kSteps);
  // Reached after an early stop as well, when a project may not have been made yet; hence the null
  // tests.
  if (run.main) run.main->flushSave();
  if (run.connection) run.connection->flushSave();
  if (run.speed) run.speed->flushSave();
  return status;
}

}  // namespace pellavo::BrollLab
