/*
 * Builds the viewer panel: the picture with its stage handles, a floating transport, a drop hint
 * while the timeline has no clips, and the format offer sliding in from the top. Two methods do
 * the shared work: refresh() copies times, marks and play state from the document and player into
 * the widgets, and relayout() turns the output's aspect, the zoom, the scroll and the top inset
 * into geometry. Zoom, pinch, wheel, animation and resize handlers change a little state and then
 * call these. refresh() may call relayout(), but relayout() must not call refresh(), or the two
 * could recurse.
 */
#include "editor/window/EditorViewerPanel.h"
#include "editor/model/EditorUtilities.h"

#include "audio/engine/AudioCenter.h"
#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/player/EditorPlayerView.h"
#include "editor/silence/SilenceResultBar.h"
#include "editor/window/EditorFormatOffer.h"
#include "editor/window/EditorStageHandles.h"
#include "editor/window/EditorView.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// Paints itself from two plain flags, so whoever sets a flag must also see to a repaint: refresh()
// sets playing and calls update(), setPaletteOf() sets dark. It has no Q_OBJECT, so it can be
// reached by static_cast but not by qobject_cast.
class ViewerPlayButton final : public QAbstractButton {
 public:
  explicit ViewerPlayButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(34, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  bool playing = false;
  bool dark = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    // While held down the capsule shrinks to 95 percent about its centre: 34 by 28 becomes 32.3 by
    // 26.6. The symbol keeps its size.
    if (isDown()) r = QRectF(r.center().x() - 16.15, r.center().y() - 13.3, 32.3, 26.6);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? Qt::white : Qt::black);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const double side = 15;
    gfx::drawSymbol(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                    playing ? gfx::symbol("pause.fill") : gfx::symbol("play.fill"), dark ? Qt::black : Qt::white,
                    gfx::UiWeight::semibold);
  }
};

// The sound device that keeps dropping out: a plug with a slash in the warning colour.
class UnstableMark final : public QWidget {
 public:
  explicit UnstableMark(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }
  bool dark = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(0, 0, 14, 14), gfx::symbol("cable.connector.slash"),
                    Palette::warning.in(dark ? Appearance::dark : Appearance::light), gfx::UiWeight::semibold);
  }
};

// The background of the transport bar. The rectangle is drawn in by half a pixel so that a
// hairline along its edge is not cut off by the widget's bounds.
class ViewerTransport final : public QWidget {
 public:
  using QWidget::QWidget;
  bool dark = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Glass::paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dark);
  }
};

}  // namespace

// The order matters near the end: followUnstableDevice() and refresh() both lead into relayout(),
// which uses the picture, handles, transport, empty state and offer without null checks, so all of
// these must exist by then. The audio pointer may be null.
EditorViewerPanel::EditorViewerPanel(EditorDocument& doc, EditorPlayer& player, AudioCenter* audio, QWidget* parent)
    : QWidget(parent), doc_(doc), player_(player), audio_(audio) {
  setObjectName(QStringLiteral("editorViewer"));
  setAcceptDrops(true);
  picture_ = new EditorPlayerView(player_, this);
  picture_->setStripVisible(false);
  handles_ = new EditorStageHandles(doc_, player_, this);

  transport_ = new ViewerTransport(this);
  transport_->setObjectName(QStringLiteral("transport"));
  auto* row = new QHBoxLayout(transport_);
  row->setContentsMargins(16, 0, 12, 0);
  row->setSpacing(14);
  auto* times = new QHBoxLayout;
  times->setSpacing(6);
  time_ = new QLabel(transport_);
  time_->setObjectName(QStringLiteral("playheadTime"));
  time_->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  total_ = new QLabel(transport_);
  total_->setFont(gfx::uiFont(11.5));
  times->addWidget(time_);
  times->addWidget(total_);
  row->addLayout(times);
  auto* play = new ViewerPlayButton(transport_);
  play->setObjectName(QStringLiteral("play"));
  play->setToolTip(localized("Oynat / durdur (boşluk)"));
  // Any rate other than 0 counts as playing, so a click during reverse or fast play pauses; from a
  // standstill it plays at normal speed.
  connect(play, &QAbstractButton::clicked, this, [this] {
    if (player_.rate() != 0) player_.pause();
    else player_.play(1);
  });
  row->addWidget(play);
  unstable_ = new UnstableMark(transport_);
  unstable_->setObjectName(QStringLiteral("unstableDevice"));
  row->addWidget(unstable_);
  in_ = new QLabel(transport_);
  out_ = new QLabel(transport_);
  // The in and out marks are always in the row; refresh() shows each one only while the document
  // has that point, which also changes the width the transport needs.
  for (QLabel* l : {in_, out_}) {
    l->setFont(gfx::uiFont(10.5));
    row->addWidget(l);
  }
  zoomMenu_ = new QToolButton(transport_);
  zoomMenu_->setObjectName(QStringLiteral("zoomMenu"));
  zoomMenu_->setAutoRaise(true);
  zoomMenu_->setPopupMode(QToolButton::InstantPopup);
  zoomMenu_->setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  zoomMenu_->setToolTip(localized("İzleyiciyi yakınlaştır (iki parmakla da)"));
  auto* menu = new QMenu(zoomMenu_);
  menu->addAction(localized("Sığdır"), this, [this] { setZoom(1); });
  menu->addSeparator();
  for (double level : {0.5, 0.75, 1.5, 2.0, 3.0})
    menu->addAction(zoomLabel(level), this, [this, level] { setZoom(level); });
  zoomMenu_->setMenu(menu);
  row->addWidget(zoomMenu_);
  // The button's class is local to this source file, so the button is kept as a QObject pointer in
  // a property. setPaletteOf() and refresh() read it back under the same property name and cast
  // it; the name and the stored type must stay in step with them.
  transport_->setProperty("playButton", QVariant::fromValue<QObject*>(play));

  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("emptyState"));
  auto* column = new QVBoxLayout(empty_);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  emptyTitle_ = new QLabel(localized("Videolarını ekle"), empty_);
  emptyTitle_->setFont(gfx::uiFont(15, gfx::UiWeight::semibold));
  emptyHint_ = new QLabel(localized("Videoları buraya ya da zaman çizelgesine sürükle."), empty_);
  emptyHint_->setFont(gfx::uiFont(12));
  for (QLabel* l : {emptyTitle_, emptyHint_}) {
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
  }
  import_ = new QPushButton(localized("İçe Aktar…"), empty_);
  import_->setObjectName(QStringLiteral("import"));
  connect(import_, &QPushButton::clicked, this, &EditorViewerPanel::chooseMediaFiles);
  column->addStretch(1);
  column->addWidget(emptyTitle_);
  column->addWidget(emptyHint_);
  column->addSpacing(4);
  column->addWidget(import_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  connect(&doc_, &EditorDocument::playheadChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::viewChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::timelineChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::selectionChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::formatChanged, this, &EditorViewerPanel::followFormat);
  connect(&player_, &EditorPlayer::rateChanged, this, &EditorViewerPanel::refresh);

  offer_ = new EditorFormatOffer(doc_, this);
  auto* fade = new QGraphicsOpacityEffect(offer_);
  offer_->setGraphicsEffect(fade);
  // The starting state is set without animation: a suggestion that already exists shows the offer
  // in place at once. followFormat() later acts only on a change from this value.
  offerWanted_ = doc_.formatSuggestion().has_value();
  offerShown_ = offerWanted_ ? 1 : 0;
  offer_->setVisible(offerWanted_);
  if (audio_) connect(audio_, &AudioCenter::unstableDeviceChanged, this, &EditorViewerPanel::followUnstableDevice);
  // A pinch over the picture or the handles is the viewer's, whoever lies under the fingers.
  for (QWidget* w : std::initializer_list<QWidget*>{picture_, handles_, empty_}) w->installEventFilter(this);
  // The transport is watched for LayoutRequest as well as for pinches, so that the bar is placed
  // again when its contents need another width.
  transport_->installEventFilter(this);
  followUnstableDevice();
  refresh();
}

// The height kept free above the picture. The offer and the silence bar share one band, so the
// larger need wins instead of the sum: with the offer half faded in it is 22, and with the silence
// bar showing too it is 44. isHidden() is asked rather than isVisible(), so the answer does not
// depend on the panel itself being on screen.
double EditorViewerPanel::topInset() const {
  const auto* silence = findChild<SilenceResultBar*>(QString(), Qt::FindDirectChildrenOnly);
  const double silenceInset = silence && !silence->isHidden() ? 44 : 0;
  return std::max(44 * offerShown_, silenceInset);
}

// Starts or reverses the offer's slide only when the wish for it changes, but lays out every time,
// since a new format can change the picture's aspect without touching the offer.
void EditorViewerPanel::followFormat() {
  const bool wanted = doc_.formatSuggestion().has_value();
  if (wanted != offerWanted_) {
    offerWanted_ = wanted;
    if (wanted) {
      offer_->show();
      offer_->raise();
    }
    // The offer slides in from the top edge as it fades in, and the picture makes room for it.
    if (!offerEase_) {
      offerEase_ = new QVariantAnimation(this);
      offerEase_->setDuration(200);
      offerEase_->setEasingCurve(QEasingCurve::InOutQuad);
      connect(offerEase_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        offerShown_ = v.toDouble();
        relayout();
      });
      // The offer is hidden only after it has faded out. The wish is checked again here because
      // the same animation also ends after fading in.
      connect(offerEase_, &QVariantAnimation::finished, this, [this] {
        if (!offerWanted_) offer_->hide();
      });
    }
    offerEase_->stop();
    // With motion off, or while the panel is not on screen, the end state is set directly; the
    // relayout() below then places it.
    if (StudioMotion::instant() || !isVisible()) {
      offerShown_ = wanted ? 1 : 0;
      offer_->setVisible(wanted);
    } else {
      // Starting from the current value lets a change of mind in mid-fade turn round without a
      // jump: an offer at 0.4 on its way out goes from 0.4 back to 1.
      offerEase_->setStartValue(offerShown_);
      offerEase_->setEndValue(wanted ? 1.0 : 0.0);
      offerEase_->start();
    }
  }
  relayout();
}

// Maps the fade to a position: at 0 the 38 high capsule sits at y -38, just above the panel, at
// 0.5 at -14, and at 1 at 10. Its width is held to the panel's less 10 on either side.
void EditorViewerPanel::placeOffer() {
  offer_->adjustSize();
  const int w = std::min(offer_->sizeHint().width(), width() - 20);
  offer_->setGeometry((width() - w) / 2, int(std::lround(-38 + 48 * offerShown_)), w, 38);
  if (auto* fade = static_cast<QGraphicsOpacityEffect*>(offer_->graphicsEffect())) {
    fade->setOpacity(offerShown_);
    // Only while it fades: an effect at rest shifts the capsule in grabs above a device pixel ratio of 1.
    fade->setEnabled(offerShown_ < 1.0);
  }
}

// Without an audio engine there is no device, so the mark stays hidden. Showing or hiding it
// changes the transport's width, hence the relayout().
void EditorViewerPanel::followUnstableDevice() {
  const std::optional<QString> device = audio_ ? audio_->unstableDevice() : std::nullopt;
  unstable_->setVisible(device.has_value());
  if (device)
    unstable_->setToolTip(localized(
        "%@ sürekli bağlanıp kopuyor; ses bu sırada takılır. Kablosunu ya da USB girişini değiştir.", *device));
  relayout();
}

// Width over height, held between 0.25 and 4 so that extreme formats still give a usable box: 1920
// by 1080 gives 1.78 and 1080 by 1920 gives 0.5625. Sides below 1 are guarded against, so an empty
// size gives 1 rather than a division by zero.
double EditorViewerPanel::aspect(QSize output) {
  const double w = std::max(output.width(), 1);
  const double ratio = output.height() >= 1 ? w / output.height() : w;
  return std::clamp(ratio, 0.25, 4.0);
}

// Only a zoom of exactly 1 reads as fitted, which is why the wheel and the pinch snap values near
// 1 to 1 itself. Others are rounded to whole percent, 0.75 to 75.
QString EditorViewerPanel::zoomLabel(double zoom) {
  if (zoom == 1) return localized("Sığdır");
  return localized("%%%lld", int64_t(std::lround(zoom * 100)));
}

// The size in device pixels for the player's preview, with the longer side brought down to about
// 1280. A box 700 wide at 16:9 and scale 2 is 1400 pixels, scaled to 1280 by 720. Widths go in
// steps of 16 and heights in steps of 2, so small resizes often give the same size and relayout()
// leaves the player alone. The floor is 160 by 90.
QSize EditorViewerPanel::previewSize(double width, double ratio, double scale) {
  const double px = width * scale;
  const double f = std::min(1280 / std::max(px, px / ratio), 1.0);
  const int w = std::max(160, int(std::lround(px * f / 16)) * 16);
  const int h = std::max(90, int(std::lround(w / ratio / 2)) * 2);
  return {w, h};
}

// Hands the tones to children that paint themselves through their dark flags, and to labels
// through palettes: the playhead time, zoom menu and empty title in full text colour, the
// secondary labels dimmed.
void EditorViewerPanel::setPaletteOf(PanelTones p) {
  palette_ = p;
  picture_->setDark(p.dark());
  static_cast<ViewerTransport*>(transport_)->dark = p.dark();
  static_cast<UnstableMark*>(unstable_)->dark = p.dark();
  offer_->setDark(p.dark());
  if (auto* play = static_cast<ViewerPlayButton*>(transport_->property("playButton").value<QObject*>())) play->dark = p.dark();
  QPalette text = palette();
  text.setColor(QPalette::WindowText, p.text());
  text.setColor(QPalette::ButtonText, p.text());
  QPalette dim = text;
  dim.setColor(QPalette::WindowText, p.dim());
  for (QWidget* w : std::initializer_list<QWidget*>{time_, zoomMenu_, emptyTitle_}) w->setPalette(text);
  // The zoom choice as a word in the transport's own colours, not a platform button.
  zoomMenu_->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 2px 6px;"
                                          " background: transparent; color: %1; }"
                                          "QToolButton:hover { background: %2; }"
                                          "QToolButton::menu-indicator { image: none; width: 0px; }")
                               .arg(p.text().name(QColor::HexArgb), p.faint().name(QColor::HexArgb)));
  for (QWidget* w : std::initializer_list<QWidget*>{total_, in_, out_, emptyHint_}) w->setPalette(dim);
  update();
}

// zoom_ is the chosen value, shownZoom_ the one drawn, which may lag behind during the animation.
// Only a step into or out of the fitted size is eased: 1 to 1.5 glides, 1.5 to 2 jumps. During a
// pinch nothing is eased, as the picture has to follow the fingers. The label shows the chosen
// value at once, because refresh() reads zoom_.
void EditorViewerPanel::setZoom(double zoom) {
  const double from = shownZoom_;
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  const bool crossing = (from == 1) != (zoom_ == 1);
  if (zoomEase_) zoomEase_->stop();
  if (crossing && !pinchBase_ && !StudioMotion::instant() && isVisible()) {
    if (!zoomEase_) {
      zoomEase_ = new QVariantAnimation(this);
      zoomEase_->setDuration(180);
      zoomEase_->setEasingCurve(QEasingCurve::InOutQuad);
      connect(zoomEase_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownZoom_ = v.toDouble();
        relayout();
      });
    }
    zoomEase_->setStartValue(from);
    zoomEase_->setEndValue(zoom_);
    zoomEase_->start();
  } else {
    shownZoom_ = zoom_;
  }
  relayout();
  refresh();
}

void EditorViewerPanel::pinch(Qt::NativeGestureType phase, double delta) {
  switch (phase) {
    case Qt::BeginNativeGesture:
      pinchBase_ = zoom_;
      pinchScale_ = 1;
      break;
    case Qt::ZoomNativeGesture:
      // A step that arrives without a begin event starts a pinch from the current zoom.
      if (!pinchBase_) {
        pinchBase_ = zoom_;
        pinchScale_ = 1;
      }
      // The platform reports each step's change of scale; the pinch multiplies them up.
      pinchScale_ *= 1 + delta;
      setZoom(*pinchBase_ * pinchScale_);
      break;
    case Qt::EndNativeGesture:
      // The base is cleared before the snap: setZoom() does not ease while a pinch is open, so
      // ending at 1.04 now glides back to the fitted size.
      pinchBase_.reset();
      if (std::abs(zoom_ - 1) < 0.06) setZoom(1);
      break;
    default:
      break;
  }
}

bool EditorViewerPanel::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    const auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::BeginNativeGesture || g->gestureType() == Qt::ZoomNativeGesture ||
        g->gestureType() == Qt::EndNativeGesture) {
      pinch(g->gestureType(), g->value());
      e->accept();
      return true;
    }
  }
  // The silence result bar shares the space above the picture.
  if (e->type() == QEvent::ChildPolished)
    if (auto* bar = qobject_cast<SilenceResultBar*>(static_cast<QChildEvent*>(e)->child())) {
      // ChildPolished is sent once the child is fully built; when a child is first added, its type
      // may not yet be known to the cast. The filter lets eventFilter() see the bar being shown
      // and hidden.
      bar->removeEventFilter(this);
      bar->installEventFilter(this);
    }
  return QWidget::event(e);
}

// Gestures on the watched children are passed to event() as if made on the panel itself. The bar's
// show and hide events lead to relayout() because topInset() depends on whether it is hidden. All
// else returns false and goes on to the child.
bool EditorViewerPanel::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::NativeGesture && watched != this) return event(e);
  if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && qobject_cast<SilenceResultBar*>(watched)) relayout();
  // The transport's items change their texts and visibility; it keeps the size they need.
  if (watched == transport_ && e->type() == QEvent::LayoutRequest) relayout();
  return false;
}

void EditorViewerPanel::resizeEvent(QResizeEvent*) { relayout(); }

// Places everything from the current state, so it can be called at any time after construction. In
// an 800 by 600 panel at 16:9 with nothing on top, the fitted width is the smaller of 903 and 744,
// so the box is 744 by 418.5 at x 28, y 70.75.
void EditorViewerPanel::relayout() {
  const double Wv = width(), Hv = height();
  const double ratio = aspect(doc_.output());
  const double top = topInset();
  const double fit = std::max(std::min((Hv - 92 - top) * ratio, Wv - 56), 120.0);
  const double boxW = fit * shownZoom_, boxH = boxW / ratio;
  // The picture with its margins scrolls inside the panel: 28 on the sides,
  // the top bar's room and 20 above, the transport's 60 below.
  const QSizeF content(std::max(Wv, boxW + 56), std::max(Hv, boxH + top + 80));
  // Scrolling is dropped only when both the chosen and the drawn zoom are at most 1. While the
  // picture eases back to fitted, the drawn one is still above 1, so it shrinks about the middle
  // instead of jumping there.
  if (zoom_ <= 1 && shownZoom_ <= 1) {
    scroll_ = {};
  } else if (!content_.isEmpty() && content != content_) {
    // The point in the middle of the panel stays there as the picture grows or shrinks.
    scroll_.rx() = (scroll_.x() + Wv / 2) / content_.width() * content.width() - Wv / 2;
    // Going from fitted to zoom 2 in that 800 by 600 panel, the content grows from 800 by 600 to
    // 1544 by 917, and the scroll goes from 0, 0 to 372, 158.5, half of the range on each axis.
    scroll_.ry() = (scroll_.y() + Hv / 2) / content_.height() * content.height() - Hv / 2;
  }
  content_ = content;
  // The content is never smaller than the panel, so the upper bounds cannot fall below 0, as
  // std::clamp requires.
  scroll_.rx() = std::clamp(scroll_.x(), 0.0, content.width() - Wv);
  scroll_.ry() = std::clamp(scroll_.y(), 0.0, content.height() - Hv);
  const double x = 28 + (content.width() - 56 - boxW) / 2 - scroll_.x();
  const double y = top + 20 + (content.height() - top - 80 - boxH) / 2 - scroll_.y();
  box_ = QRectF(x, y, boxW, boxH);
  picture_->setGeometry(box_.toRect());
  empty_->setGeometry(box_.toRect());
  handles_->setGeometry(box_.toRect().adjusted(-EditorStageHandles::kReach, -EditorStageHandles::kReach,
                                                EditorStageHandles::kReach, EditorStageHandles::kReach));
  handles_->raise();
  // The floating bars and buttons (the transport, the offer, the silence cutter's) stay above the picture
  // and its handles, zoomed or not.
  const QObjectList kids = children();
  // raise() reorders the parent's list of children, so the loop runs over a copy. Any new child
  // widget is lifted above the handles as well, unless it is excluded here.
  for (QObject* child : kids)
    if (auto* w = qobject_cast<QWidget*>(child); w && w != picture_ && w != empty_ && w != handles_) w->raise();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double scale = screen ? screen->devicePixelRatio() : 2;
  const QSize wanted = previewSize(boxW, ratio, scale);
  // The player is told only of a real change, since relayout() runs on every animation step and
  // scroll.
  if (player_.previewSize() != wanted) player_.setPreviewSize(wanted);
  const QSize bar = transport_->sizeHint();
  bar_ = QRectF(Wv / 2 - bar.width() / 2.0, Hv - 12 - 40, bar.width(), 40);
  transport_->setGeometry(bar_.toRect());
  placeOffer();
  update();
}

// Adds the step unchecked; relayout() clamps it to the content, or resets it when the picture is
// not enlarged.
void EditorViewerPanel::scrollBy(QPointF delta) {
  scroll_ += delta;
  relayout();
}

// Rereads everything shown as text or by visibility; it is connected to several document signals
// and to the player's rate, so it has to stay cheap. A frame rate of 0 or less is read as 30.
void EditorViewerPanel::refresh() {
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  time_->setText(editorTimecode(doc_.playhead(), fps));
  total_->setText(QStringLiteral("/ ") + editorTimecode(doc_.duration(), fps));
  in_->setVisible(doc_.inPoint().has_value());
  out_->setVisible(doc_.outPoint().has_value());
  // In and out read at 30 frames a second whatever the project's rate.
  if (doc_.inPoint()) in_->setText(QStringLiteral("I ") + editorTimecode(*doc_.inPoint(), 30));
  if (doc_.outPoint()) out_->setText(QStringLiteral("O ") + editorTimecode(*doc_.outPoint(), 30));
  zoomMenu_->setText(zoomLabel(zoom_));
  if (auto* play = static_cast<ViewerPlayButton*>(transport_->property("playButton").value<QObject*>())) {
    play->playing = player_.rate() != 0;
    play->update();
  }
  const bool empty = doc_.timeline().clips.empty();
  empty_->setVisible(empty);
  picture_->setVisible(!empty);
  handles_->setVisible(!empty);
  // The time texts can grow, for instance as the duration gets longer, and the bar is centred by
  // its width, so it is laid out again when the width it needs differs from the one it has.
  if (transport_->sizeHint().width() != transport_->width()) relayout();
  update();
}

void EditorViewerPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Without clips the box is a faint tint for the drop hint; with them the picture's black.
  p.setPen(Qt::NoPen);
  p.setBrush(doc_.timeline().clips.empty() ? palette_.faint() : QColor(Qt::black));
  p.drawRoundedRect(box_, 6, 6);
}

void EditorViewerPanel::wheelEvent(QWheelEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) {
    // Only the enlarged picture scrolls; fitted or smaller it stays centred.
    if (zoom_ <= 1) {
      QWidget::wheelEvent(e);
      return;
    }
    // Devices that report pixels scroll by exactly those; otherwise a wheel notch of 120 moves 48
    // pixels. The sign is turned because a positive delta means moving towards the top or left,
    // where the scroll offset gets smaller.
    const QPointF step = !e->pixelDelta().isNull() ? QPointF(e->pixelDelta()) : QPointF(e->angleDelta()) / 120.0 * 48;
    scrollBy(-step);
    e->accept();
    return;
  }
  const double steps = e->angleDelta().y() / 120.0;
  // Each notch multiplies by 1.1, so zooming feels even at every size. Values within 0.06 of 1
  // become 1: four notches down from 1.5 give 1.36, 1.24, 1.13 and then 1.02, which becomes the
  // fitted size.
  double z = zoom_ * std::pow(1.1, steps);
  if (std::abs(z - 1) < 0.06) z = 1;
  setZoom(z);
  e->accept();
}

void EditorViewerPanel::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// The drag was accepted for any URL, so those that are not local files are sorted out here; if
// none remain, the drop does nothing.
void EditorViewerPanel::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  e->acceptProposedAction();
  if (!paths.isEmpty()) importDropped(paths);
}

// The empty state's button leads to the same import as a drop; cancelling the dialog changes
// nothing.
void EditorViewerPanel::chooseMediaFiles() {
  QFileDialog dialog(window(), localized("Düzenlemek istediğin videoları seç; sırayla zaman çizelgesine konur."));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (dialog.exec() == QDialog::Accepted) importDropped(dialog.selectedFiles());
}

// The import finishes later, when the panel may already be gone, so the callback holds a guarded
// pointer and gives up if it is null. An import that yields no media only beeps. The insert
// position is read from the timeline on completion, not at the drop, so edits made in between are
// taken into account.
void EditorViewerPanel::importDropped(const QStringList& paths) {
  QPointer<EditorViewerPanel> self(this);
  doc_.operations().importMedia(paths).then([self](const std::vector<QUuid>& ids) {
    if (!self) return;
    if (ids.empty()) {
      QApplication::beep();
      return;
    }
    self->doc_.operations().insertMedia(ids, self->doc_.timeline().storyEnd + 1);
  });
}

}  // namespace pellavo
