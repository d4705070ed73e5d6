#pragma once
// Kit packages as zip archives: our own small reader and writer. Packing
// writes stored members only; reading takes stored and raw-DEFLATE members,
// checks every CRC-32 and admits only the files a package may hold, each
// within the limit of its kind. Archives come from the store and from other
// people, so every offset and size is checked in 64-bit arithmetic before it
// is used, names are checked before anything is decompressed, and the total
// that decompression may produce is bounded.

#include "support/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::KitArchive {

inline constexpr int kMaxMembers = 120;
inline constexpr int64_t kMaxArchiveBytes = 64LL * 1024 * 1024;
inline constexpr int64_t kMaxUnpackedBytes = 160LL * 1024 * 1024;
inline constexpr int64_t kEndRecordBytes = 22;
inline constexpr int64_t kEndSearchWindow = 22 + 65535;
inline constexpr int64_t kCentralHeaderBytes = 46;
inline constexpr int64_t kLocalHeaderBytes = 30;
inline constexpr int kQuotedNameCharacters = 80;

// The standard folders of a package, in the order they are always handled.
const std::vector<QString>& standardFolders();

struct Entry {
  QString name;     // relative to the package folder, "/" between parts
  QByteArray data;  // uncompressed content
  bool operator==(const Entry&) const = default;
};

struct Classification {
  int64_t limit = 0;
  bool rejected = true;
  bool operator==(const Classification&) const = default;
};

// Whether a member path may be in a package, and its size limit.
Classification classify(const QString& path);

// The archive of a package folder; reads the folder, writes nothing.
Result<QByteArray> pack(const QString& folder);
// The members in central-directory order; works wholly in memory.
Result<std::vector<Entry>> read(QByteArrayView archive);
// Reads the archive, then writes it out under `destination` (created when
// missing). A failed write removes only what this unpacking created, so a
// folder that already held files keeps them.
Result<void> unpackPackage(QByteArrayView archive, const QString& destination);

// Raw DEFLATE (no zlib header) to exactly `expectedSize` bytes, or none.
std::optional<QByteArray> inflate(QByteArrayView compressed, int64_t expectedSize);
// The zip CRC-32; 0 for empty input.
uint32_t crc32(QByteArrayView bytes);

}  // namespace pellavo::KitArchive
