#pragma once
// `--brolllab WORK MAIN BROLL VERTICAL PHOTO [COLOUR]`: the editor's widest
// self-check. Real projects are built from the media named on the command
// line, driven through the editor's own operations and measured; every check
// prints "  ✓ " or "  ✗ " and its text, and the run ends "SONUÇ: hepsi geçti"
// (status 0) or "SONUÇ: başarısız olan var" (status 2). A set-up that cannot
// be done ends it with status 1.
//
// This file is what every group of checks stands on: the run's state, the
// check line, the run-loop wait, region measures of pictures, the tone file,
// frame grabs and window pictures. The groups run in the order of `kSteps`.

#include "support/CommandLine.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QWidget;

namespace pellavo {

class Defaults;
class EditorDocument;
class EditorEffects;
struct EditorLibraries;
class EditorRenderer;
class EditorWindow;
class FrameStore;
class VideoEditorWindows;
struct CompositionTrack;
struct EditorEdit;
struct Moment;

namespace BrollLab {

// --- The command line ---------------------------------------------------

struct Arguments {
  QString work, mainVideo, broll, vertical, photo;
  std::optional<QString> colour;  // the sixth value, when there is one
  qsizetype flagAt = 0;           // the index of "--brolllab" in `all`
  QStringList all;
};

// None when the flag is absent or fewer than five values follow it.
std::optional<Arguments> parseArguments(const QStringList& args);

// The mode table's entry: none when the flag does not run; otherwise the run
// and its exit status. `effects`: the studio's catalogue, which the window's library lists;
// `libraries`: what its documents ask of the kit libraries.
std::optional<int> brollLabFlags(const CommandLine& line, EditorEffects& effects, const EditorLibraries& libraries,
                                 Defaults& settings);

// --- The work folder ----------------------------------------------------

// The file the lab leaves in every work folder it makes: only a folder that
// holds it (or is empty, or is not there) is cleared at the start of a run.
inline constexpr char kMarker[] = ".brolllab";

// Clears and makes the folder, with its marker. False (nothing touched) when
// the path is a file or a folder of someone else's that is not empty.
bool prepareWorkFolder(const QString& path);

// --- The run's state ----------------------------------------------------

// What the groups of checks share; made once by the entry.
struct Run {
  Run();
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Arguments args;
  QDir work;
  bool allPassed = true;
  bool light = false;      // PELLAVO_EDITOR_LIGHT was present
  QString languageLabel;   // "en" or "tr"
  QString lookLabel;       // "acik" or "koyu"

  // The main project "Ara Görüntü" (b-roll) and its items: the imported
  // media A (b-roll), B (vertical), C (photo); the lower third T1, the title
  // T2; the attached clips O1 (b-roll), O2 (vertical picture-in-picture), O3
  // (photo picture-in-picture).
  std::unique_ptr<EditorDocument> main;
  QUuid A, B, C, T1, T2, O1, O2, O3;

  // The connection project "Bağlantı", kept open for its look checks.
  std::unique_ptr<EditorDocument> connection;
  // The speed project "Hız", kept open for its page-view, card and layer checks.
  std::unique_ptr<EditorDocument> speed;
  // The editor window opened on the main project for the window checks, over the studio's catalogue,
  // in the lab's own windows, which close it when the run ends.
  // The lab's own pictures, which its players present into: made before the windows, ended after them.
  std::unique_ptr<FrameStore> frames;
  std::unique_ptr<VideoEditorWindows> windows;
  EditorWindow* window = nullptr;
  EditorEffects* effects = nullptr;
  const EditorLibraries* libraries = nullptr;
  Defaults* settings = nullptr;  // the store the lab's windows are made with

  // PELLAVO_LAB_BUDGETS=report: the budgets of this machine's speed are
  // said, not judged (a test beside other work cannot hold them).
  bool budgetsReported = false;

  void check(bool ok, const QString& text);
  // A budget of speed (a stall, a settle time, frames shown within a drag):
  // a check, or with budgetsReported a line that counts for nothing.
  void budget(bool ok, const QString& text);
};

// --- Check lines and the verdict ----------------------------------------

// "  ✓ text" or "  ✗ text"; a failure clears `allPassed` for good.
void labCheck(bool ok, const QString& text, bool& allPassed);
inline void Run::check(bool ok, const QString& text) { labCheck(ok, text, allPassed); }
// "  · text" with " (hedefin dışında)" when it was missed; `allPassed` untouched.
void labReport(bool ok, const QString& text);
inline void Run::budget(bool ok, const QString& text) {
  if (budgetsReported) labReport(ok, text);
  else check(ok, text);
}

// The summary line of a finished run.
QString verdictLine(bool allPassed);
// 0 when everything passed, else 2.
int verdictStatus(bool allPassed);

// "  id · title · tut|tek · ses var|- · katman N · takip yüz|el|- · geçmiş
// var|- · ayar N · ses efekti var|-", one line per moment in library order.
QStringList momentLines(const std::vector<Moment>& moments);

// --- The groups of checks, in the order they run ------------------------
// Each returns false after a set-up that could not be done (its line, if
// any, already printed): the run then ends with status 1.

// Formats of new projects, import, the layout of titles and attached clips,
// split and undo, the picture-in-picture move, ripple delete, title rows and
// a kit transition across a cut, on the main project.
bool projectChecks(Run& run);
// Colour split, drawing at named moments and the drawing times, the
// composition, the export, the b-roll frame and sound, and the titles of the
// connection project.
bool connectionChecks(Run& run);
// Its last part: the connection project "Bağlantı" and its titles.
void connectionProject(Run& run);
// Looks on one clip, stacked, across a split and on an upper video of the
// connection project.
bool connectionLookChecks(Run& run);
// An upper video longer than the main story.
bool longUpperChecks(Run& run);
// The speed project: speed, crop, framing, keys, to the upper row and back.
bool speedChecks(Run& run);
// Page view, a kit background in 9:16, a scene over a clip, stream cards and
// an adjustment layer, on the speed project.
bool speedKitChecks(Run& run);
// The face-tracking moment and the sound-effect moment.
bool momentChecks(Run& run);
// Music longer than the video, on the main project.
bool longMusicChecks(Run& run);
// Look labels, scrubbing, scene layout, background, title snapping and
// drag-sorting in a real editor window on the main project.
bool windowChecks(Run& run);
// Box drags, sliders, zoom, music gain while playing and the preview's start,
// against their budgets, in the same window; then its closing picture.
bool windowBudgetChecks(Run& run);

using Step = bool (*)(Run&);
inline constexpr Step kSteps[] = {projectChecks,  connectionChecks, connectionLookChecks, longUpperChecks,
                                  speedChecks,    speedKitChecks,   momentChecks,         longMusicChecks,
                                  windowChecks,   windowBudgetChecks};

// Runs the steps in order, then prints the verdict; the exit status.
int runSteps(Run& run, std::span<const Step> steps);

// --- Shared routines ----------------------------------------------------

// Turns the main run loop for that long, so that the editor's work on the
// main thread (imports, saves, the player, timers, windows) goes on.
void labWait(double seconds);

// Waits in steps of `step` until `done` holds or `limit` seconds have passed;
// whether it held.
template <class Done>
bool labWaitFor(Done done, double limit, double step = 0.01);

// The picture as a PNG named `name` in `folder`; nothing written and nothing
// said when it cannot be made.
void labWritePNG(const QImage& picture, const QString& name, const QDir& folder);

// RGBA bytes of the region (x, y, w, h as fractions of the picture, from the
// top left) scaled to 320 pixels wide and ⌊h·H·320/(w·W)⌉ rows; rows of 1,280
// bytes, top row first. Empty for a null picture or an empty region.
QByteArray labRegionPixels(const QImage& picture, double x, double y, double w, double h);

// The integer mean of R, G and B over the pixels of RGBA bytes.
int meanBrightness(const QByteArray& rgba);
// The region's mean brightness; −1 without a picture.
int regionMean(const std::optional<QImage>& picture, double x, double y, double w, double h);

// "ton-<whole seconds>.caf" in `folder`: a 330 Hz sine at 0.3 in both
// channels, 48 kHz; written only when it is not there yet.
QString labToneFile(const QDir& folder, double seconds);

// The frame a video file shows at `seconds`, at its own size; none when it
// cannot be read.
std::optional<QImage> labFrameAt(const QString& file, double seconds);

// The document drawn at `t` at `width` × `height` through a renderer of its own.
std::optional<QImage> renderEditFrame(const EditorDocument* document, double t, int width, int height);
// A frame of an existing renderer.
std::optional<QImage> renderFrameWith(EditorRenderer& renderer, double t, int width, int height);
// A fresh snapshot and renderer for each time, each drawn at 640 × 360.
std::vector<std::optional<QImage>> labRenderTimes(const EditorDocument& document, const std::vector<double>& times);

// PSNR of the region bytes of b and a; none without a.
std::optional<double> labRegionPSNR(const std::optional<QImage>& a, const QImage& b, double x, double y, double w,
                                    double h);
// Whole-frame PSNR at each index up to the shorter list; −1 where either is missing.
std::vector<double> labPairPSNR(const std::vector<std::optional<QImage>>& a, const std::vector<std::optional<QImage>>& b);

// Each time moved down to the start of its frame at the document's rate.
std::vector<std::pair<double, QString>> labSnapTimes(const std::vector<std::pair<double, QString>>& times,
                                                    const EditorDocument& document);
// start, start + step, … before end, each as start + i × step.
std::vector<double> labTimeSteps(double start, double end, double step);

// The red and blue of the middle pixel of the document drawn at 320 × 180;
// (−1, −1) when nothing is drawn.
std::pair<int, int> centrePixel(const EditorDocument& document, double t);
// Each time drawn once; the mean and the largest milliseconds.
std::pair<double, double> drawTimes(const std::vector<double>& times, EditorRenderer& renderer, int width, int height);
// "görüntü|ses <id>: <start>…<end>".
QString trackText(const CompositionTrack& track);
// The root mean square of 8 kHz samples from `from` up to `to` seconds; 0 for an empty range.
double rmsLevel(const std::vector<float>& samples, double from, double to);

// Undoes while the edit differs from `saved` and there is something to undo.
void undoBack(EditorDocument& document, const EditorEdit& saved);

// Each number as "%.1f", joined by `separator`.
QString numberTexts(const std::vector<double>& values, const QString& separator);

// The window's picture as "pencere-<name>-<language>-<look>.png" in the work
// folder; nothing said either way.
void windowShot(const Run& run, const QString& name, QWidget* window);

// --- Template bodies ----------------------------------------------------

double labNow();

template <class Done>
bool labWaitFor(Done done, double limit, double step) {
  const double until = labNow() + limit;
  while (!done()) {
    if (labNow() >= until) return false;
    labWait(step);
  }
  return true;
}

}  // namespace BrollLab
}  // namespace pellavo
