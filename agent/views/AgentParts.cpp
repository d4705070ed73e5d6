/*
 * Draws the chat's small views and lays out its reply text. Colours are looked up from the
 * widget's appearance while painting, so a change of appearance needs just a repaint; the labels
 * and the reply text also write the colour into their palette, and do so only when it differs from
 * what they last used. The typing dots run on a timer tied to their visibility and the
 * reduced-motion setting. The reply text measures itself for a given width and asks its layout for
 * a new height when the one it has does not fit.
 */
#include "agent/views/AgentParts.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

namespace pellavo {

QColor toneColor(AgentLabel::Tone tone, Appearance a);

AgentLabel::AgentLabel(const QString& text, double px, gfx::UiWeight weight, Tone tone, QWidget* parent)
    : QLabel(text, parent), tone_(tone) {
  setFont(gfx::uiFont(px, weight));
  setTextFormat(Qt::PlainText);
}

void AgentLabel::paintEvent(QPaintEvent* event) {
  const QColor color = toneColor(tone_, appearanceOf(this));
  // setPalette() schedules another paint, so it is called only when the colour really changes;
  // without the test each paint would cause the next.
  if (palette().color(QPalette::WindowText) != color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
  }
  QLabel::paintEvent(event);
}

QColor toneColor(AgentLabel::Tone tone, Appearance a) {
  switch (tone) {
    case AgentLabel::Tone::primary: return Palette::primary(a);
    case AgentLabel::Tone::secondary: return Palette::secondary(a);
    case AgentLabel::Tone::tertiary: return Palette::secondary(a);
    case AgentLabel::Tone::warning: return Palette::warning.in(a);
  }
  return Palette::primary(a);
}

AgentSymbol::AgentSymbol(QString symbol, double px, AgentLabel::Tone tone, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tone_(tone) {
  // Rounded up so that the whole symbol box fits in whole pixels.
  const int side = static_cast<int>(std::ceil(gfx::symbolBoxForText(px)));
  setFixedSize(side, side);
}

void AgentSymbol::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  gfx::drawSymbol(p, rect(), symbol_, toneColor(tone_, appearanceOf(this)));
}

ChatIconButton::ChatIconButton(const QString& symbol, const QString& help, bool active, std::function<void()> action,
                               QWidget* parent)
    : PressButton(0.95, parent), symbol_(symbol), active_(active) {
  setToolTip(help);
  setAccessibleName(help);
  setFixedSize(32, 26);
  setCursor(Qt::PointingHandCursor);
  // With an empty action nothing is connected, and the caller can use the clicked signal itself.
  if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void ChatIconButton::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

void ChatIconButton::paintLabel(QPainter& painter, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const QRectF capsule = box.adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(painter, capsule, look::capsuleRadius(capsule), Palette::primary(a, active_ ? 0.13 : 0.07));
  look::strokeInside(painter, capsule, look::capsuleRadius(capsule), Palette::primary(a, 0.10), 1);
  const double side = gfx::symbolBoxForText(12);
  gfx::drawSymbol(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), symbol_,
                  Palette::primary(a), gfx::UiWeight::semibold);
}

AgentSmallButton::AgentSmallButton(const QString& title, QWidget* parent) : PressButton(0.95, parent) {
  setText(title);
  setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  setCursor(Qt::PointingHandCursor);
}

QSize AgentSmallButton::sizeHint() const {
  // The studio's capsule with room around its word, as the header buttons have.
  return {fontMetrics().horizontalAdvance(text()) + 28, 26};
}

void AgentSmallButton::paintLabel(QPainter& painter, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  // The opacity holds for all that follows, so a disabled button fades its capsule and word
  // together.
  painter.setOpacity(isEnabled() ? 1.0 : 0.4);
  const QRectF capsule = box.adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(painter, capsule, look::capsuleRadius(capsule), Palette::primary(a, 0.1));
  painter.setPen(Palette::primary(a));
  painter.setFont(font());
  painter.drawText(box, Qt::AlignCenter, text());
}

AgentBadge::AgentBadge(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
  setFixedSize(50, 50);
}

void AgentBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(Palette::primary(a, 0.08), 1));
  p.setBrush(Palette::primary(a, 0.06));
  p.drawEllipse(circle);
  const double side = gfx::symbolBoxForText(20);
  gfx::drawSymbol(p, QRectF(25 - side / 2, 25 - side / 2, side, side), symbol_, Palette::primary(a),
                  gfx::UiWeight::medium);
}

TypingDots::TypingDots(QWidget* parent) : QWidget(parent) {
  setFixedSize(23, 12);
  // About thirty frames a second. The timer is not started here; follow() does that once the dots
  // are shown.
  tick_.setInterval(33);
  connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  connect(&StudioAppearance::shared(), &StudioAppearance::reduceMotionChanged, this, [this] { follow(); });
}

double TypingDots::rise(int index, double seconds) {
  // One wave a second; each dot a third of a wave behind the one before.
  const double phase = seconds * 2 * M_PI - index * 2 * M_PI / 3;
  // The lower half of the wave is cut off, so a dot rests between its hops. At 0.25 s dot 0 has
  // the phase π/2 and stands at 1, while dots 1 and 2 both have a sine of -0.5 and stay at 0.
  return std::max(0.0, std::sin(phase));
}

// Ticks run only while the dots are visible and motion is allowed. The last update() matters when
// the timer stops: it draws the dots once more, at rest.
void TypingDots::follow() {
  if (isVisible() && !StudioAppearance::shared().reduceMotion()) {
    tick_.start();
  } else {
    tick_.stop();
  }
  update();
}

void TypingDots::showEvent(QShowEvent*) { follow(); }
void TypingDots::hideEvent(QHideEvent*) { tick_.stop(); }

void TypingDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const bool still = StudioAppearance::shared().reduceMotion();
  // Heights follow the clock and not a count of ticks, so a late tick makes the wave skip but not
  // slow down.
  const double seconds = StudioMotion::clockSeconds();
  const double d = 5;
  for (int i = 0; i < 3; ++i) {
    const double up = still ? 0 : rise(i, seconds);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::secondary(a, 0.8 + 0.2 * up));
    // At height 12 a dot's top lies at 5.5 at rest and at 2 when fully risen. The left edges are
    // 2, 9 and 16, so the last dot ends at 21 of the 23 points.
    p.drawEllipse(QRectF(2 + i * 7, height() / 2.0 - d / 2 + 2 - up * 3.5, d, d));
  }
}

AgentText::AgentText(const QString& text, QWidget* parent) : QTextBrowser(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
  // Keeps the browser from following a link inside itself, which would replace the reply;
  // anchorClicked is still sent.
  setOpenLinks(false);
  setFont(gfx::uiFont(13));
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
  // No margin, so the measured height is that of the text alone.
  document()->setDocumentMargin(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // A reply's links come from outside text: only web addresses leave the studio.
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
  });
  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, [this] { restyle(); });
  setReply(text);
}

void AgentText::setReply(const QString& text) {
  // The same text is skipped only when the document holds something, so the constructor's call
  // with an empty text still gets as far as restyle().
  if (text == text_ && !document()->isEmpty()) return;
  text_ = text;
  document()->setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                  QTextDocument::MarkdownNoHTML));
  // Some texts parse to nothing visible; the source is then shown as it came, so that a reply is
  // not blank.
  if (document()->toPlainText().trimmed().isEmpty() && !text.trimmed().isEmpty()) document()->setPlainText(text);
  // New contents arrive without the colour and line spacing, so they are styled again after each
  // change.
  restyle();
  updateGeometry();
}

void AgentText::paintEvent(QPaintEvent* event) {
  // The window's appearance may change without the application's.
  if (styledFor_ != appearanceOf(this)) restyle();
  QTextBrowser::paintEvent(event);
}

// Merges the ink and line distance into the whole document, which leaves bold, headings and code
// formats as they are but gives links the text colour too. styledFor_ is noted first, so the
// repaints this causes do not style again.
void AgentText::restyle() {
  const Appearance a = appearanceOf(this);
  styledFor_ = a;
  QPalette p = palette();
  p.setColor(QPalette::Text, Palette::primary(a));
  p.setColor(QPalette::Base, Qt::transparent);
  setPalette(p);
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat spacing;
  spacing.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
  cursor.mergeBlockFormat(spacing);
  QTextCharFormat ink;
  ink.setForeground(Palette::primary(a));
  cursor.mergeCharFormat(ink);
}

// Measures a copy, since setting a text width on the live document would lay out the shown text
// anew during a mere query. The result is at least one line high, also for an empty reply.
int AgentText::heightForWidth(int width) const {
  QTextDocument* doc = document()->clone();
  doc->setTextWidth(width);
  const int h = static_cast<int>(std::ceil(doc->size().height()));
  delete doc;
  return std::max(h, fontMetrics().height());
}

// A width of 40 or less is taken as not laid out yet, and 300 is assumed instead.
QSize AgentText::sizeHint() const { return {300, heightForWidth(width() > 40 ? width() : 300)}; }

void AgentText::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  const int h = heightForWidth(width());
  // Asks the layout again only while the height is off; once it fits, the resizing ends.
  if (h != height()) updateGeometry();
}


}  // namespace pellavo
