#include "app/wiring/CaptionsWiring.h"

#include "audio/engine/AudioCenter.h"
#include "guests/model/GuestCenter.h"
#include "live/golive/LiveCenter.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "studio/recording/RecordCenter.h"
#include "studio/renderer/Neighbours.h"

namespace pellavo {

void wireCaptions(RecordCenter& record) {
  RendererServices::shared().makeCaption = [] { return std::make_unique<CaptionLayerDrawing>(); };
  Captions& captions = Captions::shared();
  Captions::Services& links = captions.services();
  links.channels = [] { return AudioCenter::shared().channels(); };
  links.mix = [] { return &AudioCenter::shared().mixState(); };
  links.liveValues = [] { LiveCenter::shared().liveValues(); };
  LiveCenter::shared().services().captions = [] { return CaptionFeed::shared().snapshot(); };
  // A take logs the caption snapshot whenever it changed, besides the live data.
  record.setTakeFeeds([] {
    TakeFeeds feeds = liveDataTakeFeeds();
    feeds.captions = [] {
      const CaptionSnapshot s = CaptionFeed::shared().snapshot();
      return TakeFeeds::Captions{captionSnapshotJson(s), s.segments.isEmpty() && s.live.isEmpty()};
    };
    return feeds;
  });
}

void wireCaptionGuests() {
  // Only once the guests are configured: their model is made on first use.
  Captions::Services& links = Captions::shared().services();
  links.liveGuests = [] { return static_cast<int>(GuestCenter::shared().liveGuests().size()); };
  links.captionNames = [] { return GuestCenter::shared().captionNames(); };
  links.speakerName = [](int slot) { return GuestCenter::shared().speakerName(slot); };
}

}  // namespace pellavo
