// `--projecttest OUT MEDIA…`: plain media files become an editor project,
// which is shortened, given a transition, a look, a moment and a sound fade,
// exported and summed up in a contact sheet of frames around its cuts.

#include "diagnostics/editor/EditorLab.h"
#include "editor/document/EditorLibraries.h"

#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "kits/looks/LookLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "platform/MediaClock.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace pellavo::EditorLab {

namespace {

using ReplayLab::print;

// A missing transform, or one without exactly six numbers, counts as identity, so the media list
// reports no rotation for it. The comparison is exact: a matrix that is off by a rounding error
// counts as a real transform.
bool isIdentity(const std::optional<std::vector<double>>& transform) {
  if (!transform || transform->size() != 6) return true;
  static const std::vector<double> identity{1, 0, 0, 1, 0, 0};
  return *transform == identity;
}

void clearSelection(EditorDocument& document) {
  if (!document.selection().isEmpty()) document.setSelection({});
}

// Frames are taken from the exported movie, while the cut times come from the edited timeline, so
// the document must still be in the state that was exported. Without frames the function returns
// quietly and leaves no sheet.
void writeContactSheet(const EditorDocument& document, const QString& movie, const QString& sheet) {
  const auto& clips = document.timeline().clips;
  std::vector<double> times{0.5, 2.6};
  if (clips.size() >= 2) {
    const double cut = clips[1].ds;
    // Samples just before, just after and well past the first cut: with the cut at 8.00 these are
    // 7.75, 8.25 and 11.00.
    times.insert(times.end(), {cut - 0.25, cut + 0.25, cut + 3.0});
  }
  if (clips.size() >= 3) times.push_back(clips[2].ds + 2.0);
  const auto frames = framesAt(movie, times, 480);
  if (frames.empty()) return;
  // The first frame sets the cell size, and any frame of another size is stretched into its cell.
  const QSize cell = frames.front().second.size();
  QImage image(cell.width() * int(frames.size()), cell.height(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  // A new QImage holds uninitialised memory, so it is cleared before anything is drawn.
  image.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the image before the writer
    // reads it.
    QPainter painter(&image);
    for (size_t i = 0; i < frames.size(); ++i)
      painter.drawImage(QRect(QPoint(int(i) * cell.width(), 0), cell), frames[i].second);
  }
  QImageWriter writer(sheet, "png");
  if (!writer.write(image)) return;
  QStringList written;
  for (const double t : times) written << QString::asprintf("%.2f", t);
  print(QStringLiteral("kareler: ") + written.join(QStringLiteral(" · ")) + QStringLiteral(" → kareler.png"));
}

}  // namespace

std::optional<int> projectTestFlags(const CommandLine& line, const EditorLibraries& libraries) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--projecttest"));
  // OUT and at least one more argument must follow: with the flag at index 1, at least four
  // arguments are needed. Otherwise nullopt tells the caller that this mode was not asked for.
  if (at < 0 || at + 2 >= args.size()) return std::nullopt;
  QStringList media;
  // Anything after OUT that starts with a dash is passed over, so a media file with such a name
  // has to be given with a folder in front.
  for (qsizetype i = at + 2; i < args.size(); ++i)
    if (!args[i].startsWith(QLatin1Char('-'))) media << args[i];
  return projectTest(args[at + 1], media, libraries);
}

int projectTest(const QString& output, const QStringList& media, const EditorLibraries& libraries) {
  prepareRun();
  const QDir out(output);
  (void)QDir().mkpath(output);  // a folder that cannot be made shows in the export line
  // A value already in the environment wins. The default is set before the project is created and
  // lies inside the output folder.
  if (!qEnvironmentVariableIsSet("PELLAVO_PROJECTS_DIR"))
    qputenv("PELLAVO_PROJECTS_DIR", out.filePath(QStringLiteral("projeler")).toUtf8());

  const double t0 = MediaClock::now();
  const std::optional<QString> folder = EditorDocument::createProject(QStringLiteral("Deneme"), media);
  // Opening is tried only when a folder was created, and both failures end in the same message and
  // exit code 1.
  std::unique_ptr<EditorDocument> document = folder ? EditorDocument::open(*folder, libraries) : nullptr;
  if (!document) {
    print(QStringLiteral("proje kurulamadı"));
    return 1;
  }
  EditorDocument& doc = *document;
  print(QString::asprintf("proje: %s · %.0f ms · çıkış %d×%d", qUtf8Printable(QFileInfo(*folder).fileName()),
                          (MediaClock::now() - t0) * 1000, doc.output().width(), doc.output().height()));
  for (const EditorEdit::MediaItem& item : doc.edit().media)
    print(QString::asprintf("  medya %s: %d×%d %.2f kare/sn %.1f sn, ses %s, dönüş %s", qUtf8Printable(item.name),
                            int(item.width), int(item.height), item.fps, item.duration, item.hasAudio ? "var" : "yok",
                            isIdentity(item.transform) ? "yok" : "var"));

  // Goes from the last clip to the first, so whatever a trim does to later clips falls on ones
  // already handled. The signed index matters: an empty timeline starts at -1 and skips the loop,
  // where an unsigned one would wrap around.
  for (int64_t k = int64_t(doc.timeline().clips.size()) - 1; k >= 0; --k) {
    clearSelection(doc);
    // A copy, because the trim below changes the timeline this clip is read from.
    const EditorClip clip = doc.timeline().clips[size_t(k)];
    doc.setPlayhead(clip.ds + 8);
    // Only clips longer than 8.1 seconds are cut, so a trim takes off more than a tenth of a
    // second. A clip from 5 to 25 is cut at 13 and keeps 8 seconds; one of 8.05 seconds stays
    // whole.
    if (clip.de - clip.ds > 8.1) doc.operations().trimEndToPlayhead();
  }

  if (doc.timeline().clips.size() >= 2) {
    const auto transitions = TransitionLibrary(KitLibrary::rootURL()).items();
    if (!transitions.empty()) {
      const auto& item = transitions.front();
      EditorEdit::Transition transition;
      transition.id = item->id;
      transition.duration = 1.0;
      // The transition is set on the second clip, whose start is the cut that the contact sheet
      // looks at.
      doc.operations().setTransition(doc.timeline().clips[1].id, transition);
      print(QStringLiteral("  geçiş: ") + item->title);
    }
  }

  if (doc.timeline().clips.size() >= 2) {
    const std::vector<Look> looks = LookLibrary(KitLibrary::rootURL()).items();
    // The first look is the fallback when none has the wanted title. The pointer reaches into the
    // vector above, which therefore has to stay alive and unchanged until the look is applied.
    const Look* chosen = looks.empty() ? nullptr : &looks.front();
    for (const Look& look : looks)
      if (look.title == QStringLiteral("Noir")) {
        chosen = &look;
        break;
      }
    if (chosen) {
      // The call below gets only a kind and an id, so the selection has to name the clip first.
      doc.setSelection({EditorItem::clip(doc.timeline().clips[1].id)});
      doc.operations().applyLook(EditorEdit::LookItem::Kind::look, chosen->id);
      print(QStringLiteral("  görünüm: ") + chosen->title);
    }
  }

  {
    const std::vector<Moment> moments = MomentLibrary(KitLibrary::rootURL()).allMoments();
    const Moment* chosen = moments.empty() ? nullptr : &moments.front();
    for (const Moment& moment : moments)
      if (moment.title == QStringLiteral("Konfeti")) {
        chosen = &moment;
        break;
      }
    if (chosen) {
      // The moment is added by id alone; the playhead supplies its time and must be moved
      // beforehand.
      doc.setPlayhead(2.0);
      doc.operations().addMoment(chosen->id);
      print(QStringLiteral("  an: ") + chosen->title + QStringLiteral(" @2 sn"));
    }
  }

  if (!doc.timeline().clips.empty())
    doc.operations().updateClipLaneMix(doc.timeline().clips[0].id, kClipLane,
                                       [](EditorEdit::AudioMix& mix) { mix.fadeIn = 2.0; });

  QStringList lanes;
  for (const EditorAudioLane& lane : doc.audioLanes()) lanes << lane.title;
  print(QString::asprintf("  düzenlenmiş: %.2f sn, %d klip, ses izleri: %s", doc.duration(),
                          int(doc.timeline().clips.size()), qUtf8Printable(lanes.join(QStringLiteral(", ")))));

  const QString movie = out.filePath(QStringLiteral("proje-cikti.mp4"));
  const QSize shape = doc.output();
  // Keeps the project's shape at a width of 1920 and rounds to an even height, which video with
  // halved colour planes needs. An output of 1920×1080 gives 1080; 1080×1920 gives 3413.3, halved
  // and rounded to 1707, so 3414. The lower bound of 1 avoids a division by zero.
  const int height = 2 * int(std::round(1920.0 * shape.height() / std::max(shape.width(), 1) * 0.5));
  const ExportOutcome exported = exportAndWait(doc, movie, 1920, height);
  // The real and the expected length are printed for the reader to compare; a difference does not
  // change the exit code.
  print(QString::asprintf("dışa aktarma: %s %s · %.1f sn sürdü · dosya %.2f sn (beklenen %.2f)",
                          exported.ok ? "tamam" : "olmadı", qUtf8Printable(exported.message), exported.seconds,
                          fileSeconds(movie), doc.duration()));

  writeContactSheet(doc, movie, out.filePath(QStringLiteral("kareler.png")));
  print(QStringLiteral("proje klasörü: ") + *folder);
  doc.flushSave();
  // An export that did not finish is no passed check.
  return exported.ok ? 0 : 1;
}

}  // namespace pellavo::EditorLab
