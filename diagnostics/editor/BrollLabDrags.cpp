// The b-roll lab's budget checks in the open editor window: what a user
// feels while dragging the picture-in-picture box (main-thread stalls,
// timeline redraws, in-between frames, the settle after release, one undo
// step), while sliding a title size, a clip gain or the music gain during
// playback, after a fast zoom, and when preview playback starts.

#include "diagnostics/editor/BrollLab.h"
#include "diagnostics/editor/BrollLabTools.h"
#include "diagnostics/editor/BrollLabVerdicts.h"

#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/playback/CompositionPlayer.h"
#include "editor/render/EditorRenderer.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineCanvas.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "engine/frames/FrameStore.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellavo::BrollLab {

namespace {

using ReplayLab::print;
// Edits the open window's document in small timed steps, as a hand on the mouse would, and
// measures how the player and timeline keep up. A typical step changes the document, turns the run
// loop with labWait and looks for a new viewer picture; after the last one the player is timed
// until it leaves its still picture. Counters are reset or noted before a loop so that earlier
// work is not charged to it. Figures that hang on the machine's speed go to run.budget, the rest
// to run.check. The groups share one document, so they undo their edits before the next begins.
constexpr double kStep = 1.0 / 60;

// New pictures of the viewer, told apart by identity.
class ViewerCount {
 public:
  // Starts from the picture already on show, so that one is not counted as new.
  explicit ViewerCount(EditorPlayer& player) : store_(player.store()), key_(player.frameID()), last_(current()) {}
  void look() {
    // Two pictures arriving between looks count as one. After a look that finds no frame, the next
    // picture counts even if it is the same as before.
    const PixelBuffer* now = current();
    if (now && now != last_) ++count_;
    last_ = now;
  }
  int count() const { return count_; }

 private:
  const PixelBuffer* current() const {
    // The frame is let go on return, so the address serves for comparison only and must not be
    // read through.
    const auto frame = store_.latest(key_);
    return frame ? frame->buffer.get() : nullptr;
  }
  // last_ has to stay declared after store_ and key_: its initialiser calls current(), which reads
  // both.
  const FrameStore& store_;
  QString key_;
  const PixelBuffer* last_ = nullptr;
  int count_ = 0;
};

// The longest gap between ticks of a 4 ms timer on the main run loop.
class StallProbe {
 public:
  // Ticks come only while the run loop turns, so work that blocks the main thread for 50 ms shows
  // as a gap of at least 50 ms. The callback holds `this`, so the probe has to stay where it was
  // made.
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(4);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double now = labNow();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    // Set before the timer starts; otherwise the first gap would be measured from zero and swamp
    // all the others.
    last_ = labNow();
    timer_.start();
  }
  double longestMs() const { return longest_ * 1000; }
  void stop() { timer_.stop(); }

 private:
  QTimer timer_;
  double longest_ = 0, last_ = 0;
};

// Gives up after 3 seconds, so a result near 3000 may mean the player never settled; callers look
// at showsStill() as well. A player that shows no still returns almost at once.
double settleMs(EditorPlayer& player) {
  const double t0 = labNow();
  (void)labWaitFor([&] { return !player.showsStill(); }, 3, 0.005);
  return (labNow() - t0) * 1000;
}

std::optional<NRect> boxFrame(const EditorDocument& doc, const QUuid& box) {
  const auto overlay = doc.overlayItem(box);
  return overlay ? std::optional(overlay->frame) : std::nullopt;
}

// Sets the frame outright instead of adding to it. Callers work each position out from the
// starting frame, so rounding does not pile up over a drag.
void moveBox(EditorDocument& doc, const QUuid& box, const NRect& frame) {
  doc.operations().updateOverlay(box, [&](EditorEdit::Overlay& o) { o.frame = frame; });
}

void select(EditorDocument& doc, const EditorItem& item) { doc.setSelection({item}); }

void boxDrag(Run& run, EditorWindow& window) {
  EditorDocument& doc = window.document();
  EditorPlayer& player = window.player();
  doc.setPlayhead(8.4);
  select(doc, EditorItem::overlay(run.O2));
  labWait(1.5);
  windowShot(run, QStringLiteral("pip-1440"), &window);
  select(doc, EditorItem::title(run.T2));
  labWait(1.2);
  windowShot(run, QStringLiteral("baslik-1440"), &window);
  doc.setPlayhead(1.6);
  select(doc, EditorItem::title(run.T1));
  labWait(1.2);
  windowShot(run, QStringLiteral("altbant-1440"), &window);
  doc.setPlayhead(8.4);
  select(doc, EditorItem::overlay(run.O2));
  // Lets the work started by the selections above die down before the probe and the counters
  // begin.
  labWait(1.2);

  StallProbe probe;
  TimelineCanvas* canvas = &window.view().timeline().canvas();
  canvas->labResetTileStats();
  player.resetRenderStats();
  ViewerCount viewer(player);
  const NRect f0 = boxFrame(doc, run.O2).value_or(NRect{0, 0, 1, 1});
  // The viewer's own box drag: a stage gesture, which leaves the timeline's rows alone.
  doc.history().beginStageGesture();
  player.beginStageDrag();
  for (int i = 1; i <= 90; ++i) {
    // Offsets are taken from f0, so after 90 steps the box stands 0.36 further left and 0.18
    // higher.
    moveBox(doc, run.O2, {f0.x - 0.004 * i, f0.y - 0.002 * i, f0.w, f0.h});
    labWait(kStep);
    viewer.look();
  }
  DragFigures figures;
  // Tiles, stall and frames are read before the gesture ends, so that the work done on release
  // does not count against the drag.
  figures.tiles = canvas ? canvas->tileStats().count : -1;
  figures.stallMs = probe.longestMs();
  figures.viewerFrames = viewer.count();
  // Closes the gesture opened before the loop; the single undo below depends on all 90 moves
  // belonging to it.
  doc.history().endGesture();
  player.endDrag();
  figures.settleMs = settleMs(player);
  figures.showsStill = player.showsStill();
  probe.stop();

  print(QString::asprintf("sürükleme: 90 adım · ana iş parçacığı en uzun %.0f ms · çizelge döşemesi %d · izleyicide %d "
                          "ara kare · bırakınca oynatıcı %.0f ms'de",
                          figures.stallMs, figures.tiles, figures.viewerFrames, figures.settleMs));
  const DragVerdicts v = judgeDrag(figures);
  run.check(v.noTiles, QStringLiteral("sürüklerken zaman çizelgesi yeniden çizilmedi"));
  run.budget(v.noStall, QString::asprintf("sürüklerken ana iş parçacığı en çok %.0f ms durdu", figures.stallMs));
  run.budget(v.enoughFrames, QStringLiteral("sürüklerken izleyici en az 20 ara kare gösterdi (") +
                                 QString::number(figures.viewerFrames) + QStringLiteral(")"));
  run.check(figures.viewerFrames > 0, QStringLiteral("sürüklerken izleyici kutunun yeni yerini gösterdi"));
  // Late is the budget's concern; coming back at all is the check's.
  const bool back = labWaitFor([&] { return !player.showsStill(); }, 30, 0.01);
  run.check(back, QStringLiteral("bırakınca oynatıcı oynatma çizgisindeki kareye döndü"));
  run.budget(v.settled, QString::asprintf("bırakınca oynatıcı %.0f ms'de son hale geçti", figures.settleMs));
  run.check(doc.history().canUndo(), QStringLiteral("sürükleme geri alınabilir"));
  // Taken before the undo, so that the start, the dragged place and the place after undo can be
  // compared.
  const std::optional<NRect> f1 = boxFrame(doc, run.O2);
  doc.history().undo();
  run.check(undoTookBack(f0, f1, boxFrame(doc, run.O2)), QStringLiteral("tek geri alma sürüklemenin tamamını geri aldı"));
  labWait(1);
  windowShot(run, QStringLiteral("pip-surukleme"), &window);
}

// Used right after adding an overlay, to learn the new one's id from the selection. An id the
// document does not know is passed over.
std::optional<QUuid> selectedOverlay(const EditorDocument& doc) {
  for (const EditorItem& item : doc.selection())
    if (item.kind == EditorItem::Kind::overlay && doc.overlayItem(item.id)) return item.id;
  return std::nullopt;
}

void sameVideoDrag(Run& run, EditorWindow& window) {
  EditorDocument& doc = window.document();
  EditorPlayer& player = window.player();
  const EditorEdit copy = doc.edit();
  const QString mainPath = QFileInfo(run.args.mainVideo).absoluteFilePath();
  const auto& media = doc.edit().media;
  // Both sides are made absolute, because the path on the command line may be relative.
  const auto item = std::find_if(media.begin(), media.end(), [&](const EditorEdit::MediaItem& m) {
    return QFileInfo(m.path).absoluteFilePath() == mainPath;
  });
  if (item == media.end()) return;
  // Lays the main video over itself, so that two layers ask for frames of the same file during the
  // drag.
  doc.operations().addOverlays({item->id}, false, 3.0);
  const std::optional<QUuid> box = selectedOverlay(doc);
  if (!box) {
    undoBack(doc, copy);
    return;
  }
  // Needs no test: selectedOverlay returned this id only after finding its overlay.
  const NRect f0 = *boxFrame(doc, *box);
  doc.setPlayhead(4.0);
  labWait(1.2);
  doc.history().beginStageGesture();
  player.beginStageDrag();
  // One small move and a pause come before the counters are read, so that frames decoded because
  // the drag began stay out of the figure.
  moveBox(doc, *box, {f0.x - 0.002, f0.y, f0.w, f0.h});
  labWait(0.3);
  const int64_t d0 = EditorRenderer::stillsDecoded();
  player.resetRenderStats();
  ViewerCount viewer(player);
  for (int i = 1; i <= 60; ++i) {
    // The box shrinks as it moves: s goes from 0.996 down to 1 - 0.24 = 0.76, the size the second
    // loop then keeps.
    const double s = 1 - 0.004 * i;
    moveBox(doc, *box, {f0.x - 0.004 * i, f0.y - 0.003 * i, s * f0.w, s * f0.h});
    labWait(kStep);
    viewer.look();
  }
  FollowFigures figures;
  // Read before the second loop, so decoded frames and viewer frames cover the first 60 steps
  // only.
  figures.decoded = int(EditorRenderer::stillsDecoded() - d0);
  figures.viewerFrames = viewer.count();
  int shown = player.editCounters().stillEdit;
  for (int i = 61; i <= 120; ++i) {
    moveBox(doc, *box, {f0.x - 0.002 * i, f0.y - 0.0015 * i, 0.76 * f0.w, 0.76 * f0.h});
    labWait(kStep);
    const EditorPlayer::EditCounters lag = player.editCounters();
    // A changed stillEdit means the picture was drawn from a newer edit; several edits caught up
    // at once count as one new frame.
    if (lag.stillEdit != shown) ++figures.newFrames;
    shown = lag.stillEdit;
    // The lag is counted from the eleventh step of this loop. With edit 75 wanted and 73 on show
    // it is 2.
    if (i >= 71) figures.largestLag = std::max(figures.largestLag, lag.wantedEdit - lag.stillEdit);
  }
  print(QStringLiteral("  sürüklerken görüntü ") + QString::number(figures.newFrames) +
        QStringLiteral(" kez yeni haliyle çizildi; en çok ") + QString::number(figures.largestLag) +
        QStringLiteral(" düzenleme geriden"));
  run.check(figures.newFrames > 0, QStringLiteral("sürüklerken görüntü kutunun yeni haliyle çizildi"));
  run.budget(followsBox(figures), QStringLiteral("sürüklerken görüntü kutuyu izliyor (60 adımda ") +
                                     QString::number(figures.newFrames) + QStringLiteral(" yeni kare, en çok ") +
                                     QString::number(figures.largestLag) + QStringLiteral(" adım geriden)"));
  doc.history().endGesture();
  player.endDrag();
  // A frame or two decoded as the drag starts on a loaded machine is timing;
  // decoding again at every step is the fault.
  run.check(figures.decoded < 10,
            QStringLiteral("aynı video altta ve üstteyken sürüklerken kareler her adımda yeniden çözülmedi"));
  run.budget(reusesFrames(figures), QStringLiteral("aynı video altta ve üstteyken sürükleme: 60 adımda ") +
                                       QString::number(figures.decoded) + QStringLiteral(" kare yeniden çözüldü, izleyici ") +
                                       QString::number(figures.viewerFrames) + QStringLiteral(" ara kare gösterdi"));
  labWait(0.6);
  // Takes back the drag and the added overlay together.
  undoBack(doc, copy);
}

void sliders(Run& run, EditorWindow& window) {
  EditorDocument& doc = window.document();
  EditorPlayer& player = window.player();
  doc.setPlayhead(8.4);
  select(doc, EditorItem::title(run.T2));
  labWait(1);
  // Noted before the slider starts, as the player's counters run on from earlier work.
  const int r0 = player.rebuildCount, f0 = player.refreshCount;
  const std::optional<EditorEdit::TitleItem> title = doc.titleItem(run.T2);
  const double base = title ? title->style.size : 100;
  ViewerCount viewer(player);
  // A loaded machine can hold the main thread between two steps for longer
  // than the player waits before it catches up; that refresh is the one a
  // user who paused there would get, not a refresh on every step.
  double lastEdit = labNow(), longestGap = 0;
  for (int i = 1; i <= 40; ++i) {
    // The shared key joins the 40 updates into one undo step, which the single undo further down
    // relies on.
    doc.history().coalesce(QStringLiteral("lab-size"), [&] {
      doc.operations().updateTitle(run.T2, [&](EditorEdit::TitleItem& t) { t.style.size = base + i; });
    });
    const double now = labNow();
    if (i > 1) longestGap = std::max(longestGap, now - lastEdit);
    lastEdit = now;
    labWait(kStep);
    viewer.look();
  }
  const int rebuilds = player.rebuildCount - r0, refreshes = player.refreshCount - f0;
  const double settle = settleMs(player);
  // Refreshes since the start less those during the steps, which leaves the ones made while the
  // player settled. It has to be read after settleMs.
  const int later = player.refreshCount - f0 - refreshes;
  print(QString::asprintf("yazı boyu kaydırıcısı: 40 adım · adım sırasında yeniden kurma %d, yenileme %d · ara kare %d · "
                          "bırakınca %.0f ms · sonra yenileme %d · adımlar arası en çok %.0f ms",
                          rebuilds, refreshes, viewer.count(), settle, later, longestGap * 1000));
  const QString steady = QStringLiteral("kaydırıcı sürerken oynatıcı ne yenilendi ne yeniden kuruldu (ileri geri sarma yok)");
  // The strict check holds when no step came late, and also whenever the item was rebuilt, since a
  // slow machine excuses a refresh but not a rebuild. Otherwise the refresh is only a matter for
  // the budget.
  if (longestGap < EditorPlayer::kSettleDelay || rebuilds != 0) run.check(rebuilds == 0 && refreshes == 0, steady);
  else run.budget(refreshes == 0, steady);
  run.check(viewer.count() > 0, QStringLiteral("kaydırıcı sürerken izleyici yeni boyu gösterdi"));
  run.budget(viewer.count() >= 20, QStringLiteral("kaydırıcı sürerken izleyici ara kareleri gösterdi (") +
                                      QString::number(viewer.count()) + QStringLiteral(")"));
  run.check(!player.showsStill() && later == 1, QStringLiteral("bırakınca oynatıcı bir kez yenilendi"));
  doc.history().undo();
  const std::optional<EditorEdit::TitleItem> back = doc.titleItem(run.T2);
  // Exact comparison is right here: undo brings back the stored size and does not calculate it
  // again.
  run.check(back && back->style.size == base, QStringLiteral("tek geri alma kaydırıcının tamamını geri aldı"));

  if (doc.timeline().clips.empty()) return;
  const QUuid clip = doc.timeline().clips.front().id;
  const int g0 = player.rebuildCount;
  // The gain goes down to -20 in steps of 0.5. Such a change should reach the mix while the
  // playing item stays the same one, hence the rebuild count noted above.
  for (int i = 1; i <= 40; ++i) {
    doc.history().coalesce(QStringLiteral("lab-gain"), [&] {
      doc.operations().updateClipLaneMix(clip, kClipLane, [&](EditorEdit::AudioMix& mix) { mix.gain = -0.5 * i; });
    });
    labWait(kStep);
  }
  (void)labWaitFor([&] { return !player.showsStill(); }, 3, 0.005);
  labWait(0.3);
  run.check(player.rebuildCount == g0 && player.levelCount > 0,
            QStringLiteral("ses kazancı kaydırıcısı: öğe 40 adımda ") + QString::number(player.rebuildCount - g0) +
                QStringLiteral(" kez kuruldu, karışım ") + QString::number(player.levelCount) +
                QStringLiteral(" kez yenilendi"));
  doc.history().undo();
}

void fastZoom(Run& run, EditorWindow& window) {
  TimelineCanvas* canvas = &window.view().timeline().canvas();
  window.document().setPlayhead(0);
  labWait(0.3);
  // Thirty steps in and thirty out by the same factor cancel, and the last twelve zoom in by 1.15
  // to the twelfth, about 5.35 times. The pauses are shorter than a sixtieth of a second, so
  // several steps can fall within one screen refresh.
  for (int i = 0; i < 30; ++i) {
    canvas->labZoomAtCentre(1.08);
    labWait(1.0 / 120);
  }
  for (int i = 0; i < 30; ++i) {
    canvas->labZoomAtCentre(1 / 1.08);
    labWait(1.0 / 120);
  }
  for (int i = 0; i < 12; ++i) {
    canvas->labZoomAtCentre(1.15);
    labWait(0.005);
  }
  labWait(0.5);
  // Read after a rest, when the tile layer and the playhead should be back in place; what is left
  // is their offset in points.
  const auto [tiles, playhead] = canvas->labProbe();
  run.check(std::abs(tiles) < 0.01 && std::abs(playhead) < 1.0,
            QString::asprintf("hızlı yakınlaştırmadan sonra çizelge yerinde: döşeme katmanı %.2f pt, oynatma çizgisi %.2f pt",
                              tiles, playhead));
  canvas->labFit();
  labWait(0.4);
}

// The start volumes of the playing item's mix at `t`.
std::vector<float> playingVolumes(EditorPlayer& player, double t) {
  std::vector<float> volumes;
  if (const auto item = player.av().currentItem())
    for (const TrackVolume& track : item->audioMix) volumes.push_back(track.at(t));
  return volumes;
}

std::optional<QUuid> selectedMusic(const EditorDocument& doc) {
  for (const EditorItem& item : doc.selection())
    if (item.kind == EditorItem::Kind::music) return item.id;
  return std::nullopt;
}

void musicWhilePlaying(Run& run, EditorWindow& window) {
  EditorDocument& doc = window.document();
  EditorPlayer& player = window.player();
  const EditorEdit copy = doc.edit();
  // Cleared first, because the wait below takes any selected music as the sign that the new track
  // has arrived.
  doc.setSelection({});
  doc.setPlayhead(0);
  // Eight seconds longer than the videos, which leaves a stretch at the end where the music plays
  // alone.
  const double length = doc.timeline().storyEnd + 8;
  doc.operations().addMusic(labToneFile(run.work, length), length);
  // The file is copied into the project off the main thread first.
  (void)labWaitFor([&] { return selectedMusic(doc).has_value(); }, 10, 0.02);
  const std::optional<QUuid> music = selectedMusic(doc);
  if (!music) {
    run.check(false, QStringLiteral("müzik eklenemedi"));
    undoBack(doc, copy);
    return;
  }
  labWait(1.5);
  doc.setPlayhead(2.0);
  labWait(0.8);
  player.play(1.0);
  labWait(1);
  // Noted with playback already under way, so that building the item for the new track is not
  // blamed on the slider.
  const int r0 = player.rebuildCount, l0 = player.levelCount;
  const double p0 = doc.playhead();
  for (int i = 1; i <= 20; ++i) {
    doc.history().coalesce(QStringLiteral("lab-mgain"), [&] {
      doc.operations().updateMusicMix(*music, [&](EditorEdit::AudioMix& mix) { mix.gain = -0.6 * i; });
    });
    labWait(kStep);
  }
  labWait(0.8);
  const double p1 = doc.playhead();
  run.check(player.rebuildCount == r0, QStringLiteral("çalarken müzik kazancı: öğe yeniden kurulmadı (") +
                                           QString::number(player.rebuildCount - r0) + QStringLiteral(")"));
  run.check(player.levelCount > l0, QStringLiteral("çalarken müzik kazancı: karışım ") +
                                        QString::number(player.levelCount - l0) + QStringLiteral(" kez yenilendi"));
  // The steps and the wait take at least 1.1 seconds, so 0.9 leaves some slack. A jump back to the
  // start would put p1 below p0, which is near 3, and fail.
  run.check(player.isPlaying() && p1 > p0 + 0.9, QString::asprintf("çalma sürdü: %.2f → %.2f sn (başa dönmedi)", p0, p1));
  const double v = twelveDecibelVolume(playingVolumes(player, p1));
  run.check(v > 0, QString::asprintf("çalan öğenin karışımında müzik -12 dB (%.3f)", v));

  player.pause();
  labWait(0.3);
  const double end = doc.timeline().storyEnd;
  // Held at zero for a story shorter than a second.
  doc.setPlayhead(std::max(0.0, end - 1));
  labWait(0.8);
  player.play(1.0);
  // From a second before the end, 2.6 seconds of playing reach about end + 1.6. The threshold of
  // end + 1 so allows playback some 0.6 seconds to start.
  labWait(2.6);
  const double p = doc.playhead();
  run.check(player.isPlaying() && p > end + 1,
            QString::asprintf("video bitti, müzik sürüyor: oynatma %.2f sn'de sürüyor (video %.2f sn)", p, end));
  player.pause();
  labWait(0.5);
  windowShot(run, QStringLiteral("muzik-uzun"), &window);
  undoBack(doc, copy);
}

// Prints its figures and judges nothing, so it cannot change the verdict.
void playbackStart(EditorWindow& window) {
  EditorDocument& doc = window.document();
  EditorPlayer& player = window.player();
  player.resetRenderStats();
  doc.setPlayhead(6.0);
  labWait(0.8);
  const double p0 = doc.playhead();
  const double t0 = labNow();
  player.play(1.0);
  (void)labWaitFor([&] { return doc.playhead() != p0; }, 3, 0.002);
  const double start = (labNow() - t0) * 1000;
  labWait(3);
  player.pause();
  const EditorRenderEngine::Stats stats = player.renderStats();
  // The divisor is at least 1, so a playback that drew no frame does not divide by zero.
  print(QString::asprintf("oynatma (önizleme): başlaması %.0f ms · %d kare · ort %.1f ms, en çok %.1f ms · atlanan %d",
                          start, stats.frames, stats.totalMs / std::max(stats.frames, 1), stats.max, stats.skipped));
}

}  // namespace

bool windowBudgetChecks(Run& run) {
  if (!run.window) return true;
  EditorWindow& window = *run.window;
  // The music group leaves the playhead and window as they were last set, not as they were found,
  // so each group sets the playhead it needs.
  boxDrag(run, window);
  sameVideoDrag(run, window);
  sliders(run, window);
  fastZoom(run, window);
  musicWhilePlaying(run, window);
  playbackStart(window);

  // Shrinks the window for the closing picture only after all measuring is done, since a new size
  // would change the drawing work being timed.
  window.setGeometry(80, 60, 1040, 700);
  window.repaint();
  window.document().setPlayhead(8.4);
  select(window.document(), EditorItem::overlay(run.O2));
  labWait(1.5);
  windowShot(run, QStringLiteral("pip-1040"), &window);
  window.document().flushSave();
  return true;
}

}  // namespace pellavo::BrollLab
