// The store videos of a kit package: one promotional video of the package and
// one small video per item, encoded from the frames each item kind gives, and
// the command-line modes that write them to files.
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitRenderJobs.h"

#include "support/CommandLine.h"
#include "support/LogLine.h"
#include "support/Slug.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace pellavo {

namespace {

void printLine(const QString& line) {
  std::fputs((line + u'\n').toUtf8().constData(), stdout);
  std::fflush(stdout);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

std::optional<QByteArray> KitPreview::storeRenders(const KitPreviews& previews, const QString& folder) {
  const auto manifest = KitManifest::read(folder);
  if (!manifest) return std::nullopt;
  std::vector<KitManifest::Item> items = manifest->contents;
  const bool hasScene = std::any_of(items.begin(), items.end(), [](const auto& i) { return i.type == u"scene"; });
  if (hasScene) std::erase_if(items, [](const auto& i) { return i.type == u"background"; });
  if (items.size() > 6) items.resize(6);
  std::vector<ClipFrame> frames;
  const KitClipSettings settings;  // 960 × 540, 24 fps, 2.4 Mbit/s, no key interval, no colour tags
  for (const KitManifest::Item& item : items) {
    const KitPreviewKind* kind = previews.kind(item.type);
    if (!kind || !kind->promo) continue;
    for (ClipFrame& frame :
         kind->promo(item, folder, manifest->id, items.size() > 1, settings.width, settings.height, settings.fps))
      // A missing frame ends the whole video; the author learns which item broke it.
      frames.push_back([frame = std::move(frame), path = item.path](double time) -> std::optional<QImage> {
        auto picture = frame(time);
        if (!picture) logLine(QStringLiteral("[paket] tanıtım videosu kesildi: ") + path);
        return picture;
      });
  }
  if (frames.empty()) return std::nullopt;
  // Shots share the preview objects: nothing else previews while they are drawn.
  std::lock_guard guard(previewLock());
  return writeClip(frames, settings);
}

std::optional<QByteArray> KitPreview::itemVideo(const KitPreviews& previews, const KitManifest::Item& item,
                                                const QString& folder, const QString& packageID) {
  const QSize size = clipSize(item, folder);
  const KitPreviewKind* kind = previews.kind(item.type);
  if (!kind || !kind->frames) return std::nullopt;
  std::lock_guard guard(previewLock());  // a clip's frames and encoding never interleave with other previews
  const std::vector<QImage> pictures = kind->frames(item, folder, packageID, size.width(), size.height());
  if (pictures.size() < 30) return std::nullopt;
  std::vector<ClipFrame> frames;
  for (const QImage& picture : pictures)
    frames.push_back([picture](double) -> std::optional<QImage> { return picture; });
  KitClipSettings settings;
  settings.width = size.width();
  settings.height = size.height();
  settings.fps = 30;
  settings.keyInterval = 60;
  settings.colorTags = true;
  settings.bitRate = 440'000;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto bytes = writeClip(frames, settings);
    if (!bytes) return std::nullopt;
    if (bytes->size() <= kItemVideoLimit) return bytes;
    settings.bitRate = settings.bitRate * 7 / 10;  // whole bits: 440 000, 308 000, 215 600, 150 920, 105 644
  }
  return std::nullopt;
}

namespace {

// The sheet and the item picture of a kind that draws them; false when one was made but not written.
bool writeItemPictures(const KitPreviews& previews, const KitManifest::Item& item, const QString& folder,
                       const QString& stem) {
  const KitPreviewKind* kind = previews.kind(item.type);
  if (!kind) return true;
  bool written = true;
  auto write = [&](const std::optional<QByteArray>& jpeg, const QString& path, const QString& what) {
    if (!jpeg) return;
    if (!writeBytes(path, *jpeg)) {
      printLine(QStringLiteral("resim yazılamadı: ") + path);
      written = false;
      return;
    }
    printLine(what + path);
  };
  const std::optional<QByteArray> sheet = kitItemSheet(previews, item, folder);
  write(sheet, stem + QStringLiteral("-sayfa.jpg"), QStringLiteral("önizleme sayfası: "));
  if (kind->picture)
    write(kind->picture(item, folder), stem + QStringLiteral("-resim.jpg"), QStringLiteral("öğe resmi: "));
  return written;
}

}  // namespace

std::optional<int> kitModeFlags(const CommandLine& line, KitPreviews& previews) {
  const QStringList& args = line.arguments();
  auto after = [&](const char* flag, int count) -> std::optional<QStringList> {
    const qsizetype at = args.indexOf(QLatin1String(flag));
    if (at < 0 || at + count >= args.size()) return std::nullopt;
    return args.mid(at + 1, count);
  };
  if (const auto a = after("--kitrender", 1)) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return runKitRenderJobs(previews, a->at(0)) ? 0 : 1;
  }
  if (const auto a = after("--kitpromo", 2)) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const auto video = KitPreview::storeRenders(previews, a->at(0));
    if (!video) {
      printLine(QStringLiteral("tanıtım videosu yapılamadı: ") + a->at(0));
      return 1;
    }
    if (!writeBytes(a->at(1), *video)) {
      printLine(QStringLiteral("video yazılamadı: ") + a->at(1));
      return 1;
    }
    printLine(QStringLiteral("tanıtım videosu: ") + a->at(1));
    return 0;
  }
  if (const auto a = after("--kitpreviews", 2)) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QString folder = a->at(0), out = a->at(1);
    const auto manifest = KitManifest::read(folder);
    if (!manifest) {
      printLine(QStringLiteral("paket okunamadı: ") + folder);
      return 1;
    }
    QDir().mkpath(out);
    bool failed = false;
    for (const KitManifest::Item& item : manifest->contents) {
      const QString stem = QDir(out).filePath(kitSlug(item.type) + u'-' + kitSlug(QFileInfo(item.path).completeBaseName()));
      failed |= !writeItemPictures(previews, item, folder, stem);
      if (const KitPreviewKind* kind = previews.kind(item.type); kind && kind->cost)
        if (const auto cost = kind->cost(item, folder))
          printLine(QStringLiteral("çizim maliyeti: ") + item.path + QStringLiteral(" · ") +
                    QString::number(*cost, 'f', 2) + QStringLiteral(" ms/kare"));
      // The clip is named by the item's path, so two items of one kind never share a file.
      const QString clip = QString(item.path).remove(QStringLiteral(".json")).replace(u'/', u'-') +
                           QStringLiteral(".mp4");
      const auto video = KitPreview::itemVideo(previews, item, folder, manifest->id);
      if (!video) {
        printLine(QStringLiteral("çizilemedi: ") + clip);
        failed = true;
        continue;
      }
      // A failed write is not a failed drawing: the line still tells what was drawn.
      (void)writeBytes(QDir(out).filePath(clip), *video);
      printLine(clip + QStringLiteral(": ") + QString::number(video->size()) + QStringLiteral(" bayt"));
    }
    return failed ? 1 : 0;
  }
  return std::nullopt;
}

}  // namespace pellavo
