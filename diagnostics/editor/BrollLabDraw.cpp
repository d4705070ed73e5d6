// `--brolllab`: what the main project looks and sounds like. A soft
// transition between two colours, the drawing at named moments and its
// times, the playback composition, the export against the drawings, the
// b-roll's frame and its sound.

#include "diagnostics/editor/BrollLab.h"
#include "editor/document/EditorLibraries.h"

#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/playback/EditorComposition.h"
#include "editor/playback/EditorMixdown.h"
#include "editor/render/EditorRenderer.h"
#include "platform/MediaClock.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo::BrollLab {

using ReplayLab::print;

// Draws the edit small at 320×180 and reads red and blue at its exact centre; green is left out. A
// frame that can't be drawn gives (-1, -1), which colourSplit's floor of 61 turns into a failed
// check.
std::pair<int, int> centrePixel(const EditorDocument& doc, double t) {
  const std::optional<QImage> frame = renderEditFrame(&doc, t, 320, 180);
  if (!frame) return {-1, -1};
  const QRgb p = frame->pixel(160, 90);
  return {qRed(p), qBlue(p)};
}

// Returns the mean and the longest drawing time in milliseconds; the pictures are thrown away. An
// empty list gives 0 for both instead of dividing by zero.
std::pair<double, double> drawTimes(const std::vector<double>& times, EditorRenderer& renderer, int width, int height) {
  double sum = 0, most = 0;
  for (const double t : times) {
    const double t0 = MediaClock::now();
    (void)renderer.renderFrame(t, width, height);
    const double ms = (MediaClock::now() - t0) * 1000;
    sum += ms;
    most = std::max(most, ms);
  }
  return {times.empty() ? 0 : sum / double(times.size()), most};
}

QString trackText(const CompositionTrack& track) {
  const double start = track.segments.empty() ? 0 : track.segments.front().at;
  return QString::asprintf("%s %d: %.2f…%.2f",
                           track.kind == CompositionTrack::Kind::video ? "görüntü" : "ses", track.id, start, track.end());
}

// Root mean square of the samples between two times in seconds. The index comes from a fixed 8000
// samples a second, so brollSound has to thin its sound to that rate: 0.3 to 1.7 s becomes samples
// 2400 up to but not including 13600.
double rmsLevel(const std::vector<float>& samples, double from, double to) {
  constexpr double kRate = 8000;
  const auto clamp = [&](double s) {
    // Clamped while still a double, because converting a negative value to size_t would be
    // undefined. A time past the end becomes the buffer's size.
    return size_t(std::clamp<double>(std::floor(s * kRate), 0, double(samples.size())));
  };
  const size_t a = clamp(from), b = clamp(to);
  // An empty or reversed range, or one wholly past the end, reads as silence and keeps the
  // division below from being by zero.
  if (b <= a) return 0;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(b - a));
}

namespace {

QString pairText(std::pair<int, int> p) { return QStringLiteral("(%1, %2)").arg(p.first).arg(p.second); }

// Splits a one-clip project at the playhead, puts a one-second transition on the second clip and
// samples the colours around the join. Without a colour clip or a project that opens, it returns
// with no check recorded.
void colourSplit(Run& run) {
  if (!run.args.colour) return;
  const std::optional<QString> folder = EditorDocument::createProject(QStringLiteral("Renk"), {*run.args.colour});
  const std::unique_ptr<EditorDocument> doc = folder ? EditorDocument::open(*folder, *run.libraries) : nullptr;
  if (!doc) return;
  struct Case {
    QString label;
    double gap, at;
  };
  // The gap is how far the second clip's start is trimmed: cut at 8 and moved by 4, it begins at
  // 12 in the source, so the two sides of the join are no longer continuous.
  const Case cases[] = {{QStringLiteral("kesintisiz bölme (10 sn)"), 0, 10.0},
                        {QStringLiteral("arası kırpılmış (8 → 12 sn)"), 4, 8.0}};
  for (const Case& c : cases) {
    // Taken before the first change, so that undoBack has the unsplit edit to return to and the
    // second case starts from the same project as the first.
    const EditorEdit saved = doc->edit();
    doc->setSelection({});
    doc->setPlayhead(c.at);
    doc->operations().splitAtPlayhead();
    if (doc->timeline().clips.size() < 2) {
      undoBack(*doc, saved);
      continue;
    }
    // A copy, so its id and a stay usable through the edits that follow. Its start on the timeline
    // is read afresh afterwards, since trimming and the transition may move it.
    const EditorClip second = doc->timeline().clips[1];
    if (c.gap > 0) doc->operations().setClipEdge(second.id, true, second.a + c.gap);
    EditorEdit::Transition soft;
    soft.duration = 1.0;
    doc->operations().setTransition(second.id, soft);
    const double s = doc->timeline().clips[1].ds;
    const auto before = centrePixel(*doc, s - 0.45), middle = centrePixel(*doc, s), after = centrePixel(*doc, s + 0.45);
    // A hard cut fails here: its middle equals one side, so either red has not dropped or blue is
    // not still to rise. With (200, 30), (110, 120) and (30, 210) the test passes, as 110 is below
    // 200 and 120 below 210.
    const bool mixed = middle.first >= 61 && middle.second >= 61 && middle.first < before.first &&
                       middle.second < after.second;
    run.check(mixed, c.label + QStringLiteral(" · yumuşak geçiş: kırmızı ") + pairText(before) +
                         QStringLiteral(" → karışım ") + pairText(middle) + QStringLiteral(" → mavi ") +
                         pairText(after) + QStringLiteral(" (kırmızı, mavi)"));
    undoBack(*doc, saved);
  }
  doc->flushSave();
}

// What the export is held against: the named drawings, by their snapped time.
struct Drawn {
  std::vector<std::pair<double, QString>> moments;
  // Keyed by the same snapped double that moments holds, so the exact lookup in exportChecks finds
  // it. A moment that could not be drawn has no entry.
  std::map<double, QByteArray> frames;
};

Drawn drawMoments(Run& run) {
  EditorDocument& doc = *run.main;
  const std::vector<std::pair<double, QString>> named = {
      {1.15, QStringLiteral("alt-bant-giris")}, {2.5, QStringLiteral("ara-goruntu")},
      {4.4, QStringLiteral("ara-goruntu-2")},   {7.25, QStringLiteral("pip-giris")},
      {8.4, QStringLiteral("pip-baslik")},      {12.25, QStringLiteral("foto-belirme")},
      {14.0, QStringLiteral("foto-pip")},       {22.0, QStringLiteral("foto-ana")}};
  Drawn drawn;
  // Snapped once here; the drawings and the later reads from the exported file both use these
  // times, so they ask for the same frames.
  drawn.moments = labSnapTimes(named, doc);
  const int w = doc.output().width(), h = doc.output().height();
  // One renderer on one snapshot serves the named moments and then the timing runs, so the times
  // don't include setting up a renderer for each frame.
  EditorRenderer renderer(doc.reader(), doc.snapshot(), false);
  for (const auto& [t, name] : drawn.moments) {
    const std::optional<QImage> frame = renderFrameWith(renderer, t, w, h);
    if (!frame) {
      print(QStringLiteral("çizilemedi ") + QString::number(t));
      continue;
    }
    labWritePNG(*frame, QStringLiteral("kare-") + name + QStringLiteral(".png"), run.work);
    drawn.frames[t] = labRegionPixels(*frame, 0, 0, 1, 1);
  }
  // Two three-second stretches in steps of 1/30 s, one with the main video alone and one with
  // picture in picture and a title. The times are only printed and can't fail the run.
  const auto alone = drawTimes(labTimeSteps(16.5, 19.5, 1.0 / 30), renderer, w, h);
  const auto busy = drawTimes(labTimeSteps(8.0, 11.0, 1.0 / 30), renderer, w, h);
  print(QString::asprintf(
      "1080p çizim: yalnız ana video ort %.1f ms (en çok %.1f) · resim içinde resim + başlık ort %.1f ms (en çok %.1f)",
      alone.first, alone.second, busy.first, busy.second));
  return drawn;
}

void composition(const EditorDocument& doc) {
  const EditorPlayback::Built built = EditorPlayback::build(*doc.snapshot());
  QStringList tracks;
  for (const CompositionTrack& t : built.comp.tracks) tracks << trackText(t);
  print(QString::asprintf("kompozisyon: %.2f sn · ", built.comp.duration) + tracks.join(QStringLiteral(" · ")));
}

void exportChecks(Run& run, const Drawn& drawn) {
  EditorDocument& doc = *run.main;
  const QString movie = run.work.filePath(QStringLiteral("cikti.mp4"));
  // Exported at the project's own output size, the size drawMoments used, because the pixel
  // comparison below needs frames with the same dimensions.
  const EditorLab::ExportOutcome out = EditorLab::exportAndWait(doc, movie, doc.output().width(), doc.output().height(), std::nullopt, {}, 180);
  print(QStringLiteral("dışa aktarma: ") + (out.ok ? QStringLiteral("tamam") : QStringLiteral("olmadı ") + out.message) +
        QString::asprintf(" · %.1f sn video %.1f sn'de", doc.duration(), out.seconds));
  const double d = EditorLab::fileSeconds(movie);
  run.check(std::abs(d - doc.duration()) < 0.1, QString::asprintf("dosyanın süresi %.2f sn", d));
  for (const auto& [t, name] : drawn.moments) {
    const auto table = drawn.frames.find(t);
    if (table == drawn.frames.end()) continue;
    // Reads half of a 1/30 s frame past the moment, so the time falls inside the frame and not on
    // its boundary, where rounding could pick the neighbour.
    const std::optional<QImage> frame = labFrameAt(movie, t + 1.0 / 60);
    if (!frame) continue;
    labWritePNG(*frame, QStringLiteral("cikti-") + name + QStringLiteral(".png"), run.work);
    const double db = ReplayLab::psnr(labRegionPixels(*frame, 0, 0, 1, 1), table->second);
    run.check(db > 30, QString::asprintf("dışa aktarılan kare %.2f sn çizilenle aynı: %.1f dB", t, db));
  }

  // The b-roll's own frame, told apart from one two frames earlier.
  const auto broll = doc.mediaItem(run.A);
  const double outAspect = double(doc.output().width()) / std::max(1, doc.output().height());
  // Compares only a b-roll whose shape is within 0.01 of the output's; with another shape, the
  // same fractions of the two pictures would not show the same part. The lower limit of 1 guards
  // both divisions.
  if (!broll || std::abs(double(broll->width) / double(std::max<int64_t>(1, broll->height)) - outAspect) >= 0.01)
    return;
  // Export time 2.5167 is paired with b-roll time 0.5083, which puts the b-roll's start at about 2
  // s. The third read is the earlier frame it must not be mistaken for.
  const auto e = labFrameAt(movie, 2.5166667), b = labFrameAt(run.args.broll, 0.5083333),
             p = labFrameAt(run.args.broll, 0.4666667);
  if (!e || !b) return;
  const auto strip = [](const QImage& image) { return labRegionPixels(image, 0.3, 0.74, 0.7, 0.14); };
  const double db = ReplayLab::psnr(strip(*e), strip(*b));
  const double earlier = p ? ReplayLab::psnr(strip(*e), strip(*p)) : 0;
  // Neighbouring frames look alike, so a good match alone proves little; the right frame must also
  // win by more than 2 dB. 34 against 31 passes, 34 against 33 fails. An unreadable earlier frame
  // counts as 0.
  run.check(db > 28 && earlier + 2 < db,
            QString::asprintf("ara görüntü doğru karede: %.1f dB (iki kare önceki %.1f dB)", db, earlier));
}

void brollSound(Run& run) {
  EditorDocument& doc = *run.main;
  // With the clip lane muted, what remains loud should be the b-roll. The change is a step in the
  // project's history and is undone at the end.
  doc.operations().updateLaneMix(kClipLane, [](EditorEdit::LaneMix& mix) { mix.muted = true; });
  EditorComposition comp;
  const EditorAudioMix mix = EditorPlayback::buildAudioMix(comp, *doc.snapshot());
  comp.settleDuration();
  EditorMixdown mixdown(comp, mix);
  // Six seconds, both channels averaged and taken every sixth frame: 8 kHz mono.
  constexpr int kFrames = 6 * EditorMixdown::kRate, kStep = EditorMixdown::kRate / 8000;
  std::vector<float> stereo(size_t(kFrames) * 2);
  mixdown.read(stereo.data(), kFrames);
  std::vector<float> samples;
  samples.reserve(kFrames / kStep);
  for (int i = 0; i < kFrames; i += kStep) samples.push_back(0.5f * (stereo[size_t(i) * 2] + stereo[size_t(i) * 2 + 1]));
  // The first window starts 0.3 s after the b-roll comes in and the second ends 0.3 s before it,
  // so neither takes in the join.
  const double inside = rmsLevel(samples, 2.3, 5.7), outside = rmsLevel(samples, 0.3, 1.7);
  run.check(outside < 0.005 && inside > 0.05, QString::asprintf("ses: ara görüntünün sesi %.3f, dışında %.4f", inside, outside));
  doc.history().undo();
}

}  // namespace

// The drawings come before the export check, which is measured against them. Needs run.main to be
// set. The return value is true even when checks fail; failures are reported through run.check.
bool connectionChecks(Run& run) {
  colourSplit(run);
  const Drawn drawn = drawMoments(run);
  composition(*run.main);
  exportChecks(run, drawn);
  brollSound(run);
  connectionProject(run);
  return true;
}

}  // namespace pellavo::BrollLab
