#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "platform/gpu/PictureParityCases.h"
#include "platform/picture/PictureRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace pellavo {
namespace {

using namespace std::chrono_literals;

// Software rasterisers cap the iterations a shader may loop (llvmpipe stops
// at 65535), so a truly endless loop cannot be written for them; this one
// runs a long unrolled body under a loop that a GPU would take a billion
// times, which keeps the GL thread busy for minutes either way.
std::string endlessShader() {
  std::string body;
  for (int i = 0; i < 64; ++i) body += "    x = sin(x * 1.01 + uStep);\n";
  return "#version 430 core\nout vec4 color;\nuniform float uStep;\nuniform int uCount;\nvoid main() {\n"
         "  float x = gl_FragCoord.x;\n  for (int i = 0; i < uCount; ++i) {\n" +
         body + "  }\n  color = vec4(x);\n}\n";
}

TEST(GpuFallback, AnEndlessShaderTimesOutAndTheFrameIsDrawnAnyway) {
  auto made = GlDevice::create(GlDevice::kStartTimeout, 500ms);
  ASSERT_TRUE(made) << "EGL with OpenGL 4.3 core is needed (Mesa llvmpipe in CI)";
  std::shared_ptr<GlDevice> device = std::move(*made);
  auto queue = GlQueue::over(device, 2000ms);
  // Programs compile before the endless draw, so the time-out below is the draw's.
  auto program = std::make_shared<GLuint>(0);
  ASSERT_TRUE(device->run(
      [program] { *program = gl::compileProgram(gl::kRectVertexShader, endlessShader().c_str()).valueOr(0); }, 10s));
  ASSERT_NE(*program, 0u);
  const bool finished = device->run(
      [program] {
        gl::Texture texture(512, 512, GL_RGBA8);
        gl::RenderTarget target(texture);
        glUseProgram(*program);
        glUniform1f(glGetUniformLocation(*program, "uStep"), 0.5f);
        glUniform1i(glGetUniformLocation(*program, "uCount"), 1 << 30);
        gl::drawWhole(*program);
        std::vector<uint8_t> pixels;
        gl::readBackRows(texture, pixels);
      },
      300ms);
  EXPECT_FALSE(finished);
  // Late, not yet given up: the next job waits for it, and once the grace
  // has passed without it the device is lost.
  EXPECT_FALSE(device->lost());
  EXPECT_FALSE(device->run([] {}, 10s));
  EXPECT_TRUE(device->lost());
  EXPECT_FALSE(device->run([] {}, 10s)) << "a lost device takes no more work";
  device.reset();

  // The frame after it: drawn (by a fresh device, or the CPU), identical to the CPU's picture.
  const auto c = pictureParityCase(QStringLiteral("buffer"), 40, 30);
  const PictureRenderer cpu(WorkingSpace::srgb);
  const PictureRenderer gpu(WorkingSpace::srgb, 0, queue);
  auto expected = cpu.renderBuffer(c.picture, c.bounds);
  auto actual = gpu.renderBuffer(c.picture, c.bounds);
  ASSERT_TRUE(expected && actual);
  EXPECT_LE(maxChannelDifference(*expected, *actual), 2);
  EXPECT_EQ(queue->restarts(), 1);
}

// A draw that is only slow (a first draw building its machine code on a
// busy machine) fails its caller but keeps the device, and what comes after
// it runs once it is back. The slow job waits on a gate the test opens.
TEST(GpuFallback, ALateJobKeepsTheDeviceAndTheNextJobRunsAfterIt) {
  auto made = GlDevice::create();
  ASSERT_TRUE(made) << "EGL with OpenGL 4.3 core is needed (Mesa llvmpipe in CI)";
  std::shared_ptr<GlDevice> device = std::move(*made);
  auto gate = std::make_shared<std::promise<void>>();
  auto open = gate->get_future().share();
  auto ran = std::make_shared<std::atomic<int>>(0);
  EXPECT_FALSE(device->run([open, ran] { open.wait(), ++*ran; }, 100ms));
  EXPECT_FALSE(device->lost());
  gate->set_value();
  EXPECT_TRUE(device->run([ran] { ++*ran; }, 10s));
  EXPECT_EQ(ran->load(), 2);
  EXPECT_FALSE(device->lost());

  // A thread that waits with patience is not late for work that takes
  // longer than the time-out it asks for.
  {
    const GlDevice::Patience patience(10s);
    EXPECT_TRUE(device->run([] { std::this_thread::sleep_for(150ms); }, 100ms));
    EXPECT_FALSE(device->lost());
  }

  // Late again with nothing in time between: work this device cannot do in
  // time, so it is given up rather than stalling every frame after it.
  auto second = std::make_shared<std::promise<void>>(), third = std::make_shared<std::promise<void>>();
  auto secondOpen = second->get_future().share(), thirdOpen = third->get_future().share();
  EXPECT_FALSE(device->run([secondOpen] { secondOpen.wait(); }, 100ms));
  EXPECT_FALSE(device->lost());
  second->set_value();
  EXPECT_FALSE(device->run([thirdOpen] { thirdOpen.wait(); }, 100ms));
  EXPECT_TRUE(device->lost());
  third->set_value();
}

}  // namespace
}  // namespace pellavo
