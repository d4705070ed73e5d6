/*
 * Paints small live pictures of animated backgrounds, the titled buttons that hold them and a
 * meter for the sound they react to. On each timer tick a preview renders one frame through a
 * runtime it creates on first use, keeps the result and paints it, or a plain colour if rendering
 * gave nothing. The button around it handles clicks, title and selection frame, and hands changed
 * backgrounds down to its preview. Preview and meter run their timers only between their show and
 * hide events, and each creates its own sound analyzer when first needed.
 */
#include "kits/background/editor/MotionTiles.h"

#include "kits/background/KitBackgroundPlayer.h"
#include "platform/MediaClock.h"
#include "platform/gfx/UiFont.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/KitLooks.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SoftShadow.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// One CPU renderer for every tile: the pictures are small and drawn on the main thread.
const PictureRenderer& tileRenderer() {
  static const PictureRenderer renderer(WorkingSpace::srgb, 2);
  return renderer;
}

std::unique_ptr<KitBackgroundRuntime> makeTileRuntime(std::shared_ptr<const KitBackgroundItem> item,
                                                      std::shared_ptr<ThreeFrameSource> three,
                                                      const KitBackgroundThreeHost* threeHost = nullptr) {
  // The tile's own player, which draws this one item whatever the library holds.
  auto kits = std::make_shared<StudioBackgroundKits>([item](const Background&) { return item; }, threeHost,
                                                     std::move(three));
  return std::make_unique<StudioKitBackgrounds>(std::make_shared<KitShaders>(), kits);
}

QColor tileColor(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), 1.0f); }

}  // namespace

MotionPreview::MotionPreview(std::shared_ptr<const KitBackgroundItem> item, Background shown, QWidget* parent,
                             RuntimeMaker makeRuntime, std::shared_ptr<ThreeFrameSource> three,
                             std::shared_ptr<AudioScope> scope)
    : QWidget(parent),
      item_(std::move(item)),
      shown_(std::move(shown)),
      makeRuntime_(std::move(makeRuntime)),
      three_(std::move(three)),
      scope_(std::move(scope)) {
  // Lets clicks pass through to the tile underneath, which is the actual button.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Integer division gives 83 ms, about 12 frames a second.
  timer_.setInterval(1000 / 12);
  connect(&timer_, &QTimer::timeout, this, &MotionPreview::tick);
}

MotionPreview::~MotionPreview() = default;

// The extra tick draws the first picture at once instead of one interval later.
void MotionPreview::showEvent(QShowEvent*) {
  timer_.start();
  tick();
}

// Stops rendering while hidden. start_ is kept, so on return the animation has moved on by the
// hidden time.
void MotionPreview::hideEvent(QHideEvent*) { timer_.stop(); }

void MotionPreview::tick() {
  // A failed render empties frame_ too, so the preview falls back to the plain colour and does not
  // keep an old picture.
  frame_ = renderFrame();
  update();
}

std::optional<QImage> MotionPreview::renderFrame() {
  AudioBands bands;
  // Items that ignore sound never create an analyzer and render with default bands.
  if (item_->reactsToSound()) {
    if (!analyzer_) analyzer_ = std::make_unique<AudioAnalyzer>(scope_);
    const AudioAnalyzer::Bands heard = analyzer_->analyze();
    bands.b = heard.b;
    bands.level = heard.level;
    bands.onset = heard.onset;
    bands.spectrum.assign(heard.spectrum.begin(), heard.spectrum.end());
  }
  const double now = MediaClock::now();
  // Animation time counts from the first frame: started at 100, a frame at 102.5 renders time 2.5.
  if (!start_) start_ = now;
  // The runtime is made once and kept for later frames. The background is passed again with each
  // render, so new colours or speed need no new runtime.
  if (!runtime_) runtime_ = makeRuntime_ ? makeRuntime_(item_) : makeTileRuntime(item_, three_);
  const RectF rect{0, 0, double(kWidth), double(kHeight)};
  const std::optional<Picture> picture = runtime_->render(shown_, rect, now - *start_, bands, false);
  if (!picture) return std::nullopt;
  QImage image = tileRenderer().renderImage(*picture, rect);
  if (image.isNull()) return std::nullopt;
  return image;
}

void MotionPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The frame has a fixed size and is stretched to the widget, hence the smooth transform.
  if (frame_)
    p.drawImage(QRectF(rect()), *frame_);
  else
    p.fillRect(rect(), tileColor(shown_.color));
}

// ---- MotionTile

MotionTile::MotionTile(std::shared_ptr<const KitBackgroundItem> item, Background shown, bool selected,
                       std::function<void()> action, const KitBackgroundThreeHost* threeHost,
                       std::shared_ptr<ThreeFrameSource> three, std::shared_ptr<AudioScope> scope,
                       QWidget* parent)
    : PressButton(0.98, parent), item_(std::move(item)), selected_(selected) {
  setToolTip(item_->note);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Lets a layout ask heightForWidth(), so the preview keeps its 16:9 shape at whatever width the
  // tile gets.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Stays empty without a host, and the preview then makes its default runtime. The host is
  // captured as a bare pointer and used only at the first frame, so it must still exist then.
  MotionPreview::RuntimeMaker runtime;
  if (threeHost)
    runtime = [threeHost, three](std::shared_ptr<const KitBackgroundItem> shownItem) {
      return makeTileRuntime(std::move(shownItem), three, threeHost);
    };
  // The closure above already has its own copy of `three`, so moving it here leaves that one
  // intact.
  preview_ = new MotionPreview(item_, std::move(shown), this, std::move(runtime), std::move(three), std::move(scope));
  connect(this, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
    // selected_ is read at the moment of the click, so a click on the chosen tile does not apply
    // its item again.
    if (!selected_ && action) action();
  });
}

// Hides QWidget::update(), hence the qualified call below. The tile repaints only when the
// selection changes; the preview repaints itself on its timer.
void MotionTile::update(const Background& shown, bool selected) {
  preview_->setShown(shown);
  if (selected_ != selected) {
    selected_ = selected;
    QWidget::update();
  }
}

namespace {
constexpr double kTitleGap = 5, kTitlePx = 11;
double tileTitleHeight() { return std::ceil(QFontMetricsF(gfx::uiFont(kTitlePx)).height()); }
}  // namespace

int MotionTile::heightForWidth(int width) const {
  // A width of 160 gives 90 for the picture, 5 for the gap and the title's height; a title 14 high
  // makes 109. Rounding up keeps the title from losing a pixel row.
  return int(std::ceil(width * 9.0 / 16.0 + kTitleGap + tileTitleHeight()));
}

QSize MotionTile::sizeHint() const { return {160, heightForWidth(160)}; }

QRectF MotionTile::previewRect() const {
  const double w = width();
  return {0, 0, w, w * 9.0 / 16.0};
}

void MotionTile::resizeEvent(QResizeEvent* event) {
  PressButton::resizeEvent(event);
  // The preview is a child and covers what the tile paints. The inset of 2 leaves the border
  // visible: a 160 by 90 area holds a 156 by 86 preview.
  preview_->setGeometry(previewRect().adjusted(2, 2, -2, -2).toRect());
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, preview_->width(), preview_->height()), 7, 7);
  // The mask rounds the child's corners. It is a fixed shape in the preview's own coordinates, so
  // every resize has to build it again.
  preview_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void MotionTile::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const QRectF frame = previewRect();
  p.setBrush(Qt::NoBrush);
  if (selected_) {
    p.setPen(QPen(Palette::ink.in(a), 2));
    p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 8, 8);
  } else {
    p.setPen(QPen(Palette::primary(a, 0.10), 1));
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
  }
  // Set before the title is shortened, because the elision measures with the painter's font and
  // the weight changes the text's width.
  p.setFont(gfx::uiFont(kTitlePx, selected_ ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
  p.setPen(selected_ ? Palette::primary(a) : Palette::secondary(a));
  const QRectF title(2, frame.bottom() + kTitleGap, box.width() - 2, tileTitleHeight());
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(p.font()).elidedText(item_->title, Qt::ElideRight, title.width()));
}

// ---- AudioReactionMeter

namespace {
constexpr double kMeterCaptionH = 16, kTrackH = 5, kBarLabelH = 13, kHintPx = 10.5;
}

AudioReactionMeter::AudioReactionMeter(std::shared_ptr<AudioScope> scope, QWidget* parent)
    : QWidget(parent), scope_(std::move(scope)) {
  setObjectName(QStringLiteral("audioReactionMeter"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  timer_.setInterval(1000 / 30);
  connect(&timer_, &QTimer::timeout, this, &AudioReactionMeter::tick);
  setFixedHeight(sizeHint().height());
}

AudioReactionMeter::~AudioReactionMeter() = default;

void AudioReactionMeter::showEvent(QShowEvent*) {
  timer_.start();
  tick();
}

void AudioReactionMeter::hideEvent(QHideEvent*) { timer_.stop(); }

void AudioReactionMeter::tick() {
  if (!analyzer_) analyzer_ = std::make_unique<AudioAnalyzer>(scope_);
  const AudioAnalyzer::Bands bands = analyzer_->analyze();
  // An active tap counts as sound even when it is silent, so the hint appears only with no tap and
  // the demo flag off.
  display(bands, analyzer_->activeTaps() > 0 || AudioAnalyzer::demo.load());
}

void AudioReactionMeter::display(const AudioAnalyzer::Bands& bands, bool sound) {
  bands_ = bands;
  sound_ = sound;
  update();
}

double AudioReactionMeter::barWidth(double value, double track) {
  // At least 4 wide, so a silent band still shows a stub. On a track of 80, 0 gives 4, 0.5 gives
  // 40 and 1.4 gives 80.
  return std::max(4.0, std::clamp(value, 0.0, 1.0) * track);
}

std::array<double, 3> AudioReactionMeter::values() const {
  // Four bands become three bars, the middle one averaging the two inner bands: 0.2 and 0.6 show
  // as 0.4.
  return {bands_.b[0], (bands_.b[1] + bands_.b[2]) / 2.0, bands_.b[3]};
}

QSize AudioReactionMeter::sizeHint() const {
  // Room for two lines of hint is reserved even while sound is present, so the height does not
  // jump when the hint comes or goes.
  const double hint = 2 * QFontMetricsF(gfx::uiFont(kHintPx)).height() + 7;
  return {240, int(std::ceil(kMeterCaptionH + 7 + kTrackH + 3 + kBarLabelH + hint))};
}

void AudioReactionMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const double w = width();
  // The caption row with the beat dot.
  p.setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(0, 0, w, kMeterCaptionH), Qt::AlignLeft | Qt::AlignVCenter, localized("Sese tepki"));
  const QFont small = gfx::uiFont(10.5);
  const QString beat = localized("Vuruş");
  const double beatW = QFontMetricsF(small).horizontalAdvance(beat);
  p.setFont(small);
  p.drawText(QRectF(w - beatW - 1, 0, beatW + 1, kMeterCaptionH), Qt::AlignRight | Qt::AlignVCenter, beat);
  const double onset = std::clamp(double(bands_.onset), 0.0, 1.0);
  // The centre sits left of the word by a gap of 6 plus the dot's radius of 4.
  const QPointF dot(w - beatW - 6 - 4, kMeterCaptionH / 2);
  QColor ink = Palette::ink.in(a);
  if (onset > 0.01) {
    QColor glow = ink;
    glow.setAlphaF(float(onset));
    QPainterPath disc;
    disc.addEllipse(dot, 4, 4);
    look::paintSoftShadow(p, disc, glow, 4 * onset);
  }
  // The dot stays faintly visible at rest: onset 0 gives opacity 0.25, 0.4 gives 0.55 and 1 gives
  // 1.
  ink.setAlphaF(float(0.75 * onset + 0.25));
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(dot, 4, 4);
  // Three bars.
  const double top = kMeterCaptionH + 7;
  // Three bars with two gaps of 8 between them: a width of 240 gives bars of about 74.7.
  const double barW = (w - 16) / 3;
  const std::array<QString, 3> labels{localized("Bas"), localized("Orta"), localized("Tiz")};
  const auto v = values();
  for (int i = 0; i < 3; ++i) {
    const double x = i * (barW + 8);
    const QRectF track(x, top, barW, kTrackH);
    p.setBrush(Palette::primary(a, 0.08));
    p.drawRoundedRect(track, kTrackH / 2, kTrackH / 2);
    p.setBrush(Palette::ink.in(a));
    p.drawRoundedRect(QRectF(x, top, barWidth(v[size_t(i)], barW), kTrackH), kTrackH / 2, kTrackH / 2);
    p.setFont(gfx::uiFont(10));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(x, top + kTrackH + 3, barW, kBarLabelH), Qt::AlignLeft | Qt::AlignVCenter, labels[size_t(i)]);
    // The label needed a pen; without clearing it the next track and bar would get an outline.
    p.setPen(Qt::NoPen);
  }
  if (!sound_) {
    p.setFont(small);
    p.setPen(Palette::warning.in(a));
    p.drawText(QRectF(0, top + kTrackH + 3 + kBarLabelH + 7, w, height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               localized("Ses gelmiyor. Ses menüsünden mikrofonu ya da bilgisayarın sesini aç."));
  }
}

}  // namespace pellavo
