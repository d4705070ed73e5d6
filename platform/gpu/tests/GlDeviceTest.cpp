/*
 * Tests three things: that a device brings up a usable OpenGL context, that the renderer choice
 * follows its table, and that a failed GPU submission falls back to the CPU. The device tests make
 * a fresh device each and run their GL calls through it. The other tests need no device, since
 * they work on hand-written descriptions and a fake queue.
 */
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlUploads.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/RendererChoice.h"
#include "platform/picture/GpuQueue.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/gpu/PictureParityCases.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pellavo {
namespace {

using namespace std::chrono_literals;

// Turns a failed creation into a null pointer, which each caller must assert on before using the
// device.
std::shared_ptr<GlDevice> makeDevice() {
  auto device = GlDevice::create();
  if (!device) return nullptr;
  return std::move(*device);
}

TEST(GlDevice, MakesACoreContextAndLogsItsRendererOnce) {
  // The capture has to start before the device is made, or the line logged during creation would
  // be missed.
  test::LogCapture log;
  auto device = makeDevice();
  ASSERT_TRUE(device) << "EGL with OpenGL 4.3 core is needed (Mesa llvmpipe in CI)";
  EXPECT_FALSE(device->info().renderer.isEmpty());
  EXPECT_TRUE(device->info().version.startsWith(QStringLiteral("4.")));
  GLint major = 0, minor = 0;
  ASSERT_TRUE(device->run([&] { glGetIntegerv(GL_MAJOR_VERSION, &major); glGetIntegerv(GL_MINOR_VERSION, &minor); },
                          10s));
  // Joins the version into one number, so 4.3 gives 43 and 4.6 gives 46.
  EXPECT_GE(major * 10 + minor, 43);
  // Work after creation logs nothing more about the context.
  ASSERT_TRUE(device->run([] {}, 10s));
  EXPECT_EQ(log.count(QStringLiteral("[gpu] ") + device->info().renderer), 1) << log.text().toStdString();
}

TEST(GlDevice, CompileErrorsComeBackWithTheirLine) {
  auto device = makeDevice();
  ASSERT_TRUE(device);
  // The job holds its own reference to the string, so its write has a valid target however long
  // the job lives. If the shader compiled after all, the string would stay empty and both checks
  // below would fail.
  auto failure = std::make_shared<QString>();
  ASSERT_TRUE(device->run(
      [failure] {
        const char* broken = "#version 430 core\nout vec4 color;\nvoid main() {\n  color = vec4(undefinedName);\n}\n";
        auto program = gl::compileProgram(gl::kRectVertexShader, broken);
        if (!program) *failure = program.failure().detail;
      },
      10s));
  EXPECT_TRUE(failure->contains(QStringLiteral("0:4("))) << failure->toStdString();
  EXPECT_TRUE(failure->contains(QStringLiteral("undefinedName"))) << failure->toStdString();
}

TEST(RendererChoice, RealGpusTakeTheGlPathAndTheSwitchForcesEither) {
  // The two descriptions differ in renderer and version text alone, so the choice between them
  // rests on these.
  GlInfo gpu{QStringLiteral("AMD Radeon RX 6600 (radeonsi, navi23)"), QStringLiteral("4.6"), {}, true};
  GlInfo llvmpipe{QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), QStringLiteral("4.5"), {}, true};
  struct Case {
    std::optional<std::string_view> forced;
    const GlInfo* probed;
    RendererKind expected;
  } cases[] = {
      {std::nullopt, &gpu, RendererKind::gl},     {std::nullopt, &llvmpipe, RendererKind::cpu},
      {std::nullopt, nullptr, RendererKind::cpu}, {"gl", &llvmpipe, RendererKind::gl},
      {"gl", nullptr, RendererKind::cpu},         {"cpu", &gpu, RendererKind::cpu},
      {"metal", &gpu, RendererKind::gl},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseRenderer(c.forced, c.probed), c.expected)
        << (c.forced ? std::string(*c.forced) : "unset") << " / " << (c.probed ? c.probed->renderer.toStdString() : "none");
  }
}

// A queue whose every submission fails after scribbling over the target.
class FailingQueue : public GpuQueue {
 public:
  bool renderPicture(const Picture&, PixelBuffer& target, PointF, WorkingSpace) override {
    ++calls;
    // Leaves 0x5a in every byte, so a fallback that failed to redraw some pixel would show in the
    // comparison.
    for (int y = 0; y < target.height(); ++y) std::memset(target.row(y), 0x5a, static_cast<size_t>(target.width()) * 4);
    return false;
  }
  int calls = 0;
};

TEST(GpuFallback, AFrameWhoseSubmissionFailedIsDrawnByTheCpuWithTheSamePixels) {
  const auto cases = pictureParityCases(40, 30);
  auto queue = std::make_shared<FailingQueue>();
  for (const WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
    const PictureRenderer cpu(space);
    const PictureRenderer overQueue(space, 0, queue);
    for (const auto& c : cases) {
      auto expected = cpu.renderBuffer(c.picture, c.bounds);
      auto actual = overQueue.renderBuffer(c.picture, c.bounds);
      ASSERT_TRUE(expected && actual);
      // No tolerance is given, because both sides must end up with the CPU's own pixels.
      EXPECT_EQ(maxChannelDifference(*expected, *actual), 0) << c.name.toStdString();
    }
  }
  // Without this check the test would also pass if the renderer ignored the queue altogether.
  EXPECT_GT(queue->calls, 0);
}

}  // namespace
}  // namespace pellavo
