/*
 * Writes and reads kit packages as zip archives held in memory, and unpacks them to disk. Packing
 * lists the manifest and the contents of the standard folders, puts each path through classify,
 * and appends a stored member to the archive while its directory record grows in a second buffer
 * that goes on at the end. Reading runs the other way: it finds the end record, walks the central
 * directory that record points to, and returns entries only when every member passes its name,
 * size, bounds and CRC checks. Unpacking calls read first, then makes folders, then writes files,
 * noting what it made so a failure can undo it.
 */
#include "kits/overlays/archive/KitArchive.h"

#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace pellavo::KitArchive {

namespace {

constexpr int64_t kMiB = 1024 * 1024;
// Zip numbers are little-endian, so this one lies in the file as the bytes 50 4B 03 04. u32 and
// put32 keep that order for all three signatures.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;

Failure failure(QString message, QString detail = {}) {
  return makeFailure(std::move(message), QStringLiteral("kitArchive"), std::move(detail));
}

// Every structural fault gives the same message; only the detail tells them apart.
Failure unreadable(const char* why) {
  return failure(localized("Paket dosyası okunamadı."), QString::fromLatin1(why));
}

// A name from an archive, shortened and made safe to show in one line.
QString quotedName(const QString& name) {
  QString cut = name.left(kQuotedNameCharacters);
  // The cut counts UTF-16 units, so it can fall inside a surrogate pair. Dropping a trailing high
  // half keeps the string valid.
  if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  // Control and format characters become U+FFFD, so a line break or a bidirectional mark in a name
  // cannot disturb the message around it.
  for (QChar& ch : cut)
    if (ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format) ch = QChar(0xFFFD);
  return cut;
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Reads four bytes with no bounds check, as u16 reads two; the caller must have checked the range.
// Each byte is widened before its shift because a byte of 0x80 or more shifted by 24 would not fit
// in an int.
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void put16(QByteArray& out, uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}
void put32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Compares whole code points, not UTF-16 units, where a surrogate pair would sort before U+E000.
// Normalizing to NFC first makes composed and decomposed spellings of one name compare equal.
bool lessByCodePoints(const QString& a, const QString& b) {
  const QList<uint> ua = a.normalized(QString::NormalizationForm_C).toUcs4();
  const QList<uint> ub = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// Lists what pack must take, without judging it. The manifest is named even when it is missing, so
// that pack fails on opening it, and other files beside it in the package root are never listed.
QStringList memberPaths(const QString& folder) {
  QStringList paths{QStringLiteral("manifest.json")};
  for (const QString& sub : standardFolders()) {
    QDir dir(folder + QLatin1Char('/') + sub);
    if (!dir.exists()) continue;
    // Subfolders are listed too, so that pack refuses them by name and does not leave them out
    // silently. QDir::System is needed for links whose target is gone.
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Dot files such as .DS_Store are dropped here, since classify would reject them and one would
    // stop the whole packing.
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return n.startsWith('.'); }),
                names.end());
    // An explicit order makes the member sequence independent of the file system and the locale.
    std::sort(names.begin(), names.end(), lessByCodePoints);
    for (const QString& n : names) paths.append(sub + QLatin1Char('/') + n);
  }
  return paths;
}

}  // namespace

const std::vector<QString>& standardFolders() {
  static const std::vector<QString> folders = {
      QStringLiteral("scenes"), QStringLiteral("moments"), QStringLiteral("transitions"),
      QStringLiteral("looks"),  QStringLiteral("lenses"),  QStringLiteral("backgrounds"),
      QStringLiteral("pages"),  QStringLiteral("interactions"), QStringLiteral("chats"),
      QStringLiteral("alerts"), QStringLiteral("assets"),  QStringLiteral("previews")};
  return folders;
}

// Decides by the path text alone and touches no file. pack and read both use it, so a change here
// alters what can be written and what can be read. The default result is rejected, which makes
// every path that matches no rule a refusal.
Classification classify(const QString& path) {
  if (path == QLatin1String("manifest.json")) return {kMiB, false};
  const QStringList parts = path.split(QLatin1Char('/'));
  // Exactly one slash is allowed. "scenes/sub/a.json" gives three parts, and so does
  // "/scenes/a.json", whose first part is empty.
  if (parts.size() != 2) return {};
  const QString& folder = parts[0];
  const QString& file = parts[1];
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,79}$"));
  // The pattern allows dots after the first character, so a name like "a..json" would match it;
  // the separate test for ".." refuses it.
  if (file.contains(QLatin1String("..")) || !pattern.match(file).hasMatch()) return {};
  const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
  // Only the extension is lowered: "scenes/A.JSON" is admitted, while "Scenes/a.json" fails the
  // folder comparison below.
  const QString ext = dot < 0 ? QString() : file.mid(dot + 1).toLower();
  static const QSet<QString> jsonFolders = {
      QStringLiteral("scenes"), QStringLiteral("moments"), QStringLiteral("transitions"), QStringLiteral("looks"),
      QStringLiteral("lenses"), QStringLiteral("backgrounds"), QStringLiteral("pages"), QStringLiteral("interactions"),
      QStringLiteral("chats"),  QStringLiteral("alerts")};
  if (jsonFolders.contains(folder)) {
    if (ext == QLatin1String("json")) return {kMiB, false};
    return {};
  }
  if (folder == QLatin1String("previews")) {
    if (ext == QLatin1String("jpg")) return {3 * kMiB, false};
    return {};
  }
  if (folder == QLatin1String("assets")) {
    if (ext == QLatin1String("ttf") || ext == QLatin1String("otf")) return {2 * kMiB, false};
    static const QSet<QString> large = {
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("tiff"), QStringLiteral("mp4"),
        QStringLiteral("mov"),  QStringLiteral("m4v"),  QStringLiteral("wav"),  QStringLiteral("m4a"),
        QStringLiteral("mp3"),  QStringLiteral("aiff"), QStringLiteral("aif"),  QStringLiteral("caf"),
        QStringLiteral("metal"), QStringLiteral("cube"), QStringLiteral("js"),  QStringLiteral("glb"),
        QStringLiteral("gltf"), QStringLiteral("bin"),  QStringLiteral("obj"),  QStringLiteral("mtl"),
        QStringLiteral("hdr"),  QStringLiteral("json")};
    // An unlisted extension, or none, falls through to the rejected result at the end.
    if (large.contains(ext)) return {40 * kMiB, false};
  }
  return {};
}

// The leading :: in the calls below selects zlib's function; without it the name would resolve to
// this one.
uint32_t crc32(QByteArrayView bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
  qsizetype left = bytes.size();
  while (left > 0) {
    // zlib takes the length as a uInt, so longer input is fed in pieces and the running value is
    // carried from one to the next.
    const uInt chunk = static_cast<uInt>(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
    crc = ::crc32(crc, p, chunk);
    p += chunk;
    left -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

// Used by read for method 8 members. Raw DEFLATE carries no checksum of its own, so read compares
// the CRC of the result afterwards.
std::optional<QByteArray> inflate(QByteArrayView compressed, int64_t expectedSize) {
  if (expectedSize <= 0) {
    // Empty content is settled by length without running zlib. An empty DEFLATE stream takes 2
    // bytes, while 9 or more are refused.
    if (compressed.size() < 9) return QByteArray();
    return std::nullopt;
  }
  // The buffer is one byte larger than expectedSize and its length must still fit avail_out, hence
  // >= and not >.
  if (expectedSize >= std::numeric_limits<uInt>::max()) return std::nullopt;
  // The spare byte exposes a stream that is too long. With 799 expected and 800 in the stream, the
  // buffer holds 800, produced becomes 800 and the size comparison fails; an exact buffer would
  // hide the surplus.
  QByteArray out(static_cast<qsizetype>(expectedSize + 1), Qt::Uninitialized);
  z_stream z{};
  // Negative window bits select raw DEFLATE without a zlib header, which is how zip members are
  // stored.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const auto* in = reinterpret_cast<const Bytef*>(compressed.data());
  qsizetype left = compressed.size();
  int rc = Z_OK;
  // Stops at the end of the stream, on an error, when the input runs out or when the buffer is
  // full, so output never exceeds expectedSize + 1 bytes.
  while (rc == Z_OK && z.avail_out > 0) {
    if (z.avail_in == 0) {
      if (left == 0) break;
      const uInt chunk = static_cast<uInt>(std::min<qsizetype>(left, 1 << 30));
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = chunk;
      in += chunk;
      left -= chunk;
    }
    rc = ::inflate(&z, Z_NO_FLUSH);
  }
  const int64_t produced = static_cast<int64_t>(out.size()) - z.avail_out;
  // No return lies between inflateInit2 and this call, so zlib's state is released on failure as
  // well.
  inflateEnd(&z);
  if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
  if (produced != expectedSize) return std::nullopt;
  out.truncate(static_cast<qsizetype>(expectedSize));
  return out;
}

// Checks every file and copies it into memory; the first problem ends the packing with no partial
// archive. Equal files give equal bytes, since names are sorted and the time fields are fixed.
Result<QByteArray> pack(const QString& folder) {
  const QStringList paths = memberPaths(folder);
  if (paths.size() > kMaxMembers)
    return failure(localized("Pakette en çok %lld dosya olabilir.", kMaxMembers));
  QByteArray archive;
  QByteArray central;
  for (const QString& path : paths) {
    const Classification c = classify(path);
    if (c.rejected) return failure(localized("Pakette mağazanın kabul etmediği bir dosya var: %@", path));
    const QString file = folder + QLatin1Char('/') + path;
    // A link would carry bytes from outside the draft into a published package.
    const QString top = folder + QLatin1Char('/') + path.section(QLatin1Char('/'), 0, 0);
    // Both steps are tested because a file inside a linked folder does not look like a link
    // itself. For the manifest the two are the same path.
    for (const QString& step : {top, file})
      if (QFileInfo(step).isSymLink())
        return failure(localized("%@ bir sembolik bağlantı; paket yalnızca taslağın kendi dosyalarını taşır.",
                                 step.mid(folder.size() + 1)));
    const QFileInfo info(file);
    // Tests the size before reading, so a huge file is not loaded just to be refused. The limit is
    // tested again on the bytes read, as the file can change in between.
    if (info.exists() && info.isFile() && info.size() > c.limit)
      return failure(localized("%@ çok büyük (en çok %lld MB).", path, c.limit / kMiB));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
      return failure(localized("Dosya okunamadı: %@", path), f.errorString());
    const QByteArray data = f.readAll();
    // readAll returns what it got even after an error, so a short read shows only here.
    if (f.error() != QFileDevice::NoError)
      return failure(localized("Dosya okunamadı: %@", path), f.errorString());
    if (data.size() > c.limit) return failure(localized("%@ çok büyük (en çok %lld MB).", path, c.limit / kMiB));
    if (static_cast<int64_t>(archive.size()) + data.size() > kMaxArchiveBytes)
      return failure(localized("Paket çok büyük (en çok %lld MB).", kMaxArchiveBytes / kMiB));
    const QByteArray name = path.toUtf8();
    // Taken before the header is appended, because the directory record must point at the local
    // signature.
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    const uint32_t crc = crc32(data);
    const auto size = static_cast<uint32_t>(data.size());
    put32(archive, kLocalSignature);
    put16(archive, 20);
    // Bit 11 marks the name as UTF-8. The zero that follows is the method, stored.
    put16(archive, 0x0800);
    put16(archive, 0);
    put16(archive, 0);
    // The DOS date 1980-01-01: year 0, month 1 shifted by 5, day 1. It keeps real file times out
    // of the package.
    put16(archive, 0x0021);
    put32(archive, crc);
    // Compressed and uncompressed size are equal because the member is stored.
    put32(archive, size);
    put32(archive, size);
    put16(archive, static_cast<uint16_t>(name.size()));
    put16(archive, 0);
    archive.append(name);
    archive.append(data);

    // Repeats the fields of the local header, which must agree with it, and adds the offset.
    put32(central, kCentralSignature);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0x0800);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0x0021);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<uint16_t>(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central.append(name);
  }
  const auto centralOffset = static_cast<uint32_t>(archive.size());
  archive.append(central);
  put32(archive, kEndSignature);
  put16(archive, 0);
  put16(archive, 0);
  // The count appears twice, for this disk and for the whole archive. It is at most 120, so 16
  // bits hold it.
  put16(archive, static_cast<uint16_t>(paths.size()));
  put16(archive, static_cast<uint16_t>(paths.size()));
  put32(archive, static_cast<uint32_t>(central.size()));
  put32(archive, centralOffset);
  put16(archive, 0);
  return archive;
}

// The returned entries own their bytes, so the caller may release the archive afterwards. One bad
// member fails the whole read.
Result<std::vector<Entry>> read(QByteArrayView bytes) {
  const int64_t length = bytes.size();
  if (length < kEndRecordBytes || length > kMaxArchiveBytes) return unreadable("size");
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());

  int64_t end = -1;
  const int64_t lowest = std::max<int64_t>(0, length - kEndSearchWindow);
  // Searches backwards, since a comment of up to 65,535 bytes may follow the record. The signature
  // nearest the end wins.
  for (int64_t at = length - kEndRecordBytes; at >= lowest; --at) {
    if (u32(b + at) == kEndSignature) {
      end = at;
      break;
    }
  }
  if (end < 0) return unreadable("no end record");

  const int64_t onDisk = u16(b + end + 8);
  const int64_t total = u16(b + end + 10);
  const int64_t cdSize = u32(b + end + 12);
  const int64_t cdOffset = u32(b + end + 16);
  // Both values come from 32-bit fields, so their 64-bit sum cannot wrap. The directory must end
  // at or before the end record, and unequal counts mean a split archive.
  if (total < 1 || total > kMaxMembers || onDisk != total || cdOffset + cdSize > end)
    return unreadable("central directory bounds");
  const int64_t cdEnd = cdOffset + cdSize;

  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(total));
  QSet<QString> seen;
  int64_t unpacked = 0;
  int64_t at = cdOffset;
  for (int64_t i = 0; i < total; ++i) {
    if (at + kCentralHeaderBytes > cdEnd || u32(b + at) != kCentralSignature) return unreadable("central header");
    const uint8_t* h = b + at;
    const uint16_t flags = u16(h + 8);
    const uint16_t method = u16(h + 10);
    const uint32_t crc = u32(h + 16);
    const int64_t compressedSize = u32(h + 20);
    const int64_t size = u32(h + 24);
    const int64_t nameLength = u16(h + 28);
    const int64_t extraLength = u16(h + 30);
    const int64_t commentLength = u16(h + 32);
    const int64_t localOffset = u32(h + 42);
    if (at + kCentralHeaderBytes + nameLength > cdEnd) return unreadable("name bounds");
    // The decoder converts only when its result becomes a QString, so the explicit type of name
    // matters: hasError has to come after that conversion. Stateless makes a sequence cut off at
    // the end an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name =
        utf8(QByteArrayView(reinterpret_cast<const char*>(h + kCentralHeaderBytes), static_cast<qsizetype>(nameLength)));
    if (utf8.hasError()) return unreadable("name encoding");
    // The extra field and comment are skipped unread. If this jump passes cdEnd and another member
    // is due, the header check of the next round stops it.
    at += kCentralHeaderBytes + nameLength + extraLength + commentLength;

    if ((flags & 1) != 0 || (method != 0 && method != 8)) return unreadable("encrypted or method");
    const Classification c = classify(name);
    // Comes before any decompression. Once it has passed, name is short plain ASCII and can be
    // shown without quotedName.
    if (c.rejected || seen.contains(name))
      return failure(localized("Pakette beklenmeyen bir dosya var: %@", quotedName(name)));
    seen.insert(name);
    if (size > c.limit || size == 0xFFFFFFFFLL || compressedSize == 0xFFFFFFFFLL)
      return failure(localized("%@ çok büyük.", name));
    // Adds up the declared sizes before inflating; since inflate must produce exactly the declared
    // size, this also bounds the real output.
    if (unpacked + size > kMaxUnpackedBytes) return failure(localized("Paket açıldığında çok büyük."));
    unpacked += size;

    if (localOffset + kLocalHeaderBytes > cdOffset || u32(b + localOffset) != kLocalSignature)
      return unreadable("local header");
    // The data starts after the local header's own name and extra field, whose lengths may differ
    // from the central ones. Sizes and CRC are taken from the central record only.
    const int64_t dataStart = localOffset + kLocalHeaderBytes + u16(b + localOffset + 26) + u16(b + localOffset + 28);
    if (dataStart + compressedSize > cdOffset) return unreadable("data bounds");
    const QByteArrayView stored(reinterpret_cast<const char*>(b + dataStart), static_cast<qsizetype>(compressedSize));

    QByteArray content;
    if (method == 8) {
      std::optional<QByteArray> inflated = inflate(stored, size);
      if (!inflated) return unreadable("inflate");
      content = std::move(*inflated);
    } else {
      if (compressedSize != size) return unreadable("stored sizes");
      // Copies out of the view, which otherwise would point into the caller's archive.
      content = stored.toByteArray();
    }
    if (content.size() != size || crc32(content) != crc) return failure(localized("Paket dosyası bozuk: %@", name));
    entries.push_back(Entry{name, std::move(content)});
  }
  // The manifest may stand at any position, so its absence is known only after the loop.
  if (!seen.contains(QStringLiteral("manifest.json"))) return failure(localized("Pakette manifest.json yok."));
  return entries;
}

namespace {

// The folders and files an unpacking made, so that a failure removes those
// and nothing that was there before.
struct Created {
  QStringList folders;
  QStringList files;

  // Does the work of mkpath but notes each level it makes. For "out/pkg/scenes" with nothing
  // there, it records out, out/pkg and out/pkg/scenes; for the next folder only the last level is
  // missing.
  bool makePath(const QString& path) {
    QStringList missing;
    QFileInfo info(path);
    while (!info.exists()) {
      missing.prepend(info.absoluteFilePath());
      const QString parent = info.absolutePath();
      // At the root the parent is the path itself, and without this the loop would not end.
      if (parent == info.absoluteFilePath()) break;
      info = QFileInfo(parent);
    }
    for (const QString& m : missing) {
      if (!QDir().mkdir(m)) return false;
      folders.append(m);
    }
    // When a plain file already has this name nothing is missing, so only this test reports the
    // failure.
    return QFileInfo(path).isDir();
  }

  // Goes in reverse so that inner folders are removed before the ones that hold them.
  void undo() const {
    for (auto it = files.crbegin(); it != files.crend(); ++it) QFile::remove(*it);
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) QDir(*it).removeRecursively();
  }
};

}  // namespace

Result<void> unpackPackage(QByteArrayView archive, const QString& destination) {
  // The whole archive is checked before the first write, so an unreadable one leaves the disk
  // untouched.
  Result<std::vector<Entry>> entries = read(archive);
  if (!entries) return entries.failure();
  Created created;
  for (const QString& sub : standardFolders()) {
    const QString path = destination + QLatin1Char('/') + sub;
    if (!created.makePath(path)) {
      created.undo();
      return failure(localized("Klasör oluşturulamadı: %@", path));
    }
  }
  for (const Entry& e : *entries) {
    const QString path = destination + QLatin1Char('/') + e.name;
    // Must be asked before commit, after which the file exists either way. Only new files are
    // recorded, so undo never deletes one that was there before.
    const bool existed = QFileInfo::exists(path);
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
    // does not leave a half-written target.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.write(e.data) == e.data.size();
    ok = ok && file.commit();
    if (!ok) {
      // Kept before cancelWriting and undo run, so that the message describes the original error.
      const QString why = file.errorString();
      file.cancelWriting();
      created.undo();
      return failure(localized("Dosya yazılamadı: %@", path), why);
    }
    if (!existed) created.files.append(path);
  }
  return success();
}

}  // namespace pellavo::KitArchive
