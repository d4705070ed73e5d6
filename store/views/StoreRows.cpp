/*
 * Lays out and paints store items in two forms: a two-column grid and a sideways strip with up to
 * three rows to a column. The grid constructors build one row per item; each row keeps its own
 * copy of the item and opens it when its icon or text area is clicked. Wrapped text is measured
 * and painted through one line breaker, so reserved height and drawn lines agree. The store's
 * changed signal makes a row swap its summary or byline for a problem text. In the strip, arrows
 * and wheel both go through step(), which moves the hidden scroll bar, whose signals refresh the
 * arrows.
 */
#include "store/views/StoreRows.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/StoreArt.h"
#include "store/views/StoreGetButton.h"
#include "store/views/StorePage.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace pellavo {

// The lines of `text` in `width`, at most `lines`, the last one elided.
QStringList storeLaidOut(const QString& text, const QFont& font, double width, int lines) {
  // Lines come from QTextLayout until the last allowed one, which takes all the remaining text.
  // With lines = 2, the first line is pushed as laid out; at the second, out.size() is 1, equal to
  // lines - 1, so everything from its start is elided and the loop ends.
  QStringList out;
  const QFontMetricsF m(font);
  // A single line, or no width to break in, skips the layout and still returns one entry; a
  // negative width is raised to 0 first.
  if (lines <= 1 || width <= 0) {
    out << m.elidedText(text, Qt::ElideRight, std::max(0.0, width));
    return out;
  }
  QTextLayout layout(text, font);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width must be set before textLength() is read, since it decides where the line breaks.
    line.setLineWidth(width);
    if (int(out.size()) == lines - 1) {
      // simplified() turns line breaks in the remainder into spaces so it can be elided as one
      // line; a remainder that fits gets no ellipsis.
      out << m.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

namespace {

constexpr double kColumnGap = 28;
constexpr int kCompactRowHeight = 82;

QFont fontOf(double px, int weight) { return gfx::uiFont(px, gfx::UiWeight(weight)); }

class Seal final : public QWidget {
 public:
  explicit Seal(QWidget* parent) : QWidget(parent) {
    // Rounded up, so the box is not smaller than the symbol drawn into it.
    const int side = int(std::ceil(gfx::symbolBoxForText(9.5)));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, rect(), gfx::symbol("checkmark.seal.fill"), secondaryTone(this));
  }
};

}  // namespace

// --- Text

StoreText::StoreText(QString text, double px, int weight, bool secondary, int lines, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), px_(px), weight_(weight), secondary_(secondary), lines_(lines) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  if (lines_ > 1) {
    // sizePolicy() returns a copy, so the changed policy has to be set again to take effect.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
}

void StoreText::setText(QString text) {
  // Problem lines set their text at every store change, so an equal text returns before it can
  // cause a new layout and repaint.
  if (text == text_) return;
  text_ = std::move(text);
  updateGeometry();
  update();
}

// The natural size is that of the whole text on one line; wrapping is accounted for in
// heightForWidth().
QSize StoreText::sizeHint() const {
  const QFontMetricsF m(fontOf(px_, weight_));
  return {int(std::ceil(m.horizontalAdvance(text_))), int(std::ceil(m.lineSpacing()))};
}

// The width of 10 lets a layout squeeze the text far below its natural width, where it is elided
// instead of widening the row.
QSize StoreText::minimumSizeHint() const { return {10, int(std::ceil(QFontMetricsF(fontOf(px_, weight_)).lineSpacing()))}; }

// Must use the same font, width and line limit as paintEvent(), or lines would be cut off or leave
// a gap. Two laid-out lines give twice the line spacing, rounded up.
int StoreText::heightForWidth(int width) const {
  const QFont font = fontOf(px_, weight_);
  return int(std::ceil(storeLaidOut(text_, font, width, lines_).size() * QFontMetricsF(font).lineSpacing()));
}

void StoreText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFont font = fontOf(px_, weight_);
  const Appearance a = appearanceOf(this);
  p.setFont(font);
  // A colour given through setColour() wins over the secondary flag.
  p.setPen(colour_ ? colour_->in(a) : secondary_ ? Palette::secondary(a) : Palette::primary(a));
  const double spacing = QFontMetricsF(font).lineSpacing();
  double y = 0;
  for (const QString& line : storeLaidOut(text_, font, width(), lines_)) {
    p.drawText(QRectF(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += spacing;
  }
}

// --- Problem line

StoreRowProblem::StoreRowProblem(StoreCenter& shop, QString id, QWidget* standIn, int lines, QWidget* parent)
    : StoreText({}, 11.5, int(gfx::UiWeight::regular), false, lines, parent), id_(std::move(id)), standIn_(standIn) {
  setObjectName(QStringLiteral("storeRowProblem"));
  setColour(Palette::warning);
  // Called once here so that a problem already recorded shows at once, before the first changed
  // signal.
  follow(shop);
  connect(&shop, &StoreCenter::changed, this, [this, &shop] { follow(shop); });
}

void StoreRowProblem::follow(const StoreCenter& shop) {
  const QString now = shop.problems().value(id_);
  setText(now);
  setToolTip(now);
  setVisible(!now.isEmpty());
  if (standIn_) standIn_->setVisible(now.isEmpty());
}

// --- Click area

StoreClickArea::StoreClickArea(double pressScale, QWidget* parent) : PressButton(pressScale, parent) {}

// Qt already passes over the children of a transparent widget. Marking the descendants one by one
// matters when an area passes itself and then clears its own flag: the children stay transparent
// while the area takes the clicks. Only widgets that exist at the call are marked, so call it
// after the children are added.
void StoreClickArea::adopt(QWidget* child) {
  child->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (QWidget* w : child->findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// --- Byline

StoreByline::StoreByline(const StoreCenter::Item& item, std::optional<QString> prefix, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  // Collects the same pieces the labels show, for text(): prefix "Sahne" and name N give "Sahne ·
  // N". The seal adds nothing to it.
  QStringList parts;
  if (prefix) {
    row->addWidget(new StoreText(*prefix + QStringLiteral(" ·"), 11.5, int(gfx::UiWeight::regular), true, 1, this), 0);
    parts << *prefix + QStringLiteral(" ·");
  }
  // A missing official flag counts as not official.
  seal_ = item.creator.official.value_or(false);
  if (seal_) row->addWidget(new Seal(this), 0, Qt::AlignVCenter);
  const QString name = item.creator.displayName();
  row->addWidget(new StoreText(name, 11.5, int(gfx::UiWeight::regular), true, 1, this), 0);
  parts << name;
  row->addStretch(1);
  text_ = parts.join(QLatin1Char(' '));
  // StoreText asks to expand by default, which would spread the pieces apart; with Preferred the
  // stretch at the end takes the spare width and the pieces stay together at the left.
  for (QWidget* w : findChildren<StoreText*>()) w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setToolTip(seal_ ? localized("Pellavo'nun resmî paketi") : name);
}

QString StoreByline::text() const { return text_; }

// --- Large row

StoreLargeRow::StoreLargeRow(const StoreCenter::Item& item, const StoreActions& actions, bool separator,
                             StoreCenter& shop, QWidget* parent)
    : StoreItemRow(item, separator, parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 18, 0, 0);
  row->setSpacing(16);
  row->setAlignment(Qt::AlignTop);

  auto* iconButton = new StoreClickArea(0.97, this);
  iconButton->setFixedSize(88, 88);
  auto* icon = new StoreIcon(item_, 88, true, shop.pictures, iconButton);
  iconButton->adopt(icon);
  iconButton->setAccessibleName(item_.title);
  // The lambda copies the actions and the item, so a later click does not depend on the caller's
  // list still existing.
  connect(iconButton, &QAbstractButton::clicked, this, [actions, item] { actions.openItem(item); });
  row->addWidget(iconButton, 0, Qt::AlignTop);

  texts_ = new QWidget(this);
  // The bottom margin of 18 leaves 88 for the content, the same height as the icon, and the extra
  // 18 is the space above the separator.
  texts_->setFixedHeight(88 + 18);
  auto* column = new QVBoxLayout(texts_);
  column->setContentsMargins(0, 0, 0, 18);
  column->setSpacing(0);
  auto* titleButton = new StoreClickArea(1.0, texts_);
  auto* titleColumn = new QVBoxLayout(titleButton);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(3);
  titleColumn->addWidget(new StoreText(item_.title, 15, int(gfx::UiWeight::semibold), false, 1, titleButton));
  auto* summary = new StoreText(item_.summary, 12.5, int(gfx::UiWeight::regular), true, 2, titleButton);
  titleColumn->addWidget(summary);
  // Takes the place of the summary and has the same two-line limit.
  problem_ = new StoreRowProblem(shop, item_.id, summary, 2, titleButton);
  titleColumn->addWidget(problem_);
  // Passing the button itself marks its labels and the button too, so the next line has to clear
  // the button's own flag or it would get no clicks.
  titleButton->adopt(titleButton);
  titleButton->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  connect(titleButton, &QAbstractButton::clicked, this, [actions, item] { actions.openItem(item); });
  column->addWidget(titleButton);
  column->addStretch(1);
  auto* actionsLine = new QHBoxLayout;
  actionsLine->setSpacing(10);
  get_ = storeGetButton(shop, item_, actions, texts_);
  // The get button is outside the title area, so clicking it does not also open the item.
  actionsLine->addWidget(get_, 0, Qt::AlignVCenter);
  actionsLine->addWidget(new StoreByline(item_, std::nullopt, texts_), 0, Qt::AlignVCenter);
  actionsLine->addStretch(1);
  actionsLine->addWidget(new StoreStars(item_.rating, 9.5, texts_), 0, Qt::AlignVCenter);
  column->addLayout(actionsLine);
  row->addWidget(texts_, 1);
}

void StoreLargeRow::paintEvent(QPaintEvent*) {
  if (!separator_) return;
  QPainter p(this);
  // The line runs under the texts only, not the icon. QRect::bottom() is the last pixel row
  // inside: with top 18 and height 106 that is y = 123.
  const QRect t = texts_->geometry();
  p.fillRect(QRect(t.left(), t.bottom(), t.width(), 1), Palette::track.of(this));
}

// --- Large grid

bool StoreLargeGrid::separatorAt(size_t index, size_t count) {
  // An even count has two items in the last grid row, an odd count one. Of 4 items, 0 and 1 get a
  // line; of 5, items 0 to 3 do and item 4 does not.
  return count % 2 == 0 ? index + 2 < count : index + 1 < count;
}

StoreLargeGrid::StoreLargeGrid(const std::vector<StoreCenter::Item>& items, const StoreActions& actions,
                               StoreCenter& shop, QWidget* parent)
    : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(28, 0, 28, 0);
  grid->setHorizontalSpacing(int(kColumnGap));
  grid->setVerticalSpacing(0);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(0, 10);
  grid->setColumnMinimumWidth(1, 10);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* row = new StoreLargeRow(items[i], actions, separatorAt(i, items.size()), shop, this);
    rows_.push_back(row);
    // Fills row by row: item 3 goes to grid row 1, column 1.
    grid->addWidget(row, int(i / 2), int(i % 2), Qt::AlignTop);
  }
}

// --- Compact row

StoreCompactRow::StoreCompactRow(const StoreCenter::Item& item, const StoreActions& actions, bool separator,
                                 StoreCenter& shop, QWidget* parent)
    : StoreItemRow(item, separator, parent) {
  setFixedHeight(kCompactRowHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  auto* open = new StoreClickArea(1.0, this);
  auto* label = new QHBoxLayout(open);
  label->setContentsMargins(0, 0, 0, 0);
  label->setSpacing(14);
  label->addWidget(new StoreIcon(item_, 58, true, shop.pictures, open), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addStretch(1);
  texts->addWidget(new StoreText(item_.title, 14, int(gfx::UiWeight::semibold), false, 1, open));
  auto* byline = new StoreByline(item_, storeKindLabel(item_.kind), open);
  texts->addWidget(byline);
  // One line only, as it replaces the one-line byline within the fixed row height.
  problem_ = new StoreRowProblem(shop, item_.id, byline, 1, open);
  texts->addWidget(problem_);
  texts->addStretch(1);
  label->addLayout(texts, 1);
  label->addSpacing(6);
  // Has to follow the creation of the icon, texts and problem line, as adopt() reaches only
  // existing children; the area's own flag is then cleared again.
  open->adopt(open);
  open->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  open->setAccessibleName(item_.title);
  connect(open, &QAbstractButton::clicked, this, [actions, item] { actions.openItem(item); });
  row->addWidget(open, 1);
  get_ = storeGetButton(shop, item_, actions, this);
  row->addWidget(get_, 0, Qt::AlignVCenter);
}

void StoreCompactRow::paintEvent(QPaintEvent*) {
  if (!separator_) return;
  QPainter p(this);
  // 72 is the icon's 58 plus the spacing of 14, so the line starts where the texts do.
  p.fillRect(QRect(72, height() - 1, width() - 72, 1), Palette::track.of(this));
}

// --- Compact grid

namespace {

// A round raised button with a chevron, laid over the edge of a strip that scrolls sideways.
class StripArrow final : public QAbstractButton {
 public:
  StripArrow(const QString& symbol, const QString& name, QWidget* parent) : QAbstractButton(parent), symbol_(symbol) {
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setToolTip(name);
    // Makes Qt repaint on enter and leave, so the underMouse() colour in paintEvent() stays
    // current.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // The 1 pixel inset leaves room for the outline and for the shadow, which is drawn 1 pixel
    // lower.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(r.translated(0, 1));
    p.setBrush(underMouse() ? Palette::elevatedActive.in(a) : Palette::raised.in(a));
    p.setPen(QPen(Palette::hairline.in(a), 1));
    p.drawEllipse(r);
    const double s = 12;
    gfx::drawSymbol(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), symbol_, Palette::primary(a),
                    gfx::UiWeight::semibold);
  }

 private:
  QString symbol_;
};

}  // namespace

double StoreCompactGrid::columnWidth(double visible, size_t columns) {
  // With three or more columns, 56 is held back so the third one peeks in. At a grid width of 812,
  // visible is 756 and a column is (756 - 28 - 56) / 2 = 336; the third starts at 28 + 2 × 364 =
  // 756 and shows 56 pixels. Two columns get 364 each and fill the width.
  return columns < 3 ? (visible - kColumnGap) * 0.5 : (visible - kColumnGap - 56) * 0.5;
}

StoreCompactGrid::StoreCompactGrid(const std::vector<StoreCenter::Item>& items, const StoreActions& actions,
                                   StoreCenter& shop, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(3 * kCompactRowHeight);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The bars are hidden but still hold the position and range that step() and placeArrows() work
  // with.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->viewport()->installEventFilter(this);
  strip_ = new QWidget;
  strip_->setAutoFillBackground(false);
  for (size_t start = 0; start < items.size(); start += 3) {
    auto* column = new QWidget(strip_);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The last column may be short: 7 items make columns of 3, 3 and 1. The last row of each
    // column draws no separator.
    const size_t end = std::min(items.size(), start + 3);
    for (size_t i = start; i < end; ++i) {
      auto* row = new StoreCompactRow(items[i], actions, i + 1 < end, shop, column);
      rows_.push_back(row);
      stack->addWidget(row);
    }
    stack->addStretch(1);
    columns_.push_back(column);
  }
  scroll_->setWidget(strip_);
  // setWidget() turns the background fill on, so it has to be switched off again after that call.
  strip_->setAutoFillBackground(false);
  // A column cut at the edge says there is more; the arrows say so plainly and move there
  // with any mouse, not only with a sideways wheel.
  back_ = new StripArrow(gfx::symbol("chevron.left"), localized("Önceki"), this);
  next_ = new StripArrow(gfx::symbol("chevron.right"), localized("Sonraki"), this);
  back_->setObjectName(QStringLiteral("stripBack"));
  next_->setObjectName(QStringLiteral("stripNext"));
  connect(back_, &QAbstractButton::clicked, this, [this] { step(-1); });
  connect(next_, &QAbstractButton::clicked, this, [this] { step(1); });
  // Connected only once both arrows exist, because placeArrows() uses them without a null check.
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeArrows(); });
  connect(scroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeArrows(); });
  placeArrows();
}

void StoreCompactGrid::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  place();
  placeArrows();
}

void StoreCompactGrid::step(int by) {
  // The distance from one column's left edge to the next; it must match the spacing in place().
  const double step = columnWidth(width() - 2 * kColumnGap, columns_.size()) + kColumnGap;
  QScrollBar* bar = scroll_->horizontalScrollBar();
  // Counts from the nearest column, so a position between two columns snaps into line. At width
  // 812 with 4 columns, a step is 364 and the range ends at 672: going to column 2 asks for 728
  // and stops at 672, which still rounds to 2, so going back lands on column 1 at 364.
  const int column = std::max(0, int(std::round(bar->value() / step)) + by);
  bar->setValue(int(std::round(column * step)));
}

void StoreCompactGrid::placeArrows() {
  const QScrollBar* bar = scroll_->horizontalScrollBar();
  const int y = (height() - next_->height()) / 2;
  back_->move(4, y);
  next_->move(width() - next_->width() - 4, y);
  // An arrow shows only while there is something to scroll to on its side.
  back_->setVisible(scrolls() && bar->value() > bar->minimum());
  next_->setVisible(scrolls() && bar->value() < bar->maximum());
  // Keeps the arrows above the scroll area, which covers the whole widget.
  back_->raise();
  next_->raise();
}

void StoreCompactGrid::place() {
  const double visible = width() - 2 * kColumnGap;
  const double w = std::max(10.0, columnWidth(visible, columns_.size()));
  double x = kColumnGap;
  for (QWidget* column : columns_) {
    // Each position is rounded from the exact x, so rounding errors do not add up across columns.
    column->setGeometry(int(std::round(x)), 0, int(std::round(w)), height());
    x += w + kColumnGap;
  }
  // After the loop x is already one gap past the last column, so the strip ends with the same
  // inset it starts with. Two columns at width 812 give 28 + 2 × 392 = 812, which leaves nothing
  // to scroll.
  const double total = columns_.empty() ? width() : x - kColumnGap + kColumnGap;
  strip_->resize(int(std::ceil(std::max<double>(total, width()))), height());
}

bool StoreCompactGrid::eventFilter(QObject* watched, QEvent* event) {
  // Wheel and trackpad move the strip sideways, a column at a time, and only when it can scroll.
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!scrolls()) return false;
    const QPoint delta = wheel->angleDelta();
    // Only a mainly sideways movement counts; a vertical or exactly diagonal one gives 0 and is
    // passed on unconsumed.
    const int d = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : 0;
    if (d == 0) return false;
    // A negative delta moves to the next column. Returning true afterwards keeps the scroll area
    // from scrolling for the same event.
    step(d < 0 ? 1 : -1);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellavo
