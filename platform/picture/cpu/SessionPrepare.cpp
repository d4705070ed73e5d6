// The order in which a session prepares its nodes. Preparations that share no
// state run side by side: a look's two glows are each blurred twice at a
// quarter of the frame's size, and one such blur alone keeps few workers busy.

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/Session.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <unordered_map>

namespace pellavo::cpu {

void Session::prepareAll() {
  const size_t n = order_.size();
  std::unordered_map<const PictureNode*, size_t> index;
  for (size_t i = 0; i < n; ++i) index.emplace(order_[i], i);
  // reads: per node, the nodes that drawing it may visit (itself and all
  // below it), as bits.
  const size_t words = (n + 63) / 64;
  std::vector<uint64_t> reads(n * words, 0);
  std::vector<std::vector<size_t>> inputs(n);
  for (size_t i = 0; i < n; ++i) {
    reads[i * words + i / 64] |= 1ULL << (i % 64);
    for (const auto& in : order_[i]->inputs) {
      const size_t j = index.at(in.get());
      inputs[i].push_back(j);
      for (size_t w = 0; w < words; ++w) reads[i * words + w] |= reads[j * words + w];
    }
  }
  // What preparing node i may change now: nothing, or itself and the inputs
  // whose pixels it would make (those not in memory yet). Preparations only
  // ever make more pixels, so this never grows.
  auto changed = [&](size_t i) {
    std::vector<size_t> changes;
    if (!changesWhenPrepared(*order_[i])) return changes;
    changes.push_back(i);
    for (size_t j : inputs[i]) {
      if (!sourceOf(*order_[j])) changes.push_back(j);
    }
    return changes;
  };
  auto reaches = [&](size_t reader, size_t j) { return (reads[reader * words + j / 64] >> (j % 64)) & 1; };
  auto clash = [&](size_t a, size_t b) {
    for (size_t j : changed(a)) {
      if (reaches(b, j)) return true;
    }
    for (size_t j : changed(b)) {
      if (reaches(a, j)) return true;
    }
    return false;
  };

  std::vector<char> done(n, 0);
  size_t left = n;
  std::vector<size_t> wave, waiting;
  while (left > 0) {
    wave.clear();
    waiting.clear();
    for (size_t i = 0; i < n; ++i) {
      if (done[i]) continue;
      bool ready = true;
      for (size_t j : inputs[i]) ready = ready && done[j];
      // A node waits for every preparation below it, and for any earlier one
      // it clashes with, so that those keep the order of the plan.
      bool free = ready;
      for (size_t k : waiting) free = free && !clash(k, i);
      for (size_t k : wave) free = free && !clash(k, i);
      if (free && !changesWhenPrepared(*order_[i])) {
        done[i] = 1;
        --left;
      } else if (free) {
        wave.push_back(i);
      } else {
        waiting.push_back(i);
      }
    }
    if (wave.empty()) continue;
    if (wave.size() == 1) {
      prepare(*order_[wave.front()]);
    } else {
      std::mutex failure;
      std::exception_ptr thrown;
      config_.workers->run(static_cast<int>(wave.size()), 1, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) {
          try {
            prepare(*order_[wave[static_cast<size_t>(k)]]);
          } catch (...) {
            // Rethrown on the calling thread: no worker may end with it.
            std::lock_guard lock(failure);
            if (!thrown) thrown = std::current_exception();
          }
        }
      });
      if (thrown) std::rethrow_exception(thrown);
    }
    for (size_t i : wave) done[i] = 1;
    left -= wave.size();
  }
}

}  // namespace pellavo::cpu
