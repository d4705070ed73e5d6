#pragma once
// The staff review joined to the studio: the shell's review model over the
// review centre, the centre's hooks into the running studio (moments,
// interactions, the go-live phase, the link confirmation) and the account
// menu's review queue. Main thread.

#include <functional>
#include <memory>

namespace pellavo {

class ReviewCenter;
class ReviewModel;
class StudioModels;

// The review centre's hooks; once, before the first window (and before the
// engine in `models` is made: its hooks reach it when they run).
void wireReview(StudioModels& models);
// The shell's review model over the studio's review centre, held with the models' other neighbours.
std::unique_ptr<ReviewModel> makeStudioReviewModel(ReviewCenter& review);
// What the account menu's "İnceleme Kuyruğu…" runs.
std::function<void()> reviewQueueOpener(ReviewCenter& review);

}  // namespace pellavo
