#pragma once
// A release of the studio as the maker's service announces it, and the two
// rules every part of the updater reads it by: its label and which of two
// releases is newer.

#include "platforms/account/AccountRecords.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::updater {

// The account service's release value; the updater reads the same one.
using Release = ::pellavo::AccountRelease;

// The version, then " (" + build + ")" when the build is there and not empty.
inline QString label(const Release& release) { return release.label(); }
// Dotted versions compared part by part as numbers; with equal versions, true
// only when both builds are whole numbers and the first one's is greater.
using ::pellavo::isNewerVersion;
// The running program as a release: only its version and build.
Release runningRelease(const QString& version, const QString& build);

}  // namespace pellavo::updater
