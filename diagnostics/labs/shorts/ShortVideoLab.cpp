// Shorts rendered without a window: from a video file (made into a project
// first) or from a take folder, and the timing of one short's export.

#include "diagnostics/labs/shorts/ShortLabs.h"
#include "editor/document/EditorLibraries.h"
#include "diagnostics/labs/shorts/ShortRun.h"

#include "diagnostics/labs/run/HeadlessLab.h"
#include "editor/document/EditorDocument.h"
#include "editor/media/MediaProbe.h"
#include "editor/model/ProjectInfo.h"
#include "editor/model/ShortInfo.h"
#include "platform/MediaClock.h"
#include "support/Localized.h"
#include "support/Defaults.h"
#include "support/InputFile.h"

#include <QDir>
#include <QFileInfo>

namespace pellavo::shorts {

namespace {

int failed(const QString& why) {
  printLine(QStringLiteral("[kısa] KALDI: ") + why);
  return 1;
}

// The best `count` candidates made and exported as "<out>/kisa-NN.mp4"; 0
// when at least one was written.
int renderShorts(EditorDocument& document, const QString& out, int count, Defaults& settings) {
  const std::unique_ptr<ShortsCenter> center = lab::headlessCenter(document, settings, ShortRunOptions{}.language, false);
  if (const auto why = lab::findShorts(*center)) return failed(*why);
  const std::vector<ShortFinder::Candidate> best(center->results.begin(),
                                                 center->results.begin() + std::min<qsizetype>(count, qsizetype(center->results.size())));
  int written = 0;
  QString lastFailure = QStringLiteral("hiçbir aday yapılamadı");
  for (const ShortFinder::Candidate& candidate : best) {
    const std::optional<QString> folder = lab::makeShort(*center, candidate);
    if (!folder) {
      lastFailure = QStringLiteral("yapılamadı: ") + candidate.title;
      continue;
    }
    const QString path = QDir(out).filePath(QStringLiteral("kisa-%1.mp4").arg(written + 1, 2, 10, QLatin1Char('0')));
    if (const auto why = lab::exportShort(*folder, path, document.libraries(), settings)) {
      lastFailure = *why;
      continue;
    }
    ++written;
    printLine(QStringLiteral("[kısa] yazıldı: %1 %2–%3")
                  .arg(path, formatShortTime(candidate.start), formatShortTime(candidate.end)));
  }
  return written > 0 ? 0 : failed(lastFailure);
}

// The count after the two paths: 3 without one, none when it is not a positive number.
std::optional<int> countArgument(const QStringList& words) {
  if (words.size() < 3 || words[2].startsWith(QLatin1String("--"))) return 3;
  bool ok = false;
  const int n = words[2].toInt(&ok);
  if (!ok || n < 1) return std::nullopt;
  return n;
}

}  // namespace

std::function<void(double)> ShortPerfLab::stamp(std::shared_ptr<First> first) {
  return [first = std::move(first)](double progress) {
    if (progress > 0 && !first->at) first->at = MediaClock::now();
  };
}

std::pair<double, double> ShortPerfLab::split(const First& first, double start, double end) {
  const double boundary = first.at.value_or(start);
  return {boundary - start, end - boundary};
}

std::optional<int> shortVideoFlags(const CommandLine& line, const EditorLibraries& libraries, Defaults& settings) {
  for (const QString& flag : {QStringLiteral("--shortvideo"), QStringLiteral("--shorttake")}) {
    if (!line.has(flag)) continue;
    const QStringList words = line.valuesAfter(flag);
    if (words.size() < 2) return std::nullopt;
    const std::optional<int> count = countArgument(words);
    if (!count) return std::nullopt;
    prepareHeadlessLab();
    const QString source = QFileInfo(words[0]).absoluteFilePath(), out = QFileInfo(words[1]).absoluteFilePath();
    if (!QDir().mkpath(out)) return failed(QStringLiteral("klasör kurulamadı: ") + out);
    if (flag == QLatin1String("--shortvideo")) {
      // A file no short can come from says what is wrong with it before a project is made around it
      // (a pipe or a folder before anything opens it).
      const Result<EditorEdit::MediaItem> media = readMedia(source);
      if (!media.ok()) return failed(source + QStringLiteral(": ") + media.failure().message);
      if (!media->hasVideo) return failed(source + QStringLiteral(": ") + localized("Dosyada görüntü yok."));
      const std::optional<QString> project = EditorDocument::createProject(QStringLiteral("proje"), {source}, out);
      if (!project) return failed(QStringLiteral("proje kurulamadı: ") + out);
      printLine(QStringLiteral("[kısa] proje: ") + *project);
      const auto document = EditorDocument::open(*project, libraries);
      if (!document) return failed(QStringLiteral("proje açılamadı: ") + *project);
      return renderShorts(*document, out, *count, settings);
    }
    const auto document = EditorDocument::open(source, libraries);
    if (!document || !document->reader()) return failed(QStringLiteral("kayıt açılamadı: ") + source);
    return renderShorts(*document, out, *count, settings);
  }
  return std::nullopt;
}

std::optional<int> shortPerfFlags(const CommandLine& line, const EditorLibraries& libraries, Defaults& settings) {
  const QStringList words = line.valuesAfter(QStringLiteral("--shortperf"));
  if (!line.has(QStringLiteral("--shortperf")) || words.isEmpty()) return std::nullopt;
  prepareHeadlessLab();
  const QString folder = QFileInfo(words[0]).absoluteFilePath();
  if (!QDir().mkpath(folder)) return failed(QStringLiteral("klasör kurulamadı: ") + folder);
  const QString project = QDir(folder).filePath(QStringLiteral("proje.") + kProjectFolderExtension);

  // A short made by an earlier run is timed again; otherwise one is made from a test talk.
  std::optional<QString> made;
  if (const std::vector<ListedShort> listed = ShortInfo::list(project); !listed.empty()) made = listed.front().url;
  if (!made) {
    const QString video = QDir(folder).filePath(QStringLiteral("konusma.mp4"));
    if (!reusableLabFile(video) && !lab::makeTalkVideo(video, 60, QDir(folder).filePath(QStringLiteral("cumleler"))))
      return failed(QStringLiteral("deneme videosu yapılamadı (espeak-ng, ffmpeg)"));
    QDir(project).removeRecursively();
    if (!EditorDocument::createProject(QStringLiteral("proje"), {video}, folder))
      return failed(QStringLiteral("proje kurulamadı: ") + project);
    const auto document = EditorDocument::open(project, libraries);
    if (!document) return failed(QStringLiteral("proje açılamadı: ") + project);
    const std::unique_ptr<ShortsCenter> center = lab::headlessCenter(*document, settings, ShortRunOptions{}.language, true);
    if (const auto why = lab::findShorts(*center)) return failed(*why);
    made = lab::makeShort(*center, center->results.front());
    if (!made) return failed(QStringLiteral("kısa video yapılamadı"));
  }

  const auto first = std::make_shared<ShortPerfLab::First>();
  lab::ExportTiming timing;
  if (const auto why = lab::exportShort(*made, QDir(folder).filePath(QStringLiteral("kisa-perf.mp4")), libraries,
                                        settings, ShortPerfLab::stamp(first), &timing))
    return failed(*why);
  const auto [setup, frames] = ShortPerfLab::split(*first, timing.start, timing.end);
  printLine(QString::asprintf("  %.1f sn video: kurulum %.1f sn, kareler %.1f sn", timing.video, setup, frames));
  return 0;
}

}  // namespace pellavo::shorts
