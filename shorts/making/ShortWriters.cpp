/*
 * Turns a chosen candidate into a numbered short folder with its record. writeProject makes a
 * short that stands alone: it writes the project file, then the edit with clips and captions, then
 * analyses each media file for faces, movement and seats to fill the record. writeTakeShort makes
 * one that refers back to its take and writes only the record built by takeShortInfo. Both name
 * the folder through shortFolderPath and create it before saving anything. A failed project or
 * edit file ends writeProject with no result, whereas the answer of saveInfo is not looked at in
 * either path.
 */
#include "shorts/making/ShortWriters.h"

#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "shorts/making/ShortFaceTracks.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QLocale>
#include <QSet>
#include <QTextBoundaryFinder>

namespace pellavo::shorts {

namespace {

QString cleanedTitle(const QString& title) {
  QString text;
  for (const QChar c : title)
    if (!QStringLiteral("/:\\?%*|\"<>").contains(c)) text += c;
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  qsizetype from = 0, to = text.size();
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  text = text.mid(from, to - from);
  // 48 characters as a reader counts them: a letter with its marks is one.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (graphemes.toNextBoundary() >= 0) {
    if (++count == 48) {
      // The position is in UTF-16 units, which may be well past 48 when letters carry marks. It
      // equals the text's size when the title has exactly 48 characters, and then nothing is cut.
      const qsizetype cut = graphemes.position();
      // Half a word reads as a misspelling: the cut goes back to the last word
      // that fits whole, unless the first word alone is longer than the limit.
      if (cut < text.size() && !text[cut].isSpace() && !text[cut].isPunct()) {
        // Goes back to just after the last space. If a word starts at character 45 and runs past
        // the limit, the name ends before it; end reaches 0 only when there is no space at all,
        // and the cut then falls inside the word.
        qsizetype end = cut;
        while (end > 0 && !text[end - 1].isSpace()) --end;
        text = text.left(end > 0 ? end : cut);
      } else {
        text = text.left(cut);
      }
      break;
    }
  }
  // A folder whose name ends in a blank or a dot is one that file managers,
  // shells and other systems' disks mangle or refuse; the cut may leave either.
  while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.'))) text.chop(1);
  // A file name is a name: it starts with a capital, as the language writes
  // one ("İstanbul", not "Istanbul", in Turkish).
  if (!text.isEmpty() && text.front().isLower()) {
    // The capital is joined as a string because it can be longer than the letter it replaces, as
    // "ß" becomes "SS".
    text = appLocale().toUpper(text.left(1)) + text.mid(1);
  }
  return text;
}

// An empty list becomes an absent value, so the record tells "nothing given" in one way only. The
// two overloads below do the same for their types.
std::optional<std::vector<QString>> nonEmpty(const std::vector<QString>& list) {
  if (list.empty()) return std::nullopt;
  return list;
}

std::optional<std::vector<QString>> nonEmpty(const QStringList& list) {
  if (list.isEmpty()) return std::nullopt;
  return std::vector<QString>(list.begin(), list.end());
}

std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// Faces, activity and seats of one media file are stored under this same key, so its spelling must
// not differ between them.
QString mediaKey(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Touching is not overlapping: a word from 2.0 to 2.5 is not part of a piece that starts at 2.5.
bool overlaps(const SilenceCut::Span& w, double start, double end) { return w.end > start && end > w.start; }

}  // namespace

QString shortFolderName(int number, const QString& title) {
  const QString cleaned = cleanedTitle(title);
  // The number is padded to two digits so that folders sort in order: 7 with "My clip" gives "07
  // My clip". Larger numbers are not shortened.
  return cleaned.isEmpty() ? QString::asprintf("%02d", number) : QString::asprintf("%02d ", number) + cleaned;
}

QString shortFolderPath(const QString& recordingFolder, int number, const QString& title) {
  return QDir(localizedFolder("Kısa Videolar", recordingFolder)).filePath(shortFolderName(number, title));
}

// Collects the words from the corrected side of the fixes whose spelling must survive a change of
// case. "open the API v2" gives "API" and "v2", as neither "open" nor "the" has a capital, a digit
// or one of the listed signs. Words keep the order in which they first appear, and two spellings
// that differ only in case both stay.
std::vector<QString> keepCaseWords(const std::vector<ShortAI::Fix>& fixes) {
  std::vector<QString> out;
  QSet<QString> seen;
  for (const ShortAI::Fix& fix : fixes)
    for (const QString& word : fix.right.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const bool keeps = std::any_of(word.begin(), word.end(), [](QChar c) {
        return c.isUpper() || c.isDigit() || c.isNumber() || QStringLiteral("-./_").contains(c);
      });
      if (keeps && !seen.contains(word)) {
        seen.insert(word);
        out.push_back(word);
      }
    }
  return out;
}

std::optional<QString> writeProject(const ProjectShort& r, FaceFinder* finder) {
  // Besides having nothing to write, an empty list would break the call to front() further down.
  if (r.pieces.empty()) return std::nullopt;
  const ShortFinder::Candidate& c = r.candidate;
  const QString folder = shortFolderPath(r.recordingFolder, r.number, c.title);
  QDir().mkpath(folder);

  ProjectInfo project;
  project.format = 1;
  project.title = c.title;
  // Cut to whole seconds and taken once, so the project and the record carry the same time.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
  project.created = now;
  project.output = {1080, 1920};
  project.fps = r.fps;
  project.formatChosen = true;
  // Replaced whole, so a crash never leaves half a project file.
  if (!writeJsonFile(QDir(folder).filePath(kProjectInfoFile), toJson(project)).ok()) return std::nullopt;

  EditorEdit edit;
  edit.version = 3;
  // Several pieces may come from one media file; it is listed once, in the order of first use,
  // while each piece still becomes its own clip.
  QSet<QUuid> listed;
  for (const ShortPiece& p : r.pieces)
    if (!listed.contains(p.media.id)) {
      listed.insert(p.media.id);
      edit.media.push_back(p.media);
    }
  for (const ShortPiece& p : r.pieces) {
    EditorEdit::Clip clip;
    clip.id = QUuid::createUuid();
    clip.segment = -1;
    clip.media = p.media.id;
    clip.a = p.a;
    clip.b = p.b;
    clip.speed = p.speed;
    edit.clips.push_back(std::move(clip));
  }
  // Captions read the first media's words; a piece played faster than 1.5 would outrun them.
  const QUuid first = r.pieces.front().media.id;
  std::vector<SilenceCut::Span> captions;
  for (const SilenceCut::Span& w : r.words) {
    // Words and piece bounds are both seconds of the media file, so they compare directly whatever
    // the speed. A piece without a speed passes. Each word is tested once against all pieces, so
    // one that two pieces share is still added only once.
    const bool shown = std::any_of(r.pieces.begin(), r.pieces.end(), [&](const ShortPiece& p) {
      return p.media.id == first && (!p.speed || *p.speed <= 1.5) && overlaps(w, p.a, p.b);
    });
    if (shown) captions.push_back(w);
  }
  // Captions and the media they belong to are set together or not at all.
  if (!captions.empty()) {
    edit.captions = std::move(captions);
    edit.captionMedia = first;
  }
  if (!writeJsonFile(QDir(folder).filePath(kEditFile), toJson(edit)).ok()) return std::nullopt;

  ShortInfo info;
  info.format = 1;
  info.title = c.title;
  info.hookLine = c.hookLine;
  info.take = QString();
  info.project = true;
  info.a = c.start;
  info.b = c.end;
  info.created = now;
  info.style = QStringLiteral("auto");
  info.language = r.language;
  if (r.silence) info.silence = SilenceCut::rawValue(*r.silence);
  info.prepared = false;
  info.keepCase = nonEmpty(r.keepCase);
  info.post = nonEmpty(c.postText);
  info.hashtags = nonEmpty(c.hashtags);
  info.keywords = nonEmpty(c.keywords);
  info.punchIn = r.punchIn;
  info.captionPreset = r.captionPreset;
  if (!r.subjects.isEmpty()) info.subjects = r.subjects;
  info.score = c.score;

  // Gathered in maps of their own first, so that the record's optional fields stay unset when no
  // media file gives a result.
  QMap<QString, std::vector<ShortInfo::ActivityKey>> activity;
  QMap<QString, std::vector<ShortGroup::Seat>> seats;
  for (const EditorEdit::MediaItem& item : edit.media) {
    // All pieces of one media file are analysed in a single call, so its face track and seats are
    // worked out over everything the short uses of it.
    std::vector<std::pair<double, double>> ranges;
    for (const ShortPiece& p : r.pieces)
      if (p.media.id == item.id) ranges.emplace_back(p.a, p.b);
    const MediaAnalysis found = analyseMedia(item.path, ranges, finder);
    const QString key = mediaKey(item.id);
    if (found.faces) info.faceKeys.insert(key, *found.faces);
    if (!found.activity.empty()) activity.insert(key, found.activity);
    if (found.seats) seats.insert(key, *found.seats);
  }
  if (!activity.isEmpty()) info.activity = std::move(activity);
  if (!seats.isEmpty()) info.seats = std::move(seats);
  (void)ShortMaker::saveInfo(folder, info);
  return folder;
}

ShortInfo takeShortInfo(const TakeShort& r, const TakeReader* reader, FaceFinder* finder) {
  const ShortFinder::Candidate& c = r.candidate;
  ShortInfo info;
  info.format = 1;
  info.title = c.title;
  info.hookLine = c.hookLine;
  // A relative path, up from the short's own folder and the folder that holds the shorts, so the
  // link still works when the whole recording is moved.
  info.take = QStringLiteral("../..");
  info.a = c.start;
  info.b = c.end;
  info.created = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
  info.style = QStringLiteral("auto");
  // Without a reader the record is still complete apart from its face tracks.
  if (reader) info.faceKeys = takeFaceTracks(*reader, r.clockStart, c.start, c.end, finder);
  info.language = r.language;
  info.silence = r.silence;
  info.prepared = false;
  info.keepCase = nonEmpty(r.keepCase);
  info.post = nonEmpty(c.postText);
  info.hashtags = nonEmpty(c.hashtags);
  info.keywords = nonEmpty(c.keywords);
  info.captionPreset = r.captionPreset;
  // The cold open needs both its ends; with only one of them neither is written.
  if (r.coldOpen && c.coldStart && c.coldEnd) {
    info.coldA = c.coldStart;
    info.coldB = c.coldEnd;
  }
  const auto ranges = c.pieceRanges();
  // A single range says no more than a and b already do, so segments are set only from two ranges
  // on.
  if (ranges.size() >= 2) {
    std::vector<std::vector<double>> segments;
    for (const auto& [start, end] : ranges) segments.push_back({start, end});
    info.segments = std::move(segments);
  }
  for (const SilenceCut::Span& w : r.words) {
    // With segments, a word in the gap between them is dropped although it lies between a and b.
    // For 10–14 and 20–25, a word at 16–16.5 goes, while one at 13.8–14.2 stays because it reaches
    // into the first range.
    const bool inside = info.segments ? std::any_of(ranges.begin(), ranges.end(),
                                                    [&](const auto& range) { return w.end > range.first && w.start < range.second; })
                                      : w.end > c.start && w.start < c.end;
    if (inside) info.words.push_back(w);
  }
  info.score = c.score;
  return info;
}

QString writeTakeShort(const TakeShort& r, const TakeReader* reader, FaceFinder* finder) {
  const QString folder = shortFolderPath(r.recordingFolder, r.number, r.candidate.title);
  QDir().mkpath(folder);
  (void)ShortMaker::saveInfo(folder, takeShortInfo(r, reader, finder));
  return folder;
}

}  // namespace pellavo::shorts
