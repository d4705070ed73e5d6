#include "studio/stage/StageMonitor.h"

#include "studio/ambient/AmbientGlow.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "engine/frames/SourceIds.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/navigation/Navigation.h"
#include "studio/stage/ItemListDemo.h"
#include "studio/stage/LayerVisibilityList.h"
#include "studio/stage/PaintedLayer.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageLayout.h"
#include "studio/stage/StageMotion.h"
#include "engine/switcher/Switcher.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QLabel>
#include <QPainterPath>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {
namespace {

constexpr double kRadius = 14;

// The program scene, only when it has at least two layers (one layer has nothing to pick from).
std::optional<StudioScene> layersScene(const Switcher& sw) {
  const std::optional<QUuid> id = sw.program().programSceneID();
  if (!id) return std::nullopt;
  for (const StudioScene& scene : sw.sceneList().scenes())
    if (scene.id == *id) return scene.layers.size() >= 2 ? std::optional(scene) : std::nullopt;
  return std::nullopt;
}

}  // namespace

StageMonitor::StageMonitor(Switcher& sw, QWidget* parent, AmbientFeed* ambient)
    : QWidget(parent), sw_(sw), directives_(uiSnapshotOptions()) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  view_ = new FrameView(this, sw_.frames());
  view_->setSourceID(sourceid::program);
  view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // It covers its (rounded) area: a new picture repaints it alone, not the shadows beneath.
  view_->setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) {
    glow_ = new AmbientGlow(sourceid::program, sw_.frames(), parent, ambient);
    glow_->stackUnder(this);
    glow_->hide();
    connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, [this] { placeGlow(); });
  }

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
  noticeOutline_ = new PaintedLayer(
      [this](QPainter& p, const QRectF&) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // A dark line under the dashes keeps the outline seen on a light picture too.
        p.setPen(QPen(QColor(0, 0, 0, 70), 2.5));
        p.drawPath(noticeArea_);
        QPen dash(QColor(255, 255, 255, 150), 1.25);
        dash.setDashPattern({6, 4});
        p.setPen(dash);
        p.drawPath(noticeArea_);
      },
      this);
  noticeOutline_->setAttribute(Qt::WA_TransparentForMouseEvents);
  noticeOutline_->hide();

  auto* frame = new PaintedLayer([this](QPainter& p, const QRectF& box) { paintFrame(p); (void)box; }, this);
  frame->setCacheKey([this] { return QStringLiteral("%1 %2").arg(int(appearanceOf(this))).arg(liveAmount_); });
  frame_ = frame;

  edit_ = new StageCapsule(localized("Düzenle"), gfx::symbol("slider.horizontal.3"), this);
  edit_->setToolTip(localized("Ekrandaki sahneye yazı, isimlik, ekran paylaşımı ya da kamera ekle (Ctrl+E)"));
  connect(edit_, &QAbstractButton::clicked, this, [this] { Navigation::of(sw_).editProgramScene(); });
  layers_ = new StageCapsule(localized("Öğeler"), gfx::symbol("square.3.layers.3d"), this);
  layers_->setToolTip(localized("Yayındaki sahnenin öğelerini gizle ya da göster"));
  layers_->hide();
  connect(layers_, &QAbstractButton::clicked, this, [this] { setShowLayers(!popover_); });

  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &StageMonitor::refreshState);
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, &StageMonitor::refreshState);
  for (auto signal : {&CameraList::camerasChanged, &CameraList::camerasOffChanged})
    connect(&sw_.cameraList(), signal, this, &StageMonitor::refreshState);
  poll_ = new QTimer(this);
  poll_->setInterval(500);
  connect(poll_, &QTimer::timeout, this, &StageMonitor::refreshState);
  refreshState();
}

void StageMonitor::showEvent(QShowEvent*) {
  refreshState();
  poll_->start();
  placeGlow();
  if (glow_) glow_->show();
}

void StageMonitor::hideEvent(QHideEvent*) {
  poll_->stop();
  layersSeen_ = false;  // showing the monitor again brings the button into view again
  if (glow_) glow_->hide();
}

void StageMonitor::moveEvent(QMoveEvent*) { placeGlow(); }

// 1.84 times the monitor, centred on it, stronger on a dark stage.
void StageMonitor::placeGlow() {
  if (!glow_) return;
  const QRectF box = geometry();
  const QSizeF size = box.size() * AmbientGlow::kSpread;
  glow_->setGeometry(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size).toRect());
  glow_->setStrength(appearanceOf(this) == Appearance::dark ? 0.75 : 0.3);
  glow_->stackUnder(this);
  // The picture view paints every pixel of its rounded area; Qt cannot tell
  // through this widget, which is not opaque, and would blend the glow beneath
  // it on each new program picture.
  const QRegion view = view_->mask().isEmpty() ? QRegion(view_->rect()) : view_->mask();
  glow_->setCovered(view_->isHidden() ? QRegion() : view.translated(view_->pos() + pos() - glow_->pos()));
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
  const std::optional<QUuid> program = sw_.program().programSceneID();
  const std::optional<QString> message = sw_.cameraMessage(program);
  Notice next = Notice::none;
  if (message)
    next = Notice::camera;
  else if (sw_.sceneDarkWithCamerasOff(program))
    next = Notice::camerasOff;

  const bool noticeChanged = next != notice_ || (message && *message != noticeTitleText_);
  if (noticeChanged) {
    notice_ = next;
    delete noticeButton_;
    noticeButton_ = nullptr;
    if (notice_ == Notice::camera) {
      noticeTitleText_ = *message;
      noticeText_->setText(localized("Kameranı açtığında görüntü hiçbir ayar yapmadan burada belirir."));
      noticeButton_ = new HeaderButton(localized("Kameralara Git"), gfx::symbol("video.fill"), true, noticePanel_);
      connect(noticeButton_, &QAbstractButton::clicked, this, [this] {
        if (Navigation::of(sw_).isEditing()) Navigation::of(sw_).setIsEditing(false);
        Navigation::of(sw_).setSection(AppSection::cameras);
      });
    } else if (notice_ == Notice::camerasOff) {
      noticeTitleText_ = localized("Kameralar kapalı");
      noticeText_->setText(localized(
          "Hiçbir kamera açık değil; bilgisayarının kamera ışığı yanmaz ve kamera görüntün hiçbir yere gitmez."));
      noticeButton_ = new HeaderButton(localized("Kameraları Aç"), gfx::symbol("video.fill"), true, noticePanel_);
      connect(noticeButton_, &QAbstractButton::clicked, this, [this] { sw_.cameraList().setCamerasOff(false); });
    } else {
      noticeTitleText_.clear();
    }
    if (noticeButton_) noticeButton_->show();
    noticeTitleLabel_->setText(noticeTitleText_);
    noticeIcon_->update();
  }
  // The card marks the empty layers only, and gives way to on-air graphics:
  // a playing moment or a live poll over the program stays in view.
  QPainterPath area = notice_ == Notice::none ? QPainterPath() : emptyLayersArea();
  const bool onAir = notice_ != Notice::none && sw_.programOnAir();
  const std::optional<StudioScene> scene = layersScene(sw_);
  const bool layersShown = scene && notice_ == Notice::none;
  const QString layersTitle = layersShown ? stage::layersButtonText(stage::hiddenLayerCount(*scene)) : layers_->title();
  // The poll asks twice a second; a monitor whose notice and buttons stay as
  // they are is neither laid out nor painted again.
  const bool same = placed_ && !noticeChanged && area == noticeArea_ && onAir == noticeOnAir_ &&
                    layersShown == !layers_->isHidden() && layersTitle == layers_->title();
  if (!same) {
    placed_ = true;
    noticeArea_ = std::move(area);
    noticeOnAir_ = onAir;
    placeChildren();  // the explanation's height follows its text
    noticePanel_->setVisible(notice_ != Notice::none && !noticeOnAir_);
    noticeOutline_->setVisible(notice_ != Notice::none && noticeOnAir_);
    noticeOutline_->update();
    if (layersShown) layers_->setTitle(layersTitle);
    layers_->setVisible(layersShown);
    placeChildren();
  }
  const bool inView = layersShown && isVisible();
  if (inView && !layersSeen_) layersButtonAppeared();
  layersSeen_ = inView;
}

void StageMonitor::resizeEvent(QResizeEvent*) {
  if (notice_ != Notice::none) noticeArea_ = emptyLayersArea();
  placeChildren();
  placeGlow();
}

void StageMonitor::setShowLayers(bool show) {
  if (!show) {
    if (popover_) popover_->deleteLater();
    popover_ = nullptr;
    layersList_ = nullptr;
    return;
  }
  const std::optional<StudioScene> scene = demoScene_ ? sw_.sceneList().sceneWithID(demoScene_) : layersScene(sw_);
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

QPainterPath StageMonitor::emptyLayersArea() const {
  QPainterPath whole;
  whole.addRect(QRectF(rect()));
  const std::optional<StudioScene> scene = sw_.sceneList().sceneWithID(sw_.program().programSceneID());
  if (!scene) return whole;  // a camera's own scene is the camera alone
  const double w = width(), h = height();
  QPainterPath area, above;
  // Top first: a layer's empty part is what no layer above it covers.
  for (auto l = scene->layers.rbegin(); l != scene->layers.rend(); ++l) {
    if (!scene->isLayerShown(*l)) continue;
    QPainterPath frame;
    const QRectF r(l->frame.x * w, l->frame.y * h, l->frame.w * w, l->frame.h * h);
    frame.addRect(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()));
    QTransform turn;
    turn.translate(r.center().x(), r.center().y());
    turn.rotate(l->rotation.value_or(0));
    frame = turn.map(frame);
    const bool empty = notice_ == Notice::camerasOff ? l->sourceID() && !l->isScreenCapture()
                                                     : sw_.layerPictureMissing(*l);
    if (empty) area = area.united(frame.subtracted(above));
    above = above.united(frame);
  }
  area = area.intersected(whole).simplified();
  return area.isEmpty() ? whole : area;
}

void StageMonitor::placeChildren() {
  const QRect all = rect();
  view_->setGeometry(all);
  noticePanel_->setGeometry(all);
  noticeOutline_->setGeometry(all);
  const QRegion mask = roundedMask(all.size(), kRadius);
  view_->setMask(mask);
  noticeOutline_->setMask(mask);
  QRegion card;
  for (const QPolygonF& polygon : noticeArea_.toFillPolygons()) card += QRegion(polygon.toPolygon(), Qt::WindingFill);
  noticePanel_->setMask(noticeArea_.isEmpty() ? mask : mask & card);
  placeNotice();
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

// The notice: icon, title, explanation and button, 14 apart (title and
// explanation 6), as one block in the middle of the empty layers; on a small
// layer the explanation goes first, then the icon, then the button.
void StageMonitor::placeNotice() {
  const QRect box = noticeArea_.isEmpty() ? rect() : noticeArea_.boundingRect().toAlignedRect() & rect();
  // A wrapped label takes the width it is given: at most 380, less on a small layer.
  const int textWidth = std::max(60, std::min(380, box.width() - 48));
  // Heights from the fonts: a label's own hints carry the style's margins.
  const QFontMetrics textMetrics(noticeText_->font());
  const int textHeight =
      textMetrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap | Qt::AlignHCenter, noticeText_->text())
          .height();
  noticeText_->setFixedSize(textWidth, textHeight + 2);
  const QFontMetrics titleMetrics(noticeTitleLabel_->font());
  const QSize titleSize(std::min(std::max(40, box.width() - 24), titleMetrics.horizontalAdvance(noticeTitleLabel_->text()) + 4),
                        titleMetrics.height() + 2);
  const QSize buttonSize = noticeButton_ ? noticeButton_->sizeHint() : QSize();
  bool withText = true, withIcon = true, withButton = noticeButton_ != nullptr;
  const auto blockHeight = [&] {
    return (withIcon ? 66 + 14 : 0) + titleSize.height() + (withText ? 6 + noticeText_->height() : 0) +
           (withButton ? 16 + buttonSize.height() : 0);
  };
  const int room = box.height() - 16;
  if (blockHeight() > room) withText = false;
  if (blockHeight() > room) withIcon = false;
  if (blockHeight() > room) withButton = false;
  noticeText_->setVisible(withText);
  noticeIcon_->setVisible(withIcon);
  if (noticeButton_) noticeButton_->setVisible(withButton);
  int y = box.top() + (box.height() - blockHeight()) / 2;
  const int middle = box.center().x();
  if (withIcon) {
    noticeIcon_->move(middle - 33, y);
    y += 66 + 14;
  }
  noticeTitleLabel_->setGeometry(middle - titleSize.width() / 2, y, titleSize.width(), titleSize.height());
  y += titleSize.height();
  if (withText) {
    noticeText_->move(middle - textWidth / 2, y + 6);
    y += 6 + noticeText_->height();
  }
  if (withButton)
    noticeButton_->setGeometry(middle - buttonSize.width() / 2, y + 16, buttonSize.width(), buttonSize.height());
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
