#include "app/wiring/GuardWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/UnderLock.h"

#include "app/engine/StudioModels.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/PellavoApp.h"
#include "app/shell/Neighbours.h"
#include "platform/MainThread.h"
#include "sources/screen/guard/SecretGuard.h"
#include "support/Defaults.h"
#include "support/QuitSequence.h"

#include <mutex>
#include <thread>

namespace pellavo {

namespace {

// The menu's blur-all command flips `all` here and asks for a rescan, which
// hands the new value to the guard.
class StudioBlurAll final : public SecretGuardModel {
 public:
  explicit StudioBlurAll(StudioModels& models) : models_(models) {}
  void rescanAll() override {
    bool want = false;
    {
      std::lock_guard hold(lock);
      want = all;
    }
    SecretGuard& guard = models_.guard();
    std::call_once(connected_, [this, &guard] {
      // Keeps the menu's value true when the guard's blur-all changes elsewhere.
      connect(&guard, &SecretGuard::changed, this, [this, &guard] {
        const bool now = underLock(guard.lock, [&guard] { return guard.all; });
        underLock(lock, [this, now] { all = now; });
      });
    });
    guard.setBlurAll(want);
  }

 private:
  StudioModels& models_;
  std::once_flag connected_;
};

class StudioGuardLink final : public SecretGuardServices {
 public:
  explicit StudioGuardLink(StudioModels& models) : SecretGuardServices(models.defaults), models_(models) {}
  bool available() const override { return true; }
  bool on() const override {
    SecretGuard& g = guard();
    return underLock(g.lock, [&g] { return g.on; });
  }
  bool hard() const override {
    SecretGuard& g = guard();
    return underLock(g.lock, [&g] { return g.hard; });
  }
  QStringList words() const override {
    SecretGuard& g = guard();
    return underLock(g.lock, [&g] { return g.list; });
  }
  void setEnabled(bool value) override { guard().setEnabled(value); }
  void setStrict(bool value) override { guard().setStrict(value); }
  void setWords(const QStringList& words) override { guard().setWords(words); }

 private:
  SecretGuard& guard() const {
    SecretGuard& g = models_.guard();
    std::call_once(connected_, [this, &g] {
      auto* self = const_cast<StudioGuardLink*>(this);
      connect(&g, &SecretGuard::changed, self, &SecretGuardServices::changed);
    });
    return g;
  }
  StudioModels& models_;
  mutable std::once_flag connected_;
};

}  // namespace

void wireSecretGuard(AppParts& parts, StudioModels& models, SettingsServices& settings) {
  std::unique_ptr<SecretGuardModel>& blurAll = models.held().blurAll;
  blurAll = std::make_unique<StudioBlurAll>(models);
  parts.neighbours.secretGuard = blurAll.get();
  settings.secretGuard = std::make_shared<StudioGuardLink>(models);
  // The text recognisers live on the guard's queues; the recognition library
  // reports any still alive when its globals go at exit. Ending the queues
  // waits for a pass under way, off the main thread so that the quit's clock runs.
  QuitSequence::shared().addStep(QuitSequence::kTasksRank, QStringLiteral("koruma"), [&models](const QuitSequence::Done& done) {
    std::thread([&models, done] {
      // A guard made later is closed when the models end.
      if (SecretGuard* guard = models.madeGuard()) guard->close();
      onMain(done);
    }).detach();
  });
}

}  // namespace pellavo
