/*
 * Keeps one card per camera of the switcher's list and lays the cards out by hand in a scrolling
 * grid. A list signal runs rebuild(), which matches cards to cameras by id and asks for a layout;
 * relayout() then sets each position and the grid's size. The open guide is held as a camera id in
 * guide_, not as a card, so at most one card has its guide open. Showing and hiding the page is
 * reported to the camera list.
 */
#include "sources/cameras/page/CamerasView.h"

#include "platform/gfx/UiFont.h"
#include "sources/cameras/page/AddCameraTile.h"
#include "sources/cameras/page/CameraOperations.h"
#include "studio/widgets/CameraSwitch.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace pellavo {

namespace {
constexpr int kSide = 18, kTop = 16, kBottom = 20, kStackGap = 14, kHintWidth = 640;
}  // namespace

CamerasView::CamerasView(Switcher& sw, CameraPageServices hooks, QWidget* parent)
    : QScrollArea(parent), sw_(sw), hooks_(std::move(hooks)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With both bars off no bar takes width from the viewport, so the grid's height can't change the
  // column count.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // relayout() gives the grid its size itself; the scroll area must not stretch it.
  setWidgetResizable(false);
  grid_ = new QWidget;
  grid_->setAutoFillBackground(false);
  setWidget(grid_);
  viewport()->setAutoFillBackground(false);

  hint_ = new QLabel(localized("Bu bilgisayarın kamerası ve takılan web kameraları kendiliğinden listelenir. GoPro, DJI, "
                               "Insta360 ve Sony kameraları \"Kamera Ekle\" ile eklenir."),
                     grid_);
  hint_->setWordWrap(true);
  hint_->setFont(gfx::uiFont(11.5));

  // Owned by the section header once it takes it; until then by this page.
  switch_ = new CameraSwitch;
  switch_->setCamerasOff(sw_.cameraList().camerasOff());
  connect(switch_, &CameraSwitch::camerasOffRequested, &sw_, [this](bool off) { sw_.cameraList().setCamerasOff(off); });

  // The list's signals come for many changes, so subtitleChanged goes out only when the words
  // really differ from the last ones.
  auto changed = [this] {
    rebuild();
    const QString now = subtitle();
    if (now != lastSubtitle_) {
      lastSubtitle_ = now;
      emit subtitleChanged();
    }
  };
  connect(&sw_.cameraList(), &CameraList::camerasChanged, this, changed);
  connect(&sw_.cameraList(), &CameraList::addedCamerasChanged, this, changed);
  connect(&sw_.cameraList(), &CameraList::camerasOffChanged, this, [this, changed] {
    // The header switch follows the list, so it is also right when something else turned the
    // cameras off.
    switch_->setCamerasOff(sw_.cameraList().camerasOff());
    changed();
  });
  lastSubtitle_ = subtitle();
  rebuild();
}

QString CamerasView::title() const { return localized("Kameralar"); }
QString CamerasView::subtitle() const { return cameras::pageSubtitle(sw_); }
QWidget* CamerasView::headerTrailing() const { return switch_; }

// n cells need n * kMinCell plus n - 1 gaps, so one gap is added to the usable width before
// dividing. A width of 500 gives (500 - 36 + 14) / 230 = 2 columns; a page too narrow for one cell
// still gets one.
int CamerasView::columns(int width) {
  return std::max(1, (width - 2 * kSide + kColumnGap) / (kMinCell + kColumnGap));
}

CameraCard* CamerasView::card(const QString& id) const {
  for (CameraCard* c : cards_)
    if (c->camera().id == id) return c;
  return nullptr;
}

// isHidden() tells whether the tile itself was hidden; isVisible() would also be false while the
// page is not on screen.
AddCameraTile* CamerasView::tile() const { return tile_ && !tile_->isHidden() ? tile_ : nullptr; }

// Asking for the open guide closes it; asking for another moves it there, as each card compares
// its own id with guide_.
void CamerasView::toggleGuide(const QString& id) {
  if (guide_ == id)
    guide_.reset();
  else
    guide_ = id;
  for (CameraCard* c : cards_) c->setGuideOpen(guide_ == c->camera().id);
  scheduleLayout();
}

// Works before the camera has a card too: the id is kept, and rebuild() opens the guide when it
// makes the card.
void CamerasView::openGuide(const QString& id) {
  guide_ = id;
  for (CameraCard* c : cards_) c->setGuideOpen(guide_ == c->camera().id);
  scheduleLayout();
}

void CamerasView::rebuild() {
  // Cards are kept by id, so a card keeps its hover and menus while its camera changes.
  std::vector<CameraCard*> next;
  for (const CameraInfo& cam : sw_.cameraList().cameras()) {
    // Entries already taken are null, hence the check of c before its camera is read.
    auto found = std::find_if(cards_.begin(), cards_.end(), [&](CameraCard* c) { return c && c->camera().id == cam.id; });
    CameraCard* c = nullptr;
    if (found != cards_.end()) {
      c = *found;
      *found = nullptr;
      c->setCamera(cam);
    } else {
      c = new CameraCard(sw_, cam, hooks_, grid_);
      connect(c, &CameraCard::toggleGuideRequested, this, &CamerasView::toggleGuide);
      // A child added to a parent already on screen stays hidden until it is shown.
      c->show();
    }
    c->setGuideOpen(guide_ == cam.id);
    next.push_back(c);
  }
  for (CameraCard* gone : cards_)
    if (gone) {
      gone->hide();
      // Deleted later because the removal may come from the card's own menu, whose code is then
      // still running.
      gone->deleteLater();
    }
  cards_ = std::move(next);

  const QStringList kinds = CameraList::addableCameras();
  // The tile is offered while at least one addable kind is not in the added cameras.
  const bool addable =
      std::any_of(kinds.begin(), kinds.end(), [&](const QString& id) { return !sw_.cameraList().addedCameras().contains(id); });
  if (!tile_) {
    tile_ = new AddCameraTile(sw_, grid_);
    connect(tile_, &AddCameraTile::added, this, &CamerasView::openGuide);
  }
  tile_->setVisible(addable);
  scheduleLayout();
}

void CamerasView::scheduleLayout() {
  // Several changes in one turn of the event loop share a single layout.
  if (layoutPending_) return;
  layoutPending_ = true;
  QTimer::singleShot(0, this, [this] { relayout(); });
}

void CamerasView::relayout() {
  layoutPending_ = false;
  const int width = viewport()->width();
  const int cols = columns(width);
  const int usable = width - 2 * kSide;
  // At width 500 with two columns a cell is (464 - 14) / 2 = 225 wide. At 700 there are still two
  // and 325 is cut to kMaxCell; the lower bound of 1 keeps a very narrow page from a negative
  // width.
  const int cell = std::clamp((usable - (cols - 1) * kColumnGap) / cols, 1, kMaxCell);
  std::vector<QWidget*> items(cards_.begin(), cards_.end());
  if (tile_ && !tile_->isHidden()) items.push_back(tile_);
  int y = kTop;
  for (size_t row = 0; row < items.size(); row += size_t(cols)) {
    // The row's height must be known before placing, since the tile stretches to it.
    int rowHeight = 0;
    for (size_t i = row; i < std::min(items.size(), row + size_t(cols)); ++i)
      rowHeight = std::max(rowHeight, items[i]->heightForWidth(cell));
    for (size_t i = row; i < std::min(items.size(), row + size_t(cols)); ++i) {
      const int x = kSide + int(i - row) * (cell + kColumnGap);
      // The tile fills its row's height; a card keeps its own.
      const int h = items[i] == tile_ ? rowHeight : items[i]->heightForWidth(cell);
      items[i]->setGeometry(x, y, cell, h);
    }
    y += rowHeight + kRowGap;
  }
  // The last row has already added kRowGap; this swaps it for kStackGap, so the hint sits 14 below
  // the cards, not 16.
  if (!items.empty()) y += kStackGap - kRowGap;
  const Appearance a = appearanceOf(this);
  // Set again on each layout, so the colour is taken from the current appearance.
  hint_->setStyleSheet(QStringLiteral("color: %1").arg(Palette::secondary(a).name(QColor::HexArgb)));
  const int hintWidth = std::min(kHintWidth, std::max(1, usable));
  hint_->setGeometry(kSide, y, hintWidth, hint_->heightForWidth(hintWidth));
  y += hint_->height() + kBottom;
  grid_->setFixedSize(std::max(1, width), y);
}

CamerasView::~CamerasView() {
  // A switch taken by the header belongs to that parent, and one already destroyed leaves the
  // QPointer null; only a switch never handed over is deleted here.
  if (switch_ && !switch_->parent()) delete switch_.data();
}

void CamerasView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  sw_.cameraList().setCamerasPageVisible(true);
  relayout();
}

void CamerasView::hideEvent(QHideEvent* event) {
  QScrollArea::hideEvent(event);
  sw_.cameraList().setCamerasPageVisible(false);
}

void CamerasView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

}  // namespace pellavo
