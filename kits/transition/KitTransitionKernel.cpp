/*
 * Turns a kernel call into one drawn frame. The arguments are first split by type, so a picture,
 * number or vector is known only by its place among its own kind, and the counts are checked
 * against the program's flags before anything is rendered. The pictures then become pixel buffers,
 * gathered with the numbers in a shared record that the drawing callback binds to the program. A
 * missing scene, video or output buffer gives an empty picture, while missing text pictures only
 * leave the characters out.
 */
#include "kits/transition/KitTransitionKernel.h"

#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

using Vec4 = std::array<float, 4>;

// Holds the buffers by reference, so they live as long as the callback that shares this record.
// `more` keeps the six vectors of the first tracked set, then the six of the second.
struct Run {
  std::shared_ptr<const TransitionProgram> program;
  int width = 0, height = 0;
  PixelBufferRef from, to, prev, past[3], video, glyphs, soft;
  float videoPos = 0;
  float progress = 0, time = 0;
  Vec4 p{};
  std::array<Vec4, 12> more{};
  std::array<Vec4, 4> set{};
  std::vector<float> layout;
  Vec4 textInfo{}, textMore{};
};

// Binds by the same flags the record was filled by: with usesVideo set, for one, `video` is
// dereferenced without a test. Stops with false at the first picture that fails to bind.
bool bindRun(const Run& run, KitProgram::Draw& draw) {
  const KitTransition& flags = run.program->flags;
  if (!draw.bind({"kitFrom"}, *run.from) || !draw.bind({"kitTo"}, *run.to) ||
      !draw.bind({"kitPrev"}, run.prev ? *run.prev : *run.from)) {
    return false;
  }
  if (flags.usesVideo) {
    if (!draw.bind({"kitVideoPic"}, *run.video)) return false;
    draw.set("kitVideoPos", run.videoPos);
  }
  draw.set("kitSize", static_cast<float>(run.width), static_cast<float>(run.height));
  draw.set("kitProgress", run.progress);
  draw.set("kitTime", run.time);
  draw.set("kitP", run.p);
  if (flags.extended) {
    draw.setTracking("kitMoreA", run.more.data());
    // The second set starts at vector 6, which relies on the call listing all of set A before set
    // B.
    draw.setTracking("kitMoreB", run.more.data() + 6);
    // Both tracked sets read the same past pictures.
    const char* names[3][2] = {{"kitMoreA.past1", "kitMoreB.past1"},
                               {"kitMoreA.past2", "kitMoreB.past2"},
                               {"kitMoreA.past3", "kitMoreB.past3"}};
    for (int k = 0; k < 3; ++k) {
      if (!draw.bind({names[k][0], names[k][1]}, run.past[k] ? *run.past[k] : *run.from)) return false;
    }
  }
  if (flags.takesSet) {
    draw.setSettings(run.set);
    if (flags.usesText && !draw.bindText(*run.glyphs, *run.soft, run.layout, run.textInfo, run.textMore)) return false;
  }
  return true;
}

// Absent components stay 0 and those after the fourth are dropped: {1, 2} becomes {1, 2, 0, 0}.
Vec4 vec4Of(const std::vector<float>& v) {
  Vec4 out{};
  for (size_t k = 0; k < 4 && k < v.size(); ++k) out[k] = v[k];
  return out;
}

}  // namespace

Picture runTransitionKernel(const std::shared_ptr<const TransitionProgram>& program, const KitKernelCall& call) {
  const KitTransition& flags = program->flags;
  const RectF rect = call.extent;
  // lround has no usable result for an infinite or NaN side, so this test must come before the
  // rounding.
  if (!rect.isFinite()) return {};
  const int width = static_cast<int>(std::lround(rect.width()));
  const int height = static_cast<int>(std::lround(rect.height()));
  if (!PixelBuffer::sizeAllowed(width, height)) return {};
  const auto device = kitShaderDevice();
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!device || !renderer) return {};

  std::vector<Picture> pictures;
  std::vector<float> numbers;
  std::vector<std::vector<float>> vectors;
  for (const KitArgument& a : call.arguments) {
    if (const auto* picture = std::get_if<Picture>(&a)) {
      pictures.push_back(*picture);
    } else if (const auto* number = std::get_if<float>(&a)) {
      numbers.push_back(*number);
    } else {
      vectors.push_back(std::get<std::vector<float>>(a));
    }
  }
  const size_t scenePictures = 3 + (flags.extended ? 3 : 0);
  const size_t wantedPictures = scenePictures + (flags.usesVideo ? 1 : 0) + (flags.usesText ? 2 : 0);
  // With every flag set the call needs 3 + 3 + 1 + 2 = 9 pictures and 2 + 12 + 4 + 2 = 20 vectors.
  // The layout strip is optional and not counted. A call that left out a video the shader reads
  // usually falls short here.
  const size_t wantedVectors = 2 + (flags.extended ? 12 : 0) + (flags.takesSet ? 4 : 0) + (flags.usesText ? 2 : 0);
  if (pictures.size() < wantedPictures || numbers.size() < 2 || vectors.size() < wantedVectors) return {};

  auto run = std::make_shared<Run>();
  run->program = program;
  run->width = width;
  run->height = height;
  // prev and the past pictures are often "from" itself: each is drawn once.
  KitPixels pixels(*renderer, rect, width, height);
  auto scene = [&](const Picture& picture) { return pixels.framed(picture); };
  run->from = scene(pictures[0]);
  run->to = scene(pictures[1]);
  run->prev = scene(pictures[2]);
  if (!run->from || !run->to || !run->prev) return {};
  // From here `next` walks the pictures in the order past, video, glyphs, soft; a new picture kind
  // has to take the same place here and in transitionCall.
  size_t next = 3;
  if (flags.extended) {
    for (auto& past : run->past) {
      past = scene(pictures[next++]);
      if (!past) return {};
    }
  }
  if (flags.usesVideo) {
    const Picture& video = pictures[next++];
    run->video = pixels.whole(video);
    if (!run->video) return {};
    // The clip's place travels in the picture's origin (−65536 × position).
    const double x = video.extent().minX();
    // An origin at x = −32768 gives 0.5, the middle of the clip.
    run->videoPos = static_cast<float>(std::clamp(-x / 65536.0, 0.0, 1.0));
  }
  if (flags.usesText) {
    run->glyphs = pixels.whole(pictures[next++]);
    run->soft = pixels.whole(pictures[next++]);
    // No text pictures (a caller without a text atlas): the text is simply
    // absent, the transition still runs.
    if (!run->glyphs || !run->soft) {
      auto clear = PixelBuffer::make(1, 1, PixelFormat::bgra);
      if (!clear) return {};
      std::memset(clear->row(0), 0, 4);
      run->glyphs = run->soft = clear;
    }
  }
  run->progress = numbers[0];
  run->time = numbers[1];
  size_t v = 1;  // vectors[0] is the size, which the rectangle gives
  run->p = vec4Of(vectors[v++]);
  if (flags.extended) {
    for (auto& m : run->more) m = vec4Of(vectors[v++]);
  }
  if (flags.takesSet) {
    for (auto& s : run->set) s = vec4Of(vectors[v++]);
  }
  if (flags.usesText) {
    // The layout strip comes as numbers (pictures cannot hold its floats);
    // a caller without one draws no characters.
    if (vectors.size() - v >= 3) run->layout = vectors[v++];
    run->textInfo = vec4Of(vectors[v++]);
    run->textMore = vec4Of(vectors[v++]);
    // A zero first component means no characters. The 1 × 1 substitute made above also ends here,
    // its width being below 2.
    if (run->layout.empty() || run->glyphs->width() < 2) run->textInfo[0] = 0;
  }
  const auto output = kitPooledBuffer(width, height);
  if (!output) return {};
  // The callback captures the shared pointer by value, so the record outlives this function if the
  // drawing still holds it.
  if (!KitProgram::run(*device, program->name, program->fragment, width, height, output,
                       [run](KitProgram::Draw& draw) { return bindRun(*run, draw); })) {
    return {};
  }
  // The buffer starts at (0, 0); the shift puts the frame back where the rectangle lies.
  return Picture::fromBuffer(output).translated(rect.minX(), rect.minY());
}

}  // namespace pellavo
