#pragma once
// The cameras section's page: the section header (title, live count, the
// studio-wide camera switch) over the grid of camera cards.

class QWidget;

namespace pellavo {

class Switcher;
struct CameraPageServices;
class SectionPages;

QWidget* makeCamerasPage(Switcher& sw, const CameraPageServices& hooks, QWidget* parent);
// Registers the page of the cameras section, its cards given `hooks`.
void registerCamerasPage(SectionPages& pages, CameraPageServices hooks);

}  // namespace pellavo
