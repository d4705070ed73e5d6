/*
 * Edits a text layer's string directly on the canvas, in a transparent text field whose font,
 * colour and wrap width are computed from the layer's style and normalised frame. Stored text
 * passes through tokensShown on its way into the field, and each edit goes back through
 * tokensStored and the binding at once. The constructor sets neither position nor font, so
 * update() has to run before the field matches the layer, and again when style, frame or canvas
 * changes. Escape or a lasting loss of focus ends editing through finish(), which reports to the
 * owner once and leaves removing the widget to it.
 */
#include "studio/sceneeditor/canvas/InlineTextEditor.h"

#include "platform/MediaClock.h"
#include "engine/livedata/DataTokenNames.h"
#include "engine/text/FontLibrary.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace pellavo {

QFont InlineTextGeometry::styleFont(const TextStyle& style, double scale) {
  const double px = std::max(1.0, style.size * scale);
  // An unset or empty font name, or one the library cannot supply, falls through to the system
  // font at the same size and weight.
  if (style.font && !style.font->isEmpty())
    if (auto font = FontLibrary::font(*style.font, style.weight, px)) return *font;
  return FontLibrary::systemFont(px, style.weight);
}

InlineTextGeometry InlineTextGeometry::of(const TextStyle& style, const NRect& frame, QSizeF canvas) {
  InlineTextGeometry g;
  // Style sizes count in a picture 1080 high: on a canvas 540 high k is 0.5, so size 48 becomes 24
  // pixels.
  g.k = canvas.height() / 1080;
  const QRectF r(frame.x * canvas.width(), frame.y * canvas.height(), frame.w * canvas.width(),
                 frame.h * canvas.height());
  g.pad = style.size * g.k * 0.06;
  // Text without a fixed width gets spare room to grow before it wraps, 70 at k 0.5; fixed width
  // wraps at the padded frame.
  const double extra = style.fixedWidth.value_or(false) ? 0 : 80 * g.k + 30;
  const double width = std::max(10.0, r.width() - 2 * g.pad + extra);
  double x = r.left() + g.pad;
  // The spare width goes to the side away from the alignment, or half to each side when centred,
  // so the anchored edge stays put.
  if (style.align == TextStyle::Align::center) x = r.center().x() - width / 2;
  else if (style.align == TextStyle::Align::trailing) x = r.right() - g.pad - width;
  g.fontSize = style.size * g.k;
  g.font = styleFont(style, g.k);
  const QFontMetricsF m(g.font);
  // The first baseline where the layer's text has it: Qt's descent is positive.
  const double y = r.top() + m.descent() + m.capHeight() - m.ascent();
  g.rect = QRectF(x, y, width, r.height() + g.fontSize);
  // An alpha under 0.35 is raised to it here only, so a nearly transparent layer can still be read
  // while edited.
  g.color = QColor::fromRgbF(float(style.color.r), float(style.color.g), float(style.color.b),
                             float(std::max(style.color.a, 0.35)));
  g.alignment = style.align == TextStyle::Align::center   ? Qt::AlignHCenter
                : style.align == TextStyle::Align::trailing ? Qt::AlignRight
                                                            : Qt::AlignLeft;
  return g;
}

InlineTextEditor::InlineTextEditor(Binding text, std::function<void()> done, QWidget* parent)
    : QTextEdit(parent), text_(std::move(text)), done_(std::move(done)), born_(MediaClock::now()) {
  setObjectName(QStringLiteral("inlineTextEditor"));
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("background: transparent;"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setUndoRedoEnabled(true);
  document()->setDocumentMargin(0);
  setViewportMargins(0, 0, 0, 0);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, Qt::white);  // the caret
  pal.setColor(QPalette::Base, Qt::transparent);
  // The canvas shows the program's picture in either look, so the selection
  // does not take the look's translucent tint (dark on the dark picture in
  // the light look): an opaque fill and its inverse read over any picture.
  pal.setColor(QPalette::Highlight, Palette::ink.in(Appearance::dark));
  pal.setColor(QPalette::HighlightedText, Palette::inkInverse.in(Appearance::dark));
  setPalette(pal);
  setPlainText(tokensShown(text_.get ? text_.get() : QString()));
  // Connected after the first setPlainText, so loading the text does not write it back.
  connect(this, &QTextEdit::textChanged, this, [this] {
    const QString now = tokensStored(toPlainText());
    if (text_.get && text_.set && text_.get() != now) text_.set(now);
  });
}

void InlineTextEditor::update(const TextStyle& style, const NRect& frame, QSizeF canvas, QPointF canvasOrigin) {
  if (text_.get) {
    const QString stored = text_.get();
    // Reload only on a real difference, because setPlainText resets the caret and the undo
    // history.
    if (stored != tokensStored(toPlainText())) {
      const QSignalBlocker block(this);
      setPlainText(tokensShown(stored));
    }
  }
  const InlineTextGeometry g = InlineTextGeometry::of(style, frame, canvas);
  setGeometry(g.rect.translated(canvasOrigin).toRect());
  if (font() != g.font) {
    setFont(g.font);
    document()->setDefaultFont(g.font);
  }
  // Colour and alignment every time, on the text there is and on what is typed next.
  const QSignalBlocker block(this);
  QTextCharFormat format;
  format.setForeground(g.color);
  format.setFont(g.font);
  // A separate cursor formats the whole document without moving the user's caret or selection.
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  all.mergeCharFormat(format);
  QTextBlockFormat blockFormat;
  blockFormat.setAlignment(g.alignment);
  all.mergeBlockFormat(blockFormat);
  QTextCursor typing = textCursor();
  typing.mergeCharFormat(format);
  setCurrentCharFormat(typing.charFormat());
  mergeCurrentCharFormat(format);
  setAlignment(g.alignment);
  shadow_ = style.shadow;
  if (shadow_) {
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (!effect) {
      effect = new QGraphicsDropShadowEffect(this);
      setGraphicsEffect(effect);
    }
    effect->setColor(QColor(0, 0, 0, int(0.55 * 255)));
    // At k 0.5 this gives a blur radius of 5 and an offset of 1.5.
    effect->setBlurRadius(2 * 5 * g.k);
    effect->setOffset(0, 3 * g.k);
  } else if (graphicsEffect()) {
    setGraphicsEffect(nullptr);
  }
}

void InlineTextEditor::finish() {
  if (finished_) return;
  // Set before the callback, so a focus loss caused by it cannot report a second time.
  finished_ = true;
  if (done_) done_();
}

void InlineTextEditor::focusAndSelectAll() {
  if (!window() || finished_) return;
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

void InlineTextEditor::keyPressEvent(QKeyEvent* event) {
  // Edits are already stored by now, so Escape keeps them.
  if (event->key() == Qt::Key_Escape) {
    finish();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void InlineTextEditor::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // Another window taking the keys is no decision to stop editing.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  // Decided on the next event loop turn: within kGrace of construction the field takes focus back,
  // later it finishes.
  QPointer<InlineTextEditor> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (MediaClock::now() - self->born_ < kGrace) self->focusAndSelectAll();
    else self->finish();
  });
}

void InlineTextEditor::showEvent(QShowEvent* event) {
  QTextEdit::showEvent(event);
  if (entered_) return;
  entered_ = true;
  QPointer<InlineTextEditor> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->focusAndSelectAll();
  });
}

}  // namespace pellavo
