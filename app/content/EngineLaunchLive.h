/*
 * Passes the live launch options on to one LiveCenter held by reference. The object keeps no other
 * state, so calls made through it read and change the engine itself.
 */
#pragma once
// The launch options' live rows over the studio's go-live engine.

#include "app/content/LaunchOptions.h"

namespace pellavo {

class LiveCenter;

class EngineLaunchLive final : public LaunchActions::Live {
 public:
  explicit EngineLaunchLive(LiveCenter& center) : center_(center) {}
  void setFormat(OutputFormat format) override;
  void showFailed(Platform platform, const QString& text) override;
  void enable(Platform platform, bool vertical) override;
  void showFakeBroadcast() override;
  void setRecord(bool on) override;
  void setRecordFolder(const QString& path) override;
  void recordFolderSelfCheck() override;
  void goLiveTo(const QString& server, const QString& key, std::function<void()> done) override;
  void stop(std::function<void()> done) override;
  bool isLive() const override;
  void runLiveTest(const QString& serverAndKey, std::function<void()> done) override;

 private:
  // Const because constness does not reach through a reference member; isLive can stay const and
  // still ask the engine.
  LiveCenter& center() const { return center_; }
  LiveCenter& center_;
};

}  // namespace pellavo
