/*
 * Shows one scene of the library as a card: a 16:9 thumbnail with a pill and hover actions, above
 * a row with name, subtitle, pin and menu button. setScene() and hover changes both end in
 * refresh(), which reads the switcher's state again and derives labels, colours and visibility
 * from it. Program changes and duplicating go to the switcher and editing through Navigation,
 * while rename, delete and drag and drop are left to the owner's hooks. A press on the thumbnail
 * turns into either a click that edits or a drag.
 */
#include "studio/sceneslibrary/SceneLibraryCard.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/OnAirPill.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/navigation/Navigation.h"
#include "studio/widgets/CardAction.h"
#include "studio/sceneslibrary/SceneSearch.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo {

namespace {
constexpr double kRadius = 10, kSpacing = 9, kRowHeight = 32;
const QColor kEmptyFill = QColor::fromRgbF(0.09f, 0.09f, 0.09f);
}  // namespace

// The compositor's newest thumbnail, kept however old; until one exists the
// dark fill shows instead of the monitor's black.
class ThumbPicture : public FrameView {
 public:
  using FrameView::FrameView;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (showsPicture()) {
      FrameView::paintEvent(event);
      return;
    }
    QPainter(this).fillRect(rect(), kEmptyFill);
  }
};

// Drawn over the picture: the rounded corners, the border and the hover shade.
class ThumbFrame : public QWidget {
 public:
  ThumbFrame(SceneLibraryCard* card, QWidget* parent) : QWidget(parent), card_(card) {
    // The frame covers the whole picture, so without this it would take the mouse events meant for
    // the thumbnail.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (card_->hovered()) {
      // The shade covers the lower half, running from clear at the middle to 62 % black at the
      // bottom edge, behind the action buttons.
      QLinearGradient shade(box.center().x(), box.center().y(), box.center().x(), box.bottom());
      shade.setColorAt(0, QColor(0, 0, 0, 0));
      shade.setColorAt(1, QColor(0, 0, 0, int(0.62 * 255)));
      p.fillRect(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2), shade);
    }
    // The picture below is a plain rectangle. Its corners are rounded by painting the area outside
    // the rounded box in the window colour, which works as long as the card lies on that colour.
    QPainterPath outside;
    outside.addRect(box);
    QPainterPath inside;
    inside.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(outside.subtracted(inside), Palette::window.of(this));
    look::strokeInside(p, box, kRadius, card_->borderColor(), card_->borderWidth());
  }

 private:
  SceneLibraryCard* card_;
};

// The thumbnail's stack of child widgets, from bottom to top: picture, frame, pill, actions. It
// has no resize handling of its own; the card sets its geometry and then calls place().
class SceneThumbnail : public QWidget {
 public:
  SceneThumbnail(SceneLibraryCard* card, FrameStore& frames) : QWidget(card) {
    picture = new ThumbPicture(this, frames);
    picture->setKeepsLast(true);
    frame = new ThumbFrame(card, this);
    pill = new OnAirPill(this);
    actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(7);
    edit = new CardAction(localized("Düzenle"), gfx::symbol("slider.horizontal.3"), true, actions);
    take = new CardAction(localized("Ekrana Getir"), gfx::symbol("play.fill"), false, actions);
    // "Düzenle" keeps its size; the take action narrows on small cards.
    edit->setFixedWidth(edit->sizeHint().width());
    // Keeps the action named when the button is too narrow to show its title.
    take->setToolTip(take->text());
    row->addWidget(edit);
    row->addWidget(take);
    row->addStretch(1);
  }

  // Needs the final size of the thumbnail. The raise() calls run from the frame upwards, which
  // keeps the pill and the buttons above the shade and border.
  void place() {
    picture->setGeometry(rect());
    frame->setGeometry(rect());
    frame->raise();
    pill->move(8, 8);
    pill->raise();
    // The take action shows its title when it fits beside "Düzenle", else only its symbol.
    const int room = width() - 20 - edit->width() - 7;
    // In the room above, 20 is the row's two side margins and 7 its gap: a thumbnail 220 wide with
    // an edit button of 80 leaves 113 for this one.
    take->setFixedWidth(take->sizeHint().width() <= room ? take->sizeHint().width() : take->symbolOnlyWidth());
    const int h = actions->sizeHint().height();
    actions->setGeometry(0, height() - h, width(), h);
    actions->raise();
  }

  ThumbPicture* picture;
  ThumbFrame* frame;
  OnAirPill* pill;
  QWidget* actions;
  CardAction* edit;
  CardAction* take;
};

// The pin and the more button: a symbol on a faint rounded square while the card is hovered.
class CardIconButton : public QAbstractButton {
 public:
  CardIconButton(SceneLibraryCard* card, QWidget* parent) : QAbstractButton(parent), card_(card) {
    setFixedSize(24, 22);
    setCursor(Qt::PointingHandCursor);
  }
  // Stores what the next paint draws; `primary` picks the stronger of the two text colours and
  // `px` the symbol's text size.
  void setLook(QString symbol, bool primary, double px) {
    symbol_ = std::move(symbol);
    primary_ = primary;
    px_ = px;
    update();
  }
  const QString& symbolName() const { return symbol_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box = rect();
    if (card_->hovered()) look::fillRounded(p, box, 6, Palette::primary(a, 0.07 / 0.85));
    const double side = gfx::symbolBoxForText(px_);
    gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), symbol_,
                    primary_ ? Palette::primary(a) : Palette::secondary(a), gfx::UiWeight::bold);
  }

 private:
  SceneLibraryCard* card_;
  QString symbol_;
  bool primary_ = false;
  double px_ = 10.5;
};

// The switcher is kept by reference and must outlive the card. The child widgets are built first,
// because setScene() at the end fills them in.
SceneLibraryCard::SceneLibraryCard(Switcher& sw, StudioScene scene, std::optional<QString> note, Services hooks,
                                   QWidget* parent)
    : QWidget(parent), sw_(sw), hooks_(std::move(hooks)) {
  setAttribute(Qt::WA_Hover);
  setAcceptDrops(true);
  thumb_ = new SceneThumbnail(this, sw_.frames());
  thumb_->setCursor(Qt::PointingHandCursor);
  name_ = new QLabel(this);
  name_->setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  subtitle_ = new QLabel(this);
  subtitle_->setFont(gfx::uiFont(10.5));
  pin_ = new CardIconButton(this, this);
  more_ = new CardIconButton(this, this);
  more_->setLook(gfx::symbol("ellipsis"), false, 12);
  more_->setToolTip(localized("Diğer işlemler"));
  connect(thumb_->edit, &QAbstractButton::clicked, this, [this] { edit(); });
  connect(thumb_->take, &QAbstractButton::clicked, this, [this] { take(); });
  connect(pin_, &QAbstractButton::clicked, this, [this] { toggleStage(); });
  // The menu is built anew for each click, since its entries depend on the current state. popup()
  // returns at once, so the menu lives on the heap and deletes itself when closed.
  connect(more_, &QAbstractButton::clicked, this, [this] {
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
  });
  setScene(std::move(scene), std::move(note));
}

// Can be called again on a living card: the thumbnail source, both labels and the state-dependent
// parts all move to the new scene.
void SceneLibraryCard::setScene(StudioScene scene, std::optional<QString> note) {
  scene_ = std::move(scene);
  note_ = std::move(note);
  thumb_->picture->setSourceID(QStringLiteral("scene:") + stageKey(scene_.id));
  name_->setText(scene_.name);
  subtitle_->setText(subtitle());
  refresh();
}

// Any hook may be empty; each one is tested before it is called.
void SceneLibraryCard::setHooks(Services hooks) { hooks_ = std::move(hooks); }

QString SceneLibraryCard::subtitle() const { return cardSubtitle(scene_, note_); }

bool SceneLibraryCard::onProgram() const { return sw_.program().programSceneID() == scene_.id; }

bool SceneLibraryCard::hidden() const { return isStageHidden(sw_.stageHidden(), scene_.id); }

// Being on program wins over hover, so an on-air card keeps the live colour under the pointer.
QColor SceneLibraryCard::borderColor() const {
  if (onProgram()) return Palette::live();
  return Palette::ink.of(this, hover_ ? 0.28 : 0.09);
}

double SceneLibraryCard::borderWidth() const { return onProgram() ? 2 : 1; }

// Asks isHidden(), the flag set by refresh(), because isVisible() would also be false while the
// card's window is not shown.
bool SceneLibraryCard::pillShown() const { return !thumb_->pill->isHidden(); }

// Empty while the card is not hovered, because refresh() hides the whole action row then; an
// on-air scene lists just the edit action.
QStringList SceneLibraryCard::actionTitles() const {
  QStringList titles;
  if (thumb_->actions->isHidden()) return titles;
  for (CardAction* action : {thumb_->edit, thumb_->take})
    if (!action->isHidden()) titles << action->text();
  return titles;
}

QString SceneLibraryCard::pinSymbol() const { return pin_->symbolName(); }

QString SceneLibraryCard::pinToolTip() const { return pin_->toolTip(); }

// Safe to repeat, as it derives everything from current state. The pill, pin and actions follow a
// change in the switcher once this runs, so it has to be called after one.
void SceneLibraryCard::refresh() {
  const Appearance a = appearanceOf(this);
  // The label colours are taken from the current appearance each time, so a light or dark change
  // is picked up here too.
  QPalette names = name_->palette();
  names.setColor(QPalette::WindowText, Palette::primary(a));
  name_->setPalette(names);
  QPalette subs = subtitle_->palette();
  subs.setColor(QPalette::WindowText, Palette::secondary(a));
  subtitle_->setPalette(subs);
  const bool shown = !hidden();
  pin_->setLook(shown ? gfx::symbol("pin.fill") : gfx::symbol("pin"), shown, 10.5);
  pin_->setToolTip(shown ? localized("Önizleme'de görünüyor. Kaldırmak için tıkla.")
                         : localized("Önizleme'de görünmüyor. Göstermek için tıkla."));
  pin_->setAccessibleName(shown ? localized("Önizleme'den kaldır") : localized("Önizleme'de göster"));
  thumb_->pill->setVisible(onProgram());
  thumb_->actions->setVisible(hover_);
  // A scene already on program has nothing to take, so the action disappears.
  thumb_->take->setVisible(!onProgram());
  update();
  // The frame and the two icon buttons read the hover state from the card while painting, so they
  // need a repaint as well.
  thumb_->frame->update();
  pin_->update();
  more_->update();
}

// Entries reflect the state at the time of building. The caller owns showing and deleting the
// menu; the card is the context of the actions, so they stop working once it is gone.
QMenu* SceneLibraryCard::buildMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const QUuid id = scene_.id;
  menu->addAction(localized("Düzenle"), this, [this] { edit(); });
  if (!onProgram()) menu->addAction(localized("Ekrana Getir"), this, [this] { take(); });
  menu->addSeparator();
  menu->addAction(hidden() ? localized("Önizleme'de Göster") : localized("Önizleme'den Kaldır"), this,
                  [this] { toggleStage(); });
  menu->addAction(localized("Adını Değiştir…"), this, [this] {
    if (hooks_.rename) hooks_.rename();
  });
  menu->addAction(localized("Kopyasını Oluştur"), this, [this, id] { sw_.sceneList().duplicateScene(id); });
  menu->addSeparator();
  menu->addAction(localized("Sil…"), this, [this] {
    if (hooks_.remove) hooks_.remove();
  });
  return menu;
}

void SceneLibraryCard::edit() { Navigation::of(sw_).editScene(scene_.id); }

// In studio mode the scene becomes the preview scene; otherwise the program goes to it directly.
void SceneLibraryCard::take() {
  if (sw_.program().studioMode())
    sw_.program().setPreviewScene(scene_.id);
  else
    sw_.program().goToScene(scene_.id);
}

void SceneLibraryCard::toggleStage() { sw_.setStageHidden(stageKey(scene_.id), hidden()); }

void SceneLibraryCard::setHovered(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  refresh();
}

// The widget owns its effect and deletes the old one when another is set, so repeated dimming does
// not add up and passing null restores full opacity.
void SceneLibraryCard::setDimmed(bool dimmed) {
  if (dimmed) {
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.45);
    setGraphicsEffect(effect);
  } else if (graphicsEffect()) {
    setGraphicsEffect(nullptr);
  }
}

void SceneLibraryCard::startDrag() {
  if (hooks_.dragStart) hooks_.dragStart();
}

void SceneLibraryCard::endDrag() {
  if (hooks_.dragEnd) hooks_.dragEnd();
}

QSize SceneLibraryCard::sizeHint() const { return {220, heightForWidth(220)}; }

// For a width of 220: 123.75 + 9 + 32 = 164.75, rounded up to 165. layoutParts() rounds the
// picture to 124 and ends at the same 165.
int SceneLibraryCard::heightForWidth(int width) const {
  return int(std::ceil(width * 9.0 / 16.0 + kSpacing + kRowHeight));
}

void SceneLibraryCard::enterEvent(QEnterEvent*) { setHovered(true); }

// Moving onto a child button does not count as leaving the card, so the actions stay up while the
// pointer is on them.
void SceneLibraryCard::leaveEvent(QEvent*) { setHovered(false); }

void SceneLibraryCard::resizeEvent(QResizeEvent*) { layoutParts(); }

void SceneLibraryCard::layoutParts() {
  const int w = width();
  const int th = int(std::round(w * 9.0 / 16.0));
  thumb_->setGeometry(0, 0, w, th);
  thumb_->place();
  const int top = th + int(kSpacing);
  const int buttons = pin_->width() + more_->width();
  // At width 220 the two buttons take 48, leaving 164 for the text, which ends 4 short of the pin.
  // Very narrow cards stop at zero instead of a negative width.
  const int textWidth = std::max(0, w - 4 - buttons - 4);
  name_->setGeometry(2, top, textWidth, 17);
  subtitle_->setGeometry(2, top + 17, textWidth, 14);
  more_->move(w - 2 - more_->width(), top + (int(kRowHeight) - more_->height()) / 2);
  pin_->move(more_->x() - pin_->width(), more_->y());
}

void SceneLibraryCard::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = buildMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// Only a left press inside the thumbnail arms a click or drag; pressing the text row does neither.
void SceneLibraryCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && thumb_->geometry().contains(event->position().toPoint()))
    pressAt_ = event->position().toPoint();
}

void SceneLibraryCard::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_ || !hooks_.dragStart) return;
  // Horizontal and vertical travel are added: with a drag distance of 10, moving 6 across and 5
  // down already starts the drag.
  if ((event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Disarmed before the drag starts, so a later release is not also taken as a click that opens
  // the editor.
  pressAt_.reset();
  // A copy: the card may go while the system drag runs.
  const Services hooks = hooks_;
  startDrag();
  // From here on only the local copy may be used, since the card and its members may no longer
  // exist.
  if (hooks.dragExec) hooks.dragExec();
  // When the system drag returns the drag is over, wherever it ended.
  if (hooks.dragEnd) hooks.dragEnd();
}

void SceneLibraryCard::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs both press and release inside the thumbnail; sliding off before letting go
  // cancels it.
  const bool click = pressAt_ && thumb_->geometry().contains(event->position().toPoint());
  pressAt_.reset();
  if (click) edit();
}

// Without a drop hook or text in the data the event is not accepted, and Qt then sends this card
// no move or drop events. That is why the two handlers below accept without checking again.
void SceneLibraryCard::dragEnterEvent(QDragEnterEvent* event) {
  if (!hooks_.drop || !event->mimeData()->hasText()) return;
  event->setDropAction(Qt::MoveAction);
  event->accept();
  if (hooks_.dragEnter) hooks_.dragEnter(event->mimeData());
}

void SceneLibraryCard::dragMoveEvent(QDragMoveEvent* event) {
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SceneLibraryCard::dropEvent(QDropEvent* event) {
  event->setDropAction(Qt::MoveAction);
  event->accept();
  if (hooks_.drop) hooks_.drop(event->mimeData());
}

}  // namespace pellavo
