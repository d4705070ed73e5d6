#include "studio/stage/StageMonitor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/frames/SourceIds.h"
#include "studio/look/Appearance.h"
#include "studio/look/HeaderButton.h"
#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"
#include "studio/monitor/FrameView.h"
#include "studio/stage/ItemListDemo.h"
#include "studio/stage/LayerVisibilityList.h"
#include "studio/stage/PaintedLayer.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageLayout.h"
#include "studio/stage/StageMotion.h"
#include "studio/switcher/Switcher.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {
namespace {

constexpr double kRadius = 14;

// The program scene, only when it has at least two layers (one layer has nothing to pick from).
std::optional<StudioScene> layersScene(const Switcher& sw) {
  const std::optional<QUuid> id = sw.programSceneID();
  if (!id) return std::nullopt;
  for (const StudioScene& scene : sw.scenes())
    if (scene.id == *id) return scene.layers.size() >= 2 ? std::optional(scene) : std::nullopt;
  return std::nullopt;
}

}  // namespace

StageMonitor::StageMonitor(Switcher& sw, QWidget* parent, FrameStore* store)
    : QWidget(parent), sw_(sw), directives_(uiSnapshotOptions()) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  view_ = new FrameView(this, store);
  view_->setSourceID(sourceid::program);
  view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // It covers its (rounded) area: a new picture repaints it alone, not the shadows beneath.
  view_->setAttribute(Qt::WA_OpaquePaintEvent);

  noticePanel_ = new QWidget(this);
  noticePanel_->setAutoFillBackground(false);
  noticePanel_->installEventFilter(this);
  noticeIcon_ = new PaintedLayer(
      [this](QPainter& p, const QRectF& box) {
        const Appearance a = appearanceOf(this);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::primary(a, 0.05));
        p.drawEllipse(box);
        const double px = notice_ == Notice::camera ? 25 : 24;
        const double side = gfx::symbolBoxForText(px);
        const QString symbol = notice_ == Notice::camera ? gfx::symbol("video.fill") : gfx::symbol("video.slash.fill");
        gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), symbol,
                        Palette::primary(a, 0.6), gfx::UiWeight::medium);
      },
      noticePanel_);
  noticeIcon_->setFixedSize(66, 66);
  noticeTitleLabel_ = new QLabel(noticePanel_);
  noticeTitleLabel_->setFont(gfx::uiFont(19, gfx::UiWeight::bold));
  noticeTitleLabel_->setAlignment(Qt::AlignCenter);
  noticeTitleLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  noticeText_ = new QLabel(noticePanel_);
  noticeText_->setFont(gfx::uiFont(13));
  noticeText_->setAlignment(Qt::AlignCenter);
  noticeText_->setWordWrap(true);
  noticePanel_->hide();

  auto* frame = new PaintedLayer([this](QPainter& p, const QRectF& box) { paintFrame(p); (void)box; }, this);
  frame->setCacheKey([this] { return QStringLiteral("%1 %2").arg(int(appearanceOf(this))).arg(liveAmount_); });
  frame_ = frame;

  edit_ = new StageCapsule(localized("Düzenle"), gfx::symbol("slider.horizontal.3"), this);
  edit_->setToolTip(localized("Ekrandaki sahneye yazı, isimlik, ekran paylaşımı ya da kamera ekle (Ctrl+E)"));
  connect(edit_, &QAbstractButton::clicked, this, [this] { sw_.editProgramScene(); });
  layers_ = new StageCapsule(localized("Öğeler"), gfx::symbol("square.3.layers.3d"), this);
  layers_->setToolTip(localized("Yayındaki sahnenin öğelerini gizle ya da göster"));
  layers_->hide();
  connect(layers_, &QAbstractButton::clicked, this, [this] { setShowLayers(!popover_); });

  for (auto signal : {&Switcher::programSceneIDChanged, &Switcher::scenesChanged, &Switcher::camerasChanged,
                      &Switcher::camerasOffChanged})
    connect(&sw_, signal, this, &StageMonitor::refreshState);
  poll_ = new QTimer(this);
  poll_->setInterval(500);
  connect(poll_, &QTimer::timeout, this, &StageMonitor::refreshState);
  refreshState();
}

void StageMonitor::showEvent(QShowEvent*) {
  refreshState();
  poll_->start();
}

void StageMonitor::hideEvent(QHideEvent*) {
  poll_->stop();
  layersSeen_ = false;  // showing the monitor again brings the button into view again
}

void StageMonitor::setLive(bool live) {
  if (live == live_) return;
  live_ = live;
  stage::animateValue(this, "border", liveAmount_, live_ ? 1.0 : 0.0, stage::Spring::snappy, [this](double v) {
    liveAmount_ = v;
    frame_->update();
  });
}

void StageMonitor::setSnapshotDirectives(QHash<QString, QString> directives, double delay) {
  directives_ = std::move(directives);
  hookDelay_ = delay;
}

void StageMonitor::layersButtonAppeared() {
  if (!directives_.contains(QStringLiteral("layers"))) return;
  const bool demo = directives_.value(QStringLiteral("layers")) == QLatin1String("demo");
  QTimer::singleShot(static_cast<int>(hookDelay_ * 1000), this, [this, demo] {
    if (demo) demoScene_ = addItemListDemo(sw_);
    setShowLayers(true);
  });
}

QString StageMonitor::noticeTitle() const { return notice_ == Notice::none ? QString() : noticeTitleText_; }

QString StageMonitor::layersText() const { return layers_->isHidden() ? QString() : layers_->title(); }

void StageMonitor::refreshState() {
  const std::optional<QUuid> program = sw_.programSceneID();
  const std::optional<QString> message = sw_.cameraMessage(program);
  Notice next = Notice::none;
  if (message)
    next = Notice::camera;
  else if (sw_.sceneDarkWithCamerasOff(program))
    next = Notice::camerasOff;

  if (next != notice_ || (message && *message != noticeTitleText_)) {
    notice_ = next;
    delete noticeButton_;
    noticeButton_ = nullptr;
    if (notice_ == Notice::camera) {
      noticeTitleText_ = *message;
      noticeText_->setText(localized("Kameranı açtığında görüntü hiçbir ayar yapmadan burada belirir."));
      noticeButton_ = new HeaderButton(localized("Kameralara Git"), gfx::symbol("video.fill"), true, noticePanel_);
      connect(noticeButton_, &QAbstractButton::clicked, this, [this] {
        if (sw_.isEditing()) sw_.setIsEditing(false);
        sw_.setSection(AppSection::cameras);
      });
    } else if (notice_ == Notice::camerasOff) {
      noticeTitleText_ = localized("Kameralar kapalı");
      noticeText_->setText(localized(
          "Hiçbir kamera açık değil; bilgisayarının kamera ışığı yanmaz ve kamera görüntün hiçbir yere gitmez."));
      noticeButton_ = new HeaderButton(localized("Kameraları Aç"), gfx::symbol("video.fill"), true, noticePanel_);
      connect(noticeButton_, &QAbstractButton::clicked, this, [this] { sw_.setCamerasOff(false); });
    } else {
      noticeTitleText_.clear();
    }
    if (noticeButton_) noticeButton_->show();
    noticeTitleLabel_->setText(noticeTitleText_);
    placeChildren();  // the explanation's height follows its text
    noticePanel_->setVisible(notice_ != Notice::none);
    noticeIcon_->update();
  }

  const std::optional<StudioScene> scene = layersScene(sw_);
  const bool layersShown = scene && notice_ == Notice::none;
  if (layersShown) layers_->setTitle(stage::layersButtonText(stage::hiddenLayerCount(*scene)));
  layers_->setVisible(layersShown);
  placeChildren();
  const bool inView = layersShown && isVisible();
  if (inView && !layersSeen_) layersButtonAppeared();
  layersSeen_ = inView;
}

void StageMonitor::resizeEvent(QResizeEvent*) { placeChildren(); }

void StageMonitor::setShowLayers(bool show) {
  if (!show) {
    if (popover_) popover_->deleteLater();
    popover_ = nullptr;
    layersList_ = nullptr;
    return;
  }
  const std::optional<StudioScene> scene = demoScene_ ? sw_.sceneWithID(demoScene_) : layersScene(sw_);
  if (popover_ || !scene) return;
  QWidget* host = window();
  auto* overlay = new PaintedLayer([](QPainter&, const QRectF&) {}, host);
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  overlay->setGeometry(host->rect());
  overlay->installEventFilter(this);
  auto* panel = new PaintedLayer(
      [overlay](QPainter& p, const QRectF& box) {
        const Appearance a = appearanceOf(overlay);
        p.setPen(QPen(Palette::primary(a, 0.12), 1));
        p.setBrush(Palette::elevated.in(a));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
      },
      overlay);
  panel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  layersList_ = new LayerVisibilityList(sw_, scene->id, panel);
  layersList_->move(0, 4);
  panel->resize(layersList_->width(), layersList_->sizeHint().height() + 8);
  layersList_->resize(layersList_->width(), panel->height() - 8);
  // Below the button, its right edge under the button's.
  const QPoint below = layers_->mapTo(host, QPoint(layers_->width(), layers_->height() + 6));
  panel->move(std::max(0, below.x() - panel->width()), below.y());
  popover_ = overlay;
  overlay->setFocusPolicy(Qt::StrongFocus);
  overlay->show();
  overlay->raise();
  overlay->setFocus();
}

bool StageMonitor::eventFilter(QObject* watched, QEvent* event) {
  if (popover_ && watched == popover_) {
    const bool escape =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (escape || event->type() == QEvent::MouseButtonPress) {  // a press on the overlay is outside the panel
      setShowLayers(false);
      return true;
    }
  }
  if (watched == noticePanel_ && event->type() == QEvent::Paint) {
    QPainter p(noticePanel_);
    p.fillRect(noticePanel_->rect(), Palette::raised.in(appearanceOf(this)));
    const Appearance a = appearanceOf(this);
    QPalette colours = noticePanel_->palette();
    colours.setColor(QPalette::WindowText, Palette::primary(a));
    noticeTitleLabel_->setPalette(colours);
    colours.setColor(QPalette::WindowText, Palette::secondary(a));
    noticeText_->setPalette(colours);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void StageMonitor::placeChildren() {
  const QRect all = rect();
  view_->setGeometry(all);
  noticePanel_->setGeometry(all);
  const QRegion mask = roundedMask(all.size(), kRadius);
  view_->setMask(mask);
  noticePanel_->setMask(mask);
  // A wrapped label takes the width it is given: at most 380, less on a small monitor.
  // The notice: icon, title, explanation and button, 14 apart (title and
  // explanation 6), as one block in the middle.
  const int textWidth = std::max(60, std::min(380, width() - 48));
  // Heights from the fonts: a label's own hints carry the style's margins.
  const QFontMetrics textMetrics(noticeText_->font());
  const int textHeight =
      textMetrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap | Qt::AlignHCenter, noticeText_->text())
          .height();
  noticeText_->setFixedSize(textWidth, textHeight + 2);
  const QFontMetrics titleMetrics(noticeTitleLabel_->font());
  const QSize titleSize(std::min(width() - 48, titleMetrics.horizontalAdvance(noticeTitleLabel_->text()) + 4),
                        titleMetrics.height() + 2);
  const QSize buttonSize = noticeButton_ ? noticeButton_->sizeHint() : QSize();
  const int block = 66 + 14 + titleSize.height() + 6 + noticeText_->height() + (noticeButton_ ? 16 + buttonSize.height() : 0);
  int y = (height() - block) / 2;
  const int middle = width() / 2;
  noticeIcon_->move(middle - 33, y);
  y += 66 + 14;
  noticeTitleLabel_->setGeometry(middle - titleSize.width() / 2, y, titleSize.width(), titleSize.height());
  y += titleSize.height() + 6;
  noticeText_->move(middle - textWidth / 2, y);
  y += noticeText_->height() + 16;
  if (noticeButton_) noticeButton_->setGeometry(middle - buttonSize.width() / 2, y, buttonSize.width(), buttonSize.height());
  frame_->setGeometry(all);
  frame_->raise();
  int x = width() - 12;
  for (StageCapsule* button : {layers_, edit_}) {
    if (button->isHidden()) continue;
    x -= button->width();
    button->move(x, 12);
    button->raise();
    x -= 6;
  }
}

void StageMonitor::paintFrame(QPainter& p) {
  const Appearance a = appearanceOf(this);
  const QRectF box(rect());
  // Idle: white at 0.1 (dark) or nothing (light), 1 wide; live: the live red
  // at 0.7, 1.5 wide; the spring eases between them.
  const double t = std::clamp(liveAmount_, 0.0, 1.0);
  const QColor idle(255, 255, 255, a == Appearance::dark ? 26 : 0);
  QColor red = Palette::live();
  red.setAlphaF(0.7f);
  const auto mix = [t](double from, double to) { return float(from + (to - from) * t); };
  const QColor colour = QColor::fromRgbF(mix(idle.redF(), red.redF()), mix(idle.greenF(), red.greenF()),
                                         mix(idle.blueF(), red.blueF()), mix(idle.alphaF(), red.alphaF()));
  if (colour.alpha() == 0) return;
  look::strokeInside(p, box, kRadius, colour, 1 + 0.5 * t);
}

}  // namespace pellavo
