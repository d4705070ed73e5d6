#pragma once
// Writer threads finish their file after the recorder is gone. At exit the
// process waits for them (at most 10 s): a thread cut off while the libraries
// it writes with are torn down crashes the process and loses the file's end.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace pellavo {

class WriterThreads {
 public:
  // The one count of the process, waited for at exit.
  // Process-wide: the exit waits for every file writer of the process, whichever take or export started it.
  static WriterThreads& shared();

  // Runs `work` on a detached thread that counts as running until it returns.
  void launch(std::function<void()> work);
  // True when every thread ended within `limit`.
  bool waitForAll(std::chrono::milliseconds limit);

 private:
  WriterThreads() = default;
  std::mutex lock_;
  std::condition_variable idle_;
  int running_ = 0;
};

}  // namespace pellavo
