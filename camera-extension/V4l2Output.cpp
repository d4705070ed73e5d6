/*
 * Finds a loopback video device by driver name and card label, sets its format and writes
 * converted pictures to it at a rate that depends on whether anyone watches. open() chooses the
 * device and the way watchers are found. After that the watched state moves only when wants() is
 * called, since that is where events are read or /proc is scanned, and setWatched() passes changes
 * on. SystemIo keeps the real system calls behind V4l2Io, which leaves V4l2Output with the choices
 * and the timing.
 */
#include "camera-extension/V4l2Output.h"

#include "camera-extension/CameraLog.h"
#include "camera-extension/CameraProtocol.h"
#include "camera-extension/I420.h"

#include <QDir>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pellavo::camera {

namespace {

// The module's own event: a payload of one 32-bit count of its readers.
constexpr uint32_t kClientUsageEvent = V4L2_EVENT_PRIVATE_START + 0x08E00000 + 1;

// Repeats only calls that a signal interrupted; every other error goes back to the caller with
// errno intact.
int retryIoctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

// The kernel's text fields have a fixed size, so strnlen bounds the read even if a text fills its
// field without a terminator.
QString fixedText(const uint8_t* bytes, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(strnlen(reinterpret_cast<const char*>(bytes), size)));
}

class SystemIo final : public V4l2Io {
 public:
  std::vector<QString> devices() override {
    std::vector<QString> out;
    // Device nodes are not regular files: QDir lists them only with the System filter.
    const QStringList names = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System, QDir::Name);
    for (const QString& name : names) out.push_back(QStringLiteral("/dev/") + name);
    return out;
  }
  int open(const QString& path) override {
    return ::open(path.toUtf8().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  void close(int fd) override { ::close(fd); }
  std::optional<Caps> queryCaps(int fd) override {
    v4l2_capability caps{};
    if (retryIoctl(fd, VIDIOC_QUERYCAP, &caps) != 0) return std::nullopt;
    return Caps{fixedText(caps.driver, sizeof(caps.driver)), fixedText(caps.card, sizeof(caps.card))};
  }
  bool setFormat(int fd, int width, int height, int sizeImage) override {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    format.fmt.pix.width = uint32_t(width);
    format.fmt.pix.height = uint32_t(height);
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUV420;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = uint32_t(width);
    format.fmt.pix.sizeimage = uint32_t(sizeImage);
    format.fmt.pix.colorspace = V4L2_COLORSPACE_REC709;
    format.fmt.pix.ycbcr_enc = V4L2_YCBCR_ENC_709;
    format.fmt.pix.quantization = V4L2_QUANTIZATION_LIM_RANGE;
    return retryIoctl(fd, VIDIOC_S_FMT, &format) == 0;
  }
  bool subscribeUsage(int fd) override {
    v4l2_event_subscription subscription{};
    subscription.type = kClientUsageEvent;
    // Asks for the present count at once, so a reader who was there before us is known without
    // waiting for a change.
    subscription.flags = V4L2_EVENT_SUB_FL_SEND_INITIAL;
    return retryIoctl(fd, VIDIOC_SUBSCRIBE_EVENT, &subscription) == 0;
  }
  std::optional<int> usageCount(int fd) override {
    std::optional<int> count;
    v4l2_event event{};
    // Empties the queue and keeps the last matching count: pending 1, 2, 0 gives 0. With nothing
    // pending the result is empty, which means no news, not no watchers.
    while (retryIoctl(fd, VIDIOC_DQEVENT, &event) == 0) {
      if (event.type != kClientUsageEvent) continue;
      uint32_t value = 0;
      std::memcpy(&value, event.u.data, sizeof(value));
      // Clamped first, or a count above INT_MAX could turn negative in the cast and read as nobody
      // watching.
      count = int(std::min<uint32_t>(value, INT_MAX));
    }
    return count;
  }
  long write(int fd, const uint8_t* data, size_t size) override {
    ssize_t n;
    do n = ::write(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n < 0 ? -long(errno) : long(n);
  }
  std::optional<bool> otherHolders(const QString& path) override {
    return scanHolders(QStringLiteral("/proc"), path, long(getpid()));
  }
};

}  // namespace

std::unique_ptr<V4l2Io> V4l2Io::system() { return std::make_unique<SystemIo>(); }

std::optional<bool> scanHolders(const QString& procRoot, const QString& path, long ownPid) {
  QDir root(procRoot);
  if (!root.exists() || !root.isReadable()) return std::nullopt;
  const QByteArray target = path.toUtf8();
  const QStringList processes = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  bool sawAny = false;
  for (const QString& name : processes) {
    bool number = false;
    const long pid = name.toLong(&number);
    if (!number) continue;
    // Set before our own pid is skipped: if we are the only process listed the answer is a real
    // false, while a folder without any process number gives none.
    sawAny = true;
    if (pid == ownPid) continue;
    const QString fdFolder = procRoot + QLatin1Char('/') + name + QStringLiteral("/fd");
    const QStringList fds = QDir(fdFolder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
      char link[PATH_MAX];
      const QByteArray entry = (fdFolder + QLatin1Char('/') + fd).toUtf8();
      const ssize_t n = readlink(entry.constData(), link, sizeof(link));
      // readlink() adds no terminator, so lengths are compared first and then the bytes. A failed
      // read returns −1, which equals no path length.
      if (n == target.size() && std::memcmp(link, target.constData(), size_t(n)) == 0) return true;
    }
  }
  if (!sawAny) return std::nullopt;
  return false;
}

V4l2Output::V4l2Output(std::unique_ptr<V4l2Io> io) : io_(std::move(io)) {}

V4l2Output::~V4l2Output() { closeDevice(); }

// Clears fd_ before setWatched(), so the callback already finds the output closed. If the device
// was watched this reports −1, and no watcher stays counted for a device that is gone.
void V4l2Output::closeDevice() {
  if (fd_ < 0) return;
  io_->close(fd_);
  fd_ = -1;
  setWatched(false);
}

bool V4l2Output::open(WatchChange onWatch) {
  // Comes before onWatch_ is replaced, so the −1 for a watched old device goes to the callback
  // that received its +1.
  closeDevice();
  onWatch_ = std::move(onWatch);
  for (const QString& path : io_->devices()) {
    const int fd = io_->open(path);
    if (fd < 0) continue;
    const auto caps = io_->queryCaps(fd);
    // Only a loopback device labelled for us: never another program's camera.
    if (!caps || caps->driver != QLatin1String("v4l2 loopback") || caps->card != QLatin1String("Pellavo")) {
      io_->close(fd);
      continue;
    }
    // One luma byte per pixel plus two chroma planes of a quarter the size make 3/2 bytes per
    // pixel: 4×2 pixels take 8 + 2 + 2 = 12 bytes.
    if (!io_->setFormat(fd, kWidth, kHeight, kWidth * kHeight * 3 / 2)) {
      cameraLog(QStringLiteral("[kamera] v4l2loopback biçimi kabul etmedi: ") + path);
      io_->close(fd);
      continue;
    }
    fd_ = fd;
    path_ = path;
    usageEvents_ = io_->subscribeUsage(fd);
    // Far in the past, so the first wants() scans if it has to and asks for a picture at once.
    lastWrite_ = lastScan_ = -1e9;
    cameraLog(QStringLiteral("[kamera] v4l2loopback aygıtı: ") + path +
              (usageEvents_ ? QString() : QStringLiteral(" (izleyenler /proc taramasıyla bulunur)")));
    return true;
  }
  static bool told = false;
  if (!told) {
    told = true;
    cameraLog(QStringLiteral("[kamera] v4l2loopback aygıtı yok; bir kez: "
                             "sudo modprobe v4l2loopback devices=1 card_label=Pellavo exclusive_caps=1"));
  }
  return false;
}

// Reports only the change between nobody and somebody: three readers on the device still give a
// single +1, and the −1 follows when the last has left.
void V4l2Output::setWatched(bool watched) {
  if (watched == watched_) return;
  watched_ = watched;
  if (onWatch_) onWatch_(watched ? 1 : -1);
}

bool V4l2Output::wants(double now) {
  if (fd_ < 0) return false;
  if (usageEvents_) {
    if (const auto count = io_->usageCount(fd_)) setWatched(*count > 0);
  } else if (now - lastScan_ >= kScanInterval - 1e-6) {
    lastScan_ = now;
    // A scan that cannot tell counts as watched: a lost reader is worse than a busy helper.
    setWatched(io_->otherHolders(path_).value_or(true));
  }
  const double interval = watched_ ? 1.0 / 30.0 : 0.5;
  // A tick may come a little early; a few milliseconds of slack keep 30 a second.
  return now - lastWrite_ >= interval - 0.004;
}

void V4l2Output::write(const PictureView& picture, double now) {
  if (fd_ < 0 || !picture) return;
  // Set before the write is tried, so a dropped picture uses up its interval too instead of being
  // retried on the very next tick.
  lastWrite_ = now;
  convertBgraToI420(picture.data, picture.stride, kWidth, kHeight, frame_);
  const long n = io_->write(fd_, frame_.data(), frame_.size());
  if (n == -EAGAIN || n == -EWOULDBLOCK) {
    ++dropped_;  // the reader is behind: this picture is dropped, the next one goes
    return;
  }
  // EINVAL leaves the device open for the next picture. Any other error closes it, and wants()
  // then answers false until open() succeeds again.
  if (n < 0 && n != -EINVAL) {
    cameraLog(QStringLiteral("[kamera] v4l2loopback yazılamadı (%1); aygıt kapatıldı").arg(-n));
    closeDevice();
  }
}

}  // namespace pellavo::camera
