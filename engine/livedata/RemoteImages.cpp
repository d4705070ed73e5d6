/*
 * Keeps downloaded pictures by address and refills them behind the callers. image() decides from
 * an entry's age or the last failure whether fetch() is due; the request then passes from the main
 * thread through webGet() to the decoding queue and ends in received(), which stores the picture
 * or the failure time. An address stays in loading_ from fetch() to received(), so repeated calls
 * meanwhile start nothing. One mutex guards the maps, and work in flight holds weak pointers, so
 * it does not keep the object alive.
 */
#include "engine/livedata/RemoteImages.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "engine/livedata/WebGet.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace pellavo {

namespace {

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& decoding() {
  static SerialQueue* queue = new SerialQueue("remote-images");  // decodes may run until the process ends
  return *queue;
}

std::optional<Picture> decode(const QByteArray& body) {
  QBuffer buffer;
  buffer.setData(body);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the file's metadata, which read() would otherwise leave out.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const Picture picture = Picture::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  if (picture.isEmpty()) return std::nullopt;
  return picture;
}

QCoro::Task<> download(std::weak_ptr<RemoteImages> weak, QString address,
                       std::function<void(std::optional<QByteArray>)> done) {
  const QUrl url(address);
  const WebGetResult result = co_await webGet(url, RemoteImages::kTimeoutMs);
  if (!weak.lock()) co_return;
  // The status is not looked at: a picture in an error reply still counts.
  if (result.sent) done(result.body);
  else done(std::nullopt);
}

}  // namespace

RemoteImages& RemoteImages::shared() {
  // Held by a shared_ptr because fetch() needs weak_from_this(), which yields an empty pointer for
  // an object no shared_ptr owns; the outcomes would then be dropped.
  static std::shared_ptr<RemoteImages>* images = new std::shared_ptr<RemoteImages>(std::make_shared<RemoteImages>());
  return **images;
}

RemoteImages::RemoteImages(std::function<QDateTime()> wallClock) : wallClock_(std::move(wallClock)) {}

std::optional<Picture> RemoteImages::image(const QString& address) {
  std::lock_guard guard(lock_);
  const QDateTime t = now();
  if (auto it = cache_.constFind(address); it != cache_.constEnd()) {
    // An old picture is still returned while its replacement loads; at exactly 600 s it still
    // counts as fresh.
    if (it->at.msecsTo(t) > kRefreshSeconds * 1000) fetch(address);
    return it->img;
  }
  if (auto it = failed_.constFind(address); it != failed_.constEnd()) {
    if (it->msecsTo(t) < kRetrySeconds * 1000) return std::nullopt;
  }
  fetch(address);
  return std::nullopt;
}

void RemoteImages::fetch(const QString& address) {
  if (loading_.contains(address)) return;
  // Only web pictures: a file or resource address would show local files.
  if (!isWebAddress(QUrl(address))) return;
  // Marked under the caller's lock before anything is posted, so a second thread asking for the
  // address finds it here.
  loading_.insert(address);
  ++downloads_;
  std::weak_ptr<RemoteImages> weak = weak_from_this();
  onMain([weak, address] {
    auto done = [weak, address](std::optional<QByteArray> body) {
      if (!body) {
        if (auto self = weak.lock()) self->received(address, std::nullopt);
        return;
      }
      decoding().async([weak, address, body = std::move(*body)] {
        std::optional<Picture> picture = decode(body);
        if (auto self = weak.lock()) self->received(address, std::move(picture));
      });
    };
    download(weak, address, std::move(done));
  });
}

void RemoteImages::received(const QString& address, std::optional<Picture> picture) {
  std::lock_guard guard(lock_);
  const QDateTime t = now();
  loading_.remove(address);
  if (!picture) {
    // A failed refresh leaves the older picture in cache_.
    failed_.insert(address, t);
    return;
  }
  cache_.insert(address, Entry{std::move(*picture), t});
  failed_.remove(address);
  if (cache_.size() <= kTrimAbove) return;
  std::vector<std::pair<QDateTime, QString>> ages;
  ages.reserve(cache_.size());
  for (auto it = cache_.cbegin(); it != cache_.cend(); ++it) ages.emplace_back(it->at, it.key());
  // Newest first: at 201 entries, indexes 120 to 200 go, so 81 are removed and 120 stay.
  std::stable_sort(ages.begin(), ages.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = kTrimTo; i < ages.size(); ++i) cache_.remove(ages[i].second);
}

int64_t RemoteImages::downloadsStarted() const {
  std::lock_guard guard(lock_);
  return downloads_;
}

qsizetype RemoteImages::cached() const {
  std::lock_guard guard(lock_);
  return cache_.size();
}

bool RemoteImages::isLoading(const QString& address) const {
  std::lock_guard guard(lock_);
  return loading_.contains(address);
}

}  // namespace pellavo
