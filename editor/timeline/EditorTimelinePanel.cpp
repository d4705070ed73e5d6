/*
 * Lays out the timeline panel and keeps its parts in step with the document. Document signals,
 * resizing and a change of appearance all lead to rebuild(), which works out the lanes for the
 * current height and hands them to the headers, the canvas and the drop hint. User actions such as
 * muting or importing change only the document and rely on its signals to come back as a rebuild.
 * Audio peaks load one file at a time on a pool thread, and each result is stored and passed to
 * the canvas on the main thread.
 */
#include "editor/timeline/EditorTimelinePanel.h"

#include "editor/caches/EditorPeaks.h"
#include "editor/timeline/TimelineEditing.h"
#include "editor/caches/EditorThumbs.h"
#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/timeline/TimelineToolbar.h"
#include "platform/MainThread.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "platform/media/Demuxer.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "support/Localized.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QHelpEvent>
#include <QThreadPool>
#include <QToolTip>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellavo {

using namespace timeline;

namespace {

QColor divider(const PanelTones& p) { return p.dark() ? QColor::fromRgbF(1, 1, 1, 0.10f) : QColor::fromRgbF(0, 0, 0, 0.11f); }

// The button holds only its look and its lane's ID; the headers connect the click and find the
// button again by that ID.
class MuteButton final : public PressButton {
 public:
  MuteButton(QString lane, QWidget* parent) : PressButton(0.95, parent), lane_(std::move(lane)) {
    setFixedSize(26, 24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Uses lane_ because the parameter has already been moved from.
    setObjectName(QStringLiteral("mute:") + lane_);
  }
  void set(bool muted, const QString& title, const PanelTones& p) {
    muted_ = muted;
    palette_ = p;
    // The tip names what a press will do, not the present state: a muted lane offers to turn the
    // sound on.
    setToolTip(muted ? localized("%1: sesi aç").arg(title) : localized("%1: sesi kapat").arg(title));
    update();
  }
  const QString& lane() const { return lane_; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = muted_ ? QColor::fromRgbF(1.0f, 0.271f, 0.227f) : palette_.dim();
    const QRectF icon(box.center().x() - 7, box.center().y() - 7, 14, 14);
    gfx::drawSymbol(p, icon, muted_ ? gfx::symbol("speaker.slash.fill") : gfx::symbol("speaker.wave.2.fill"), c,
                    gfx::UiWeight::medium);
  }

 private:
  QString lane_;
  bool muted_ = false;
  PanelTones palette_;
};

// The drop hint over the scenes lane of an edit without clips.
class DropHint final : public QWidget {
 public:
  explicit DropHint(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dropHint"));
    // Mouse events pass through to the canvas underneath, which the hint covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  PanelTones palette;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen dash(divider(palette), 1);
    // Dash lengths count in pen widths; with a pen of 1 they are 5 px drawn and 4 px left out.
    dash.setDashPattern({5, 4});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
    const QString text = localized("Videoları buraya sürükle ya da kütüphaneden ekle");
    const double textW = QFontMetricsF(font).horizontalAdvance(text);
    // A 14 px icon, an 8 px gap and the text are centred as one group, with at least 8 px left on
    // each side. In a hint 200 px wide the group gets at most 184 px and the text 162 px, beyond
    // which it is elided.
    const double w = std::min(14 + 8 + textW, width() - 16.0);
    const double x = (width() - w) / 2, mid = height() / 2.0;
    gfx::drawSymbol(p, QRectF(x, mid - 7, 14, 14), gfx::symbol("film"), palette.dim(), gfx::UiWeight::medium);
    p.setFont(font);
    p.setPen(palette.dim());
    p.drawText(QRectF(x + 22, 0, w - 22, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, w - 22));
  }
};

}  // namespace

// Headers.

TimelineLaneHeaders::TimelineLaneHeaders(EditorDocument& doc, EditorTimelinePanel& panel, QWidget* parent)
    : QWidget(parent), doc_(doc), panel_(panel) {
  setObjectName(QStringLiteral("laneHeaders"));
  // The animation carries only a fraction from 0 to 1; shownHeights() applies it to each lane, so
  // one animation serves them all.
  ease_.setDuration(200);
  ease_.setStartValue(0.0);
  ease_.setEndValue(1.0);
  ease_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(&ease_, &QVariantAnimation::valueChanged, this, &TimelineLaneHeaders::place);
}

// Takes over a new set of lanes and reuses the mute buttons of lanes that remain. With unchanged
// heights neither branch below runs, so a rebuild in the middle of an ease lets it finish.
void TimelineLaneHeaders::setLanes(const std::vector<TimelineLane>& lanes, const PanelTones& palette) {
  std::vector<double> heights;
  for (const TimelineLane& l : lanes) heights.push_back(l.height);
  std::vector<double> old;
  for (const TimelineLane& l : lanes_) old.push_back(l.height);
  // A change of the heights alone eases over 0.2 s; a new set of lanes takes its place at once.
  if (lanes.size() == lanes_.size() && heights != old && isVisible()) {
    // Must be read before the ease restarts and before lanes_ is replaced, so that a change midway
    // goes on from what is on screen. A lane halfway from 60 to 40 is shown at 50, and a new
    // target of 30 then starts from 50.
    from_ = shownHeights();
    ease_.stop();
    ease_.start();
  } else if (heights != old) {
    ease_.stop();
  }
  lanes_ = lanes;
  palette_ = palette;
  std::vector<QAbstractButton*> keep;
  for (const TimelineLane& l : lanes) {
    if (l.kind != TimelineLane::Kind::audio) continue;
    MuteButton* b = nullptr;
    // Buttons are matched by lane ID and kept. A click can lead through toggleMute() and the
    // document's signals back to this method, and the button that is still emitting must not be
    // deleted then.
    for (QAbstractButton* old : buttons_)
      if (static_cast<MuteButton*>(old)->lane() == l.audioID) b = static_cast<MuteButton*>(old);
    if (!b) {
      b = new MuteButton(l.audioID, this);
      // Captures the ID by value, because l belongs to the caller's list and the click comes
      // later.
      connect(b, &QAbstractButton::clicked, this, [this, id = l.audioID] { panel_.toggleMute(id); });
      // A child added to a parent that is already visible stays hidden until it is shown
      // explicitly.
      b->show();
    }
    b->set(doc_.edit().lanes.value(l.audioID).muted, l.title, palette);
    keep.push_back(b);
  }
  // Removes the buttons of lanes that are gone. buttons_ is replaced right after, before place()
  // searches it, so no deleted button is looked at.
  for (QAbstractButton* old : buttons_)
    if (std::find(keep.begin(), keep.end(), old) == keep.end()) delete old;
  buttons_ = keep;
  place();
}

// Mixes the old and new height by the ease's fraction: from 40 to 60 at 0.5 gives 50. When no ease
// runs, the fraction is 1 and from_ is ignored, even if it still holds heights of an earlier
// change.
std::vector<double> TimelineLaneHeaders::shownHeights() const {
  std::vector<double> h;
  const double f = ease_.state() == QAbstractAnimation::Running ? ease_.currentValue().toDouble() : 1;
  for (size_t i = 0; i < lanes_.size(); ++i)
    h.push_back(i < from_.size() && f < 1 ? from_[i] + (lanes_[i].height - from_[i]) * f : lanes_[i].height);
  return h;
}

// Walks down from the ruler's height, one lane height plus gap at a time, and centres each mute
// button in its step. event() and paintEvent() walk the same way, so a change to the steps must be
// made in all three or buttons, icons and tips drift apart.
void TimelineLaneHeaders::place() {
  const std::vector<double> heights = shownHeights();
  double y = kRulerH;
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const double h = heights[i] + kLaneGap;
    if (QAbstractButton* b = lanes_[i].kind == TimelineLane::Kind::audio ? muteButton(lanes_[i].audioID) : nullptr)
      b->move((width() - b->width()) / 2, int(std::lround(y + (h - b->height()) / 2)));
    y += h;
  }
  update();
}

QAbstractButton* TimelineLaneHeaders::muteButton(const QString& laneID) const {
  for (QAbstractButton* b : buttons_)
    if (static_cast<MuteButton*>(b)->lane() == laneID) return b;
  return nullptr;
}

bool TimelineLaneHeaders::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  auto* help = static_cast<QHelpEvent*>(e);
  double y = kRulerH;
  const std::vector<double> heights = shownHeights();
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const TimelineLane& l = lanes_[i];
    const double h = heights[i] + kLaneGap;
    // The range includes its upper edge and not its lower one, so a point on a border belongs to
    // one lane only. Audio lanes are left out because their buttons carry their own tips.
    if (help->pos().y() >= y && help->pos().y() < y + h && l.kind != TimelineLane::Kind::audio) {
      QToolTip::showText(help->globalPos(), l.title, this);
      return true;
    }
    y += h;
  }
  // Reached over the ruler, an audio lane or the space below the lanes; it takes away a tip left
  // from another lane.
  QToolTip::hideText();
  e->ignore();
  return true;
}

void TimelineLaneHeaders::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  double y = kRulerH;
  const QColor c = palette_.disabled();
  const std::vector<double> heights = shownHeights();
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const TimelineLane& l = lanes_[i];
    const double h = heights[i] + kLaneGap;
    // An audio lane has its mute button in this place.
    if (l.kind != TimelineLane::Kind::audio) {
      const QRectF icon(width() / 2.0 - 7, y + h / 2 - 7, 14, 14);
      gfx::drawSymbol(p, icon, l.icon, c, gfx::UiWeight::medium);
    }
    y += h;
  }
}

// Panel.

EditorTimelinePanel::EditorTimelinePanel(EditorDocument& doc, EditorPlayer* player, EditorEffects& effects,
                                         QWidget* parent)
    : QWidget(parent), doc_(doc), player_(player) {
  setObjectName(QStringLiteral("timelinePanel"));
  // The toolbar and the scroll view share viewport_, and the editing object needs the scroll
  // view's canvas, so it comes after it.
  toolbar_ = new TimelineToolbar(doc, viewport_, this);
  headers_ = new TimelineLaneHeaders(doc, *this, this);
  scroll_ = new TimelineScrollView(doc, player, viewport_, effects, this);
  scroll_->setObjectName(QStringLiteral("timelineScroll"));
  scroll_->setFocusPolicy(Qt::NoFocus);  // keys stay with the window's keyboard map
  editing_ = new TimelineEditing(doc, player, scroll_->canvas(), *scroll_->viewport(), scroll_);
  hint_ = new DropHint(this);
  // Set before the first rebuild, so that clips the document already has do not count as newly
  // arrived there; showEvent() handles the fit for those.
  hadClips_ = !doc.timeline().clips.empty();
  for (auto signal : {&EditorDocument::timelineChanged, &EditorDocument::revisionChanged,
                      &EditorDocument::editChanged})
    connect(&doc, signal, this, &EditorTimelinePanel::rebuild);
  // Stays last, because it runs the first rebuild() and that uses every child created above.
  setDark(true);
}

EditorTimelinePanel::~EditorTimelinePanel() { *alive_ = false; }

void EditorTimelinePanel::setDark(bool dark) {
  palette_.appearance = dark ? Appearance::dark : Appearance::light;
  toolbar_->setPaletteOf(palette_);
  // A thin bar in the panel's colours instead of the platform's light one.
  const QColor handle = palette_.dark() ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 55);
  scroll_->horizontalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:horizontal { background: transparent; height: 9px; margin: 0 2px 1px 2px; }"
                     "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; margin: 1px; }"
                     "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                     "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
          .arg(handle.name(QColor::HexArgb)));
  rebuild();
  update();
}

void EditorTimelinePanel::setSilence(SilenceCutter* cutter) { toolbar_->setSilence(cutter); }

std::vector<TimelineLane> EditorTimelinePanel::buildLanes(double available) const {
  return timeline::buildLanes(laneInputs(doc_), available);
}

double EditorTimelinePanel::idealHeight(const EditorDocument& doc) { return timeline::idealHeight(laneInputs(doc)); }

// Changes only the document's mix for the lane. The button's icon follows when the document's
// signals run rebuild().
void EditorTimelinePanel::toggleMute(const QString& laneID) {
  doc_.operations().updateLaneMix(laneID, [](EditorEdit::LaneMix& m) { m.muted = !m.muted; });
}

void EditorTimelinePanel::fit() {
  // The function is empty until another object sets it, and a call before then does nothing.
  if (viewport_.fit) viewport_.fit();
}

void EditorTimelinePanel::resizeEvent(QResizeEvent*) {
  const int top = TimelineToolbar::kHeight + 1;
  toolbar_->setGeometry(0, 0, width(), TimelineToolbar::kHeight);
  headers_->setGeometry(0, top, int(kHeader), height() - top);
  scroll_->setGeometry(int(kHeader) + 1, top, std::max(width() - int(kHeader) - 1, 0), height() - top);
  rebuild();
}

void EditorTimelinePanel::rebuild() {
  const double available = height() - 37 - kRulerH;
  const std::vector<TimelineLane> lanes = buildLanes(available);
  // Stored first, because pushToCanvas() and emptyHint() below read lanes_.
  lanes_ = lanes;
  headers_->setLanes(lanes_, palette_);
  const bool hasClips = !doc_.timeline().clips.empty();
  // Fits only on the step from no clips to some, so adding more later keeps the user's zoom.
  // Removing all clips sets hadClips_ back, and the next first clip fits again.
  if (hasClips && !hadClips_) {
    QPointer<EditorTimelinePanel> self(this);
    // Waits for the next turn of the event loop, so the rest of this rebuild, with its push to the
    // canvas, is done before the fit.
    QTimer::singleShot(0, this, [self] {
      if (self) self->fit();
    });
  }
  hadClips_ = hasClips;
  // rebuild() runs on every edit, so the comparison avoids a new search for files when none
  // changed. A hidden panel can skip this, as showEvent() loads the peaks anyway.
  if (isVisible() && peaksSignature() != peaksSeen_) loadPeaks();
  pushToCanvas();
  const QRectF hint = emptyHint();
  auto* drop = static_cast<DropHint*>(hint_);
  drop->palette = palette_;
  drop->setVisible(!hint.isEmpty());
  if (!hint.isEmpty()) {
    drop->setGeometry(hint.toAlignedRect());
    // The hint and the scroll view are siblings, and the hint must lie on top to be seen.
    drop->raise();
    drop->update();
  }
  update();
}

void EditorTimelinePanel::pushToCanvas() { scroll_->canvas().update(lanes_, palette_.dark(), thumbs_, peaks_); }

void EditorTimelinePanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QPointer<EditorTimelinePanel> self(this);
  // Delayed to the next turn of the event loop, after the layout work that comes with showing the
  // window.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    const double zoom = self->doc_.zoom(), duration = self->doc_.duration();
    // Fits only if the edit, drawn at its present zoom, is shorter than the view less 80 px. At
    // zoom 10, 60 s take 600 px and are fitted in a view of 1000; 100 s take 1000 px and keep
    // their zoom.
    if (zoom * duration < self->viewport_.width() - 80) self->fit();
  });
  // The variable counts when it is set, whatever its value. Otherwise the thumbnails are made anew
  // each time the panel shows, or dropped when the document has no reader.
  if (!qEnvironmentVariableIsSet("PELLAVO_NOTHUMBS"))
    thumbs_ = doc_.reader() ? std::make_shared<EditorThumbs>(*doc_.reader()) : nullptr;
  loadPeaks();
  pushToCanvas();
}

// Lists each name once, as peaks_ is keyed by name. The order is also the loading order: audio
// lanes, then music, then media with sound.
QStringList EditorTimelinePanel::peakNames() const {
  QStringList names;
  const auto add = [&](const QString& n) {
    if (!n.isEmpty() && !names.contains(n)) names << n;
  };
  for (const EditorAudioLane& l : doc_.audioLanes()) add(l.file);
  for (const EditorEdit::MusicItem& m : doc_.edit().music) add(m.file);
  for (const EditorEdit::MediaItem& m : doc_.edit().media)
    if (m.hasAudio) add(m.path);
  return names;
}

// Covers the files an edit can add or remove, music and media, joined by line breaks for a cheap
// comparison. The audio lanes are not part of it, so a change in them alone does not start a load
// from rebuild().
QString EditorTimelinePanel::peaksSignature() const {
  QStringList parts;
  for (const EditorEdit::MusicItem& m : doc_.edit().music) parts << m.file;
  for (const EditorEdit::MediaItem& m : doc_.edit().media) parts << m.path;
  return parts.join(QLatin1Char('\n'));
}

void EditorTimelinePanel::loadPeaks() {
  peaksSeen_ = peaksSignature();
  // A load that is already running needs no second start: loadNextPeaks() asks for the names
  // afresh after each file and so finds the new ones.
  if (!peaksRunning_) loadNextPeaks();
}

// Starts the first file that has no entry in peaks_ and returns; its completion calls this method
// again. The chain ends when every name has an entry, and only then does the loop run through to
// the last line.
void EditorTimelinePanel::loadNextPeaks() {
  QSet<QString> takeNames;
  for (const EditorAudioLane& l : doc_.audioLanes())
    if (!l.file.isEmpty()) takeNames.insert(l.file);
  for (const QString& name : peakNames()) {
    if (peaks_.contains(name)) continue;
    QString file = name;
    // Absolute paths are used as they are. A relative name is looked up in the take folder if an
    // audio lane uses it, otherwise in the document's folder.
    if (!name.startsWith(QLatin1Char('/')))
      file = QDir(takeNames.contains(name) ? doc_.takeFolder() : doc_.folder()).filePath(name);
    peaksRunning_ = true;
    QPointer<EditorTimelinePanel> self(this);
    // Copied here on the main thread, so the worker does not touch the document, which may change
    // or go away meanwhile.
    const QString project = doc_.folder();
    QThreadPool::globalInstance()->start([self, name, file, project] {
      auto peaks = std::make_shared<const std::vector<float>>(EditorPeaks::load(file, project, 20));
      onMain([self, name, peaks] {
        // The panel may have been destroyed while the file loaded. The pointer is tested here on
        // the main thread, where widgets are deleted, so it cannot become null between the test
        // and its use.
        if (!self) return;
        self->peaks_.insert(name, peaks);  // an empty result too: it is not tried again while the panel lives
        self->peaksRunning_ = false;
        self->pushToCanvas();
        self->loadNextPeaks();
      });
    });
    return;
  }
  peaksRunning_ = false;
}

// Keeps the order of the input and silently skips files that cannot be opened or have no audio
// stream. A duration that is infinite or not a number becomes 0 and then 0.1, so each returned
// file has a usable length.
std::vector<std::pair<QString, double>> EditorTimelinePanel::soundingFiles(const QStringList& files) {
  std::vector<std::pair<QString, double>> out;
  for (const QString& f : files) {
    auto demuxer = Demuxer::open(f);
    if (!demuxer || !*demuxer || (*demuxer)->bestStream(MediaKind::audio) < 0) continue;
    const double d = (*demuxer)->duration();
    out.emplace_back(f, std::max(std::isfinite(d) ? d : 0.0, 0.1));
  }
  return out;
}

// Narrows the choice in two steps, first by file type and then by opening each file to look for an
// audio stream. A cancelled dialog leaves the list empty, and nothing is added.
void EditorTimelinePanel::importAudio() {
  const QString message = localized("Oynatma çizgisine eklenecek müzik ya da ses");
  QStringList files;
  if (choose_) {
    files = choose_(this, message);
  } else {
    QFileDialog dialog(this, message);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The last entry makes the dialog offer all files too, so the type is checked again after the
    // choice.
    dialog.setMimeTypeFilters({QStringLiteral("audio/mp4"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"),
                               QStringLiteral("audio/x-aiff"), QStringLiteral("audio/aac"), QStringLiteral("audio/flac"),
                               QStringLiteral("audio/ogg"), QStringLiteral("application/octet-stream")});
    if (dialog.exec() == QDialog::Accepted) files = dialog.selectedFiles();
  }
  QStringList audio;
  const QMimeDatabase mimes;
  for (const QString& f : files) {
    const QMimeType type = mimes.mimeTypeForFile(f);
    // An mp4 may hold sound alone, so it passes here and soundingFiles() decides by its streams.
    if (type.name().startsWith(QLatin1String("audio/")) || type.name() == QLatin1String("video/mp4")) audio << f;
  }
  for (const auto& [file, duration] : soundingFiles(audio)) doc_.operations().addMusic(file, duration);
}

// Returns an empty rectangle when there are clips or no scenes lane, and rebuild() then hides the
// hint.
QRectF EditorTimelinePanel::emptyHint() const {
  if (!doc_.timeline().clips.empty()) return {};
  const auto scenes = laneIndex(lanes_, TimelineLane::Kind::scenes);
  if (!scenes) return {};
  const double y = laneTops(lanes_)[size_t(*scenes)] + 3;
  const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
  // Must measure the same text and font that DropHint draws. A text 260 px wide gives 14 + 8 + 260
  // + 32 = 314, which leaves 16 px on each side; the width stops at 520.
  const double textW = QFontMetricsF(font).horizontalAdvance(localized("Videoları buraya sürükle ya da kütüphaneden ekle"));
  const double w = std::min(520.0, 14 + 8 + textW + 32);
  // Lane positions count from the top of the scroll view, so its own position is added to get
  // panel coordinates.
  return {scroll_->x() + kPad, scroll_->y() + y, w, lanes_[size_t(*scenes)].height};
}

void EditorTimelinePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette_.timelinePanel());
  const QColor line = divider(palette_);
  // Both lines lie in the one-pixel gaps that resizeEvent() leaves between the children, which
  // would otherwise cover them.
  p.fillRect(QRectF(0, TimelineToolbar::kHeight, width(), 1), line);
  p.fillRect(QRectF(kHeader, TimelineToolbar::kHeight + 1, 1, height()), line);
}

}  // namespace pellavo
