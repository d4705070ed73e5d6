#pragma once
// A small GL stage that gives glowing, high-range drawings their bloom. The
// caller adds light into a half-float target; the stage makes blurred copies
// of it at a half, a quarter and an eighth of its size; a full-screen pass the
// caller writes mixes the sharp target and the three blurs (with the tone
// curve and grain of the stage's prelude) into an 8-bit picture, read back as
// a BGRA buffer in sRGB.
//
// Everything but `create`, `makePipelines` and the destructor runs on the GL
// thread of the stage's device, inside GlDevice::run. One thread uses a stage
// at a time. Rows count from the top of the picture: row 0 of every target is
// the picture's top, as the picture reads back.

#include "platform/gpu/GlProgram.h"
#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class GlDevice;

// The two programs of a glowing drawing: the additive accumulation (the
// caller's vertex and fragment functions) and the final full-screen pass.
// Programs are compiled per GL context from the texts kept here.
struct GlowPipelines {
  std::string name;  // unique for the texts
  std::string drawVertex, drawFragment;
  std::string finalVertex, finalFragment;
  // On the GL thread: the linked programs, 0 when they do not compile.
  GLuint drawProgram() const;
  GLuint finalProgram() const;
};

class GlowStage {
 public:
  static constexpr int kMinSide = 8;
  static constexpr int kSizeLimit = 5;  // sizes kept before the cache is emptied
  static constexpr float kMinSigma = 0.6f;

  struct Targets {
    gl::Texture hdr;
    gl::Texture half, halfBlur, quarter, quarterBlur, eighth, eighthBlur;
    gl::Texture halfPass, quarterPass, eighthPass;  // between the two directions of a blur
    gl::Texture out;                                // RGBA8, the final pass
    std::array<float, 3> sigmas{};                  // of the three blurs, for this height
  };
  struct Frame {
    Targets* t = nullptr;
    int width = 0, height = 0;
  };

  // The blur sizes of the near, middle and wide level, given for 1080 lines.
  // None without a device (or a lost one).
  static std::unique_ptr<GlowStage> create(std::array<float, 3> sigmas, std::shared_ptr<GlDevice> device);
  ~GlowStage();
  GlowStage(const GlowStage&) = delete;
  GlowStage& operator=(const GlowStage&) = delete;

  const std::shared_ptr<GlDevice>& device() const { return device_; }
  const std::array<float, 3>& sigmas() const { return sigmas_; }

  // The targets of a size, made on first use; none when a texture cannot be made.
  Targets* targets(int width, int height);
  int sizeCount() const { return static_cast<int>(targets_.size()); }
  // The sigma a level gets at a picture height.
  static float scaledSigma(float sigma, int height);
  // A side of a level: whole-number division, at least 1.
  static int levelSide(int side, int divisor) { return std::max(side / divisor, 1); }

  // Both sides at least kMinSide, else none.
  std::optional<Frame> begin(int width, int height);
  // Binds the high-range target cleared to zero with additive blending; the
  // caller draws its light and then calls `bloom`. False when the target is
  // incomplete.
  bool clearPass(const Frame& frame);
  // The down-sampling and blur chain: hdr → half → quarter → eighth, each
  // level blurred into its own blur target.
  void bloom(const Frame& frame);
  // The final pass into the output: `program` reads glowHdr and glowBlur1…3
  // (units 0 to 3) and the float lists glowParams0 and, when given, glowParams1.
  void composite(const Frame& frame, GLuint program, const std::vector<float>& params,
                 const std::vector<float>* more = nullptr);
  // The output read back, rows top-down, tagged sRGB; none on failure.
  PixelBufferRef finish(const Frame& frame);

  // The prelude of every glowing drawing: FOut, fullscreenVertex, aces, grain.
  static const char* prelude();
  // Compiles `source` (GLSL without a version line) after the prelude into
  // the two programs. The named functions are `void` functions the stage
  // calls from each stage's main; the source sees GLOW_VERTEX, GLOW_FRAGMENT
  // or GLOW_FINAL defined to tell which stage it is compiled for. Failures:
  // no device (code "GlowStage", status 1), or the compiler's log in `detail`.
  static Result<GlowPipelines> makePipelines(const std::shared_ptr<GlDevice>& device, const QString& source,
                                             const QString& vertexName, const QString& fragmentName,
                                             const QString& finalName);

 private:
  GlowStage(std::array<float, 3> sigmas, std::shared_ptr<GlDevice> device);
  void blur(gl::Texture& from, gl::Texture& pass, gl::Texture& to, float sigma);

  std::array<float, 3> sigmas_;
  std::shared_ptr<GlDevice> device_;
  QHash<QString, std::shared_ptr<Targets>> targets_;
  GLuint sampler_ = 0;
};

}  // namespace pellavo
