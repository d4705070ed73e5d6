/*
 * Lays out the frame the store's pages share and the small parts that go with it. The constructor
 * stacks a scroll area under a translucent top bar, then fills a centred column with the large
 * header; callers append their content to that same column before the first show, when a closing
 * stretch is added. Scrolling feeds one flag, compact_, and a change of it fades the bar's
 * background and small title in or out. The back step is copied into two triggers, the round
 * button and the shortcut, so both run the same function.
 */
#include "store/views/StorePage.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/StoreArt.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TintLabel.h"
#include "studio/widgets/WindowDragRegion.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// Used both as the bar's height and as the canvas's top margin, so the large header starts just
// below the bar while later content can slide under it.
constexpr int kBarHeight = 46;
// The comparison with this offset is strict: at 40 the page still counts as unscrolled, at 41 it
// is compact.
constexpr double kCompactOffset = 40;

// A round bordered button with a chevron.
class BackButton final : public PressButton {
 public:
  explicit BackButton(QWidget* parent) : PressButton(0.95, parent) { setFixedSize(30, 30); }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::primary(a, 0.18), 1));
    p.setBrush(Palette::primary(a, hovered() ? 0.1 : 0.05));
    // A one-point pen is centred on its path, so the half-point inset keeps the whole outline
    // inside the button instead of clipping its outer half.
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    const QRectF mark(box.center().x() - 7, box.center().y() - 7, 14, 14);
    gfx::drawSymbol(p, mark, gfx::symbol("chevron.left"), Palette::primary(a), gfx::UiWeight::semibold);
  }
};

class SymbolMark final : public QWidget {
 public:
  SymbolMark(QString name, double px, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
    // Rounded up, since a widget has whole-number sides and rounding down could cut the symbol's
    // edge.
    const int side = int(std::ceil(gfx::symbolBoxForText(px)));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, rect(), name_, secondaryTone(this));
  }

 private:
  QString name_;
};

}  // namespace

// The bar over the top of the page: material and divider while compact, the
// small title fading with them, the back control always.
class StoreTopBar final : public QWidget {
 public:
  StoreTopBar(const QString& title, const std::optional<StoreBack>& back, QWidget* parent)
      : QWidget(parent), title_(title) {
    setFixedHeight(kBarHeight);
    // Created before the back button on purpose: later siblings stack above earlier ones, so the
    // button gets its clicks although the drag region covers the whole bar.
    drag_ = new WindowDragRegion(this);
    if (back) {
      button_ = new BackButton(this);
      button_->setToolTip(localized("%@ sayfasına dön (Ctrl+[)", back->title));
      button_->setAccessibleName(localized("Geri: %@", back->title));
      // The function is captured by value and tested first, because calling an empty std::function
      // throws.
      QObject::connect(button_, &QAbstractButton::clicked, this, [run = back->run] { if (run) run(); });
    }
  }
  // Takes 0 for invisible up to 1 for fully shown; StorePage::scrolled animates it between the
  // two.
  void setCompact(double amount) {
    amount_ = amount;
    update();
  }
  // Null when the page was made without a back step.
  QAbstractButton* button() const { return button_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    drag_->setGeometry(rect());
    if (button_) button_->move(14, (height() - button_->height()) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    // At 0 the bar paints nothing and the page shows through. The back button is a child that
    // paints itself, so it stays visible whatever the amount.
    if (amount_ <= 0) return;
    QPainter p(this);
    const Appearance a = appearanceOf(this);
    // The painter's opacity multiplies with the fill's own alpha: halfway through the fade the
    // ground is drawn at 0.5 × 0.94 = 0.47.
    p.setOpacity(amount_);
    QColor bar = Palette::window.in(a);
    bar.setAlphaF(0.94);
    p.fillRect(rect(), bar);
    p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::hairline.in(a));
    p.setFont(gfx::uiFont(13.5, gfx::UiWeight::semibold));
    p.setPen(Palette::primary(a));
    // Equal insets keep the title centred on the page and clear of the button, which ends at 14 +
    // 30 = 44. An 800-point bar leaves 520 for the text before it is elided.
    const QRectF text = QRectF(rect()).adjusted(140, 0, -140, 0);
    p.drawText(text, Qt::AlignCenter, QFontMetricsF(p.font()).elidedText(title_, Qt::ElideRight, text.width()));
  }

 private:
  QString title_;
  WindowDragRegion* drag_ = nullptr;
  QAbstractButton* button_ = nullptr;
  double amount_ = 0;
};

// Both header and back are moved into members first, so the body must read header_ and back_, not
// the parameters.
StorePage::StorePage(Header header, std::optional<StoreBack> back, const StorePictureLoader& pictures, QWidget* parent)
    : QWidget(parent), header_(std::move(header)), back_(std::move(back)) {
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the canvas follow the viewport's width, which the centring and the wrapped subtitle
  // depend on.
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);

  auto* canvas = new QWidget;
  canvas->setAutoFillBackground(false);
  auto* centreRow = new QHBoxLayout(canvas);
  centreRow->setContentsMargins(0, kBarHeight, 0, 34);
  centreRow->setSpacing(0);
  column_ = new QWidget(canvas);
  // The column takes the available width up to this limit, and the stretches on both sides share
  // the rest: with 1400 points and a limit of 1180, 110 are left on each side.
  column_->setMaximumWidth(header_.maxWidth);
  centreRow->addStretch(0);
  centreRow->addWidget(column_, 1, Qt::AlignTop);
  centreRow->addStretch(0);
  content_ = new QVBoxLayout(column_);
  content_->setContentsMargins(0, 0, 0, 0);
  content_->setSpacing(0);

  // Header: avatar, then title (with the seal) over the subtitle.
  auto* head = new QWidget(column_);
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(header_.pad, 10, header_.pad, 20);
  headRow->setSpacing(14);
  if (header_.creator) headRow->addWidget(new CreatorAvatar(*header_.creator, 56, pictures, head), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(5);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* title = new TintLabel(header_.title, 28, TintLabel::primary(), head, gfx::UiWeight::bold);
  QFont titleFont = title->font();
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  title->setFont(titleFont);
  title->setObjectName(QStringLiteral("storePageTitle"));
  titleRow->addWidget(title);
  if (header_.seal) titleRow->addWidget(new SymbolMark(gfx::symbol("checkmark.seal.fill"), 18, head), 0, Qt::AlignVCenter);
  // Takes up the spare width, so the seal stays next to the title instead of drifting right.
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  // A missing and an empty subtitle are treated alike: no label is made, so no blank line or extra
  // spacing appears under the title.
  if (header_.subtitle && !header_.subtitle->isEmpty()) {
    auto* sub = new TintLabel(*header_.subtitle, 13, TintLabel::secondary(), head);
    sub->setWordWrap(true);
    sub->setObjectName(QStringLiteral("storePageSubtitle"));
    texts->addWidget(sub);
  }
  headRow->addLayout(texts, 1);
  content_->addWidget(head);

  scroll_->setWidget(canvas);
  canvas->setAutoFillBackground(false);  // setWidget turns it on; the page shows its window's ground
  bar_ = new StoreTopBar(header_.title, back_, this);
  // The scroll area covers the entire page, so the bar has to lie above it to be seen and clicked.
  bar_->raise();
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &StorePage::scrolled);
  if (back_) {
    shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    // The key works wherever the focus is in the window. Two visible pages with this shortcut in
    // one window would make it ambiguous, and Qt would then emit activated for neither.
    shortcut_->setContext(Qt::WindowShortcut);
    connect(shortcut_, &QShortcut::activated, this, [run = back_->run] { if (run) run(); });
  }
}

// Re-centres at every change of the range, so a range of 0 to 900 ends at 450. The connection
// stays for the scroll bar's lifetime, so it also overrides the user's position if the height
// changes later. Call it before the layout settles, as the present range is not applied.
void StorePage::holdAtMiddle() {
  QScrollBar* bar = scroll_->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [bar](int low, int high) { bar->setValue((low + high) / 2); });
}

// The column becomes the parent, so callers may build content without one. Content added after the
// first show would land below the closing stretch.
void StorePage::addContent(QWidget* content) {
  content->setParent(column_);
  content_->addWidget(content);
}

void StorePage::addSpacing(int points) { content_->addSpacing(points); }

void StorePage::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  bar_->setGeometry(0, 0, width(), kBarHeight);
}

void StorePage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page can be hidden and shown repeatedly; the flag keeps further stretches from piling up at
  // the end of the column.
  if (placed_) return;
  placed_ = true;
  content_->addStretch(1);
}

void StorePage::scrolled() {
  const bool now = scroll_->verticalScrollBar()->value() > kCompactOffset;
  // The signal arrives for every scroll step, but a fade starts just when the offset crosses the
  // threshold.
  if (now == compact_) return;
  compact_ = now;
  animate(this, "compact", compact_ ? 0.0 : 1.0, compact_ ? 1.0 : 0.0, StudioMotion::quick,
          [this](const QVariant& v) { bar_->setCompact(v.toDouble()); });
}

// --- Section header

StoreTextButton::StoreTextButton(const QString& title, double px, double scale, QWidget* parent)
    : PressButton(scale, parent), px_(px) {
  // The text must be set before the size is fixed, because sizeHint measures it. A later change of
  // text would not resize the button.
  setText(title);
  setFixedSize(sizeHint());
}

// Measures with the same font paintLabel draws with; change both together. The sides are rounded
// up with two points to spare, so a text 61.2 wide gets 64.
QSize StoreTextButton::sizeHint() const {
  const QFontMetricsF m(gfx::uiFont(px_, gfx::UiWeight::medium));
  return {int(std::ceil(m.horizontalAdvance(text()))) + 2, int(std::ceil(m.height())) + 2};
}

void StoreTextButton::paintLabel(QPainter& p, const QRectF& box) {
  p.setFont(gfx::uiFont(px_, gfx::UiWeight::medium));
  p.setPen(Palette::ink.in(appearanceOf(this)));
  p.drawText(box, Qt::AlignCenter, text());
}

StoreSectionHeader::StoreSectionHeader(const QString& title, std::optional<QString> note, const QString& link,
                                       std::function<void()> seeAll, int topPadding, QWidget* parent)
    : QWidget(parent), title_(title) {
  setAccessibleName(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, topPadding, 28, 0);
  column->setSpacing(0);
  // Painted in the hairline colour of the page's appearance.
  class Line final : public QWidget {
   public:
    using QWidget::QWidget;

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(rect(), Palette::track.of(this));
    }
  };
  auto* rule = new Line(this);
  rule->setFixedHeight(1);
  column->addWidget(rule);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 16, 0, 14);
  row->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* t = new TintLabel(title, 20, TintLabel::primary(), this, gfx::UiWeight::bold);
  QFont font = t->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  t->setFont(font);
  texts->addWidget(t);
  if (note) {
    texts->addWidget(new TintLabel(*note, 12, TintLabel::secondary(), this));
  }
  row->addLayout(texts, 1);
  // Without an action no button is made: link_ stays null and the link text goes unused.
  if (seeAll) {
    auto* button = new StoreTextButton(link, 13, 0.97, this);
    connect(button, &QAbstractButton::clicked, this, [seeAll] { seeAll(); });
    link_ = button;
    row->addWidget(button, 0, Qt::AlignBottom);
  }
  column->addLayout(row);
}

// The side margins live in the box rather than the label, so the result can go straight into a
// page column.
QWidget* storeNote(const QString& text, int top, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QVBoxLayout(box);
  row->setContentsMargins(28, top, 28, 0);
  auto* l = noteLabel(text, 13, box);
  l->setObjectName(QStringLiteral("storeNote"));
  row->addWidget(l);
  return box;
}

}  // namespace pellavo
