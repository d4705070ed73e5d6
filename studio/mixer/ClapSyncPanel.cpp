/*
 * Shows one channel's clap measurement as a column of header, camera preview, message and buttons,
 * redrawn from the phase the sync center holds. Button clicks go to the center, and its phase and
 * camera signals lead back to `refresh`, which rewrites the texts, rebuilds the buttons, measures
 * the column and springs the panel to the new height. The clap dots move on their own springs, and
 * the overlay reads their values from the panel when it paints. The first `refresh` runs at the
 * end of the constructor and sets everything without motion; `shownKind_` below zero marks that
 * pass.
 */
#include "studio/mixer/ClapSyncPanel.h"

#include "audio/engine/AudioChannel.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/mixer/MixerText.h"
#include "studio/widgets/monitor/FrameView.h"
#include "support/Localized.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

long long wholeAway(double x) { return AVSync::roundAway(x); }

// A spring may overshoot a little; opacities and colour mixes stay within their ends.
double clapUnit(double x) { return std::clamp(x, 0.0, 1.0); }

QColor clapMix(const QColor& a, const QColor& b, double t) {
  t = clapUnit(t);
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// At full opacity the effect is removed, which also deletes it, so a part at rest is painted
// directly. The next fade makes a new one. The cast is unchecked: a part faded here must not be
// given a graphics effect of another kind.
void fadeClapPart(QWidget* part, double opacity) {
  auto* effect = static_cast<QGraphicsOpacityEffect*>(part->graphicsEffect());
  if (opacity >= 1) {
    if (effect) part->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(part);
    part->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

// The header: the clap symbol in its circle, the title and the channel name.
class ClapHeader : public QWidget {
 public:
  ClapHeader(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) { setFixedHeight(32); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.08 / 0.85));
    p.drawEllipse(QRectF(0, 0, 32, 32));
    const double side = gfx::symbolBoxForText(15);
    gfx::drawSymbol(p, QRectF(16 - side / 2, 16 - side / 2, side, side), gfx::symbol("hands.clap.fill"), Palette::primary(a),
                    gfx::UiWeight::semibold);
    p.setFont(gfx::uiFont(14, gfx::UiWeight::semibold));
    p.setPen(Palette::primary(a));
    p.drawText(QRectF(42, 0, width() - 42, 17), Qt::AlignLeft | Qt::AlignBottom, localized("Eşlemeyi ölç"));
    p.setFont(gfx::uiFont(11.5));
    p.setPen(Palette::secondary(a));
    const QFontMetricsF fm(p.font());
    p.drawText(QRectF(42, 18, width() - 42, 15), Qt::AlignLeft | Qt::AlignTop,
               fm.elidedText(name_, Qt::ElideRight, width() - 42));
  }

 private:
  QString name_;
};

// Over the preview: the missing-camera text, and the clap dots while listening.
class ClapOverlay : public QWidget {
 public:
  // The overlay keeps no dot state of its own. It asks the panel for the values on each paint, so
  // whoever changes `dots_` or `lit_` has to call `update()` on it.
  ClapOverlay(const ClapSyncPanel& panel, std::function<bool()> hasCamera, QWidget* parent)
      : QWidget(parent), panel_(panel), hasCamera_(std::move(hasCamera)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!hasCamera_()) {
      p.setFont(gfx::uiFont(11.5));
      p.setPen(QColor(255, 255, 255, 153));
      p.drawText(rect(), Qt::AlignCenter, localized("Yayındaki sahnede kamera yok"));
    }
    // The dots fade in and out with the listening phase; each lights up on its clap.
    const double shown = clapUnit(panel_.dotsOpacity());
    if (shown <= 0) return;
    p.setOpacity(shown);
    // Three 9-point dots, two gaps of 8 and 10 of padding at either end give a width of 63. The
    // step of 17 below is a dot plus its gap, and 6.5 centres a dot in the height of 22. Change
    // these numbers together.
    const double w = 3 * 9 + 2 * 8 + 20, h = 22;
    const QRectF pill((width() - w) / 2, height() - 8 - h, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawRoundedRect(pill, h / 2, h / 2);
    for (int i = 0; i < 3; ++i) {
      p.setBrush(clapMix(QColor(255, 255, 255, 89), Palette::success.in(Appearance::dark), panel_.dotLight(i)));
      p.drawEllipse(QRectF(pill.left() + 10 + i * 17, pill.top() + 6.5, 9, 9));
    }
  }

 private:
  const ClapSyncPanel& panel_;
  std::function<bool()> hasCamera_;
};

// The symbol before the message's first line.
class MessageSymbol : public QWidget {
 public:
  // Name and colour are pointers to fields of the panel, read afresh on each paint. They must stay
  // valid as long as this widget can paint, so temporaries must not be passed.
  MessageSymbol(const QString* name, const QColor* colour, QWidget* parent)
      : QWidget(parent), name_(name), colour_(colour) {
    setFixedSize(18, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (name_->isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = gfx::symbolBoxForText(12);
    gfx::drawSymbol(p, QRectF(9 - side / 2, 9 - side / 2, side, side), *name_, *colour_, gfx::UiWeight::semibold);
  }

 private:
  const QString* name_;
  const QColor* colour_;
};

}  // namespace

// `ch` and `center` are kept as references and must outlive the panel. `dismiss` may be empty; the
// closing buttons then leave the panel open.
ClapSyncPanel::ClapSyncPanel(AudioChannel& ch, AVSyncCenter& center, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), ch_(ch), center_(center), dismiss_(std::move(dismiss)) {
  setFixedWidth(kWidth);
  // The column stands on a sheet as tall as the phase needs; while the
  // panel's height springs, its edge uncovers or covers the sheet rather
  // than squeezing the column.
  sheet_ = new QWidget(this);
  // Adding a widget to this layout moves it onto the sheet, even though the boxes below are
  // created with the panel as parent.
  auto* column = new QVBoxLayout(sheet_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  column->addWidget(new ClapHeader(ch.name(), this));

  preview_ = new QWidget(this);
  // The width leaves the column's 16-point margin on both sides, and the height follows from it at
  // 16:9.
  preview_->setFixedSize(kWidth - 32, (kWidth - 32) * 9 / 16);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(preview_->rect()), 10, 10);
  // A widget's mask also clips its children, so the frame view and the overlay get the rounded
  // corners without drawing them.
  preview_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
  preview_->setAutoFillBackground(true);
  QPalette black = preview_->palette();
  black.setColor(QPalette::Window, Qt::black);
  preview_->setPalette(black);
  frame_ = new FrameView(preview_, center_.frames());
  frame_->setGeometry(preview_->rect());
  frame_->setKeepsLast(false);
  // The overlay asks for the source while painting, so the missing-camera text follows the same
  // rule that `refresh` uses to show or hide the frame view.
  overlay_ = new ClapOverlay(*this, [this] { return previewSource().has_value(); }, preview_);
  overlay_->setGeometry(preview_->rect());
  column->addWidget(preview_);

  // The message and the buttons fade in together when the phase changes.
  messageBox_ = new QWidget(this);
  auto* message = new QVBoxLayout(messageBox_);
  message->setContentsMargins(0, 0, 0, 0);
  message->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(5);
  symbol_ = new MessageSymbol(&symbolName_, &textColour_, this);
  first->addWidget(symbol_, 0, Qt::AlignTop);
  // The colour function ignores the appearance it is given: `refresh` has already worked out
  // `textColour_` for the current phase and appearance.
  text_ = new MixerText(QString(), 13, gfx::UiWeight::semibold, [this](Appearance) { return textColour_; }, this);
  text_->setWrap(true);
  first->addWidget(text_, 1);
  failText_ = new MixerText(QString(), 12, gfx::UiWeight::regular, [](Appearance a) { return Palette::secondary(a); }, this);
  failText_->setWrap(true);
  first->addWidget(failText_, 1);
  message->addLayout(first);
  detail_ = new MixerText(QString(), 12, gfx::UiWeight::regular, [](Appearance a) { return Palette::secondary(a); }, this);
  detail_->setWrap(true);
  message->addWidget(detail_);
  column->addWidget(messageBox_);

  buttonBox_ = new QWidget(this);
  buttons_ = new QHBoxLayout(buttonBox_);
  buttons_->setContentsMargins(0, 0, 0, 0);
  buttons_->setSpacing(8);
  // The stretch stays first in the row and keeps the buttons at the right. `rebuildButtons` takes
  // out only the buttons, so it need not be added again.
  buttons_->addStretch(1);
  column->addWidget(buttonBox_);

  connect(&center, &AVSyncCenter::phaseChanged, this, &ClapSyncPanel::refresh);
  connect(&center, &AVSyncCenter::cameraIDChanged, this, &ClapSyncPanel::refresh);
  // This has to come last, since `refresh` touches the widgets created above.
  refresh();
}

// The base destructor can no longer reach this class's `hideEvent`, so a running measurement is
// ended here too. Only listening is cancelled; a finished or failed result is left in the center.
ClapSyncPanel::~ClapSyncPanel() {
  if (std::holds_alternative<AVSyncCenter::Listening>(center_.phase())) center_.cancel();
}

void ClapSyncPanel::hideEvent(QHideEvent* event) {
  // No measurement outlives the panel.
  if (std::holds_alternative<AVSyncCenter::Listening>(center_.phase())) center_.cancel();
  QWidget::hideEvent(event);
}

// Ten milliseconds is one step of the delay, and the limit is inclusive: 0 to 130 offers an undo,
// 0 to 0 does not. The message and the button row both ask this, so the "setting unchanged" text
// never stands beside an undo button.
bool ClapSyncPanel::offersUndo(const AVSyncCenter::Result& r) { return std::fabs(r.after - r.before) >= 10; }

ClapSyncPanel::Message ClapSyncPanel::messageFor(const AVSyncCenter::Phase& phase) {
  if (const auto* l = std::get_if<AVSyncCenter::Listening>(&phase)) {
    if (l->claps == 0) return {localized("Dinliyorum… şimdi el çırp."), {}, {}};
    return {localized("%lld / 3 alkış duyuldu", (long long)l->claps), {}, {}};
  }
  if (const auto* f = std::get_if<AVSyncCenter::Failed>(&phase)) return {f->text, {}, gfx::symbol("exclamationmark.circle.fill")};
  if (const auto* d = std::get_if<AVSyncCenter::Done>(&phase)) {
    const AVSyncCenter::Result& r = d->result;
    // The late case is tested first, so a result of -70 ms gets the cable advice whether or not
    // the delay changed. Exactly -25 is not late and goes on to the tests below.
    if (r.ms < -25)
      return {localized("Ses görüntüden %lld ms geç geliyor", wholeAway(std::fabs(r.ms))),
              localized("Sesi geciktirmek bunu düzeltmez. Mikrofonun kablosuzsa (Bluetooth) kabloyla bağlamayı dene."),
              gfx::symbol("exclamationmark.triangle.fill")};
    if (!offersUndo(r))
      return {localized("Ses ile görüntü eşit"),
              localized("Ölçülen fark %lld ms; ayar değişmedi (%lld ms).", wholeAway(r.ms), (long long)std::trunc(r.after)),
              gfx::symbol("checkmark.circle.fill")};
    // The delay moves in 10 ms steps: the measurement is said to the same step,
    // so the two figures of the message agree ("~130 ms" under "130 ms").
    const long long stepped = wholeAway(std::fabs(r.ms) / 10) * 10;
    const long long before = (long long)std::trunc(r.before);
    const long long after = (long long)std::trunc(r.after);
    return {after == 0 ? localized("Ses gecikmesi kaldırıldı") : localized("Ses %lld ms geciktirildi", after),
            r.ms < 0 ? localized("Ses görüntüden ~%lld ms geç geliyordu. Önceki ayar: %lld ms.", stepped, before)
                     : localized("Görüntü sesten ~%lld ms geç geliyordu. Önceki ayar: %lld ms.", stepped, before),
            gfx::symbol("checkmark.circle.fill")};
  }
  // Idle has no heading and no symbol, only the detail text.
  return {{}, localized("Kameraya bakıp, ellerin görünecek şekilde 3 kez el çırp. Ses ile görüntü arasındaki fark ölçülür ve bu mikrofonun gecikmesi kendiliğinden ayarlanır."), {}};
}

// `refresh` empties whichever of the two first-line texts is not in use, so at most one of them is
// filled. When both are empty, as in the idle phase, the detail is the message.
QString ClapSyncPanel::shownText() const {
  if (!text_->text().isEmpty()) return text_->text();
  if (!failText_->text().isEmpty()) return failText_->text();
  return detail_->text();
}
QString ClapSyncPanel::shownDetail() const { return detail_->text(); }

QStringList ClapSyncPanel::buttonTitles() const {
  QStringList titles;
  for (QAbstractButton* b : buttonList_) titles << b->text();
  return titles;
}

bool ClapSyncPanel::press(const QString& title) {
  for (QAbstractButton* b : buttonList_)
    if (b->text() == title) {
      // A click can change the phase and so rebuild `buttonList_` while this loop is still on it.
      // Returning straight after the click keeps the loop from using the changed list.
      b->click();
      return true;
    }
  return false;
}

// The center's own camera ID comes first, and the current camera stands in when there is none.
// With neither, the preview stays black under the overlay's text.
std::optional<QString> ClapSyncPanel::previewSource() const {
  if (center_.cameraID()) return center_.cameraID();
  return center_.currentCamera();
}

// `cancelKey` counts only for a plain button; a filled one takes Return instead. The button goes
// into both the layout and `buttonList_`, which must hold the same buttons for `rebuildButtons` to
// clear the row.
QAbstractButton* ClapSyncPanel::addButton(const QString& title, bool filled, bool cancelKey, std::function<void()> action) {
  QAbstractButton* b;
  if (filled) {
    b = new SolidButton(title, ControlSize::large, buttonBox_);
    b->setShortcut(QKeySequence(Qt::Key_Return));
  } else {
    auto* plain = new QPushButton(title, buttonBox_);
    plain->setMinimumHeight(28);
    b = plain;
    if (cancelKey) b->setShortcut(QKeySequence(Qt::Key_Escape));
  }
  connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
  buttons_->addWidget(b);
  buttonList_ << b;
  return b;
}

// This can run inside the click of a button it is replacing, when the center answers that click
// with a phase change. The old buttons are therefore deleted later, not on the spot. Hiding them
// also puts their Return and Escape shortcuts out of action before the new buttons claim the same
// keys.
void ClapSyncPanel::rebuildButtons() {
  for (QAbstractButton* b : buttonList_) {
    // Gone at once, not only when the event loop comes round to deleting it.
    b->hide();
    b->deleteLater();
  }
  for (QAbstractButton* b : buttonList_) buttons_->removeWidget(b);
  buttonList_.clear();
  const auto close = [this] {
    if (dismiss_) dismiss_();
  };
  const AVSyncCenter::Phase& phase = center_.phase();
  if (std::holds_alternative<AVSyncCenter::Idle>(phase)) {
    addButton(localized("Vazgeç"), false, true, close);
    addButton(localized("Başla"), true, false, [this] { center_.start(ch_); });
  } else if (std::holds_alternative<AVSyncCenter::Listening>(phase)) {
    // Cancelling while listening leaves the panel open; cancelling from idle, above, closes it and
    // has no measurement to stop.
    addButton(localized("Vazgeç"), false, true, [this] { center_.cancel(); });
  } else if (const auto* d = std::get_if<AVSyncCenter::Done>(&phase)) {
    if (offersUndo(d->result)) addButton(localized("Geri Al"), false, false, [this] { center_.undo(); });
    addButton(localized("Tamam"), true, false, [this, close] {
      // `close` runs the caller's code, which may take the panel away, so the center is told first
      // and nothing of the panel is used afterwards.
      center_.cancel();
      close();
    });
  } else {
    addButton(localized("Kapat"), false, true, [this, close] {
      center_.cancel();
      close();
    });
    addButton(localized("Yeniden Dene"), true, false, [this] { center_.start(ch_); });
  }
}

// The order matters here. Colour and symbol are set before the texts that show them, texts before
// the heights are measured, and buttons are rebuilt before their box is measured. `followDots`
// must run before `shownKind_` is updated, because both it and the height step tell the first pass
// by its negative value.
void ClapSyncPanel::refresh() {
  const Message m = messageFor(center_.phase());
  const Appearance a = appearanceOf(this);
  const AVSyncCenter::Phase& phase = center_.phase();
  textColour_ = Palette::primary(a);
  // The limit of -25 is the one `messageFor` uses, so the warning colour goes with the warning
  // triangle. Keep the two equal.
  if (const auto* d = std::get_if<AVSyncCenter::Done>(&phase))
    // The heading keeps its green or gold but is moved until it reads on the popover's face.
    textColour_ = readableOn(d->result.ms < -25 ? Palette::warning.in(a) : Palette::success.in(a), Palette::elevated.in(a));
  if (std::holds_alternative<AVSyncCenter::Failed>(phase)) textColour_ = Palette::secondary(a);
  symbolName_ = m.symbol;
  // A failure is a plain sentence; the other first lines are headings.
  const bool failed = std::holds_alternative<AVSyncCenter::Failed>(phase);
  MixerText* first = failed ? failText_ : text_;
  MixerText* other = failed ? text_ : failText_;
  other->setText(QString());
  other->setVisible(false);
  // The unused first-line text is emptied, hidden and given no height, because both share one row
  // and a leftover text would also be returned by `shownText`.
  other->setFixedHeight(0);
  first->setText(m.text);
  first->setVisible(!m.text.isEmpty());
  text_->setColour([this](Appearance) { return textColour_; });
  symbol_->setVisible(!m.symbol.isEmpty());
  detail_->setText(m.detail);
  detail_->setVisible(!m.detail.isEmpty());
  // Wrapped lines keep their full height rather than being squeezed.
  detail_->setFixedHeight(m.detail.isEmpty() ? 0 : detail_->heightForWidth(kWidth - 32));
  // The 23 are the symbol's 18 points and the row's spacing of 5. They are taken off even when no
  // symbol shows, as while listening; the line then has more room than it was measured for, so its
  // height still suffices.
  first->setFixedHeight(m.text.isEmpty() ? 0 : first->heightForWidth(kWidth - 32 - 23));
  const std::optional<QString> source = previewSource();
  frame_->setVisible(source.has_value());
  if (source) {
    frame_->setSourceID(*source);
    frame_->refresh();
  }
  overlay_->raise();
  followDots(phase);
  overlay_->update();
  rebuildButtons();
  // The wrapped texts keep their full height: the panel is as tall as its
  // column needs. The message and button boxes are measured first, so the
  // column reads their new heights and not the last phase's.
  // Nested rows keep their measures from the last phase until told.
  for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
  for (QWidget* box : {messageBox_, buttonBox_}) {
    QLayout* inner = box->layout();
    // The message box holds wrapped text, so its height depends on the width. The button row has
    // no such dependence and uses its size hint.
    box->setFixedHeight(inner->hasHeightForWidth() ? inner->totalHeightForWidth(kWidth - 32)
                                                   : inner->totalSizeHint().height());
  }
  QLayout* column = sheet_->layout();
  column->invalidate();
  column->activate();
  const int target =
      column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth) : column->totalSizeHint().height();
  // The sheet takes its final size at once and only the panel's own height moves, so the texts do
  // not wrap anew during the spring.
  sheet_->setFixedSize(kWidth, target);
  // The variant's index stands for the phase without its contents: going from one clap to two
  // keeps the same index, going from listening to done changes it.
  const int kind = int(phase.index());
  const bool opening = shownKind_ < 0;
  // A new clap count is the same phase: only its dots and its line change.
  const bool fade = !opening && kind != shownKind_;
  shownKind_ = kind;
  if (opening) {
    springTarget_ = target;
    setFixedHeight(target);
  } else {
    springTo(target, fade);
  }
  column->activate();
  detail_->update();
}

// The raw spring value is stored, overshoot included, and only the opacities are clamped.
// `springTo` reads it back when a new motion takes over halfway.
void ClapSyncPanel::setPhaseShown(double shown) {
  phaseShown_ = shown;
  fadeClapPart(messageBox_, clapUnit(shown));
  fadeClapPart(buttonBox_, clapUnit(shown));
}

// Without a phase change there are two ways out early: a motion already heading for this target
// goes on undisturbed, and a panel at rest at the right height stays still. A phase change always
// starts a motion, even at equal height, because the content has to fade in.
void ClapSyncPanel::springTo(int target, bool fade) {
  // The panel's height springs to the new phase's; its content fades in along.
  if (!fade && target == springTarget_ && phaseMotion_) return;
  if (!fade && target == height() && !phaseMotion_) {
    springTarget_ = target;
    setFixedHeight(target);
    return;
  }
  // Starting from the present height lets a motion that interrupts another go on without a jump.
  springFrom_ = height();
  springTarget_ = target;
  // A new phase fades in from nothing, while a mere change of height carries on from the opacity
  // reached so far. From 0.4, half the motion gives 0.4 + 0.6 × 0.5 = 0.7.
  const double fromShown = fade ? 0.0 : phaseShown_;
  phaseMotion_ = animate(this, "phase", 0.0, 1.0, StudioMotion::snappy, [this, fromShown](const QVariant& v) {
    const double t = v.toDouble();
    // From 300 to 360 the halfway height is 330. An overshoot to 1.05 gives 363 for a moment,
    // since the height is not clamped.
    setFixedHeight(int(std::lround(springFrom_ + (springTarget_ - springFrom_) * t)));
    setPhaseShown(fromShown + (1 - fromShown) * t);
    // The popover follows the height.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  });
}

void ClapSyncPanel::followDots(const AVSyncCenter::Phase& phase) {
  const auto* listening = std::get_if<AVSyncCenter::Listening>(&phase);
  std::array<bool, 3> lights{};
  // With two claps heard, the first two lights are on and the third is off. Outside the listening
  // phase all three are off.
  for (int i = 0; i < 3; ++i) lights[size_t(i)] = listening && i < listening->claps;
  if (shownKind_ < 0) {
    // A panel opening mid-measurement shows the dots as they stand.
    dots_ = listening ? 1 : 0;
    for (size_t i = 0; i < 3; ++i) lit_[i] = lights[i] ? 1 : 0;
    dotsOn_ = listening != nullptr;
    litOn_ = lights;
    return;
  }
  // The row is animated only when listening begins or ends, starting from the opacity it has now,
  // so a quick restart turns a running fade around.
  if (dotsOn_ != (listening != nullptr)) {
    dotsOn_ = listening != nullptr;
    // A new listening run starts with every dot unlit.
    if (listening && dots_ <= 0) {
      // This happens only once the row has faded out fully. If it is still visible, the old dots
      // stay lit here and the loop below springs them down instead.
      lit_ = {};
      litOn_ = {};
    }
    animate(this, "dots", dots_, dotsOn_ ? 1.0 : 0.0, StudioMotion::snappy, [this](const QVariant& v) {
      dots_ = v.toDouble();
      overlay_->update();
    });
  }
  // Leaving keeps the dots as they were while the row fades.
  if (!listening) return;
  for (size_t i = 0; i < 3; ++i) {
    // `litOn_` is where a dot is heading and `lit_` how bright it is now. Comparing the headings
    // means a repeated refresh with the same count does not restart a dot's spring.
    if (litOn_[i] == lights[i]) continue;
    litOn_[i] = lights[i];
    double& lit = lit_[i];
    // Each dot animates under its own name, "dot0" to "dot2", so they can overlap. The callback
    // keeps a reference into `lit_` after this call returns, so the elements must not move in
    // memory while the panel lives.
    animate(this, QByteArray("dot") + char('0' + i), lit, lights[i] ? 1.0 : 0.0, StudioMotion::snappy,
            [this, &lit](const QVariant& v) {
              lit = v.toDouble();
              overlay_->update();
            });
  }
}

// The panel draws nothing itself, so the surface it stands on shows through around the column.
void ClapSyncPanel::paintEvent(QPaintEvent*) {}

}  // namespace pellavo
