#pragma once
// The two ways a chosen candidate becomes a short on disk, in its own folder
// under the recording's "Kısa Videolar": a whole editor project of media
// pieces with its record, or (for a take) only the record that points back to
// the take. Blocking and free of shared state; the controller runs them on a
// worker and awaits them.

#include "editor/model/EditorEdit.h"
#include "editor/model/ShortInfo.h"
#include "shorts/finder/ShortAI.h"
#include "shorts/finder/ShortFinder.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

class FaceFinder;
class TakeReader;

namespace shorts {

// One piece of a short made from media: seconds of that media file.
struct ShortPiece {
  EditorEdit::MediaItem media;
  double a = 0, b = 0;
  std::optional<double> speed;  // none plays at 1
  bool operator==(const ShortPiece&) const = default;
};

// "%02d %@" of the number and the title without / : \ ? % * | " < >, trimmed
// of blanks and tabs and cut to 48 characters.
QString shortFolderName(int number, const QString& title);
// The recording folder's "Kısa Videolar" (as first named, in its interface language) / that name.
QString shortFolderPath(const QString& recordingFolder, int number, const QString& title);

// The distinct words of the fixes' corrected texts whose case captions keep:
// those with an upper-case letter, a digit, "-", ".", "/" or "_".
std::vector<QString> keepCaseWords(const std::vector<ShortAI::Fix>& fixes);

struct ProjectShort {
  QString recordingFolder;
  std::vector<ShortPiece> pieces;  // in playing order, a cold-open piece first
  ShortFinder::Candidate candidate;
  std::vector<SilenceCut::Span> words;  // of the first piece's media, in its time
  double fps = 30;
  int number = 1;
  std::optional<SilenceCut::Preset> silence;
  std::optional<QString> language;
  std::vector<QString> keepCase;
  bool punchIn = true;
  std::optional<QString> captionPreset;
  QMap<QString, std::vector<ShortInfo::FaceKey>> subjects;  // media id (upper-case UUID) → held object
};

// Writes "proje.json", "edit.json" (both replaced atomically) and "kisa.json"
// with the media's face, activity and seat tracks; the folder, or none when
// there are no pieces or the project or edit file could not be written.
std::optional<QString> writeProject(const ProjectShort& request, FaceFinder* finder = nullptr);

struct TakeShort {
  QString recordingFolder;
  double clockStart = 0;
  ShortFinder::Candidate candidate;     // the hook line already emptied when the opening title is off
  std::vector<SilenceCut::Span> words;  // corrected, in take time
  int number = 1;
  std::optional<QString> silence;
  QString language;
  std::vector<QString> keepCase;
  bool coldOpen = true;
  QString captionPreset;
};

// The record of a take's short, pointing back to the take two folders up,
// with the face tracks of the take's cameras (none without a reader).
ShortInfo takeShortInfo(const TakeShort& request, const TakeReader* reader, FaceFinder* finder = nullptr);

// Writes the folder's "kisa.json" of `takeShortInfo`; the folder is returned
// even when the write failed.
QString writeTakeShort(const TakeShort& request, const TakeReader* reader, FaceFinder* finder = nullptr);

}  // namespace shorts
}  // namespace pellavo
