#pragma once
// The studio's secrets (account and platform tokens), one generic-password
// item per key in the user's keychain (the Secret Service on Linux).
//
// With PELLAVO_KEYCHAIN=off (read once per process) an in-memory map stands in
// and nothing reaches the keychain. When the session has no Secret Service the
// same map keeps the secrets for the run and one log line says so. Secrets are
// never written to a plain file.
//
// Both calls are synchronous and may be made from any thread.

#include "support/Result.h"

#include <QString>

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

// True when PELLAVO_KEYCHAIN is exactly "off", or after keychainKeepInMemory().
bool keychainIsOff();

// From now on every secret stays in process memory, as with the keychain off:
// runs that drive the studio for show (diagnostics, snapshots) must not
// touch the user's real items.
void keychainKeepInMemory();

}  // namespace pellavo
