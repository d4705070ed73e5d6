/*
 * Lays out the stage's cameras, then its scenes, as a scrolling row of cards that ends in a tile
 * leading to the Scenes section. Changes to the lists queue one rebuild, which replaces the whole
 * row, while a program change just calls setLive on the existing cards. Clicks, digit keys and
 * menu entries meet in take, which picks preview or program. The hidden horizontal scroll bar
 * holds the offset: arrows and scrollTo move it, and its signals run updateEdges, which shows or
 * hides the fades and arrows. Renaming happens in an overlay laid over the window.
 */
#include "studio/stage/FilmStrip.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "engine/frames/SourceIds.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/PressButton.h"
#include "studio/navigation/Navigation.h"
#include "studio/stage/FilmCard.h"
#include "studio/stage/PaintedLayer.h"
#include "studio/stage/StageMotion.h"
#include "engine/switcher/Switcher.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// Width in pixels of the fade at either end of the row.
constexpr double kFade = 72;

// The round arrow over an edge of the row.
class StripArrow : public PressButton {
 public:
  StripArrow(QString symbol, QWidget* parent) : PressButton(0.9, parent), symbol_(std::move(symbol)) {
    // The 34 px circle starts 3 px from the top, and its lowest shadow pass ends at 3 + 34 + 4 + 3
    // = 44, inside the 48.
    setFixedSize(44, 48);  // the circle and room for its shadow
    setAccessibleName(symbol_ == QLatin1String("chevron.left") ? localized("Öncekiler") : localized("Sonrakiler"));
  }

  // 0 … 1 while it comes or goes: it fades and grows from 0.8.
  void setPresence(double presence) {
    presence_ = presence;
    update();
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const QRectF circle(box.center().x() - 17, box.top() + 3, 34, 34);
    const double grow = 0.8 + 0.2 * presence_;
    p.setOpacity(presence_);
    // Moving the centre to the origin, scaling and moving back makes the arrow grow about its own
    // centre. At presence 0.5 it is drawn at 0.9 of its size and half opacity.
    p.translate(circle.center());
    p.scale(grow, grow);
    p.translate(-circle.center());
    p.setPen(Qt::NoPen);
    // The three passes carry a fifth of the strength apiece, so a dark look gets 0.1 from each and
    // is darkest where they overlap.
    for (int i = 3; i >= 1; --i) {
      p.setBrush(QColor::fromRgbF(0, 0, 0, (a == Appearance::dark ? 0.5f : 0.16f) / 5));
      p.drawEllipse(circle.translated(0, 4).adjusted(-i, -i, i, i));
    }
    p.setBrush(Palette::elevated.in(a));
    p.drawEllipse(circle);
    p.setPen(QPen(Palette::primary(a, 0.12), 0.75));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(0.375, 0.375, -0.375, -0.375));
    const double side = gfx::symbolBoxForText(12);
    gfx::drawSymbol(p, QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), symbol_,
                    Palette::primary(a, hovered() ? 1.0 : 0.8), gfx::UiWeight::bold);
  }

 private:
  QString symbol_;
  double presence_ = 0;
};

// The dashed tile that ends the row and leads to the Scenes section.
class AllScenesTile : public QAbstractButton {
 public:
  AllScenesTile(int count, double height, QWidget* parent) : QAbstractButton(parent), count_(count), height_(height) {
    setAttribute(Qt::WA_Hover);
    // The same 8 px gap and 16 px title line as a FilmCard, so the tile's label stands level with
    // the card titles.
    setFixedSize(96, static_cast<int>(height_ + 8 + 16));
    setToolTip(localized("Bütün sahneler: düzenle, yenisini ekle, şeritte duracakları seç"));
  }

 protected:
  void enterEvent(QEnterEvent*) override { setHover(true); }
  void leaveEvent(QEvent*) override { setHover(false); }
  void setHover(bool on) {
    stage::animateValue(this, "hover", hover_, on ? 1.0 : 0.0, stage::Spring::snappy, [this](double v) {
      hover_ = v;
      update();
    });
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double h = std::clamp(hover_, 0.0, 1.0);
    // The scale matches an idle or hovered FilmCard, 0.93 to 0.97. It takes the raw spring value,
    // while the colours use the clamped h, since an alpha must stay within 0 to 1.
    const double scale = 0.93 + 0.04 * hover_;
    const QRectF full(0, 0, 96, height_);
    const QSizeF size(full.width() * scale, full.height() * scale);
    const QRectF t(full.center() - QPointF(size.width() / 2, size.height() / 2), size);
    look::fillRounded(p, t, 10, Palette::primary(a, 0.045 + 0.045 * h));
    QPen dash(Palette::primary(a, 0.16 + 0.14 * h), 1);
    // Qt counts dashes in pen widths, so this 1 px pen draws 4 px on and 4 px off.
    dash.setDashPattern({4, 4});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    // A stroke straddles its path. Half a pixel inward with radius 9.5 keeps the 1 px line inside
    // the fill and parallel to its corners of 10.
    p.drawRoundedRect(t.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    const QColor ink = Palette::primary(a, 0.75 + 0.2 * h);
    const double side = gfx::symbolBoxForText(16);
    gfx::drawSymbol(p, QRectF(t.center().x() - side / 2, t.center().y() - side / 2 - 8, side, side),
                    gfx::symbol("square.grid.2x2"), ink, gfx::UiWeight::medium);
    p.setFont(gfx::uiFont(11, gfx::UiWeight::semibold));
    p.setPen(ink);
    gfx::drawDigitText(p, QRectF(t.left(), t.center().y() + side / 2 - 5, t.width(), 16), Qt::AlignCenter,
                       QString::number(count_));
    p.setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
    p.drawText(QRectF(0, height_ + 8, 96, 16), Qt::AlignCenter, localized("Tüm Sahneler"));
  }

 private:
  int count_;
  double height_;
  double hover_ = 0;  // 0 … 1, a spring between
};

// The row's edge fade: the strip's colour from opaque at the edge to none.
void paintFade(QPainter& p, const QRectF& box, const QWidget* widget, bool leading) {
  QColor solid = Palette::stage.in(appearanceOf(widget));
  // The clear end keeps the strip's colour and drops just the alpha, so the hue does not shift
  // along the gradient.
  QColor clear = solid;
  clear.setAlpha(0);
  QLinearGradient g(box.left(), 0, box.right(), 0);
  g.setColorAt(0, leading ? solid : clear);
  g.setColorAt(1, leading ? clear : solid);
  p.fillRect(box, g);
}

}  // namespace

FilmStrip::FilmStrip(Switcher& sw, double cardWidth, double inset, QWidget* parent)
    : QWidget(parent), sw_(sw), cardWidth_(cardWidth), inset_(inset), directives_(uiSnapshotOptions()) {
  setFixedHeight(stripHeight());
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // A bar that is switched off is merely not shown. It still keeps the range and value that
  // metrics, scrollTo and rebuild work with.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row's size is set by placeOverlays, which needs it wider than the viewport when the cards
  // do not fit.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget { background: transparent; }"));
  // These two signals cover both ways an edge can change: the row moves, or the row or strip gets
  // another width.
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateEdges(); });
  connect(scroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateEdges(); });

  // The amounts are read at paint time. updateEdges animates them and asks the layers for an
  // update.
  backFade_ = new PaintedLayer(
      [this](QPainter& p, const QRectF& b) {
        p.setOpacity(backAmount_);
        paintFade(p, b, this, true);
      },
      this);
  forwardFade_ = new PaintedLayer(
      [this](QPainter& p, const QRectF& b) {
        p.setOpacity(forwardAmount_);
        paintFade(p, b, this, false);
      },
      this);
  auto* back = new StripArrow(gfx::symbol("chevron.left"), this);
  auto* forward = new StripArrow(gfx::symbol("chevron.right"), this);
  connect(back, &QAbstractButton::clicked, this, [this] { scroll(-1); });
  connect(forward, &QAbstractButton::clicked, this, [this] { scroll(1); });
  backArrow_ = back;
  forwardArrow_ = forward;
  for (QWidget* w : {backFade_, forwardFade_, backArrow_, forwardArrow_}) w->hide();  // nothing to scroll yet

  // Digits 1–9 of the main row and of the keypad take the first nine cards.
  // A focused text field takes its digits first (it accepts the shortcut override).
  for (int k = 0; k < 9; ++k) {
    // Two sequences for nine digits make 18 shortcuts. With k = 0 the pair is the 1 key of the
    // main row and of the keypad.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_1 + k), QKeySequence(Qt::KeypadModifier | (Qt::Key_1 + k))}) {
      auto* shortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WindowShortcut);
      connect(shortcut, &QShortcut::activated, this, [this, k] {
        // The list is read at the key press and not captured, so a digit follows the current
        // order. With four entries, 5 to 9 do nothing.
        const std::vector<QUuid> ids = cardIDs();
        if (k < static_cast<int>(ids.size())) take(ids[k]);
      });
      keys_.push_back(shortcut);
    }
  }

  // Several changes in one turn of the event loop end in a single rebuild. The zero timer also
  // lets the signal that is being handled return first, which matters because rebuild deletes
  // cards and one of them may be the sender. With this as its context, the timer does not fire
  // into a destroyed strip.
  const auto later = [this] {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
  };
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, later);
  connect(&sw_, &Switcher::stageHiddenChanged, this, later);
  connect(&sw_.cameraList(), &CameraList::camerasChanged, this, later);
  // A take keeps the cards, so the one leaving program and the one coming on
  // can spring between their looks.
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, [this] {
    if (rebuildQueued_) return;  // the new cards are built with it
    const std::optional<QUuid> program = sw_.program().programSceneID();
    // cards_ and cardScenes_ run in parallel and must be filled and cleared together. An empty
    // program matches no card, so they then go idle.
    for (size_t i = 0; i < cards_.size(); ++i) cards_[i]->setLive(program == cardScenes_[i]);
  });
  rebuild();
}

// The overlay is a child of the window and not of the strip, so Qt would not delete it along with
// the strip.
FilmStrip::~FilmStrip() { delete renameOverlay_; }

// For a card width of 160 this is 90 + 44 = 134: the row's top margin of 10, the card's 120 and 4
// to spare.
int FilmStrip::stripHeight() const { return static_cast<int>(std::lround(cardWidth_ * 9 / 16)) + 44; }

std::vector<QUuid> FilmStrip::cardIDs() const {
  std::vector<QUuid> ids;
  for (const Switcher::StageEntry& entry : sw_.stageEntries()) ids.push_back(entry.id);
  return ids;
}

bool FilmStrip::showsEmptyState() const { return empty_ && !empty_->isHidden(); }

void FilmStrip::take(const QUuid& id) {
  // In studio mode a pick goes to the preview and leaves the program alone; otherwise it goes on
  // program directly. Cameras come through here too, under the id from stableUUID.
  if (sw_.program().studioMode())
    sw_.program().setPreviewScene(id);
  else
    sw_.program().goToScene(id);
}

void FilmStrip::rebuild() {
  rebuildQueued_ = false;
  // Saved before the row is taken out, because the bar's range depends on the row. It is put back
  // once the new row has its width.
  const double offset = scroll_->horizontalScrollBar()->value();
  // The cards, the divider and the tile are children of the row, so the pointers to them are
  // dropped before the row is deleted.
  cards_.clear();
  cardScenes_.clear();
  divider_ = nullptr;
  tile_ = nullptr;
  // takeWidget hands ownership to the caller, so the row has to be deleted here. On the first call
  // there is no row, and deleting null does nothing.
  delete scroll_->takeWidget();
  delete empty_;
  empty_ = nullptr;

  const std::vector<CameraInfo> cameras = sw_.stageCameras();
  const std::vector<StudioScene> scenes = sw_.stageScenes();
  const int thumbHeight = static_cast<int>(std::lround(cardWidth_ * 9 / 16));

  if (cameras.empty() && scenes.empty()) {
    scroll_->hide();
    empty_ = new QWidget(this);
    auto* column = new QVBoxLayout(empty_);
    column->setSpacing(8);
    column->addStretch(1);
    const Appearance a = appearanceOf(this);
    auto* title = new QLabel(localized("Şeritte henüz sahne yok"), empty_);
    title->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
    title->setStyleSheet(QStringLiteral("color: %1").arg(Palette::primary(a).name(QColor::HexArgb)));
    auto* text = new QLabel(
        localized("Yayında elinin altında olsun istediğin sahneleri Sahneler bölümünde iğnele."), empty_);
    text->setFont(gfx::uiFont(12));
    text->setStyleSheet(QStringLiteral("color: %1").arg(Palette::secondary(a).name(QColor::HexArgb)));
    auto* go = new HeaderButton(localized("Sahnelere Git"), gfx::symbol("square.grid.2x2"), false, empty_);
    connect(go, &QAbstractButton::clicked, this, [this] { showScenes(); });
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(go, 0, Qt::AlignHCenter);
    column->addStretch(1);
    empty_->setGeometry(rect());
    empty_->show();
    updateEdges();
    // With no row in view, the next one to appear counts as newly seen in noticeRowInView.
    rowSeen_ = false;
    return;
  }

  scroll_->show();
  // Made without a parent, since setWidget takes ownership below.
  row_ = new QWidget;
  row_->setAttribute(Qt::WA_TranslucentBackground);
  auto* line = new QHBoxLayout(row_);
  line->setContentsMargins(static_cast<int>(inset_), 10, static_cast<int>(inset_), 0);
  line->setSpacing(static_cast<int>(stage::kCardSpacing));
  line->addStretch(1);  // a row narrower than the strip stands in the middle

  const std::optional<QUuid> program = sw_.program().programSceneID();
  int index = 0;
  // The count runs on from cameras to scenes, so after three cameras the first scene shows 4. The
  // ninth card gets 9 and the tenth no badge, matching the nine digit shortcuts.
  const auto key = [&index]() -> std::optional<QString> {
    const int k = index++;
    return k <= 8 ? std::optional(QString::number(k + 1)) : std::nullopt;
  };
  for (const CameraInfo& camera : cameras) {
    const QUuid id = stableUUID(camera.id);
    FilmCard::Thumb thumb;
    // A camera that is not live leaves sourceID empty, which makes the card draw offSymbol in
    // place of a picture.
    if (camera.status.isLive()) thumb.sourceID = camera.id;
    thumb.offSymbol = camera.symbol.isEmpty() ? gfx::symbol("video.fill") : camera.symbol;
    auto* card = new FilmCard(camera.name, key(), program == id, cardWidth_, false, thumb, sw_.frames(), row_);
    // The card's position across cameras and scenes, which is how menuForCard counts. It is taken
    // before the push, so the first card gets 0.
    const int at = static_cast<int>(cards_.size());
    connect(card, &FilmCard::clicked, this, [this, id] { take(id); });
    connect(card, &FilmCard::menuRequested, this, [this, at](const QPoint& pos) {
      QMenu* menu = menuForCard(at, this);
      // popup returns at once, so the menu must live on after this handler and delete itself when
      // it closes.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(pos);
    });
    cards_.push_back(card);
    cardScenes_.push_back(id);
    line->addWidget(card, 0, Qt::AlignTop);
  }
  if (!cameras.empty() && !scenes.empty()) {
    divider_ = new PaintedLayer(
        [this](QPainter& p, const QRectF& box) {
          p.setPen(Qt::NoPen);
          p.setBrush(Palette::primary(appearanceOf(this), 0.14));
          p.drawRoundedRect(QRectF(2, 14, 1.5, box.height() - 14), 0.75, 0.75);
        },
        row_);
    divider_->setFixedSize(6, 14 + thumbHeight - 28);
    line->addWidget(divider_, 0, Qt::AlignTop);
  }
  for (const StudioScene& scene : scenes) {
    const QUuid id = scene.id;
    FilmCard::Thumb thumb;
    thumb.sourceID = sourceid::scene(id);
    thumb.keepsLast = true;
    auto* card = new FilmCard(scene.name, key(), program == id, cardWidth_, true, thumb, sw_.frames(), row_);
    const int at = static_cast<int>(cards_.size());
    connect(card, &FilmCard::clicked, this, [this, id] { take(id); });
    connect(card, &FilmCard::editRequested, this, [this, id] { Navigation::of(sw_).editScene(id); });
    connect(card, &FilmCard::menuRequested, this, [this, at](const QPoint& pos) {
      QMenu* menu = menuForCard(at, this);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(pos);
    });
    cards_.push_back(card);
    cardScenes_.push_back(id);
    line->addWidget(card, 0, Qt::AlignTop);
  }
  // Counts the whole scene list, not just the scenes on the strip. The number is fixed in the
  // tile, so a change reaches it through a rebuild.
  auto* tile = new AllScenesTile(static_cast<int>(sw_.sceneList().scenes().size()), thumbHeight, row_);
  connect(tile, &QAbstractButton::clicked, this, [this] { showScenes(); });
  tile_ = tile;
  line->addWidget(tile, 0, Qt::AlignTop);
  line->addStretch(1);

  row_->adjustSize();
  scroll_->setWidget(row_);
  row_->setAutoFillBackground(false);  // setWidget turns it on
  placeOverlays();
  // The bar clamps to its range, so a saved offset beyond a now shorter row lands at its end.
  scroll_->horizontalScrollBar()->setValue(static_cast<int>(offset));
  updateEdges();
  noticeRowInView();
}

// Does not scroll by itself: the values are read the next time noticeRowInView sees the row come
// into view. The delay is in seconds, so 0.5 waits 500 ms.
void FilmStrip::setSnapshotDirectives(QHash<QString, QString> directives, double delay) {
  directives_ = std::move(directives);
  hookDelay_ = delay;
}

void FilmStrip::showEvent(QShowEvent*) { noticeRowInView(); }

void FilmStrip::hideEvent(QHideEvent*) { rowSeen_ = false; }

void FilmStrip::noticeRowInView() {
  const bool inView = isVisible() && !showsEmptyState();
  // Acts on the change from unseen to seen alone. The constructor's rebuild finds the strip hidden
  // and leaves rowSeen_ false, showEvent then passes, and later rebuilds of a visible row stop
  // here until hideEvent or the empty state resets the flag.
  if (!inView || rowSeen_) {
    rowSeen_ = inView;
    return;
  }
  rowSeen_ = true;
  bool ok = false;
  const double offset = directives_.value(QStringLiteral("stripscroll")).toDouble(&ok);
  if (!ok) return;  // absent, or not a number
  QTimer::singleShot(static_cast<int>(hookDelay_ * 1000), this, [this, offset] { scrollTo(offset); });
}

// Cameras come first in the index: with two cameras, index 3 is scenes[1]. An index outside both
// lists yields an empty menu. The actions capture an id or a copy of the camera, not the index, so
// an open menu keeps its target if the lists change.
QMenu* FilmStrip::menuForCard(int index, QWidget* parent) {
  auto* menu = new QMenu(parent);
  const std::vector<CameraInfo> cameras = sw_.stageCameras();
  const std::vector<StudioScene> scenes = sw_.stageScenes();
  if (index < 0) return menu;
  if (index < static_cast<int>(cameras.size())) {
    const CameraInfo camera = cameras[index];
    const QUuid id = stableUUID(camera.id);
    menu->addAction(localized("Ekrana Getir"), this, [this, id] { take(id); });
    menu->addAction(localized("Bu Kameradan Sahne Oluştur…"), this, [this, camera] { sceneFromCamera(camera); });
    menu->addSeparator();
    menu->addAction(localized("Önizleme'den Kaldır"), this,
                    [this, camera] { sw_.setStageHidden(QStringLiteral("cam:") + camera.id, false); });
    return menu;
  }
  index -= static_cast<int>(cameras.size());
  if (index >= static_cast<int>(scenes.size())) return menu;
  const QUuid id = scenes[index].id;
  menu->addAction(localized("Ekrana Getir"), this, [this, id] { take(id); });
  menu->addAction(localized("Düzenle"), this, [this, id] { Navigation::of(sw_).editScene(id); });
  menu->addAction(localized("Adını Değiştir…"), this, [this, id] { startRename(id); });
  menu->addSeparator();
  menu->addAction(localized("Önizleme'den Kaldır"), this, [this, id] { sw_.setStageHidden(uuidText(id), false); });
  return menu;
}

void FilmStrip::startRename(const QUuid& id) {
  const std::optional<StudioScene> scene = sw_.sceneList().sceneWithID(id);
  // An overlay still open is replaced. It can be deleted directly because this is not called from
  // one of its own widgets, unlike cancelRename.
  delete renameOverlay_;
  renaming_ = id;
  // An in-window alert, so that a grab of the window shows it.
  QWidget* host = window();
  auto* overlay = new PaintedLayer([](QPainter& p, const QRectF& box) { p.fillRect(box, QColor(0, 0, 0, 90)); }, host);
  // The overlay has to receive the mouse itself, since eventFilter closes the rename on a press
  // there.
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  overlay->setGeometry(host->rect());
  auto* panel = new PaintedLayer(
      [overlay](QPainter& p, const QRectF& box) {
        look::fillRounded(p, box, 12, Palette::raised.in(appearanceOf(overlay)));
        look::strokeInside(p, box, 12, Palette::primary(appearanceOf(overlay), 0.1), 1);
      },
      overlay);
  panel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(20, 18, 20, 16);
  column->setSpacing(12);
  auto* title = new QLabel(localized("Sahnenin Adı"), panel);
  title->setFont(gfx::uiFont(13, gfx::UiWeight::bold));
  title->setStyleSheet(QStringLiteral("color: %1").arg(Palette::primary(appearanceOf(this)).name(QColor::HexArgb)));
  renameField_ = new QLineEdit(panel);
  renameField_->setPlaceholderText(localized("Ad"));
  // If the scene is gone the field starts empty, and commitRename will find nothing to update and
  // just close.
  renameField_->setText(scene ? scene->name : QString());
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(localized("Vazgeç"), panel);
  auto* save = new QPushButton(localized("Kaydet"), panel);
  save->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addWidget(title);
  column->addWidget(renameField_);
  column->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { commitRename(); });
  connect(renameField_, &QLineEdit::returnPressed, this, [this] { commitRename(); });
  connect(cancel, &QPushButton::clicked, this, [this] { cancelRename(); });
  panel->setFixedWidth(300);
  panel->adjustSize();
  // Comes after adjustSize, which settles the height. In a window 1200 wide the 300 px panel
  // stands at x = 450.
  panel->move((host->width() - panel->width()) / 2, (host->height() - panel->height()) / 2);
  overlay->installEventFilter(this);
  // Key presses go to the focused field and mouse presses to the overlay, so both need the filter.
  renameField_->installEventFilter(this);
  renameOverlay_ = overlay;
  overlay->show();
  overlay->raise();
  renameField_->setFocus();
  renameField_->selectAll();
}

bool FilmStrip::eventFilter(QObject* watched, QEvent* event) {
  // cancelRename clears renameOverlay_ before the widgets are really gone, so their last events
  // fall through to the base class.
  if (renameOverlay_ && (watched == renameOverlay_ || watched == renameField_)) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      cancelRename();
      // Returning true swallows the Escape, so neither the field nor the window handles it as
      // well.
      return true;
    }
    if (watched == renameOverlay_ && event->type() == QEvent::MouseButtonPress) {  // outside the panel
      cancelRename();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FilmStrip::commitRename() {
  if (renaming_ && renameField_) {
    // The scene is looked up again at commit, so changes made to it since the field opened are
    // kept and one deleted meanwhile is not written back.
    if (std::optional<StudioScene> scene = sw_.sceneList().sceneWithID(*renaming_)) {
      const QString name = renameField_->text().trimmed();
      // A name of nothing but spaces is trimmed to empty: the old name stays and the overlay
      // closes all the same.
      if (!name.isEmpty()) {
        scene->name = name;
        sw_.sceneList().updateScene(*scene);
      }
    }
  }
  cancelRename();
}

void FilmStrip::cancelRename() {
  renaming_.reset();
  renameField_ = nullptr;
  // This can run inside a click or key event of the overlay's own children, so deletion waits for
  // the event loop. A second call finds the pointers cleared and does no harm.
  if (renameOverlay_) renameOverlay_->deleteLater();
  renameOverlay_ = nullptr;
}

void FilmStrip::sceneFromCamera(const CameraInfo& camera) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = camera.name;
  scene.layers.push_back(Layer::make(camera.name, LayerKind::Source{camera.id}, kWholeCanvas));
  // scene has been moved from here, so the editor is opened with the id that addScene returns.
  const QUuid id = sw_.sceneList().addScene(std::move(scene));
  Navigation::of(sw_).editScene(id);
}

void FilmStrip::showScenes() {
  if (Navigation::of(sw_).isEditing()) Navigation::of(sw_).setIsEditing(false);
  Navigation::of(sw_).setSection(AppSection::scenes);
}

stage::StripMetrics FilmStrip::metrics() const {
  // Without a row the metrics stay at their defaults. Comparing with the scroll area's widget
  // keeps a row that rebuild has taken out, or one not yet set, from being measured.
  if (!scroll_->isVisibleTo(this) || !row_ || scroll_->widget() != row_) return {};
  return {static_cast<double>(scroll_->horizontalScrollBar()->value()), static_cast<double>(row_->width()),
          static_cast<double>(width())};
}

void FilmStrip::scroll(int direction) {
  // An arrow glides the row along a soft spring; the snapshot hook's scrollTo jumps.
  constexpr Motion kScrollSpring{Motion::Kind::spring, 0.5, 0.92, 0};
  // The target is worked out from where the row stands now, so a click during a glide steps on
  // from the current offset and not from the earlier target.
  const double target = stage::stripScrollTarget(metrics(), direction, cardWidth_);
  animate(this, "scroll", double(scroll_->horizontalScrollBar()->value()), target, kScrollSpring,
          [this](const QVariant& v) { scrollTo(v.toDouble()); });
}

// The bar clamps the value, so a spring that overshoots cannot push the row past its ends.
void FilmStrip::scrollTo(double offset) { scroll_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(offset))); }

bool FilmStrip::backArrowShown() const { return backShown_; }
bool FilmStrip::forwardArrowShown() const { return forwardShown_; }

void FilmStrip::resizeEvent(QResizeEvent*) {
  placeOverlays();
  if (empty_) empty_->setGeometry(rect());
}

void FilmStrip::placeOverlays() {
  scroll_->setGeometry(rect());
  if (row_ && scroll_->widget() == row_) {
    // The strip's own width: the viewport's may not have followed a resize yet.
    row_->resize(std::max(row_->sizeHint().width(), width()), height());
  }
  backFade_->setGeometry(0, 0, static_cast<int>(kFade), height());
  forwardFade_->setGeometry(width() - static_cast<int>(kFade), 0, static_cast<int>(kFade), height());
  const int arrowY = (static_cast<int>(std::lround(cardWidth_ * 9 / 16)) + 10 - backArrow_->height()) / 2 - 12 + 10;
  // The 5 is the margin between the 44 px widget and its 34 px circle, so it is the circle that
  // stands 14 px from the strip's edge.
  backArrow_->move(14 - 5, arrowY);
  forwardArrow_->move(width() - 14 - forwardArrow_->width() + 5, arrowY);
  updateEdges();
}

void FilmStrip::updateEdges() {
  const stage::StripMetrics m = metrics();
  // Ties one side's widgets to references to its members, so a single loop body can change the
  // state of either side.
  struct Edge {
    bool now;
    bool& shown;
    double& amount;
    QWidget* fade;
    QWidget* arrow;
    const char* key;
  };
  for (Edge e : {Edge{stage::canScrollBack(m), backShown_, backAmount_, backFade_, backArrow_, "back"},
                 Edge{stage::canScrollForward(m), forwardShown_, forwardAmount_, forwardFade_, forwardArrow_, "forward"}}) {
    e.fade->raise();
    e.arrow->raise();
    // Scrolling calls this at every change of the offset; an edge whose state is the same must not
    // start its animation again.
    if (e.now == e.shown) continue;
    e.shown = e.now;
    // The arrow takes clicks only while it is wanted; it fades out after.
    e.arrow->setAttribute(Qt::WA_TransparentForMouseEvents, !e.now);
    e.fade->show();
    e.arrow->show();
    // e ends with this pass of the loop while the animation runs on, so the lambda takes the
    // member behind the reference and plain pointers, not e.
    double& amount = e.amount;
    QWidget* fade = e.fade;
    // Holds because the constructor creates both arrows as StripArrow.
    auto* arrow = static_cast<StripArrow*>(e.arrow);
    const bool now = e.now;
    stage::animateEaseOut(this, e.key, amount, now ? 1.0 : 0.0, 0.18, [&amount, fade, arrow, now](double v) {
      amount = v;
      arrow->setPresence(v);
      fade->update();
      // Hidden just after a fade out has reached zero. When fading in, the first step may also be
      // zero, and now keeps the widgets shown.
      if (!now && v <= 0) {
        fade->hide();
        arrow->hide();
      }
    });
  }
}

}  // namespace pellavo
