#pragma once
// Keeps the machine awake while the studio is live or recording. The engine
// asks for one of three levels every tick; only a change reaches the system.
// On Linux the critical level is a logind "idle:sleep" inhibitor taken over
// the system bus and held by its file descriptor; the plain level ("pictures
// in use") still lets the machine sleep when idle, so it holds nothing.

#include <QString>

#include <memory>

namespace pellavo {

class ProcessActivity {
 public:
  enum class Level { none, inUse, critical };
  virtual ~ProcessActivity() = default;
  // Ends the running assertion (if any) and begins one at `level`.
  virtual void begin(Level level, const QString& reason) = 0;
  virtual void end() = 0;
};

// The logind implementation. Without a system bus (or without logind) it logs
// once and holds nothing: the studio runs on, it just does not keep the
// machine awake.
class LogindActivity final : public ProcessActivity {
 public:
  LogindActivity();
  ~LogindActivity() override;
  void begin(Level level, const QString& reason) override;
  void end() override;
  bool holding() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool warned_ = false;
};

}  // namespace pellavo
