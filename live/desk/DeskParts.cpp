/*
 * Fills the slots of the go-live window with factories and callbacks, so the window can create its
 * desk widgets on demand. Reports travel between window and meter as id text, upper case and
 * without braces, and are looked up again when a sheet opens.
 */
#include "live/desk/DeskParts.h"

#include "audio/engine/AudioCenter.h"
#include "live/desk/LiveControls.h"
#include "live/desk/LiveDesk.h"
#include "live/desk/LiveDestinationsButton.h"
#include "live/desk/LiveHeaderStats.h"
#include "live/desk/LiveHistoryPanel.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveReportSheet.h"
#include "live/desk/MutedTalkCallout.h"
#include "live/golive/LiveCenter.h"
#include "engine/switcher/Switcher.h"

#include <QPointer>

namespace pellavo {

// The live center, the audio center and the meter are captured by reference and must outlive the
// parts. The switcher is held through a QPointer instead: once it is gone, the desk and the live
// controls return null.
void addDeskParts(LiveCenterView::Parts& parts, LiveCenter& lc, AudioCenter& audio, LiveMeter& meter, Switcher* sw,
                  std::function<LiveCenterView*()> view, LiveDesk::GuestDeckMaker guestDeck) {
  QPointer<Switcher> studio(sw);
  // Summaries are the report sheet; other sheets stay with their owners.
  auto others = parts.sheet;
  // The previous handler was copied before this assignment replaces it, so sheets other than
  // summaries still reach it. Null is returned if there was none, or if the meter has no report
  // with that id.
  parts.sheet = [others, &meter](const LiveSheet& sheet, std::function<void()> done, QWidget* parent) -> QWidget* {
    if (sheet.kind != LiveSheet::Kind::summary) return others ? others(sheet, std::move(done), parent) : nullptr;
    const auto report = meter.report(QUuid::fromString(sheet.report));
    if (!report) return nullptr;
    auto* view = new LiveReportSheet(*report, sheet.fresh, std::move(done));
    view->setParent(parent);
    return view;
  };
  parts.pendingReport = [&meter]() -> std::optional<QString> {
    const auto& pending = meter.pending();
    if (!pending) return std::nullopt;
    return pending->id.toString(QUuid::WithoutBraces).toUpper();
  };
  parts.clearPendingReport = [&meter] { meter.setPending(std::nullopt); };
  parts.demoReport = [&meter](int minutes) { return meter.makeDemo(minutes).id.toString(QUuid::WithoutBraces).toUpper(); };
  // The unnamed second number is ignored; just the card width is passed on.
  parts.desk = [studio, &lc, guestDeck](double cardWidth, double, QWidget* parent) -> QWidget* {
    if (!studio) return nullptr;
    return new LiveDesk(*studio, lc, cardWidth, {}, parent, guestDeck);
  };
  parts.liveControls = [studio, &audio](bool compact, QWidget* parent) -> QWidget* {
    if (!studio) return nullptr;
    return new LiveControls(*studio, audio, compact, parent);
  };
  parts.mutedTalk = [&audio](QWidget* parent) -> QWidget* {
    return new MutedTalkCallout(audio, MutedTalkCallout::forcedBySnapshot(), {}, parent);
  };
  parts.headerStats = [&lc, &meter](QWidget* parent) -> QWidget* {
    return new LiveHeaderStats(lc, meter, parent);
  };
  parts.destinationsButton = [&lc](std::function<void(std::optional<Platform>)> open, QWidget* parent) -> QWidget* {
    return new LiveDestinationsButton(lc, std::move(open), {}, parent);
  };
  // The window is looked up when a report is clicked, not when the panel is made, and the click
  // does nothing if there is no window.
  parts.historyPanel = [view, &meter](QWidget* parent) -> QWidget* {
    return new LiveHistoryPanel(meter, [view](const LiveReport& report) {
      LiveCenterView* window = view ? view() : nullptr;
      if (!window) return;
      window->toggleHistory();  // closes the popover first
      window->openSheet(LiveSheet::summary(report.id.toString(QUuid::WithoutBraces).toUpper(), false));
    }, parent);
  };
}

}  // namespace pellavo
