/*
 * A frameless line edit sits inside a widget that paints the capsule, the magnifier and the
 * trailing mark around it. The text and the focus live in the line edit alone, so painting and hit
 * tests ask it each time instead of keeping copies. Changes of text, focus or hover only schedule
 * a repaint, which then reads the new state.
 */
#include "studio/sceneslibrary/SearchField.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace pellavo {

namespace {
// kGlass and kClear are text sizes that symbolBoxForText turns into box sides; kPadding and
// kSpacing are used as widths directly.
constexpr double kPadding = 9, kSpacing = 6, kGlass = 11, kClear = 12;
const char* const kHint = "Ctrl+F";
}  // namespace

SearchField::SearchField(const QString& prompt, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setFixedHeight(26);
  setCursor(Qt::IBeamCursor);
  edit_ = new QLineEdit(this);
  edit_->setFrame(false);
  edit_->setPlaceholderText(prompt);
  edit_->setFont(gfx::uiFont(12.5));
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
  // Keys and focus changes go to the line edit, not to this widget, so eventFilter has to pick
  // them up there.
  edit_->installEventFilter(this);
  // Typing, setText and both ways of clearing end up here, so listeners hear of each change
  // through one signal. The repaint is needed because the trailing mark depends on whether there
  // is text.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    update();
    emit textChanged(text);
  });
}

QString SearchField::text() const { return edit_->text(); }

void SearchField::setText(const QString& text) { edit_->setText(text); }

bool SearchField::focused() const { return edit_->hasFocus(); }

void SearchField::setFocused(bool focused) {
  if (focused)
    edit_->setFocus(Qt::ShortcutFocusReason);
  else
    edit_->clearFocus();
  update();
}

QString SearchField::trailing() const {
  if (!text().isEmpty()) return QStringLiteral("clear");
  if (!focused()) return QStringLiteral("hint");
  return {};
}

void SearchField::clearByButton() { edit_->clear(); }

// Painting, clicks and the tooltip share this box, so the mark and its active area stay together.
QRectF SearchField::clearBox() const {
  const double side = gfx::symbolBoxForText(kClear);
  return QRectF(width() - kPadding - side, (height() - side) / 2, side, side);
}

// Room for the clear mark is kept even when it is hidden: the text does not shift when it appears,
// and clicks on it reach this widget instead of the line edit.
void SearchField::resizeEvent(QResizeEvent*) {
  const double glass = gfx::symbolBoxForText(kGlass);
  const int left = int(kPadding + glass + kSpacing);
  const int right = int(kPadding + gfx::symbolBoxForText(kClear) + kSpacing);
  edit_->setGeometry(left, 0, std::max(0, width() - left - right), height());
}

void SearchField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  const double radius = look::capsuleRadius(box);
  const bool focus = focused();
  // The field's text follows the appearance the capsule is drawn in.
  if (edit_->palette().color(QPalette::Text) != Palette::primary(a)) {
    // Done only when the colour differs, since setting a palette during each paint could schedule
    // the next one.
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, Palette::primary(a));
    pal.setColor(QPalette::PlaceholderText, Palette::secondary(a));
    edit_->setPalette(pal);
  }
  // Focus comes before hover: a focused field under the pointer gets 0.04, not 0.09.
  const double fill = focus ? 0.04 : hover_ ? 0.09 : 0.07;
  look::fillRounded(p, box, radius, Palette::primary(a, fill / 0.85));
  if (focus)
    look::strokeInside(p, box, radius, Palette::ink.in(a, 0.6), 1.25);
  else
    look::strokeInside(p, box, radius, Palette::primary(a, 0.1 / 0.85), 0.75);
  const double glass = gfx::symbolBoxForText(kGlass);
  gfx::drawSymbol(p, QRectF(kPadding, (height() - glass) / 2, glass, glass), gfx::symbol("magnifyingglass"),
                  focus ? Palette::primary(a) : Palette::secondary(a), gfx::UiWeight::semibold);
  const QString shown = trailing();
  if (shown == QLatin1String("clear")) {
    gfx::drawSymbol(p, clearBox(), gfx::symbol("xmark.circle.fill"), Palette::secondary(a));
  } else if (shown == QLatin1String("hint")) {
    p.setFont(gfx::uiFont(10, gfx::UiWeight::medium));
    p.setPen(Palette::secondary(a));
    p.drawText(box.adjusted(0, 0, -kPadding, 0), Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(kHint));
  }
}

void SearchField::mousePressEvent(QMouseEvent* event) {
  // The target is 3 pixels larger than the mark on each side, and exists only while there is text.
  if (!text().isEmpty() && clearBox().adjusted(-3, -3, 3, 3).contains(event->position())) {
    clearByButton();
    return;
  }
  setFocused(true);
}

void SearchField::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void SearchField::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

bool SearchField::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (!text().isEmpty() && clearBox().adjusted(-3, -3, 3, 3).contains(help->pos()))
      QToolTip::showText(help->globalPos(), localized("Aramayı temizle"), this);
    else
      QToolTip::hideText();
    // Handled in both cases, so the tip shows over the clear mark alone and an open one closes
    // elsewhere.
    return true;
  }
  return QWidget::event(event);
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      edit_->clear();
      setFocused(false);
      // Swallowed, so that Escape does not also reach a parent that would act on it.
      return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellavo
