/*
 * Stacks the side panel's sections in a scroll area and gives the height left over to the chat.
 * The constructor builds each section from a factory in the services, or uses the built-in sound
 * section, and hands them actions that lead to other parts of the app. fit() places everything by
 * hand and runs again when the panel is resized or the section column asks for a new layout.
 */
#include "studio/sidepanel/StageSidePanel.h"

#include "studio/widgets/Palette.h"
#include "studio/widgets/WindowDragRegion.h"
#include "studio/sidepanel/AudioSection.h"
#include "studio/sidepanel/ChatSection.h"
#include "engine/switcher/Switcher.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// The 1-point line down the panel's leading edge, over everything.
class EdgeLine : public QWidget {
 public:
  explicit EdgeLine(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::primary(appearanceOf(this), 0.07 / 0.85));
  }
};

}  // namespace

StageSidePanel::StageSidePanel(Switcher& sw, AudioCenter& ac, StageChat& chat, const SidePanelServices& services,
                               QWidget* parent)
    : QWidget(parent), sw_(sw), ac_(ac), chatHub_(chat), services_(services) {
  // Its fill is opaque: what lies beneath (the program's glow) is not painted
  // under it, nor does a repaint of the glow reach it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  drag_ = new WindowDragRegion(this);

  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setWidgetResizable(true);
  area_->setAutoFillBackground(false);
  area_->viewport()->setAutoFillBackground(false);
  stack_ = new QWidget;
  stack_->setAutoFillBackground(false);
  stackDrag_ = new WindowDragRegion(stack_);
  auto* column = new QVBoxLayout(stack_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const SidePanelContext context{sw_, ac_, chatHub_, actions()};
  // A factory from the services wins, even for sound, and sound_ is then left unset. A section
  // without a factory adds no view, but its gap is still added.
  auto place = [&](SideSection which, int gapAfter) {
    QWidget* view = nullptr;
    if (const SideSectionFactory make = services_.section(which)) view = make(context, stack_);
    else if (which == SideSection::sound) view = sound_ = new AudioSection(sw_, ac_, stack_);
    if (view) {
      sections_.insert(which, view);
      column->addWidget(view);
    }
    column->addSpacing(gapAfter);
  };
  column->addSpacing(12);
  place(SideSection::guests, 8);
  place(SideSection::sound, 10);
  place(SideSection::moments, 10);
  place(SideSection::page, 10);
  place(SideSection::interactions, 10);
  // Takes up spare height when the scroll area is taller than the sections, so they stay at the
  // top.
  column->addStretch(1);
  area_->setWidget(stack_);
  stack_->setAutoFillBackground(false);  // setWidget turns it on; the panel's fill shows through
  // Layout requests and resizes of the column go to the column, not to this panel; the filter is
  // how fit() hears of them.
  stack_->installEventFilter(this);

  chat_ = new ChatSection(sw_, chatHub_, services_, this);
  if (const auto& confirm = services_.confirmChatBans) confirm(chat_);
  edge_ = new EdgeLine(this);
  fit();
}

SidePanelActions StageSidePanel::actions() {
  // Filled by position, so the order must match the fields of SidePanelActions. The lambdas hold
  // this panel and must not be called after it is gone.
  return {[this] { guestOptions(); }, [this] { configureMoments(); }, [this] { momentsStore(); },
          [this] { configurePage(); }, [this] { configureInteractions(); }};
}

// The route is set before the section is shown, so the live section can open at the guests.
// configure() keeps the same order for its settings pane.
void StageSidePanel::guestOptions() {
  if (const auto& route = services_.routeToGuests) route();
  showSection(sw_, AppSection::live);
}

void StageSidePanel::configure(const char* pane) {
  if (const auto& set = services_.setSettingsPane) set(QString::fromLatin1(pane));
  showSection(sw_, AppSection::settings);
}

void StageSidePanel::configureMoments() { configure("moments"); }
void StageSidePanel::momentsStore() { showSection(sw_, AppSection::market); }
void StageSidePanel::configurePage() { configure("page"); }
void StageSidePanel::configureInteractions() { configure("interactions"); }

// isHidden() tells whether fit() hid the chat, also while the panel itself is not on screen, when
// isVisible() would be false anyway.
bool StageSidePanel::chatShown() const { return !chat_->isHidden(); }

// Asks the layout at the panel's width rather than reading the column's height, which the
// resizable scroll area may have stretched.
int StageSidePanel::sectionsHeight() const {
  QLayout* layout = stack_->layout();
  const int w = width();
  int h = layout->hasHeightForWidth() ? layout->heightForWidth(w) : layout->sizeHint().height();
  return h;
}

void StageSidePanel::fit() {
  // Moving, showing or hiding children can bring events that call fit() again; the flag stops it
  // from running inside itself.
  if (fitting_) return;
  fitting_ = true;
  const int w = width();
  const int h = height();
  const int sections = sectionsHeight();
  drag_->setGeometry(rect());
  // Say the sections need 500 and kChatLeast were 200: at a height of 700 the chat gets exactly
  // 200, while at 699 it is hidden and the sections take the whole panel, scrolling if they do not
  // fit.
  if (sections + kChatLeast <= h) {
    area_->setGeometry(0, 0, w, sections);
    chat_->setGeometry(0, sections, w, h - sections);
    chat_->show();
  } else {
    area_->setGeometry(0, 0, w, h);
    chat_->hide();
  }
  // The drag region is in no layout, so it is sized here and kept below the sections, which get
  // the mouse first.
  stackDrag_->setGeometry(stack_->rect());
  stackDrag_->lower();
  edge_->setGeometry(0, 0, 1, h);
  // Raised on each pass so that the line stays above the scroll area and the chat.
  edge_->raise();
  fitting_ = false;
}

void StageSidePanel::resizeEvent(QResizeEvent*) { fit(); }

bool StageSidePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stack_) {
    if (event->type() == QEvent::LayoutRequest) fit();
    // The scroll area can resize the column without a call to fit(), so the drag region follows
    // here too.
    if (event->type() == QEvent::Resize) {
      stackDrag_->setGeometry(stack_->rect());
      stackDrag_->lower();
    }
  }
  // Events are only watched and pass on to the column.
  return QWidget::eventFilter(watched, event);
}

void StageSidePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Covers the whole rectangle, as WA_OpaquePaintEvent requires; Qt does not clear the background
  // first.
  p.fillRect(rect(), Palette::panel.of(this));
}

}  // namespace pellavo
