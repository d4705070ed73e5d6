// The b-roll lab's moment checks: a moment that follows the face, drawn on a
// portrait in every output shape with its sounds and settings, and a moment
// with a voice effect heard in the video's own sound.

#include "diagnostics/editor/BrollLab.h"
#include "editor/document/EditorLibraries.h"
#include "diagnostics/editor/BrollLabTools.h"
#include "diagnostics/editor/BrollLabVerdicts.h"

#include "kits/library/KitLibrary.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/playback/EditorComposition.h"
#include "editor/playback/EditorMixdown.h"
#include "kits/library/ItemSettings.h"
#include "kits/moments/Moment.h"
#include "kits/shader/KitShader.h"
#include "support/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>

#include <cmath>

namespace pellavo::BrollLab {

namespace {

using ReplayLab::print;

bool wantsFace(const Moment& m) { return m.shader && m.shader->needsFace(); }

// Goes through the list twice: the first moment that needs a face and also has hold set wins, and
// only if there is none does the first face moment of any kind do.
std::optional<Moment> faceMoment(const std::vector<Moment>& moments) {
  for (const Moment& m : moments)
    if (wantsFace(m) && m.hold) return m;
  for (const Moment& m : moments)
    if (wantsFace(m)) return m;
  return std::nullopt;
}

std::optional<Moment> soundMoment(const std::vector<Moment>& moments) {
  for (const Moment& m : moments)
    if (m.voice) return m;
  return std::nullopt;
}

// The lab's sample person, where the application keeps its lab pictures.
std::optional<QString> portrait() {
  const QDir resources(Paths::resourcesDir());
  // The places are tried in this order and the first existing file wins.
  for (const char* path : {"Standin/standin-1.jpg", "labs/standin-1.jpg", "standin-1.jpg"})
    if (QFileInfo(resources.filePath(QLatin1String(path))).isFile()) return resources.filePath(QLatin1String(path));
  return std::nullopt;
}

// Null when either the creation or the opening fails, so callers have to test it before use. The
// caller owns the document.
std::unique_ptr<EditorDocument> project(const QString& title, const QString& media, const EditorLibraries& libraries) {
  const std::optional<QString> folder = EditorDocument::createProject(title, {media});
  return folder ? EditorDocument::open(*folder, libraries) : nullptr;
}

LabFrame renderFittedFrame(const EditorDocument& doc, double t, double width, double height) {
  const QSize size = fittedSize(width, height);
  return renderEditFrame(&doc, t, size.width(), size.height());
}

// Audio tracks of the project's sound that hold any media.
int soundTracks(const EditorDocument& doc) {
  EditorComposition comp;
  (void)EditorPlayback::buildAudioMix(comp, *doc.snapshot());
  // Counts tracks, not segments: the break leaves a track at its first segment with media, so a
  // track with five sounds still adds one.
  int count = 0;
  for (const CompositionTrack* track : comp.audioTracks())
    for (const CompositionSegment& segment : track->segments)
      if (!segment.empty()) {
        ++count;
        break;
      }
  return count;
}

// A given value is stored under the moment's sound key. No value is passed on as an empty
// optional, which the trials use to take their own setting back when they are done.
void setSound(ItemSettings& settings, const QString& moment, std::optional<bool> on) {
  settings.change(moment, QLatin1String(ItemSettings::kSoundKey), on ? std::optional<QJsonValue>(*on) : std::nullopt);
}

// The item settings the editor's moments follow (the studio's), whose changes
// stay in memory from now on; none, counted as a failed check.
ItemSettings* labItemSettings(Run& run) {
  // The settings belong to the libraries and are shared by the documents opened with them, so each
  // trial has to take back what it changes.
  ItemSettings* settings = run.libraries->itemSettings;
  if (!settings) {
    run.check(false, QStringLiteral("öğe ayarları bağlanmamış"));
    return nullptr;
  }
  settings->transient = true;
  return settings;
}

// The edit's whole sound at 48 kHz, both channels averaged.
std::vector<float> monoMix(const EditorDocument& doc) {
  const EditorPlayback::Built built = EditorPlayback::build(*doc.snapshot());
  EditorMixdown mixdown(built.comp, built.mix);
  // Rounding up keeps a last frame that the duration only partly covers.
  const auto frames = int64_t(std::ceil(built.comp.duration * EditorMixdown::kRate));
  std::vector<float> mono;
  mono.reserve(size_t(std::max<int64_t>(frames, 0)));
  // One block holds 4096 frames of two interleaved channels, hence the doubled size.
  std::vector<float> block(size_t(4096) * 2);
  for (int64_t done = 0; done < frames;) {
    // The last block is cut to what remains: 10000 frames are read as 4096, 4096 and 1808.
    const int n = int(std::min<int64_t>(4096, frames - done));
    mixdown.read(block.data(), n);
    for (int i = 0; i < n; ++i) mono.push_back(0.5f * (block[size_t(i) * 2] + block[size_t(i) * 2 + 1]));
    done += n;
  }
  return mono;
}

// Builds a project from a still portrait, so the source looks the same at every time and a
// difference between frames comes from the moment. Then it measures frames by PSNR, where a lower
// value means a larger difference, and goes through output shapes, sound and settings.
void faceTrial(Run& run, const Moment& moment, const QString& picture) {
  std::unique_ptr<EditorDocument> document = project(QStringLiteral("Yüz"), picture, *run.libraries);
  if (!document) {
    run.check(false, QStringLiteral("yüz projesi kurulamadı"));
    return;
  }
  EditorDocument& doc = *document;
  ItemSettings* stored = labItemSettings(run);
  if (!stored) return;
  ItemSettings& settings = *stored;
  // addMoment is given no time, so the playhead is set first. That leaves 0.5 s ahead of the
  // moment and 2.6 s after its start for the two frames below.
  doc.setPlayhead(1.0);
  doc.operations().addMoment(moment.id);
  const QString& n = moment.title;

  const LabFrame before = renderEditFrame(&doc, 0.5, 640, 360);
  const LabFrame drawn = renderEditFrame(&doc, 2.6, 640, 360);
  // The editor's renderer follows no face of its own: the drawing without
  // tracking is the same drawing, so the face checks show the gap plainly.
  const LabFrame untracked = renderEditFrame(&doc, 2.6, 640, 360);
  const double shown = labFramePSNR(before, drawn);
  // The frame ahead of the moment serves as the picture without it. Under 40 dB the two differ
  // enough to count the moment as drawn.
  run.check(shown < 40, n + QString::asprintf(": an düzenleyicide çiziliyor (ansız kareyle %.1f dB)", shown));
  const double tracked = labFramePSNR(drawn, untracked);
  run.check(tracked < 45,
            n + QString::asprintf(": yüz takibi kareyi değiştiriyor (takipsiz çizimle %.1f dB); duran karede de", tracked));

  struct Shape {
    const char* name;
    double width, height;
  };
  for (const Shape& shape : {Shape{"9:16", 1080, 1920}, Shape{"1:1", 1440, 1440}, Shape{"4:3", 1920, 1440},
                             Shape{"21:9", 2560, 1080}}) {
    doc.setOutputSize(shape.width, shape.height);
    // Scales the longer side to 640 pixels: 1080×1920 is drawn at 360×640, and 2560×1080 at
    // 640×270.
    const double scale = 640 / std::max(shape.width, shape.height);
    const LabFrame with = renderFittedFrame(doc, 2.6, shape.width * scale, shape.height * scale);
    const LabFrame without = renderFittedFrame(doc, 2.6, shape.width * scale, shape.height * scale);
    if (QLatin1String(shape.name) == QLatin1String("9:16") && with)
      labWritePNG(*with, QStringLiteral("an-dikey.png"), run.work);
    const double p = labFramePSNR(with, without);
    run.check(p < 45, n + QLatin1Char(' ') + QLatin1String(shape.name) +
                          QString::asprintf(" projede: yüz takibi çalışıyor (takipsiz çizimle %.1f dB)", p));
  }

  // The loop leaves the project at 21:9. A 16:9 output has to be back before the settings below
  // are compared with the first drawing at 640×360.
  doc.setOutputSize(2560, 1440);
  const int tracks = soundTracks(doc);
  // Expects one sound for each layer and one more for a clip, so two layers and a clip make 3. A
  // moment without sounds passes the check below as it is.
  const int sounds = int(moment.layers.size()) + (moment.clip ? 1 : 0);
  run.check(sounds == 0 || tracks >= sounds, n + QStringLiteral(": ") + QString::number(sounds) +
                                                 QStringLiteral(" ses katmanı çizelgede (anın başladığı yerde ") +
                                                 QString::number(tracks) + QStringLiteral(" iz)"));
  if (sounds > 0) {
    setSound(settings, moment.id, false);
    // The settings live outside the edit, so changing them doesn't touch the document. The
    // revision is raised by hand before the sound is built again.
    doc.bumpRevision();
    run.check(soundTracks(doc) < tracks, QStringLiteral("anın sesi kapatılınca ses izleri kalktı"));
  }
  setSound(settings, moment.id, std::nullopt);
  if (drawn) labWritePNG(*drawn, QStringLiteral("an-") + QString(n).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".png"), run.work);

  // The sound setting is already taken back at this point, so leaving here keeps nothing of the
  // trial in the shared settings.
  if (moment.settings.empty()) return;
  QStringList changed, unchanged;
  for (const KitSetting& setting : moment.settings) {
    // Each setting is moved off its default alone and cleared before the next one, so a changed
    // frame can be put down to that setting.
    settings.change(moment.id, setting.id, offDefaultValue(setting));
    doc.bumpRevision();
    // Under 50 dB against the first drawing, the setting counts as changing the frame.
    const double p = labFramePSNR(drawn, renderEditFrame(&doc, 2.6, 640, 360));
    (p < 50 ? changed : unchanged) << setting.name;
    settings.change(moment.id, setting.id, std::nullopt);
  }
  // The clearing at the end of the last round has no further round to raise the revision for it,
  // so this does.
  doc.bumpRevision();
  // One setting that changes the frame is enough to pass; the text lists the others for the
  // reader.
  run.check(!changed.empty(), n + QStringLiteral(": ayarlar düzenleyicide geçerli (kareyi değiştiren: ") +
                                  changed.join(QStringLiteral(", ")) + QStringLiteral("; değiştirmeyen: ") +
                                  unchanged.join(QStringLiteral(", ")) + QStringLiteral(")"));
}

// Puts a moment with a voice effect on the main video, whose sound is expected to be a 440 Hz
// tone, and compares the pitch near the moment with the pitch well after it.
void soundTrial(Run& run, const Moment& moment) {
  std::unique_ptr<EditorDocument> document = project(QStringLiteral("Ses Efekti"), run.args.mainVideo, *run.libraries);
  if (!document) {
    run.check(false, QStringLiteral("ses efekti projesi kurulamadı"));
    return;
  }
  EditorDocument& doc = *document;
  ItemSettings* settings = labItemSettings(run);
  if (!settings) return;
  // The moment's own sounds are switched off so that they don't mix into the pitch being measured.
  setSound(*settings, moment.id, false);
  doc.setPlayhead(2.0);
  doc.operations().addMoment(moment.id);
  // The add leaves the new item selected. Kind and moment id are both compared, so nothing but
  // this moment is moved to 4 s.
  for (const EditorItem& item : doc.selection())
    if (item.kind == EditorItem::Kind::moment && doc.momentItem(item.text) &&
        doc.momentItem(item.text)->moment == moment.id)
      doc.operations().moveMoment(item.text, 4.0);
  const std::vector<float> samples = monoMix(doc);
  // The first window, 3 to 5 s, surrounds the moved moment; the second, 8 to 10 s, lies well
  // behind it.
  const double inside = pitchHz(samples, 3, 5), outside = pitchHz(samples, 8, 10);
  // 480000 samples are 10 s at 48 kHz, so the mix must reach past both windows. Outside, the tone
  // has to stay within 6 Hz of 440; inside, it has to be more than 20 Hz away.
  run.check(samples.size() > 480000 && std::abs(outside - 440) < 6 && std::abs(inside - 440) > 20,
            moment.title + QString::asprintf(": ses efekti videonun sesinde (anın içinde %.0f Hz, dışında %.0f Hz; "
                                             "kaynak 440 Hz)",
                                             inside, outside));
  setSound(*settings, moment.id, std::nullopt);
}

}  // namespace

// A missing face moment, portrait or voice moment only prints that the trial is skipped. Failures
// inside the trials are recorded through run.check, so the return value is true in either case.
bool momentChecks(Run& run) {
  const std::vector<Moment> moments = MomentLibrary(KitLibrary::rootURL()).allMoments();
  const std::optional<Moment> face = faceMoment(moments);
  const std::optional<QString> picture = portrait();
  if (face && picture) faceTrial(run, *face, *picture);
  else print(QStringLiteral("  (yüz takibi isteyen an ya da örnek portre yok: an denemesi atlandı)"));

  if (const std::optional<Moment> sound = soundMoment(moments)) soundTrial(run, *sound);
  else print(QStringLiteral("  (ses efekti olan an yok: deneme atlandı)"));
  return true;
}

}  // namespace pellavo::BrollLab
