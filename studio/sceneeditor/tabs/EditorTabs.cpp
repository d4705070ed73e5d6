/*
 * Shows the open scenes as a row of tabs with a plus button, and turns clicks, renames and menu
 * choices into changes of the switcher, its scene list or the navigation. The tabs hold copies of
 * what they show and report back through callbacks. The switcher's signals then lead to a rebuild,
 * which replaces the whole row instead of updating single tabs. Of its own the strip keeps little
 * more than which scene is being renamed, the open gallery sheet and the flags that stop a rebuild
 * from starting inside another.
 */
#include "studio/sceneeditor/tabs/EditorTabs.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/layers/RenameField.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "studio/navigation/Navigation.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "studio/sceneslibrary/TemplateGallery.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolTip>

#include <cmath>

namespace pellavo {

namespace {

// Shared by measuring, painting and the rename field, so the width worked out for a name fits the
// text that is drawn.
QFont nameFont() { return gfx::uiFont(12, gfx::UiWeight::medium); }

constexpr int kTabHeight = 30;
// The field has a fixed width, so the tab doesn't grow or shrink while a name is typed.
constexpr int kRenameWidth = 130;

// The plus button: the symbol in a 28 × 28 area that opens the menu.
class PlusButton : public QWidget {
 public:
  PlusButton(std::function<void()> open, QWidget* parent) : QWidget(parent), open_(std::move(open)) {
    setObjectName(QStringLiteral("plusMenu"));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(localized("Sahne aç ya da yeni sahne oluştur"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = gfx::symbolBoxForText(12);
    gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), gfx::symbol("plus"),
                    Palette::primary(appearanceOf(this), 0.7 / 0.85), gfx::UiWeight::medium);
  }
  // Opens on release, and only with the pointer still on the button, so sliding off before letting
  // go cancels the click.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_();
  }

 private:
  std::function<void()> open_;
};

// Ends a text edit in an inspector field so that it commits before the scene changes.
void endTextEditing() {
  // Only text widgets give up the focus; a focused button or list keeps it. Losing the focus is
  // what makes a line edit report that editing has finished.
  QWidget* focus = QApplication::focusWidget();
  if (focus && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)))
    focus->clearFocus();
}

}  // namespace

// ---- EditorTab

EditorTab::EditorTab(const QString& name, bool active, bool live, bool renaming, Actions actions, QWidget* parent)
    : QWidget(parent), name_(name), active_(active), live_(live), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("editorTab"));
  setFixedHeight(kTabHeight);
  setMouseTracking(true);
  if (renaming) {
    // Copied, so the field's two callbacks don't reach into this tab. A finished edit passes the
    // text and a cancelled one passes no value. onCommit is called without a check, so it must be
    // set whenever a tab is built for renaming.
    auto commit = actions_.onCommit;
    field_ = new RenameField(
        name_, [commit](const QString& text) { commit(text); }, [commit] { commit(std::nullopt); }, this);
    field_->setFont(nameFont());
    // The same start as the painted name: 12, or 12 + 6 + 7 = 25 when the live dot stands in
    // front.
    const double left = 12 + (live_ ? 6 + 7 : 0);
    field_->setGeometry(int(left), (kTabHeight - 22) / 2, kRenameWidth, 22);
  }
  // Must come after the field is created, because nameWidth() gives the field's width once there
  // is one.
  setFixedWidth(sizeHint().width());
}

// Rounded up, since a width cut to whole pixels could clip the last letter.
double EditorTab::nameWidth() const {
  return field_ ? kRenameWidth : std::ceil(QFontMetricsF(nameFont()).horizontalAdvance(name_));
}

// Left margin, live dot with its gap, name, gap, cross, right margin. A name 40 wide gives 12 + 40
// + 7 + 16 + 6 = 81, or 94 with the dot. These numbers must stay in step with closeRect() and
// paintEvent(), which place the same parts on their own.
QSize EditorTab::sizeHint() const {
  const double w = 12 + (live_ ? 6 + 7 : 0) + nameWidth() + 7 + 16 + 6;
  return {int(std::ceil(w)), kTabHeight};
}

// Measured from the right edge, so it holds for any name width. Painting, clicks and the tooltip
// all use it.
QRect EditorTab::closeRect() const { return {width() - 6 - 16, (kTabHeight - 16) / 2, 16, 16}; }

void EditorTab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  // The active look wins over the hover look, so pointing at the active tab changes nothing.
  if (active_ || hover_) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, (active_ ? 0.10 : 0.05) / 0.85));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  double x = 12;
  if (live_) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::live());
    p.drawEllipse(QRectF(x, (kTabHeight - 6) / 2.0, 6, 6));
    x += 6 + 7;
  }
  // While the field shows, the name is left out, or it would be painted behind the field.
  if (!field_) {
    p.setFont(nameFont());
    p.setPen(Palette::primary(a, (active_ ? 0.95 : 0.55) / 0.85));
    p.drawText(QRectF(x, 0, nameWidth() + 1, kTabHeight), Qt::AlignLeft | Qt::AlignVCenter, name_);
  }
  if (hover_ || active_) {
    const QRectF close = closeRect();
    const double side = gfx::symbolBoxForText(8.5);
    gfx::drawSymbol(p, QRectF(close.center().x() - side / 2, close.center().y() - side / 2, side, side),
                    gfx::symbol("xmark"), Palette::primary(a, 0.6 / 0.85), gfx::UiWeight::bold);
  }
}

void EditorTab::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void EditorTab::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void EditorTab::mousePressEvent(QMouseEvent* event) {
  // Set anew on each press, so an earlier press that ended elsewhere can't count later. Left
  // presses are kept from the base class, which would pass them on to the parent; other buttons go
  // there.
  pressedClose_ = event->button() == Qt::LeftButton && closeRect().contains(event->position().toPoint());
  if (event->button() != Qt::LeftButton) QWidget::mousePressEvent(event);
}

void EditorTab::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (field_) return;  // clicks do nothing while the rename field shows
  // Closing takes both a press and a release on the cross. A press on the cross that ends on the
  // name, or the other way round, selects the tab instead.
  const bool onClose = closeRect().contains(event->position().toPoint());
  if (pressedClose_ && onClose) {
    pressedClose_ = false;
    if (actions_.onClose) actions_.onClose();
    return;
  }
  if (actions_.onSelect) actions_.onSelect();
}

void EditorTab::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the pair selected the tab; the second renames it.
  if (event->button() != Qt::LeftButton || field_ || closeRect().contains(event->position().toPoint())) return;
  // The cross is left out above, so two quick clicks on it don't start a rename.
  if (actions_.onRename) actions_.onRename();
}

bool EditorTab::event(QEvent* event) {
  // One widget has two spots with different texts, so the tooltip is chosen by position instead of
  // being set once. The dot is only 6 wide and its spot is grown by 3 on each side, to 12 × 12.
  // Elsewhere a text that is still showing is hidden.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if ((hover_ || active_) && closeRect().contains(help->pos())) QToolTip::showText(help->globalPos(), localized("Kapat"), this);
    else if (live_ && QRect(12, (kTabHeight - 6) / 2, 6, 6).adjusted(-3, -3, 3, 3).contains(help->pos()))
      QToolTip::showText(help->globalPos(), localized("Yayında"), this);
    else QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

// ---- EditorTabs

EditorTabs::EditorTabs(Switcher& sw, SceneTemplateSource* templates, QWidget* parent) : QWidget(parent), sw_(sw) {
  setObjectName(QStringLiteral("editorTabs"));
  // A caller's template source is only borrowed and must outlive the strip; without one the strip
  // makes its own and keeps it alive.
  if (!templates) ownTemplates_ = std::make_shared<SceneTemplateSource>();
  templates_ = templates ? templates : ownTemplates_.get();
  auto* strip = new QHBoxLayout(this);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(4);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // A click on a tab must not take the focus from a rename field.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row keeps its natural width instead of being stretched to the scroll area. Together with
  // the fixed-size constraint below, this lets it grow past the area and scroll.
  scroll_->setWidgetResizable(false);
  scroll_->setFixedHeight(kTabHeight);
  scroll_->viewport()->setAutoFillBackground(false);
  row_ = new QWidget;
  row_->setAutoFillBackground(false);
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->setSpacing(2);
  rowLayout_->setSizeConstraint(QLayout::SetFixedSize);
  scroll_->setWidget(row_);
  // The strip lies on its bar: neither the area nor the row paints a background.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll_->viewport()->setAutoFillBackground(false);
  // Needed a second time: QScrollArea::setWidget switches the fill on for the widget it is given.
  row_->setAutoFillBackground(false);
  strip->addWidget(scroll_);
  plus_ = new PlusButton(
      [this] {
        // popup() returns at once while the menu stays open, so the menu has to delete itself when
        // it closes.
        QMenu* menu = plusMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(plus_->mapToGlobal(QPoint(0, plus_->height())));
      },
      this);
  strip->addWidget(plus_);
  // layoutStrip() finds this stretch as the last item, so nothing may be added after it.
  strip->addStretch(1);
  // Each of these signals can change what a tab shows: which tabs there are, which one is active,
  // which has the live dot, and the names. The direct call at the end builds the first row.
  connect(&sw_, &Switcher::editorTabsChanged, this, &EditorTabs::rebuild);
  connect(&sw_, &Switcher::editingSceneIDChanged, this, &EditorTabs::rebuild);
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, &EditorTabs::rebuild);
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &EditorTabs::rebuild);
  rebuild();
}

EditorTabs::~EditorTabs() {
  // A rename field losing the focus while the strip goes must not rebuild it.
  dying_ = true;
  // The gallery in the sheet may be using the template source that goes away with this strip.
  if (sheet_) sheet_->dismiss();
}

// Keeps the order of the tabs and skips IDs whose scene is gone: with tabs A, X, B and X deleted,
// the result is A, B.
std::vector<StudioScene> EditorTabs::openScenes() const {
  std::vector<StudioScene> out;
  for (const QUuid& id : sw_.editorTabs())
    if (std::optional<StudioScene> scene = sw_.sceneList().sceneWithID(id)) out.push_back(std::move(*scene));
  return out;
}

void EditorTabs::selectTab(const StudioScene& scene) {
  endTextEditing();
  sw_.setEditingSceneID(scene.id);
}

// Only notes the ID; the rebuild then creates that scene's tab with a field in it.
void EditorTabs::startRename(const StudioScene& scene) {
  renaming_ = scene.id;
  rebuild();
}

void EditorTabs::commitRename(const StudioScene& scene, const std::optional<QString>& name) {
  if (dying_) return;
  // The field goes first, so that the scene change redraws the tab with its name; a field
  // finishing because the rename moved to another tab leaves that one alone.
  if (renaming_ == scene.id) renaming_.reset();
  if (name)
    if (std::optional<StudioScene> stored = sw_.sceneList().sceneWithID(scene.id)) {
      // The name goes into the scene as it is stored now. The copy caught when the tab was built
      // may be older, and writing that back would undo edits made since. If the scene has been
      // deleted meanwhile, nothing is written.
      stored->name = *name;
      sw_.sceneList().updateScene(*stored);
    }
  // A cancelled rename changes no scene and so sends no signal; this call is what removes the
  // field.
  rebuild();
}

void EditorTabs::closeTab(const QUuid& id) {
  std::vector<QUuid> tabs = sw_.editorTabs();
  const auto it = std::find(tabs.begin(), tabs.end(), id);
  if (it == tabs.end()) return;
  const size_t index = size_t(it - tabs.begin());
  tabs.erase(it);
  // Read before the tab list is set, so that nothing reacting to that change can alter the answer.
  const bool edited = sw_.editingSceneID() == id;
  sw_.setEditorTabs(tabs);
  if (!edited) return;
  // The tab that moves into the gap is edited next, or the new last one if there is none. Closing
  // B of A, B, C gives index 1 and so C; closing C gives min(2, 1) = 1 and so B. Closing the last
  // remaining tab leaves the editor.
  if (!tabs.empty()) sw_.setEditingSceneID(tabs[std::min(index, tabs.size() - 1)]);
  else leaveEditor();
}

void EditorTabs::closeOthers(const StudioScene& scene) {
  sw_.setEditorTabs({scene.id});
  sw_.setEditingSceneID(scene.id);
}

void EditorTabs::leaveEditor() { Navigation::of(sw_).setIsEditing(false); }

void EditorTabs::chooseTemplate() {
  // One gallery at a time; a second request while the sheet is open does nothing.
  if (sheet_) return;
  QPointer<EditorTabs> self(this);
  auto* gallery = new TemplateGallery(
      sw_, *templates_,
      [self](QUuid id) {
        if (self) self->sw_.setEditingSceneID(id);
      },
      [self] {
        // The sheet is looked up when the gallery asks to close, because it doesn't exist yet when
        // this callback is made.
        if (self && self->sheet_) self->sheet_->dismiss();
      });
  sheet_ = InWindowSheet::open(this, gallery);
}

// The choices guard against the strip going away while the menu is open. A scene already on air
// gets no entry to put it there, and closing the others is offered only when at least two open
// scenes exist. The caller shows the menu and sees to its deletion.
QMenu* EditorTabs::contextMenu(const StudioScene& scene, QWidget* parent) {
  auto* menu = new QMenu(parent);
  QPointer<EditorTabs> self(this);
  menu->addAction(localized("Yeniden Adlandır"), this, [self, scene] {
    if (self) self->startRename(scene);
  });
  if (sw_.program().programSceneID() != scene.id)
    menu->addAction(localized("Ekrana Getir"), this, [self, id = scene.id] {
      if (self) self->sw_.program().goToScene(id);
    });
  menu->addSeparator();
  menu->addAction(localized("Kapat"), this, [self, id = scene.id] {
    if (self) self->closeTab(id);
  });
  if (openScenes().size() >= 2)
    menu->addAction(localized("Diğerlerini Kapat"), this, [self, scene] {
      if (self) self->closeOthers(scene);
    });
  return menu;
}

QMenu* EditorTabs::plusMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  QPointer<EditorTabs> self(this);
  menu->addAction(localized("Yeni Sahne…"), this, [self] {
    if (self) self->chooseTemplate();
  });
  const std::vector<QUuid>& tabs = sw_.editorTabs();
  bool header = false;
  for (const StudioScene& scene : sw_.sceneList().scenes()) {
    // Scenes that already have a tab are left out. The heading is added with the first one that
    // remains, so it never stands over an empty list.
    if (std::find(tabs.begin(), tabs.end(), scene.id) != tabs.end()) continue;
    if (!header) {
      menu->addSection(localized("Sahne Aç"));
      header = true;
    }
    menu->addAction(scene.name, this, [self, id = scene.id] {
      if (self) self->sw_.setEditingSceneID(id);
    });
  }
  return menu;
}

void EditorTabs::contextMenuEvent(QContextMenuEvent* event) {
  const std::vector<StudioScene> scenes = openScenes();
  // Tabs and scenes are paired by index, which works because the row was built from openScenes()
  // in the same order. The second bound covers a list that has become shorter than the row.
  for (size_t i = 0; i < tabs_.size() && i < scenes.size(); ++i) {
    EditorTab* tab = tabs_[i];
    if (!tab->rect().contains(tab->mapFrom(this, event->pos()))) continue;
    QMenu* menu = contextMenu(scenes[i], this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    return;
  }
}

void EditorTabs::rebuild() {
  if (dying_) return;
  // Hiding a tab whose rename field has the focus finishes the rename, which rebuilds again.
  if (rebuilding_) {
    rebuildAgain_ = true;
    return;
  }
  rebuilding_ = true;
  // A request that arrives during a pass only sets the flag, and the row is built once more
  // afterwards. The loop ends with the first pass that brings no new request, so the last row
  // built reflects the newest state.
  do {
    rebuildAgain_ = false;
    buildTabs();
  } while (rebuildAgain_);
  rebuilding_ = false;
}

void EditorTabs::buildTabs() {
  std::vector<EditorTab*> old;
  old.swap(tabs_);
  // The old tabs may be handling the event that led here.
  for (EditorTab* tab : old) {
    // A hidden widget takes no room in a layout, so the old tabs don't widen the row while they
    // wait to be deleted.
    tab->hide();
    tab->deleteLater();
  }
  // Read after the old tabs are hidden, as are the scenes below, because hiding can commit a
  // rename that changes them.
  const std::optional<QUuid> editing = sw_.editingSceneID();
  const std::optional<QUuid> program = sw_.program().programSceneID();
  for (const StudioScene& scene : openScenes()) {
    QPointer<EditorTabs> self(this);
    EditorTab::Actions actions;
    // The scene is caught by value: the list it comes from is gone once the loop ends, long before
    // a click.
    actions.onSelect = [self, scene] {
      if (self) self->selectTab(scene);
    };
    actions.onRename = [self, scene] {
      if (self) self->startRename(scene);
    };
    actions.onCommit = [self, scene](std::optional<QString> name) {
      if (self) self->commitRename(scene, name);
    };
    actions.onClose = [self, id = scene.id] {
      if (self) self->closeTab(id);
    };
    // An empty optional is unequal to every ID, so with no edited scene, no program or no rename,
    // no tab gets that mark.
    auto* tab = new EditorTab(scene.name, editing == scene.id, program == scene.id, renaming_ == scene.id,
                              std::move(actions), row_);
    rowLayout_->addWidget(tab);
    tab->show();  // counted by the layout at once, not on the next turn
    tabs_.push_back(tab);
  }
  layoutStrip();
}

void EditorTabs::layoutStrip() {
  row_->adjustSize();
  // Below six tabs the strip hugs them; from six it takes the room it is given and scrolls.
  if (tabs_.size() < 6) {
    scroll_->setFixedWidth(row_->sizeHint().width());
    scroll_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  } else {
    // Undoes the fixed width of a shorter row, which had set both the minimum and the maximum.
    scroll_->setMinimumWidth(0);
    scroll_->setMaximumWidth(QWIDGETSIZE_MAX);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  auto* strip = static_cast<QHBoxLayout*>(layout());
  // The spare room goes to just one of the two: with five tabs the trailing stretch takes it and
  // the plus button stays next to the last tab; with six the scroll area takes it.
  strip->setStretch(strip->indexOf(scroll_), tabs_.size() < 6 ? 0 : 1);
  strip->setStretch(strip->count() - 1, tabs_.size() < 6 ? 1 : 0);
  updateGeometry();
}

QSize EditorTabs::sizeHint() const {
  // Asks for the full row even when it scrolls, plus the gap of 4 and the 28 of the plus button; a
  // parent with less room can still squeeze a strip of six or more.
  return {row_->sizeHint().width() + 4 + 28, std::max(kTabHeight, 28)};
}

}  // namespace pellavo
