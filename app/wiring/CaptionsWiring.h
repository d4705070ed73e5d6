#pragma once
// Live captions joined to the studio: caption layers draw the caption feed,
// the controller listens to the mixer's channels (or the guests' voices),
// the go-live engine publishes the caption words and takes record the
// caption snapshots. Main thread, at start-up, before the engine and any
// renderer are made.

namespace pellavo {

class Captions;
class GuestCenter;
class StudioModels;

// The engine `models.live` publishes the caption words; the takes of
// `models.record` log the caption snapshots.
void wireCaptions(StudioModels& models);
// Once the guests' model is made: guests' voices and names in the captions.
void wireCaptionGuests(Captions& captions, GuestCenter& guests);

}  // namespace pellavo
