#include "app/wiring/CaptionsWiring.h"

#include "app/engine/StudioModels.h"
#include "audio/engine/AudioCenter.h"
#include "engine/livedata/DataSources.h"
#include "guests/model/GuestCenter.h"
#include "live/golive/LiveCenter.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "engine/recording/RecordCenter.h"
#include "engine/renderer/RendererServices.h"

namespace pellavo {

void wireCaptions(StudioModels& models) {
  LiveCenter& live = *models.live;
  RecordCenter& record = models.record;
  models.renderer.makeCaption = [&feed = models.captions.feed()] {
    return std::make_unique<CaptionLayerDrawing>(feed);
  };
  Captions::Services& links = models.captions.services();
  links.channels = [&audio = models.audio] { return audio.channels(); };
  links.mix = [&audio = models.audio] { return &audio.mixState(); };
  links.liveValues = [&live] { live.liveValues(); };
  live.services().captions = [&feed = models.captionFeed] { return feed.snapshot(); };
  // A take logs the caption snapshot whenever it changed, besides the data sources' live values.
  record.setTakeFeeds([&feed = models.captionFeed, values = models.data.live()] {
    TakeFeeds feeds = liveDataTakeFeeds(values);
    feeds.captions = [&feed] {
      const CaptionSnapshot s = feed.snapshot();
      return TakeFeeds::Captions{captionSnapshotJson(s), s.segments.isEmpty() && s.live.isEmpty()};
    };
    return feeds;
  });
}

void wireCaptionGuests(Captions& captions, GuestCenter& guests) {
  Captions::Services& links = captions.services();
  links.liveGuests = [&guests] { return static_cast<int>(guests.staging().liveGuests().size()); };
  links.captionNames = [&guests] { return guests.captionNames(); };
  links.speakerName = [&guests](int slot) { return guests.speakerName(slot); };
  links.speakerSlot = [&guests] { return guests.speakingSlot(); };
}

}  // namespace pellavo
