#include "app/content/LivePage.h"

#include "app/content/SectionHeader.h"
#include "app/content/SectionPages.h"
#include "live/golive/LiveCenter.h"
#include "live/sheet/DestinationSheet.h"
#include "live/window/LiveCenterView.h"
#include "live/window/StudioLiveWindow.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QVBoxLayout>

namespace pellavo {

void registerLivePage(SectionPages& pages, LiveCenter& lc, LiveRoute& route, const StudioLiveWindowServices& studio) {
  pages.add(AppSection::live, [&lc, &route, studio](Switcher& sw, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // What the harness's directives stage is shown only and never saved.
    LiveCenterView* view = makeLiveCenterView(lc, route, studio, &sw, uiSnapshotOptions(), false, page,
                                              [&lc](LiveCenterView::Parts& parts, const LiveWindowServices& links) {
                                                addDestinationSheet(parts, lc, links);
                                              });
    column->addWidget(new SectionHeader(localized("Canlı Yayın"), QString(), view->headerTrailing(), page));
    column->addWidget(view, 1);
    return page;
  });
}

}  // namespace pellavo
