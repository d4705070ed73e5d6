// `--brolllab`: a title over one video used twice ("Bağlantı"), an upper
// video longer than the main story ("Uzun Üst") and music longer than the
// main project's videos.

#include "diagnostics/editor/BrollLab.h"
#include "editor/document/EditorLibraries.h"

#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/playback/EditorComposition.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace pellavo::BrollLab {

using ReplayLab::print;

namespace {

// Drives projects built from the named media through the editor's operations and measures their
// timelines, drawn frames and built compositions. The connection project stays in the run for
// later steps, the long upper one is local and saved before it goes, and the music group borrows
// the main project and undoes its edit afterwards. In the connection project an operation starts
// from the state the previous one left, so the expected seconds hold only in this order. The fixed
// 20 and 40 second figures need a main video 20 seconds long.
bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// A number as its shortest exact decimal, always with a point ("40.0").
QString shortestText(double v) {
  QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
  // 40 comes out as "40" and gains ".0", while 40.01 already has its point. An exponent or the n
  // of "inf" and "nan" also leaves the text as it is.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
    text += QStringLiteral(".0");
  return text;
}

// The pointers are borrowed from the document's timeline, so read them before the next operation
// changes it.
std::vector<const EditorAttached*> rowsOf(const EditorDocument& doc, const QUuid& title) {
  std::vector<const EditorAttached*> rows;
  for (const EditorAttached& r : doc.timeline().titleClips)
    if (r.item == title) rows.push_back(&r);
  return rows;
}

// Exactly one row for the title, starting at `start` and `length` long when those are given.
bool oneRow(const EditorDocument& doc, const QUuid& title, std::optional<double> start, std::optional<double> length) {
  const auto rows = rowsOf(doc, title);
  if (rows.size() != 1) return false;
  if (start && !near(rows.front()->start, *start, 0.001)) return false;
  if (length && !near(rows.front()->end - rows.front()->start, *length, 0.001)) return false;
  return true;
}

}  // namespace

void connectionProject(Run& run) {
  const std::optional<QString> folder = EditorDocument::createProject(QStringLiteral("Bağlantı"), {run.args.mainVideo});
  run.connection = folder ? EditorDocument::open(*folder, *run.libraries) : nullptr;
  if (!run.connection || run.connection->edit().media.empty()) {
    run.check(false, QStringLiteral("bağlantı projesi kurulamadı"));
    return;
  }
  EditorDocument& doc = *run.connection;
  // The same media item goes in a second time, making two clips of one source. A title tied to the
  // source instead of to a clip would then show up twice.
  doc.operations().appendAtEnd({doc.edit().media.front().id});
  const EditorTimeline& tl = doc.timeline();
  run.check(tl.clips.size() == 2 && std::abs(tl.storyEnd - 40) < 0.01,
            QStringLiteral("aynı video iki kez ana hikâyede (%1 klip, %2 sn)")
                .arg(tl.clips.size())
                .arg(shortestText(tl.storyEnd)));

  doc.setPlayhead(5.0);
  doc.operations().addTitle(TitlePreset::title);
  // The new title's id is read from the selection, so this relies on addTitle leaving the title
  // selected.
  if (doc.selection().isEmpty() || doc.selection().begin()->kind != EditorItem::Kind::title) return;
  const QUuid title = doc.selection().begin()->id;
  run.check(oneRow(doc, title, std::nullopt, std::nullopt),
            QStringLiteral("yazı tek yerde (aynı video iki kez olsa da): ") + QString::number(rowsOf(doc, title).size()));

  doc.operations().moveTitleItem(title, std::nullopt, 3.0);
  run.check(oneRow(doc, title, 3.0, std::nullopt), QStringLiteral("sola taşınan yazı yine tek, 3. saniyede"));

  // Spans the title from 8 to 14 so that the cut at 10 falls inside it. A title cut along with the
  // video would give two rows, or one shorter than 6 seconds.
  doc.operations().moveTitleItem(title, std::nullopt, 8.0);
  doc.operations().trimTitle(title, false, 8.0, 14.0);
  doc.setSelection({});
  doc.operations().splitAt(std::nullopt, {}, 10.0);
  run.check(doc.timeline().clips.size() == 3 && oneRow(doc, title, std::nullopt, 6.0),
            QStringLiteral("altındaki video bölününce yazı kesilmedi (6 sn, tek parça)"));

  // Two seconds go from the start of the first clip, so what stood at 8 has to stand at 6.
  doc.operations().setClipEdge(doc.timeline().clips.front().id, true, 2.0);
  run.check(oneRow(doc, title, 6.0, 6.0), QStringLiteral("videonun başı kırpılınca yazı içeriğiyle kaydı (6. sn), boyu aynı"));

  // The first clip now keeps 2 to 7 of its source and ends at 5, before the title at 6. The title
  // must hold its time and hang on the next clip instead.
  doc.operations().setClipEdge(doc.timeline().clips.front().id, false, 7.0);
  const auto item = doc.titleItem(title);
  const bool reanchored = doc.timeline().clips.size() >= 2 && item && item->clip == doc.timeline().clips[1].id;
  run.check(oneRow(doc, title, 6.0, std::nullopt) && reanchored,
            QStringLiteral("bağlandığı yer kırpılınca yazı yerinde kaldı, altındaki klibe bağlandı"));

  // For a 20 second video the three clips last 5, 10 and 20, so v is 35, the title runs from 40 to
  // 46 and the project ends at v + 11 = 46.
  const double v = doc.timeline().storyEnd;
  doc.operations().moveTitleItem(title, std::nullopt, v + 5);
  run.check(oneRow(doc, title, v + 5, 6.0) && near(doc.duration(), v + 11, 0.001),
            QString::asprintf("yazı videonun bittiği yerin 5 sn ötesinde, tam boyunda (proje %.1f sn, video %.1f sn)",
                              doc.duration(), v));

  // v + 7 lies within the title and v + 2 in the gap before it. A title covers little of the
  // frame, so a mean of 1 is enough. A frame that cannot be drawn gives −1 and fails both halves.
  const int lit = regionMean(renderEditFrame(&doc, v + 7, 640, 360), 0, 0, 1, 1);
  const int dark = regionMean(renderEditFrame(&doc, v + 2, 640, 360), 0, 0, 1, 1);
  run.check(lit >= 1 && dark == 0, QStringLiteral("videonun ötesinde yazı siyah zeminde görünüyor (%1), yazısız yer siyah (%2)")
                                       .arg(lit)
                                       .arg(dark));

  // Brings the title back over the first clip, so that deleting this clip has to take the title
  // along.
  doc.operations().moveTitleItem(title, std::nullopt, 1.0);
  doc.setSelection({EditorItem::clip(doc.timeline().clips.front().id)});
  doc.operations().rippleDelete();
  run.check(!doc.titleItem(title), QStringLiteral("klip silinince ona bağlı yazı da silindi"));
  doc.history().undo();
  run.check(doc.titleItem(title).has_value(), QStringLiteral("geri al yazıyı geri getirdi"));
}

bool longUpperChecks(Run& run) {
  const std::optional<QString> folder = EditorDocument::createProject(QStringLiteral("Uzun Üst"), {run.args.broll});
  const std::unique_ptr<EditorDocument> doc = folder ? EditorDocument::open(*folder, *run.libraries) : nullptr;
  if (!doc) return true;
  // Shared with the callback, so an import that finishes after the wait has given up still writes
  // to living memory.
  auto box = std::make_shared<std::vector<QUuid>>();
  doc->operations().importMedia({run.args.mainVideo}).then([box](const std::vector<QUuid>& ids) { *box = ids; });
  if (!labWaitFor([&] { return !box->empty(); }, 10, 0.05)) return true;
  const double v = doc->timeline().storyEnd;
  doc->operations().addOverlays(*box, true, 0);

  const auto& rows = doc->timeline().overlayClips;
  const double rowLength = rows.empty() ? -1 : rows.front().end - rows.front().start;
  run.check(!rows.empty() && near(rows.front().end, 20, 0.05) && near(doc->duration(), 20, 0.05),
            QString::asprintf("üstteki video kendi boyunda (%.1f sn), proje %.1f sn (ana video %.1f sn)", rowLength,
                              doc->duration(), v));

  // v + 6 has to fall between the end of the b-roll and 20 seconds, where the upper video plays
  // alone.
  const std::optional<QImage> frame = renderEditFrame(doc.get(), v + 6, 640, 360);
  const bool upper = !doc->edit().overlays.empty();
  const NRect f = upper ? doc->edit().overlays.front().frame : NRect{};
  // Measures the middle 60 percent of the box, leaving out a fifth at each side so its edges do
  // not count. A box at x 0.5 and 0.4 wide is read from 0.58 over a width of 0.24.
  const int box60 = upper ? regionMean(frame, f.x + 0.2 * f.w, f.y + 0.2 * f.h, 0.6 * f.w, 0.6 * f.h) : -1;
  // This patch runs from 0.05 to 0.35 both ways and must lie clear of the box, or it could not be
  // black.
  const int around = regionMean(frame, 0.05, 0.05, 0.3, 0.3);
  run.check(around == 0 && box60 >= 11,
            QStringLiteral("ana video bitince üstteki video siyah zeminde oynuyor (kutu %1, çevresi %2)").arg(box60).arg(around));

  // Looks at the composition built for playback, which the drawn frame above says nothing about:
  // it could still end with the main video.
  const EditorPlayback::Built built = EditorPlayback::build(*doc->snapshot());
  const bool lastHasUpper = !built.spans.empty() && !built.spans.back().tracks.empty();
  run.check(near(built.comp.duration, 20, 0.05) && lastHasUpper,
            QString::asprintf("oynatıcı: kompozisyon %.1f sn, son aralıkta üstteki videonun izi var", built.comp.duration));
  doc->flushSave();
  return true;
}

bool longMusicChecks(Run& run) {
  EditorDocument& doc = *run.main;
  const EditorEdit saved = doc.edit();
  const double v = doc.timeline().storyEnd;
  doc.setSelection({});
  doc.setPlayhead(0);
  const double m = v + 8;
  // Waiting for the count to grow, instead of for any music at all, keeps a track already in the
  // project from passing as the new one.
  const size_t before = doc.edit().music.size();
  doc.operations().addMusic(labToneFile(run.work, m), m);
  doc.operations().flushMediaCopies();
  (void)labWaitFor([&] { return doc.edit().music.size() > before; }, 10);

  run.check(std::abs(doc.duration() - m) < 0.01 && std::abs(doc.timeline().storyEnd - v) < 0.001,
            QString::asprintf("müzik videodan uzun: proje %.1f sn (video %.1f sn, müzik %.1f sn)", doc.duration(),
                              doc.timeline().storyEnd, m));
  // v - 1 is still over the videos; v + 3 lies in the 8 seconds where the music goes on alone.
  const int lit = regionMean(renderEditFrame(&doc, v - 1, 320, 180), 0, 0, 1, 1);
  const int beyond = regionMean(renderEditFrame(&doc, v + 3, 320, 180), 0, 0, 1, 1);
  run.check(lit >= 11 && beyond == 0,
            QStringLiteral("videoların ötesi siyah (ortalama %1), öncesi görüntü (%2)").arg(beyond).arg(lit));
  const EditorPlayback::Built built = EditorPlayback::build(*doc.snapshot());
  run.check(near(built.comp.duration, m, 0.05), QString::asprintf("oynatıcının kompozisyonu %.2f sn", built.comp.duration));
  // The window groups that run next use this same project, so the music must be gone by then.
  undoBack(doc, saved);
  return true;
}

}  // namespace pellavo::BrollLab
