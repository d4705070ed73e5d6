/*
 * Builds a page from a header stacked over the mixer view, the header taking its texts and
 * trailing widget from that view. Registration only stores a factory, so widgets are made when a
 * page is asked for.
 */
#include "app/content/AudioPage.h"

#include "app/content/SectionHeader.h"
#include "app/content/SectionPages.h"
#include "audio/engine/AudioCenter.h"
#include "studio/mixer/AppSource.h"
#include "studio/mixer/AudioCenterView.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QVBoxLayout>

namespace pellavo {

QWidget* makeAudioPage(AudioCenter& ac, AVSyncCenter& sync, SwitcherTimers& timers, AppSource& apps, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Made before the header, which reads from it, though it is placed below.
  auto* view = new AudioCenterView(ac, sync, timers, apps, page);
  auto* header = new SectionHeader(view->title(), view->subtitle(), view->headerTrailing(), page);
  QObject::connect(view, &AudioCenterView::subtitleChanged, header,
                   [header, view] { header->setSubtitle(view->subtitle()); });
  column->addWidget(header);
  column->addWidget(view, 1);
  return page;
}

// The factory keeps references to `audio` and `sync`, so both must outlive `pages`.
void registerAudioPage(SectionPages& pages, AudioCenter& audio, AVSyncCenter& sync) {
  pages.add(AppSection::audio, [&audio, &sync](Switcher&, QWidget* parent) {
    // Live for the process: the demo camera's timer outlives any one page.
    static QtSwitcherTimers timers;
    // Made on the first request and shared by later pages.
    static const std::unique_ptr<AppSource> apps = makeSystemApps();
    return makeAudioPage(audio, sync, timers, *apps, parent);
  });
}

}  // namespace pellavo
