// The separate recordings of a guest show: each live guest's picture and
// voice and the host's voice, while live with "guests.isolate" on.

#include "guests/model/GuestRecordings.h"

#include "audio/devices/AudioInput.h"
#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/record/GuestRecorder.h"

#include <QDir>

#include <vector>

namespace pellavo {

// Keeps the running recorders in step with the stage. sync can be called after any change: it
// starts what is missing, ends what no longer belongs and leaves running files alone. A guest's
// recorder hangs on the Guest and the host's in host_, each detached from its sources before it is
// stopped.
GuestRecordings::GuestRecordings(GuestCenter& center, AudioCenter* audio) : center_(center), audio_(audio) {}

void GuestRecordings::stop(Guest& g) {
  std::shared_ptr<GuestRecorder> recorder = std::exchange(g.recorder, nullptr);
  if (!recorder) return;
  // The taps go first, so that the last samples written are in the file.
  if (g.camera) g.camera->setTap(nullptr);
  if (g.line->input) g.line->input->setRecorder(nullptr);
  recorder->stop();
}

void GuestRecordings::stopHost() {
  // The input is kept beside the recorder, so the detaching reaches the very input that was
  // tapped, even if the channel has another by now.
  auto [recorder, input] = std::exchange(host_, {});
  if (!recorder) return;
  if (input) input->setRecorder(nullptr);
  recorder->stop();
}

void GuestRecordings::finish() {
  // Stopping drops the references, so they are gathered first. All are told to stop before the
  // first wait, which lets the files finish side by side.
  std::vector<std::shared_ptr<GuestRecorder>> finishing;
  for (Guest* g : center_.guests())
    if (g->recorder) finishing.push_back(g->recorder);
  if (host_.first) finishing.push_back(host_.first);
  for (Guest* g : center_.guests()) stop(*g);
  stopHost();
  for (const auto& recorder : finishing) recorder->waitIdle();
}

void GuestRecordings::sync() {
  const GuestServices& links = center_.services();
  const bool active = center_.isolate() && center_.isLive();
  const QString folder = links.recordFolder ? links.recordFolder() : QString();
  const QString fallback = links.defaultRecordFolder ? links.defaultRecordFolder() : QDir::homePath();
  bool anyLive = false;
  for (Guest* g : center_.guests()) {
    const bool live = g->stage().kind == GuestStage::Kind::live;
    anyLive = anyLive || live;
    if (active && live) {
      // A live guest without a camera sink or sound input yet gets no file now; a later sync tries
      // again.
      if (!g->recorder && g->camera && g->line->input) {
        g->recorder = GuestRecorder::make(g->name(), folder, false, fallback);
        g->recorder->attach(*g->camera, *g->line->input);
      }
      continue;
    }
    stop(*g);
  }
  if (!active || !anyLive) {
    stopHost();
    return;
  }
  if (host_.first) return;
  AudioCenter& audio = *audio_;
  for (AudioChannel* ch : audio.channels()) {
    // The host's voice is the first running channel with an input that is neither a guest nor
    // system sound. If there is none, host_ stays empty and the next sync looks again.
    if (ch->guest || ch->isSystem || !ch->running() || !ch->input) continue;
    auto recorder = GuestRecorder::make(center_.hostName(), folder, true, fallback);
    recorder->attachAudio(*ch->input);
    host_ = {recorder, ch->input};
    return;
  }
}

}  // namespace pellavo
