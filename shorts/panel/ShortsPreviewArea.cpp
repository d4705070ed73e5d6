// The preview column's content (the candidate's number, its layout and the
// safe-zone switch above; the short preview's player, or a placeholder over
// the recording's cover; the play button, scrubber and times below), and the
// hooks that join the results' parts to the panel.

#include "shorts/panel/ShortsResults.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsWidgets.h"
#include "shorts/preview/player/ShortPreviewPlayer.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace pellavo::shorts {

namespace {

// The area keeps no copy of the candidate or the play state; the safe-zone flag is the one setting
// it owns. A changed signal from the model or the controller runs refresh, which rereads both and
// ends in relayout and a repaint. Input goes the other way: the play button, a press on the player
// and the slider call the model, and the widgets follow when it reports back. paintEvent draws
// only while there are no results, when the player and its overlay are hidden. installResults
// fills the panel's unset hooks with closures over the same model and controller.
QColor white(double a) { return QColor::fromRgbF(1, 1, 1, float(a)); }

// Over the player: the spinner while the preview gets ready and the safe zones.
class PlayerOverlay final : public QWidget {
 public:
  // The overlay lies above the player as a sibling, so mouse events have to pass through it;
  // otherwise a press would never reach the player, where the area's event filter turns it into
  // play or pause.
  PlayerOverlay(PreviewArea& area, ShortPreviewModel& preview, QWidget* parent)
      : QWidget(parent), area_(area), preview_(&preview) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("playerOverlay"));
    spin_ = new SpinRing(AdaptiveColor{0xFFFFFFFF, 0xFFFFFFFF}, this);
    spin_->setFixedSize(18, 18);
  }
  // Zones need both the switch and a crop: a candidate played as recorded shows none even with the
  // switch on. The answer is also false once the model is gone.
  bool zonesDrawn() const { return area_.safeZones() && preview_ && preview_->crop(); }
  // The spinner is centred from the overlay's current size, so this must run after each resize as
  // well as after each change of the model.
  void refresh() {
    spin_->setVisible(preview_ && !preview_->ready());
    spin_->move((width() - spin_->width()) / 2, (height() - spin_->height()) / 2);
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { refresh(); }
  void paintEvent(QPaintEvent*) override {
    if (!zonesDrawn()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF safe = safeRect(size());
    QPainterPath mask;
    // With the odd-even rule a point inside both rectangles is counted twice and stays unfilled,
    // so one path dims the border and leaves the safe rectangle clear.
    mask.setFillRule(Qt::OddEvenFill);
    mask.addRect(QRectF(rect()));
    mask.addRect(safe);
    p.fillPath(mask, QColor::fromRgbF(0, 0, 0, 0.42f));
    QPen dash(white(0.7), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dash.setDashPattern({4, 3});
    dash.setMiterLimit(10);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    // The pen is one wide and centred on its path; moving the path half a unit inwards keeps the
    // whole stroke inside the safe rectangle.
    p.drawRect(safe.adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  PreviewArea& area_;
  QPointer<ShortPreviewModel> preview_;
  SpinRing* spin_;
};

}  // namespace

// The controller is held by reference and must outlive the area, while the model is held by a
// guarded pointer and may go first. The player is created before the overlay because later
// siblings stack on top.
PreviewArea::PreviewArea(ShortsCenter& center, ShortPreviewModel& preview, QWidget* parent)
    : QWidget(parent), center_(center), preview_(&preview) {
  setObjectName(QStringLiteral("previewArea"));
  const PanelTones dark{Appearance::dark};  // the column is dark in both schemes
  view_ = new ShortPreviewPlayer(&preview, this);
  view_->setObjectName(QStringLiteral("previewPlayer"));
  view_->installEventFilter(this);
  overlay_ = new PlayerOverlay(*this, preview, this);

  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("previewHeader"));
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(14, 12, 14, 0);
  row->setSpacing(8);
  number_ = makeLabel(QString(), 11, gfx::UiWeight::semibold, white(0.75), header_);
  number_->setObjectName(QStringLiteral("candidateNumber"));
  row->addWidget(number_);
  row->addStretch(1);
  layout_ = makeLabel(QString(), 11, gfx::UiWeight::medium, white(0.6), header_);
  layout_->setObjectName(QStringLiteral("layoutName"));
  row->addWidget(layout_);
  zoneSwitch_ = new ShortsButton(ShortsButton::Look::filled, gfx::symbol("rectangle.dashed"), QString(), dark, header_);
  zoneSwitch_->setObjectName(QStringLiteral("safeZoneSwitch"));
  zoneSwitch_->setMetrics(12, gfx::UiWeight::medium, 22, 0, 6);
  zoneSwitch_->setFixedSize(26, 22);
  zoneSwitch_->setToolTip(localized("Güvenli alan: platform düğmelerinin ve yazılarının kapladığı yerler"));
  connect(zoneSwitch_, &QAbstractButton::clicked, this, [this] { setSafeZones(!safeZones_); });
  row->addWidget(zoneSwitch_);

  controls_ = new QWidget(this);
  controls_->setObjectName(QStringLiteral("previewControls"));
  auto* crow = new QHBoxLayout(controls_);
  crow->setContentsMargins(0, 0, 0, 0);
  crow->setSpacing(12);
  play_ = new ShortsButton(ShortsButton::Look::round, gfx::symbol("play.fill"), QString(), dark, controls_);
  play_->setObjectName(QStringLiteral("playButton"));
  play_->setMetrics(13, gfx::UiWeight::semibold, 32, 0, 16);
  play_->setColors(QColor(Qt::black), QColor(Qt::white));
  play_->setFixedSize(32, 32);
  // The click only asks the model; the symbol and tooltip are set in refresh from the model's own
  // playing state, so the button can't disagree with it.
  connect(play_, &QAbstractButton::clicked, this, [this] {
    if (preview_) preview_->togglePlay();
  });
  crow->addWidget(play_);
  auto* scrub = new QWidget(controls_);
  auto* scol = new QVBoxLayout(scrub);
  scol->setContentsMargins(0, 0, 0, 0);
  scol->setSpacing(4);
  slider_ = new QSlider(Qt::Horizontal, scrub);
  slider_->setObjectName(QStringLiteral("scrubber"));
  // The slider counts thousandths of the clip rather than seconds, so its range stays fixed when a
  // candidate of another length is loaded. On a 30 second clip one step is 0.03 seconds.
  slider_->setRange(0, 1000);
  slider_->setFixedHeight(14);
  // The controls stand on the player's dark ground in either look.
  setGroundAppearance(slider_, Appearance::dark);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    if (!preview_ || !preview_->ready()) return;
    // Value 250 on a 40 second clip gives 250 / 1000 * 40 = 10 seconds. The floor of 0.1 matches
    // the one in refresh, so both directions use the same span.
    const double t = double(v) / 1000.0 * std::max(preview_->duration(), 0.1);
    // Frame-exact: the player goes there first, then the caption and the line follow.
    preview_->scrub(t);
  });
  scol->addWidget(slider_);
  auto* times = new QHBoxLayout();
  now_ = new DigitLabel(QString(), 10.5, gfx::UiWeight::medium, white(0.55), scrub);
  now_->setObjectName(QStringLiteral("timeNow"));
  total_ = new DigitLabel(QString(), 10.5, gfx::UiWeight::medium, white(0.55), scrub);
  total_->setObjectName(QStringLiteral("timeTotal"));
  times->addWidget(now_);
  times->addStretch(1);
  times->addWidget(total_);
  scol->addLayout(times);
  crow->addWidget(scrub, 1);

  connect(&preview, &ShortPreviewModel::changed, this, &PreviewArea::refresh);
  connect(&center_, &ShortsCenter::changed, this, &PreviewArea::refresh);
  // The signals only tell of later changes, so the first state has to be read here.
  refresh();
}

bool PreviewArea::resultsShown() const { return center_.state.kind == ShortsState::Kind::done && !center_.results.empty(); }

void PreviewArea::setSafeZones(bool on) {
  if (safeZones_ == on) return;
  safeZones_ = on;
  refresh();
}

// The place is found by id, since the selection is a candidate and not an index. The third of
// twelve reads "03 / 12", and nothing is shown without a selection. Numbers above 99 simply grow
// wider.
QString PreviewArea::numberText() const {
  const ShortFinder::Candidate* c = selectedCandidate(center_);
  if (!c) return {};
  int index = 0;
  for (size_t i = 0; i < center_.results.size(); ++i)
    if (center_.results[i].id == c->id) {
      index = int(i);
      break;
    }
  return QString::asprintf("%02d / %02d", index + 1, int(center_.results.size()));
}

// The order of the tests matters: no crop means no name at all, and a group is named as such
// before the split is looked at. The tooltips in refresh test group and split in the same order.
QString PreviewArea::layoutName() const {
  if (!preview_ || !preview_->crop()) return {};
  if (preview_->group()) return localized("Konuşanlar");
  if (!preview_->split()) return localized("Yüz kadrajı");
  return localized("Bölünmüş düzen");
}

// Safe to call at any time, also with the model gone: the controls are then disabled and both
// times read as zero. relayout comes last because the player's shape depends on the results and
// the crop, which may just have changed.
void PreviewArea::refresh() {
  const bool results = resultsShown();
  const bool cropped = preview_ && preview_->crop();
  header_->setVisible(results);
  number_->setText(numberText());
  layout_->setVisible(cropped);
  zoneSwitch_->setVisible(cropped);
  layout_->setText(layoutName());
  if (preview_ && preview_->group())
    layout_->setToolTip(localized("Çok kameralı yayın: üstte en çok konuşan, altta karşısındaki"));
  else if (preview_ && !preview_->split())
    layout_->setToolTip(localized("Dikey kadraj yüze göre"));
  else
    layout_->setToolTip(localized("Ekran kaydı üstte, yüz altta: yüz küçük olduğu için"));
  zoneSwitch_->setColors(safeZones_ ? QColor(Qt::black) : white(0.8), safeZones_ ? QColor(Qt::white) : white(0.08));
  zoneSwitch_->setProperty("on", safeZones_);
  zoneSwitch_->update();
  view_->setVisible(results);
  overlay_->setVisible(results);
  static_cast<PlayerOverlay*>(overlay_)->refresh();
  // The controls keep their place while hidden, as the panel lays the column out.
  controls_->setVisible(results);
  const bool ready = preview_ && preview_->ready();
  const bool playing = preview_ && preview_->playing();
  play_->setEnabled(ready);
  play_->setLabel(playing ? gfx::symbol("pause.fill") : gfx::symbol("play.fill"), QString());
  play_->setToolTip(playing ? localized("Duraklat") : localized("Oynat"));
  slider_->setEnabled(ready);
  // While the user holds the handle, the model's time must not pull it away from the pointer.
  if (preview_ && !slider_->isSliderDown()) {
    const double span = std::max(preview_->duration(), 0.1);
    // Without the blocker, writing the position would fire valueChanged and scrub the model to the
    // rounded value. At 12.3456 of 30 seconds the slider gets 412, which would seek playback to
    // 12.36.
    const QSignalBlocker block(slider_);
    slider_->setValue(int(std::lround(std::clamp(preview_->time() / span, 0.0, 1.0) * 1000)));
  }
  now_->setText(formatMinutesSeconds(preview_ ? preview_->time() : 0));
  total_->setText(formatMinutesSeconds(preview_ ? preview_->duration() : 0));
  relayout();
  update();
}

// The player, a gap of 14 and controls of 34 are centred as one block. In a column 700 high a
// player of 500 makes a block of 548 and starts at 76; a block taller than the column starts at 0.
// The wide shape is used only with results, so the placeholder keeps the other shape whatever the
// model holds.
void PreviewArea::relayout() {
  const bool landscape = resultsShown() && preview_ && !preview_->crop();
  const QSizeF ps = ShortsPanel::playerSize(width(), height(), landscape);
  const double blockH = ps.height() + 14 + 34;
  const double py = std::max(0.0, (height() - blockH) / 2);
  player_ = QRectF((width() - ps.width()) / 2, py, ps.width(), ps.height());
  const QRect r = player_.toRect();
  // refresh comes through here on each change, so the mask is rebuilt only when the rectangle
  // really differs. The mask is in the player's own coordinates and therefore starts at 0, 0.
  if (view_->geometry() != r) {
    view_->setGeometry(r);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, r.width(), r.height()), 14, 14);
    view_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
  }
  overlay_->setGeometry(r);
  header_->setGeometry(0, 0, width(), 34);
  // The controls follow the player's width but never shrink below 240, so beside a narrow player
  // they stick out evenly on both sides.
  const double cw = std::max(240.0, ps.width());
  controls_->setGeometry(QRectF((width() - cw) / 2, player_.bottom() + 14, cw, 34).toRect());
}

void PreviewArea::resizeEvent(QResizeEvent*) { relayout(); }

bool PreviewArea::eventFilter(QObject* watched, QEvent* event) {
  // A click anywhere on the player plays or pauses, as the button does.
  if (watched == view_ && event->type() == QEvent::MouseButtonPress && preview_) {
    // Returning true after this consumes the press, so the player itself doesn't handle it as
    // well.
    preview_->togglePlay();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void PreviewArea::paintEvent(QPaintEvent*) {
  if (resultsShown()) return;
  // The placeholder: the cover behind, the symbol and the line over it.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool working = center_.state.kind == ShortsState::Kind::working;
  QPainterPath shape;
  shape.addRoundedRect(player_, 14, 14);
  // The saved state limits the rounded clip to the cover, so the symbol and the text below are
  // drawn unclipped.
  p.save();
  p.setClipPath(shape);
  if (center_.poster && !center_.poster->image.isNull()) {
    // posterRect works from the player's size alone, so its result has to be moved to where the
    // player stands in the column.
    const QRectF r = posterRect(player_.size(), *center_.poster).translated(player_.topLeft());
    p.setOpacity(working ? 0.28 : 0.42);
    p.drawImage(r, center_.poster->image);
    p.setOpacity(1);
  } else {
    p.fillPath(shape, white(0.04));
  }
  p.restore();
  const QString symbol = working ? gfx::symbol("waveform") : gfx::symbol("play.rectangle");
  const QString text = working ? localized("Anlar aranıyor") : localized("Seçtiğin an burada oynar");
  const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
  const double textH = QFontMetricsF(font).height();
  const double total = 30 + 10 + textH;
  // The symbol, a gap of 10 and the text line are centred together. With text 16 high the total is
  // 56, so the symbol starts 28 above the centre and the text 40 below that start.
  const double top = player_.center().y() - total / 2;
  // While working the symbol breathes, as the search goes on.
  const double pulse = working ? 0.55 + 0.45 * std::abs(std::sin(StudioMotion::clockSeconds() * 2.2)) : 1;
  p.setOpacity(pulse);
  gfx::drawSymbol(p, QRectF(player_.center().x() - 15, top, 30, 30), symbol, white(0.85), gfx::UiWeight::regular);
  p.setOpacity(1);
  p.setFont(font);
  p.setPen(white(0.85));
  p.drawText(QRectF(player_.left(), top + 40, player_.width(), textH), Qt::AlignCenter, text);
  // Each paint asks for the next, so the animation ends by itself once the search is over or the
  // area is no longer painted. Passing the widget as context drops the pending call if it is
  // destroyed.
  if (working) QTimer::singleShot(80, this, qOverload<>(&QWidget::update));
}

// ---- The hooks.

void installResults(ShortsPanelEnvironment& env, ShortsCenter& center, ShortPreviewModel& preview,
                    const PanelTones& palette) {
  // The hooks may be kept longer than either object, so they capture guarded pointers and do
  // nothing once their target is gone.
  QPointer<ShortPreviewModel> model(&preview);
  QPointer<ShortsCenter> controller(&center);
  // Shared by the list and the map, so a choice in either one sets the same field and announces it
  // with the same signal.
  const auto select = [controller](const QUuid& id) {
    if (!controller) return;
    controller->selected = id;
    emit controller->changed();
  };
  // Here and below, a hook the caller has already set is left alone.
  if (!env.previewArea)
    env.previewArea = [model](ShortsCenter& c, QWidget* parent) -> QWidget* {
      // Without a model an empty widget is returned, so the caller still has something to place in
      // its layout.
      return model ? new PreviewArea(c, *model, parent) : new QWidget(parent);
    };
  if (!env.pausePreview)
    env.pausePreview = [model] {
      if (model) model->pause();
    };
  if (!env.loadPreview)
    env.loadPreview = [model, controller](const ShortFinder::Candidate& c) {
      // The controller does the loading into the model, so both must still exist.
      if (model && controller) controller->loadPreview(*model, c);
    };
  if (!env.restylePreview)
    env.restylePreview = [model](EditorEdit::CaptionStyle::Preset preset) {
      if (model) model->setCaptionPreset(preset);
    };
  if (!env.applyCover)
    env.applyCover = [model](const QImage& cover) {
      if (model) model->reframe(cover);
    };
  if (!env.seekPreview)
    env.seekPreview = [model](double t) {
      if (model) model->scrub(t);
    };
  // The same crop test as in relayout, so the panel and the area agree on the shape. False without
  // a model.
  if (!env.previewLandscape) env.previewLandscape = [model] { return model && !model->crop(); };
  if (!env.candidateList)
    env.candidateList = [palette, select](ShortsCenter& c, QWidget* parent) -> QWidget* {
      return new CandidateList(c, palette, select, parent);
    };
  if (!env.candidateCard)
    env.candidateCard = [model, palette](ShortsCenter& c, QWidget* parent) -> QWidget* {
      return model ? new CandidateCard(c, *model, palette, parent) : new QWidget(parent);
    };
  if (!env.videoMap)
    env.videoMap = [palette, select](ShortsCenter& c, QWidget* parent) -> QWidget* {
      return new VideoMap(c, palette, select, parent);
    };
}

}  // namespace pellavo::shorts
