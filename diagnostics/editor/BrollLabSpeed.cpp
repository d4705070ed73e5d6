// The b-roll lab's speed project: speed, crop, framing, motion keys and a
// clip lifted to the upper track and lowered again, each drawn and measured.

#include "diagnostics/editor/BrollLab.h"
#include "editor/document/EditorLibraries.h"
#include "diagnostics/editor/BrollLabTools.h"

#include "editor/document/EditorDocument.h"
#include "editor/playback/EditorComposition.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/LookLibrary.h"

#include <cmath>

namespace pellavo::BrollLab {

namespace {

bool near(double a, double b, double tolerance = 0.001) { return std::abs(a - b) < tolerance; }

// Reads the timeline as it stands and returns a copy, so the row stays usable after a later edit.
// speedStep looks the title up by id after the speed change to see where it went.
std::optional<EditorAttached> titleRow(const EditorDocument& doc, const QUuid& id) {
  for (const EditorAttached& row : doc.timeline().titleClips)
    if (row.item == id) return row;
  return std::nullopt;
}

// speedStep learns the id of the title it has just added from this, which relies on addTitle
// leaving the new title selected; without such an item the result is empty and the title check
// fails.
std::optional<QUuid> selectedOf(const EditorDocument& doc, EditorItem::Kind kind) {
  for (const EditorItem& item : doc.selection())
    if (item.kind == kind) return item.id;
  return std::nullopt;
}

// Replaces the whole rectangle and leaves the second value of updateClip as it was. On a clip with
// a motion key the change lands at the playhead, which keyChecks counts on to get its second key,
// so set the playhead first.
void frameClip(EditorDocument& doc, const QUuid& clip, const NRect& rect) {
  doc.operations().updateClip(clip, [&](NRect& frame, double&) { frame = rect; });
}

// Speed, its title, the player's composition and back to 1×.
void speedStep(Run& run, EditorDocument& doc, const QUuid& a) {
  doc.setPlayhead(4.0);
  doc.operations().addTitle(kTitlePresets.front());
  const std::optional<QUuid> title = selectedOf(doc, EditorItem::Kind::title);
  // The reference has to be drawn at 1×: once the clip runs at 2×, 16 s of its source is found at
  // 16 / 2 = 8 s of the project.
  const LabFrame f16 = renderEditFrame(&doc, 16.0, 640, 360);

  doc.operations().setClipSpeed(a, 2.0);
  const auto& clips = doc.timeline().clips;
  // With A 20 s and B 8 s long, 2× makes A 20 / 2 = 10 s, so B starts at 10 s and the story ends
  // at 10 + 8 = 18 s instead of 28 s.
  const bool halved = clips.size() >= 2 && near(clips[0].de, 10) && near(clips[1].ds, 10) &&
                      near(doc.timeline().storyEnd, 18);
  run.check(halved, QString::asprintf("2× hız: 20 sn'lik klip 10 sn oldu, sonraki klip 10. sn'de (proje %.1f sn)",
                                      doc.timeline().storyEnd));
  const double same = labFramePSNR(f16, renderEditFrame(&doc, 8.0, 640, 360));
  run.check(same > 30, QString::asprintf("2× hızda 8. sn'deki kare, kaynağın 16. sn'si (%.1f dB)", same));
  const auto row = title ? titleRow(doc, *title) : std::nullopt;
  run.check(row && near(row->start, 2.0), QStringLiteral("klibe bağlı yazı içeriğiyle kaydı (4. → 2. sn)"));

  const EditorPlayback::Built built = EditorPlayback::build(*doc.snapshot());
  run.check(near(built.comp.duration, doc.duration(), 0.05),
            QString::asprintf("oynatıcının kompozisyonu hızla kısaldı (%.2f sn)", built.comp.duration));
  bool video = false, audio = false;
  // Only the first track off the virtual clock is judged, and in it only the first segment that
  // isn't empty. If there is none, video stays false and the check fails.
  for (const CompositionTrack* track : built.comp.videoTracks())
    if (!track->virtualClock) {
      for (const CompositionSegment& s : track->segments)
        if (!s.empty()) {
          video = near(s.duration, 10, 0.05) && near(s.length, 20, 0.05);
          break;
        }
      break;
    }
  if (const auto tracks = built.comp.audioTracks(); !tracks.empty())
    for (const CompositionSegment& s : tracks.front()->segments)
      if (!s.empty()) {
        audio = near(s.duration, 10, 0.05);
        break;
      }
  run.check(video && audio, QStringLiteral("video ve ses izi 20 sn'yi 10 sn'de oynatıyor"));

  doc.operations().setClipSpeed(a, 1.0);
  run.check(near(doc.timeline().storyEnd, 28), QStringLiteral("hız 1× yapılınca süre eski haline döndü"));
  if (title) doc.operations().removeTitle(*title);
}

// Crop and framing of clip A, drawn at 3 s.
void cropChecks(Run& run, EditorDocument& doc, const QUuid& a) {
  const LabFrame plain = renderEditFrame(&doc, 3.0, 640, 360);
  doc.operations().setClipCrop(a, 0.5, 0, 0.5, 1);
  const LabFrame cropped = renderEditFrame(&doc, 3.0, 640, 360);
  // Cutting the left half of a 16:9 picture leaves 320 of 640 pixels at full height; centred, it
  // covers x 0.25 to 0.75. The side region spans 0.02 to 0.20 and must be pure black, the middle
  // one spans 0.40 to 0.60 and must show picture.
  const int sides = regionMean(cropped, 0.02, 0.1, 0.18, 0.8);
  const int middle = regionMean(cropped, 0.4, 0.3, 0.2, 0.4);
  run.check(sides == 0 && middle >= 11 && labFramePSNR(plain, cropped) < 30,
            QStringLiteral("soldan %50 kırpılan klip kadraja sığdı (yanlar siyah ") + QString::number(sides) +
                QStringLiteral(", orta görüntü ") + QString::number(middle) + QStringLiteral(")"));

  doc.operations().setClipCrop(a, 0, 0, 1, 1);
  doc.setPlayhead(3.0);
  frameClip(doc, a, {0.5, 0.5, 0.5, 0.5});
  const LabFrame framed = renderEditFrame(&doc, 3.0, 640, 360);
  const int upperLeft = regionMean(framed, 0.05, 0.05, 0.35, 0.35);
  const int lowerRight = regionMean(framed, 0.6, 0.6, 0.3, 0.3);
  run.check(upperLeft == 0 && lowerRight >= 11,
            QStringLiteral("kadrajı sağ alt çeyreğe alınan klip orada (sol üst siyah ") + QString::number(upperLeft) +
                QStringLiteral(", sağ alt görüntü ") + QString::number(lowerRight) + QStringLiteral(")"));
}

// Sets one key at 0 s with the full frame and a second at 4 s with the lower right quarter, then
// reads the motion between them, in numbers and in drawn pictures. It ends with no keys and the
// full frame again.
void keyChecks(Run& run, EditorDocument& doc, const QUuid& a) {
  const MotionHost host{MotionHost::Kind::clip, a};
  frameClip(doc, a, {0, 0, 1, 1});
  doc.setPlayhead(0);
  doc.operations().toggleKey(host);
  doc.setPlayhead(4);
  frameClip(doc, a, {0.5, 0.5, 0.5, 0.5});
  doc.setPlayhead(2);
  // 2 s is halfway between the keys: the width goes from 1 to 0.5 and reads 0.75, x goes from 0 to
  // 0.5 and reads 0.25.
  const MotionSample middle = doc.clipMotion(a);
  const size_t keys = doc.hostKeys(host).size();
  run.check(keys == 2 && std::abs(middle.frame.w - 0.75) < 0.01 && std::abs(middle.frame.x - 0.25) < 0.01,
            QString::asprintf("iki anahtar kare: ortada kadraj yarı yolda (genişlik %.2f, x %.2f)", middle.frame.w,
                              middle.frame.x));

  const LabFrame start = renderEditFrame(&doc, 0.1, 640, 360);
  const LabFrame half = renderEditFrame(&doc, 2.0, 640, 360);
  const LabFrame end = renderEditFrame(&doc, 4.5, 640, 360);
  // The corner region covers 0.03 to 0.18 and the inner one 0.30 to 0.45 on both axes. At 2 s the
  // frame starts at 0.25, so the corner is empty and the inner region filled; from 4 s on it
  // starts at 0.5 and the inner region is empty too.
  const int c0 = regionMean(start, 0.03, 0.03, 0.15, 0.15);
  const int c2 = regionMean(half, 0.03, 0.03, 0.15, 0.15);
  const int m2 = regionMean(half, 0.3, 0.3, 0.15, 0.15);
  const int m4 = regionMean(end, 0.3, 0.3, 0.15, 0.15);
  run.check(c0 >= 11 && c2 == 0 && m2 >= 11 && m4 == 0,
            QStringLiteral("çizimde hareket: başta tam kare (") + QString::number(c0) +
                QStringLiteral("), ortada köşe boşalmış (") + QString::number(c2) + QStringLiteral(") ama orta dolu (") +
                QString::number(m2) + QStringLiteral("), sonda çeyrekte (") + QString::number(m4) + QStringLiteral(")"));

  doc.setPlayhead(4);
  // With the playhead on the 4 s key, the same call that set a key takes it away, so two keys
  // become one.
  doc.operations().toggleKey(host);
  run.check(doc.hostKeys(host).size() == 1, QStringLiteral("oynatma çizgisindeki anahtar kare kaldırıldı"));
  doc.operations().clearKeys(host);
  frameClip(doc, a, {0, 0, 1, 1});
  // The full frame is kept as no frame at all, so an empty optional is the sign that the clip
  // fills the picture.
  const bool full = !doc.edit().clips.empty() && !doc.edit().clips.front().frame;
  run.check(doc.hostKeys(host).empty() && full, QStringLiteral("anahtar kareler temizlendi, klip tam karede"));
}

bool hasLookClips(const EditorDocument& doc, const LookHost& host) { return !doc.lookClips(host).empty(); }

void upperTrackChecks(Run& run, EditorDocument& doc, const QUuid& b) {
  const std::vector<Look> looks = LookLibrary(KitLibrary::rootURL()).items();
  if (!looks.empty())
    doc.operations().applyLook(EditorEdit::LookItem::Kind::look, looks.front().id, LookHost{LookHost::Kind::clip, b});
  const bool bHadLook = hasLookClips(doc, LookHost{LookHost::Kind::clip, b});
  const EditorEdit copy = doc.edit();
  // The lowered clip is matched by its media rather than its id; b is compared again only after
  // the undo.
  const std::optional<QUuid> media = doc.timeline().clips.size() >= 2 ? doc.timeline().clips[1].media : std::nullopt;

  run.check(doc.operations().liftClip(b, 3.0), QStringLiteral("ikinci klip üst ize çıkarıldı"));
  const auto& overlays = doc.timeline().overlayClips;
  const std::optional<EditorAttached> row = overlays.empty() ? std::nullopt : std::optional(overlays.front());
  run.check(doc.timeline().clips.size() == 1 && near(doc.timeline().storyEnd, 20) && row && near(row->start, 3.0) &&
                near(row->end - row->start, 8),
            QStringLiteral("ana hikâyede tek klip kaldı; çıkarılan klip 3. sn'de, 8 sn'lik bağlı klip"));
  if (row) {
    run.check(!bHadLook || hasLookClips(doc, LookHost{LookHost::Kind::overlay, row->item}),
              QStringLiteral("filtresi onunla geldi"));
    doc.operations().updateOverlay(row->item, [](EditorEdit::Overlay& o) { o.speed = 2.0; });
    const auto& now = doc.timeline().overlayClips;
    run.check(!now.empty() && near(now.front().end - now.front().start, 4), QStringLiteral("bağlı klip 2× hızda 4 sn"));
    // Back to normal speed before lowering: the story is expected to end at 20 + 8 = 28 s, not at
    // 20 + 4 = 24 s.
    doc.operations().updateOverlay(row->item, [](EditorEdit::Overlay& o) { o.speed.reset(); });
    run.check(doc.operations().lowerOverlay(row->item, 0), QStringLiteral("bağlı klip ana hikâyenin başına indirildi"));
    const auto& clips = doc.timeline().clips;
    const bool lowered = clips.size() == 2 && doc.timeline().overlayClips.empty() && clips[0].media == media &&
                         near(doc.timeline().storyEnd, 28) &&
                         (!bHadLook || hasLookClips(doc, LookHost{LookHost::Kind::clip, clips[0].id}));
    run.check(lowered, QStringLiteral("ana hikâyede iki klip, ilki indirilen video (filtresiyle), üst iz boş"));
  }
  undoBack(doc, copy);
  const auto& clips = doc.timeline().clips;
  run.check(clips.size() == 2 && clips[1].id == b, QStringLiteral("geri al her şeyi eski haline getirdi"));
}

}  // namespace

bool speedChecks(Run& run) {
  const std::optional<QString> folder = EditorDocument::createProject(QStringLiteral("Hız"), {run.args.mainVideo});
  std::unique_ptr<EditorDocument> document = folder ? EditorDocument::open(*folder, *run.libraries) : nullptr;
  if (document) {
    const std::vector<QUuid> ids = importAndWait(*document, run.args.broll);
    if (!ids.empty()) document->operations().appendAtEnd(ids);
  }
  if (!document || document->timeline().clips.size() < 2) {
    run.check(false, QStringLiteral("hız projesi kurulamadı"));
    return true;
  }
  EditorDocument& doc = *document;
  // The ids are copied because each step edits the timeline. The order matters: the first three
  // steps hand A back at 1×, uncropped, in the full frame and without keys, and upperTrackChecks
  // needs its 20 s.
  const QUuid a = doc.timeline().clips[0].id, b = doc.timeline().clips[1].id;
  speedStep(run, doc, a);
  cropChecks(run, doc, a);
  keyChecks(run, doc, a);
  upperTrackChecks(run, doc, b);
  run.speed = std::move(document);
  return true;
}

}  // namespace pellavo::BrollLab
