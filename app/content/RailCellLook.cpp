#include "app/content/RailCellLook.h"

#include "platform/gfx/Symbols.h"
#include "engine/switcher/CameraInfo.h"
#include "live/golive/LiveFormatting.h"
#include "support/Localized.h"

namespace pellavo {

int liveCameraCount(const std::vector<CameraInfo>& cameras) {
  int n = 0;
  for (const CameraInfo& c : cameras)
    if (!c.isSimulated && c.status == CameraInfo::Status::live()) ++n;
  return n;
}

RailCellLook railCellLook(const RailInputs& in) {
  RailCellLook look;
  look.selected = in.editing ? in.section == AppSection::scenes : in.section == in.current;
  const bool liveCell = in.section == AppSection::live;
  const bool audioCell = in.section == AppSection::audio;
  look.alert = (audioCell && in.muted) || (liveCell && in.phase != RailPhase::idle);
  look.onAir = liveCell && in.phase == RailPhase::live;
  look.spinner = liveCell && in.phase == RailPhase::starting;
  look.strong = look.selected || (liveCell && in.phase != RailPhase::idle) || (audioCell && in.muted);
  look.level = audioCell && !in.muted;
  switch (in.section) {
    case AppSection::stage: look.symbol = gfx::symbol("play.rectangle.fill"); break;
    case AppSection::live: look.symbol = gfx::symbol("dot.radiowaves.left.and.right"); break;
    case AppSection::scenes: look.symbol = gfx::symbol("square.grid.2x2.fill"); break;
    case AppSection::audio:
      look.symbol = in.muted ? gfx::symbol("speaker.slash.fill") : gfx::symbol("waveform");
      break;
    case AppSection::cameras: look.symbol = gfx::symbol("video.fill"); break;
    case AppSection::market: look.symbol = gfx::symbol("storefront.fill"); break;
    case AppSection::settings: look.symbol = gfx::symbol("gearshape.fill"); break;
  }
  if (look.onAir)
    // The go-live window's clock text, from the same start and clock.
    look.caption = formatClock(in.startedAt ? double(in.startedAt->msecsTo(in.now)) / 1000.0 : 0.0);
  else if (audioCell && in.muted)
    look.caption = localized("Sessiz");
  else
    look.caption = sectionTitle(in.section);
  if (in.section == AppSection::cameras && in.liveCameras > 0) look.cameraBadge = in.liveCameras;
  if (in.section == AppSection::settings) look.attention = in.attention;
  return look;
}

}  // namespace pellavo
