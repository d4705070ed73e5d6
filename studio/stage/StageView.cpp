/*
 * Builds the stage's widgets once and places them by hand, so changes of size, side width, format,
 * program scene or cameras all end in the same layout pass. A format change arrives from the live
 * link: it refreshes the tall monitor's notice and layout first, and when that monitor comes or
 * goes, a grabbed picture is animated in its place. Painting uses the geometry the last layout
 * left, through a cached backdrop.
 */
#include "studio/stage/StageView.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "engine/compositor/Compositor.h"
#include "engine/frames/FrameStore.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/CameraSwitch.h"
#include "studio/navigation/Navigation.h"
#include "studio/recordcontrols/RecordControls.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelResizeHandle.h"
#include "studio/widgets/WindowDragRegion.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/stage/FilmStrip.h"
#include "studio/stage/FormatPicker.h"
#include "studio/stage/LiveLink.h"
#include "studio/stage/PaintedLayer.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageMonitor.h"
#include "studio/stage/StageServices.h"
#include "audio/engine/AudioCenter.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/sidepanel/StageSidePanel.h"
#include "studio/stage/StageMotion.h"
#include "studio/stage/VerticalMonitor.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// The passes overlap, so the black builds up inwards: in the dark look each adds 0.6 / 9, about
// 0.067, which alone makes the outermost ring, while under all six it reaches about 0.34.
void paintMonitorShadow(QPainter& p, const QRectF& r, Appearance a) {
  // Shadow of black, radius 34, 16 down: a few widening passes.
  const double opacity = a == Appearance::dark ? 0.6 : 0.22;
  p.setPen(Qt::NoPen);
  for (int i = 6; i >= 1; --i) {
    // For i = 6 the spread is 30: 15 out at the sides and bottom, 10 at the top, corner radius 29.
    const double spread = i * 5.0;
    p.setBrush(QColor::fromRgbF(0, 0, 0, float(opacity / 9)));
    p.drawRoundedRect(r.translated(0, 16).adjusted(-spread / 2, -spread / 3, spread / 2, spread / 2), 14 + spread / 2,
                      14 + spread / 2);
  }
}

}  // namespace

// `live_` and `services_` bind to what is handed in or to an object made on the spot. That depends
// on the header's order: `ownLive_` and `ownServices_` must be declared before the references that
// use them, and `format_` after `live_`, which it reads.
StageView::StageView(Switcher& sw, Compositor* engine, RecordCenter& recording, AudioCenter& audio, StageChat& chat,
                     VerticalOutput& vertical, QWidget* parent, Defaults& defaults, LiveLink* live,
                     StageServices* services)
    : QWidget(parent),
      sw_(sw),
      defaults_(defaults),
      live_(live ? *live : *(ownLive_ = std::make_unique<LiveLink>(defaults_))),
      services_(services ? *services : *(ownServices_ = std::make_unique<StageServices>())),
      format_(live_.format()) {
  // Captures the frame store and not the view, so a later tick needs nothing of the view; the
  // store has to outlive the callback.
  if (engine) engine->setAfterTick([&frames = sw_.frames()] { frames.viewPass().requestIfChanged(frames.changes()); });

  header_ = new QWidget(this);
  new WindowDragRegion(header_);
  auto* bar = new QHBoxLayout(header_);
  bar->setContentsMargins(18, 0, 12, 0);
  bar->setSpacing(12);
  // Painted, so that it follows the window's appearance; clicks reach the drag region.
  auto* title = new PaintedLayer(
      [this](QPainter& p, const QRectF& box) {
        QFont font = gfx::uiFont(16, gfx::UiWeight::bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
        p.setFont(font);
        p.setPen(Palette::primary(appearanceOf(this)));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, localized("Önizleme"));
      },
      header_);
  title->setFixedSize(160, static_cast<int>(stage::kHeaderHeight));
  bar->addWidget(title);
  bar->addStretch(1);
  recording.setSwitcher(&sw_);
  auto* notice = new RecordNotice(recording, header_);
  notice->setMaximumWidth(320);
  bar->addWidget(notice);
  auto* record = new RecordButton(recording, std::nullopt, header_);
  // `openTake` is looked up at each call, so one filled in after the stage was built still counts.
  record->setTakeOpener([this](const QString& take) { return services_.openTake && services_.openTake(take); });
  bar->addWidget(record);
  cameraSwitch_ = new CameraSwitch(header_);
  cameraSwitch_->setCamerasOff(sw_.cameraList().camerasOff());
  // The switch only asks; the camera list's own signal sets its face, so it also follows changes
  // made elsewhere, such as the tall monitor's button that turns the cameras on.
  connect(cameraSwitch_, &CameraSwitch::camerasOffRequested, &sw_, [this](bool off) { sw_.cameraList().setCamerasOff(off); });
  connect(&sw_.cameraList(), &CameraList::camerasOffChanged, this, [this] { cameraSwitch_->setCamerasOff(sw_.cameraList().camerasOff()); });
  bar->addWidget(cameraSwitch_);
  // Read once, here: unlike `openTake`, `account` must be filled in before the stage is built.
  if (const auto& account = services_.account) bar->addWidget(account(header_));
  // `arrange` stretches the drag region over the whole header, so it has to lie beneath the
  // controls for them to get their clicks.
  for (QWidget* child : header_->findChildren<WindowDragRegion*>()) child->lower();

  picker_ = new FormatPicker(live_, true, this);

  verticalGhost_ = new PaintedLayer(
      [this](QPainter& p, const QRectF& box) {
        // Scales from 0.96 about the centre while it fades in (and back out).
        const double t = std::clamp(ghostAmount_, 0.0, 1.0);
        // Halfway, at t = 0.5, the picture is drawn at 0.98 of its size and half opaque. The clamp
        // keeps a motion that swings past its end from giving an opacity outside 0 to 1.
        const double scale = 0.96 + 0.04 * t;
        const QSizeF size(box.width() * scale, box.height() * scale);
        p.setOpacity(t);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), ghost_,
                     QRectF(ghost_.rect()));
      },
      this);
  // Hidden explicitly, or it would appear along with its parent; `arrange` takes a hidden ghost to
  // mean that no change is running.
  verticalGhost_->hide();
  monitor_ = new StageMonitor(sw_, this, services_.ambient);
  vertical_ = new VerticalMonitor(live_, vertical, sw_.frames(), this);
  verticalEdit_ = new StageCapsule(localized("Düzenle"), gfx::symbol("slider.horizontal.3"), this);
  verticalEdit_->setToolTip(localized("Ekrandaki sahneye yazı, isimlik, ekran paylaşımı ya da kamera ekle (Ctrl+E)"));
  verticalEdit_->resize(verticalEdit_->sizeHint());
  connect(verticalEdit_, &QAbstractButton::clicked, this, [this] { Navigation::of(sw_).editProgramScene(); });

  strip_ = new FilmStrip(sw_, stage::kCardWidth, stage::kStripInset, this);

  side_ = new StageSidePanel(sw_, audio, chat, services_.sidePanel, this);
  handle_ = new PanelResizeHandle([this] { return sideWidth(); }, [this](double w) { setStoredSideWidth(w); },
                                  stage::kSideLowest, stage::kSideHighest, stage::kSideNormal, stage::kSideStep, this);
  handle_->setToolTip(localized("Paneli boyutlandırmak için sürükle; çift tıklayınca varsayılan genişliğe döner"));

  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &StageView::followProgram);
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, &StageView::followProgram);
  for (auto signal : {&CameraList::camerasChanged, &CameraList::camerasOffChanged})
    connect(&sw_.cameraList(), signal, this, &StageView::followProgram);
  connect(&live_, &LiveLink::formatChanged, this, &StageView::followFormat);
  connect(&live_, &LiveLink::phaseChanged, this,
          [this] { monitor_->setLive(live_.phase() == LiveLink::Phase::live); });
  // The signals tell only of later changes, so the present phase and program are read once here,
  // after every child they touch exists.
  monitor_->setLive(live_.phase() == LiveLink::Phase::live);
  followProgram();
  arrange();
}

bool StageView::verticalOffline() const { return vertical_->offline(); }

void StageView::followProgram() {
  // Without a camera picture for the program there is nothing to frame tall.
  // The notice and its way out are the landscape monitor's, for a portrait-only
  // preview; beside the landscape monitor, which says them already, the tall
  // one only says what it will show.
  const std::optional<QUuid> program = sw_.program().programSceneID();
  // Runs for the wide format too, where the tall monitor is hidden, so its notice is already right
  // when a format change brings it in.
  const bool beside = format_ == OutputFormat::both;
  if (beside && (sw_.cameraMessage(program) || sw_.sceneDarkWithCamerasOff(program)))
    vertical_->setOffline(VerticalMonitor::Offline{});
  else if (const std::optional<QString> message = sw_.cameraMessage(program))
    vertical_->setOffline(VerticalMonitor::Offline{*message, localized("Kameralara Git"), [this] {
                                                     Navigation& nav = Navigation::of(sw_);
                                                     if (nav.isEditing()) nav.setIsEditing(false);
                                                     nav.setSection(AppSection::cameras);
                                                   }});
  else if (sw_.sceneDarkWithCamerasOff(program))
    vertical_->setOffline(VerticalMonitor::Offline{localized("Kameralar kapalı"), localized("Kameraları Aç"),
                                                   [this] { sw_.cameraList().setCamerasOff(false); }});
  else
    vertical_->setOffline(std::nullopt);
  // `followFormat` counts on this layout for the tall monitor's new geometry.
  arrange();
}

void StageView::followFormat() {
  const bool wasShown = format_ != OutputFormat::wide;
  const QRect before = vertical_->geometry();
  // Must come before the new format is applied, since the layout that follows may hide or resize
  // the monitor.
  if (wasShown) ghost_ = vertical_->grab();
  format_ = live_.format();
  followProgram();
  const bool shown = format_ != OutputFormat::wide;
  // Between tall and both the monitor stays on screen, so it just takes its new place without the
  // ghost.
  if (shown == wasShown || stage::motionOff()) return;
  if (shown) {
    ghost_ = vertical_->grab();
    verticalGhost_->setGeometry(vertical_->geometry());
  } else {
    verticalGhost_->setGeometry(before);
  }
  verticalGhost_->stackUnder(monitor_);
  verticalGhost_->show();
  // The layout above ran while the ghost was still hidden and so showed the real monitor; from
  // here on `arrange` itself keeps it hidden.
  vertical_->setVisible(false);
  stage::animateValue(this, "vertical", shown ? 0.0 : 1.0, shown ? 1.0 : 0.0, stage::Spring::snappy,
                      [this, shown](double v) {
            ghostAmount_ = v;
            verticalGhost_->update();
            // The motion's last step has to deliver the exact end value, as this is what ends the
            // change. The ghost is hidden before `arrange`, which otherwise would not show the
            // real monitor.
            if (ghostAmount_ == (shown ? 1.0 : 0.0)) {
              verticalGhost_->hide();
              ghost_ = QPixmap();
              arrange();
            }
          });
}

double StageView::storedSideWidth() const { return findSetting(defaults_, keys::stageSideWidth).value_or(stage::kSideNormal); }

void StageView::setStoredSideWidth(double width) {
  (void)writeSetting(defaults_, keys::stageSideWidth, width);
  // Reads the width back from the settings, so the layout shows what they hold, limited by
  // `sideWidth`.
  arrange();
}

// Defined here because the header only forward-declares the types its unique_ptrs delete.
StageView::~StageView() = default;

// `format()` changes only once the link's signal comes back through `followFormat`.
void StageView::setFormat(OutputFormat format) { live_.setFormat(format); }

// Holds until the link's next phase change, which sets the border again.
void StageView::setLive(bool live) { monitor_->setLive(live); }

void StageView::resizeEvent(QResizeEvent*) { arrange(); }

void StageView::arrange() {
  const int side = static_cast<int>(std::lround(sideWidth()));
  const int columnWidth = std::max(0, width() - side);
  side_->setGeometry(columnWidth, 0, side, height());
  // Centred 4 left of the panel's edge: with a column of 800 and a handle 10 wide it starts at
  // 791.
  handle_->setGeometry(columnWidth - 4 - handle_->sizeHint().width() / 2, 0, handle_->sizeHint().width(), height());
  header_->setGeometry(0, 0, columnWidth, static_cast<int>(stage::kHeaderHeight));
  for (auto* region : header_->findChildren<WindowDragRegion*>()) region->setGeometry(header_->rect());

  const int stripHeight = strip_->stripHeight();
  // In a view 900 high with a strip of 120 the strip starts at 764, and the monitor area ends 12
  // above it, at 752.
  const int stripTop = height() - 16 - stripHeight;
  strip_->setGeometry(0, stripTop, columnWidth, stripHeight);

  // The format picker under the header: 2 above, 12 below.
  const int pickerHeight = picker_->sizeHint().height();
  picker_->setGeometry(0, static_cast<int>(stage::kHeaderHeight) + 2, columnWidth, pickerHeight);
  const double top = stage::kHeaderHeight + 2 + pickerHeight + 12;
  area_ = QRectF(stage::kMonitorPadding, top, std::max(0.0, columnWidth - 2 * stage::kMonitorPadding),
                 std::max(0.0, stripTop - 12 - top));
  const stage::MonitorSizes sizes = stage::monitorSizes(format_, area_.size());
  double x = area_.center().x() - sizes.totalWidth / 2;
  // Side by side, both monitors share this top, set by the landscape one's height. For a tall one
  // alone to sit centred, `wide` must have no height then.
  const double y = area_.center().y() - sizes.wide.height() / 2 - (sizes.wideShown ? 0 : sizes.vertical.height() / 2);
  monitor_->setVisible(sizes.wideShown);
  if (sizes.wideShown) {
    monitor_->setGeometry(QRectF(x, y, sizes.wide.width(), sizes.wide.height()).toRect());
    x += sizes.wide.width() + sizes.gap;
  }
  // While the vertical monitor comes or goes its picture stands in for it.
  vertical_->setVisible(sizes.verticalShown && verticalGhost_->isHidden());
  verticalEdit_->setVisible(sizes.verticalShown && !sizes.wideShown);
  if (sizes.verticalShown) {
    const QRect r = QRectF(x, y, sizes.vertical.width(), sizes.vertical.height()).toRect();
    vertical_->setGeometry(r);
    // QRect's right() is the last pixel inside, hence the + 1: the button ends 10 short of the
    // monitor's true edge.
    verticalEdit_->move(r.right() + 1 - 10 - verticalEdit_->width(), r.top() + 10);
    verticalEdit_->raise();
  }
  // The program's glow spreads well past its monitor and would veil the picker above it.
  picker_->raise();
  header_->raise();
  strip_->raise();
  // Last, since the handle runs the full height and overlaps the right ends of the header and
  // strip.
  handle_->raise();
  update();
}

void StageView::paintEvent(QPaintEvent* event) {
  // The backdrop and the monitors' shadows are one cached picture: a new
  // program frame repaints the overlays above it, and with them this.
  const Appearance a = appearanceOf(this);
  const double ratio = devicePixelRatioF();
  const QRect monitorRect = monitor_->isVisible() ? monitor_->geometry() : QRect();
  // Goes by the format and not by visibility, so the shadow stays while the ghost stands in for
  // the hidden monitor.
  const QRect verticalRect = format_ != OutputFormat::wide ? vertical_->geometry() : QRect();
  const QString key = QStringLiteral("%1x%2@%3 %4 %5,%6,%7,%8 %9,%10,%11,%12 %13")
                          .arg(width()).arg(height()).arg(ratio).arg(int(a))
                          .arg(monitorRect.x()).arg(monitorRect.y()).arg(monitorRect.width()).arg(monitorRect.height())
                          .arg(verticalRect.x()).arg(verticalRect.y()).arg(verticalRect.width()).arg(verticalRect.height())
                          .arg(side_->x());
  // Whatever the backdrop is drawn from has to be part of the key, or a change to it would leave
  // the old picture up.
  if (key != backdropKey_) {
    backdropKey_ = key;
    backdrop_ = QPixmap(size() * ratio);
    backdrop_.setDevicePixelRatio(ratio);
    QPainter p(&backdrop_);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::stage.in(a));
    // Set after the fill, so the backdrop colour covers the whole view while the shadows stop at
    // the side panel.
    p.setClipRect(QRect(0, 0, side_->x(), height()));
    if (!monitorRect.isEmpty()) paintMonitorShadow(p, QRectF(monitorRect), a);
    if (!verticalRect.isEmpty()) paintMonitorShadow(p, QRectF(verticalRect), a);
  }
  QPainter p(this);
  const QRect dirty = event->rect();
  // Copies only the dirty part. The source is in the pixmap's own pixels: at ratio 2, x 10 and
  // width 100 read from 20, 200 wide.
  p.drawPixmap(dirty, backdrop_,
               QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio, dirty.height() * ratio).toRect());
}

}  // namespace pellavo
