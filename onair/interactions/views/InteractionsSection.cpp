/*
 * Shows the library's items as cells and the centre's runs as rows, and turns clicks into calls on
 * the centre. A click starts, ends or restarts a run there; the centre's runsChanged signal then
 * leads back to rebuild(), which retires the whole content widget and makes a new one. Between
 * rebuilds a row listens to its own run and refreshes its height, buttons and painting. Cells and
 * rows are therefore short-lived, and a retired one may still be finishing the click that replaced
 * it.
 */
#include "onair/interactions/views/InteractionsSection.h"

#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "kits/interactions/InteractionLibrary.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelGear.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/TintLabel.h"
#include "studio/sidepanel/PanelCellBackground.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo::interaction {

namespace {

// Shared by the height calculation, the button placement and the painting of a row; the three
// agree only as long as they use the same values.
constexpr double kRowPadding = 10;
constexpr double kRowGap = 6;

QColor errorOrange() { return QColor::fromRgbF(1.0f, 0.584f, 0.0f); }

// Cells hold no run pointer and search by item id each time they need one, so a cell cannot be
// left pointing at a run that has ended. The first match wins, and null means the item is idle.
InteractionRun* runningRunOf(InteractionCenter& ic, const QString& itemID) {
  for (InteractionRun* run : ic.runs())
    if (run->item.id == itemID) return run;
  return nullptr;
}

// Wraps `text` into lines of `width` in `font`, at most `limit` lines.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int limit) {
  QStringList lines;
  QTextLayout layout(text, font);
  layout.beginLayout();
  // Stopping at the limit drops the remaining text without an ellipsis.
  while (lines.size() < limit) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // A line has no length until it is given a width, so this comes before the text is cut out.
    // The floor of 1 covers a row narrower than its paddings: a width of 15 would leave -5.
    line.setLineWidth(std::max(1.0, width));
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

}  // namespace

bool interactionChatAllowed(const Defaults* defaults, const QString& itemID) {
  return defaults && readSetting(*defaults, keys::interactionChat.at(itemID));
}

InteractionCell::InteractionCell(InteractionItem item, InteractionCenter& ic, QWidget* parent)
    : PressButton(0.96, parent), item_(std::move(item)), ic_(ic) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(64);
  // Read from the member, because the `item` argument has already been moved from.
  setAccessibleName(item_.title);
  connect(this, &QAbstractButton::clicked, this, &InteractionCell::press);
}

InteractionRun* InteractionCell::run() const { return runningRunOf(ic_, item_.id); }

// A running cell keeps its name: the lit cell and the run's row below say that it runs, and how.
QString InteractionCell::caption() const { return item_.title; }

void InteractionCell::press() {
  // The state is looked up at the moment of the click, so the same cell toggles. Ending or
  // starting a run can rebuild the section before the call returns; this cell survives that
  // because its deletion is deferred.
  if (InteractionRun* r = run()) {
    ic_.end(r);
    return;
  }
  // The chat permission is read at each start, so a changed setting counts from the next run on
  // and leaves a running one as it is.
  ic_.start(item_, std::nullopt, false, interactionChatAllowed(ic_.defaults(), item_.id), true);
}

void InteractionCell::paintEvent(QPaintEvent* event) {
  const InteractionRun* r = run();
  const bool on = r != nullptr;
  // The tooltip depends on the run, which the cell does not store, so it is refreshed with every
  // paint. Run changes trigger a repaint, which keeps the two in step.
  setToolTip(!r             ? item_.note
             : r->simulated ? localized("%@ sahte sohbetle deneniyor. Bitirmek için tıkla.", item_.title)
                            : localized("%@ yayında. Bitirmek için tıkla.", item_.title));
  {
    // The inner scope ends this painter before the base class paints, since Qt allows only one
    // active painter on a widget at a time. The background has to come first or it would cover the
    // label.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintPanelCell(p, QRectF(rect()), hovered(), on, appearanceOf(this));
  }
  PressButton::paintEvent(event);
}

void InteractionCell::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const bool on = run() != nullptr;
  const QColor color = on ? Palette::inkInverse.in(a) : Palette::primary(a);
  const QFont font = gfx::uiFont(11, gfx::UiWeight::medium);
  const double textH = QFontMetricsF(font).height();
  // Centres the symbol (20), the gap (6) and the text as one block. In a box 64 high with text 14
  // high the block is 40, so the symbol starts at 12 and the text at 38, which is the top + 26
  // used below.
  const double top = box.center().y() - (20 + 6 + textH) / 2;
  const double side = 20;
  const QRectF symbolBox(box.center().x() - side / 2, top, side, side);
  // A kit may name a symbol this build does not draw: the interactions' own stands in.
  if (!gfx::drawSymbol(p, symbolBox, item_.symbol, color, gfx::UiWeight::medium))
    gfx::drawSymbol(p, symbolBox, gfx::symbol("bubble.left.and.text.bubble.right.fill"), color, gfx::UiWeight::medium);
  p.setFont(font);
  p.setPen(color);
  const QRectF textBox(box.left() + 6, top + 26, box.width() - 12, textH);
  p.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter,
             QFontMetricsF(font).elidedText(caption(), Qt::ElideRight, textBox.width()));
}

InteractionRunButton::InteractionRunButton(QString symbol, QString title, QWidget* parent)
    : PressButton(0.96, parent), symbol_(std::move(symbol)), title_(std::move(title)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(44);
  setToolTip(title_);
  setAccessibleName(title_);
}

void InteractionRunButton::paintEvent(QPaintEvent* event) {
  {
    // As in the cell, this painter must be closed before the base class paints over the
    // background. The button passes false for the lit state, so it keeps the plain look while its
    // run is going.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintPanelCell(p, QRectF(rect()), hovered(), false, appearanceOf(this));
  }
  PressButton::paintEvent(event);
}

void InteractionRunButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const QColor color = Palette::primary(a);
  QFont font = gfx::uiFont(10, gfx::UiWeight::medium);
  // The title shrinks to three quarters before it is cut.
  const double room = box.width() - 8;
  const double natural = QFontMetricsF(font).horizontalAdvance(title_);
  // The size falls in proportion to the lack of room: with 52 available and a title 60 wide it
  // becomes about 8.7. A title 100 wide would need 5.2, so it stops at 7.5 and the rest is elided
  // when drawn.
  if (natural > room) font = gfx::uiFont(std::max(7.5, 10 * room / natural), gfx::UiWeight::medium);
  const double textH = QFontMetricsF(font).height();
  const double top = box.center().y() - (15 + 4 + textH) / 2;
  const QRectF symbolBox(box.center().x() - 7.5, top, 15, 15);
  if (!gfx::drawSymbol(p, symbolBox, symbol_, color, gfx::UiWeight::medium))
    gfx::drawSymbol(p, symbolBox, gfx::symbol("circle"), color, gfx::UiWeight::medium);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QRectF(box.left() + 4, top + 19, room, textH), Qt::AlignHCenter | Qt::AlignVCenter,
             QFontMetricsF(font).elidedText(title_, Qt::ElideRight, room));
}

InteractionRunRow::InteractionRunRow(InteractionRun* run, InteractionCenter& ic, QWidget* parent)
    : QWidget(parent), run_(run), ic_(ic) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // A row without a run gets no buttons and no connections; the painting, layout and error methods
  // check for the same case.
  if (!run) return;
  for (const InteractionAction& action : run->item.actions) {
    auto* b = new InteractionRunButton(action.symbol, action.title, this);
    // The id is copied into the lambda because the connection outlives the loop's reference to the
    // action.
    connect(b, &QAbstractButton::clicked, this, [this, id = action.id] { sendAction(id); });
    buttons_ << b;
  }
  auto* again = new InteractionRunButton(gfx::symbol("arrow.counterclockwise"), localized("Baştan"), this);
  connect(again, &QAbstractButton::clicked, this, [this] {
    // run_ is a QPointer and turns null when the run is destroyed, so a late click on a row that
    // is waiting for deletion does nothing.
    if (run_) ic_.restart(run_);
  });
  auto* end = new InteractionRunButton(gfx::symbol("xmark"), localized("Bitir"), this);
  connect(end, &QAbstractButton::clicked, this, [this] {
    if (run_) ic_.end(run_);
  });
  // The order matters to callers of buttons(): the item's actions first, then restart, then end.
  buttons_ << again << end;
  // An error adds lines to the row, so the parent layout is asked for a new height. The buttons
  // are also placed at once, for the case where the size stays the same and no resize event
  // follows, and the repaint picks up the count, dot and error text.
  connect(run, &InteractionRun::changed, this, [this] {
    updateGeometry();
    layoutButtons();
    update();
  });
}

QList<InteractionRunButton*> InteractionRunRow::buttons() const { return buttons_; }

void InteractionRunRow::sendAction(const QString& actionID) {
  if (!run_) return;
  const QVariantList args{actionID};
  run_->engine().recordInput(QStringLiteral("action"), args);
  run_->engine().callScript(QStringLiteral("action"), args);
}

QStringList InteractionRunRow::errorLines() const {
  if (!run_ || !run_->error()) return {};
  return wrappedLines(*run_->error(), gfx::uiFont(10.5), width() - 2 * kRowPadding, 3);
}

// Measures for a width the layout is trying out, while errorLines() wraps for the width the row
// has now. Font, padding and the limit of three must match there, or the drawn error would not fit
// the space reserved for it.
int InteractionRunRow::errorHeight(int w) const {
  if (!run_ || !run_->error()) return 0;
  const QFont font = gfx::uiFont(10.5);
  const int lines = int(wrappedLines(*run_->error(), font, w - 2 * kRowPadding, 3).size());
  // Rounded up so that a fractional line spacing does not clip the last line: three lines of 13.4
  // are 40.2 and reserve 41.
  return int(std::ceil(lines * QFontMetricsF(font).lineSpacing()));
}

int InteractionRunRow::heightForWidth(int w) const {
  const int title = 18;
  const int err = errorHeight(w);
  // Without an error this is 20 + 18 + 6 + 44 = 88. An error 41 high adds itself and one more gap,
  // giving 135.
  return int(2 * kRowPadding) + title + (err ? int(kRowGap) + err : 0) + int(kRowGap) + 44;
}

// The floor of 240 keeps a row that has not been laid out yet from reporting the height of text
// wrapped into a sliver.
QSize InteractionRunRow::sizeHint() const { return {240, heightForWidth(std::max(width(), 240))}; }

void InteractionRunRow::resizeEvent(QResizeEvent*) { layoutButtons(); }

void InteractionRunRow::layoutButtons() {
  // Also keeps the division by the number of buttons below away from zero.
  if (buttons_.isEmpty()) return;
  const double room = width() - 2 * kRowPadding;
  const int n = int(buttons_.size());
  // Equal widths after taking out the gaps. A row 260 wide with three buttons has 240 of room, so
  // each gets (240 - 12) / 3 = 76 and they start at 10, 92 and 174.
  const double w = (room - kRowGap * (n - 1)) / n;
  // Measured from the bottom edge, so error lines can grow between the title and the buttons
  // without moving the latter against the edge.
  const int y = height() - int(kRowPadding) - 44;
  for (int i = 0; i < n; ++i)
    buttons_[i]->setGeometry(int(std::round(kRowPadding + i * (w + kRowGap))), y, int(std::floor(w)), 44);
}

void InteractionRunRow::paintEvent(QPaintEvent*) {
  if (!run_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::primary(a, 0.05 / 0.85));
  p.drawRoundedRect(QRectF(rect()), 9, 9);
  const double top = kRowPadding;
  const double lineH = 18;
  double x = kRowPadding;
  p.setBrush(run_->error() ? errorOrange() : Palette::on());
  p.drawEllipse(QRectF(x, top + lineH / 2 - 3, 6, 6));
  x += 12;
  const QFont countFont = gfx::uiFont(11);
  const QString count = localized("%lld kişi", qlonglong(run_->participants()));
  const double countW = QFontMetricsF(countFont).horizontalAdvance(count);
  const QFont titleFont = gfx::uiFont(12, gfx::UiWeight::semibold);
  const QFont noteFont = gfx::uiFont(10.5);
  const QString note = run_->simulated ? localized("sahte sohbet") : QString();
  // The extra 6 is the gap between title and note, taken out of the title's room here and added to
  // x after the title is drawn.
  const double noteW = note.isEmpty() ? 0 : QFontMetricsF(noteFont).horizontalAdvance(note) + 6;
  // The count and the note keep their full width and the title gives way. At a width of 260 with a
  // count 40 wide and no note, the title gets 260 - 10 - 40 - 4 - 22 = 184.
  const double titleRoom = std::max(10.0, width() - kRowPadding - countW - 4 - noteW - x);
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  const QString title = QFontMetricsF(titleFont).elidedText(run_->item.title, Qt::ElideRight, titleRoom);
  p.drawText(QRectF(x, top, titleRoom, lineH), Qt::AlignLeft | Qt::AlignVCenter, title);
  // Advances by the title as drawn, elided or not, so the note sits right behind a short name
  // instead of at the end of the room.
  x += QFontMetricsF(titleFont).horizontalAdvance(title) + 6;
  if (!note.isEmpty()) {
    p.setFont(noteFont);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(x, top, noteW, lineH), Qt::AlignLeft | Qt::AlignVCenter, note);
  }
  p.setFont(countFont);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(width() - kRowPadding - countW, top, countW, lineH), Qt::AlignRight | Qt::AlignVCenter, count);
  const QStringList lines = errorLines();
  if (!lines.isEmpty()) {
    const QFont font = gfx::uiFont(10.5);
    const double spacing = QFontMetricsF(font).lineSpacing();
    p.setFont(font);
    // The error's words are read, so the orange darkens on a light ground
    // until they do; the dot beside the name keeps the signal orange.
    p.setPen(readableOn(errorOrange(), Palette::window.in(a)));
    // Starts one gap below the title line, the same place heightForWidth() reserves for the error.
    double y = top + lineH + kRowGap;
    for (const QString& line : lines) {
      p.drawText(QRectF(kRowPadding, y, width() - 2 * kRowPadding, spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += spacing;
    }
  }
}

InteractionsSection::InteractionsSection(InteractionCenter& ic, MomentCenter* mc, InteractionLibrary& library,
                                         std::function<void()> onConfigure, QWidget* parent)
    : QWidget(parent), ic_(ic), library_(library), onConfigure_(std::move(onConfigure)) {
  setObjectName(QStringLiteral("interactionsSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* gear = new PanelGear(localized("Etkileşimleri ayarla"), this);
  connect(gear, &QAbstractButton::clicked, this, [this] {
    if (onConfigure_) onConfigure_();
  });
  auto* header = new PanelHeader(localized("ETKİLEŞİMLER"), {}, gear, this);
  header->setToolTip(localized("Sohbetle oynanan anket, çekiliş ve oyunlar. İzleyiciler sohbete yazarak katılır; "
                               "sonuç yayında görünür."));
  column->addWidget(header);
  // A layout of its own under the header, so a rebuild swaps only the content and leaves the
  // header and gear in place.
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  column->addLayout(body_);
  connect(&ic, &InteractionCenter::runsChanged, this, &InteractionsSection::rebuild);
  // A new revision also reads the library's items afresh. Without a moment centre only run changes
  // do so.
  if (mc) connect(mc, &MomentCenter::revisionChanged, this, &InteractionsSection::rebuild);
  rebuild();
}

QList<InteractionCell*> InteractionsSection::cells() const {
  // Searches the current content and not the whole section: retired content stays a child of the
  // section until the event loop deletes it, and its cells would be counted twice. The same holds
  // for rows().
  return content_ ? content_->findChildren<InteractionCell*>() : QList<InteractionCell*>{};
}

QList<InteractionRunRow*> InteractionsSection::rows() const {
  return content_ ? content_->findChildren<InteractionRunRow*>() : QList<InteractionRunRow*>{};
}

void InteractionsSection::rebuild() {
  if (content_) {
    // The signal that led here may come from a click on a button inside this content, so deleting
    // it at once would destroy the button in the middle of its own handler. Hiding takes it off
    // the screen and out of the layout until then.
    content_->hide();
    content_->deleteLater();
  }
  // The old hint goes with the old content, and showsHint() only tests this pointer.
  hint_ = nullptr;
  content_ = new QWidget(this);
  auto* stack = new QVBoxLayout(content_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  const std::vector<InteractionItem> items = library_.items();
  // Zero for an empty library; the grid code that divides by it runs only when there are items.
  columns_ = int(std::min<size_t>(items.size(), 3));
  if (!items.empty()) {
    auto* gridBox = new QWidget(content_);
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(10, 0, 10, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    for (size_t i = 0; i < items.size(); ++i) {
      auto* cell = new InteractionCell(items[i], ic_, gridBox);
      connect(&ic_, &InteractionCenter::runsChanged, cell, qOverload<>(&QWidget::update));
      grid->addWidget(cell, int(i) / columns_, int(i) % columns_);
    }
    // Equal stretch keeps all columns the same width, whatever their contents ask for.
    for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
    stack->addWidget(gridBox);
  } else {
    // Its tone is chosen as it is drawn, so it follows the look.
    auto* hint = noteLabel(localized("Anket, çekiliş ve oyunlar mağazada: Mağaza › Etkileşimler'den eklediklerin burada "
                                     "görünür."),
                           11, content_);
    hint->setObjectName(QStringLiteral("interactionStoreHint"));
    hint->setContentsMargins(14, 0, 14, 4);
    stack->addWidget(hint);
    hint_ = hint;
  }
  // Every run gets a row, even one whose item is not in the library.
  for (InteractionRun* run : ic_.runs()) {
    auto* row = new InteractionRunRow(run, ic_, content_);
    auto* wrap = new QVBoxLayout;
    wrap->setContentsMargins(10, 6, 10, 0);
    wrap->addWidget(row);
    stack->addLayout(wrap);
  }
  body_->addWidget(content_);
  // A child created after its parent is on screen starts hidden, so it has to be shown explicitly.
  content_->show();
}

}  // namespace pellavo::interaction
