/*
 * Draws and drives two kinds of moment control: a tile that fires a moment with a click, and a row
 * that holds one while the mouse button is down. A press goes to MomentCenter, whose signals lead
 * back to follow(); followLit then animates lit_ towards the center's state, and paintEvent draws
 * from lit_. The lit state therefore comes from the center and not from the press itself. The end
 * of a fired moment is caught by a timer in the tile.
 */
#include "onair/moments/views/MomentCell.h"

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentPhrases.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/sidepanel/PanelCellBackground.h"
#include "support/Localized.h"

#include <QAccessibleWidget>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

// A name without a symbol file falls back to the sparkles, so the control still has something to
// draw.
QString momentSymbol(const Moment& moment) {
  return gfx::symbolFile(moment.symbol).isEmpty() ? gfx::symbol("sparkles") : moment.symbol;
}

namespace {

// One line of text that shrinks down to 0.8 of its size before it is cut.
void drawFittedLine(QPainter& p, const QRectF& box, const QString& text, double px, gfx::UiWeight weight,
                    const QColor& color) {
  QFont font = gfx::uiFont(px, weight);
  const double full = QFontMetricsF(font).horizontalAdvance(text);
  // The size follows the ratio of room to text but stops at 0.8: at 11 px with 90 px of room, a
  // 100 px title is drawn at 9.9 px, while a 200 px title gets 8.8 px and is then cut with an
  // ellipsis.
  if (full > box.width() && full > 0) font = gfx::uiFont(std::max(px * 0.8, px * box.width() / full), weight);
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

QColor mixedColor(const QColor& a, const QColor& b, double t) {
  // An animated share can overshoot its ends; clamping keeps the result between the two colours.
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The shared tile fill, sprung between idle and lit.
void paintLitCell(QPainter& p, const QRectF& box, bool hover, double lit, Appearance a) {
  const QColor fill = mixedColor(panelCellFill(hover, false, a), panelCellFill(hover, true, a), lit);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, 9, 9);
}

// Qt's key codes for letters are those of the capitals, hence toUpper. The native form spells the
// Alt key the way the platform does.
QString altLabel(QChar key) {
  return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.toUpper().unicode())))
      .toString(QKeySequence::NativeText);
}

// A hold row is one button to assistive tools: its press is the moment's
// timed firing, since holding a button down is not an action they offer.
class HoldRowAccessible : public QAccessibleWidget {
 public:
  explicit HoldRowAccessible(MomentHoldRow* row) : QAccessibleWidget(row, QAccessible::Button) {}
  QString text(QAccessible::Text t) const override {
    const auto* row = static_cast<const MomentHoldRow*>(widget());
    switch (t) {
      case QAccessible::Name: return row->moment().title;
      case QAccessible::Value: return row->held() ? localized("Sürüyor") : localized("Kapalı");
      case QAccessible::Help:
      case QAccessible::Description: return localized("Basılı tutulduğu sürece sürer");
      default: return QAccessibleWidget::text(t);
    }
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<MomentHoldRow*>(widget())->fireOnce();
  }
};

QAccessibleInterface* holdRowAccessible(const QString& key, QObject* object) {
  if (key == QLatin1String(MomentHoldRow::staticMetaObject.className()))
    return new HoldRowAccessible(static_cast<MomentHoldRow*>(object));
  // Null for other classes leaves them to Qt's remaining factories.
  return nullptr;
}

// Lights `cell` up or down when `on` changes from what it shows; `lit` is
// the drawn share of the light, 0 … 1.
void followLit(QWidget* cell, bool on, bool& shownOn, double& lit) {
  // Compares with the state last asked for and not with `lit`, so a repeated signal in the middle
  // of an animation does not start it again.
  if (on != shownOn) {
    shownOn = on;
    // The callback keeps a reference to `lit` beyond this call, so the caller must pass a variable
    // that lives as long as the cell; both callers pass a member of the widget itself.
    animate(cell, "lit", lit, on ? 1.0 : 0.0, StudioMotion::snappy, [cell, &lit](const QVariant& v) {
      lit = v.toDouble();
      cell->update();
    });
  }
  cell->update();
}

}  // namespace

MomentCell::MomentCell(Moment moment, std::optional<int> index, bool voice, MomentCenter& mc, QWidget* parent)
    : QAbstractButton(parent), moment_(std::move(moment)), index_(index), voice_(voice), mc_(mc) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(moment_.title);
  QString tip = moment_.note;
  // Adding to '0' gives the right digit only up to 9, so the index must stay within one digit.
  if (index_) tip += QStringLiteral(" (") + altLabel(QChar(u'0' + *index_)) + QStringLiteral(")");
  setToolTip(tip);
  endTimer_.setSingleShot(true);
  connect(&endTimer_, &QTimer::timeout, this, &MomentCell::follow);
  connect(this, &QAbstractButton::clicked, this, [this] { mc_.fire(moment_.id); });
  // The signal reaches each tile. The one just fired sets its timer and lights up; another that
  // was still lit finds a different id in the center and goes dark.
  connect(&mc_, &MomentCenter::firedChanged, this, [this] {
    scheduleEnd();
    follow();
  });
  // Taken straight from the center, so a tile built during a play starts out lit, without an
  // animation.
  shownOn_ = playing();
  lit_ = shownOn_ ? 1 : 0;
}

void MomentCell::follow() { followLit(this, playing(), shownOn_, lit_); }

// None unless this moment was the last one fired, so firing another ends this tile's play at once.
// A duration of 1.5 s puts the end 1500 ms after the firing.
std::optional<QDateTime> MomentCell::endTime() const {
  if (mc_.lastFired() != moment_.id) return std::nullopt;
  return mc_.firedAt().addMSecs(static_cast<qint64>(std::llround(moment_.duration * 1000)));
}

bool MomentCell::playing() const {
  const auto end = endTime();
  return end && QDateTime::currentDateTime() < *end;
}

void MomentCell::scheduleEnd() {
  // One single-shot redraw at the end of the play; an idle cell runs none.
  endTimer_.stop();
  const auto end = endTime();
  // A hidden tile sets no timer; showEvent calls here again and picks up what is left of the play.
  if (!end || !isVisible()) return;
  // The extra millisecond makes the timeout land past the end, where playing() is already false. A
  // play that is over gives a wait of 0 instead of a negative one.
  endTimer_.start(static_cast<int>(std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(*end) + 1)));
}

void MomentCell::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  scheduleEnd();
  follow();
}

void MomentCell::hideEvent(QHideEvent* event) {
  endTimer_.stop();
  QAbstractButton::hideEvent(event);
}

QString MomentCell::phraseLine() const {
  const QStringList alternatives = phraseAlternatives(mc_.phrase(moment_.id));
  if (alternatives.isEmpty()) return QStringLiteral(" ");
  return localized("“%@”", alternatives.first());
}

QSize MomentCell::sizeHint() const { return {96, voice_ ? 68 : 56}; }

void MomentCell::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void MomentCell::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void MomentCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // The ink flips half-way through the animation, while the fill blends all the way.
  const bool on = lit_ > 0.5;
  // Pressed: a touch darker and at three quarters.
  if (isDown()) p.setOpacity(0.75);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintLitCell(p, box, hover_, lit_, a);
  if (isDown()) p.fillRect(box, QColor(0, 0, 0, 15));
  const QColor ink = on ? Palette::inkInverse.in(a) : Palette::ink.in(a);
  const QColor text = on ? Palette::inkInverse.in(a) : Palette::primary(a);
  // Symbol, gap, title and, with voice, another gap and the phrase: 56 or 39 in all. In the hinted
  // heights of 68 and 56 that leaves 6 or 8.5 above and below.
  const double lines = voice_ ? 20 + 5 + 14 + 5 + 12 : 20 + 5 + 14;
  double y = (height() - lines) / 2;
  gfx::drawSymbol(p, QRectF(width() / 2.0 - 10, y, 20, 20), momentSymbol(moment_), ink, gfx::UiWeight::medium);
  y += 25;
  const QRectF line(5, y, width() - 10, 14);
  drawFittedLine(p, line, moment_.title, 11, gfx::UiWeight::medium, text);
  if (voice_) {
    const QColor phraseColor = on ? Palette::inkInverse.in(a, 0.85) : Palette::secondary(a);
    drawFittedLine(p, QRectF(5, y + 19, width() - 10, 12), phraseLine(), 9.5, gfx::UiWeight::regular, phraseColor);
  }
  if (index_) {
    QColor digit = on ? Palette::inkInverse.in(a, 0.8) : Palette::secondary(a, hover_ ? 1.2 : 1.0);
    p.setFont(gfx::uiFont(9, gfx::UiWeight::semibold));
    p.setPen(digit);
    p.drawText(QRectF(0, 6, width() - 7, 12), Qt::AlignRight | Qt::AlignTop,
               QString::number(*index_));
  }
}

MomentHoldRow::MomentHoldRow(Moment moment, MomentCenter& mc, QWidget* parent)
    : QWidget(parent), moment_(std::move(moment)), mc_(mc) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(36);
  // The static runs its lambda once, for the first row built, so the factory is installed a single
  // time however many rows follow.
  static const bool accessible = [] {
    QAccessible::installFactory(holdRowAccessible);
    return true;
  }();
  (void)accessible;
  QString tip = moment_.note;
  if (const auto hint = keyHint()) tip += QStringLiteral(" (") + *hint + QStringLiteral(")");
  setToolTip(tip);
  connect(&mc_, &MomentCenter::heldChanged, this, &MomentHoldRow::follow);
  shownOn_ = held();
  lit_ = shownOn_ ? 1 : 0;
}

void MomentHoldRow::follow() { followLit(this, held(), shownOn_, lit_); }

// Asks the center and not down_, so the row also lights when its moment is held without a press on
// this row.
bool MomentHoldRow::held() const { return mc_.held().contains(moment_.id); }

void MomentHoldRow::fireOnce() { mc_.fire(moment_.id); }

std::optional<QString> MomentHoldRow::keyHint() const {
  if (!moment_.hold || !moment_.hold->key) return std::nullopt;
  return altLabel(*moment_.hold->key);
}

void MomentHoldRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // down_ pairs the calls: one hold(true) here is matched by one hold(false) in release(), even if
  // a second press arrives in between.
  if (!down_) {
    down_ = true;
    mc_.hold(moment_.id, true, QString::fromLatin1(kHolder));
    update();
  }
}

void MomentHoldRow::mouseReleaseEvent(QMouseEvent* event) {
  // The press grabbed the mouse: the release comes here wherever it happens.
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  release();
}

void MomentHoldRow::release() {
  // Mouse release and hideEvent both lead here; whichever comes second finds down_ cleared and
  // does nothing.
  if (!down_) return;
  down_ = false;
  mc_.hold(moment_.id, false, QString::fromLatin1(kHolder));
  update();
}

void MomentHoldRow::hideEvent(QHideEvent* event) {
  // A row hidden in the middle of a press may not get the mouse release, and the moment would then
  // stay held.
  release();
  QWidget::hideEvent(event);
}

void MomentHoldRow::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QWidget::enterEvent(event);
}

void MomentHoldRow::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QWidget::leaveEvent(event);
}

void MomentHoldRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const bool on = lit_ > 0.5;
  // Faded while the button is down but the center does not list the moment as held.
  if (down_ && !held()) p.setOpacity(0.75);
  paintLitCell(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), hover_, lit_, a);
  const QColor ink = on ? Palette::inkInverse.in(a) : Palette::ink.in(a);
  double x = 14;
  gfx::drawSymbol(p, QRectF(x, height() / 2.0 - 8, 16, 16), momentSymbol(moment_), ink, gfx::UiWeight::medium);
  x += 16 + 8;
  const QFont titleFont = gfx::uiFont(12);
  p.setFont(titleFont);
  p.setPen(on ? Palette::inkInverse.in(a) : Palette::primary(a));
  const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(moment_.title);
  const auto hint = keyHint();
  const QFont hintFont = gfx::uiFont(10, gfx::UiWeight::medium);
  const double hintWidth = hint ? QFontMetricsF(hintFont).horizontalAdvance(*hint) : 0;
  // What is left for the title between the margins, less the key hint and a gap of 4: in a row 300
  // wide with a hint of 20, 300 − 14 − 38 − 24 = 224.
  const double room = width() - 14 - x - (hint ? hintWidth + 4 : 0);
  p.drawText(QRectF(x, 0, std::min(titleWidth, room), height()), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(titleFont).elidedText(moment_.title, Qt::ElideRight, room));
  x += std::min(titleWidth, room) + 8;
  const QFont noteFont = gfx::uiFont(10.5);
  const QString note = localized("basılı tut");
  // The note is drawn whole or not at all, and must end more than 4 px before the key hint.
  if (x + QFontMetricsF(noteFont).horizontalAdvance(note) < width() - 14 - hintWidth - 4) {
    p.setFont(noteFont);
    p.setPen(on ? Palette::inkInverse.in(a, 0.7) : Palette::secondary(a));
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, note);
  }
  if (hint) {
    p.setFont(hintFont);
    p.setPen(on ? Palette::inkInverse.in(a, 0.8) : Palette::secondary(a));
    p.drawText(QRectF(0, 0, width() - 14, height()), Qt::AlignVCenter | Qt::AlignRight, *hint);
  }
}

}  // namespace pellavo
