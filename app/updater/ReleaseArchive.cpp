/*
 * Unpacks a gzipped tar into a newly made folder, entry by entry, and stops at the first failure.
 * Both entry points open a libarchive reader over a file or over memory and then share one path:
 * create the destination, open it as a descriptor, and run the unpacker. Each entry's name, kind
 * and size are checked before its file is created, and folders are walked by descriptor from the
 * root, so no step resolves a whole path again. A running byte total across the entries enforces
 * the size limit.
 */
#include "app/updater/ReleaseArchive.h"

#include "support/Localized.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace pellavo::updater {

namespace {

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// Owns one descriptor and closes it on destruction; -1 means none. Move assignment swaps, so the
// old descriptor is closed when the moved-from object dies, which is what releases each parent
// folder during the walk in one().
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept { std::swap(fd_, o.fd_); return *this; }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

Failure unsafe(const QString& detail) {
  return makeFailure(localized("Güncelleme arşivi güvensiz bir öğe içeriyor."), QStringLiteral("unsafe-entry"), detail);
}
Failure unreadable(const QString& detail) {
  return makeFailure(localized("Güncelleme arşivi açılamadı."), QStringLiteral("archive"), detail);
}
Failure tooLarge(const QString& detail) {
  return makeFailure(localized("Güncelleme arşivi çok büyük."), QStringLiteral("too-large"), detail);
}
QString errnoText(const QString& what) { return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)); }

// Opens (making it when missing) the folder `name` inside `parent`, never through a link.
Fd openFolder(int parent, const QByteArray& name) {
  if (::mkdirat(parent, name.constData(), 0755) != 0 && errno != EEXIST) return Fd();
  return Fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Borrows the reader and the root descriptor, so both must outlive run(). Between entries total_
// stays within maxBytes, which keeps the subtraction maxBytes - total_ from going negative.
class Unpacker {
 public:
  Unpacker(archive* a, int root, UnpackLimits limits) : a_(a), root_(root), limits_(limits) {}

  Result<void> run() {
    int64_t entries = 0;
    while (true) {
      archive_entry* entry = nullptr;
      const int r = archive_read_next_header(a_, &entry);
      if (r == ARCHIVE_EOF) break;
      // Codes below ARCHIVE_WARN are failures; a mere warning still yields a usable entry.
      if (r < ARCHIVE_WARN) return unreadable(QString::fromUtf8(archive_error_string(a_)));
      // Folders count too. With a limit of 10000, the 10000th entry passes and the next one fails.
      if (++entries > limits_.maxEntries) return tooLarge(QStringLiteral("more than %1 entries").arg(limits_.maxEntries));
      if (auto done = one(entry); !done.ok()) return done;
    }
    return success();
  }

 private:
  Result<void> one(archive_entry* entry) {
    const char* raw = archive_entry_pathname(entry);
    if (!raw) return unsafe(QStringLiteral("entry without a readable name"));
    const QByteArray rawPath(raw);
    const QString path = cleanEntryPath(rawPath);
    const mode_t type = archive_entry_filetype(entry);
    // Links are tested before the type, because a hard link can be marked as a regular file and
    // would pass the type check alone.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) return unsafe(QStringLiteral("link: ") + QString::fromUtf8(rawPath));
    if (type != AE_IFREG && type != AE_IFDIR) return unsafe(QStringLiteral("not a file or folder: ") + QString::fromUtf8(rawPath));
    if (path.isEmpty()) {
      // "./" names the destination itself; anything else empty is unsafe.
      const bool itself = !rawPath.startsWith('/') && !rawPath.contains("..") &&
                          std::all_of(rawPath.begin(), rawPath.end(), [](char c) { return c == '.' || c == '/'; });
      if (type == AE_IFDIR && itself) return success();
      return unsafe(QStringLiteral("path: ") + QString::fromUtf8(rawPath));
    }
    const QList<QByteArray> parts = QFile::encodeName(path).split('/');
    // For a file the last part is its own name, so "a/b/c" walks two folders, while a folder entry
    // of that name walks three. Missing parents are made on the way, so the archive need not list
    // them first.
    const qsizetype folders = type == AE_IFDIR ? parts.size() : parts.size() - 1;
    // A duplicate, because the walk closes each parent it leaves and root_ must stay open for
    // later entries.
    Fd parent(::dup(root_));
    for (qsizetype i = 0; i < folders; ++i) {
      Fd next = openFolder(parent.get(), parts[i]);
      if (!next.ok()) return unsafe(errnoText(QStringLiteral("folder ") + path));
      parent = std::move(next);
    }
    if (type == AE_IFDIR) return success();

    const int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    // Compared with the remaining room rather than by adding to total_, which could overflow. An
    // entry without a size counts as 0 here and is held to the limit by its data blocks.
    if (declared < 0 || declared > limits_.maxBytes - total_) return tooLarge(QStringLiteral("entry ") + path);
    // Only the owner's execute bit is taken from the archive; set-id bits and group or world write
    // are dropped.
    const mode_t mode = (archive_entry_perm(entry) & 0100) ? 0755 : 0644;
    // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
    Fd file(::openat(parent.get(), parts.last().constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.ok()) return unsafe(errnoText(QStringLiteral("file ") + path));
    // The umask trims the mode given to openat, so it is set again: under umask 077, 0755 would
    // have become 0700.
    if (::fchmod(file.get(), mode) != 0) return unreadable(errnoText(QStringLiteral("mode ") + path));
    int64_t end = 0;
    while (true) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(a_, &block, &size, &offset);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) return unreadable(QString::fromUtf8(archive_error_string(a_)));
      // The block's end is checked, not just its length, since an offset can jump ahead. With 30
      // bytes left, offset 20 and size 11 end at 31 and are refused.
      if (offset < 0 || static_cast<uint64_t>(offset) + size > static_cast<uint64_t>(limits_.maxBytes - total_))
        return tooLarge(QStringLiteral("entry ") + path);
      const char* bytes = static_cast<const char*>(block);
      size_t done = 0;
      // pwrite may write less than asked or be interrupted, so the loop goes on from what was
      // done. Writing at the offset leaves the gaps of a sparse file as holes.
      while (done < size) {
        const ssize_t n = ::pwrite(file.get(), bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
          if (errno == EINTR) continue;
          return unreadable(errnoText(QStringLiteral("write ") + path));
        }
        done += static_cast<size_t>(n);
      }
      end = std::max<int64_t>(end, offset + static_cast<int64_t>(size));
    }
    // Sparse files end with a hole the data blocks do not reach.
    end = std::max(end, declared);
    // If the data ends at 100 and the declared size is 1000, the file is extended to 1000. Holes
    // count towards total_ as well.
    if (::ftruncate(file.get(), end) != 0) return unreadable(errnoText(QStringLiteral("size ") + path));
    total_ += end;
    return success();
  }

  archive* a_;
  int root_;
  UnpackLimits limits_;
  int64_t total_ = 0;
};

ArchivePtr openReader() {
  ArchivePtr a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  return a;
}

Result<void> unpackFrom(archive* a, const QString& destination, UnpackLimits limits) {
  const QByteArray dest = QFile::encodeName(destination);
  // mkdir fails on an existing path, so unpacking starts in an empty folder and never mixes with
  // older content.
  if (::mkdir(dest.constData(), 0755) != 0) return unreadable(errnoText(QStringLiteral("staging ") + destination));
  Fd root(::open(dest.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.ok()) return unreadable(errnoText(QStringLiteral("staging ") + destination));
  return Unpacker(a, root.get(), limits).run();
}

}  // namespace

// Any ".." empties the result, even in "a/../b", which would stay inside. one() treats an empty
// result as unsafe unless the entry is the destination folder itself.
QString cleanEntryPath(const QByteArray& path) {
  if (path.isEmpty() || path.startsWith('/')) return {};
  QStringList kept;
  for (const QByteArray& part : path.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") return {};
    kept.append(QFile::decodeName(part));
  }
  return kept.join(QLatin1Char('/'));
}

Result<void> unpackRelease(const QString& archivePath, const QString& destination, UnpackLimits limits) {
  ArchivePtr a = openReader();
  if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
    return unreadable(QString::fromUtf8(archive_error_string(a.get())));
  return unpackFrom(a.get(), destination, limits);
}

Result<void> unpackReleaseBytes(const QByteArray& bytes, const QString& destination, UnpackLimits limits) {
  ArchivePtr a = openReader();
  // libarchive reads straight from this buffer, so it must stay unchanged until unpackFrom
  // returns.
  if (archive_read_open_memory(a.get(), bytes.constData(), static_cast<size_t>(bytes.size())) != ARCHIVE_OK)
    return unreadable(QString::fromUtf8(archive_error_string(a.get())));
  return unpackFrom(a.get(), destination, limits);
}

}  // namespace pellavo::updater
