// `--brolllab`: the main project "Ara Görüntü" made from the main video; the
// format of new projects, the import, a layout of titles and attached clips,
// split, picture-in-picture move, ripple delete, title rows and a kit
// transition across a cut. Everything after the layout undoes itself, so the
// later checks find the layout as it was made here.

#include "diagnostics/editor/BrollLab.h"
#include "editor/document/EditorLibraries.h"

#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/render/EditorRenderer.h"
#include "kits/transition/KitTransitionItem.h"
#include "kits/library/KitLibrary.h"
#include "kits/transition/TransitionLibrary.h"

#include <algorithm>
#include <cmath>

namespace pellavo::BrollLab {

using ReplayLab::print;

namespace {

bool near(double a, double b, double tolerance) { return std::abs(a - b) < tolerance; }

// The one item an add left selected, when it is of the wanted kind.
std::optional<QUuid> selected(const EditorDocument& doc, EditorItem::Kind kind) {
  if (doc.selection().isEmpty()) return std::nullopt;
  const EditorItem& item = *doc.selection().begin();
  if (item.kind != kind) return std::nullopt;
  return item.id;
}

// Returns a pointer into the given list, or null when the item has no entry. Read it before the
// next operation on the document, which may rebuild the timeline.
const EditorAttached* rowOf(const std::vector<EditorAttached>& rows, const QUuid& item) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const EditorAttached& r) { return r.item == item; });
  return it == rows.end() ? nullptr : &*it;
}

QString sizeText(double w, double h) { return QString::number(qint64(w)) + QStringLiteral("×") + QString::number(qint64(h)); }

// -1 stands for a title that has no clip in the timeline.
int64_t titleRow(const QUuid& title, const EditorDocument& doc) {
  const EditorAttached* r = rowOf(doc.timeline().titleClips, title);
  return r ? r->row : -1;
}

void creditTitleText(EditorEdit::TitleItem& t) { t.text = QStringLiteral("Deniz Arslan\nYönetmen"); }

void chapterTitleText(EditorEdit::TitleItem& t) {
  t.text = QStringLiteral("Bölüm 2");
  t.y = 0.3;
}

// The corner box of 9 % of the picture in the medium's own shape, held inside
// the picture with the same margin all round.
void defaultPipBox(EditorEdit::Overlay& o, const EditorDocument& doc, const QUuid& media) {
  // Frame values are fractions of the output, so width and height fractions stand for different
  // pixel lengths unless the output is square.
  const double W = doc.output().width(), H = std::max(1, doc.output().height());
  const auto item = doc.mediaItem(media);
  // An unknown medium is taken as 16:9, and a recorded height of 0 is raised to 1 to keep the
  // division valid.
  const double a = item ? double(item->width) / double(std::max<int64_t>(item->height, 1)) : 16.0 / 9.0;
  const double r = W / H;
  // The side margin is 4 % of the width. Multiplied by the output's aspect, it becomes the same
  // number of pixels as a fraction of the height: 0.071 of 1080 is about 77, like 0.04 of 1920.
  const double e = 0.04 * r;
  // This is the height fraction per width fraction that keeps the medium's shape: 1 when medium
  // and output share an aspect, about 3.16 for a 9:16 medium in a 16:9 output.
  const double d = r / std::max(a, 0.05);
  // Solves f * h = 0.09 with h = f * d. With d = 1 both are 0.3, a box of 576×324 in 1920×1080;
  // with d = 3.16 they are about 0.169 and 0.533.
  double f = std::sqrt(0.09 / d), h = f * d;
  const double g = 1 - 2 * e;
  // 0.92 is the width left between two margins of 0.04, and g the matching height. Whichever side
  // is too long is cut to its limit and the other is scaled by the same factor, so the shape
  // holds.
  if (f > 0.92) {
    h = h * 0.92 / f;
    f = 0.92;
    if (g < h) {
      f = 0.92 * g / h;
      h = g;
    }
  } else if (g < h) {
    f = f * g / h;
    h = g;
  }
  o.frame = NRect{0.04, e, f, h};
  o.fadeIn = o.fadeOut = 0.5;
}

// Opens the main project and leaves it in run.main for all later groups. Only a failure to do that
// returns false; the vertical project is a side trial with its own document.
bool formatChecks(Run& run) {
  const std::optional<QString> folder = EditorDocument::createProject(QStringLiteral("Ara Görüntü"), {run.args.mainVideo});
  run.main = folder ? EditorDocument::open(*folder, *run.libraries) : nullptr;
  if (!run.main) {
    print(QStringLiteral("proje kurulamadı"));
    return false;
  }
  EditorDocument& doc = *run.main;
  run.check(doc.output() == QSize(2560, 1440) && !doc.formatSuggestion(),
            QStringLiteral("yeni proje 2K (2560×1440); 16:9 video sorusuz oturdu"));

  const std::optional<QString> vertical = EditorDocument::createProject(QStringLiteral("Dikey"), {run.args.vertical});
  if (std::unique_ptr<EditorDocument> v = vertical ? EditorDocument::open(*vertical, *run.libraries) : nullptr) {
    const std::optional<QSizeF> suggestion = v->formatSuggestion();
    run.check(suggestion && suggestion->width() < suggestion->height(),
              QStringLiteral("dikey video: proje 2K kaldı, videoya uydurma önerildi (") +
                  (suggestion ? sizeText(suggestion->width(), suggestion->height()) : QStringLiteral("-")) +
                  QStringLiteral(")"));
    // Taking the suggestion means setting the output to its size, after which the document must
    // have nothing left to suggest.
    if (suggestion) v->setOutputSize(suggestion->width(), suggestion->height());
    run.check(suggestion && QSizeF(v->output()) == *suggestion && !v->formatSuggestion(),
              QStringLiteral("öneri kabul edilince proje videonun boyunda"));
    // The project is opened a second time while the first document still exists, so the new size
    // has to be on disk before that.
    v->flushSave();
    const std::unique_ptr<EditorDocument> again = EditorDocument::open(*vertical, *run.libraries);
    const std::optional<QSizeF> reopened = again ? std::optional<QSizeF>(QSizeF(again->output())) : std::nullopt;
    run.check(reopened == suggestion && !(again && again->formatSuggestion()),
              QStringLiteral("yeniden açınca biçim korunuyor, bir daha sorulmuyor"));
  }

  // The layout and the checks after it run at 1920×1080, and defaultPipBox computes its box from
  // this output.
  doc.setOutputSize(1920, 1080);
  print(QString::asprintf("proje: %d klip, %.1f sn, %d×%d, %.0f fps", int(doc.timeline().clips.size()), doc.duration(),
                          doc.output().width(), doc.output().height(), doc.fps()));
  return true;
}

bool importChecks(Run& run) {
  EditorDocument& doc = *run.main;
  // The callback shares ownership of the list, because it may still run after the wait has timed
  // out and this function has returned.
  auto box = std::make_shared<std::vector<QUuid>>();
  doc.operations()
      .importMedia({run.args.broll, run.args.vertical, run.args.photo})
      .then([box](const std::vector<QUuid>& ids) { *box = ids; });
  (void)labWaitFor([&] { return box->size() >= 3; }, 20);
  if (box->size() != 3) {
    print(QStringLiteral("içe aktarılamadı: ") + QString::number(box->size()));
    return false;
  }
  // This relies on the ids coming back in the order the files were requested: b-roll, vertical
  // video, photo.
  run.A = (*box)[0];
  run.B = (*box)[1];
  run.C = (*box)[2];
  for (const EditorEdit::MediaItem& m : doc.edit().media)
    print(QStringLiteral("  medya: ") + m.name + QLatin1Char(' ') + sizeText(double(m.width), double(m.height)) +
          QLatin1Char(' ') +
          (m.image.value_or(false) ? QStringLiteral("fotoğraf") : QString::asprintf("%.1f sn %.0f fps", m.duration, m.fps)));
  return true;
}

// Builds the layout and stores the id of each piece in run. An add is known to have worked by the
// item it leaves selected, so each id is read before the next add. A missing one ends the group,
// because later checks need those ids.
bool layoutChecks(Run& run) {
  EditorDocument& doc = *run.main;
  // At 1 s the title sits on the opening stretch of the main story that splitChecks later cuts off
  // at 1.5 s and deletes.
  doc.setPlayhead(1.0);
  doc.operations().addTitle(TitlePreset::lowerThird);
  const auto t1 = selected(doc, EditorItem::Kind::title);
  if (!t1) {
    print(QStringLiteral("yazı eklenemedi"));
    return false;
  }
  run.T1 = *t1;
  doc.operations().updateTitle(run.T1, creditTitleText);

  doc.operations().addOverlays({run.A}, false, 2.0);
  const auto o1 = selected(doc, EditorItem::Kind::overlay);
  if (!o1) {
    print(QStringLiteral("bağlı klip eklenemedi"));
    return false;
  }
  run.O1 = *o1;
  // The b-roll then covers 2 to 6 s, which splitChecks cuts into two equal halves at 4 s.
  doc.operations().setOverlayEdge(run.O1, false, 2.0, 6.0);

  doc.operations().addOverlays({run.B}, true, 7.0);
  const auto o2 = selected(doc, EditorItem::Kind::overlay);
  if (!o2) return false;
  run.O2 = *o2;
  doc.operations().addOverlays({run.C}, true, 12.0);
  const auto o3 = selected(doc, EditorItem::Kind::overlay);
  if (!o3) return false;
  run.O3 = *o3;
  doc.operations().updateOverlay(run.O3, [&](EditorEdit::Overlay& o) { defaultPipBox(o, doc, run.C); });

  doc.setPlayhead(8.0);
  doc.operations().addTitle(TitlePreset::title);
  const auto t2 = selected(doc, EditorItem::Kind::title);
  if (!t2) return false;
  run.T2 = *t2;
  doc.operations().updateTitle(run.T2, chapterTitleText);
  // The photo is used twice, attached at 12 s and here as a clip of the main story itself, which
  // is why the check below looks at the last clip.
  doc.operations().appendAtEnd({run.C});

  const EditorTimeline& tl = doc.timeline();
  print(QString::asprintf("düzen: %d klip, %.1f sn · bağlı %d (satır %d) · yazı %d (satır %d)", int(tl.clips.size()),
                          doc.duration(), int(tl.overlayClips.size()), int(tl.overlayRows), int(tl.titleClips.size()),
                          int(tl.titleRows)));
  for (const EditorAttached& r : tl.overlayClips)
    print(QString::asprintf("  bağlı: %.2f…%.2f satır %d", r.start, r.end, int(r.row)));
  for (const EditorAttached& r : tl.titleClips)
    print(QString::asprintf("  yazı: %.2f…%.2f satır %d", r.start, r.end, int(r.row)));
  run.check(tl.overlayClips.size() == 3 && tl.titleClips.size() == 2, QStringLiteral("üç bağlı klip, iki yazı"));
  const EditorAttached* r1 = rowOf(tl.overlayClips, run.O1);
  run.check(r1 && std::abs(r1->end - 6) < 0.01, QStringLiteral("ara görüntünün sonu 6 sn'ye kırpıldı"));
  // The clip's length on the timeline is its end less its start, expected to be 4 s. The empty
  // test comes first because back() needs at least one clip.
  const bool photoLast = !tl.clips.empty() && tl.clips.back().media == std::optional<QUuid>(run.C) &&
                         std::abs(tl.clips.back().de - tl.clips.back().ds - 4) < 0.01;
  run.check(photoLast, QStringLiteral("fotoğraf ana hikâyenin sonunda 4 sn"));
  run.check(doc.fps() == 30, QStringLiteral("kare hızı ilk videodan (30)"));
  return true;
}

// Runs three trials on the layout, each of which undoes its own steps before the next starts.
// Failures are recorded and don't stop the run.
void splitChecks(Run& run) {
  EditorDocument& doc = *run.main;
  // A full copy, not a reference, since the comparisons further down need the edit as it was
  // before the operations.
  const EditorEdit s1 = doc.edit();
  // With an overlay selected the split cuts that overlay and leaves the main story whole, so only
  // the overlay count grows, from 3 to 4.
  doc.setSelection({EditorItem::overlay(run.O1)});
  doc.setPlayhead(4.0);
  doc.operations().splitAtPlayhead();
  run.check(doc.edit().overlays.size() == 4 && s1.overlays.size() == 3,
            QStringLiteral("ara görüntü oynatma çizgisinde ikiye bölündü"));
  // The other attached clips start at 7 and 12 s, so only the two halves can match 2 or 4.
  const auto halves = std::count_if(doc.timeline().overlayClips.begin(), doc.timeline().overlayClips.end(),
                                    [](const EditorAttached& r) { return near(r.start, 2, 0.01) || near(r.start, 4, 0.01); });
  run.check(halves == 2, QStringLiteral("bölünen yarılar 2 ve 4 sn'de başlıyor"));
  const auto& overlays = doc.edit().overlays;
  // The left half keeps the old id, so the right half is the overlay with the same medium and a
  // different id. It must begin 4 - 2 = 2 s into the file.
  const auto right = std::find_if(overlays.begin(), overlays.end(), [&](const EditorEdit::Overlay& o) {
    return o.media == run.A && o.id != run.O1;
  });
  if (right != overlays.end())
    run.check(near(right->a, 2, 0.01), QStringLiteral("sağ yarı dosyada 2. saniyeden devam ediyor"));
  doc.history().undo();
  run.check(doc.edit() == s1, QStringLiteral("geri al bölmeyi kaldırdı"));

  doc.operations().moveOverlay(run.O2, std::nullopt, 7.5);
  const EditorAttached* r2 = rowOf(doc.timeline().overlayClips, run.O2);
  // The tolerance of 0.04 s is a little more than one frame at 30 fps, 0.033 s.
  run.check(r2 && near(r2->start, 7.5, 0.04), QStringLiteral("resim içinde resim 7,5 sn'ye taşındı"));
  doc.history().undo();

  // With nothing selected the split works on the main story. Its first clip is then the opening
  // 1.5 s, and deleting it moves everything behind it forward by that much.
  doc.setSelection({});
  doc.setPlayhead(1.5);
  doc.operations().splitAtPlayhead();
  if (!doc.timeline().clips.empty()) doc.setSelection({EditorItem::clip(doc.timeline().clips.front().id)});
  doc.operations().rippleDelete();
  const EditorAttached* slid = rowOf(doc.timeline().overlayClips, run.O1);
  // A b-roll clip that has vanished reads as -1, which is far enough from 0.5 to fail the check.
  const double x = slid ? slid->start : -1;
  run.check(std::abs(x - 0.5) < 0.04,
            QString::asprintf("öndeki 1,5 sn silinince ara görüntü 2 → %.2f sn'ye kaydı", x));
  run.check(!rowOf(doc.timeline().titleClips, run.T1) && doc.edit().titles.size() == 1,
            QStringLiteral("silinen parçaya bağlı yazı da silindi"));
  // One undo for the deletion and one for the split; setting the selection and the playhead is not
  // expected to add steps.
  doc.history().undo();
  doc.history().undo();
  run.check(doc.edit() == s1, QStringLiteral("iki geri alma her şeyi eski haline getirdi"));
}

// Follows three new titles through moves and a deletion to see that rows change only where titles
// collide. A title that can't be added returns false, which makes projectChecks stop.
bool titleRowChecks(Run& run) {
  EditorDocument& doc = *run.main;
  const EditorEdit s2 = doc.edit();
  QUuid ids[3];
  const double at[3] = {14.0, 15.5, 19.0};
  for (int i = 0; i < 3; ++i) {
    doc.setPlayhead(at[i]);
    doc.operations().addTitle(TitlePreset::title);
    const auto t = selected(doc, EditorItem::Kind::title);
    if (!t) return false;
    ids[i] = *t;
  }
  const QUuid &t3 = ids[0], &t4 = ids[1], &t5 = ids[2];
  // The rows are noted before the first move, so each later step can be compared with where the
  // titles stood.
  const int64_t r3 = titleRow(t3, doc), r4 = titleRow(t4, doc), r5 = titleRow(t5, doc);
  // Half a second earlier the title still has room, so all three rows must stay as they were.
  doc.operations().moveTitleItem(t5, std::nullopt, 18.5);
  const int64_t r5a = titleRow(t5, doc);
  const bool stayed = r5a == r5 && titleRow(t3, doc) == r3 && titleRow(t4, doc) == r4;
  // At 15.0 the title lands between the ones at 14.0 and 15.5. It has to give way to a row above
  // both, while those two keep theirs.
  doc.operations().moveTitleItem(t5, std::nullopt, 15.0);
  const int64_t up = titleRow(t5, doc);
  const bool kept = titleRow(t3, doc) == r3 && titleRow(t4, doc) == r4;
  doc.setSelection({EditorItem::title(t4)});
  // Removing the title at 15.5 should free a row, so the moved one drops by exactly one: if the
  // first two are on rows 0 and 1, it goes up to 2 and then ends on 1.
  doc.operations().rippleDelete();
  const int64_t after = titleRow(t5, doc);
  run.check(stayed && kept && std::max(r3, r4) < up && after == up - 1 && titleRow(t3, doc) == r3,
            QStringLiteral("satırlar: taşınan yazı yerinde kaldı (%1), çakışınca üste geçti (%2), boşalan satır kalktı (%3)")
                .arg(r5a)
                .arg(up)
                .arg(after));
  // Takes back three adds, two moves and a deletion without counting the steps.
  undoBack(doc, s2);
  return true;
}

// Draws the same moments with and without a transition, once on a plain cut and once where the
// second clip has been trimmed.
void transitionChecks(Run& run) {
  EditorDocument& doc = *run.main;
  const auto items = TransitionLibrary(KitLibrary::rootURL()).items();
  // The first transition of the library stands for them all. With an empty library both cases
  // still split and undo, but nothing is compared.
  const std::shared_ptr<const KitTransitionItem> kit = items.empty() ? nullptr : items.front();
  struct Case {
    QString name;
    double gap;
  };
  // With gap 0 the source runs on across the cut, so both sides show neighbouring pictures. With
  // gap 2 the second clip starts 2 s later in its file and the picture jumps.
  const Case cases[] = {{QStringLiteral("kesintisiz bölme"), 0}, {QStringLiteral("arası kırpılmış"), 2}};
  for (const Case& c : cases) {
    const EditorEdit s3 = doc.edit();
    doc.setSelection({});
    doc.setPlayhead(10.0);
    doc.operations().splitAtPlayhead();
    const auto& clips = doc.timeline().clips;
    if (c.gap > 0 && clips.size() >= 2) doc.operations().setClipEdge(clips[1].id, true, clips[1].a + c.gap);
    if (kit && !kit->title.isEmpty() && doc.timeline().clips.size() >= 2) {
      // The timeline is read again because trimming may have rebuilt it, and the id is copied so
      // that it stays valid through the operations that follow.
      const QUuid second = doc.timeline().clips[1].id;
      doc.operations().setTransition(second, std::nullopt);
      // This renderer takes its snapshot before the transition is set, so it goes on showing the
      // plain cut while the document changes.
      EditorRenderer plain(doc.reader(), doc.snapshot(), false);
      EditorEdit::Transition transition;
      transition.id = kit->id;
      transition.duration = 1.0;
      doc.operations().setTransition(second, transition);
      EditorRenderer with(doc.reader(), doc.snapshot(), false);
      const double t = doc.timeline().clips[1].ds;
      std::vector<double> values;
      // Looks 0.3 s to either side of the cut, so a transition visible on one side only doesn't
      // pass.
      for (const double at : {t - 0.3, t + 0.3}) {
        const auto a = renderFrameWith(plain, at, 640, 360), b = renderFrameWith(with, at, 640, 360);
        if (a && b) values.push_back(ReplayLab::psnr(labRegionPixels(*a, 0, 0, 1, 1), labRegionPixels(*b, 0, 0, 1, 1)));
      }
      // A frame that couldn't be drawn adds no value, so the size test fails the check and also
      // guards the two reads behind it.
      const bool visible = values.size() == 2 && values[0] < 36 && values[1] < 36;
      run.check(visible, c.name + QStringLiteral(" · ") + kit->title + QStringLiteral(" geçiş görünüyor (geçişsiz kareyle ") +
                             numberTexts(values, QStringLiteral(" / ")) + QStringLiteral(" dB)"));
    }
    // Undoing inside the loop lets the second case start from the same layout as the first.
    undoBack(doc, s3);
  }
}

}  // namespace

// The order matters: the import needs the project that formatChecks opens, and the layout needs
// the imported ids. False means a step that others build on didn't complete; failed measurements
// alone don't cause it.
bool projectChecks(Run& run) {
  if (!formatChecks(run) || !importChecks(run) || !layoutChecks(run)) return false;
  splitChecks(run);
  if (!titleRowChecks(run)) return false;
  transitionChecks(run);
  return true;
}

}  // namespace pellavo::BrollLab
