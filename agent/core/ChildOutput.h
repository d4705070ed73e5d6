#pragma once
// Reading a child's output pipe until the child is done with it.

#include <cstddef>
#include <functional>

namespace pellavo {

class ProcessBox;

// Reads `fd` and hands each chunk to `chunk` until end of file, or until the
// child has exited and what it left in the pipe is drained: a grandchild that
// inherited the pipe (a tool server the agent started) must not hold the
// reader after the child itself is gone.
void readChildOutput(int fd, const ProcessBox& box, const std::function<void(const char*, size_t)>& chunk);

}  // namespace pellavo
