/*
 * Builds the go-live page and keeps it in step with the broadcast. Signals from the broadcast, the
 * accounts and the guest route end in two idempotent steps: rebuildTrailing, which swaps the
 * header buttons when live turns on or off, and layoutStageArea, which places the stage and what
 * stands below it by hand. The countdown, the open sheet and the popovers are the view's own
 * state; late callbacks are matched against a run number or a sheet identity before they touch it.
 * Going live and ending the stream are handed to coroutines from the window's services, started
 * after the countdown or the confirmation.
 */
#include "live/window/LiveCenterView.h"

#include "engine/frames/FrameStore.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/DestinationCard.h"
#include "live/window/DestinationStrip.h"
#include "live/window/LiveBottomBar.h"
#include "live/window/LiveStage.h"
#include "live/window/WindowChat.h"
#include "live/window/WindowTexts.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelResizeHandle.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/Popover.h"
#include "studio/sidepanel/LiveRoute.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

// Seconds, as the timers count them. The longer one serves the directives that open a popover or a
// menu over the page.
constexpr double kAppearDelay = 0.05, kOptionsDelay = 0.6;

// A pill with a coloured dot and a short health text. The summary is cached so that the measured
// width and the painted text come from the same value; a change in health shows after refresh().
class HealthButton : public PressButton {
 public:
  HealthButton(LiveCenter& lc, QWidget* parent) : PressButton(0.95, parent), lc_(lc) {
    setToolTip(localized("Platformların ayrıntılı durumu"));
    setCursor(Qt::PointingHandCursor);
    refresh();
  }
  void refresh() {
    summary_ = healthSummary(lc_);
    // Ten points of padding on each side, a 7 point dot and a 6 point gap, then the text. A text
    // 80.4 wide gives 113.4, rounded up to 114, plus 2 spare: 116. The font has to match the one
    // in paintLabel, or the text would be cut.
    const double w = 20 + 7 + 6 + QFontMetricsF(gfx::uiFont(11.5, gfx::UiWeight::semibold)).horizontalAdvance(summary_.text);
    setFixedSize(int(std::ceil(w)) + 2, 24);
    update();
  }
  const HealthSummary& summary() const { return summary_; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    // A tone that is neither good nor warning falls through to the live colour.
    QColor c = summary_.tone == HealthTone::good      ? Palette::success.in(a)
               : summary_.tone == HealthTone::warning ? Palette::warning.in(a)
                                                      : Palette::live();
    look::fillRounded(p, box, 12, withOpacity(c, 0.14));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(box.left() + 10, box.center().y() - 3.5, 7, 7));
    p.setFont(gfx::uiFont(11.5, gfx::UiWeight::semibold));
    // The green and red of the light look are too pale for words on their own tint.
    p.setPen(readableOn(c, paintedOver(withOpacity(c, 0.14), Palette::window.in(a))));
    // The text starts at 23: the padding of 10, the dot's 7 and the gap of 6 that refresh()
    // reserved.
    gfx::drawDigitText(p, QRectF(box.left() + 23, box.top(), box.width() - 30, box.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, summary_.text);
  }

 private:
  LiveCenter& lc_;
  HealthSummary summary_;
};

class PlainHeader : public QWidget {
 public:
  // Adding `trailing` to the row reparents it to this header, which then owns it.
  PlainHeader(QWidget* trailing, QWidget* parent) : QWidget(parent) {
    setFixedHeight(46);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 16, 0);
    auto* title = new QLabel(localized("Canlı Yayın"), this);
    title->setFont(gfx::uiFont(15, gfx::UiWeight::semibold));
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(trailing);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::window.of(this));
    p.fillRect(QRect(0, height() - 1, width(), 1), Palette::hairline.of(this));
  }
};

}  // namespace

// The prefix keeps the kinds apart, and a missing platform or plan becomes "new", so two requests
// for a new plan count as the same sheet. `fresh` is left out: a report has one identity whether
// or not it was just made.
QString LiveSheet::identity() const {
  switch (kind) {
    case Kind::destination: return QStringLiteral("dest-") + (platform ? toString(*platform) : QStringLiteral("new"));
    case Kind::summary: return QStringLiteral("sum-") + report;
    case Kind::plan:
      return QStringLiteral("plan-") + (plan ? plan->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("new"));
  }
  return {};
}

// The widgets come first, the connections next and the checks last, because a waiting start
// request may begin the countdown at once, and that writes to the stage and the bar.
LiveCenterView::LiveCenterView(LiveCenter& lc, LiveRoute& route, WindowChat& chat, LiveWindowServices links,
                               Parts parts, Defaults& settings, Switcher* sw, PlanWindowServices plans,
                               QHash<QString, QString> directives, bool ownHeader, QWidget* parent)
    : QWidget(parent),
      lc_(lc),
      route_(route),
      chat_(chat),
      links_(std::move(links)),
      parts_(std::move(parts)),
      settings_(settings),
      sw_(sw),
      plans_(std::move(plans)),
      directives_(std::move(directives)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Made without a parent, since either the header below takes it or a page fetches it through
  // headerTrailing().
  trailing_ = new QWidget;
  auto* trailingRow = new QHBoxLayout(trailing_);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  trailingRow->setSpacing(8);
  if (ownHeader) {
    header_ = new PlainHeader(trailing_, this);
    column->addWidget(header_);
  }

  row_ = new QWidget(this);
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  column->addWidget(row_, 1);

  auto* stageColumn = new QWidget(row_);
  stageColumn->setMinimumWidth(480);
  auto* stageLayout = new QVBoxLayout(stageColumn);
  stageLayout->setContentsMargins(0, 0, 0, 0);
  stageLayout->setSpacing(0);
  scroll_ = new QScrollArea(stageColumn);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // On a short window the destinations run below the stage: the bar shows there is more.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // layoutStageArea sizes the area itself, so the scroll area must not stretch it to the viewport.
  scroll_->setWidgetResizable(false);
  area_ = new QWidget;
  scroll_->setWidget(area_);
  // Neither the viewport nor the area fills itself, so the background drawn in paintEvent shows
  // through.
  scroll_->viewport()->setAutoFillBackground(false);
  area_->setAutoFillBackground(false);
  area_->installEventFilter(this);
  // The bar coming or going narrows or widens the viewport without resizing the view.
  scroll_->viewport()->installEventFilter(this);
  stage_ = new LiveStage(lc_, sw, *links_.timers, FrameStore::handed(links_.frames, "live window"),
                         [this] { cancelCountdown(); }, area_);
  strip_ = new DestinationStrip(lc_, links_, [this](std::optional<Platform> p) {
    openSheet(LiveSheet::destination(p));
  }, area_);
  stageLayout->addWidget(scroll_, 1);
  // The empty middle action is the plan; it is filled in when planning is part of the program.
  LiveBottomBar::Actions actions{[this] { startCountdown(); }, {}, [this] { askEnd(); }};
  if (parts_.planning) actions.plan = [this] { openSheet(LiveSheet::planSheet(std::nullopt)); };
  // The live controls need both their factory and a switcher; without either one the bar gets an
  // empty factory.
  bar_ = new LiveBottomBar(lc_, actions,
                           parts_.liveControls && sw ? LiveBottomBar::MakeControls(parts_.liveControls)
                                                     : LiveBottomBar::MakeControls(),
                           stageColumn);
  stageLayout->addWidget(bar_);
  row->addWidget(stageColumn, 1);

  // The handle reads and writes the width through the setting, so a drag is kept for the next time
  // the window opens.
  handle_ = new PanelResizeHandle([this] { return inspectorWidth(); }, [this](double w) { setInspectorWidth(w); },
                                  kInspectorLowest, kInspectorHighest, keys::liveInspectorWidth.fallback, 1, row_);
  handle_->setToolTip(localized("Paneli boyutlandırmak için sürükle; çift tıklayınca varsayılan genişliğe döner"));
  handle_->setAccessibleName(localized("Panel genişliği"));
  row->addWidget(handle_);

  LiveInspector::Panes panes{parts_.detailsPane, parts_.chatPanel, parts_.guests, parts_.guestCount,
                             parts_.watchGuests};
  inspector_ = new LiveInspector(lc_, chat_, panes, [this](InspectorTab t) { setTab(t); }, row_);
  inspector_->setFixedWidth(int(std::lround(inspectorWidth())));
  row->addWidget(inspector_);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Window-wide, so Escape stops the countdown wherever the focus is in the window.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    if (countdown_) cancelCountdown();
  });

  connect(&lc_.broadcast(), &LiveBroadcast::phaseChanged, this, &LiveCenterView::phaseChanged);
  // A change in the destinations can add or remove a failed row, which alters the desk's height,
  // so the stage area is laid out again along with the health refresh.
  connect(&lc_, &LiveCenter::changed, this, [this] {
    rebuildTrailing();
    layoutStageArea();
  });
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, [this] { layoutStageArea(); });
  connect(&route_, &LiveRoute::guestsChanged, this, &LiveCenterView::checkGuestsRoute);
  // Taken before any phase signal arrives, so a window opened during a broadcast does not treat
  // the next phase change as going live. showEvent picks the chat tab in that case.
  wasLive_ = lc_.broadcast().phase().isLive();
  rebuildTrailing();
  // The start request goes before the report: it closes the open sheet, and in the other order it
  // would close a report whose pending mark had just been cleared. The guests check waits until
  // the view is visible, so showEvent runs it again.
  checkStartRequest();
  checkPendingReport();
  checkGuestsRoute();
}

// The countdown steps hold a plain `this`, so their timers must be cancelled before the view is
// gone. The popovers are closed too, as they hang from buttons that go with the view.
LiveCenterView::~LiveCenterView() {
  ++countdownRun_;
  for (uint64_t t : countdownTimers_) links_.timers->cancel(t);
  if (settingsPopover_) settingsPopover_->dismiss();
  if (health_) health_->dismiss();
  if (history_) history_->dismiss();
}

// Clamped on reading as well as on writing, so a stored 900 gives 460 and a stored 100 gives 300.
double LiveCenterView::inspectorWidth() const {
  const double w = readSetting(settings_, keys::liveInspectorWidth);
  return std::clamp(w, kInspectorLowest, kInspectorHighest);
}

void LiveCenterView::setInspectorWidth(double width) {
  (void)writeSetting(settings_, keys::liveInspectorWidth, std::clamp(width, kInspectorLowest, kInspectorHighest));
  // Reads the setting back instead of using `width`, so the panel shows the clamped value that was
  // kept.
  inspector_->setFixedWidth(int(std::lround(inspectorWidth())));
}

// Gathers what the desk's height depends on. Each account with a destination status adds one row,
// and a missing guest or sync part counts as nothing.
DeskContents LiveCenterView::deskContents() const {
  DeskContents c;
  c.guests = parts_.guestCount ? parts_.guestCount() : 0;
  for (const PlatformAccount* a : lc_.destinations().accounts())
    if (lc_.destinations().destinationStatus(a->platform())) ++c.failedRows;
  c.syncSuggestion = parts_.syncSuggestion && parts_.syncSuggestion();
  return c;
}

// Live without a switcher shows the strips, not the desk. `sw_` is a QPointer, so the answer also
// changes if the switcher is destroyed.
bool LiveCenterView::showsDesk() const { return lc_.broadcast().phase().isLive() && sw_; }
bool LiveCenterView::showsStrips() const { return !showsDesk(); }
double LiveCenterView::stageHeight() const { return stage_->height(); }

// Places everything in the scrolled area by hand, in one of two shapes: stage over desk, or stage
// over plans and destinations. It also creates and removes the parts that belong to one shape, so
// it must run after every change of phase. It can be called at any time, as it works from the
// current state.
void LiveCenterView::layoutStageArea() {
  const double W = scroll_->viewport()->width(), H = scroll_->viewport()->height();
  // Before the first real layout the viewport may have no size; a later resize brings the call
  // back.
  if (W <= 0 || H <= 0) return;
  double y = 0;
  if (showsDesk()) {
    const DeskContents contents = deskContents();
    // The order matters: the card width decides the desk's height, and that height decides how
    // much is left for the stage.
    const double c = deskCardWidth(W, H, contents);
    const double D = deskHeight(c, W, contents);
    const double h = liveStageHeight(W, H, D);
    stage_->setGeometry(0, 0, int(W), int(std::round(h)));
    strip_->hide();
    // The plans leave while live; their view state starts afresh after the stream.
    dropPlanStrip();
    if (!desk_ && parts_.desk) desk_ = parts_.desk(c, W, area_);
    if (desk_) {
      desk_->show();
      // The desk rests 6 above the bottom, or directly under the stage when there is no room. With
      // H 800 and D 200, a stage of 500 puts it at 594; a stage of 600 puts it at 600, and the
      // area grows to 806 and scrolls.
      desk_->setGeometry(0, int(std::max(h, H - D - 6)), int(W), int(D));
    }
    if (!mutedTalk_ && parts_.mutedTalk) mutedTalk_ = parts_.mutedTalk(area_);
    if (mutedTalk_) {
      // The card shows and hides itself; it keeps to the stage's corner.
      const QSize size = mutedTalk_->sizeHint();
      // 20 in from the left and 8 above the stage's bottom edge: a card 40 high on a stage of 500
      // starts at 452.
      mutedTalk_->setGeometry(20, int(h) - size.height() - 8, size.width(), size.height());
      mutedTalk_->raise();
    }
    area_->resize(int(W), int(std::max(H, h + D + 6)));
    return;
  }
  // Deleted rather than hidden, so the next broadcast gets a new desk with nothing left from this
  // one.
  if (desk_) {
    delete desk_;
    desk_ = nullptr;
  }
  // Still reached while live when there is no switcher; the plans have to leave then too.
  if (lc_.broadcast().phase().isLive()) {
    dropPlanStrip();
  } else if (!planStrip_ && parts_.planStrip) {
    planStrip_ = parts_.planStrip([this](const QUuid& id) { openSheet(LiveSheet::planSheet(id)); }, area_);
    // A child added to a parent that is already on show stays hidden until it is shown itself.
    if (planStrip_) planStrip_->show();
  }
  if (mutedTalk_) {
    delete mutedTalk_;
    mutedTalk_ = nullptr;
  }
  const int stripWidth = int(W) - 40;
  // heightForWidth may give 0 for an empty strip, or -1 for a widget that has no such height. The
  // tests for more than 0 keep either from adding a gap.
  const int planHeight = planStrip_ ? planStrip_->heightForWidth(stripWidth) : 0;
  // The plans stand between the stage and the destinations: the stage gives up their room,
  // so the destinations still show their heading above the bottom bar.
  const double h = idleStageHeight(W, H - (planHeight > 0 ? planHeight + 14 : 0));
  stage_->setGeometry(0, 0, int(W), int(std::round(h)));
  y = h + 16;
  strip_->show();
  if (planStrip_) {
    planStrip_->setGeometry(20, int(std::round(y)), stripWidth, planHeight);
    if (planHeight > 0) y += planHeight + 14;
  }
  const int stripHeight = strip_->heightForWidth(stripWidth);
  strip_->setGeometry(20, int(std::round(y)), stripWidth, stripHeight);
  y += stripHeight + 16;
  area_->resize(int(W), int(std::max(H, y)));
}

// The pointer is emptied at once although the widget lives until the event loop runs, so a
// following layout already sees the strip as gone and may make a new one.
void LiveCenterView::dropPlanStrip() {
  if (!planStrip_) return;
  // Later: the strip may be the sender of what led here.
  planStrip_->hide();
  planStrip_->deleteLater();
  planStrip_ = nullptr;
}

bool LiveCenterView::eventFilter(QObject* watched, QEvent* event) {
  // The plan strip grows and shrinks with the plans; the area has no layout to follow it.
  if (watched == area_ && event->type() == QEvent::LayoutRequest) layoutStageArea();
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutStageArea();
  return QWidget::eventFilter(watched, event);
}

void LiveCenterView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutStageArea();
}

void LiveCenterView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.of(this));
  // The resize handle's line between the stage column and the inspector.
  const QRect h = handle_->geometry().translated(row_->pos());
  p.fillRect(QRect(h.center().x(), h.top(), 1, h.height()), Palette::hairline.of(this));
}

// Runs at each show, so a report or guest request that came while the view was hidden is picked up
// here. The directives are applied on the first show alone.
void LiveCenterView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (links_.connectAccountChats) links_.connectAccountChats();
  if (lc_.broadcast().phase().isLive()) setTab(InspectorTab::chat);
  if (!directivesApplied_) {
    directivesApplied_ = true;
    applyDirectives();
  }
  checkPendingReport();
  checkGuestsRoute();
  // The short wait lets the window hand out its initial focus first; clearing it earlier would
  // have no effect. The callback holds nothing of the view, so it does not matter if the view is
  // gone by then.
  links_.timers->after(kAppearDelay, [] {
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  });
  layoutStageArea();
}

// Opens the window in a given state from key and value pairs. The order decides conflicts: a later
// sheet replaces an earlier one, so "liveadd" wins over "liveplan", and "liveguests" wins over
// "livechat".
void LiveCenterView::applyDirectives() {
  const auto& d = directives_;
  if (d.contains(QStringLiteral("liveopen")))
    if (const auto p = platformFromString(d.value(QStringLiteral("liveopen")))) {
      // The Twitch set-up in the state where it shows its device-code card.
      PlatformAccount& twitch = lc_.destinations().account(Platform::twitch);
      if (*p == Platform::twitch && d.contains(QStringLiteral("twitchcode")) && !twitch.connected())
        twitch.stageDeviceCode(d.value(QStringLiteral("twitchcode")), QUrl(QStringLiteral("https://www.twitch.tv/activate")));
      openSheet(LiveSheet::destination(*p));
    }
  if (d.contains(QStringLiteral("liveplan"))) openSheet(LiveSheet::planSheet(std::nullopt));
  if (d.contains(QStringLiteral("livereport")) && parts_.demoReport)
    openSheet(LiveSheet::summary(parts_.demoReport(42), true));
  if (d.contains(QStringLiteral("liveadd"))) openSheet(LiveSheet::destination(std::nullopt));
  if (d.contains(QStringLiteral("liveoptions")))
    links_.timers->after(kOptionsDelay, [self = QPointer<LiveCenterView>(this)] {
      // toggleSettings would close a popover that is already open, hence the check.
      if (self && !self->settingsOpen()) self->toggleSettings();
    });
  // The window at another size, livesize=<w>x<h>: a short one shows the page's scroll bar.
  if (d.contains(QStringLiteral("livesize"))) {
    const QStringList sides = d.value(QStringLiteral("livesize")).split(QLatin1Char('x'));
    // "900x600" gives 900 by 600. A value that does not split into two parts gives an invalid
    // size, and the window keeps its own.
    const QSize size = sides.size() == 2 ? QSize(sides[0].toInt(), sides[1].toInt()) : QSize();
    if (size.isValid()) window()->resize(size);
  }
  // One of the window's menus popped up over the page: livemenu=<n> counts the menu bar's titles from 1.
  if (d.contains(QStringLiteral("livemenu")))
    links_.timers->after(kOptionsDelay, [self = QPointer<LiveCenterView>(this), n = d.value(QStringLiteral("livemenu")).toInt()] {
      QMenuBar* bar = self ? self->window()->findChild<QMenuBar*>() : nullptr;
      if (!bar) return;
      const QList<QAction*> titles = bar->actions();
      // 3 picks index 2; 0 or text that is not a number picks the first title. A number past the
      // end gives null, and nothing opens.
      QAction* title = titles.value(std::max(n, 1) - 1);
      if (!title || !title->menu()) return;
      bar->setActiveAction(title);
    });
  if (d.contains(QStringLiteral("livechat"))) setTab(InspectorTab::chat);
  if (d.contains(QStringLiteral("liveguests"))) setTab(InspectorTab::guests);
}

void LiveCenterView::phaseChanged() {
  const bool live = lc_.broadcast().phase().isLive();
  // Acts on the step from not live to live, so later phase changes within a broadcast leave the
  // tab the user chose.
  if (live && !wasLive_) setTab(InspectorTab::chat);
  wasLive_ = live;
  inspector_->refresh();
  rebuildTrailing();
  layoutStageArea();
  // Last, because a pending report is held back while live and may be shown once the phase has
  // ended.
  checkPendingReport();
}

// The inspector's own tab clicks come through here as well, which keeps `tab_` and the inspector
// in agreement.
void LiveCenterView::setTab(InspectorTab tab) {
  tab_ = tab;
  inspector_->setTab(tab);
}

// Does nothing without a ready account or while a countdown is running. The number 3 shows at
// once, 2 after one second and 1 after two; at three seconds the number goes and the broadcast
// starts.
void LiveCenterView::startCountdown() {
  if (!lc_.destinations().readyAccounts()) return;
  if (countdown_) return;
  countdown_ = 3;
  stage_->setCountdown(countdown_);
  bar_->setCountdown(countdown_);
  // Each start and each cancel raises the number. A step made for run 5 does nothing once the
  // count stands at 6.
  const uint64_t run = ++countdownRun_;
  countdownTimers_.clear();
  // Each step checks that this countdown is still the running one.
  const auto step = [this, run](int value) {
    return [this, run, value] {
      if (run != countdownRun_) return;
      if (value > 0) {
        countdown_ = value;
      } else {
        // Cleared before going live, so Escape has nothing left to cancel from this moment on.
        countdown_.reset();
      }
      stage_->setCountdown(countdown_);
      bar_->setCountdown(countdown_);
      if (value == 0) runGoLive();
    };
  };
  countdownTimers_.push_back(links_.timers->after(1, step(2)));
  countdownTimers_.push_back(links_.timers->after(2, step(1)));
  countdownTimers_.push_back(links_.timers->after(3, step(0)));
}

void LiveCenterView::runGoLive() {
  if (!links_.goLive) return;
  QPointer<LiveCenterView> self(this);
  // The lambda captures nothing and takes its values as parameters, since a coroutine keeps copies
  // of its parameters in its frame, while captures would die with the lambda object.
  auto task = [](QPointer<LiveCenterView> self, std::function<QCoro::Task<>()> goLive) -> QCoro::Task<> {
    co_await goLive();
    // The window may have been closed while going live was awaited.
    if (!self) co_return;
    // Going live failed: the plan's marks go with it.
    if (!self->lc_.broadcast().phase().isLive()) self->dropPlanMarks();
  };
  startTask(task(self, links_.goLive), this);
}

void LiveCenterView::dropPlanMarks() {
  if (plans_.clearStarting) plans_.clearStarting();
  lc_.plans().setPlannedYouTube(std::nullopt);
}

// Also drops the planned broadcast's marks, so a cancelled start is no longer shown as starting.
// The raised run number turns away a step that still comes through after its timer was cancelled.
void LiveCenterView::cancelCountdown() {
  dropPlanMarks();
  ++countdownRun_;
  for (uint64_t t : countdownTimers_) links_.timers->cancel(t);
  countdownTimers_.clear();
  countdown_.reset();
  stage_->setCountdown(std::nullopt);
  bar_->setCountdown(std::nullopt);
}

void LiveCenterView::openSheet(const std::optional<LiveSheet>& sheet) {
  // The same sheet is already on show: the new value is stored and the widget stays as it is,
  // rather than closing and opening again.
  if (sheet && sheet_ && sheet->identity() == sheet_->identity() && sheetView_) {
    sheet_ = sheet;
    return;
  }
  if (sheetView_) {
    InWindowSheet* old = sheetView_;
    // Emptied before dismissing, so the old sheet's closing callback finds no view and leaves
    // `sheet_` alone.
    sheetView_ = nullptr;
    old->dismiss();
  }
  sheet_ = sheet;
  // The request stays in `sheet_` even when no widget can be made for it. With no sheet view on
  // show, asking again for the same identity tries once more.
  if (!sheet || !parts_.sheet) return;
  const QString identity = sheet->identity();
  QPointer<LiveCenterView> self(this);
  // A `done` that arrives late from a replaced sheet is ignored: one made for "dest-new" does
  // nothing while "plan-new" is open.
  auto done = [self, identity] {
    if (self && self->sheet_ && self->sheet_->identity() == identity) self->openSheet(std::nullopt);
  };
  QWidget* content = parts_.sheet(*sheet, done, nullptr);
  if (!content) return;
  // Runs when the sheet closes by itself. It resets the state if this sheet is still the current
  // one, so that the same sheet can be opened again.
  sheetView_ = InWindowSheet::open(this, content, [self, identity] {
    if (self && self->sheet_ && self->sheet_->identity() == identity && !self->sheetView_.isNull()) {
      self->sheet_.reset();
      self->sheetView_ = nullptr;
    }
  });
}

void LiveCenterView::askEnd() {
  // One confirmation at a time; the QPointer empties itself when the sheet is destroyed, and the
  // question can be asked again.
  if (confirmEnd_) return;
  confirmEnd_ = InWindowSheet::confirm(this, localized("Yayın bitirilsin mi?"), endMessage(lc_), localized("Yayını Bitir"),
                                       [this] {
                                         if (links_.stop) startTask(links_.stop(), this);
                                       });
}

void LiveCenterView::checkPendingReport() {
  if (!parts_.pendingReport) return;
  const auto report = parts_.pendingReport();
  // While live the report is left pending, not cleared, so the next check after the broadcast can
  // still show it.
  if (!report || lc_.broadcast().phase().isLive()) return;
  openSheet(LiveSheet::summary(*report, true));
  if (parts_.clearPendingReport) parts_.clearPendingReport();
}

void LiveCenterView::checkStartRequest() {
  if (!plans_.hasStartRequest || !plans_.hasStartRequest()) return;
  // Taken before acting on it, so the request is carried out once.
  if (plans_.takeStartRequest) plans_.takeStartRequest();
  openSheet(std::nullopt);
  // startCountdown makes the same test but returns silently; here the plan's marks must be dropped
  // when no account is ready.
  if (lc_.destinations().readyAccounts()) {
    startCountdown();
  } else {
    dropPlanMarks();
  }
}

void LiveCenterView::checkGuestsRoute() {
  // While the view is hidden the request stays set, and showEvent picks it up.
  if (!route_.guests() || !isVisible()) return;
  setTab(InspectorTab::guests);
  route_.setGuests(false);
}

QString LiveCenterView::healthText() const { return healthSummary(lc_).text; }

// An open popover is told by its QPointer, which empties when the popover is destroyed. A missing
// factory or anchor means nothing opens, as for the health panel while not live, when its button
// does not exist.
void LiveCenterView::togglePopover(QPointer<Popover>& popover, QWidget* anchor,
                                   const std::function<QWidget*(QWidget*)>& make,
                                   const std::function<void(QWidget*)>& shape) {
  if (popover) {
    popover->dismiss();
    return;
  }
  if (!make || !anchor) return;
  QWidget* content = make(nullptr);
  if (shape) shape(content);
  popover = Popover::open(anchor, content, Popover::Side::below);
}

void LiveCenterView::toggleSettings() { togglePopover(settingsPopover_, settingsButton_, parts_.settingsPanel); }

void LiveCenterView::toggleHealth() {
  togglePopover(health_, healthButton_, parts_.healthPanel, [](QWidget* content) {
    content->setFixedWidth(380);
    content->setMinimumHeight(160);
    content->setMaximumHeight(420);
  });
}

void LiveCenterView::toggleHistory() { togglePopover(history_, historyButton_, parts_.historyPanel); }

// The health button doubles as the record of which set was built, since it exists in the live set
// alone. When that still matches, the buttons are kept and just the health text is refreshed, so
// an open popover keeps its anchor.
void LiveCenterView::rebuildTrailing() {
  auto* layout = trailing_->layout();
  const bool live = lc_.broadcast().phase().isLive();
  const bool wasBuiltLive = healthButton_ != nullptr;
  if (settingsButton_ && live == wasBuiltLive) {
    // The member is a plain QWidget because the button's class is local to this file.
    if (auto* health = dynamic_cast<HealthButton*>(healthButton_)) health->refresh();
    return;
  }
  // takeAt hands over the layout item, and deleting an item does not delete its widget, so both
  // are deleted. The settings button's pointer is set again at the end of this call.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  healthButton_ = historyButton_ = nullptr;
  if (live) {
    if (parts_.headerStats)
      if (QWidget* stats = parts_.headerStats(trailing_)) layout->addWidget(stats);
    auto* health = new HealthButton(lc_, trailing_);
    connect(health, &QAbstractButton::clicked, this, &LiveCenterView::toggleHealth);
    healthButton_ = health;
    layout->addWidget(health);
    if (parts_.destinationsButton)
      if (QWidget* menu = parts_.destinationsButton(
              [this](std::optional<Platform> p) { openSheet(LiveSheet::destination(p)); }, trailing_))
        layout->addWidget(menu);
  } else {
    auto* history = new HeaderButton(localized("Geçmiş Yayınlar"), gfx::symbol("chart.bar.xaxis"), false, trailing_);
    history->setToolTip(localized("Önceki yayınların izleyici, mesaj ve takipçi grafikleri"));
    connect(history, &QAbstractButton::clicked, this, &LiveCenterView::toggleHistory);
    historyButton_ = history;
    layout->addWidget(history);
  }
  auto* settings = new HeaderButton(localized("Yayın Ayarları"), gfx::symbol("slider.horizontal.3"), false, trailing_);
  settings->setToolTip(localized("Kayıt, ekran uyarıları ve yayın kalitesi"));
  connect(settings, &QAbstractButton::clicked, this, &LiveCenterView::toggleSettings);
  settingsButton_ = settings;
  layout->addWidget(settings);
}

}  // namespace pellavo
