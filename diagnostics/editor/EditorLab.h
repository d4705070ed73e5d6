#pragma once
// The editor's headless modes. `--editortest FOLDER FILE`: a recording or
// project opened without a window, driven through a fixed series of real
// edits, exported and its sound level measured. `--projecttest OUT MEDIA…`:
// plain media made into a project, shortened, given a transition, look,
// moment and fade, exported and summed up in a contact sheet. `--showlab
// TAKE OUT`: the on-air shows from the live overlay and the page view into a
// take's log, and from a take's log into the editor's layers.
//
// What they share: the wait for an export on its own thread, the test tone,
// the sound level of an exported file and frames read exactly at given times.

#include "support/CommandLine.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo {

class EditorDocument;
struct EditorLibraries;
class LiveOverlay;
class PageLibrary;
class PageScene;
class RecordCenter;

namespace EditorLab {

// None when the flag is absent or too few values follow it.
// Their documents ask the kit libraries through `libraries`.
std::optional<int> editorTestFlags(const CommandLine& line, const EditorLibraries& libraries);
std::optional<int> projectTestFlags(const CommandLine& line, const EditorLibraries& libraries);
// The shows lab puts cards and alerts on air through the studio's live
// overlay into a take that gets the studio recording's take hooks, with the
// first of the studio's page kits, presented on `onAir`, the studio's page on air.
std::optional<int> showLabFlags(const CommandLine& line, LiveOverlay& overlay, RecordCenter& records,
                                const PageLibrary& pages, PageScene& onAir, const EditorLibraries& libraries);

int editorTest(const QString& folder, const QString& output, const EditorLibraries& libraries);
int projectTest(const QString& output, const QStringList& media, const EditorLibraries& libraries);
int showLab(const QString& take, const QString& output, LiveOverlay& overlay, RecordCenter& records,
            const PageLibrary& pages, PageScene& onAir, const EditorLibraries& libraries);

// The document's edit exported to `path` (H.264 at `size`, at `fps` or the
// document's own rate) on a thread of its own while the main loop turns; ok
// and the export's message. `onProgress` hears the export's progress on its
// thread. Past `limit` seconds the export is cancelled and its end awaited.
struct ExportOutcome {
  bool ok = false;
  QString message;
  double seconds = 0;
};
ExportOutcome exportAndWait(const EditorDocument& document, const QString& path, int width, int height,
                            std::optional<double> fps = std::nullopt, std::function<void(double)> onProgress = {},
                            std::optional<double> limit = std::nullopt);

// Six seconds of 0.5 · sin(2π · 440 t) at 48 kHz in both channels, as a CAF
// file of 32-bit floats created at `path` (never over an existing file).
bool writeTestTone(const QString& path);
// ⌊48000 · seconds⌋ frames of amplitude · sin(2π · frequency · t), the same way.
bool writeTone(const QString& path, double seconds, double frequency, double amplitude);

// The first sound track of a file at 48 kHz, both channels averaged; empty
// when there is none.
std::vector<float> monoSamples(const QString& path);
// The root mean square of the samples in [⌊48000·t⌋, ⌊48000·(t + 0.25)⌋); 0 for an empty window.
double windowRMS(const std::vector<float>& samples, double t);
// Every 0.5 s from 1.75 s to 6 s: the window levels.
std::vector<double> levelList(const std::vector<float>& samples);

// The video frames shown at `times` (seconds from the first picture), each
// scaled to fit `box` × `box`; a time that cannot be read is left out. With
// `starts`, each time read maps to the time its frame starts at: a file whose
// frames stand far apart shows one frame for a while.
std::vector<std::pair<double, QImage>> framesAt(const QString& path, const std::vector<double>& times, int box,
                                                std::map<double, double>* starts = nullptr);

// The video length of a file as its container says; 0 when it cannot be read.
double fileSeconds(const QString& path);

// Standard output is written as it comes and no user setting is written.
void prepareRun();

// A folder's `edit.json` as it was when this was made, back in place (or
// gone again when there was none) on `restore`, on destruction and on an
// interrupting signal. A copy beside it under `asideName` outlives a run that
// was killed outright; the next run puts it back first. One per process.
class EditKeeper {
 public:
  EditKeeper(const QString& folder, const QString& asideName);
  ~EditKeeper();
  EditKeeper(const EditKeeper&) = delete;
  EditKeeper& operator=(const EditKeeper&) = delete;

  void restore();

 private:
  QString edit_, aside_;
  QByteArray bytes_;
  bool had_ = false;
  bool done_ = false;
};

}  // namespace EditorLab
}  // namespace pellavo
