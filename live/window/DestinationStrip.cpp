/*
 * Shows the destinations as a grid of cards that follows the engine's state, or one large card
 * when there are none to list. Each change signal from the LiveCenter or an account runs
 * refresh(), which compares the listed platforms with shown_ and calls rebuild() if they differ,
 * then updates the texts and visibility and ends in layoutGrid(). The cards and the add tile have
 * no layout manager: layoutGrid() places them by hand, and heightForWidth() repeats its column
 * arithmetic, so the two must change together. Clicks leave through the open_ callback, with a
 * platform for a card's settings and without one for adding.
 */
#include "live/window/DestinationStrip.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/ChildWidgets.h"
#include "live/window/DestinationCard.h"
#include "live/window/DestinationRules.h"
#include "live/window/LiveWindowLinks.h"
#include "studio/widgets/TintLabel.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

constexpr int kMinColumn = 230, kGap = 8, kCardHeight = 58;

// Dash lengths count in pen widths, so with a pen of 1 they are 4 on and 4 off. The half-pixel
// inset keeps the whole stroke inside the box, where it is not clipped at the widget's edge.
void strokeDashed(QPainter& p, const QRectF& box, double radius, const QColor& color) {
  QPen pen(color, 1);
  pen.setDashPattern({4, 4});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

class AddTile : public PressButton {
 public:
  explicit AddTile(QWidget* parent) : PressButton(0.95, parent) {
    setToolTip(localized("Yeni bir hedef ekle"));
    setText(localized("Ekle"));
    setFixedHeight(kCardHeight);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    strokeDashed(p, box, 12, Palette::primary(a, 0.14));
    const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
    const double side = gfx::symbolBoxForText(12);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    // Centres symbol, gap and text as one group. With a symbol 14 wide and a text of 30 the group
    // is 14 + 6 + 30 = 50, so it starts 25 left of the centre.
    double x = box.center().x() - (side + 6 + textWidth) / 2;
    gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), gfx::symbol("plus"), Palette::secondary(a),
                    gfx::UiWeight::medium);
    p.setFont(font);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(x + side + 6, box.top(), textWidth + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

class EmptyCard : public PressButton {
 public:
  explicit EmptyCard(QWidget* parent) : PressButton(0.95, parent) {
    setFixedHeight(72);
    setCursor(Qt::PointingHandCursor);
    setText(localized("Yayının gideceği yeri ekle"));
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, box, 14, Palette::primary(a, 0.035));
    strokeDashed(p, box, 14, Palette::primary(a, 0.14));
    // The height of 72 less two margins of 14 leaves 44, exactly the diameter of the circle; a
    // change to one of these needs the others changed too.
    const QRectF inner = box.adjusted(14, 14, -14, -14);
    const QRectF circle(inner.left(), inner.center().y() - 22, 44, 44);
    look::fillRounded(p, circle, 22, Palette::primary(a, 0.06));
    gfx::drawSymbol(p, circle.adjusted(10, 10, -10, -10), gfx::symbol("dot.radiowaves.left.and.right"),
                    Palette::secondary(a), gfx::UiWeight::medium);
    const QString action = localized("Hedef Ekle…");
    const QFont actionFont = gfx::uiFont(12, gfx::UiWeight::semibold);
    const double actionWidth = QFontMetricsF(actionFont).horizontalAdvance(action) + 24;
    const QRectF capsule(inner.right() - actionWidth, inner.center().y() - 14, actionWidth, 28);
    look::fillRounded(p, capsule, 14, Palette::primary(a, 0.08));
    p.setFont(actionFont);
    p.setPen(Palette::primary(a));
    p.drawText(capsule, Qt::AlignCenter, action);
    // The text gets what is left between circle and capsule, with 14 free on either side, hence
    // the 28. The second line is elided to this width, so a narrow window shortens it and does not
    // run it under the capsule.
    const QRectF texts(circle.right() + 14, inner.top(), capsule.left() - circle.right() - 28, inner.height());
    p.setFont(gfx::uiFont(13.5, gfx::UiWeight::semibold));
    p.drawText(QRectF(texts.left(), texts.center().y() - 19, texts.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               text());
    p.setFont(gfx::uiFont(11.5));
    p.setPen(Palette::secondary(a));
    const QString line = localized(
        "YouTube, Twitch, Kick ve X'e tek tıkla; TikTok, Instagram, Facebook ve LinkedIn'e yayın anahtarıyla.");
    p.drawText(QRectF(texts.left(), texts.center().y() + 1, texts.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(line, Qt::ElideRight, texts.width()));
  }
};

class NoteRow : public QWidget {
 public:
  NoteRow(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // An empty label that holds the space for the symbol; paintEvent() draws the symbol itself at
    // this spot.
    auto* mark = new QLabel(this);
    mark->setFixedSize(13, 13);
    mark->setObjectName(QStringLiteral("noteMark"));
    row->addWidget(mark, 0, Qt::AlignTop);
    label = new TintLabel(text, 11, TintLabel::secondary(), this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
  }
  // Public so that notes() can read the shown text back.
  QLabel* label;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    gfx::drawSymbol(p, QRectF(0, 2, 12, 12), gfx::symbol("exclamationmark.triangle.fill"),
                    Palette::warning.of(this), gfx::UiWeight::regular);
  }
};

}  // namespace

DestinationStrip::DestinationStrip(LiveCenter& lc, LiveWindowServices links, Open open, QWidget* parent)
    : QWidget(parent), lc_(lc), links_(std::move(links)), open_(std::move(open)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(9);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(localized("Hedefler"), this);
  title->setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  count_ = new TintLabel(QString(), 11, TintLabel::secondary(), this);
  header->addWidget(title);
  header->addStretch(1);
  header->addWidget(count_);
  column->addLayout(header);
  auto* empty = new EmptyCard(this);
  connect(empty, &QAbstractButton::clicked, this, &DestinationStrip::openAdd);
  empty_ = empty;
  column->addWidget(empty_);
  grid_ = new QWidget(this);
  column->addWidget(grid_);
  // The tile is a child of grid_, like the cards, because layoutGrid() positions them all in that
  // widget's coordinates.
  auto* add = new AddTile(grid_);
  connect(add, &QAbstractButton::clicked, this, &DestinationStrip::openAdd);
  add_ = add;
  notes_ = new QWidget(this);
  notesLayout_ = new QVBoxLayout(notes_);
  notesLayout_->setContentsMargins(0, 0, 0, 0);
  notesLayout_->setSpacing(4);
  column->addWidget(notes_);
  connect(&lc_, &LiveCenter::changed, this, &DestinationStrip::refresh);
  // Account signals are connected once, here, for the accounts that exist at construction. The
  // call to refresh() below fills the strip for the first time, so the widgets it touches must all
  // be made before it.
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, &DestinationStrip::refresh);
  refresh();
}

void DestinationStrip::openAdd() {
  // No platform means that the user has yet to choose one; a card's settings button passes its own
  // platform instead.
  if (open_) open_(std::nullopt);
}

DestinationCard* DestinationStrip::card(Platform platform) const {
  for (DestinationCard* c : cards_)
    if (c->platform() == platform) return c;
  return nullptr;
}

// isHidden() tells whether the widget itself was hidden, so the answer also holds before the
// window is shown, when isVisible() would be false for everything.
bool DestinationStrip::showsEmptyCard() const { return !empty_->isHidden(); }
// The tile can be unhidden inside a hidden grid, so both are asked.
bool DestinationStrip::showsAddTile() const { return !grid_->isHidden() && !add_->isHidden(); }
QString DestinationStrip::countText() const { return count_->text(); }

QStringList DestinationStrip::notes() const {
  QStringList texts;
  if (notes_->isHidden()) return texts;
  for (NoteRow* row : childrenOfType<NoteRow>(notes_)) texts.append(row->label->text());
  return texts;
}

void DestinationStrip::refresh() {
  QList<Platform> shown;
  for (PlatformAccount* a : shownAccounts(lc_)) shown.append(a->platform());
  // The cards are remade only when the list of platforms or its order changes; otherwise the
  // existing widgets stay.
  if (shown != shown_) {
    shown_ = shown;
    rebuild();
  }
  count_->setText(stripCountText(lc_));
  empty_->setVisible(shown_.isEmpty());
  grid_->setVisible(!shown_.isEmpty());
  // With each account already listed there is nothing left to add. This must be set before
  // layoutGrid(), which leaves a hidden tile out of the grid.
  add_->setVisible(shown_.size() < int(lc_.destinations().accounts().size()));
  // While live the notes are dropped altogether.
  const QStringList notes = lc_.broadcast().phase().isLive() ? QStringList() : lc_.destinations().destinationNote();
  if (notes != this->notes() || notes_->isHidden() != notes.isEmpty()) {
    // Direct children only: deleting a row also deletes the labels inside it, so a recursive list
    // would hold dangling pointers after the first delete.
    for (QWidget* w : notes_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
    for (const QString& note : notes) notesLayout_->addWidget(new NoteRow(note, notes_));
  }
  notes_->setVisible(!notes.isEmpty());
  // Disabling the strip disables the cards and tiles in it too, so no destination can be changed
  // from here while the broadcast starts or ends.
  setEnabled(!lc_.broadcast().phase().isStarting() && !lc_.broadcast().phase().isEnding());
  layoutGrid();
}

void DestinationStrip::rebuild() {
  // A card may be the sender of the change that got here: it goes later, unseen.
  for (DestinationCard* c : cards_) {
    c->hide();
    c->deleteLater();
  }
  cards_.clear();
  for (Platform p : shown_) {
    auto* c = new DestinationCard(lc_.destinations().account(p), lc_, links_, [this, p] {
      if (open_) open_(p);
    }, grid_);
    // A child made after its parent became visible stays hidden until it is shown explicitly.
    c->show();
    cards_.append(c);
  }
  // layoutGrid() computes at least 1 column, so 0 never matches and its next run reports the new
  // geometry.
  columns_ = 0;
  updateGeometry();
}

int DestinationStrip::heightForWidth(int width) const {
  // The header's 18 and the column spacing of 9. Without destinations the empty card's 72 follows,
  // which makes 99.
  int h = 18 + 9;
  if (shown_.isEmpty()) return h + 72;
  const int items = int(cards_.size()) + (add_->isHidden() ? 0 : 1);
  // The added gap makes up for the last column having none behind it. A width of 500 gives 508 /
  // 238 = 2 columns; 3 items then need 2 rows, or 2 * 58 + 8 = 124.
  const int columns = std::max(1, (width + kGap) / (kMinColumn + kGap));
  const int rows = (items + columns - 1) / columns;
  h += rows * kCardHeight + (rows - 1) * kGap;
  if (!notes_->isHidden()) h += 9 + notes_->sizeHint().height();
  return h;
}

void DestinationStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutGrid();
}

void DestinationStrip::layoutGrid() {
  const int width = std::max(1, this->width());
  const int columns = std::max(1, (width + kGap) / (kMinColumn + kGap));
  QList<QWidget*> items;
  for (DestinationCard* c : cards_) items.append(c);
  if (!add_->isHidden()) items.append(add_);
  const int rows = (int(items.size()) + columns - 1) / columns;
  // The cells share the width left after the gaps: at 500 with 2 columns, (500 - 8) / 2 = 246, and
  // the second column starts at 254.
  const double cell = (width - kGap * (columns - 1)) / double(columns);
  for (int i = 0; i < items.size(); ++i) {
    const int r = i / columns, c = i % columns;
    // Position and width are rounded separately from the exact cell size, so rounding errors do
    // not add up across a row. The width is rounded down to keep cells from growing into the gap.
    items[i]->setGeometry(int(std::round(c * (cell + kGap))), r * (kCardHeight + kGap), int(std::floor(cell)),
                          kCardHeight);
  }
  grid_->setFixedHeight(std::max(0, rows * kCardHeight + (rows - 1) * kGap));
  // The parent is told when the number of columns changes, and not on each resize that keeps it.
  if (columns != columns_) {
    columns_ = columns;
    updateGeometry();
  }
}

}  // namespace pellavo
