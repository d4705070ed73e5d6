// The media shelf's queries, the project's output size and the making of new
// plain projects.

#include "editor/document/EditorDocument.h"

#include "editor/document/ops/MediaOps.h"
#include "editor/media/MediaProbe.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/EditorUtilities.h"
#include "editor/model/ProjectInfo.h"
#include "support/Localized.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// QSaveFile collects the bytes in a temporary file and puts it in place of `path` only on commit,
// so a failed or short write leaves whatever was at `path` before untouched.
bool writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

// Finds the last timeline clip starting at or before `t`, then picks the nearer of its two edges.
// With clips at 0–4 and 4–10, t = 1 gives 0, t = 6 gives 1 and t = 8 gives 2. The binary search
// needs the clips ordered by `ds`.
int64_t EditorDocument::insertionIndex(double t) const {
  const auto& clips = timeline_.clips;
  if (clips.empty()) return int64_t(edit_.clips.size());
  const auto after = std::upper_bound(clips.begin(), clips.end(), t, [](double v, const EditorClip& c) { return v < c.ds; });
  const size_t c = after == clips.begin() ? 0 : size_t(after - clips.begin()) - 1;
  const EditorClip& clip = clips[c];
  // A tie goes to the far edge: t = 2 in a clip at 0–4 inserts after it. Past the clip's end the
  // answer is also after it.
  if (t >= clip.de || (clip.de - t) <= (t - clip.ds)) return int64_t(c) + 1;
  return int64_t(c);
}

double EditorDocument::insertionTime(double t) const {
  const int64_t i = insertionIndex(t);
  if (i < int64_t(timeline_.clips.size())) return timeline_.clips[size_t(i)].ds;
  // An index past the last row, or an empty timeline, means the end of the story.
  return timeline_.storyEnd;
}

void EditorDocument::adoptMediaFormat(const EditorEdit::MediaItem& item) {
  const double rate = item.hasVideo ? normalizedFPS(item.fps) : 30;
  if (rate != fps_) {
    fps_ = rate;
    saveProjectFile();
  }
  const RenderSize s = exportRenderSize(item.width, item.height);
  // Compares shapes, not sizes: a render size of 1440 × 1080 against a 1920 × 1080 output gives
  // |1.333 / 1.778 − 1| = 0.25. The floors of 1 keep a zero height from dividing.
  const double m = std::abs((s.width / std::max(s.height, 1.0)) /
                                (double(output_.width()) / std::max(double(output_.height()), 1.0)) -
                            1);
  std::optional<QSizeF> suggestion;
  // Shapes within one percent count as the same, and the empty suggestion then clears an earlier
  // one.
  if (m > 0.01) suggestion = QSizeF(s.width, s.height);
  if (suggestion != formatSuggestion_) {
    formatSuggestion_ = suggestion;
    emit formatChanged();
  }
}

std::optional<EditorEdit::MediaItem> EditorDocument::mediaItem(const QUuid& id) const {
  for (const EditorEdit::MediaItem& m : edit_.media)
    if (m.id == id) return m;
  return std::nullopt;
}

// Gives one range per use, clips first and then overlays, neither sorted nor merged, so ranges may
// overlap.
std::vector<std::pair<double, double>> EditorDocument::usedRanges(const QUuid& id) const {
  std::vector<std::pair<double, double>> ranges;
  const auto item = mediaItem(id);
  // Stills have no span to report, and the negated test also turns away a NaN duration before it
  // becomes the divisor.
  if (!item || item->image.value_or(false) || !(item->duration > 0)) return ranges;
  const double d = item->duration;
  const auto add = [&](double a, double b) {
    // With a 10 s item, a use of 8–12 s becomes 0.8–1.0, while one of 12–14 s starts beyond 1.0
    // and is dropped. A reversed pair shrinks to a point at `a`.
    const double from = std::max(a / d, 0.0), to = std::min(std::max(a, b) / d, 1.0);
    if (from <= to) ranges.emplace_back(from, to);
  };
  for (const EditorEdit::Clip& c : edit_.clips)
    if (c.media == id) add(c.a, c.b);
  for (const EditorEdit::Overlay& o : edit_.overlays)
    if (o.media == id) add(o.a, o.b);
  return ranges;
}

// Clips and overlays match by media id, music by file path, so shelf items sharing a path all
// count as used by the same music.
bool EditorDocument::isMediaUsed(const QUuid& id) const {
  const auto item = mediaItem(id);
  if (!item) return false;
  return std::any_of(edit_.clips.begin(), edit_.clips.end(), [&](const EditorEdit::Clip& c) { return c.media == id; }) ||
         std::any_of(edit_.overlays.begin(), edit_.overlays.end(),
                     [&](const EditorEdit::Overlay& o) { return o.media == id; }) ||
         std::any_of(edit_.music.begin(), edit_.music.end(),
                     [&](const EditorEdit::MusicItem& m) { return m.file == item->path; });
}

// Writes what the members hold now, so callers set them first.
void EditorDocument::saveProjectFile() {
  (void)saveProjectInfo(folder_, output_.width(), output_.height(), fps_, formatDecided_);  // logs its own failure
}

void EditorDocument::setOutputSize(double width, double height) {
  if (formatSuggestion_) {
    formatSuggestion_.reset();
    emit formatChanged();
  }
  formatDecided_ = true;
  // A recording keeps its output size; only the decision is stored for it.
  if (!reader_) {
    // Halving, rounding and doubling gives an even side: 1081 becomes 1082, and 30 is raised to
    // 64.
    const auto even = [](double side) { return std::max(2 * int(std::round(side / 2)), 64); };
    const QSize size(even(width), even(height));
    if (size != output_) {
      output_ = size;
      saveProjectFile();
      // The size is not part of the edit, so both counts are raised by hand here.
      ++timelineRevision_;
      emit timelineRevisionChanged();
      bumpRevision();
      emit formatChanged();
      return;
    }
  }
  saveProjectFile();
}

void EditorDocument::keepOutputSize() {
  if (formatSuggestion_) {
    formatSuggestion_.reset();
    emit formatChanged();
  }
  formatDecided_ = true;
  saveProjectFile();
}

std::optional<QString> EditorDocument::createProject(const QString& title, const QStringList& media,
                                                     const std::optional<QString>& parent) {
  const QString root = parent.value_or(projectsFolder());
  (void)QDir().mkpath(root);  // a parent that cannot be made shows as a folder that cannot be made
  QString name = title;
  // A slash would otherwise split the title into nested folders.
  name.replace(QLatin1Char('/'), QLatin1Char('-'));
  while (!name.isEmpty() && (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('\t'))) name.remove(0, 1);
  while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('\t'))) name.chop(1);
  if (name.isEmpty()) name = localized("Yeni Proje");
  const QDir parentDir(root);
  QString folder = parentDir.filePath(name + QLatin1Char('.') + kProjectFolderExtension);
  // Numbering starts at 2 for the first taken name; the stored title stays without the number.
  for (int n = 2; QFileInfo::exists(folder); ++n)
    folder = parentDir.filePath(QStringLiteral("%1 %2.%3").arg(name).arg(n).arg(kProjectFolderExtension));
  if (!QDir().mkpath(folder)) return std::nullopt;

  std::vector<EditorEdit::MediaItem> items;
  for (const QString& path : media)
    if (auto item = probeMedia(path)) items.push_back(std::move(*item));
  double rate = 30;
  // The first visual item with a known width sets the rate; a still gives 30.
  for (const EditorEdit::MediaItem& item : items)
    if (isVisualMedia(item) && item.width > 0) {
      rate = item.hasVideo ? normalizedFPS(item.fps) : 30;
      break;
    }

  ProjectInfo info;
  info.title = name;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Drops the milliseconds, leaving whole seconds.
  info.created = now.addMSecs(-now.time().msec());
  info.output = {2560, 1440};
  info.fps = rate;
  const auto infoBytes = encodeProjectInfo(info);
  if (!infoBytes.ok() || !writeWhole(QDir(folder).filePath(kProjectInfoFile), *infoBytes)) return std::nullopt;

  EditorEdit edit;
  edit.media = items;
  // Sounds are laid end to end: items of 12 s and 30 s start at 0 and 12.
  double musicAt = 0;
  for (const EditorEdit::MediaItem& item : items) {
    if (isVisualMedia(item)) edit.clips.push_back(clipForMedia(item));
    else {
      edit.music.push_back(musicForMedia(item, musicAt));
      musicAt += item.duration;
    }
  }
  // Without the first edit the chosen media would silently be missing from the new project.
  const auto editBytes = encodeEdit(edit);
  if (!editBytes.ok() || !writeWhole(QDir(folder).filePath(kEditFile), *editBytes)) return std::nullopt;
  return folder;
}

}  // namespace pellavo
