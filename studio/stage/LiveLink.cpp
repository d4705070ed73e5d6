#include "studio/stage/LiveLink.h"

namespace pellavo {

LiveLink::LiveLink(const Defaults& defaults, QObject* parent)
    : QObject(parent), format_(currentOutputFormat(defaults)) {}

void LiveLink::setFormat(OutputFormat format) {
  if (format == format_) return;
  format_ = format;
  emit formatChanged();
}

void LiveLink::setPhase(Phase phase) {
  if (phase == phase_) return;
  phase_ = phase;
  emit phaseChanged();
}

}  // namespace pellavo
