/*
 * Edits a name in place and reports the result through one of two callbacks. Keys and focus loss
 * both lead to a single end, guarded by done_, and the owner is expected to take the field away
 * from within the callback.
 */
#include "studio/layers/RenameField.h"

#include "studio/widgets/Palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace pellavo {

RenameField::RenameField(const QString& text, std::function<void(const QString&)> commit,
                         std::function<void()> cancel, QWidget* parent)
    : QLineEdit(text, parent), original_(text), commit_(std::move(commit)), cancel_(std::move(cancel)) {
  setFrame(false);
  setTextMargins(5, 2, 5, 2);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // The well is painted below; the line edit draws only its text and cursor.
  setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
  // The owner places and shows the field after constructing it, so focus has to wait a turn. With
  // this as the context, the call is dropped if the field is deleted first.
  QTimer::singleShot(0, this, [this] {
    setFocus(Qt::OtherFocusReason);
    selectAll();
  });
}

QString RenameField::trimmed(const QString& text) {
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  qsizetype start = 0, end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

void RenameField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (!done_) {
      // Set before the callback, because hiding the field in there can cause a focus loss that
      // would run finish() in the middle of it.
      done_ = true;
      if (cancel_) cancel_();
    }
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    finish();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void RenameField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  finish();
}

void RenameField::finish() {
  if (done_) return;
  done_ = true;
  const QString name = trimmed(text());
  if (!name.isEmpty() && name != original_) {
    if (commit_) commit_(name);
  } else if (cancel_) {
    cancel_();
  }
}

// The inner scope ends the painter before the base class opens its own, as a widget takes one
// active painter at a time. The inset of 0.25 is half the pen's 0.5, so the outline is not cut at
// the edge.
void RenameField::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF well = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(well, 5, 5);
    p.fillPath(path, QColor(0, 0, 0, int(0.35 * 255)));
    p.setPen(QPen(Palette::ink.of(this, 0.25), 0.5));
    p.drawPath(path);
  }
  QLineEdit::paintEvent(event);
}

}  // namespace pellavo
