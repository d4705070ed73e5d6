#pragma once
// The go-live window: a header, the stage column (stage, destination strip,
// or the live desk while live, and the bottom bar) and a resizable inspector.
// It owns the window's passing state: the one open sheet, the inspector tab,
// the popovers, the end confirmation and the three-second countdown before
// going live. Every change to the stream goes to the go-live engine.

#include "platforms/account/Platform.h"
#include "studio/widgets/InWindowSheet.h"
#include "live/window/LiveInspector.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PlanLinks.h"
#include "live/window/StageGeometry.h"
#include "studio/widgets/Popover.h"
#include "engine/switcher/Switcher.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace pellavo {

class CategoryCatalog;
class Defaults;
class DestinationStrip;
class LiveBottomBar;
class LiveCenter;
class LiveRoute;
class LiveStage;
class WindowChat;

// The one sheet the window may show; its identity decides whether a new value
// replaces the sheet on show.
struct LiveSheet {
  enum class Kind { destination, summary, plan };
  Kind kind = Kind::destination;
  std::optional<Platform> platform;  // destination
  QString report;                    // summary: the report's id
  bool fresh = false;                // summary: just made
  std::optional<QUuid> plan;         // plan
  QString identity() const;
  static LiveSheet destination(std::optional<Platform> p) { return {Kind::destination, p, {}, false, {}}; }
  static LiveSheet summary(QString report, bool fresh) { return {Kind::summary, {}, std::move(report), fresh, {}}; }
  static LiveSheet planSheet(std::optional<QUuid> id) { return {Kind::plan, {}, {}, false, id}; }
};

class LiveCenterView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kInspectorLowest = 300, kInspectorHighest = 460;

  // The pieces other subsystems add; each may be empty, and an empty one
  // takes no room and does nothing.
  struct Parts {
    std::function<QWidget*(const LiveSheet&, std::function<void()> done, QWidget* parent)> sheet;
    std::function<std::optional<QString>()> pendingReport;  // a finished broadcast's report id
    std::function<void()> clearPendingReport;
    std::function<QString(int minutes)> demoReport;
    std::function<int()> guestCount;
    std::function<void(QObject* context, std::function<void()> changed)> watchGuests;
    std::function<QWidget*(QWidget* parent)> guests;
    std::function<bool()> syncSuggestion;
    std::function<QWidget*(double cardWidth, double width, QWidget* parent)> desk;
    std::function<QWidget*(bool compact, QWidget* parent)> liveControls;
    // Over the live stage's bottom-leading corner: the card that warns of talking into a muted program.
    std::function<QWidget*(QWidget* parent)> mutedTalk;
    std::function<QWidget*(QWidget* parent)> headerStats;
    // The destinations menu while live; it opens a destination's sheet.
    std::function<QWidget*(std::function<void(std::optional<Platform>)> open, QWidget* parent)> destinationsButton;
    // Stream planning is in the program: the plan button and plan sheets.
    bool planning = false;
    // Above the destination strip while not live: the coming plans; `edit` opens a plan's sheet.
    std::function<QWidget*(std::function<void(const QUuid&)> edit, QWidget* parent)> planStrip;
    std::function<QWidget*(QWidget* parent)> historyPanel;
    std::function<QWidget*(QWidget* parent)> settingsPanel;
    std::function<QWidget*(QWidget* parent)> healthPanel;
    std::function<QWidget*(QWidget* parent)> chatPanel;
    std::function<QWidget*(QWidget* parent)> detailsPane;
  };

  // `route`: whether the section was asked to open on the guests.
  LiveCenterView(LiveCenter& lc, LiveRoute& route, WindowChat& chat, LiveWindowServices links, Parts parts,
                 Defaults& settings, Switcher* sw, PlanWindowServices plans, QHash<QString, QString> directives,
                 bool ownHeader, QWidget* parent = nullptr);
  ~LiveCenterView() override;

  // The header's trailing items, for a page that puts them in its own header.
  QWidget* headerTrailing() const { return trailing_; }

  void startCountdown();
  void cancelCountdown();
  void openSheet(const std::optional<LiveSheet>& sheet);
  void askEnd();
  void setTab(InspectorTab tab);
  void toggleSettings();
  void toggleHealth();
  void toggleHistory();
  // A finished broadcast's report may be waiting: shows it unless live.
  void checkPendingReport();
  void checkStartRequest();
  void checkGuestsRoute();

  // State, for tests.
  std::optional<int> countdown() const { return countdown_; }
  const std::optional<LiveSheet>& sheet() const { return sheet_; }
  InspectorTab tab() const { return tab_; }
  bool settingsOpen() const { return settingsPopover_ != nullptr; }
  bool healthOpen() const { return health_ != nullptr; }
  bool historyOpen() const { return history_ != nullptr; }
  InWindowSheet* endConfirmation() const { return confirmEnd_; }
  double inspectorWidth() const;
  double stageHeight() const;
  bool showsDesk() const;
  bool showsStrips() const;
  LiveStage* stage() const { return stage_; }
  LiveBottomBar* bar() const { return bar_; }
  DestinationStrip* strip() const { return strip_; }
  QScrollArea* stageScroll() const { return scroll_; }
  QWidget* planStrip() const { return planStrip_; }
  LiveInspector* inspector() const { return inspector_; }
  const LiveWindowServices& services() const { return links_; }
  QString healthText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void phaseChanged();
  void layoutStageArea();
  void dropPlanStrip();
  void rebuildTrailing();
  void applyDirectives();
  void setInspectorWidth(double width);
  void runGoLive();
  // The planned broadcast that was about to start is no longer starting.
  void dropPlanMarks();
  // Closes `popover` when open, else opens what `make` gives (shaped by `shape`) under `anchor`.
  void togglePopover(QPointer<Popover>& popover, QWidget* anchor, const std::function<QWidget*(QWidget*)>& make,
                     const std::function<void(QWidget*)>& shape = {});
  DeskContents deskContents() const;

  LiveCenter& lc_;
  LiveRoute& route_;
  WindowChat& chat_;
  LiveWindowServices links_;
  Parts parts_;
  Defaults& settings_;
  QPointer<Switcher> sw_;
  PlanWindowServices plans_;
  QHash<QString, QString> directives_;
  bool directivesApplied_ = false;

  std::optional<int> countdown_;
  uint64_t countdownRun_ = 0;
  std::vector<uint64_t> countdownTimers_;
  std::optional<LiveSheet> sheet_;
  QPointer<InWindowSheet> sheetView_;
  InspectorTab tab_ = InspectorTab::details;
  QPointer<Popover> settingsPopover_;
  QPointer<Popover> health_;
  QPointer<Popover> history_;
  QPointer<InWindowSheet> confirmEnd_;
  bool wasLive_ = false;

  QWidget* header_ = nullptr;
  QWidget* trailing_;
  QWidget* settingsButton_ = nullptr;
  QWidget* healthButton_ = nullptr;
  QWidget* historyButton_ = nullptr;
  QScrollArea* scroll_;
  QWidget* area_;
  LiveStage* stage_;
  DestinationStrip* strip_;
  QWidget* desk_ = nullptr;
  QWidget* planStrip_ = nullptr;
  QWidget* mutedTalk_ = nullptr;
  LiveBottomBar* bar_;
  QWidget* handle_;
  LiveInspector* inspector_;
  QWidget* row_;
};

}  // namespace pellavo
