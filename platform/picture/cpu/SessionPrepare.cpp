// The order in which a session prepares its nodes. Preparations that share no
// state run side by side: a look's two glows are each blurred twice at a
// quarter of the frame's size, and one such blur alone keeps few workers busy.

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/Session.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pellavo::cpu {

namespace {

// Sets of nodes as bits, one row of `words` words per member.
struct BitRows {
  size_t words = 0;
  std::vector<uint64_t> bits;
  BitRows(size_t rows, size_t columns) : words((columns + 63) / 64), bits(rows * words, 0) {}
  uint64_t* row(size_t r) { return bits.data() + r * words; }
  const uint64_t* row(size_t r) const { return bits.data() + r * words; }
  void set(size_t r, size_t c) { row(r)[c / 64] |= 1ULL << (c % 64); }
  bool has(size_t r, size_t c) const { return (row(r)[c / 64] >> (c % 64)) & 1; }
  bool meets(size_t r, const BitRows& other, size_t o) const {
    for (size_t w = 0; w < words; ++w) {
      if (row(r)[w] & other.row(o)[w]) return true;
    }
    return false;
  }
};

// Beyond this many preparations the checks between them would cost more
// than running them side by side saves; they then run one after another.
constexpr size_t kMaxSideBySide = 256;

}  // namespace

void Session::prepareAll() {
  // Only nodes whose preparation changes something take part; a node that
  // changes nothing now never does later, as preparations only add pixels.
  std::vector<size_t> work;
  for (size_t i = 0; i < order_.size(); ++i) {
    if (changesWhenPrepared(*order_[i])) work.push_back(i);
  }
  prepareSideBySide(work);
}

void Session::prepareSideBySide(const std::vector<size_t>& work) {
  if (work.size() < 2 || work.size() > kMaxSideBySide || config_.workers->threads() < 2) {
    for (size_t i : work) prepare(*order_[i]);
    return;
  }
  const size_t n = order_.size(), m = work.size();
  std::unordered_map<const PictureNode*, size_t> index;
  for (size_t i = 0; i < n; ++i) index.emplace(order_[i], i);
  // Per node of the plan, the nodes that drawing it may visit: itself and
  // everything below it.
  BitRows reads(n, n);
  for (size_t i = 0; i < n; ++i) {
    reads.set(i, i);
    for (const auto& in : order_[i]->inputs) {
      const size_t j = index.at(in.get());
      for (size_t w = 0; w < reads.words; ++w) reads.row(i)[w] |= reads.row(j)[w];
    }
  }
  // Per member, the nodes its preparation makes besides its own (a matte
  // kernel's reductions, made with it), and what it may visit: its own
  // reads and those of the nodes it makes, whose kernels' inputs it draws.
  std::vector<std::vector<size_t>> makes(m);
  BitRows visits(m, n);
  for (size_t a = 0; a < m; ++a) {
    std::copy(reads.row(work[a]), reads.row(work[a]) + reads.words, visits.row(a));
    for (const PictureNode* other : madeWhenPrepared(*order_[work[a]])) {
      const size_t j = index.at(other);
      makes[a].push_back(j);
      for (size_t w = 0; w < reads.words; ++w) visits.row(a)[w] |= reads.row(j)[w];
    }
  }
  // Per member, the members below it, which it waits for.
  BitRows below(m, m);
  for (size_t a = 0; a < m; ++a) {
    for (size_t b = 0; b < a; ++b) {
      if (visits.has(a, work[b])) below.set(a, b);
    }
  }

  std::vector<char> done(m, 0);
  size_t left = m;
  BitRows changes(m, n);
  std::vector<size_t> wave, waiting;
  auto clash = [&](size_t a, size_t b) { return changes.meets(a, visits, b) || changes.meets(b, visits, a); };
  while (left > 0) {
    // What each member may change now: itself, and the inputs whose pixels
    // it would make (those not in memory yet).
    std::fill(changes.bits.begin(), changes.bits.end(), 0);
    for (size_t a = 0; a < m; ++a) {
      if (done[a]) continue;
      const PictureNode& node = *order_[work[a]];
      if (!changesWhenPrepared(node)) {
        done[a] = 1;  // another preparation has made what this one would
        --left;
        continue;
      }
      changes.set(a, work[a]);
      for (size_t j : makes[a]) {
        if (!state(*order_[j])->output) changes.set(a, j);
      }
      for (const auto& in : node.inputs) {
        if (!sourceOf(*in)) changes.set(a, index.at(in.get()));
      }
    }
    wave.clear();
    waiting.clear();
    for (size_t a = 0; a < m; ++a) {
      if (done[a]) continue;
      bool free = true;
      for (size_t w = 0; w < below.words && free; ++w) {
        uint64_t open = below.row(a)[w];
        for (; open && free; open &= open - 1) free = done[w * 64 + static_cast<size_t>(__builtin_ctzll(open))];
      }
      // It also waits for any earlier member it clashes with, so that
      // those keep the order of the plan.
      for (size_t k : waiting) free = free && !clash(k, a);
      for (size_t k : wave) free = free && !clash(k, a);
      (free ? wave : waiting).push_back(a);
    }
    if (wave.empty()) continue;
    if (wave.size() == 1) {
      prepare(*order_[work[wave.front()]]);
    } else {
      std::mutex failure;
      std::exception_ptr thrown;
      config_.workers->run(static_cast<int>(wave.size()), 1, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) {
          try {
            prepare(*order_[work[wave[static_cast<size_t>(k)]]]);
          } catch (...) {
            // Rethrown on the calling thread: no worker may end with it.
            std::lock_guard lock(failure);
            if (!thrown) thrown = std::current_exception();
          }
        }
      });
      if (thrown) std::rethrow_exception(thrown);
    }
    for (size_t a : wave) done[a] = 1;
    left -= wave.size();
  }
}

}  // namespace pellavo::cpu
