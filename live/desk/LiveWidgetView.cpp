/*
 * Builds the compact live window's content once, then keeps it in step with the engine by
 * re-reading state on signals. A press goes to a driver function or straight to an engine object;
 * the controls are not changed by hand for it, because the engine's signal later leads to a
 * refresh that reads the new state. The refresh steps share the list of platforms and the chat
 * filter, so the filter has to be settled before the chips and the chat are drawn. Chips and
 * failure cards are kept per platform and reused between refreshes. The clock runs on a timer that
 * is set again at each tick.
 */
#include "live/desk/LiveWidgetView.h"

#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "chat/moderation/views/ChatComposer.h"
#include "chat/moderation/views/ChatModMenu.h"
#include "chat/moderation/views/ChatModNotice.h"
#include "live/desk/DeskViews.h"
#include "live/desk/LiveReport.h"
#include "live/desk/WidgetChatList.h"
#include "live/desk/WidgetPieces.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveFormatting.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/FirstFitting.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QCoroTask>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Installs the layout on `owner`, which then owns it. Margins start at zero because Qt's style
// would otherwise add its own; callers that need some set them afterwards.
QHBoxLayout* row(QWidget* owner, int spacing) {
  auto* r = new QHBoxLayout(owner);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(spacing);
  return r;
}

// Runs an engine task and lets it finish on its own; its outcome shows in the model.
void detach(QCoro::Task<> task) { QCoro::connect(std::move(task), qApp, [] {}); }

}  // namespace

// Passes on the two pointers as the services hold them. Either may be null: the view tests each
// one separately before it builds the parts that need it.
WidgetModeration WidgetModeration::of(const LiveCenter& lc) { return {lc.services().moderation, lc.services().sender}; }

LiveWidgetView::LiveWidgetView(QPointer<Switcher> sw, LiveCenter& lc, ChatHub& chat, AudioCenter& audio, WidgetDriver driver,
                               WidgetModeration moderation, QWidget* parent)
    : QWidget(parent),
      sw_(std::move(sw)),
      lc_(lc),
      chat_(chat),
      audio_(audio),
      driver_(std::move(driver)),
      moderation_(moderation) {
  // Only empty driver entries get a default, so a caller's own function is kept. Without
  // moderation and without a given `ban` the entry stays empty, and answerBan then does nothing
  // after a yes. The missing duration, std::nullopt, makes it the permanent ban.
  if (!driver_.ban && moderation_.mod)
    driver_.ban = [mod = moderation_.mod](const ChatMessage& m) { mod->sanction(m, std::nullopt); };
  // With `this` as the timer's context, Qt drops the pending call when the view is destroyed.
  if (!driver_.after) driver_.after = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
  // The engine's operations are coroutines: detach returns without waiting for the end, and
  // progress reaches the view through the broadcast's signals.
  if (!driver_.goLive) driver_.goLive = [this] { detach(lc_.broadcast().goLive()); };
  if (!driver_.stop) driver_.stop = [this] { detach(lc_.broadcast().stop()); };
  if (!driver_.addDestination) driver_.addDestination = [this](Platform p) { detach(lc_.broadcast().addDestination(p)); };
  setMinimumSize(320, 260);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The header comes first because it creates the status pages and buttons that the refreshAll at
  // the end of the constructor writes to.
  column->addWidget(buildHeader());

  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  // Both bars are off since a bar would take its height from the 26 points of the strip; chips
  // beyond the width are still reached by scrolling.
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setWidgetResizable(true);
  scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroller->setFixedHeight(26);
  auto* chipsBox = new QWidget;
  chipsBox->setAutoFillBackground(false);
  chips_ = row(chipsBox, 6);
  chips_->setContentsMargins(12, 0, 12, 0);
  // The stretch stays the last item, as refreshStrip inserts chips by position from 0, and it
  // keeps them packed at the leading edge.
  chips_->addStretch(1);
  scroller->setWidget(chipsBox);
  // The chips and the 10 points below them share one widget, so hiding it when no platform is
  // listed removes the gap too.
  strip_ = new QWidget(this);
  auto* stripColumn = new QVBoxLayout(strip_);
  stripColumn->setContentsMargins(0, 0, 0, 10);
  stripColumn->addWidget(scroller);
  column->addWidget(strip_);

  failureBox_ = new QWidget(this);
  failures_ = new QVBoxLayout(failureBox_);
  failures_->setContentsMargins(0, 0, 0, 0);
  failures_->setSpacing(0);
  column->addWidget(failureBox_);

  auto* hairline = new Surface(0, adaptiveTone(Palette::track, 0.6), this);
  hairline->setFixedHeight(1);
  column->addWidget(hairline);
  // The notice needs a moderation object to read from, so the row is left out entirely without
  // one.
  if (moderation_.mod) {
    auto* notice = new ChatModNotice(*moderation_.mod, true, this);
    notice->setSpringing(true);
    column->addWidget(notice);
  }

  auto* chatBox = new QWidget(this);
  chatStack_ = new QStackedLayout(chatBox);
  chatEmpty_ = new QWidget(chatBox);
  // An icon alone says nothing: the empty chat says what it is and what will come.
  auto* emptyRow = new QVBoxLayout(chatEmpty_);
  emptyRow->setContentsMargins(20, 12, 20, 12);
  emptyRow->setSpacing(6);
  emptyRow->addStretch(1);
  auto* bubbles = new SymbolView(QStringLiteral("bubble.left.and.bubble.right"), 22, secondaryTone(), {}, chatEmpty_);
  bubbles->setWeight(gfx::UiWeight::regular);
  emptyRow->addWidget(bubbles, 0, Qt::AlignHCenter);
  auto* emptyTitle = new DeskLabel(localized("Henüz mesaj yok"), 12.5, gfx::UiWeight::semibold, primaryTone(), chatEmpty_);
  emptyRow->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  auto* emptyHint = new DeskLabel(localized("İzleyicilerin yazdıkları burada akar."), 11.5, gfx::UiWeight::regular,
                                  secondaryTone(), chatEmpty_);
  emptyHint->setWordWrap(true);
  emptyHint->setAlignment(Qt::AlignHCenter);
  emptyRow->addWidget(emptyHint);
  emptyRow->addStretch(1);
  chatStack_->addWidget(chatEmpty_);
  chatList_ = new WidgetChatList(chat_, chatBox);
  // Bans from the list and from the moderation menu both go through askBan, so neither skips the
  // confirmation.
  chatList_->ban = [this](const ChatMessage& m) { askBan(m); };
  if (moderation_.mod) {
    chatList_->moderationItems = [this](QMenu& menu, const ChatMessage& m) {
      ChatModMenu::fill(&menu, m, *moderation_.mod, [this](const ChatMessage& asked) { askBan(asked); });
    };
  }
  chatStack_->addWidget(chatList_);
  // The only item of the column with a stretch factor: the chat takes the height the other rows
  // leave.
  column->addWidget(chatBox, 1);
  if (moderation_.sender) column->addWidget(new ChatComposer(*moderation_.sender, true, this));

  // Single shot, because refreshClock works out a new delay each time; a fixed interval would
  // drift away from the stream's own seconds.
  clock_.setSingleShot(true);
  connect(&clock_, &QTimer::timeout, this, &LiveWidgetView::refreshClock);
  // The loop over member pointers compiles only while these signals have the same signature; one
  // with other parameters needs its own connect.
  for (auto signal : {&LiveBroadcast::phaseChanged, &LiveBroadcast::startedAtChanged, &LiveBroadcast::statusChanged,
                      &LiveBroadcast::changingChanged})
    connect(&lc_.broadcast(), signal, this, &LiveWidgetView::refreshAll);
  // Enabling or disabling an account changes the idle list of platforms, so an account's change
  // refreshes everything. The accounts are read once, at construction.
  for (PlatformAccount* account : lc_.destinations().accounts()) connect(account, &PlatformAccount::changed, this, &LiveWidgetView::refreshAll);
  connect(&chat_, &ChatHub::messagesChanged, this, &LiveWidgetView::refreshChat);
  connect(&audio_, &AudioCenter::masterMutedChanged, this, &LiveWidgetView::refreshStatus);
  if (sw_) connect(&sw_->cameraList(), &CameraList::camerasOffChanged, this, &LiveWidgetView::refreshStatus);
  // Set before the first refresh so that refreshAll compares against a real list and not an empty
  // one.
  lastPlatforms_ = platforms();
  refreshAll();
}

LiveWidgetView::~LiveWidgetView() = default;

// UTC is enough here: the clock uses only the distance between two instants, which does not depend
// on the time zone.
QDateTime LiveWidgetView::now() const { return driver_.now ? driver_.now() : QDateTime::currentDateTimeUtc(); }

// Creates the header with three status pages (idle, live, busy) and the buttons, and stores the
// pointers refreshStatus needs. It sets no live state itself; until the first refresh the pages
// hold placeholders such as "00:00".
QWidget* LiveWidgetView::buildHeader() {
  auto* header = new QWidget(this);
  header->setFixedHeight(46);
  auto* r = row(header, 6);
  r->setContentsMargins(9, 0, 10, 0);
  auto* brand = new BrandButton(header);
  // showStudio is the one action the constructor gives no default, so the press does nothing
  // unless the caller supplied it.
  connect(brand, &QAbstractButton::clicked, this, [this] {
    if (driver_.showStudio) driver_.showStudio();
  });
  r->addWidget(brand);

  auto* statusBox = new QWidget(header);
  status_ = new QStackedLayout(statusBox);
  idleText_ = new DeskLabel(localized("Yayında değil"), 12.5, gfx::UiWeight::medium, secondaryTone(), statusBox);
  status_->addWidget(idleText_);
  liveStatus_ = new FirstFitting(statusBox);
  // Takes the label pointer by reference, so each call fills a different member: the wide and the
  // narrow variant need a clock label each, since a widget can have only one parent.
  auto clockRow = [](QWidget* parent, DeskLabel*& label) {
    auto* box = new QWidget(parent);
    auto* line = row(box, 6);
    auto* dot = new Surface(3.5, fixedTone(Palette::live()), box);
    dot->setFixedSize(7, 7);
    line->addWidget(dot);
    label = new DeskLabel(QStringLiteral("00:00"), 13, gfx::UiWeight::semibold, primaryTone(), box);
    line->addWidget(label);
    return box;
  };
  auto* wide = new QWidget;
  auto* wideRow = row(wide, 12);
  wideRow->addWidget(clockRow(wide, clockWide_));
  viewerTotal_ = new QWidget(wide);
  auto* totalRow = row(viewerTotal_, 4);
  totalRow->addWidget(new SymbolView(QStringLiteral("eye.fill"), gfx::symbolBoxForText(10), secondaryTone(), {}, viewerTotal_));
  viewersText_ = new DeskLabel({}, 11.5, gfx::UiWeight::medium, secondaryTone(), viewerTotal_);
  totalRow->addWidget(viewersText_);
  wideRow->addWidget(viewerTotal_);
  wideRow->addStretch(1);
  // The wide variant must be added first: viewerTotalShown takes index 0 to mean the variant that
  // has the viewer total.
  liveStatus_->addVariant(wide);
  auto* narrow = new QWidget;
  auto* narrowRow = row(narrow, 0);
  narrowRow->addWidget(clockRow(narrow, clockNarrow_));
  narrowRow->addStretch(1);
  liveStatus_->addVariant(narrow);
  status_->addWidget(liveStatus_);
  busyRow_ = new QWidget(statusBox);
  auto* busy = row(busyRow_, 7);
  auto* spinner = new SpinRing(Palette::ink, busyRow_);
  spinner->setFixedSize(14, 14);
  busy->addWidget(spinner);
  busyText_ = new DeskLabel({}, 12, gfx::UiWeight::regular, secondaryTone(), busyRow_);
  busy->addWidget(busyText_, 1);
  status_->addWidget(busyRow_);
  // An explicit minimum replaces the one Qt would derive from the pages, so a long step text
  // cannot push the buttons out of the header.
  statusBox->setMinimumWidth(60);
  r->addWidget(statusBox, 1);
  r->addSpacing(4);

  scenes_ = new IconFace(QStringLiteral("rectangle.on.rectangle"), false, header);
  scenes_->setToolTip(localized("Sahne"));
  scenes_->setAccessibleName(localized("Sahne"));
  // The menu is built anew at each click, so it shows the scenes and the check mark as they are at
  // that moment.
  connect(scenes_, &QAbstractButton::clicked, this, [this] {
    QMenu menu(this);
    const auto items = sceneItems();
    for (int i = 0; i < items.size(); ++i) {
      QAction* action = menu.addAction(items[i].first, this, [this, i] { chooseScene(i); });
      action->setCheckable(true);
      action->setChecked(items[i].second);
    }
    menu.exec(scenes_->mapToGlobal(QPoint(0, scenes_->height())));
  });
  r->addWidget(scenes_);
  sound_ = new IconFace(QStringLiteral("mic.fill"), false, header);
  // Only the engine is told; the icon follows when masterMutedChanged runs refreshStatus, so a
  // change made elsewhere shows the same way.
  connect(sound_, &QAbstractButton::clicked, this, [this] { audio_.toggleMasterMute(); });
  r->addWidget(sound_);
  camera_ = new IconFace(QStringLiteral("video.fill"), false, header);
  connect(camera_, &QAbstractButton::clicked, this, [this] {
    if (sw_) sw_->cameraList().setCamerasOff(!sw_->cameraList().camerasOff());
  });
  r->addWidget(camera_);
  r->addSpacing(4);
  start_ = new StartButton(header);
  connect(start_, &QAbstractButton::clicked, this, &LiveWidgetView::pressStart);
  r->addWidget(start_);
  end_ = new EndButton(header);
  connect(end_, &QAbstractButton::clicked, this, &LiveWidgetView::pressEnd);
  r->addWidget(end_);
  return header;
}

// The order of the result is the order of the chips: the accounts' order while idle, kAllPlatforms
// order otherwise. With three accounts of which two are enabled, the idle list has two entries;
// once the broadcast leaves idle, only platforms with a status entry count, enabled or not.
std::vector<Platform> LiveWidgetView::platforms() const {
  std::vector<Platform> list;
  if (lc_.broadcast().phase().isIdle()) {
    for (PlatformAccount* account : lc_.destinations().accounts())
      if (account->enabled()) list.push_back(account->platform());
  } else {
    for (Platform p : kAllPlatforms)
      if (lc_.broadcast().status().contains(p)) list.push_back(p);
  }
  return list;
}

// Tests whether the destinations report a status for the platform, not the `failed` flag of the
// broadcast's status, which marks the chips. Platforms that are not listed are not asked.
std::vector<Platform> LiveWidgetView::failedPlatforms() const {
  std::vector<Platform> list;
  for (Platform p : platforms())
    if (lc_.destinations().destinationStatus(p)) list.push_back(p);
  return list;
}

// An empty filter means every platform. The chat list filters its own model through setOnly; this
// gives the same selection from the hub.
QList<ChatMessage> LiveWidgetView::shownMessages() const {
  if (!only_) return chat_.messages();
  QList<ChatMessage> list;
  for (const ChatMessage& m : chat_.messages())
    if (m.platform == *only_) list.append(m);
  return list;
}

// The list gets the filter before refreshChat runs, because refreshChat decides between the list
// and the empty page from what the list's model shows.
void LiveWidgetView::setOnly(std::optional<Platform> only) {
  if (only == only_) return;
  only_ = only;
  chatList_->setOnly(only);
  refreshStrip();
  refreshChat();
}

// Pressing the selected chip clears the filter; pressing another moves the filter there directly,
// without passing through the unfiltered state.
void LiveWidgetView::pressChip(Platform platform) { setOnly(only_ == platform ? std::nullopt : std::optional(platform)); }

void LiveWidgetView::pressStart() {
  if (driver_.goLive) driver_.goLive();
}

// Ending takes two presses: the first arms the button for kConfirmMs (3500 ms), and a second one
// while it is armed stops the stream. A second press at 2000 ms stops it; a press at 4000 ms finds
// the flag cleared and arms again.
void LiveWidgetView::pressEnd() {
  if (confirmEnd_) {
    // Disarmed before the stop is requested, so a further press starts again with arming.
    confirmEnd_ = false;
    end_->setArmed(false, false);
    if (driver_.stop) driver_.stop();
    return;
  }
  confirmEnd_ = true;
  end_->setArmed(true);
  // Each arming clears itself, even when the flag was cleared and set again meanwhile.
  driver_.after(kConfirmMs, [self = QPointer<LiveWidgetView>(this)] {
    // `after` may be the caller's own function with no tie to this view, so the view can be gone
    // when it fires.
    if (!self) return;
    self->confirmEnd_ = false;
    self->end_->setArmed(false);
  });
}

void LiveWidgetView::retry(Platform platform) {
  if (driver_.addDestination) driver_.addDestination(platform);
}

// Keeps a copy of the message, so the answer does not depend on the row still being in the list.
// The box opens without blocking; its end leads to answerBan.
void LiveWidgetView::askBan(const ChatMessage& message) {
  banning_ = message;
  auto* box = new QMessageBox(this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The author's name is chat text. By default Qt guesses the format, and a name containing tags
  // could be shown as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setText(localized("%@ kalıcı olarak yasaklansın mı?", message.author));
  QPushButton* ban = box->addButton(localized("Yasakla"), QMessageBox::DestructiveRole);
  box->addButton(localized("Vazgeç"), QMessageBox::RejectRole);
  // With custom buttons the result code does not tell which one was pressed, so the button itself
  // is compared; closing the box in another way counts as no. If answerBan was already called,
  // banning_ is empty and nothing runs twice.
  connect(box, &QMessageBox::finished, this, [this, box, ban] {
    if (banning_) answerBan(box->clickedButton() == ban);
  });
  box->open();
}

void LiveWidgetView::answerBan(bool ban) {
  // Copied and cleared before the ban runs, so the view no longer counts as waiting for an answer
  // while the driver works.
  const auto message = banning_;
  banning_.reset();
  if (ban && message && driver_.ban) driver_.ban(*message);
}

// Reads the text back from the label of the page in use, so it is as current as the last refresh.
QString LiveWidgetView::statusText() const {
  const auto& phase = lc_.broadcast().phase();
  if (phase.isIdle()) return idleText_->text();
  if (phase.isLive()) return clockText();
  return busyText_->text();
}

QString LiveWidgetView::clockText() const { return clockNarrow_->text(); }
// isHidden tells whether the widget itself was hidden; isVisible would also be false whenever the
// whole window is not shown.
bool LiveWidgetView::viewerTotalShown() const { return !viewerTotal_->isHidden() && liveStatus_->shownIndex() == 0; }
bool LiveWidgetView::startShown() const { return !start_->isHidden(); }
bool LiveWidgetView::startEnabled() const { return start_->isEnabled(); }
bool LiveWidgetView::endShown() const { return !end_->isHidden(); }

// Null for a platform that has no chip at present. The pointer is good only until a refresh drops
// that platform.
DestinationChip* LiveWidgetView::chip(Platform platform) const {
  const auto it = chipViews_.find(platform);
  return it == chipViews_.end() ? nullptr : it->second;
}

QString LiveWidgetView::chipHelp(Platform platform) const {
  const auto it = lc_.broadcast().status().find(platform);
  if (it != lc_.broadcast().status().end() && it->second.failed) return displayName(platform) + QStringLiteral(": ") + it->second.text;
  return displayName(platform);
}

QStringList LiveWidgetView::failureTitles() const {
  QStringList titles;
  for (Platform p : failedPlatforms()) titles << localized("%@ yayını başlamadı", reportPlatformLabel(p));
  return titles;
}

// The button exists in each card, so its presence is not enough: refreshFailures hides it while
// the stream is not live.
bool LiveWidgetView::retryOffered(Platform platform) const {
  const auto it = failureCards_.find(platform);
  if (it == failureCards_.end()) return false;
  auto* button = it->second->findChild<SolidButton*>();
  return button && !button->isHidden();
}

bool LiveWidgetView::chatEmpty() const { return chatStack_->currentWidget() == chatEmpty_; }

// Keeps the order of stageEntries, because chooseScene takes a position in that list. The checked
// item is the program scene, also in studio mode, where a choice changes the preview.
QList<QPair<QString, bool>> LiveWidgetView::sceneItems() const {
  QList<QPair<QString, bool>> items;
  if (!sw_) return items;
  for (const auto& entry : sw_->stageEntries()) items.append({entry.name, sw_->program().programSceneID() == entry.id});
  return items;
}

void LiveWidgetView::chooseScene(int index) {
  if (!sw_) return;
  const auto entries = sw_->stageEntries();
  // The entries are read again here and may have changed while the menu was open, so the index is
  // checked against the new list.
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  // In studio mode a choice only loads the preview; otherwise it switches the program scene.
  if (sw_->program().studioMode())
    sw_->program().setPreviewScene(entries[index].id);
  else
    sw_->program().goToScene(entries[index].id);
}

void LiveWidgetView::refreshAll() {
  const auto list = platforms();
  // The filter goes when its platform leaves the list.
  if (list != lastPlatforms_) {
    // Stored before setOnly. The filter is dropped ahead of the refreshes below, since a filter on
    // a platform without a chip would leave the chat narrowed with nothing to press to undo it.
    lastPlatforms_ = list;
    if (only_ && std::find(list.begin(), list.end(), *only_) == list.end()) setOnly(std::nullopt);
  }
  refreshStatus();
  refreshStrip();
  refreshFailures();
  refreshChat();
}

// Writes the elapsed time and sets the timer for the next tick. With a start at 12:00:00.400 and
// now 12:00:05.100, msecsTo gives 4700 and the clock gets 4.7 seconds. Without a start time it
// shows zero and sets no timer.
void LiveWidgetView::refreshClock() {
  const auto& started = lc_.broadcast().startedAt();
  const QDateTime at = now();
  const double seconds = started ? static_cast<double>(started->msecsTo(at)) / 1000.0 : 0.0;
  const QString text = formatClock(seconds);
  // Both variants get the text, so a change of width never brings up a stale clock.
  clockWide_->setText(text);
  clockNarrow_->setText(text);
  // The next refresh comes as the stream's second turns, when the header's does.
  if (started && lc_.broadcast().phase().isLive() && isVisible()) clock_.start(msToNextClockSecond(*started, at));
}

// Picks the status page from the phase: idle, live, or the busy row for whatever lies between,
// with the step text while starting. The buttons' faces and visibility are then read from the
// engine.
void LiveWidgetView::refreshStatus() {
  const auto& phase = lc_.broadcast().phase();
  if (phase.isIdle()) {
    status_->setCurrentWidget(idleText_);
  } else if (phase.isLive()) {
    status_->setCurrentWidget(liveStatus_);
  } else {
    busyText_->setText(phase.isStarting() ? phase.text : localized("Bitiriliyor…"));
    busyText_->setWordWrap(false);
    status_->setCurrentWidget(busyRow_);
  }
  const auto total = lc_.broadcast().totalViewers();
  // The total is a sum worth showing only across platforms: with one listed, its chip already
  // carries the count. Without a known total it is hidden at any number of platforms.
  const bool showTotal = platforms().size() >= 2 && total.has_value();
  viewerTotal_->setVisible(showTotal);
  if (total) {
    viewersText_->setText(appLocale().toString(static_cast<qlonglong>(*total)));
    viewerTotal_->setAccessibleName(localized("%lld izleyici", *total));
  }
  // Showing or hiding the total changes the width the wide row needs, so the layout has to ask
  // again.
  liveStatus_->updateGeometry();
  // The clock ticks only while it is shown.
  if (phase.isLive()) refreshClock();
  // Stops a tick still pending from an earlier live or visible state, as refreshClock only ever
  // starts the timer.
  if (!phase.isLive() || !isVisible()) clock_.stop();
  const bool muted = audio_.masterMuted();
  sound_->setFace(muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"), muted);
  // The tooltip tells the state when muted, while the accessible name tells what a press will do;
  // the camera button follows the same pattern.
  sound_->setToolTip(muted ? localized("Yayın sesi kapalı") : localized("Yayın sesini kapat"));
  sound_->setAccessibleName(muted ? localized("Yayın sesini aç") : localized("Yayın sesini kapat"));
  // Without a switcher the cameras count as on, and the button's press does nothing.
  const bool off = sw_ && sw_->cameraList().camerasOff();
  camera_->setFace(off ? QStringLiteral("video.slash.fill") : QStringLiteral("video.fill"), off);
  camera_->setToolTip(off ? localized("Kameralar kapalı") : localized("Kameraları kapat"));
  camera_->setAccessibleName(off ? localized("Kameraları Aç") : localized("Kameraları Kapat"));
  // Start shows only when idle and end only when live, so during starting and ending neither can
  // be pressed.
  start_->setVisible(phase.isIdle());
  start_->setReady(lc_.destinations().readyAccounts());
  start_->setEnabled(lc_.destinations().readyAccounts());
  end_->setVisible(phase.isLive());
}

// Brings the chips in line with the platform list in two passes: first it deletes those no longer
// listed, then it creates or reuses one for each listed platform, puts it in place and sets its
// state.
void LiveWidgetView::refreshStrip() {
  const auto list = platforms();
  strip_->setVisible(!list.empty());
  for (auto it = chipViews_.begin(); it != chipViews_.end();) {
    if (std::find(list.begin(), list.end(), it->first) == list.end()) {
      // Deleting a widget also takes it out of its layout; erase returns the next iterator, so the
      // loop must not advance again.
      delete it->second;
      it = chipViews_.erase(it);
    } else {
      ++it;
    }
  }
  int position = 0;
  for (Platform p : list) {
    // operator[] adds a null entry for a new platform, and the reference writes the new chip into
    // the map.
    DestinationChip*& chip = chipViews_[p];
    if (!chip) {
      chip = new DestinationChip(p, chips_->parentWidget());
      connect(chip, &QAbstractButton::clicked, this, [this, p] { pressChip(p); });
    }
    // Removing and inserting moves a chip to its place in the list. If only the second of two
    // platforms had a chip, the new one goes to 0 and the old one to 1, with the stretch still
    // after them.
    chips_->removeWidget(chip);
    chips_->insertWidget(position++, chip);
    const auto s = lc_.broadcast().status().find(p);
    const LiveStatus* status = s == lc_.broadcast().status().end() ? nullptr : &s->second;
    // The order of the tests is the priority: a failure hides progress, and progress hides the
    // viewer count. A failed destination that still has a count of 12 gets the failed mark.
    DestinationChip::State state;
    if (status && status->failed)
      state.mark = DestinationChip::Mark::failed;
    else if (lc_.broadcast().changing().contains(p) || (status && !status->ok))
      state.mark = DestinationChip::Mark::progress;
    else if (status && status->viewers)
      state.mark = DestinationChip::Mark::viewers;
    state.viewers = status ? status->viewers : std::nullopt;
    // True when there is a status and it has a viewer count, has failed or is not ok yet. A status
    // that is ok without a count gives false, and so does no status, even while the platform is
    // changing.
    state.wideRight = !(!status || (!status->viewers && !status->failed && status->ok));
    state.selected = only_ == p;
    // The has_value test matters: an empty optional compares unequal to any platform, so without
    // it every chip would be dimmed when no filter is set.
    state.dimmed = only_.has_value() && only_ != p;
    chip->setState(state);
    chip->setToolTip(chipHelp(p));
    chip->setAccessibleDescription(state.selected ? localized("Seçili") : QString());
  }
}

// Works like refreshStrip, with a card per failed platform. The card is built once; the reason and
// the retry button's visibility are updated at each refresh.
void LiveWidgetView::refreshFailures() {
  const auto failed = failedPlatforms();
  for (auto it = failureCards_.begin(); it != failureCards_.end();) {
    if (std::find(failed.begin(), failed.end(), it->first) == failed.end()) {
      delete it->second;
      it = failureCards_.erase(it);
    } else {
      ++it;
    }
  }
  int position = 0;
  for (Platform p : failed) {
    QWidget*& card = failureCards_[p];
    if (!card) {
      card = new QWidget(failureBox_);
      auto* outer = new QVBoxLayout(card);
      outer->setContentsMargins(12, 0, 12, 10);
      auto* surface = new Surface(9, adaptiveTone(Palette::warning, 0.1), card);
      auto* line = new QHBoxLayout(surface);
      line->setContentsMargins(10, 10, 10, 10);
      line->setSpacing(8);
      line->setAlignment(Qt::AlignTop);
      auto* icon = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), gfx::symbolBoxForText(11),
                                  adaptiveTone(Palette::warning), {}, surface);
      line->addWidget(icon, 0, Qt::AlignTop);
      auto* texts = new QWidget(surface);
      auto* c = new QVBoxLayout(texts);
      c->setContentsMargins(0, 1, 0, 0);
      c->setSpacing(2);
      c->addWidget(new DeskLabel(localized("%@ yayını başlamadı", reportPlatformLabel(p)), 11.5, gfx::UiWeight::semibold,
                                 primaryTone(), texts));
      auto* reason = new DeskLabel({}, 11, gfx::UiWeight::regular, secondaryTone(), texts);
      // Title and reason are both DeskLabels; the name lets the update below find the right one.
      reason->setObjectName(QStringLiteral("reason"));
      reason->setWordWrap(true);
      reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
      c->addWidget(reason);
      line->addWidget(texts, 1);
      auto* retryButton = new SolidButton(localized("Yeniden Dene"), ControlSize::small, surface);
      connect(retryButton, &QAbstractButton::clicked, this, [this, p] { retry(p); });
      line->addWidget(retryButton, 0, Qt::AlignTop);
      outer->addWidget(surface);
    }
    failures_->removeWidget(card);
    failures_->insertWidget(position++, card);
    const auto s = lc_.broadcast().status().find(p);
    // The reason comes from the broadcast's status and is empty when the platform has no entry
    // there, as can happen while idle.
    QString reason = s == lc_.broadcast().status().end() ? QString() : s->second.text;
    // At most four lines of the reason.
    if (auto* label = card->findChild<DeskLabel*>(QStringLiteral("reason"))) {
      label->setText(reason);
      // The cap follows the label's font: a line spacing of 14 allows 56 in height, and longer
      // text is cut off there.
      label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 4);
    }
    // A single destination can be added only to a running stream; when idle, the start button
    // covers it.
    if (auto* button = card->findChild<SolidButton*>()) button->setVisible(lc_.broadcast().phase().isLive());
  }
  failureBox_->setVisible(!failed.empty());
}

// Asks the list's filtered model, so a filter on a platform without messages shows the empty page
// even when other platforms have some.
void LiveWidgetView::refreshChat() {
  const bool empty = chatList_->chatModel().shown().isEmpty();
  chatStack_->setCurrentWidget(empty ? chatEmpty_ : static_cast<QWidget*>(chatList_));
}

// Draws nothing of its own, which leaves the panel's translucent fill visible behind the controls.
void LiveWidgetView::paintEvent(QPaintEvent*) {}

// The clock does not tick while hidden, so its text may be old. Qt marks the widget visible before
// this event, so the isVisible test in refreshClock passes and the timer starts again.
void LiveWidgetView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshStatus();
}

void LiveWidgetView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // No ticks are needed while nothing is seen; showEvent catches up from the start time, so no
  // time is lost.
  clock_.stop();
}

}  // namespace pellavo
