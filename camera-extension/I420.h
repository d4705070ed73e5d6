#pragma once
// BGRA → I420 (planar 4:2:0, BT.709, video range) for the v4l2loopback device.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellavo::camera {

// `out` gets width×height luma then the two quarter-size chroma planes; each
// chroma sample is the average of its 2×2 block. Width and height are even.
void convertBgraToI420(const uint8_t* bgra, int stride, int width, int height, std::vector<uint8_t>& out);

}  // namespace pellavo::camera
