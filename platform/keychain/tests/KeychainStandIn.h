#pragma once
// A keychain in process memory that counts its writes per item and refuses
// them on demand, as a Secret Service does when the user declines its prompt.
// Installed for its lifetime.

#include "platform/keychain/Keychain.h"
#include "support/Localized.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace pellavo::testing {

class KeychainStandIn {
 public:
  KeychainStandIn() : backend_(std::make_shared<Backend>()) { setKeychainBackend(backend_); }
  ~KeychainStandIn() {
    holdLookups(false);
    setKeychainBackend(nullptr);
  }
  KeychainStandIn(const KeychainStandIn&) = delete;
  KeychainStandIn& operator=(const KeychainStandIn&) = delete;

  // Writes attempted on `key`, refused ones included.
  int writes(const QString& key) const {
    std::lock_guard guard(backend_->lock);
    return backend_->writes.value(key);
  }
  std::optional<QString> stored(const QString& key) const {
    std::lock_guard guard(backend_->lock);
    const auto it = backend_->items.constFind(key);
    return it == backend_->items.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  // Reads asked of the keychain, of any item.
  int lookups() const {
    std::lock_guard guard(backend_->lock);
    return backend_->lookups;
  }
  void setRefusing(bool refusing) { backend_->refusing = refusing; }
  // Reads fail, as they do when the keychain is locked and its prompt times out.
  void setLookupsFailing(bool failing) { backend_->lookupsFailing = failing; }
  // A keychain that answers slowly, as one behind a prompt does.
  void setStoreDelay(std::chrono::milliseconds delay) { backend_->delay = delay; }
  // While held, reads wait, as they do behind an unlock prompt nobody has
  // answered yet; letting go answers every waiting read.
  void holdLookups(bool held) {
    {
      std::lock_guard guard(backend_->lock);
      backend_->held = held;
    }
    backend_->released.notify_all();
  }
  // Reads waiting behind the hold.
  int heldLookups() const {
    std::lock_guard guard(backend_->lock);
    return backend_->waiting;
  }

 private:
  struct Backend final : KeychainBackend {
    Result<std::optional<QString>> lookup(const QString& key) override {
      std::unique_lock guard(lock);
      ++lookups;
      ++waiting;
      released.wait(guard, [this] { return !held; });
      --waiting;
      if (lookupsFailing) return makeFailure(localized("Anahtarlık yanıt vermedi"), QStringLiteral("timeout"));
      const auto it = items.constFind(key);
      return it == items.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    Result<void> store(const std::optional<QString>& text, const QString& key) override {
      std::this_thread::sleep_for(delay.load());
      std::lock_guard guard(lock);
      ++writes[key];
      if (refusing) return makeFailure(localized("Anahtarlığa erişilemedi"), QStringLiteral("keychain"), QStringLiteral("refused"));
      if (text && !text->isEmpty()) items.insert(key, *text);
      else items.remove(key);
      return success();
    }
    mutable std::mutex lock;
    std::condition_variable released;
    bool held = false;
    int waiting = 0;
    QHash<QString, int> writes;
    int lookups = 0;
    QHash<QString, QString> items;
    std::atomic<bool> refusing{false};
    std::atomic<bool> lookupsFailing{false};
    std::atomic<std::chrono::milliseconds> delay{std::chrono::milliseconds(0)};
  };
  std::shared_ptr<Backend> backend_;
};

}  // namespace pellavo::testing
