#include "sources/screen/picker/ScreenPickerView.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedTabs.h"
#include "studio/widgets/SpinRing.h"
#include "support/Localized.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstring>

namespace pellavo::screen {

namespace {

constexpr int kMargin = 24;
constexpr int kHeader = 26;
constexpr int kMinColumn = 210;
constexpr int kGap = 14;
constexpr int kInset = 4;
constexpr int kThumbWindows = 40;

QStringList tabTitles() { return {localized("Ekranlar"), localized("Uygulamalar"), localized("Pencereler")}; }

QImage toImage(const PixelBufferRef& frame) {
  if (!frame) return {};
  return QImage(frame->row(0), frame->width(), frame->height(), frame->bytesPerRow(0), QImage::Format_RGB32).copy();
}

// A thumbnail's plan: the display or window fitted into 480 × 300 pixels.
CapturePlan thumbPlan(QSizeF size, std::optional<uint32_t> display, std::optional<uint32_t> window) {
  QSize fitted = size.toSize().scaled(480, 300, Qt::KeepAspectRatio);
  CapturePlan plan;
  plan.size = fitted.expandedTo(QSize(2, 2));
  plan.displayID = display;
  plan.windowID = window;
  return plan;
}

class CloseButton final : public QAbstractButton {
 public:
  explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(localized("Kapat"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, (isDown() ? 0.14 : 0.08) / 0.85));
    p.drawEllipse(QRectF(rect()));
    gfx::drawSymbol(p, QRectF(8, 8, 10, 10), gfx::symbol("xmark"), Palette::secondary(a), gfx::UiWeight::bold);
  }
};

// The refusal: the shield, the message, centred.
class RefusedView final : public QWidget {
 public:
  explicit RefusedView(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QString message = localized(
        "Ekran paylaşımına izin verilmedi. Masaüstünün paylaşım penceresinde izin ver ve yeniden dene.");
    const QFont font = gfx::uiFont(12.5);
    const QRectF text = QFontMetricsF(font).boundingRect(QRectF(0, 0, 460, 1000), Qt::AlignHCenter | Qt::TextWordWrap,
                                                         message);
    const double total = 40 + 12 + text.height();
    const double top = (height() - total) / 2;
    gfx::drawSymbol(p, QRectF((width() - 40) / 2.0, top, 40, 40), gfx::symbol("lock.shield.fill"),
                    Palette::warning.in(a));
    p.setFont(font);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF((width() - 460) / 2.0, top + 52, 460, text.height() + 2), Qt::AlignHCenter | Qt::TextWordWrap,
               message);
  }
};

}  // namespace

ScreenPickCard::ScreenPickCard(PickItem item, QWidget* parent) : QAbstractButton(parent), item_(std::move(item)) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(item_.title);
  setAttribute(Qt::WA_Hover);
}

void ScreenPickCard::setThumb(const QImage& thumb) {
  thumb_ = thumb;
  update();
}

void ScreenPickCard::setIcon(const QImage& icon) {
  icon_ = icon;
  update();
}

void ScreenPickCard::setHovered(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  update();
}

int ScreenPickCard::heightForWidth(int width) const {
  const double tile = (width - 20) / 1.6;
  return int(std::ceil(10 + tile + 8 + 32 + 10));
}

void ScreenPickCard::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setHovered(true);
}

void ScreenPickCard::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovered(false);
}

void ScreenPickCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Appearance a = appearanceOf(this);
  QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  // Under the pointer the card grows a little; pressed it shrinks.
  const double scale = isDown() ? 0.95 : hover_ ? 1.018 : 1.0;
  p.translate(box.center());
  p.scale(scale, scale);
  p.translate(-box.center());

  look::fillRounded(p, box, 13, hover_ ? Palette::elevatedActive.in(a) : Palette::raised.in(a));
  if (hover_) {
    look::strokeInside(p, box, 13, Palette::ink.in(a, 0.45), 1);
  } else {
    QLinearGradient border(box.topLeft(), box.bottomLeft());
    border.setColorAt(0, Palette::primary(a, 0.12 / 0.85));
    border.setColorAt(1, Palette::primary(a, 0.08 / 0.85));
    look::strokeInside(p, box, 13, border, 1);
  }

  const QRectF content = box.adjusted(10, 10, -10, -10);
  const QRectF tile(content.left(), content.top(), content.width(), content.width() / 1.6);
  look::fillRounded(p, tile, 9, QColor::fromRgbF(0.09f, 0.09f, 0.09f));
  if (!thumb_.isNull()) {
    const QRectF room = tile.adjusted(5, 5, -5, -5);
    QSizeF fitted = QSizeF(thumb_.size()).scaled(room.size(), Qt::KeepAspectRatio);
    const QRectF at(room.center().x() - fitted.width() / 2, room.center().y() - fitted.height() / 2, fitted.width(),
                    fitted.height());
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(at, 4, 4);
    p.setClipPath(clip);
    p.drawImage(at, thumb_);
    p.restore();
  } else if (!icon_.isNull()) {
    p.drawImage(QRectF(tile.center().x() - 26, tile.center().y() - 26, 52, 52), icon_);
  } else {
    gfx::drawSymbol(p, QRectF(tile.center().x() - 16, tile.center().y() - 16, 32, 32), gfx::symbol("macwindow"),
                    QColor(255, 255, 255, 140));
  }
  if (hover_)
    look::strokeInside(p, tile, 9, Palette::ink.in(a), 1.8);
  else
    look::strokeInside(p, tile, 9, Palette::primary(a, 0.08 / 0.85), 1);

  double x = content.left();
  const double captionTop = tile.bottom() + 8;
  if (!icon_.isNull()) {
    p.drawImage(QRectF(x, captionTop + 7, 18, 18), icon_);
    x += 18 + 7;
  }
  const QFont titleFont = gfx::uiFont(12, gfx::UiWeight::semibold);
  const QFont subFont = gfx::uiFont(10.5);
  const double room = content.right() - x;
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(x, captionTop, room, 17), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(item_.title, Qt::ElideRight, room));
  p.setFont(subFont);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(x, captionTop + 18, room, 14), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(subFont).elidedText(item_.sub, Qt::ElideRight, room));
}

ScreenPickerView::ScreenPickerView(Services services, OnPick onPick, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      onPick_(std::move(onPick)),
      closed_(std::make_shared<std::atomic<bool>>(false)) {
  setObjectName(QStringLiteral("screenPicker"));
  setWindowTitle(localized("Paylaşılacak Kaynağı Seçin"));
  setFixedSize(780, 560);
  setModal(true);

  tabs_ = new SegmentedTabs(tabTitles(), tabTitles()[0], [this](const QString& title) {
    setTab(int(tabTitles().indexOf(title)));
  }, this);
  tabs_->setFixedWidth(290);
  auto* close = new CloseButton(this);
  connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
  const int tabsHeight = tabs_->sizeHint().height();
  tabs_->setGeometry(width() - kMargin - 26 - 12 - 290, kMargin + (kHeader - tabsHeight) / 2, 290, tabsHeight);
  close->move(width() - kMargin - 26, kMargin);

  body_ = new QStackedWidget(this);
  body_->setGeometry(kMargin, kMargin + kHeader + 16, width() - 2 * kMargin, height() - 2 * kMargin - kHeader - 16);
  auto* loading = new QWidget(body_);
  auto* spinLayout = new QVBoxLayout(loading);
  spinLayout->addWidget(new SpinRing(Palette::ink, loading), 0, Qt::AlignCenter);
  body_->addWidget(loading);
  body_->addWidget(new RefusedView(body_));
  scroll_ = new QScrollArea(body_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(false);
  // The sheet's own background shows through the grid.
  QPalette clear = scroll_->palette();
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  scroll_->setPalette(clear);
  scroll_->viewport()->setPalette(clear);
  scroll_->viewport()->setAutoFillBackground(false);
  grid_ = new QWidget;
  grid_->setPalette(clear);
  grid_->setAutoFillBackground(false);
  scroll_->setWidget(grid_);
  scroll_->viewport()->installEventFilter(this);
  body_->addWidget(scroll_);
  body_->setCurrentIndex(0);

  work_ = std::make_unique<SerialQueue>("screen-picker");
  load();
}

ScreenPickerView::~ScreenPickerView() {
  // Thumbnails still queued are not taken any more.
  closed_->store(true);
  work_.reset();
}

void ScreenPickerView::load() {
  if (services_.choose) {
    showDesktopChoice();
    return;
  }
  std::shared_ptr<ScreenCapture> capture = services_.capture;
  if (!capture) {
    showFailure();
    return;
  }
  QPointer<ScreenPickerView> self(this);
  const bool includeSelf = (services_.includeSelf && services_.includeSelf());
  const QString own = services_.ownBundleID;
  std::shared_ptr<std::atomic<bool>> closed = closed_;
  work_->async([self, capture, includeSelf, own, closed] {
    std::optional<ShareableContent> content = capture->content();
    onMain([self, content] {
      if (!self) return;
      if (content) self->showContent(*content);
      else self->showFailure();
    });
    if (!content) return;
    // Icons first (small), then the thumbnails one after another.
    for (const ContentWindow& w : listedWindows(*content, true, own)) {
      if (closed->load()) return;
      QImage icon = capture->icon(w.id);
      if (icon.isNull()) continue;
      const uint32_t id = w.id;
      onMain([self, id, icon] {
        if (!self) return;
        self->icons_.insert(id, icon);
        for (ScreenPickCard* card : self->cards_)
          if (card->item().iconWindow == id) card->setIcon(icon);
      });
    }
    for (const ContentDisplay& d : content->displays) {
      if (closed->load()) return;
      QImage image = toImage(capture->grab(thumbPlan(d.frame.size(), d.id, std::nullopt), false));
      if (image.isNull()) continue;
      const QString key = QStringLiteral("d%1").arg(d.id);
      onMain([self, key, image] {
        if (self) self->setThumb(key, image);
      });
    }
    const std::vector<ContentWindow> windows = listedWindows(*content, includeSelf, own);
    for (size_t i = 0; i < windows.size() && i < size_t(kThumbWindows); ++i) {
      if (closed->load()) return;
      const ContentWindow& w = windows[i];
      QImage image = toImage(capture->grab(thumbPlan(w.frame.size(), std::nullopt, w.id), false));
      if (image.isNull()) continue;
      const QString key = QStringLiteral("w%1").arg(w.id);
      onMain([self, key, image] {
        if (self) self->setThumb(key, image);
      });
    }
    onMain([self] {
      if (self) self->thumbsDone_ = true;
    });
  });
}

void ScreenPickerView::showDesktopChoice() {
  state_ = State::ready;
  tabs_->hide();
  body_->setCurrentWidget(scroll_);
  PickItem item;
  item.title = localized("Ekran veya pencere seç…");
  auto* card = new ScreenPickCard(item, grid_);
  connect(card, &QAbstractButton::clicked, this, &ScreenPickerView::chooseOnDesktop);
  card->show();
  cards_.push_back(card);
  layoutGrid();
}

void ScreenPickerView::chooseOnDesktop() {
  if (picked_ || !services_.choose) return;
  picked_ = true;
  // The desktop's dialog is up; the sheet waits for its answer.
  state_ = State::loading;
  body_->setCurrentIndex(0);
  QPointer<ScreenPickerView> self(this);
  services_.choose([self](std::optional<ScreenSource> source, const QString&) {
    if (!self) return false;
    if (!source) {
      // Refused in the desktop's dialog: the sheet says so; opening it again asks again.
      self->showFailure();
      return false;
    }
    if (self->onPick_) self->onPick_(*source);
    self->accept();
    return true;
  });
}

void ScreenPickerView::showContent(const ShareableContent& content) {
  content_ = content;
  state_ = State::ready;
  body_->setCurrentWidget(scroll_);
  rebuildGrid();
}

void ScreenPickerView::showFailure() {
  content_.reset();
  state_ = State::failed;
  body_->setCurrentIndex(1);
}

void ScreenPickerView::setThumb(const QString& key, const QImage& image) {
  thumbs_.insert(key, image);
  for (ScreenPickCard* card : cards_)
    if (card->item().thumbKey == key) card->setThumb(image);
}

void ScreenPickerView::setTab(int tab) {
  if (tab < 0 || tab > 2 || tab == tab_) return;
  tab_ = tab;
  tabs_->setSelected(tabTitles()[tab]);
  rebuildGrid();
}

void ScreenPickerView::refreshLists() { rebuildGrid(); }

std::vector<ScreenPickCard*> ScreenPickerView::cards() const { return cards_; }

void ScreenPickerView::rebuildGrid() {
  if (services_.choose) return;
  for (ScreenPickCard* card : cards_) card->deleteLater();
  cards_.clear();
  if (!content_) return;
  for (const PickItem& item :
       pickItems(PickItem::Tab(tab_), *content_, (services_.includeSelf && services_.includeSelf()), services_.ownBundleID)) {
    auto* card = new ScreenPickCard(item, grid_);
    if (!item.thumbKey.isEmpty() && thumbs_.contains(item.thumbKey)) card->setThumb(thumbs_.value(item.thumbKey));
    if (item.iconWindow && icons_.contains(*item.iconWindow)) card->setIcon(icons_.value(*item.iconWindow));
    connect(card, &QAbstractButton::clicked, this, [this, item] { pick(item); });
    card->show();
    cards_.push_back(card);
  }
  scroll_->verticalScrollBar()->setValue(0);
  layoutGrid();
}

void ScreenPickerView::layoutGrid() {
  const int width = scroll_->viewport()->width();
  const int room = width - 2 * kInset;
  const int columns = std::max(1, (room + kGap) / (kMinColumn + kGap));
  const int cardWidth = (room - kGap * (columns - 1)) / columns;
  const int cardHeight = cards_.empty() ? 0 : cards_.front()->heightForWidth(cardWidth);
  for (size_t i = 0; i < cards_.size(); ++i) {
    const int row = int(i) / columns;
    const int column = int(i) % columns;
    cards_[i]->setGeometry(kInset + column * (cardWidth + kGap), kInset + row * (cardHeight + kGap), cardWidth,
                           cardHeight);
  }
  const int rows = (int(cards_.size()) + columns - 1) / columns;
  grid_->resize(width, std::max(0, 2 * kInset + rows * cardHeight + std::max(0, rows - 1) * kGap));
}

bool ScreenPickerView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutGrid();
  return QDialog::eventFilter(watched, event);
}

void ScreenPickerView::pick(const PickItem& item) {
  if (picked_ || !content_) return;
  picked_ = true;
  const ScreenSource source = pickedSource(item, *content_);
  if (onPick_) onPick_(source);
  accept();
}

void ScreenPickerView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ScreenPickerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::window.in(a));
  gfx::drawSymbol(p, QRectF(kMargin, kMargin + (kHeader - 18) / 2.0, 18, 18), gfx::symbol("macwindow.on.rectangle"),
                  Palette::ink.in(a), gfx::UiWeight::semibold);
  p.setFont(gfx::uiFont(17, gfx::UiWeight::bold));
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(kMargin + 26, kMargin, 360, kHeader), Qt::AlignLeft | Qt::AlignVCenter,
             localized("Paylaşılacak Kaynağı Seçin"));
}

}  // namespace pellavo::screen
