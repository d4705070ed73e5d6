#pragma once
// The separate recordings of a guest show: a file for each live guest's
// picture and voice and one for the host's voice, kept while live with
// "guests.isolate" on. Owned by the guest centre, main thread only.

#include <memory>
#include <utility>

namespace pellavo {

class AudioCenter;
class AudioInput;
class Guest;
class GuestCenter;
class GuestRecorder;

class GuestRecordings {
 public:
  GuestRecordings(GuestCenter& center, AudioCenter* audio);

  // The files follow the live guests; everything stops once off air, with the
  // setting off, or when no guest is live.
  void sync();
  // Ends one guest's file, its taps first.
  void stop(Guest& guest);
  // Ends every file and returns once each is written whole.
  void finish();
  const std::shared_ptr<GuestRecorder>& hostRecorder() const { return host_.first; }

 private:
  void stopHost();

  GuestCenter& center_;
  AudioCenter* audio_;
  std::pair<std::shared_ptr<GuestRecorder>, std::shared_ptr<AudioInput>> host_;
};

}  // namespace pellavo
