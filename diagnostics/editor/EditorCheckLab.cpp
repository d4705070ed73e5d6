/*
 * Draws a take twice, once from its recording and once through the editor's renderer, and measures
 * how far the pictures differ. The command-line entry passes the folder and an optional output
 * directory to the check, which moves the saved edit out of the way, then opens the document and a
 * reader of its own. Each recorded frame's time is shifted to the edit's clock, both pictures are
 * shrunk and compared by PSNR, and differences are reported along the way. The result tells
 * whether the take could be opened, not how well it matched.
 */
#include "diagnostics/editor/EditorCheckLab.h"
#include "editor/document/EditorLibraries.h"

#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/render/EditorRenderer.h"
#include "editor/render/EditorRendererServices.h"
#include "engine/renderer/RendererServices.h"
#include "output/takes/TakeReader.h"
#include "engine/recording/TakeCapture.h"
#include "engine/recording/TakeRender.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace pellavo {

namespace {

using ReplayLab::print;

QString floatList(const std::vector<float>& values) {
  QStringList parts;
  for (float v : values) parts << QString::number(double(v), 'g', 4);
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString presentList(const std::vector<std::optional<KitPastTrack>>& past) {
  QStringList parts;
  for (const auto& p : past) parts << (p ? QStringLiteral("true") : QStringLiteral("false"));
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString stateLine(const CompositorState& recorded, const std::optional<CompositorState>& mine) {
  return QStringLiteral("  set kayıt ") + floatList(recorded.shaderSet) + QStringLiteral(" gölge ") +
         (recorded.shader ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" id ") +
         recorded.transitionID.value_or(QStringLiteral("-")) + QStringLiteral(" · benim ") +
         floatList(mine ? mine->shaderSet : std::vector<float>{}) + QStringLiteral(" gölge ") +
         (mine && mine->shader ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" id ") +
         (mine ? mine->transitionID.value_or(QStringLiteral("-")) : QStringLiteral("-")) + QStringLiteral(" geçmiş ") +
         presentList(recorded.shaderPast) + QStringLiteral(" / ") +
         presentList(mine ? mine->shaderPast : std::vector<std::optional<KitPastTrack>>{});
}

QString stateFacts(const std::optional<CompositorState>& state, double clockStart) {
  const auto name = [](const std::optional<StudioScene>& scene) { return scene ? scene->name : QStringLiteral("-"); };
  // Without a state the start counts as 0 − clockStart and the other figures as zero, so the line
  // keeps the same shape as a real one.
  if (!state) return QString::asprintf("başla %.3f süre %.2f p [0, 0, 0, 0] önceki - → -", -clockStart, 0.0);
  const auto& p = state->shaderP;
  return QString::asprintf("başla %.3f süre %.2f p ", state->takeStarted - clockStart, state->duration) +
         floatList({p[0], p[1], p[2], p[3]}) + QStringLiteral(" önceki ") + name(state->previous) + QStringLiteral(" → ") +
         name(state->program);
}

// The take's own edit, set aside for the run and put back on every way out.
class EditAside {
 public:
  explicit EditAside(const QString& folder) : dir_(folder) {
    // An earlier run that never ended left the user's edit aside: that one is theirs.
    if (QFile::exists(aside())) {
      // QFile::rename refuses to overwrite, so the edit in the way has to go first.
      QFile::remove(edit());
      (void)QFile::rename(aside(), edit());
    }
    // True only when there was an edit and it was really renamed; otherwise the destructor has
    // nothing to put back and touches no file.
    moved_ = QFile::exists(edit()) && QFile::rename(edit(), aside());
  }
  ~EditAside() {
    if (!moved_) return;
    QFile::remove(edit());  // the default edit the document may have written meanwhile
    (void)QFile::rename(aside(), edit());
  }
  // A copy's destructor would run too, and delete the edit the first one has just put back.
  EditAside(const EditAside&) = delete;
  EditAside& operator=(const EditAside&) = delete;

 private:
  QString edit() const { return dir_.filePath(QStringLiteral("edit.json")); }
  QString aside() const { return dir_.filePath(QStringLiteral("edit.json.kontrol")); }
  QDir dir_;
  bool moved_ = false;
};

}  // namespace

std::optional<int> editorCheckFlags(const CommandLine& line, const EditorLibraries& libraries) {
  const std::optional<QString> folder = line.value(QStringLiteral("--editorcheck"));
  if (!folder) return std::nullopt;
  // Unbuffered, so each line comes out at once, even into a pipe or a file.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--editorcheck"));
  std::optional<QString> output;
  // The folder follows the flag and the output may follow the folder: in "--editorcheck take out"
  // the third word is the output, while in "--editorcheck take --x" it starts another flag and is
  // left alone.
  if (at + 2 < args.size() && !args[at + 2].startsWith(QLatin1String("--"))) output = args[at + 2];
  return editorCheck(*folder, output, libraries);
}

int editorCheck(const QString& folder, const std::optional<QString>& output, const EditorLibraries& libraries) {
  if (output) QDir().mkpath(*output);
  // Has to come before the document is opened, so that the saved edit is not found. Being declared
  // first it is also destroyed last, after the document, so whatever that still writes on closing
  // gives way to the user's own edit.
  const EditAside aside(folder);
  std::unique_ptr<EditorDocument> document = EditorDocument::open(folder, libraries);
  if (!document) {
    print(QStringLiteral("açılamadı"));
    return 1;
  }
  auto reader = TakeReader::open(folder, false);
  if (!reader) {
    print(QStringLiteral("açılamadı"));
    return 1;
  }
  const std::shared_ptr<const EditorSnapshot> snapshot = document->snapshot();
  int transitions = 0;
  for (const auto& c : snapshot->clips) transitions += c.transition ? 1 : 0;
  print(QString::asprintf("kayıt %.2f sn · %d klip · %d an · %d görünüm/lens klibi · %d geçiş", document->length(),
                          int(snapshot->clips.size()), int(snapshot->events.size()), int(snapshot->looks.size()),
                          transitions));
  const auto& size = (*reader)->manifest().output;
  const int W = size[0] > 0 ? int(size[0]) : 1920, H = size[1] > 0 ? int(size[1]) : 1080;
  EditorRenderer renderer(document->reader(), snapshot, false);
  const auto& lines = (*reader)->waitForFrames();
  const auto& states = (*reader)->states();
  const double clockStart = document->clockStart();

  std::vector<double> values;
  // Identical pictures give an infinite PSNR, which is not below infinity, so worst stays infinite
  // when every frame matches and the summary prints 99.0 for it.
  double worst = std::numeric_limits<double>::infinity();
  size_t worstIndex = 0;
  double worstTime = 0;
  // The take drawn again with what the edit's renderer draws with, so that only the paths differ.
  const RendererServices* edited = EditorRendererServices::of(*snapshot).scenes;
  const RendererServices scenes = edited ? *edited : RendererServices{};
  renderTakeFrames(scenes, **reader, QSize(W, H), [&](size_t i, const PixelBufferRef& recorded, double t) {
    const double e = t - clockStart;
    const QByteArray a = ReplayLab::thumbnail(*recorded);
    const PixelBufferRef mine = renderer.renderFrame(e, W, H);
    if (!mine) return;
    const QByteArray b = ReplayLab::thumbnail(*mine);
    const double p = ReplayLab::psnr(a, b);
    values.push_back(p);
    if (p < worst) {
      worst = p;
      worstIndex = i;
      worstTime = e;
      // Overwritten at each new low, so the file left at the end shows the worst frame.
      if (output) ReplayLab::writeComparisonPNG(a, b, QDir(*output).filePath(QStringLiteral("en-kotu.png")));
    }
    if (!(p < 40)) return;
    // s is an index into states; a frame without one, or with one out of range, is reported
    // without a recorded state.
    const auto s = i < lines.size() ? lines[i].s : std::nullopt;
    const std::optional<CompositorState> recordedState =
        s && *s >= 0 && *s < int64_t(states.size()) ? std::optional(compositorStateOf(states[size_t(*s)])) : std::nullopt;
    // Reports are thinned by frame number: under 40 dB, frame 40 prints both lines if it has a
    // recorded state, frame 45 only the facts line and frame 43 nothing, though it still counts in
    // the summary.
    if (i % 20 == 0 && recordedState) print(stateLine(*recordedState, renderer.debugState()));
    if (i % 5 == 0)
      print(QString::asprintf("  kare %d %.2f sn %.1f dB · kayıt: ", int(i), e, p) + stateFacts(recordedState, clockStart) +
            QStringLiteral(" · benim: ") + stateFacts(renderer.debugState(), clockStart));
  });
  int same = 0, below = 0, finite = 0;
  double sum = 0;
  for (double p : values) {
    // Matching frames are counted apart, since a single infinite value would make the whole
    // average infinite.
    if (!std::isfinite(p)) {
      ++same;
      continue;
    }
    ++finite;
    sum += p;
    below += p < 40 ? 1 : 0;
  }
  print(QString::asprintf("düzenleyici çizimi ↔ kaydın yeniden çizimi: %d kare · aynı %d · PSNR ort %.1f dB · en düşük %.1f dB "
                          "(kare %d, %.2f sn) · 40 dB altı %d kare",
                          int(values.size()), same, finite ? sum / finite : 99.0, std::isfinite(worst) ? worst : 99.0,
                          int(worstIndex), worstTime, below));
  return 0;
}

}  // namespace pellavo
