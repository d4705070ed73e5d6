/*
 * Draws the programme on a dark stage and lays badges, picker, notice and countdown over it.
 * refresh() decides which overlays are visible from the countdown and the broadcast's phase, then
 * calls place(), which computes the monitors' rectangles and the stacking order. Signals from the
 * centre, the accounts and the switcher lead to refresh(), while a timer that renews itself drives
 * the clock and looks for a changed notice. The badges hold no text: they ask clockText() and
 * cornerText() whenever they paint, and place() sizes them from the same two methods.
 */
#include "live/window/LiveStage.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/LiveFormatting.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/ChildWidgets.h"
#include "live/window/StageGeometry.h"
#include "studio/widgets/TintLabel.h"
#include "live/window/WindowTexts.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/stage/FormatPicker.h"
#include "studio/stage/VerticalMonitor.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

// The top byte is the alpha, here fully opaque, which the stage's promise to paint every pixel
// depends on.
constexpr int kDeepBlack = 0xFF000000;

class FormatButton : public QAbstractButton {
 public:
  FormatButton(OutputFormat format, QWidget* parent) : QAbstractButton(parent), format_(format) {
    setText(title(format));
    setToolTip(explanation(format));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The width is measured in the semibold font of the checked state, so a button does not change
    // size or clip its name when it is chosen. A name 40 wide gives 40 + 18 + 11 + 5 = 74.
    const double w = QFontMetricsF(gfx::uiFont(11, gfx::UiWeight::semibold)).horizontalAdvance(text()) + 2 * kPad +
                     kMark + kMarkGap;
    setFixedSize(int(std::ceil(w)), 22);
  }
  OutputFormat format() const { return format_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) look::fillRounded(p, QRectF(rect()), 6, QColor(255, 255, 255, 61));
    p.setFont(gfx::uiFont(11, isChecked() ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
    p.setPen(isChecked() ? QColor(Qt::white) : QColor(255, 255, 255, 179));
    // The opacity is lowered after the highlight has been filled, so on a disabled button the mark
    // and the name fade while the highlight keeps its strength.
    if (!isEnabled()) p.setOpacity(0.5);
    // The format's outline before its name, as the preview's picker shows it.
    paintFormatMark(p, format_, QPointF(kPad + kMark / 2, height() / 2.0), kMark, p.pen().color());
    p.drawText(QRectF(rect()).adjusted(kPad + kMark + kMarkGap, 0, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  static constexpr double kPad = 9, kMark = 11, kMarkGap = 5;
  OutputFormat format_;
};

// The opacity runs from 0 to 1 and becomes an alpha value by cutting off the fraction: 0.55 gives
// 140 of 255.
class Backed : public QWidget {
 public:
  Backed(double radius, double opacity, QWidget* parent) : QWidget(parent), radius_(radius), opacity_(opacity) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, QRectF(rect()), radius_, QColor(0, 0, 0, int(255 * opacity_)));
    // The stage is dark in either look: the edge is the dark look's.
    if (edged) look::strokeInside(p, QRectF(rect()), radius_, Palette::primary(Appearance::dark, 0.14), 1);
  }

 public:
  bool edged = false;

 private:
  double radius_, opacity_;
};

// The live badge: "CANLI" on red and the elapsed time; the viewers badge; the line.
class TextBadge : public Backed {
 public:
  TextBadge(double radius, double opacity, QWidget* parent) : Backed(radius, opacity, parent) {}
  std::function<void(QPainter&, const QRectF&)> draw;

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The base class finishes with its own painter before the second one opens; a widget can't
    // have two active painters at once.
    Backed::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (draw) draw(p, QRectF(rect()));
  }
};

// The red frame over the whole stage while live; clicks pass through.
class LiveFrame : public QWidget {
 public:
  explicit LiveFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(Palette::live(), 0.85), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so the rectangle is drawn in by 1 to keep the
    // whole line inside the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

// Dims the stage and shows the remaining seconds above a cancel button. The number widget paints
// nothing itself: it reserves the place in the column, and paintEvent() draws the digits and the
// caption relative to its geometry.
class CountdownCover : public QWidget {
 public:
  explicit CountdownCover(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    number = new QWidget(this);
    number->setFixedHeight(100);
    column->addWidget(number);
    cancel = new QPushButton(localized("Vazgeç"), this);
    cancel->setMinimumSize(120, 34);
    // The caption is painted in this gap and is unknown to the layout, so without the extra space
    // it would run into the button.
    column->addSpacing(26);
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  int seconds = 3;
  QWidget* number;
  QPushButton* cancel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 140));
    const QRect n = number->geometry();
    p.setFont(gfx::uiFont(88, gfx::UiWeight::bold));
    p.setPen(Qt::white);
    p.drawText(n, Qt::AlignCenter, QString::number(seconds));
    p.setFont(gfx::uiFont(13, gfx::UiWeight::medium));
    p.setPen(QColor(255, 255, 255, 204));
    p.drawText(QRect(n.left(), n.bottom() + 8, n.width(), 22), Qt::AlignCenter, localized("Yayın başlıyor"));
  }
};

}  // namespace

LiveStage::LiveStage(LiveCenter& lc, Switcher* sw, SwitcherTimers& timers, FrameStore& frames,
                     std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), lc_(lc), sw_(sw), timers_(timers), cancel_(std::move(cancel)) {
  // This tells Qt not to clear the background first, so paintEvent() must cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The stage has to be able to take the keyboard focus, or Escape would not reach it during a
  // countdown.
  setFocusPolicy(Qt::StrongFocus);
  wide_ = new FrameView(this, frames);
  wide_->setSourceID(QStringLiteral("__program__"));
  wide_->setKeepsLast(false);
  wide_->setAccessibleName(localized("Yayına giden görüntü"));
  // Both services are dereferenced here, so they must exist before a stage is made.
  tall_ = new VerticalMonitor(*lc_.services().stage, *lc_.services().vertical, frames, this);
  // A black monitor says why it is black.
  wideNote_ = new TintLabel(QString(), 13, [](Appearance) { return QColor(255, 255, 255, 200); }, this);
  wideNote_->setObjectName(QStringLiteral("programNotice"));
  wideNote_->setAlignment(Qt::AlignCenter);
  wideNote_->setWordWrap(true);
  wideNote_->hide();
  frame_ = new LiveFrame(this);

  auto* picker = new Backed(8, 0.72, this);
  picker->edged = true;
  auto* pickerRow = new QHBoxLayout(picker);
  pickerRow->setContentsMargins(2, 2, 2, 2);
  pickerRow->setSpacing(2);
  for (OutputFormat f : kAllOutputFormats) {
    auto* b = new FormatButton(f, picker);
    connect(b, &QAbstractButton::clicked, this, [this, f] { choose(f); });
    pickerRow->addWidget(b);
  }
  picker_ = picker;

  auto* badge = new TextBadge(9, 0.55, this);
  badge->draw = [this](QPainter& p, const QRectF& box) {
    const QString live = localized("CANLI");
    QFont font = gfx::uiFont(10.5, gfx::UiWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    // The pill is as wide as its text plus 5 on each side.
    const double w = QFontMetricsF(font).horizontalAdvance(live) + 10;
    const QRectF pill(box.left() + 10, box.center().y() - 8.5, w, 17);
    look::fillRounded(p, pill, 4, Palette::liveFill());
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, live);
    p.setFont(gfx::uiFont(17, gfx::UiWeight::semibold));
    // The clock starts 8 after the pill and ends 10 before the badge's right edge, which makes the
    // 18 taken off the width.
    gfx::drawDigitText(p, QRectF(pill.right() + 8, box.top(), box.right() - pill.right() - 18, box.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, clockText().value_or(QStringLiteral("00:00")));
  };
  badge_ = badge;

  auto* numbers = new TextBadge(9, 0.55, this);
  numbers->draw = [this](QPainter& p, const QRectF& box) {
    const auto text = cornerText();
    if (!text) return;
    if (lc_.broadcast().phase().isLive()) {
      const double side = gfx::symbolBoxForText(12.5);
      gfx::drawSymbol(p, QRectF(box.left() + 10, box.center().y() - side / 2, side, side), gfx::symbol("eye.fill"),
                      Qt::white, gfx::UiWeight::semibold);
      p.setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
      p.setPen(Qt::white);
      // The text begins after a margin of 10, the symbol and a gap of 6, and stops 10 before the
      // edge. place() adds the same 26 and symbol width when it sizes the badge, so the two must
      // change together.
      gfx::drawDigitText(p, QRectF(box.left() + 16 + side, box.top(), box.width() - 26 - side, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, *text);
    } else {
      p.setFont(gfx::uiFont(11, gfx::UiWeight::medium));
      p.setPen(QColor(255, 255, 255, 230));
      // The 9 on each side are the 18 that place() adds to the text width before the stream.
      gfx::drawDigitText(p, box.adjusted(9, 0, -9, 0), Qt::AlignCenter, *text);
    }
  };
  numbers_ = numbers;

  auto* cover = new CountdownCover(this);
  connect(cover->cancel, &QPushButton::clicked, this, &LiveStage::cancelCountdown);
  cover_ = cover;
  cover_->hide();

  connect(&lc_, &LiveCenter::changed, this, &LiveStage::refresh);
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, &LiveStage::refresh);
  // The switcher is optional; without one the stage shows no notice and follows no scene changes.
  if (sw_) connect(&sw_->program(), &ProgramPreview::programSceneIDChanged, this, &LiveStage::refresh);
  // The first tick may call place(), which touches every child, so it comes after all of them have
  // been made.
  tickClock();
  refresh();
}

// Runs once per tick and books the next one, so exactly one timer is pending at a time and
// clockTimer_ holds its id.
void LiveStage::tickClock() {
  const bool live = lc_.broadcast().phase().isLive();
  if (live) badge_->update();
  // Pictures stop without any signal here; the notice is checked with the clock.
  if (programNotice() != (wideNote_->isHidden() ? std::nullopt : std::optional(wideNote_->text()))) place();
  // The badge turns as the stream's second does, as the floating window's clock.
  const auto started = lc_.broadcast().startedAt();
  // The delay is in seconds, so 700 milliseconds left become 0.7. Off air, or before a start time
  // is known, the tick comes once a second, which is enough for the notice.
  const double next = live && started ? msToNextClockSecond(*started, lc_.environment().now()) / 1000.0 : 1.0;
  clockTimer_ = timers_.after(next, [this] { tickClock(); });
}

// The pending callback holds a bare pointer to this stage and must not outlive it.
LiveStage::~LiveStage() { timers_.cancel(clockTimer_); }

void LiveStage::setCountdown(std::optional<int> seconds) {
  if (countdown_ == seconds) return;
  countdown_ = seconds;
  // The number is stored before refresh() shows the cover. The cast relies on cover_ being the
  // CountdownCover made in the constructor. An empty value ends the countdown and hides the cover.
  if (seconds) static_cast<CountdownCover*>(cover_)->seconds = *seconds;
  refresh();
  // The focus moves here so that Escape cancels, even if another control had it before the
  // countdown.
  if (seconds) setFocus();
}

void LiveStage::cancelCountdown() {
  // Only the owner is told; the cover stays until setCountdown() is called with an empty value.
  if (cancel_) cancel_();
}

void LiveStage::choose(OutputFormat format) {
  // The format is fixed once the broadcast leaves the idle phase. The picker is disabled then as
  // well, but this method can also be called directly.
  if (!lc_.broadcast().phase().isIdle()) return;
  lc_.setFormat(format);
  refresh();
}

bool LiveStage::programOffline() const { return programNotice().has_value(); }

std::optional<QString> LiveStage::programNotice() const {
  // sw_ is a guarded pointer that turns null when the switcher is destroyed, so the stage may
  // outlive it.
  if (!sw_) return std::nullopt;
  return sw_->cameraMessage(sw_->program().programSceneID());
}

std::optional<QString> LiveStage::cornerText() const {
  if (lc_.broadcast().phase().isLive()) {
    const auto total = lc_.broadcast().totalViewers();
    // While live, an unknown total hides the badge, which keeps it apart from a known count of
    // zero.
    if (!total) return std::nullopt;
    return countText(*total);
  }
  return resolutionLine(lc_);
}

std::optional<QString> LiveStage::clockText() const {
  if (!lc_.broadcast().phase().isLive()) return std::nullopt;
  // The stream can be live before its start time is known; the clock then stands at zero instead
  // of vanishing.
  if (!lc_.broadcast().startedAt()) return QStringLiteral("00:00");
  return formatClock(double(lc_.broadcast().startedAt()->msecsTo(lc_.environment().now())) / 1000.0);
}

bool LiveStage::showsPicker() const { return !picker_->isHidden(); }
bool LiveStage::pickerEnabled() const { return picker_->isEnabled(); }
bool LiveStage::showsLiveFrame() const { return !frame_->isHidden(); }
// A hidden monitor keeps its old geometry, so an empty rectangle is returned in its stead.
QRectF LiveStage::wideRect() const { return wide_->isHidden() ? QRectF() : QRectF(wide_->geometry()); }
QRectF LiveStage::tallRect() const { return tall_->isHidden() ? QRectF() : QRectF(tall_->geometry()); }

void LiveStage::refresh() {
  const bool counting = countdown_.has_value();
  const bool live = lc_.broadcast().phase().isLive();
  // The picker and the live badge share the top left corner. One needs the stream to be off and
  // the other needs it live, so they never show together.
  picker_->setVisible(!counting && !live);
  // In phases that are neither idle nor live the picker stays in sight but can't be used.
  picker_->setEnabled(lc_.broadcast().phase().isIdle());
  for (auto* b : childrenOfType<FormatButton>(picker_)) b->setChecked(b->format() == lc_.format());
  badge_->setVisible(!counting && live);
  const auto corner = cornerText();
  numbers_->setVisible(!counting && corner.has_value());
  cover_->setVisible(counting);
  // Unlike the badges, the frame does not depend on the countdown.
  frame_->setVisible(live);
  // The wide monitor's note, said by the tall one too; the way to the cameras is the studio window's.
  if (const std::optional<QString> notice = programNotice())
    tall_->setOffline(VerticalMonitor::Offline{*notice, {}, {}});
  else
    tall_->setOffline(std::nullopt);
  // Placing comes last because it also decides which monitors are visible and puts the overlays
  // back on top.
  place();
  update();
}

void LiveStage::place() {
  const double W = width(), H = height();
  const OutputFormat f = lc_.format();
  const double h = monitorHeight(f, W, H);
  const bool wide = f != OutputFormat::tall, tall = f != OutputFormat::wide;
  // Alone, the tall monitor takes the stage's height less 12 above and below; beside the wide one
  // it shares that one's height.
  const double tallH = f == OutputFormat::both ? h : H - 24;
  const double wideW = wide ? h * 16 / 9 : 0;
  const double tallW = tall ? tallH * 9 / 16 : 0;
  // The monitors are centred as one row. In a stage 1000 wide with both at height 360, the widths
  // are 640 and 202.5, the row is 854.5 with its gap of 12, and it starts at 72.75; the tall
  // monitor follows at 724.75.
  const double rowW = wideW + tallW + (wide && tall ? 12 : 0);
  double x = (W - rowW) / 2;
  wide_->setVisible(wide);
  tall_->setVisible(tall);
  if (wide) {
    wide_->setGeometry(QRectF(x, (H - h) / 2, wideW, h).toRect());
    x += wideW + 12;
  }
  // The notice lies over the wide monitor, so the tall format on its own shows none here.
  const std::optional<QString> notice = wide ? programNotice() : std::nullopt;
  wideNote_->setVisible(notice.has_value());
  if (notice) {
    wideNote_->setText(*notice);
    wideNote_->setGeometry(wide_->geometry().adjusted(24, 0, -24, 0));
    wideNote_->raise();
  }
  if (tall) tall_->setGeometry(QRectF(x, (H - tallH) / 2, tallW, tallH).toRect());
  picker_->adjustSize();
  picker_->move(12, 12);
  // One extra digit is measured along with the time, which leaves some slack on the right; the 84
  // make room for the pill, the gaps and the margins.
  badge_->resize(int(std::ceil(QFontMetricsF(gfx::uiFont(17, gfx::UiWeight::semibold)).horizontalAdvance(
                     clockText().value_or(QStringLiteral("00:00")) + QStringLiteral("0")) + 84)),
                 32);
  badge_->move(12, 12);
  if (const auto corner = cornerText()) {
    const bool live = lc_.broadcast().phase().isLive();
    const QFont font = gfx::uiFont(live ? 12.5 : 11, live ? gfx::UiWeight::semibold : gfx::UiWeight::medium);
    const double textW = gfx::digitTextWidth(font, *corner);
    // Before the stream, a text 40 wide gives a badge of 58 by 24, and in a stage 1000 wide its
    // left edge lands at 930.
    const int w = int(std::ceil(textW + (live ? 26 + gfx::symbolBoxForText(12.5) : 18)));
    const int hh = live ? 32 : 24;
    numbers_->setGeometry(int(W) - 12 - w, 12, w, hh);
    numbers_->setToolTip(live ? localized("Şu an izleyen (bütün platformlar)") : QString());
  }
  frame_->setGeometry(rect());
  // Each raise puts a widget above those raised earlier, so the frame lies over the monitors, the
  // badges over the frame, and the cover over everything. The cover must stay last, or the
  // controls beneath it could be clicked during a countdown.
  frame_->raise();
  picker_->raise();
  badge_->raise();
  numbers_->raise();
  cover_->setGeometry(rect());
  cover_->raise();
}

void LiveStage::resizeEvent(QResizeEvent*) { place(); }

void LiveStage::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only while counting down. Otherwise it goes on to the base class, which leaves
  // it for the parent widgets to use.
  if (event->key() == Qt::Key_Escape && countdown_) {
    cancelCountdown();
    return;
  }
  QWidget::keyPressEvent(event);
}

void LiveStage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(kDeepBlack));
}

}  // namespace pellavo
