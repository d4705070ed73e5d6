// The separate recordings of a guest show: each live guest's picture and
// voice and the host's voice, while live with "guests.isolate" on.

#include "audio/devices/AudioInput.h"
#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/record/GuestRecorder.h"

#include <QDir>

namespace pellavo {

void GuestCenter::stopRecorder(Guest& g) {
  std::shared_ptr<GuestRecorder> recorder = std::exchange(g.recorder, nullptr);
  if (!recorder) return;
  // The taps go first, so that the last samples written are in the file.
  if (g.camera) g.camera->setTap(nullptr);
  if (g.line->input) g.line->input->setRecorder(nullptr);
  recorder->stop();
}

void GuestCenter::stopHostRecorder() {
  auto [recorder, input] = std::exchange(hostRecorder_, {});
  if (!recorder) return;
  if (input) input->setRecorder(nullptr);
  recorder->stop();
}

void GuestCenter::syncRecorders() {
  const bool active = isolate_ && isLive();
  const QString folder = links_.recordFolder ? links_.recordFolder() : QString();
  const QString fallback = links_.defaultRecordFolder ? links_.defaultRecordFolder() : QDir::homePath();
  bool anyLive = false;
  for (Guest* g : guests_) {
    const bool live = g->stage().kind == GuestStage::Kind::live;
    anyLive = anyLive || live;
    if (active && live) {
      if (!g->recorder && g->camera && g->line->input) {
        g->recorder = GuestRecorder::make(g->name(), folder, false, fallback);
        g->recorder->attach(*g->camera, *g->line->input);
      }
      continue;
    }
    stopRecorder(*g);
  }
  if (!active || !anyLive) {
    stopHostRecorder();
    return;
  }
  if (hostRecorder_.first) return;
  AudioCenter& audio = *audio_;
  for (AudioChannel* ch : audio.channels()) {
    if (ch->guest || ch->isSystem || !ch->running() || !ch->input) continue;
    auto recorder = GuestRecorder::make(hostName(), folder, true, fallback);
    recorder->attachAudio(*ch->input);
    hostRecorder_ = {recorder, ch->input};
    return;
  }
}

}  // namespace pellavo
