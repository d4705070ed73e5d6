#include "kits/lens/KitLensService.h"

#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryEntry.h"
#include "platform/MediaClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo {

namespace {

QString indexPath() { return QDir(KitLibrary::rootURL()).filePath(QStringLiteral("lenses.json")); }

// A document path from an index stays inside its package folder.
bool insidePackage(const QString& item) {
  return !item.isEmpty() && !QDir::isAbsolutePath(item) && !item.split(QLatin1Char('/')).contains(QLatin1String("..")) &&
         !item.contains(QLatin1Char(':'));
}

}  // namespace

KitLensService::KitLensService(Resolver resolver) : resolver_(std::move(resolver)) {}

std::shared_ptr<const KitLensItem> KitLensService::readIndexed(const QString& path, const QString& reference) {
  if (!reference.startsWith(QLatin1String("kit:"))) return nullptr;
  const auto entries = readKitIndex(path);
  if (!entries) return nullptr;
  for (const KitLibraryEntry& entry : *entries) {
    if (entry.id != reference) continue;
    if (!insidePackage(entry.origin.item)) return nullptr;
    QFile file(entry.documentPath());
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(4 << 20));
    const QString folder = entry.folder;
    auto report = std::make_shared<KitReport>();
    auto item = KitLensItem::parse(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(), entry.id,
                                   [folder](const QString& name) { return KitLibrary::assetURL(folder, name); },
                                   report);
    if (!item) return nullptr;
    return std::make_shared<const KitLensItem>(std::move(*item));
  }
  return nullptr;
}

std::shared_ptr<const KitLensItem> KitLensService::resolve(const QString& reference) {
  if (resolver_) return resolver_(reference);
  const QString path = indexPath();
  const QDateTime stamp = QFileInfo(path).lastModified();
  {
    std::lock_guard guard(lock_);
    if (stamp != indexStamp_) {
      items_.clear();
      indexStamp_ = stamp;
    }
    if (auto it = items_.constFind(reference); it != items_.constEnd()) return *it;
  }
  // Read outside the lock: a document compiles its shader once, then the
  // answer (none included) is kept until the index changes.
  auto item = readIndexed(path, reference);
  std::lock_guard guard(lock_);
  if (items_.size() >= 64) items_.clear();
  items_.insert(reference, item);
  return item;
}

std::optional<Picture> KitLensService::apply(const QString& lensID, const Picture& camera,
                                             const std::optional<Picture>& mask, const QString& sourceKey,
                                             const PixelBufferRef& sourceBuffer, double time, double amount) {
  const auto item = resolve(lensID);
  if (!item || !item->shader) return std::nullopt;
  const RectF e = camera.extent();
  if (!e.isFinite() || e.isEmpty()) return std::nullopt;
  // The lens works on a picture whose extent starts at the origin.
  const Picture moved = camera.translated(-e.minX(), -e.minY());

  const LensTrack::Wants wants = item->wants();
  LensTrack::Result tracked = restingLensTrack();
  if (wants.any() && sourceBuffer) {
    std::shared_ptr<LensTrack> tracker;
    {
      std::lock_guard guard(LensTrack::sourceLock());
      tracker = LensTrack::forSource(sourceKey);
    }
    tracked = tracker->track(sourceBuffer, wants, MediaClock::now());
  }
  std::optional<Picture> personMask;
  if (item->shader->needsMask()) {
    if (mask) {
      personMask = mask->translated(-e.minX(), -e.minY());
    } else if (sourceBuffer) {
      personMask = lensPersonMask(*sourceBuffer, RectF(0, 0, e.width(), e.height()));
    }
  }
  const KitSet set = KitSetting::shaderValues(item->settings, QJsonObject());
  const Picture out =
      item->apply(moved, tracked, personMask, std::vector<float>(set.begin(), set.end()), time, amount);
  return out.translated(e.minX(), e.minY());
}

}  // namespace pellavo
