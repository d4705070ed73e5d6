#include "studio/stage/StageView.h"

#include "platform/gfx/UiFont.h"
#include "studio/compositor/Compositor.h"
#include "studio/frames/SourceIds.h"
#include "studio/look/Appearance.h"
#include "studio/look/CameraSwitch.h"
#include "studio/recording/RecordControls.h"
#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"
#include "studio/look/PanelResizeHandle.h"
#include "studio/look/WindowDragRegion.h"
#include "studio/monitor/FrameView.h"
#include "studio/stage/FilmStrip.h"
#include "studio/stage/PaintedLayer.h"
#include "studio/stage/StageMonitor.h"
#include "audio/engine/AudioCenter.h"
#include "studio/sidepanel/ChatHub.h"
#include "studio/sidepanel/StageSidePanel.h"
#include "studio/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <cmath>

namespace pellavo {
namespace {

void paintMonitorShadow(QPainter& p, const QRectF& r, Appearance a) {
  // Shadow of black, radius 34, 16 down: a few widening passes.
  const double opacity = a == Appearance::dark ? 0.6 : 0.22;
  p.setPen(Qt::NoPen);
  for (int i = 6; i >= 1; --i) {
    const double spread = i * 5.0;
    p.setBrush(QColor::fromRgbF(0, 0, 0, float(opacity / 9)));
    p.drawRoundedRect(r.translated(0, 16).adjusted(-spread / 2, -spread / 3, spread / 2, spread / 2), 14 + spread / 2,
                      14 + spread / 2);
  }
}

}  // namespace

StageView::StageView(Switcher& sw, Compositor* engine, QWidget* parent, Defaults* defaults, FrameStore* store)
    : QWidget(parent), sw_(sw), defaults_(defaults ? *defaults : Defaults::shared()) {
  if (engine) engine->setAfterTick(&FrameView::requestRefresh);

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
  RecordCenter& recording = RecordCenter::shared();
  recording.setSwitcher(&sw_);
  auto* notice = new RecordNotice(recording, header_);
  notice->setMaximumWidth(320);
  bar->addWidget(notice);
  bar->addWidget(new RecordButton(recording, std::nullopt, header_));
  cameraSwitch_ = new CameraSwitch(header_);
  cameraSwitch_->setCamerasOff(sw_.camerasOff());
  connect(cameraSwitch_, &CameraSwitch::camerasOffRequested, &sw_, [this](bool off) { sw_.setCamerasOff(off); });
  connect(&sw_, &Switcher::camerasOffChanged, this, [this] { cameraSwitch_->setCamerasOff(sw_.camerasOff()); });
  bar->addWidget(cameraSwitch_);
  for (QWidget* child : header_->findChildren<WindowDragRegion*>()) child->lower();

  monitor_ = new StageMonitor(sw_, this, store);
  vertical_ = new FrameView(this, store);
  vertical_->setSourceID(sourceid::vertical);
  vertical_->setAttribute(Qt::WA_TransparentForMouseEvents);
  vertical_->setAttribute(Qt::WA_OpaquePaintEvent);  // a new picture repaints the view alone
  verticalFrame_ = new PaintedLayer(
      [this](QPainter& p, const QRectF& box) {
        const Appearance a = appearanceOf(this);
        look::strokeInside(p, box, 14, QColor(255, 255, 255, a == Appearance::dark ? 26 : 0), 1);
      },
      this);

  strip_ = new FilmStrip(sw_, stage::kCardWidth, stage::kStripInset, this, store);

  side_ = new StageSidePanel(sw_, AudioCenter::shared(), ChatHub::shared(), this);
  handle_ = new PanelResizeHandle([this] { return sideWidth(); }, [this](double w) { setStoredSideWidth(w); },
                                  stage::kSideLowest, stage::kSideHighest, stage::kSideNormal, stage::kSideStep, this);
  handle_->setToolTip(localized("Paneli boyutlandırmak için sürükle; çift tıklayınca varsayılan genişliğe döner"));

  for (auto signal : {&Switcher::programSceneIDChanged, &Switcher::camerasChanged, &Switcher::camerasOffChanged})
    connect(&sw_, signal, this, [this] { arrange(); });
  arrange();
}

double StageView::storedSideWidth() const { return defaults_.number(kSideWidthKey).value_or(stage::kSideNormal); }

void StageView::setStoredSideWidth(double width) {
  (void)defaults_.set(kSideWidthKey, width);
  arrange();
}

void StageView::setFormat(OutputFormat format) {
  if (format == format_) return;
  format_ = format;
  arrange();
}

void StageView::setLive(bool live) { monitor_->setLive(live); }

void StageView::resizeEvent(QResizeEvent*) { arrange(); }

void StageView::arrange() {
  const int side = static_cast<int>(std::lround(sideWidth()));
  const int columnWidth = std::max(0, width() - side);
  side_->setGeometry(columnWidth, 0, side, height());
  handle_->setGeometry(columnWidth - 4 - handle_->sizeHint().width() / 2, 0, handle_->sizeHint().width(), height());
  header_->setGeometry(0, 0, columnWidth, static_cast<int>(stage::kHeaderHeight));
  for (auto* region : header_->findChildren<WindowDragRegion*>()) region->setGeometry(header_->rect());

  const int stripHeight = strip_->stripHeight();
  const int stripTop = height() - 16 - stripHeight;
  strip_->setGeometry(0, stripTop, columnWidth, stripHeight);

  const double top = stage::kHeaderHeight + 14;
  area_ = QRectF(stage::kMonitorPadding, top, std::max(0.0, columnWidth - 2 * stage::kMonitorPadding),
                 std::max(0.0, stripTop - 12 - top));
  const stage::MonitorSizes sizes = stage::monitorSizes(format_, area_.size());
  double x = area_.center().x() - sizes.totalWidth / 2;
  const double y = area_.center().y() - sizes.wide.height() / 2 - (sizes.wideShown ? 0 : sizes.vertical.height() / 2);
  monitor_->setVisible(sizes.wideShown);
  if (sizes.wideShown) {
    monitor_->setGeometry(QRectF(x, y, sizes.wide.width(), sizes.wide.height()).toRect());
    x += sizes.wide.width() + sizes.gap;
  }
  vertical_->setVisible(sizes.verticalShown);
  verticalFrame_->setVisible(sizes.verticalShown);
  if (sizes.verticalShown) {
    const QRect r = QRectF(x, y, sizes.vertical.width(), sizes.vertical.height()).toRect();
    vertical_->setGeometry(r);
    vertical_->setMask(roundedMask(r.size(), 14));
    verticalFrame_->setGeometry(r);
  }
  header_->raise();
  strip_->raise();
  handle_->raise();
  update();
}

void StageView::paintEvent(QPaintEvent* event) {
  // The backdrop and the monitors' shadows are one cached picture: a new
  // program frame repaints the overlays above it, and with them this.
  const Appearance a = appearanceOf(this);
  const double ratio = devicePixelRatioF();
  const QRect monitorRect = monitor_->isVisible() ? monitor_->geometry() : QRect();
  const QRect verticalRect = vertical_->isVisible() ? vertical_->geometry() : QRect();
  const QString key = QStringLiteral("%1x%2@%3 %4 %5,%6,%7,%8 %9,%10,%11,%12 %13")
                          .arg(width()).arg(height()).arg(ratio).arg(int(a))
                          .arg(monitorRect.x()).arg(monitorRect.y()).arg(monitorRect.width()).arg(monitorRect.height())
                          .arg(verticalRect.x()).arg(verticalRect.y()).arg(verticalRect.width()).arg(verticalRect.height())
                          .arg(side_->x());
  if (key != backdropKey_) {
    backdropKey_ = key;
    backdrop_ = QPixmap(size() * ratio);
    backdrop_.setDevicePixelRatio(ratio);
    QPainter p(&backdrop_);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::stage.in(a));
    p.setClipRect(QRect(0, 0, side_->x(), height()));
    if (!monitorRect.isEmpty()) paintMonitorShadow(p, QRectF(monitorRect), a);
    if (!verticalRect.isEmpty()) paintMonitorShadow(p, QRectF(verticalRect), a);
  }
  QPainter p(this);
  const QRect dirty = event->rect();
  p.drawPixmap(dirty, backdrop_,
               QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio, dirty.height() * ratio).toRect());
}

}  // namespace pellavo
