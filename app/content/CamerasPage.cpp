/*
 * Builds a page from a header stacked over the camera grid, and registers a factory that makes
 * such a page on request. The header copies its texts from the view, so a signal keeps the
 * subtitle current.
 */
#include "app/content/CamerasPage.h"

#include "app/content/SectionHeader.h"
#include "app/content/SectionPages.h"
#include "sources/cameras/page/CameraCard.h"
#include "sources/cameras/page/CamerasView.h"

#include <QVBoxLayout>

namespace pellavo {

QWidget* makeCamerasPage(Switcher& sw, const CameraPageServices& hooks, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* view = new CamerasView(sw, hooks, page);
  auto* header = new SectionHeader(view->title(), view->subtitle(), view->headerTrailing(), page);
  QObject::connect(view, &CamerasView::subtitleChanged, header, [header, view] { header->setSubtitle(view->subtitle()); });
  column->addWidget(header);
  column->addWidget(view, 1);
  return page;
}

// The factory owns `hooks`, moved in here, so the caller needn't keep them; pages share that one
// copy.
void registerCamerasPage(SectionPages& pages, CameraPageServices hooks) {
  pages.add(AppSection::cameras,
            [hooks = std::move(hooks)](Switcher& sw, QWidget* parent) { return makeCamerasPage(sw, hooks, parent); });
}

}  // namespace pellavo
