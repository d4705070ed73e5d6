#pragma once
// Sources with one distinct tone each, for telling in any mixed buffer which
// sources it carries.

#include "audio/testing/TestSignals.h"
#include "audio/mix/MixState.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pellavo::mixtest {

constexpr double kAmp = 0.1;

struct Source {
  Source(std::string n, double h) : name(std::move(n)), hz(h) {}
  std::string name;
  double hz;
  std::shared_ptr<AudioInput> input = std::make_shared<AudioInput>();
  std::shared_ptr<GuestLine> line;  // guests only
  bool mic = false;
  bool solo = false;

  void fill(int64_t frames) {
    const auto tone = testsignals::sineBlock(frames, hz, kAmp);
    input->ring.write(tone.data(), frames);
  }
};

inline Source mic(double hz) {
  Source s{"mic", hz};
  s.mic = true;
  return s;
}
inline Source rest(double hz) { return Source{"rest", hz}; }
inline Source guest(const std::string& name, double hz, int slot, bool onAir, bool talk) {
  Source s{name, hz};
  s.line = std::make_shared<GuestLine>();
  s.line->input = s.input;
  s.line->slot = slot;
  s.line->onAir = onAir;
  s.line->talk = talk;
  return s;
}

inline MixState::Entries entriesOf(const std::vector<Source>& sources) {
  MixState::Entries entries;
  for (const auto& s : sources) entries.push_back(MixState::Entry{s.input, 0, s.solo, s.line, s.mic});
  return entries;
}

// The names of the sources whose tone a buffer carries. A tone is either
// clearly there or clearly absent; anything in between fails the test.
inline std::set<std::string> heard(const float* buffer, int64_t frames, const std::vector<Source>& sources,
                                   std::string* ambiguous) {
  std::set<std::string> names;
  for (const auto& s : sources) {
    const double a = testsignals::goertzel(buffer, frames, s.hz, 0);
    if (a > kAmp * 0.5) names.insert(s.name);
    else if (a > kAmp * 0.05 && ambiguous) *ambiguous += s.name + " ";
  }
  return names;
}

inline std::set<std::string> names(std::initializer_list<const char*> list) {
  std::set<std::string> s;
  for (const char* n : list) s.insert(n);
  return s;
}

}  // namespace pellavo::mixtest
