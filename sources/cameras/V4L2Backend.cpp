/*
 * Finds V4L2 capture nodes, opens them and streams their pictures as BGRA. describe() turns a node
 * into the device info that scan() and the udev watch hand out, and open() uses that info's path
 * to make a V4L2Device. Its start() sets the format, maps the driver's buffers and begins a thread
 * that takes each filled buffer, converts the picture, requeues the buffer and then calls the
 * receiver. The capture thread and the watch thread both sleep in poll() and are ended the same
 * way: clear an atomic flag, write to an eventfd, join.
 */
#include "sources/cameras/V4L2Backend.h"

#include "platform/media/Decoder.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace pellavo {

namespace {

// Repeats a call that a signal interrupted. After a failure errno is still that of the last try,
// which loop() relies on to tell EAGAIN from a real error.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// The length is bounded by the field size, so a name that fills its array without a closing zero
// is not read past its end.
QString text(const __u8* bytes, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(bytes), size)));
}

// The stable name under by-id that points at `node`, if any.
QString byIdName(const QString& root, const QString& node) {
  // Both sides are resolved to their final path, so a relative link such as ../../video0 compares
  // equal to /dev/video0.
  const QString canonical = QFileInfo(node).canonicalFilePath();
  QDir dir(root + "/v4l/by-id");
  // QDir::System is needed because the links lead to device nodes, not regular files. Sorting by
  // name makes the choice repeatable when several links point at one node.
  for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
    if (link.canonicalFilePath() == canonical) return link.fileName();
  return {};
}

// Where the node's USB device sits, through udev; nothing for a node that is
// not a real character device or not on USB.
void findUSBParent(const QString& node, CaptureDeviceInfo& info) {
  // stat() follows links and yields the device number that udev is asked for below. A regular file
  // in a test root ends here with both paths left empty.
  struct stat st {};
  if (::stat(node.toLocal8Bit().constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return;
  udev* context = udev_new();
  if (!context) return;
  if (udev_device* d = udev_device_new_from_devnum(context, 'c', st.st_rdev)) {
    // The parent is owned by `d`.
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(d, "usb", "usb_device")) {
      if (const char* path = udev_device_get_devpath(usb)) info.usbPath = QString::fromLocal8Bit(path);
      if (const char* id = udev_device_get_property_value(d, "ID_PATH")) info.busPath = QString::fromLocal8Bit(id);
    }
    // Ends `usb` and the strings read from both devices too, so the paths have to be copied into
    // `info` before this.
    udev_device_unref(d);
  }
  udev_unref(context);
}

// Opens the node just long enough to query it. Nothing is returned for a node that cannot be
// opened, does not answer as V4L2 or cannot stream captured video; scan() and the watch then pass
// over it.
std::optional<CaptureDeviceInfo> describe(const QString& root, const QString& node) {
  const int fd = ::open(node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  v4l2_capability cap{};
  const bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  // `capabilities` covers the whole physical device, `device_caps` this node alone. A webcam's
  // metadata node can therefore show video capture in the first but not in the second, so the
  // second is used whenever the driver fills it.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  // Metadata and output nodes of the same camera are not cameras.
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return std::nullopt;
  CaptureDeviceInfo info;
  info.path = node;
  info.name = text(cap.card, sizeof cap.card);
  info.maker = text(cap.driver, sizeof cap.driver);
  info.model = text(cap.bus_info, sizeof cap.bus_info);
  // The by-id name stays the same when the node number changes, say from video0 to video2. Without
  // such a link the uid is bus position and name, which tells two equal cameras on different ports
  // apart but changes when a camera moves to another port.
  info.uid = byIdName(root, node);
  if (info.uid.isEmpty()) info.uid = info.model + ":" + info.name;
  const QString lower = info.name.toLower();
  // A guess from the name alone: "Integrated Camera" counts as built in, a name with none of the
  // three words as external.
  info.builtIn = lower.contains("integrated") || lower.contains("built-in") || lower.contains("internal");
  findUSBParent(node, info);
  return info;
}

// One open camera. It owns the descriptor, the mapped buffers and the capture thread. Size, stride
// and fourcc are written in start() before the thread exists and are only read by it, so they need
// no lock. stop() joins that thread and so must not be called from within onFrame or onError.
class V4L2Device : public CaptureDevice {
 public:
  V4L2Device(CaptureDeviceInfo info, int fd) : info_(std::move(info)), fd_(fd) {}
  ~V4L2Device() override {
    // The thread must be gone and the buffers unmapped before the descriptor they use is closed.
    stop();
    ::close(fd_);
  }
  const CaptureDeviceInfo& info() const override { return info_; }

  // Lists each convertible format with its sizes and rates. A position in this list is the index
  // start() takes, so filtering or ordering must change in one place for both. Sizes for which the
  // driver names no usable rate are left out.
  std::vector<CameraFormat::Spec> formats() const override {
    std::vector<CameraFormat::Spec> specs;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver ends each enumeration by failing the call; the limit of 64 also ends one that
    // never fails.
    for (desc.index = 0; desc.index < 64 && xioctl(fd_, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
      if (!V4L2Backend::converts(desc.pixelformat)) continue;
      v4l2_frmsizeenum size{};
      size.pixel_format = desc.pixelformat;
      for (size.index = 0; size.index < 64 && xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        CameraFormat::Spec spec;
        spec.subtype = CameraFormat::swapV4L2(desc.pixelformat);
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
          spec.width = static_cast<int>(size.discrete.width);
          spec.height = static_cast<int>(size.discrete.height);
        } else {
          // For a range of sizes only the largest is listed, and the loop ends after this entry
          // because a range is described by index 0 alone.
          spec.width = static_cast<int>(size.stepwise.max_width);
          spec.height = static_cast<int>(size.stepwise.max_height);
        }
        v4l2_frmivalenum interval{};
        interval.pixel_format = desc.pixelformat;
        interval.width = static_cast<uint32_t>(spec.width);
        interval.height = static_cast<uint32_t>(spec.height);
        for (interval.index = 0; interval.index < 64 && xioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0;
             ++interval.index) {
          if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (interval.discrete.numerator == 0) continue;
            // V4L2 gives seconds per picture, so the rate is the inverse: an interval of
            // 1001/30000 becomes about 29.97.
            const double rate = double(interval.discrete.denominator) / interval.discrete.numerator;
            spec.rates.push_back({rate, rate});
          } else {
            const auto& s = interval.stepwise;
            if (s.min.numerator == 0 || s.max.numerator == 0) break;
            // The longest interval gives the lowest rate, hence max comes first: intervals from
            // 1/60 to 1/5 become the range 5 to 60.
            spec.rates.push_back({double(s.max.denominator) / s.max.numerator, double(s.min.denominator) / s.min.numerator});
            break;
          }
        }
        if (!spec.rates.empty()) specs.push_back(spec);
        if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
      }
    }
    return specs;
  }

  // Without `format` the device keeps whatever it is set to. The steps depend on their order:
  // format, buffers, stream, thread. Both callbacks run on the capture thread.
  Result<void> start(std::optional<int> format, std::optional<double> rate, Frame onFrame, Error onError) override {
    const QString failed = QStringLiteral("capture start");
    if (format) {
      const auto specs = formats();
      if (*format < 0 || *format >= static_cast<int>(specs.size())) return makeFailure(failed, "v4l2", "format index");
      if (!CameraFormat::apply(fd_, info_.name, specs, *format, rate))
        return makeFailure(failed, "v4l2", QStringLiteral("format refused"));
    }
    // Reads back what the driver really set, as it may adjust a request, and checks the format
    // again because nothing was chosen when `format` is empty. loop() works from these values.
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_G_FMT, &current) != 0 || !V4L2Backend::converts(current.fmt.pix.pixelformat))
      return makeFailure(failed, "v4l2", "unsupported format");
    width_ = static_cast<int>(current.fmt.pix.width);
    height_ = static_cast<int>(current.fmt.pix.height);
    fourcc_ = current.fmt.pix.pixelformat;
    // Bytes per row can exceed the picture's width in bytes when the driver pads rows.
    stride_ = static_cast<int>(current.fmt.pix.bytesperline);
    if (!PixelBuffer::sizeAllowed(width_, height_)) return makeFailure(failed, "v4l2", "picture size");

    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may grant a different count than asked. At least two are needed so that it can
    // fill one while loop() reads another.
    if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 2) return makeFailure(failed, "v4l2", "buffers");
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      b.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &b) != 0) return release(failed);
      void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
      if (p == MAP_FAILED) return release(failed);
      // Pushed in index order, so maps_[i] is the driver's buffer i; loop() looks buffers up by
      // b.index.
      maps_.push_back({p, b.length});
      if (xioctl(fd_, VIDIOC_QBUF, &b) != 0) return release(failed);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) return release(failed);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Set before the thread begins, or loop() could see false and end at once.
    running_ = true;
    thread_ = std::thread([this, onFrame = std::move(onFrame), onError = std::move(onError)] { loop(onFrame, onError); });
    return success();
  }

  // Does nothing when no thread was started, so repeated calls and the destructor are fine after a
  // failed start().
  void stop() override {
    if (!thread_.joinable()) return;
    // Cleared before the eventfd is written, so the woken thread finds it false. Otherwise it
    // could go back to waiting.
    running_ = false;
    const uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    // loop() may still be reading a mapped buffer; streaming is turned off and the memory unmapped
    // only after it has ended.
    thread_.join();
    ::close(wake_);
    wake_ = -1;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
    (void)release(QString());
  }

  // The size is that of the last start(), 0 by 0 before it. The rate is whole pictures per second,
  // cut down (30000/1001 gives 29), and 0 when the driver does not tell.
  CameraFormat::Option active() const override {
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int fps = 0;
    if (xioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
      fps = static_cast<int>(parm.parm.capture.timeperframe.denominator / parm.parm.capture.timeperframe.numerator);
    return {width_, height_, fps};
  }

 private:
  // Used by stop() and by the failure paths of start(), where maps_ may hold only the first few
  // buffers. An empty `failed` means a normal end and gives success.
  Result<void> release(const QString& failed) {
    for (auto [p, length] : maps_) ::munmap(p, length);
    maps_.clear();
    // A count of zero frees the driver's buffers, which lets a later start() set another format.
    // Unmapping goes first because a driver may refuse to free buffers still mapped.
    v4l2_requestbuffers req{};
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    xioctl(fd_, VIDIOC_REQBUFS, &req);
    if (failed.isEmpty()) return success();
    return makeFailure(failed, "v4l2", QString::fromLocal8Bit(strerror(errno)));
  }

  // Runs on the capture thread until stop() or an error. After an error it reports once and
  // returns, but the buffers stay mapped until stop() is called.
  void loop(const Frame& onFrame, const Error& onError) {
    SwsContext* sws = nullptr;
    std::unique_ptr<Decoder> jpeg;
    if (fourcc_ == V4L2_PIX_FMT_MJPEG) {
      StreamInfo stream;
      stream.kind = MediaKind::video;
      stream.codec = QStringLiteral("mjpeg");
      DecoderOptions options;
      options.threads = 1;
      if (auto made = Decoder::create(stream, options)) jpeg = std::move(made.value());
    }
    auto pool = PixelBufferPool::create(width_, height_, PixelFormat::bgra);
    while (running_) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      // The timeout only brings the loop round again; a camera that is silent for 2 seconds is no
      // error here. After a timeout or a signal no event bits are set, so the pass ends at the
      // POLLIN check.
      if (::poll(fds, 2, 2000) < 0 && errno != EINTR) break;
      if (!running_) break;
      if (fds[0].revents & (POLLERR | POLLHUP)) {
        if (onError) onError(QStringLiteral("ENODEV aygıt yanıt vermiyor"));
        break;
      }
      if (!(fds[0].revents & POLLIN)) continue;
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      if (xioctl(fd_, VIDIOC_DQBUF, &b) != 0) {
        // The descriptor is non-blocking, so a wakeup without a finished buffer ends up here and
        // is simply waited out.
        if (errno == EAGAIN) continue;
        if (onError) onError(QStringLiteral("%1 %2").arg(errno).arg(QString::fromLocal8Bit(strerror(errno))));
        break;
      }
      const auto* data = static_cast<const uint8_t*>(maps_[b.index].first);
      // Bounded by the mapped length, so a size reported too large cannot lead past the buffer.
      const size_t used = std::min<size_t>(b.bytesused, maps_[b.index].second);
      PixelBufferRef picture;
      if (jpeg) {
        EncodedPacket packet;
        // Copies the bytes, so the packet does not depend on the buffer after it is requeued.
        packet.data = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(used));
        DecodedOutput out;
        if (jpeg->decode(&packet, out) && !out.video.empty()) picture = out.video.back().picture;
      } else if (pool && (picture = pool->make())) {
        const AVPixelFormat from = fourcc_ == V4L2_PIX_FMT_NV12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUYV422;
        // Bytes a full picture takes. 640×480 YUYV with stride 1280 needs 614400; NV12 with stride
        // 640 needs 460800, half as much again as its brightness plane. A shorter buffer is
        // dropped rather than scaled from missing data.
        const size_t needed = static_cast<size_t>(stride_) * height_ * (fourcc_ == V4L2_PIX_FMT_NV12 ? 3 : 2) /
                              (fourcc_ == V4L2_PIX_FMT_NV12 ? 2 : 2);
        // Returns the same context while the parameters stay equal, so it is built once per
        // stream.
        sws = sws_getCachedContext(sws, width_, height_, from, width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
        if (sws && used >= needed) {
          // NV12 keeps its colour plane right after the stride × height brightness bytes. YUYV has
          // a single plane and the second pointer goes unused.
          const uint8_t* planes[4] = {data, data + static_cast<size_t>(stride_) * height_, nullptr, nullptr};
          const int strides[4] = {stride_, stride_, 0, 0};
          uint8_t* out[4] = {picture->plane(0), nullptr, nullptr, nullptr};
          const int outStrides[4] = {picture->bytesPerRow(0), 0, 0, 0};
          sws_scale(sws, planes, strides, 0, height_, out, outStrides);
        } else {
          picture.reset();
        }
      }
      // The pixels are in `picture` by now. Requeuing before onFrame keeps a slow receiver from
      // holding back a buffer, and it happens for dropped pictures too, or the driver would run
      // out.
      xioctl(fd_, VIDIOC_QBUF, &b);
      if (picture) {
        picture->setOpaque(true);
        if (onFrame) onFrame(std::move(picture));
      }
    }
    sws_freeContext(sws);
  }

  CaptureDeviceInfo info_;
  int fd_;
  int wake_ = -1;
  int width_ = 0, height_ = 0, stride_ = 0;
  uint32_t fourcc_ = 0;
  std::vector<std::pair<void*, size_t>> maps_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace

V4L2Backend::V4L2Backend(QString root) : root_(std::move(root)) {}

// Works whether or not watch() was called. The eventfd is closed only after the join, as the watch
// thread polls it.
V4L2Backend::~V4L2Backend() {
  watching_ = false;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    (void)::write(wakeFd_, &one, sizeof one);
  }
  if (watcher_.joinable()) watcher_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// A format added here also needs a branch in loop(), which treats whatever is not MJPEG or NV12 as
// YUYV.
bool V4L2Backend::converts(uint32_t fourcc) {
  return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_NV12;
}

std::vector<CaptureDeviceInfo> V4L2Backend::scan() {
  std::vector<CaptureDeviceInfo> list;
  QDir dir(root_);
  QStringList nodes = dir.entryList({"video*"}, QDir::System | QDir::Files);
  // video2 before video10.
  std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
    // Drops the five letters of "video" and compares the numbers.
    return a.mid(5).toInt() < b.mid(5).toInt();
  });
  for (const QString& node : nodes)
    if (auto info = describe(root_, dir.filePath(node))) list.push_back(*info);
  return list;
}

// Opens by path, not by uid, and gives null when the node has gone or cannot be opened. From here
// the device owns the descriptor.
std::unique_ptr<CaptureDevice> V4L2Backend::open(const CaptureDeviceInfo& device) {
  const int fd = ::open(device.path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<V4L2Device>(device, fd);
}

// One watcher per backend: a second call is ignored together with its callback. `onChange` runs on
// the watch thread.
void V4L2Backend::watch(Change onChange) {
  if (watcher_.joinable()) return;
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  watching_ = true;
  watcher_ = std::thread([this, onChange = std::move(onChange)] { watchLoop(onChange); });
}

void V4L2Backend::watchLoop(Change onChange) {
  udev* context = udev_new();
  if (!context) return;
  // The "udev" source reports a device after udev's rules have run, so describe() can find the
  // by-id link; the raw kernel events come earlier.
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (!monitor) {
    udev_unref(context);
    logLine("[kamera] udev izlenemiyor; takılan kameralar listede bir sonraki taramada görünür");
    return;
  }
  udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr);
  udev_monitor_enable_receiving(monitor);
  // The last known description of each node, so that a removal can name its device.
  std::map<QString, CaptureDeviceInfo> known;
  // Scanned after receiving is turned on, so a camera plugged in meanwhile still has its event
  // waiting. Cameras found here are remembered but not announced.
  for (const auto& info : scan()) known[info.path] = info;
  const int fd = udev_monitor_get_fd(monitor);
  while (watching_) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // Waits without a limit; apart from udev events, the destructor's write to wakeFd_ is what
    // wakes it.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (!watching_) break;
    if (!(fds[0].revents & POLLIN)) continue;
    udev_device* d = udev_monitor_receive_device(monitor);
    if (!d) continue;
    const char* action = udev_device_get_action(d);
    const char* node = udev_device_get_devnode(d);
    if (action && node) {
      const QString path = QString::fromLocal8Bit(node);
      if (std::strcmp(action, "add") == 0) {
        if (auto info = describe(root_, path)) {
          known[path] = *info;
          onChange(*info, true);
        }
      } else if (std::strcmp(action, "remove") == 0) {
        const auto found = known.find(path);
        if (found != known.end()) {
          // Copied because erasing ends the entry. A node that describe() turned down was never
          // stored, so its removal is not announced.
          const CaptureDeviceInfo info = found->second;
          known.erase(found);
          onChange(info, false);
        }
      }
    }
    udev_device_unref(d);
  }
  udev_monitor_unref(monitor);
  udev_unref(context);
}

}  // namespace pellavo
