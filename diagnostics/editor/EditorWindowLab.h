#pragma once
// The editor window as a user meets it, driven without a person.
// `--editorwindow FOLDER OUT`: a recording or project opened in its real
// window (optionally behind a live compositor on the lab camera), driven
// through selection, playback, silence cutting and both export paths,
// photographed into OUT and, on request, measured phase by phase for
// main-thread stalls, render times and timeline tile times.
// `--medialab OUT [MEDIA…]`: a new project filled with media while a 5 ms
// timer records the longest main-thread gap.

#include "support/CommandLine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace pellavo {

class EditorEffects;
struct EditorLibraries;
class EditorWindow;
class VideoEditorWindows;

namespace EditorWindowLab {

// None when the flag is absent or too few values follow it. `effects`: the
// studio's catalogue, which the windows' libraries list; `libraries`: what
// their documents ask of the kit libraries; `studio`: the studio's windows,
// whose shorts hooks the lab's own window takes.
std::optional<int> editorWindowFlags(const CommandLine& line, EditorEffects& effects,
                                     const EditorLibraries& libraries, const VideoEditorWindows& studio);
// `settings`: the store the lab's windows are made with.
std::optional<int> mediaLabFlags(const CommandLine& line, EditorEffects& effects, const EditorLibraries& libraries,
                                 Defaults& settings);

int editorWindow(const QString& folder, const QString& output, EditorEffects& effects,
                 const EditorLibraries& libraries, const VideoEditorWindows& studio);
int mediaLab(const QString& output, const QStringList& media, EditorEffects& effects,
             const EditorLibraries& libraries, Defaults& settings);

// "en" or "tr", then "acik" or "koyu": the tail of every picture name.
QString shotSuffix(bool light);
// The window drawn into `<output>/<name>.png`, then "yazıldı: <name>.png" either way.
void windowShot(QWidget* window, const QString& output, const QString& name);

// Milliseconds of a list: sorted, the mean, the longest, the 95th percentile
// (index ⌊(n − 1) × 0.95⌋) and the count above 50 ms; zeros when empty.
struct GapFigures {
  double mean = 0, longest = 0, p95 = 0;
  int over50 = 0;
};
GapFigures gapFigures(std::vector<double> gaps);

// The measured phases and the two profiling loops, on the open window.
void pinchLoop(EditorWindow& window, double seconds);
void playLoop(EditorWindow& window, double seconds);
void measuredPhases(EditorWindow& window);

// Seconds on the monotonic clock.
double monotonicNow();

}  // namespace EditorWindowLab
}  // namespace pellavo
