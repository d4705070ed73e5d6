#pragma once
// The studio's secrets (account and platform tokens), one generic-password
// item per key in the user's keychain (the Secret Service on Linux).
//
// With PELLAVO_KEYCHAIN=off (read once per process) an in-memory map stands in
// and nothing reaches the keychain. When the session has no Secret Service the
// same map keeps the secrets for the run and one log line says so. Secrets are
// never written to a plain file.
//
// The calls are synchronous, unless named otherwise, and may be made from any thread.

#include "support/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// The service of every item; fixed, never read from the installation.
inline constexpr char kKeychainService[] = "com.pellavo.studio";

// The secret under `key`, or none (no item, not UTF-8, no access, any error).
std::optional<QString> keychainRead(const QString& key);

// The same, telling "no such secret" (none) from a keychain that could not
// answer (a failure: locked, refused, timed out). A caller that would replace
// a missing secret must not do so on a failure, or it overwrites a good one.
Result<std::optional<QString>> keychainLookup(const QString& key);

// Stores `text` under `key`, replacing any old secret in one step; none or an
// empty text deletes it. Never fails: a write the keychain refuses is logged.
void keychainWrite(const std::optional<QString>& text, const QString& key);

// The same, telling a refused or failed write (the keychain may put up a
// prompt the user declines). A refused secret is kept in process memory for
// the rest of the run, so that reads in this run still find it.
Result<void> keychainStore(const std::optional<QString>& text, const QString& key);

// keychainStore on the keychain's writer thread: the caller, usually the main
// thread, does not wait for a prompt. Writes run one at a time in call order;
// `done` is called on the writer thread. A read of the same key waits for the
// writes of it queued before.
void keychainStoreInBackground(const std::optional<QString>& text, const QString& key,
                               std::function<void(Result<void>)> done = {});

// keychainRead of every key of `keys` on the keychain's reader thread, in
// order: a caller on the main thread does not wait for the store's unlock
// prompt. `done` gets the answers in the order of `keys`, on the reader thread.
void keychainReadInBackground(const QStringList& keys, std::function<void(QList<std::optional<QString>>)> done);

// keychainLookup of `key` on the same reader thread, for a caller that must
// tell a missing secret from a keychain that could not answer.
void keychainLookupInBackground(const QString& key, std::function<void(Result<std::optional<QString>>)> done);

// What the calls above reach instead of the Secret Service (or the memory of
// PELLAVO_KEYCHAIN=off) while one is installed; none puts the usual one back.
// Tests install stand-ins that count writes or refuse them.
class KeychainBackend {
 public:
  virtual ~KeychainBackend() = default;
  virtual Result<std::optional<QString>> lookup(const QString& key) = 0;
  virtual Result<void> store(const std::optional<QString>& text, const QString& key) = 0;
};
void setKeychainBackend(std::shared_ptr<KeychainBackend> backend);

// True when PELLAVO_KEYCHAIN is exactly "off", or after keychainKeepInMemory().
bool keychainIsOff();

// From now on every secret stays in process memory, as with the keychain off:
// runs that drive the studio for show (diagnostics, snapshots) must not
// touch the user's real items.
void keychainKeepInMemory();

}  // namespace pellavo
