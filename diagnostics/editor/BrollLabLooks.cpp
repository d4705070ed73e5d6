// The b-roll lab's kit and layout checks on the speed project (page view, a
// kit background in 9:16, a scene over a clip, stream cards, an adjustment
// layer over two clips) and its look checks on the connection project (one
// clip only, two stacked, across a split, on an upper video).

#include "diagnostics/editor/BrollLab.h"
#include "diagnostics/editor/BrollLabTools.h"

#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/model/EditorUtilities.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "kits/page/PageLibrary.h"
#include "engine/model/StudioScene.h"

#include <cmath>

namespace pellavo::BrollLab {

namespace {

using ReplayLab::print;
using LookKind = EditorEdit::LookItem::Kind;

// A fixed size, so any two results can be compared pixel by pixel; the value is empty when the
// frame can't be drawn.
LabFrame drawAt(const EditorDocument& doc, double t) { return renderEditFrame(&doc, t, 640, 360); }

// The first title in the selection, or nothing. pageView finds the page it has just added this
// way, relying on the operation to leave the new item selected.
std::optional<QUuid> selectedTitle(const EditorDocument& doc) {
  for (const EditorItem& item : doc.selection())
    if (item.kind == EditorItem::Kind::title) return item.id;
  return std::nullopt;
}

// Draws the same three times before and after adding a page, then does the same with an act on
// that page. Each edit is taken back, so the next check gets the project as it was.
void pageView(Run& run, EditorDocument& doc) {
  const auto pages = PageLibrary(KitLibrary::rootURL()).items();
  if (pages.empty()) {
    print(QStringLiteral("  (kurulu sayfa görünümü yok: deneme atlandı)"));
    return;
  }
  const auto& page = *pages.front();
  const std::vector<double> times{1.0, 4.0, 9.0};
  const auto before = labRenderTimes(doc, times);
  doc.operations().addPage(page.id, 2.0, 4.0);
  const auto after = labRenderTimes(doc, times);
  if (after[1]) labWritePNG(*after[1], QStringLiteral("sayfa-gorunumu.png"), run.work);
  // A high figure means the two drawings agree, a low one that they differ. Above 50 dB counts as
  // unchanged and below 30 as clearly changed, so a value in between satisfies neither.
  const std::vector<double> d = labPairPSNR(before, after);
  run.check(d[0] > 50 && d[1] < 30 && d[2] > 50,
            QStringLiteral("sayfa görünümü (") + page.title +
                QString::asprintf("): içinde kare %.1f dB değişti, öncesi ve sonrası aynı", d[1]));

  if (const std::optional<QUuid> title = selectedTitle(doc)) {
    doc.setPlayhead(4.0);
    doc.operations().addPageAct(*title, QStringLiteral("subscribe"));
    const LabFrame with = drawAt(doc, 6.6);
    const LabFrame inside = after[1] ? drawAt(doc, 3.0) : std::nullopt;
    // Only the act goes and the page stays, so the difference between the two drawings at 6.6 s is
    // down to the act alone.
    doc.operations().removePageAct(*title, 0);
    const LabFrame without = drawAt(doc, 6.6);
    if (with) labWritePNG(*with, QStringLiteral("sayfa-abone.png"), run.work);
    const double p = labFramePSNR(with, without);
    run.check(p < 45 && inside.has_value(),
              QString::asprintf("sayfa görünümünde “abone ol” gösterimi çiziliyor (gösterimsiz kareyle %.1f dB)", p));
    // Two undos for the act, one for adding it and one for removing it; the one after this block
    // takes back the page. Another edit in this function would need another undo.
    doc.history().undo();
    doc.history().undo();
  }
  doc.history().undo();
}

Background verticalBackground(const BackgroundLibrary& library, const KitBackgroundItem& item) {
  Background b;
  b.kind = Background::Kind::animated;
  b.color = RGBA{0, 0, 0, 1};
  b.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  b.angle = 90;
  b.itemID = item.id;
  b.itemPath = library.documentPath(item.id);
  return b;
}

// Turns the project upright and measures the band above the video before and after a kit
// background is set.
void verticalBackgroundCheck(Run& run, EditorDocument& doc) {
  const BackgroundLibrary library(KitLibrary::rootURL());
  const auto items = library.items();
  if (items.empty()) {
    print(QStringLiteral("  (kurulu arka plan yok: deneme atlandı)"));
    return;
  }
  const KitBackgroundItem& item = *items.front();
  const QSize kept = doc.output();
  doc.setOutputSize(1080, 1920);
  // At 360×640 a 16:9 video fitted to the width is about 202 high and starts near 219. The
  // measured band ends at 23 % of the height, about 147, so it lies clear of the picture.
  const int before = regionMean(renderEditFrame(&doc, 3.0, 360, 640), 0.1, 0.03, 0.8, 0.2);
  doc.operations().setBackground(verticalBackground(library, item));
  const LabFrame filled = renderEditFrame(&doc, 3.0, 360, 640);
  if (filled) labWritePNG(*filled, QStringLiteral("arka-plan-dikey.png"), run.work);
  const int after = regionMean(filled, 0.1, 0.03, 0.8, 0.2);
  // The band must be exactly 0 before, proving it was empty, and brighter than 0 after.
  run.check(after >= 0 && before == 0 && after > 0,
            QStringLiteral("arka plan (") + item.title +
                QStringLiteral("): dikey projede videonun üstündeki boşluk siyah (") + QString::number(before) +
                QStringLiteral(") yerine arka planla dolu (") + QString::number(after) + QStringLiteral(")"));
  // Put back by setting values, not by undo: the background to none and the size to the one kept
  // above.
  doc.operations().setBackground(std::nullopt);
  doc.setOutputSize(kept.width(), kept.height());
}

StudioScene testScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Deneme düzeni");
  scene.background.kind = Background::Kind::color;
  scene.background.color = RGBA{32.0 / 255, 48.0 / 255, 64.0 / 255, 1};
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;
  // One camera layer from 0.5 to 0.95 of the width and height, leaving the upper left to the
  // scene's ground. sceneLayout's two measured regions depend on these numbers.
  scene.layers = {Layer::make(QStringLiteral("Kamera"), LayerKind::Source{QStringLiteral("camera:x")},
                              NRect{0.5, 0.5, 0.45, 0.45})};
  return scene;
}

void sceneLayout(Run& run, EditorDocument& doc, const QUuid& a) {
  doc.operations().setClipScene(a, testScene());
  const LabFrame frame = drawAt(doc, 3.0);
  const int ground = regionMean(frame, 0.05, 0.05, 0.3, 0.3);
  const int slot = regionMean(frame, 0.6, 0.6, 0.25, 0.25);
  // The ground colour 32, 48, 64 averages 48, inside the accepted 21 to 69. The slot has to reach
  // 71, above that range, so an empty slot showing the ground can't pass.
  run.check(ground >= 21 && ground <= 69 && slot >= 71,
            QStringLiteral("sahne düzeni: video kamera yuvasında (") + QString::number(slot) +
                QStringLiteral("), çevresinde sahnenin zemini (") + QString::number(ground) + QStringLiteral(")"));
  doc.operations().setClipScene(a, std::nullopt);
}

void streamCards(Run& run, EditorDocument& doc) {
  for (const char* name : {"chat", "superChat"}) {
    const QString kind = QLatin1String(name);
    // Drawn before the card is added, as the picture without it. The card goes in at 12 s, so 13 s
    // is one second into it.
    const LabFrame plain = drawAt(doc, 13.0);
    doc.setPlayhead(12.0);
    doc.operations().addCard(kind);
    const LabFrame card = drawAt(doc, 13.0);
    const LabFrame later = drawAt(doc, 19.0);
    if (card) labWritePNG(*card, QStringLiteral("kart-") + kind + QStringLiteral(".png"), run.work);
    const double p = labFramePSNR(plain, card);
    // Two drawings after the card's time agree: nothing of it is left behind to flicker.
    const bool drawn = p < 45 && labFramePSNR(drawAt(doc, 19.0), later) > 50;
    run.check(drawn, QStringLiteral("yayın kartı (") + eventKindTitle(kind) +
                         QString::asprintf("): süresince çiziliyor (kartsız kareyle %.1f dB)", p));
    // Takes the card off again, so the next kind is compared with a picture that holds no earlier
    // card.
    doc.history().undo();
  }
}

void adjustmentLayer(Run& run, EditorDocument& doc) {
  const std::optional<Look> look = lookPick(LookLibrary(KitLibrary::rootURL()).items());
  if (!look) return;
  // Goes through a copy, because removeLook changes the list being walked. Looks left on the clips
  // would mix with the layer's effect.
  for (const EditorEdit::LookItem& item : std::vector(doc.edit().looks)) doc.operations().removeLook(item.id);
  // The layer starts at 18 and lasts 5 s, so 19 and 21 fall inside it, on different clips, while
  // 10 and 25 fall outside and must stay the same.
  const std::vector<double> times{10, 19, 21, 25};
  const auto before = labRenderTimes(doc, times);
  doc.operations().addFilterLayer(look->id, 18.0, 5.0);
  const auto after = labRenderTimes(doc, times);
  const std::vector<double> d = labPairPSNR(before, after);
  // The layer is expected as the only entry in titleClips, which is why the pages and cards of the
  // earlier checks have to be undone before this one runs.
  run.check(doc.timeline().titleClips.size() == 1 && d[0] > 50 && d[1] < 38 && d[2] < 38 && d[3] > 50,
            QString::asprintf("filtre katmanı iki klibi kapsıyor: içinde %.1f / %.1f dB değişti, dışında aynı (", d[1],
                              d[2]) +
                look->title + QStringLiteral(")"));
  // Takes back the layer alone; the looks removed at the start stay off. speedKitChecks runs this
  // check last.
  doc.history().undo();
}

LookHost clipHost(const QUuid& id) { return {LookHost::Kind::clip, id}; }

// Two looks stacked on the middle clip and the second taken off again.
void stackedLooks(Run& run, EditorDocument& doc, const Look& first, const QUuid& k1, double t1, const LabFrame& b1) {
  const std::vector<Look> looks = LookLibrary(KitLibrary::rootURL()).items();
  // Any installed look other than the first will do. With only one look installed there is nothing
  // to stack and no check is recorded.
  const auto second = std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.id != first.id; });
  if (second == looks.end()) return;
  doc.operations().applyLook(LookKind::look, second->id, clipHost(k1));
  const LabFrame stacked = drawAt(doc, t1);
  // The same look a second time: the count of 2 is taken after this, so the repeat must neither
  // add a third entry nor take the second away.
  doc.operations().applyLook(LookKind::look, second->id, clipHost(k1));
  const double p = labFramePSNR(b1, stacked);
  run.check(doc.lookClips(clipHost(k1)).size() == 2 && p < 45,
            QString::asprintf("iki görünüm üst üste: ikisi de klipte, kare tek görünümlüden farklı (%.1f dB) (", p) +
                second->title + QStringLiteral(")"));
  const auto on = doc.lookClips(clipHost(k1));
  if (!on.empty()) doc.operations().removeLook(on.back().id);
  // b1 was drawn with the first look alone, so matching it shows that removing the last entry left
  // the first look in force.
  run.check(labFramePSNR(b1, drawAt(doc, t1)) > 50, QStringLiteral("ikincisi kaldırılınca kare tek görünümlü haline döndü"));
}

// Compares three drawings at one time: d0 with the upper video plain, d1 with a look on it, d2
// with the look taken off the clip underneath. Expects that clip to carry a look on entry.
void upperVideoLook(Run& run, EditorDocument& doc, const Look& look, const QUuid& k1, double s1, double t1) {
  if (doc.edit().media.empty()) {
    run.check(false, QStringLiteral("üstteki video eklenemedi"));
    return;
  }
  // Starts half a second into the clip, so t1, one second in, shows the upper video half a second
  // after it begins.
  doc.operations().addOverlays({doc.edit().media.front().id}, false, s1 + 0.5);
  std::optional<QUuid> overlay;
  for (const EditorItem& item : doc.selection())
    if (item.kind == EditorItem::Kind::overlay) overlay = item.id;
  const std::optional<EditorEdit::Overlay> item = overlay ? doc.overlayItem(*overlay) : std::nullopt;
  if (!item) {
    run.check(false, QStringLiteral("üstteki video eklenemedi"));
    return;
  }
  const NRect f = item->frame;
  // The inner 70 % of the upper video, leaving its edges out of the comparison. A frame at x 0.5
  // with width 0.4 gives a box at 0.56 with width 0.28.
  const NRect box{f.x + 0.15 * f.w, f.y + 0.15 * f.h, 0.7 * f.w, 0.7 * f.h};
  const LabFrame d0 = drawAt(doc, t1);
  doc.operations().applyLook(LookKind::look, look.id, LookHost{LookHost::Kind::overlay, *overlay});
  const LabFrame d1 = drawAt(doc, t1);
  const double inBox = labPSNR(d0, d1, box.x, box.y, box.w, box.h);
  // The upper left of the picture stands for the clip underneath, which holds only while the upper
  // video stays out of that area.
  const double below = labPSNR(d0, d1, 0.05, 0.05, 0.4, 0.4);
  run.check(inBox < 38 && below > 50,
            QString::asprintf("üstteki videonun filtresi yalnız onda: kutu %.1f dB değişti, alttaki video %.1f dB (aynı)",
                              inBox, below));
  const auto on = doc.lookClips(clipHost(k1));
  // If the clip carries no look, a fresh id that matches nothing is passed; the lower picture then
  // stays as it was and the check below fails.
  doc.operations().removeLook(on.empty() ? QUuid::createUuid() : on.front().id);
  const LabFrame d2 = drawAt(doc, t1);
  // The box is compared with d1, where the upper video already had its look, and the lower area
  // with d0, where the clip still had its own.
  run.check(labPSNR(d1, d2, box.x, box.y, box.w, box.h) > 50 && labPSNR(d0, d2, 0.05, 0.05, 0.4, 0.4) < 38,
            QStringLiteral("alttaki klibin filtresi kalkınca üstteki video aynı kaldı, alttaki eski haline döndü"));
}

}  // namespace

// A missing or empty speed project passes with nothing checked. The checks share one document, so
// each has to clear away what it added before the next one draws.
bool speedKitChecks(Run& run) {
  if (!run.speed) return true;
  EditorDocument& doc = *run.speed;
  if (doc.timeline().clips.empty()) return true;
  const QUuid a = doc.timeline().clips.front().id;
  pageView(run, doc);
  verticalBackgroundCheck(run, doc);
  sceneLayout(run, doc, a);
  streamCards(run, doc);
  adjustmentLayer(run, doc);
  return true;
}

bool connectionLookChecks(Run& run) {
  const std::optional<Look> look = lookPick(LookLibrary(KitLibrary::rootURL()).items());
  if (!look) {
    print(QStringLiteral("  (kurulu görünüm yok: filtre denemesi atlandı)"));
    return true;
  }
  if (!run.connection || run.connection->timeline().clips.size() < 3) return true;
  EditorDocument& doc = *run.connection;
  if (!doc.edit().titles.empty()) doc.operations().removeTitle(doc.edit().titles.front().id);
  // Copied before the edits, so the ids and start times used below don't follow later changes to
  // the timeline.
  const auto clips = doc.timeline().clips;
  const QUuid k1 = clips[1].id;
  const double s1 = clips[1].ds;
  // One second into the first two clips and five into the third. The look goes on the middle one,
  // and the other two show whether it spreads.
  const double t0 = clips[0].ds + 1, t1 = s1 + 1, t2 = clips[2].ds + 5;
  const LabFrame a0 = drawAt(doc, t0), a1 = drawAt(doc, t1), a2 = drawAt(doc, t2);

  doc.operations().applyLook(LookKind::look, look->id, clipHost(k1));
  const LabFrame b0 = drawAt(doc, t0), b1 = drawAt(doc, t1), b2 = drawAt(doc, t2);
  const auto& rows = doc.timeline().lookClips;
  // Clip indexes start at 0, so 1 is the second clip.
  run.check(rows.size() == 1 && rows.front().clip == 1,
            QStringLiteral("filtre klibin kendisinde: tek etiket, 2. klipte (") + look->title + QStringLiteral(")"));
  const double p1 = labFramePSNR(a1, b1), p0 = labFramePSNR(a0, b0), p2 = labFramePSNR(a2, b2);
  // The third clip is another part of the same video, so a look tied to the video and not to the
  // clip would show up in p2.
  run.check(p1 < 38 && p0 > 50 && p2 > 50,
            QString::asprintf("filtre yalnız o klipte: klip %.1f dB değişti; önceki %.1f, aynı videonun öteki parçası "
                              "%.1f dB (aynı)",
                              p1, p0, p2));

  // Has to hand the clip back with its first look only, because the split count below expects one
  // entry to become two.
  stackedLooks(run, doc, *look, k1, t1, b1);

  doc.setSelection({});
  doc.operations().splitAt(std::nullopt, {}, s1 + 2.0);
  const size_t split = doc.timeline().lookClips.size();
  run.check(split == 2, QStringLiteral("filtreli klip bölününce iki yarı da filtreli (") + QString::number(split) +
                            QStringLiteral(")"));
  // Joins the halves again but keeps the look, so k1 is once more the whole clip when the upper
  // video is added.
  doc.history().undo();

  // Runs last because it undoes nothing: the upper video and its look stay in the project, and the
  // clip's own look is gone.
  upperVideoLook(run, doc, *look, k1, s1, t1);
  return true;
}

}  // namespace pellavo::BrollLab
