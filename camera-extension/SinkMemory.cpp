/*
 * Makes and maps the memfd that carries pictures between two processes. create() sizes, seals and
 * maps a new file for writing, while map() takes a descriptor and a layout from the other side and
 * checks layout, seal, file type and size before mapping read-only. Either way the object owns
 * descriptor and mapping together and releases both in its destructor, so a slot pointer is good
 * only while some shared_ptr still holds the object.
 */
#include "camera-extension/SinkMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pellavo::camera {

namespace {
// Reads errno, so it has to run before close() or any other call that may overwrite it. That is
// why create() builds the failure first and closes the descriptor after.
Failure systemFailure(const char* what) {
  return makeFailure(QString(), QStringLiteral("system"), QString::fromUtf8(what) + ": " + QString::fromUtf8(std::strerror(errno)));
}
}  // namespace

SinkMemory::~SinkMemory() {
  if (bytes_) munmap(bytes_, size_);
  if (fd_ >= 0) close(fd_);
}

Result<std::shared_ptr<SinkMemory>> SinkMemory::create() {
  const message::Memory layout = standardLayout();
  const size_t size = size_t(layout.slotCount) * kSlotBytes;
  const int fd = memfd_create("pellavo-camera", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return systemFailure("memfd_create");
  // The size comes before the seals, since F_SEAL_GROW would refuse growing the file from zero.
  // F_SEAL_SEAL then keeps anyone from adding further seals, such as one against writing.
  if (ftruncate(fd, off_t(size)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    const Failure failure = systemFailure("memfd size");
    close(fd);
    return failure;
  }
  void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (bytes == MAP_FAILED) {
    const Failure failure = systemFailure("mmap");
    close(fd);
    return failure;
  }
  return std::shared_ptr<SinkMemory>(new SinkMemory(fd, static_cast<uint8_t*>(bytes), size, true, layout));
}

Result<std::shared_ptr<const SinkMemory>> SinkMemory::map(int fd, const message::Memory& layout) {
  auto refuse = [fd](QString detail) {
    close(fd);
    return makeFailure(QString(), QStringLiteral("memory"), std::move(detail));
  };
  if (!memoryLayoutAccepted(layout)) return refuse(QStringLiteral("unexpected slot layout"));
  // Without the shrink seal the sender could cut the file while we read it,
  // and every later read of a slot would end in SIGBUS.
  const int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0 || !(seals & F_SEAL_SHRINK)) return refuse(QStringLiteral("file is not sealed against shrinking"));
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return refuse(QStringLiteral("not a regular file"));
  const size_t size = size_t(layout.slotCount) * size_t(layout.stride) * size_t(layout.height);
  if (size_t(info.st_size) < size) return refuse(QStringLiteral("file smaller than its slotCount"));
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (bytes == MAP_FAILED) return refuse(QStringLiteral("mmap failed"));
  return std::shared_ptr<const SinkMemory>(new SinkMemory(fd, static_cast<uint8_t*>(bytes), size, false, layout));
}

}  // namespace pellavo::camera
