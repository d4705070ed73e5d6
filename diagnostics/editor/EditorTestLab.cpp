// `--editortest FOLDER FILE`: a recording (or project) opened as an editor
// document without a window, edited by a fixed series of the document's own
// operations, exported with the real export and its sound level measured.
// The folder's own `edit.json` is the user's: it is copied before the
// document opens and put back, byte for byte, however the run ends.

#include "diagnostics/editor/EditorLab.h"
#include "editor/document/EditorLibraries.h"

#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "kits/looks/LookLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/transition/TransitionLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pellavo::EditorLab {

namespace {

using ReplayLab::print;

// The shortest decimal that reads back to the same number, with ".0" on whole numbers.
QString shortest(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // 3 becomes "3.0" and 0.4 stays as it is. Numbers with an exponent are left alone, and the test
  // for "n" does the same for "inf" and "nan".
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
    text += QStringLiteral(".0");
  return text;
}

// A transition without an id prints under the name "yumuşak", for example "yumuşak 0.4 sn"; a clip
// without a transition prints "yok".
QString transitionText(const std::optional<EditorEdit::Transition>& transition) {
  if (!transition) return QStringLiteral("yok");
  return transition->id.value_or(QStringLiteral("yumuşak")) + QLatin1Char(' ') + shortest(transition->duration) +
         QStringLiteral(" sn");
}

// A clip shows either a media item or a segment of the recording, and `media` decides which. A
// media item that is not found or a segment number out of range gives an empty name, so printing
// goes on.
QString clipName(const EditorDocument& doc, const EditorClip& clip) {
  if (clip.media) {
    const auto item = doc.mediaItem(*clip.media);
    return item ? item->name : QString();
  }
  const auto& segments = doc.segments();
  return clip.segment >= 0 && clip.segment < int64_t(segments.size()) ? segments[size_t(clip.segment)].name : QString();
}

// Printed before the first edit, as the state to compare the later lines with: `edit` ends with a
// line of the same counts.
void printOpened(const EditorDocument& doc) {
  const EditorTimeline& tl = doc.timeline();
  print(QString::asprintf("kayıt: %.2f sn, %d parça, %d klip, %d an", doc.length(), int(doc.segments().size()),
                          int(tl.clips.size()), int(tl.momentClips.size())));
  for (const EditorClip& clip : tl.clips)
    print(QString::asprintf("  klip %d: %s %.2f–%.2f, geçiş %s", int(clip.index), qUtf8Printable(clipName(doc, clip)),
                            clip.ds, clip.de, qUtf8Printable(transitionText(clip.transition))));
  for (const EditorMomentClip& m : tl.momentClips)
    print(QString::asprintf("  an %s: %s @%.2f, %.2f sn%s", qUtf8Printable(m.key), qUtf8Printable(m.title), m.start,
                            m.length, m.hold ? " (basılı)" : ""));
  for (const EditorLookClip& look : tl.lookClips)
    print(QString::asprintf("  %s %s: %.2f–%.2f", look.kind == EditorEdit::LookItem::Kind::look ? "görünüm" : "lens",
                            qUtf8Printable(look.title), look.start, look.end));
}

// The pointer leads into the document's current clip list, so it is asked for anew after
// operations that may change that list. Null means there are too few clips.
const EditorClip* clipNumber(const EditorDocument& doc, size_t n) {
  const auto& clips = doc.timeline().clips;
  return n < clips.size() ? &clips[n] : nullptr;
}

// The fixed series of edits; a step whose clip is not there is passed over.
void edit(EditorDocument& doc, const QString& tonePath) {
  doc.operations().removeRange(1.0, 3.0);
  for (const EditorMomentClip& m : doc.timeline().momentClips)
    if (m.title == QStringLiteral("Sarsıntı")) {
      doc.setSelection({EditorItem::moment(m.key)});
      // The loop is left right after the deletion, because the list it walks belongs to the
      // timeline that was just changed.
      doc.operations().rippleDelete();
      break;
    }
  // The transition goes on the second clip, so a single clip skips the step. Titles are matched in
  // Turkish or English, and the first match is used with the length its library gives it.
  if (doc.timeline().clips.size() >= 2)
    for (const auto& item : TransitionLibrary(KitLibrary::rootURL()).items())
      if (item->title.startsWith(QStringLiteral("Kay")) || item->title == QStringLiteral("Slide")) {
        EditorEdit::Transition transition;
        transition.id = item->id;
        transition.duration = item->seconds;
        doc.operations().setTransition(doc.timeline().clips[1].id, transition);
        break;
      }
  // Four seconds before the end, or the start for something shorter: 10 s gives 6 and 3 s gives 0.
  doc.setPlayhead(std::max(doc.duration() - 4, 0.0));
  for (const Moment& moment : MomentLibrary(KitLibrary::rootURL()).allMoments())
    if (moment.title == QStringLiteral("Kara Delik")) {
      doc.operations().addMoment(moment.id);
      break;
    }
  // The split falls at 5 s, or one second before the end when that comes sooner: a length of 4 s
  // gives 3.
  doc.setPlayhead(std::min(doc.duration() - 1, 5.0));
  doc.setSelection({});
  doc.operations().splitAtPlayhead();

  const std::vector<EditorAudioLane> lanes = doc.audioLanes();
  if (const EditorClip* first = clipNumber(doc, 0)) {
    doc.operations().updateClipLaneMix(first->id, lanes.empty() ? QString() : lanes.front().id,
                                       [](EditorEdit::AudioMix& mix) {
                                         mix.gain = -6.0;
                                         mix.fadeIn = 1.0;
                                       });
    doc.setSelection({EditorItem::clip(first->id)});
    doc.operations().copySelection();
    // The paste goes in where the last clip starts. If there is just one clip, that is the start
    // of the clip that was copied.
    doc.setPlayhead(doc.timeline().clips.back().ds);
    doc.operations().pasteAtPlayhead();
  }
  const double before = doc.duration();
  doc.setSelection({});
  // The playhead stands half a second inside the second clip, so the trim has something to cut at
  // its front: a clip starting at 4.0 puts it at 4.5. The printed lengths show what the trim took
  // away.
  if (const EditorClip* second = clipNumber(doc, 1)) {
    doc.setPlayhead(second->ds + 0.5);
    doc.operations().trimStartToPlayhead();
    print(QString::asprintf("  Q: %.2f → %.2f sn", before, doc.duration()));
  }
  // The same from the other side, with the clip looked up again because the first trim has moved
  // its edges.
  if (const EditorClip* second = clipNumber(doc, 1)) {
    doc.setPlayhead(second->de - 0.5);
    doc.operations().trimEndToPlayhead();
    print(QString::asprintf("  W: → %.2f sn", doc.duration()));
  }
  const std::vector<Look> looks = LookLibrary(KitLibrary::rootURL()).items();
  // Needs a third clip and at least one installed look; otherwise the step prints nothing. The row
  // count printed with it comes from the timeline after the look was added.
  if (const EditorClip* third = clipNumber(doc, 2); third && !looks.empty()) {
    doc.setSelection({EditorItem::clip(third->id)});
    doc.operations().applyLook(EditorEdit::LookItem::Kind::look, looks.front().id);
    print(QStringLiteral("  görünüm eklendi: ") + looks.front().title + QStringLiteral(", satır ") +
          QString::number(doc.timeline().lookRows));
  }
  for (const EditorClip& clip : doc.timeline().clips) {
    if (!clip.transition) continue;
    EditorEdit::Transition transition;
    transition.id = clip.transition->id;
    transition.duration = 0.4;
    // Copied out before the edit, since `clip` refers into the timeline that setTransition
    // changes, and the id is needed again to read the result.
    const QUuid id = clip.id;
    doc.operations().setTransition(id, transition);
    // Read back from the document, so the line shows the length it holds and not the 0.4 asked
    // for; -1.00 means the clip has no transition any more.
    const auto now = doc.clipTransition(id);
    print(QString::asprintf("  geçiş süresi: %.2f", now ? now->duration : -1.0));
    break;
  }
  if (!lanes.empty()) {
    const QString lane = lanes.front().id;
    doc.operations().updateLaneMix(lane, [](EditorEdit::LaneMix& mix) { mix.muted = true; });
    doc.history().undo();
    const auto mix = doc.edit().lanes.find(lane);
    // A lane without an entry counts as not muted, since undoing the first change to a lane may
    // take its entry away. The line then prints "true" for an undo that worked.
    const bool stillMuted = mix != doc.edit().lanes.end() && mix->muted;
    print(QStringLiteral("  iz sessiz geri alındı: ") + (stillMuted ? QStringLiteral("false") : QStringLiteral("true")));
    // Redo and undo once more, so that both directions are exercised and the series goes on with
    // the mute undone.
    doc.history().redo();
    doc.history().undo();
  }

  doc.setPlayhead(2.0);
  doc.operations().addMusic(tonePath, 6.0);
  // The tone is copied into the project off the main thread; the music item
  // and its selection arrive once the copy is done.
  doc.operations().flushMediaCopies();
  // The kind is checked because, if no music was added, the selection can still hold something
  // from an earlier step.
  if (!doc.selection().isEmpty() && doc.selection().begin()->kind == EditorItem::Kind::music)
    doc.operations().updateMusicMix(doc.selection().begin()->id, [](EditorEdit::AudioMix& mix) {
      mix.gain = -6.0;
      // With the tone placed at 2 s, a fade of two seconds brings it to its full level at 4 s, so
      // the earlier measured windows are expected to be lower.
      mix.fadeIn = 2.0;
    });
  // The first lane is silenced for good this time, so that its sound does not add to the tone
  // whose level is measured after the export.
  if (!lanes.empty())
    doc.operations().updateLaneMix(lanes.front().id, [](EditorEdit::LaneMix& mix) { mix.muted = true; });
  print(QString::asprintf("düzenlenmiş: %.2f sn, %d sahne klibi, %d an", doc.duration(),
                          int(doc.timeline().clips.size()), int(doc.timeline().momentClips.size())));
}

}  // namespace

std::optional<int> editorTestFlags(const CommandLine& line, const EditorLibraries& libraries) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--editortest"));
  // Both values must follow the flag: with the flag at index 1 the list needs at least four
  // entries.
  if (at < 0 || at + 2 >= args.size()) return std::nullopt;
  return editorTest(args[at + 1], args[at + 2], libraries);
}

int editorTest(const QString& folder, const QString& output, const EditorLibraries& libraries) {
  prepareRun();
  // Made before the document opens, so it reads the edit as the user left it. Being declared
  // before the document, it is also destroyed after it if the function is left early.
  EditKeeper keeper(folder, QStringLiteral("edit.json.deneme"));
  std::unique_ptr<EditorDocument> document = EditorDocument::open(folder, libraries);
  if (!document) {
    print(QStringLiteral("kayıt açılamadı"));
    return 1;
  }
  printOpened(*document);
  {
    // A folder of this run only: nobody else can put a file or a link where the tone goes.
    QTemporaryDir toneDir;
    const QString tone = toneDir.isValid() ? toneDir.filePath(QStringLiteral("pellavo-lab-ton.caf")) : QString();
    if (toneDir.isValid()) {
      (void)QFile::setPermissions(toneDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      (void)writeTestTone(tone);  // without it the music step finds no file and adds nothing
    }
    // `edit` waits for the tone to be copied into the project before it returns, so the temporary
    // folder can be deleted at the end of this block.
    edit(*document, tone);
  }

  // Exported at the document's own frame rate and without a time limit, so a long recording may
  // take as long as it needs.
  const ExportOutcome exported = exportAndWait(*document, output, 1920, 1080);
  print(QString::asprintf("dışa aktarma: %s %s · %.1f sn sürdü", exported.ok ? "tamam" : "olmadı",
                          qUtf8Printable(exported.message), exported.seconds));

  const std::vector<float> samples = monoSamples(output);
  if (!samples.empty()) {
    QStringList levels;
    for (const double v : levelList(samples)) levels << QString::asprintf("%.2f", v);
    // The expected figure is a root mean square: 0.5 / √2 is about 0.354, and −6 dB multiplies it
    // by about 0.501, giving 0.177, printed as 0.18.
    print(QStringLiteral("  ses düzeyi 1,75–6 sn (0,5 sn arayla): ") + levels.join(QLatin1Char(' ')) +
          QString::asprintf(" · beklenen tepe ≈ %.2f (−6 dB, 0,5 genlik)", 0.17713024868723015));
  }

  // The document's last save is written and the document gone before the
  // folder's own edit goes back, so nothing writes over it afterwards.
  document->flushSave();
  document.reset();
  // Called by hand to fix its place after the document's end; the keeper's destructor then finds
  // the work done and does nothing.
  keeper.restore();
  // A failed export also ends here with 0: its result is in the printed line, and 1 is kept for a
  // folder that does not open.
  return 0;
}

}  // namespace pellavo::EditorLab
