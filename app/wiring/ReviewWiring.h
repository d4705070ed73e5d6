#pragma once
// The staff review joined to the studio: the shell's review model over the
// review centre, the centre's hooks into the running studio (moments,
// interactions, the go-live phase, the link confirmation) and the account
// menu's review queue. Main thread.

#include <functional>

namespace pellavo {

class ReviewModel;
class StudioModels;

// The review centre's hooks; once, before the first window.
void wireReview(StudioModels& models);
// The shell's review model (made once, kept for the process).
ReviewModel* studioReviewModel();
// What the account menu's "İnceleme Kuyruğu…" runs.
std::function<void()> reviewQueueOpener();

}  // namespace pellavo
