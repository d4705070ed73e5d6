/*
 * Shows the store's data fields as a searchable list in sections and reports what the user picks:
 * a click on a row goes to onPick_, a choice from its menu to handler_. Store signals and query
 * changes both end in rebuild(), which recomputes sections_, hands PickList a pointer to them and
 * asks for the rows near the visible part. PickList works out the whole geometry up front but
 * creates row widgets only in reach(), so scrolling has to call that as well. A rebuild replaces
 * the row widgets, so pointers to them must not be kept across one.
 */
#include "studio/dataviews/LiveDataPicker.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/livedata/RemoteImages.h"
#include "studio/dataviews/DataSourceForm.h"
#include "studio/dataviews/DataSourcesPanel.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <unordered_map>

namespace pellavo {

namespace {

constexpr int kHeaderHeight = 28;  // 10 above, the 10-point key, 4 below
constexpr int kRowHeight = 42;
constexpr int kGap = 2;
constexpr int kListWidth = 420;
constexpr int kListHeight = 370;
constexpr int kScrollBarRoom = 12;

QImage pictureImage(const Picture& picture) {
  // Built on the first call and then shared by all rows, so drawing a picture does not set up a
  // renderer each time.
  static const PictureRenderer renderer(WorkingSpace::srgb, 1);
  return renderer.renderImage(picture, picture.extent());
}

}  // namespace

// The lazily filled column of the picker: section headers are painted, rows
// are made when they come within reach of the visible part.
class PickList : public QWidget {
 public:
  PickList(LiveDataPicker* picker, PickHandler onPick, PickHandler handler)
      : QWidget(picker), onPick_(std::move(onPick)), handler_(std::move(handler)) {}

  // Keeps the pointer and copies nothing, so the vector must outlive this use and stay unchanged
  // until the next call. Old rows go first because made_ is keyed by positions in the old items_.
  // No row exists afterwards until reach() is called.
  void setSections(const std::vector<PickSection>* sections) {
    for (auto& [index, row] : made_) delete row;
    made_.clear();
    sections_ = sections;
    items_.clear();
    // For one section with two rows, the header is at 0, the rows at 30 and 74, and the height is
    // 116; a second header would start at 118.
    int y = 0;
    for (int s = 0; s < int(sections->size()); ++s) {
      if (!items_.empty()) y += kGap;
      items_.push_back({s, -1, y, kHeaderHeight});
      y += kHeaderHeight;
      for (int r = 0; r < int((*sections)[s].rows.size()); ++r) {
        y += kGap;
        items_.push_back({s, r, y, kRowHeight});
        y += kRowHeight;
      }
    }
    // Leaves room for the scroll bar, so row menus are never under it.
    setFixedSize(kListWidth - kScrollBarRoom, y);
    // The new sections may need the same height, in which case resizing alone would not repaint
    // the painted headers.
    update();
  }

  // Makes missing rows from two row heights above the view to four below it. For a view 370 high
  // at the top, that covers items starting at up to 537. Rows that scroll away are kept, so
  // repeated calls only add what is new.
  void reach(const QRect& visible) {
    const QRect near = visible.adjusted(0, -kRowHeight * 2, 0, kRowHeight * 4);
    for (int i = 0; i < int(items_.size()); ++i) {
      const Item& item = items_[i];
      // Headers have row -1 and no widget. The made_ check prevents a second widget for the same
      // row.
      if (item.row < 0 || made_.count(i) || item.y > near.bottom() || item.y + item.height < near.top()) continue;
      const PickRowData& data = (*sections_)[item.section].rows[item.row];
      // The pick is copied into the callback, so a click does not read the sections.
      auto* row = new PickRow(data, [this, pick = data.pick] {
        if (onPick_) onPick_(pick);
      }, handler_, this);
      row->setGeometry(0, item.y, width(), kRowHeight);
      // A child added to a parent that is already visible stays hidden until it is shown
      // explicitly.
      row->show();
      made_.emplace(i, row);
    }
  }

  // made_ has no order, so sorting by item index restores top to bottom. Only rows created so far
  // are returned, not the ones further down the list.
  std::vector<PickRow*> rows() const {
    std::vector<std::pair<int, PickRow*>> sorted(made_.begin(), made_.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<PickRow*> out;
    for (auto& [i, row] : sorted) out.push_back(row);
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    QFont font = gfx::uiFont(10, gfx::UiWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(font);
    for (const Item& item : items_) {
      if (item.row >= 0) continue;
      const PickSection& section = (*sections_)[item.section];
      // The key's text box starts 10 below the header's top and is 14 high, so its middle is at
      // 17. The 6-pixel status dot is centred on that line.
      const double mid = item.y + 10 + 7;
      p.setPen(Qt::NoPen);
      p.setBrush(statusColor(section.status));
      p.drawEllipse(QRectF(4, mid - 3, 6, 6));
      p.setPen(Palette::secondary(a));
      // Locale-independent upper case, so "yayin" reads YAYIN in every language.
      p.drawText(QRectF(16, item.y + 10, width() - 20, 14), Qt::AlignVCenter | Qt::AlignLeft,
                 section.source.key.toUpper());
    }
  }

 private:
  struct Item {
    int section;
    int row;  // -1 for the header
    int y;
    int height;
  };
  PickHandler onPick_;
  PickHandler handler_;
  // Null until the first setSections(). A paint before that does no harm, since items_ is empty
  // then and the pointer is not followed.
  const std::vector<PickSection>* sections_ = nullptr;
  std::vector<Item> items_;
  // Keys are indexes into items_, so the two have to be reset together.
  std::unordered_map<int, PickRow*> made_;
};

PickMenu::PickMenu(PickMenuItems items, PickHandler handler, QWidget* parent)
    : QToolButton(parent), items_(std::move(items)), menu_(new QMenu(this)) {
  setToolTip(localized("Farklı biçimde ekle"));
  setCursor(Qt::PointingHandCursor);
  setPopupMode(QToolButton::InstantPopup);
  setFixedSize(22, 22);
  // Reads the member because the parameter has been moved from. Each action holds its own copy of
  // the handler and its pick, and an empty handler makes the entry do nothing.
  for (const auto& [label, pick] : items_) {
    QAction* action = menu_->addAction(label);
    connect(action, &QAction::triggered, this, [handler, pick = pick] {
      if (handler) handler(pick);
    });
  }
  setMenu(menu_);
}

// Changes only how strongly the symbol is drawn, from 0.4 to full opacity. The button stays
// visible and can be clicked either way.
void PickMenu::setShown(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  update();
}

void PickMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  p.setOpacity(visible_ ? 1.0 : 0.4);
  // Gives 15.4, which leaves 3.3 pixels on each side of the 22-pixel button.
  const double side = 14 * 1.1;
  gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), gfx::symbol("ellipsis.circle"),
                  Palette::secondary(a));
}

// The body works on data_ because the parameter has been moved from. Without menu entries menu_ is
// not created here, so later uses test it first. The button gets its place in resizeEvent().
PickRow::PickRow(PickRowData data, std::function<void()> action, PickHandler handler, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), action_(std::move(action)) {
  setFixedHeight(kRowHeight);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(data_.title);
  if (!data_.menu.empty()) menu_ = new PickMenu(data_.menu, std::move(handler), this);
  if (data_.image) lookForPicture();
}

// Ends in one of three ways: the picture is ready and replaces the symbol, the search stops and
// the symbol stays, or another look is scheduled. An address that is not a valid URL stops it at
// once.
void PickRow::lookForPicture() {
  const QUrl url(*data_.image);
  if (!url.isValid()) return;
  if (const auto picture = RemoteImages::shared().image(*data_.image)) {
    picture_ = pictureImage(*picture);
    update();
    return;
  }
  // The cache answers at once and never calls back; ask again while the
  // download runs (a failure leaves the symbol).
  if (++looks_ > 120 || !RemoteImages::shared().isLoading(*data_.image)) return;
  // At most 120 waits of 250 ms, so about 30 seconds before giving up. Passing the row as context
  // cancels the timer if a rebuild deletes the row meanwhile.
  QTimer::singleShot(250, this, [this] { lookForPicture(); });
}

void PickRow::click() {
  if (action_) action_();
}

void PickRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Appearance a = appearanceOf(this);
  if (hover_) {
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(bg, Palette::primary(a, 0.08 / 0.85));
  }
  const QRectF box(8, (height() - 28) / 2.0, 28, 28);
  QPainterPath boxPath;
  boxPath.addRoundedRect(box, 7, 7);
  p.fillPath(boxPath, data_.accent ? Palette::ink.in(a, 0.18) : Palette::primary(a, 0.06 / 0.85));
  if (!picture_.isNull()) {
    // The clip rounds the picture's corners; restoring the painter afterwards keeps it from
    // cutting off the title and subtitle.
    p.save();
    p.setClipPath(boxPath);
    // Aspect fill.
    const QSizeF s = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 200 by 100 picture scales to 56 by 28 and is centred on the 28-pixel box, so 14 pixels are
    // cut from each side.
    p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()),
                picture_);
    p.restore();
  } else {
    // A row with an image address shows the photo symbol while no picture is there, which is also
    // its final state if loading fails.
    const QString symbol = data_.image ? gfx::symbol("photo") : data_.symbol;
    gfx::drawSymbol(p, box.adjusted(7.5, 7.5, -7.5, -7.5), symbol,
                    data_.accent ? Palette::ink.in(a) : Palette::secondary(a), gfx::UiWeight::semibold);
  }
  // In a 408-pixel row the text runs from 46 to 372 beside a menu button, or to 394 without one.
  // The menu's part must match the position set in resizeEvent().
  const double left = box.right() + 10;
  const double right = width() - 8 - (menu_ ? menu_->width() + 6 : 6);
  const QFont titleFont = gfx::uiFont(12.5, gfx::UiWeight::medium);
  const QFont subFont = gfx::uiFont(11);
  const double titleH = QFontMetricsF(titleFont).height();
  const double subH = QFontMetricsF(subFont).height();
  // Centres the title, a one-pixel gap and the subtitle as a single block, whatever the font
  // heights are.
  const double top = (height() - titleH - 1 - subH) / 2;
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(left, top, right - left, titleH), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(data_.title, Qt::ElideRight, right - left));
  p.setFont(subFont);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(left, top + titleH + 1, right - left, subH), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(subFont).elidedText(data_.subtitle, Qt::ElideRight, right - left));
}

// Keeps the button 8 pixels from the right edge: in a row of 408 by 42 it lands at 378, 10. The
// first resize, after the row gets its geometry, also does the initial placement.
void PickRow::resizeEvent(QResizeEvent*) {
  if (menu_) menu_->move(width() - 8 - menu_->width(), (height() - menu_->height()) / 2);
}

void PickRow::enterEvent(QEnterEvent*) {
  hover_ = true;
  if (menu_) menu_->setShown(true);
  update();
}

void PickRow::leaveEvent(QEvent*) {
  hover_ = false;
  if (menu_) menu_->setShown(false);
  update();
}

// Acts on release, and only inside the row, so dragging off before letting go cancels the pick.
void PickRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

LiveDataPicker::LiveDataPicker(Mode mode, PickHandler onPick, PickHandler pickHandler, DataSources& ds,
                               const Defaults& settings, QWidget* parent)
    : QWidget(parent),
      mode_(mode),
      onPick_(std::move(onPick)),
      handler_(std::move(pickHandler)),
      ds_(ds),
      settings_(settings) {
  setObjectName(QStringLiteral("liveDataPicker"));
  const Appearance a = appearanceOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(15, 15, 15, 15);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  auto* bolt = new QLabel(this);
  {
    // A 32-pixel image with a ratio of 2 is drawn in 16-pixel coordinates and stays sharp on dense
    // screens. The ratio has to be set before the painter starts for those coordinates to apply.
    QPixmap pm(QSize(16, 16) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(1, 1, 14, 14), gfx::symbol("bolt.horizontal.circle.fill"), Palette::idle.in(a));
    p.end();
    bolt->setPixmap(pm);
  }
  header->addWidget(bolt);
  header->addWidget(viewLabel(pickModeTitle(mode_), 13.5, gfx::UiWeight::semibold, 0, this));
  header->addStretch(1);
  // The card's three buttons are the studio's capsules, the one that adds a
  // source filled: one family, as on the section headers.
  auto* sources = new HeaderButton(localized("Kaynaklar…"), QString(), false, this);
  sources->setObjectName(QStringLiteral("sourcesButton"));
  connect(sources, &QAbstractButton::clicked, this, &LiveDataPicker::openSources);
  header->addWidget(sources);
  column->addLayout(header);

  empty_ = new QWidget(this);
  empty_->setFixedWidth(400);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(0, 0, 0, 0);
  emptyColumn->setSpacing(10);
  // clang-format off
  QLabel* note = viewLabel(localized("Henüz veri kaynağı yok. Bir JSON adresi ekle (ör. döviz, abone sayısı, bağış toplamı); alanlar burada canlı listelenir."),
                           12, gfx::UiWeight::regular, 1, empty_);
  // clang-format on
  note->setWordWrap(true);
  emptyColumn->addWidget(note);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* add = new HeaderButton(localized("JSON Kaynağı Ekle"), QString(), true, empty_);
  add->setObjectName(QStringLiteral("addSourceButton"));
  connect(add, &QAbstractButton::clicked, this, &LiveDataPicker::openNewSource);
  auto* sample = new HeaderButton(localized("Örnek Döviz Ekle"), QString(), false, empty_);
  sample->setObjectName(QStringLiteral("sampleButton"));
  connect(sample, &QAbstractButton::clicked, this, &LiveDataPicker::addSample);
  buttons->addWidget(add);
  buttons->addWidget(sample);
  buttons->addStretch(1);
  emptyColumn->addLayout(buttons);
  column->addWidget(empty_);

  searchRow_ = new QWidget(this);
  searchRow_->setObjectName(QStringLiteral("pickSearch"));
  auto* searchLayout = new QHBoxLayout(searchRow_);
  // The left margin of 28 leaves room for the magnifier that LiveDataPicker::paintEvent() draws: 9
  // before it, 12 for the symbol and 7 after it.
  searchLayout->setContentsMargins(9 + 12 + 7, 6, 9, 6);
  searchLayout->setSpacing(7);
  search_ = new QLineEdit(searchRow_);
  search_->setFrame(false);
  search_->setPlaceholderText(localized("Alan veya değer ara…"));
  search_->setFont(gfx::uiFont(12.5));
  QPalette clear = search_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  clear.setColor(QPalette::Text, Palette::primary(a));
  search_->setPalette(clear);
  connect(search_, &QLineEdit::textChanged, this, &LiveDataPicker::setQuery);
  searchLayout->addWidget(search_);
  column->addWidget(searchRow_);

  scroll_ = new QScrollArea(this);
  scroll_->setFixedSize(kListWidth, kListHeight);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // PickList fixes its own size in setSections(), so the scroll area must not stretch it to the
  // viewport.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  listView_ = new PickList(this, onPick_, handler_);
  scroll_->setWidget(listView_);
  listView_->setAutoFillBackground(false);
  // Without this, scrolling would run into blank space, since rows outside the earlier reach have
  // no widgets yet.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    listView_->reach(QRect(0, value, kListWidth, kListHeight));
  });
  column->addWidget(scroll_);

  // Every store change redraws, coalesced into one rebuild per turn.
  auto queue = [this] {
    // One poll can raise several of the four signals below; the flag lets the first queue a
    // rebuild and drops the rest until it has run.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before the rebuild, so a change that arrives during it can queue the next one.
      rebuildQueued_ = false;
      rebuild();
    });
  };
  connect(&ds_, &DataSources::sourcesChanged, this, queue);
  connect(&ds_, &DataSources::valuesChanged, this, queue);
  connect(&ds_, &DataSources::arraysChanged, this, queue);
  connect(&ds_, &DataSources::statusChanged, this, queue);
  rebuild();
}

// Serves both typing and calls from code. Storing the query first matters for the latter:
// setText() raises textChanged, which enters here again with the same text and returns at the
// first test, so only one rebuild follows.
void LiveDataPicker::setQuery(const QString& query) {
  if (query_ == query) return;
  query_ = query;
  if (search_->text() != query) search_->setText(query);
  rebuild();
}

void LiveDataPicker::rebuild() {
  // Tests for sources, not matches: a query that finds nothing leaves the search field and an
  // empty list in place, not the note about adding a source.
  const bool none = ds_.sources().isEmpty();
  empty_->setVisible(none);
  searchRow_->setVisible(!none);
  scroll_->setVisible(!none);
  // From this assignment until setSections() the list still points at replaced data, so nothing
  // that paints or reaches for rows may come between the two.
  sections_ = none ? std::vector<PickSection>{} : pickSections(ds_, mode_, query_);
  listView_->setSections(&sections_);
  // Needed even if the scroll position did not move, because valueChanged is then not raised and
  // the new list would have no rows.
  listView_->reach(QRect(0, scroll_->verticalScrollBar()->value(), kListWidth, kListHeight));
  // Fits the card to whichever part is now visible, the note or the search field with the list.
  adjustSize();
}

std::vector<PickRow*> LiveDataPicker::rows() const { return listView_->rows(); }

// Searches only rows that already have widgets, so null can also mean that the path is further
// down and has not been scrolled near.
PickRow* LiveDataPicker::row(const QString& path) const {
  for (PickRow* r : rows())
    if (r->data().path == path) return r;
  return nullptr;
}

void LiveDataPicker::openSources() {
  // sheet_ is shared with openNewSource(), so neither sheet opens while the other is up.
  if (sheet_) return;
  managing_ = true;
  // The callback may run after the picker is gone; the QPointer is null then and the flag is left
  // alone.
  sheet_ = presentSheet(this, new DataSourcesSheet(ds_), [self = QPointer<LiveDataPicker>(this)] {
    if (self) self->managing_ = false;
  });
}

void LiveDataPicker::openNewSource() {
  if (sheet_) return;
  adding_ = true;
  sheet_ = presentSheet(this, new DataSourceForm(std::nullopt, ds_), [self = QPointer<LiveDataPicker>(this)] {
    if (self) self->adding_ = false;
  });
}

// Makes no rebuild() call of its own; the list follows the store's signals, as for other changes.
void LiveDataPicker::addSample() { ds_.add(sampleRatesSource(settings_)); }

void LiveDataPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // No face of its own: the picker always opens in a popover, whose rounded face and border
  // a square fill would hide, leaving its rows to read as cut against the page.
  if (searchRow_->isVisible()) {
    // The row is a direct child, so its geometry is already in this widget's coordinates. The
    // rounded face is painted here, beneath the row and its transparent text field.
    const QRectF r = searchRow_->geometry();
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    p.fillPath(path, Palette::primary(a, 0.06 / 0.85));
    // Placed 9 from the row's left edge and 12 wide, which has to agree with the search layout's
    // left margin.
    gfx::drawSymbol(p, QRectF(r.left() + 9, r.center().y() - 6, 12, 12), gfx::symbol("magnifyingglass"),
                    Palette::secondary(a));
  }
}

}  // namespace pellavo
