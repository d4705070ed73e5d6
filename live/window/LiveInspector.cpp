/*
 * Shows one pane at a time under a row of tabs whose titles carry running counts. A click on a tab
 * is handed to select_, and the pane changes only once setTab() is called, which swaps the pane
 * and rebuilds the titles. Chat messages, guest changes and phase changes of the broadcast run
 * refresh(), which renews the titles but leaves the pane alone, so whatever state the pane holds
 * survives them.
 */
#include "live/window/LiveInspector.h"

#include "live/golive/LiveCenter.h"
#include "studio/widgets/TintLabel.h"
#include "live/window/WindowChat.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedTabs.h"
#include "support/Localized.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {

LiveInspector::LiveInspector(LiveCenter& lc, WindowChat& chat, Panes panes, std::function<void(InspectorTab)> select,
                             QWidget* parent)
    : QWidget(parent), lc_(lc), chat_(chat), panes_(std::move(panes)), select_(std::move(select)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  auto* tabBox = new QWidget(this);
  auto* tabRow = new QVBoxLayout(tabBox);
  tabRow->setContentsMargins(14, 12, 14, 8);
  tabs_ = new SegmentedTabs({}, QString(), [this](const QString& item) {
    // The control reports a tab by its text, so each label is built again and compared. The counts
    // are part of that text, which is why refresh() has to follow every change of them.
    for (InspectorTab t : {InspectorTab::details, InspectorTab::chat, InspectorTab::guests})
      if (label(t) == item) {
        if (select_) select_(t);
        else setTab(t);
      }
  }, tabBox);
  tabRow->addWidget(tabs_);
  column_->addWidget(tabBox);
  connect(&lc_.broadcast(), &LiveBroadcast::phaseChanged, this, &LiveInspector::refresh);
  connect(&chat_, &WindowChat::messagesChanged, this, &LiveInspector::refresh);
  if (panes_.watchGuests) panes_.watchGuests(this, [this] { refresh(); });
  showPane();
  refresh();
}

QString LiveInspector::label(InspectorTab tab) const {
  switch (tab) {
    case InspectorTab::details: return localized("Ayrıntılar");
    case InspectorTab::chat: {
      const auto n = chat_.messages().size();
      return n > 0 ? localized("Sohbet · %lld", n) : localized("Sohbet");
    }
    case InspectorTab::guests: {
      // Without a counter, or at zero, the title stands bare; two guests put a 2 after the dot.
      const int n = panes_.guestCount ? panes_.guestCount() : 0;
      return n > 0 ? localized("Konuklar · %lld", n) : localized("Konuklar");
    }
  }
  return {};
}

QStringList LiveInspector::segments() const { return tabs_->items(); }

void LiveInspector::refresh() {
  QStringList items;
  if (!lc_.broadcast().phase().isLive()) items << label(InspectorTab::details);
  items << label(InspectorTab::chat) << label(InspectorTab::guests);
  tabs_->setItems(items);
  tabs_->setSelected(label(tab_));
}

void LiveInspector::setTab(InspectorTab tab) {
  // Choosing the current tab again keeps its pane instead of building a new one.
  if (tab_ == tab && pane_) return;
  tab_ = tab;
  showPane();
  refresh();
}

void LiveInspector::showPane() {
  // Deleting the old pane also takes it out of the layout, so column_ holds one pane at most.
  delete pane_;
  pane_ = nullptr;
  std::function<QWidget*(QWidget*)> make;
  switch (tab_) {
    case InspectorTab::details: make = panes_.details; break;
    case InspectorTab::chat: make = panes_.chat; break;
    case InspectorTab::guests: make = panes_.guests; break;
  }
  pane_ = make ? make(this) : nullptr;
  if (!pane_ && tab_ == InspectorTab::guests) {
    // An empty tab would look broken: say why no guest can come.
    pane_ = new QWidget(this);
    auto* column = new QVBoxLayout(pane_);
    column->setContentsMargins(16, 18, 16, 16);
    auto* why = new TintLabel(localized("Konuk davet etmek için Pellavo hesap hizmeti gerekir; bu kurulumda hizmet "
                                        "ayarlanmadığından şimdilik konuk davet edilemez."),
                              12, TintLabel::secondary(), pane_);
    why->setObjectName(QStringLiteral("guestsUnavailable"));
    why->setWordWrap(true);
    column->addWidget(why);
    column->addStretch(1);
  }
  // A maker that is unset or returns null still leaves a blank widget to fill the space below the
  // tabs.
  if (!pane_) pane_ = new QWidget(this);
  column_->addWidget(pane_, 1);
}

void LiveInspector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::panel.of(this));
}

}  // namespace pellavo
