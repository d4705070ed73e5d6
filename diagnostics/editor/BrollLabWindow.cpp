// The b-roll lab's checks in a real editor window on the main project: look
// labels, sorting and lifting drags, scrubbing, the inspector with keys and
// speed, a scene layout, a kit background, title snapping and drag-sorting,
// each photographed in the window.

#include "diagnostics/editor/BrollLab.h"
#include "diagnostics/editor/BrollLabTools.h"

#include "editor/document/EditorDocument.h"
#include "editor/inspector/EditorInspector.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/player/EditorPlayer.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineCanvas.h"
#include "editor/timeline/TimelineEditing.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "engine/frames/FrameStore.h"
#include "engine/model/StudioScene.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <cmath>
#include <cstdio>

namespace pellavo::BrollLab {

namespace {

using LookKind = EditorEdit::LookItem::Kind;

void resizeWindow(EditorWindow& window, int width, int height) {
  window.setGeometry(80, 60, width, height);
  window.repaint();
}

// The pointer doesn't keep the picture alive, as the frame is let go on return. Callers may only
// compare it or test it for null, which is how labelsAndScrub tells a new picture from the old
// one.
PixelBuffer* viewerPicture(EditorPlayer& player) {
  const auto frame = player.store().latest(player.frameID());
  return frame ? frame->buffer.get() : nullptr;
}

// Look labels, the drags of the timeline and scrubbing.
void labelsAndScrub(Run& run, EditorWindow& window, const std::optional<Look>& look) {
  EditorDocument& doc = window.document();
  TimelineEditing& editing = window.view().timeline().editing();
  doc.setPlayhead(8.4);
  if (look && !doc.timeline().clips.empty()) {
    doc.operations().applyLook(LookKind::look, look->id,
                               LookHost{LookHost::Kind::clip, doc.timeline().clips.front().id});
    if (!run.O2.isNull())
      doc.operations().applyLook(LookKind::look, look->id, LookHost{LookHost::Kind::overlay, run.O2});
  }
  doc.setSelection({});
  labWait(1.2);
  windowShot(run, QStringLiteral("filtre-etiket-1440"), &window);
  if (!doc.timeline().lookClips.empty()) doc.setSelection({EditorItem::look(doc.timeline().lookClips.front().item)});
  labWait(0.8);
  windowShot(run, QStringLiteral("filtre-secili-1440"), &window);

  doc.setSelection({});
  if (const auto count = int(doc.timeline().clips.size()); count >= 2) {
    // The reordering drag is begun but not dropped: the shot shows it under way, and cancelDrag
    // ends it so that the later steps start from the old order.
    editing.labReorderClip(count - 1, 0);
    labWait(0.5);
    windowShot(run, QStringLiteral("siralama-1440"), &window);
    editing.cancelDrag();
  }

  EditorPlayer& player = window.player();
  // Skimming must move only the viewer: the playhead is noted here and has to be within 0.001 of
  // the same place once the picture has changed.
  const double p = doc.playhead();
  const PixelBuffer* f0 = viewerPicture(player);
  editing.labSkim(15.0, false);
  // A still of a far time can take long to decode on a busy machine; what counts is that it comes.
  (void)labWaitFor([&] { return player.showsStill() && viewerPicture(player) != f0; }, 10.0, 0.02);
  const PixelBuffer* f1 = viewerPicture(player);
  run.check(player.showsStill() && f1 && f1 != f0 && std::abs(doc.playhead() - p) < 0.001,
            QStringLiteral("gezinme: izleyici imlecin altındaki anı gösteriyor, oynatma çizgisi yerinde"));
  windowShot(run, QStringLiteral("gezinme-1440"), &window);
  editing.labSkim(0, true);
  labWait(0.3);
  run.check(!player.showsStill(), QStringLiteral("imleç çıkınca izleyici oynatma çizgisindeki kareye döndü"));
}

// The name follows the app language. The one layer spans x 0.5 to 0.94 and y 0.12 to 0.88, which
// leaves the left half to the gradient.
StudioScene presentationScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = appLanguage() == QLatin1String("en") ? QStringLiteral("Presentation") : QStringLiteral("Sunum");
  scene.background.kind = Background::Kind::gradient;
  scene.background.color = RGBA{27.0 / 255, 39.0 / 255, 51.0 / 255, 1};
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;
  scene.layers = {Layer::make(QStringLiteral("Kamera"), LayerKind::Source{QStringLiteral("camera:x")},
                              NRect{0.5, 0.12, 0.44, 0.76})};
  return scene;
}

// The inspector open on a keyed, sped-up clip, a lift, a scene and a background.
void inspectorPictures(Run& run, EditorWindow& window, const std::optional<Look>& look) {
  EditorDocument& doc = window.document();
  TimelineEditing& editing = window.view().timeline().editing();
  InspectorFolds& folds = window.view().inspector().folds();
  if (doc.timeline().clips.empty()) return;
  // The state before the first change. undoBack returns to it twice: before the scene, so that
  // keys, speed and filter layer don't show there, and at the end for the steps that follow.
  const EditorEdit copy = doc.edit();
  const QUuid first = doc.timeline().clips.front().id;

  if (look) doc.operations().addFilterLayer(look->id, 13.0, 5.0);
  doc.setPlayhead(2);
  // The key at 2 s holds the present frame, and the smaller frame given at 6 s makes the second
  // one; the picture is then taken with the playhead at 4 s and the clip sped up to 1.5×.
  doc.operations().toggleKey(MotionHost{MotionHost::Kind::clip, first});
  doc.setPlayhead(6);
  doc.operations().updateClip(first, [](NRect& frame, double&) { frame = NRect{0.12, 0.12, 0.76, 0.76}; });
  doc.operations().setClipSpeed(first, 1.5);
  doc.setSelection({EditorItem::clip(first)});
  doc.setPlayhead(4);
  folds.setForceOpen(true);
  labWait(1.4);
  windowShot(run, QStringLiteral("hiz-anahtar-1440"), &window);

  folds.setForceOpen(false);
  doc.setSelection({});
  // The last clip is held in a lifting drag over 9 s for the shot and the drag is then cancelled,
  // so nothing is lifted in the document.
  editing.labLiftClip(int(doc.timeline().clips.size()) - 1, 9.0);
  labWait(0.5);
  windowShot(run, QStringLiteral("ust-ize-1440"), &window);
  editing.cancelDrag();
  undoBack(doc, copy);

  doc.operations().setClipScene(first, presentationScene());
  doc.setSelection({EditorItem::clip(first)});
  doc.setPlayhead(6.5);
  folds.setForceOpen(true);
  labWait(1.4);
  windowShot(run, QStringLiteral("sahne-duzeni-1440"), &window);
  resizeWindow(window, 1040, 700);
  labWait(1.2);
  windowShot(run, QStringLiteral("sahne-duzeni-1040"), &window);
  // The scene brings a background of its own, so it is taken off before the project's background
  // is set and photographed.
  doc.operations().setClipScene(first, std::nullopt);
  resizeWindow(window, 1440, 900);

  const BackgroundLibrary backgrounds(KitLibrary::rootURL());
  if (const auto items = backgrounds.items(); !items.empty()) {
    Background background;
    background.kind = Background::Kind::animated;
    background.itemID = items.front()->id;
    background.itemPath = backgrounds.documentPath(items.front()->id);
    doc.operations().setBackground(background);
    // A full-frame clip would hide the background; this frame leaves 14% free on each side, as
    // 0.14 + 0.72 = 0.86.
    doc.operations().updateClip(first, [](NRect& frame, double&) { frame = NRect{0.14, 0.14, 0.72, 0.72}; });
    doc.setSelection({});
    labWait(1.6);
    windowShot(run, QStringLiteral("arka-plan-1440"), &window);
  }
  folds.setForceOpen(false);
  undoBack(doc, copy);
  labWait(0.6);
}

// Where a title drag stands now, from the timeline's drag state.
std::optional<double> draggedStart(EditorWindow& window, const EditorAttached& row) {
  const auto& drag = window.view().timeline().canvas().dragState().drag;
  // The result is empty when nothing is dragged, when the drag is not a title move, or when the
  // zoom is zero, negative or NaN, which would spoil the division below.
  const auto* move = drag ? std::get_if<drag::TitleMove>(&*drag) : nullptr;
  const double zoom = window.document().zoom();
  if (!move || !(zoom > 0)) return std::nullopt;
  return row.start + move->dx / zoom;
}

void snapAndSort(Run& run, EditorWindow& window) {
  EditorDocument& doc = window.document();
  TimelineEditing& editing = window.view().timeline().editing();
  if (!doc.timeline().titleClips.empty()) {
    const EditorAttached row = doc.timeline().titleClips.front();
    // The title is dragged 5 pixels past the playhead, so only snapping can bring it onto the
    // line. At 40 pixels per second, with the title at 2 s and the playhead at 6 s, the pull is
    // 165 pixels; unsnapped that reads 6.125 s, while a snapped 160 pixels read 6 s.
    const double d = doc.playhead() - row.start;
    (void)editing.labMoveTitle(row.item, doc.zoom() * d + 5);
    const std::optional<double> start = draggedStart(window, row);
    run.check(start && std::abs(*start - doc.playhead()) < 0.001,
              QStringLiteral("sürüklenen yazı oynatma çizgisine yapıştı (çizgi ve zaman göstergesi)"));
    labWait(0.5);
    windowShot(run, QStringLiteral("yapisma-1440"), &window);
    editing.cancelDrag();
  }

  // Copies, not references: reordering and undo change the timeline while the old order and
  // lengths are still needed for comparison.
  const auto clips = doc.timeline().clips;
  if (clips.size() < 2) return;
  const EditorClip first = clips.front(), last = clips.back();
  std::vector<std::pair<QUuid, double>> attached;
  for (const EditorAttached& row : doc.timeline().titleClips)
    if (row.clip == 0) attached.emplace_back(row.item, row.start);
  doc.operations().reorderClips({last.id}, 0);
  bool moved = doc.timeline().clips.back().id == first.id;
  for (const auto& [id, start] : attached) {
    bool found = false;
    // The last clip now stands in front, so each noted title must start later by that clip's
    // length: a title at 2 s belongs at 10 s once an 8 s clip has moved in before it. A title that
    // is gone fails too.
    for (const EditorAttached& row : doc.timeline().titleClips)
      if (row.item == id) found = std::abs(row.start - (start + (last.de - last.ds))) < 0.001;
    moved = moved && found;
  }
  run.check(moved, QStringLiteral("sürükleyip sıralama: son klip başa geldi, ilk klibe bağlı yazılar onunla kaydı"));
  // One undo only, so the whole reordering has to be a single step in the history.
  doc.history().undo();
  run.check(!doc.timeline().clips.empty() && doc.timeline().clips.front().id == first.id,
            QStringLiteral("geri al sıralamayı geri aldı"));
}

}  // namespace

// Moves the lab from its own document to one held by a window and runs the three steps in it. The
// verdicts go through run.check; the result is true even when the window can't be opened.
bool windowChecks(Run& run) {
  if (!run.main) {
    run.check(false, QStringLiteral("pencere açılamadı"));
    return true;
  }
  // The window opens its own document on the project: the lab's copy is
  // written out and let go first, so one document at a time saves there.
  run.main->flushSave();
  // Copied out before the reset, as the document goes away with it.
  const QString folder = run.main->folder();
  run.main.reset();

  VideoEditorWindows::Services hooks;
  hooks.effects = run.effects;
  hooks.libraries = run.libraries;
  hooks.alert = [](const QString& message, const QString& detail) {
    std::fprintf(stderr, "%s %s\n", qPrintable(message), qPrintable(detail));
  };
  // The lab's windows present into a frame store of their own.
  run.frames = std::make_unique<FrameStore>();
  run.windows = std::make_unique<VideoEditorWindows>(*run.settings, *run.frames, std::move(hooks));
  run.window = run.windows->open(folder, QRect(80, 60, 1440, 900));
  if (!run.window) {
    run.check(false, QStringLiteral("pencere açılamadı"));
    return true;
  }
  EditorWindow& window = *run.window;
  window.view().setDark(!run.light);
  labWait(2);

  // Taken before any step edits the project, so the last undoBack also clears what the steps left
  // behind, such as the looks applied in labelsAndScrub.
  const EditorEdit copy = window.document().edit();
  const std::optional<Look> look = lookPick(LookLibrary(KitLibrary::rootURL()).items());
  labelsAndScrub(run, window, look);
  inspectorPictures(run, window, look);
  snapAndSort(run, window);
  undoBack(window.document(), copy);
  labWait(0.5);
  return true;
}

}  // namespace pellavo::BrollLab
