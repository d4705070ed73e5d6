/*
 * Builds the panel block as a view over PageCenter: clicks on the cells call its open, close or
 * act, and its changed signal makes the section throw away its content and build it again from the
 * center's pages and current page. The header stays put, since only the content widget below it is
 * replaced. Cells paint themselves from the center's state plus their own hover flag. The first
 * time a section is shown, the launch directives are also started on timers, once per process.
 */
#include "live/pageview/PageSection.h"

#include "live/pageview/PageCenter.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/BrandLogo.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelGear.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/TintLabel.h"
#include "studio/sidepanel/PanelCellBackground.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

namespace {

// Process-wide: a launch option's demonstration, which runs once a process.
bool pageDirectivesRan = false;

// These sources are painted with drawBrandLogo; a page from another source falls back to its own
// symbol.
bool brandSource(const QString& source) {
  return source == QLatin1String("youtube") || source == QLatin1String("x") || source == QLatin1String("kick") ||
         source == QLatin1String("twitch");
}

// One line that shrinks to 0.8 of its size before it is cut.
void drawPageLine(QPainter& p, const QRectF& box, const QString& text, double px, gfx::UiWeight weight,
                  const QColor& color) {
  QFont font = gfx::uiFont(px, weight);
  const double full = QFontMetricsF(font).horizontalAdvance(text);
  // A text 100 wide at 11 px in a box of 90 is set at 9.9 px and fits; one 200 wide stops at 8.8
  // px and is elided. The test for a positive width keeps an empty text from dividing by zero.
  if (full > box.width() && full > 0) font = gfx::uiFont(std::max(px * 0.8, px * box.width() / full), weight);
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

// Shrinks to 98 percent about the middle: a cell 90 wide moves in by 0.9 and is drawn 88.2 wide,
// leaving 0.9 on the other side. It changes the painter's transform, so it has to come before the
// drawing it should affect.
void pressedLook(QPainter& p, const QWidget& w, bool down) {
  if (!down) return;
  p.translate(w.width() * 0.01, w.height() * 0.01);
  p.scale(0.98, 0.98);
}

}  // namespace

PagePlatformCell::PagePlatformCell(PageItem page, PageCenter& pc, QWidget* parent)
    : QAbstractButton(parent), page_(std::move(page)), pc_(pc) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(64);
  setMinimumWidth(10);
  setAccessibleName(page_.title);
  // Whether to open or close is asked at click time, so the same button works as a toggle however
  // the page was opened.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (isOn()) pc_.close();
    else pc_.open(page_);
  });
  connect(&pc_, &PageCenter::changed, this, [this] {
    setToolTip(isOn() ? localized("%@ sayfası yayında açık. Kapatmak için tıkla.", page_.title)
                      : localized("Yayını %@ sayfasına çek", page_.title));
    update();
  });
  // The signal reports later changes only; a cell built while its page is already open needs its
  // tip set here.
  setToolTip(isOn() ? localized("%@ sayfası yayında açık. Kapatmak için tıkla.", page_.title)
                    : localized("Yayını %@ sayfasına çek", page_.title));
}

// A current page alone is not enough, the center must also be open. Pages are matched by id, so
// two kits for the same source don't light up together.
bool PagePlatformCell::isOn() const {
  if (!pc_.isOpen()) return false;
  const auto current = pc_.currentPage();
  return current && current->id == page_.id;
}

void PagePlatformCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const bool on = isOn();
  pressedLook(p, *this, isDown());
  paintPanelCell(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), hover_, on, a);
  const QColor face = on ? Palette::inkInverse.in(a) : Palette::primary(a);
  // Centres a 20 high icon, a gap of 6 and a 14 high title as one stack: in a cell 64 high the
  // icon starts at 12 and the title at 38.
  const double top = (height() - 20 - 6 - 14) / 2.0;
  const QRectF icon(width() / 2.0 - 10, top, 20, 20);
  if (brandSource(page_.source)) {
    const QRectF logo(width() / 2.0 - 8.5, top + 1.5, 17, 17);
    // On the inverted cell the logo takes the face colour; otherwise no tint is passed.
    drawBrandLogo(p, logo, page_.source, on ? std::optional<QColor>(face) : std::nullopt, a);
  } else {
    gfx::drawSymbol(p, icon.adjusted(2.5, 2.5, -2.5, -2.5), page_.symbol, face, gfx::UiWeight::medium);
  }
  // An open page keeps its name, as a running interaction's tile does: the inverted face says it is on.
  drawPageLine(p, QRectF(4, top + 26, width() - 8, 14), page_.title, 11, gfx::UiWeight::medium, face);
}

void PagePlatformCell::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PagePlatformCell::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// The cell knows nothing of the page or the center: it runs the callback it was given, and key_
// appears only in its tooltip.
PageActionCell::PageActionCell(QString symbol, QString title, QString key, std::function<void()> action,
                               QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), title_(std::move(title)), key_(std::move(key)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(56);
  setAccessibleName(title_);
  setToolTip(localized("Sayfada bir fare imleci düğmeye gider ve tıklar (%@)", key_));
  connect(this, &QAbstractButton::clicked, this, std::move(action));
}

void PageActionCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  pressedLook(p, *this, isDown());
  paintPanelCell(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), hover_, false, a);
  // The same stacking as in the platform cell with 18, 5 and 14: at a height of 56 the icon row
  // starts at 9.5 and the title at 32.5.
  const double top = (height() - 18 - 5 - 14) / 2.0;
  const double side = gfx::symbolBoxForText(13.5);
  // The symbol's box can differ from the 18 high row, so it is centred on that row's middle.
  gfx::drawSymbol(p, QRectF(width() / 2.0 - side / 2, top + (18 - side) / 2, side, side), symbol_,
                  Palette::ink.in(a), gfx::UiWeight::medium);
  drawPageLine(p, QRectF(4, top + 23, width() - 8, 14), title_, 11, gfx::UiWeight::medium, Palette::primary(a));
}

void PageActionCell::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PageActionCell::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

PageAllRow::PageAllRow(std::function<void()> action, QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(36);
  setAccessibleName(localized("Hepsini sırayla göster"));
  connect(this, &QAbstractButton::clicked, this, std::move(action));
}

void PageAllRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  pressedLook(p, *this, isDown());
  paintPanelCell(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), hover_, false, a);
  // The symbol is centred in a column 16 wide that begins at the left margin of 14, which the
  // title's start below counts on.
  const double side = gfx::symbolBoxForText(9);
  gfx::drawSymbol(p, QRectF(14 + (16 - side) / 2, (height() - side) / 2, side, side), gfx::symbol("play.fill"),
                  Palette::ink.in(a), gfx::UiWeight::bold);
  const QString key = linuxShortcutText(QStringLiteral("⌃⇧0"));
  const QFont keyFont = gfx::uiFont(10, gfx::UiWeight::medium);
  // The shortcut is measured first and keeps its full width; the title gets what is left and is
  // elided.
  const double keyWidth = QFontMetricsF(keyFont).horizontalAdvance(key);
  const double x = 14 + 16 + 8;
  const QFont font = gfx::uiFont(12);
  p.setFont(font);
  p.setPen(Palette::primary(a));
  // With a row 200 wide and a shortcut 30 wide, the title has 200 - 38 - 14 - 30 - 4 = 114.
  const double room = width() - x - 14 - keyWidth - 4;
  p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(font).elidedText(localized("Hepsini sırayla göster"), Qt::ElideRight, room));
  p.setFont(keyFont);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(width() - 14 - keyWidth, 0, keyWidth, height()), Qt::AlignRight | Qt::AlignVCenter, key);
}

void PageAllRow::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PageAllRow::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

PageSection::PageSection(PageCenter& pc, std::function<void()> onConfigure, QWidget* parent)
    : QWidget(parent), pc_(pc), onConfigure_(std::move(onConfigure)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* gear = new PanelGear(localized("Sayfa görünümünü ayarla"), this);
  connect(gear, &QAbstractButton::clicked, this, [this] {
    // An empty callback is allowed; the gear then does nothing.
    if (onConfigure_) onConfigure_();
  });
  auto* header =
      new PanelHeader(localized("SAYFA GÖRÜNÜMÜ"), linuxShortcutText(QStringLiteral("⌃0")), gear, this);
  header->setToolTip(localized("Yayın küçülerek platform sayfasındaki oynatıcıya yerleşir; izleyici videodan çıkıp "
                               "sayfaya dönmüş gibi olur. Açmak da kapatmak da senin elinde."));
  column->addWidget(header);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  column->addLayout(body_);
  // Each change of the center rebuilds the block, because opening or closing a page adds or
  // removes the action rows.
  connect(&pc_, &PageCenter::changed, this, &PageSection::rebuild);
  rebuild();
}

void PageSection::refresh() { rebuild(); }

// Replaces the whole content rather than patching it, so pointers from cells(), actionCells() and
// allRow() must not be kept across a change.
void PageSection::rebuild() {
  if (content_) {
    body_->removeWidget(content_);
    // Hidden at once, as deleteLater waits for the event loop and the old cells would stay visible
    // until then. Deleting directly is not an option: the click that led here may still be running
    // inside one of those cells.
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const std::vector<PageItem> pages = pc_.pages();
  // Stays 0 while the store hint stands in for the grid.
  columns_ = 0;
  if (pages.empty()) {
    // Its tone is chosen as it is drawn, so it follows the look.
    auto* hint = noteLabel(
        localized("Sayfalar mağazada: Mağaza › Sayfa Görünümleri bölümünden eklediklerin burada görünür."), 11, content_);
    hint->setObjectName(QStringLiteral("pageStoreHint"));
    hint->setContentsMargins(14, 0, 14, 4);
    column->addWidget(hint);
  } else {
    // One or two pages fill the width in as many columns; five pages give three columns, in rows
    // of three and two.
    columns_ = std::clamp(int(pages.size()), 1, 3);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 10, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Filled row by row: with three columns, index 4 lands in row 1, column 1.
    for (size_t i = 0; i < pages.size(); ++i)
      grid->addWidget(new PagePlatformCell(pages[i], pc_, content_), int(i) / columns_, int(i) % columns_);
    // Equal stretch keeps the columns the same width whatever their titles are.
    for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
  }
  const auto current = pc_.currentPage();
  // The center can name a current page while closed, so both are checked before the actions are
  // offered.
  if (pc_.isOpen() && current) {
    auto* block = new QVBoxLayout;
    block->setContentsMargins(10, 6, 10, 0);
    block->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // The callbacks hold the center's pointer and a copy of the action, never this function's
    // locals, which are gone by the time of a click.
    PageCenter* pc = &pc_;
    auto cell = [&](PageSceneAction action, const QString& symbol, const char* key) {
      const auto label = current->labels.find(action);
      // A page without a label for an action gets no button for it, and the row closes up.
      if (label == current->labels.end()) return;
      row->addWidget(new PageActionCell(symbol, *label, linuxShortcutText(QString::fromUtf8(key)),
                                        [pc, action] { pc->act({action}); },
                                        content_));
    };
    cell(PageSceneAction::like, QStringLiteral("hand.thumbsup.fill"), "⌃⇧1");
    // The bell marks subscribing on pages that also have a like button; without one the symbol is
    // a person with a plus.
    cell(PageSceneAction::subscribe,
         current->labels.contains(PageSceneAction::like) ? QStringLiteral("bell.fill")
                                                         : QStringLiteral("person.fill.badge.plus"),
         "⌃⇧2");
    cell(PageSceneAction::comment, QStringLiteral("text.bubble.fill"), "⌃⇧3");
    block->addLayout(row);
    // Hands over the three actions in this fixed order in one call, independent of the buttons
    // above.
    block->addWidget(new PageAllRow(
        [pc] { pc->act({PageSceneAction::like, PageSceneAction::subscribe, PageSceneAction::comment}); }, content_));
    column->addLayout(block);
  }
  body_->addWidget(content_);
}

// Searches the current content only, so cells waiting for deletion are not returned.
QList<PagePlatformCell*> PageSection::cells() const {
  return content_ ? content_->findChildren<PagePlatformCell*>() : QList<PagePlatformCell*>{};
}

QList<PageActionCell*> PageSection::actionCells() const {
  return content_ ? content_->findChildren<PageActionCell*>() : QList<PageActionCell*>{};
}

// Null while no page is open.
PageAllRow* PageSection::allRow() const { return content_ ? content_->findChild<PageAllRow*>() : nullptr; }

// Finds the hint by the object name given in rebuild; the two strings must stay the same.
bool PageSection::showsStoreHint() const {
  return content_ && content_->findChild<QLabel*>(QStringLiteral("pageStoreHint"));
}

void PageSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Sections can be shown many times; the flag spares fetching the options again, and the call
  // below tests it once more for direct callers.
  if (!pageDirectivesRan) applySnapshotDirectives(pc_, uiSnapshotOptions());
}

bool PageSection::directivesApplied() { return pageDirectivesRan; }

void PageSection::applySnapshotDirectives(PageCenter& pc, const QHash<QString, QString>& directives) {
  if (pageDirectivesRan) return;
  // Set before the directives are looked at, so a run without any also counts and a later call
  // does nothing.
  pageDirectivesRan = true;
  PageCenter* center = &pc;
  if (const auto it = directives.find(QStringLiteral("page")); it != directives.end()) {
    const QString v = it.value();
    // The center is the timer's context, so nothing fires after it is destroyed. The page is
    // looked up when the timer fires, by source or id, first match first; with no match the
    // current page is opened.
    QTimer::singleShot(4000, center, [center, v] {
      std::optional<PageItem> page;
      for (const PageItem& p : center->pages())
        if (p.source == v || p.id == v) {
          page = p;
          break;
        }
      if (!page) page = center->currentPage();
      if (page) center->open(*page);
    });
  }
  // Runs two seconds after the page directive's timer. "all" gives the three actions in order, a
  // known name gives that one, and another value leaves the list empty.
  if (const auto it = directives.find(QStringLiteral("pagedo")); it != directives.end()) {
    std::vector<PageSceneAction> list;
    if (it.value() == QLatin1String("all"))
      list = {PageSceneAction::like, PageSceneAction::subscribe, PageSceneAction::comment};
    else if (const auto action = pageSceneAction(it.value()))
      list = {*action};
    QTimer::singleShot(6000, center, [center, list] { center->act(list); });
  }
}

}  // namespace pellavo
