// Job files of "--kitrender" are written by hand or by an outside agent. The
// reader must give a job list or nothing, never a crash, and every job it
// keeps must make a whole number of frames of a drawable size over a
// timeline of finite length.

#include "kits/previews/KitRenderJobs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto file = pellavo::parseKitJobFile(bytes);
  if (!file) return 0;
  for (const auto& job : file->jobs) {
    const int frames = job.frameCount();
    if (frames < 1 || frames > 1'000'000) std::abort();
    if (!(job.fps > 0) || !(job.width >= 2)) std::abort();
    const int momentFrames = pellavo::kitMomentFrameCount(job.hold, job.lead, job.tail, job.fps);
    if (momentFrames < 0 || momentFrames > 1'000'000) std::abort();
    (void)job.hasPlainName();
  }
  return 0;
}
