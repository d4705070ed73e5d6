#pragma once
// The kit command-line modes: "--kitrender" followed by a job file renders kit
// scenes and moments frame by frame to numbered JPEG files; "--kitpromo" and
// "--kitpreviews" write a package's store videos, and each item's preview sheet.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

class CommandLine;
struct KitPreviews;

// One job of a job file, with the defaults filled in.
struct KitRenderJob {
  enum class Kind { scene, moment, builtin };
  Kind kind = Kind::scene;
  QString name;
  QString package;
  double width = 1280;  // whole pixels, at least 2
  double fps = 24;      // above 0
  // Scene jobs.
  QString scene;
  bool vertical = false;
  double from = 0;
  std::optional<double> seconds;
  std::optional<double> at;
  // Moment jobs.
  QString moment;   // path inside the package
  QString builtin;  // a built-in moment's id (wins over `moment`)
  std::optional<std::pair<QString, QString>> over;  // package folder and scene item
  double hold = 3;
  double lead = 0.5;
  double tail = 0.5;

  // A scene job's frames: one without "seconds", else seconds × fps and at least one.
  int frameCount() const;
  // Whether the name can be a folder inside "out" (no "/", not "." or "..", not empty).
  bool hasPlainName() const;
};

struct KitJobFile {
  QString out;
  std::vector<KitRenderJob> jobs;  // in file order; jobs without a kind, name or package left out
};

// None when the bytes are no JSON object with a string "out" and an array of
// objects "jobs".
std::optional<KitJobFile> parseKitJobFile(const QByteArray& bytes);

// A moment's frames over lead + length + tail, and its level at local time
// `a` (a hold moment rises over attack and falls over release).
int kitMomentFrameCount(double length, double lead, double tail, double fps);
double kitMomentLevel(double a, double attack, double hold, double release);

// Runs every job of the file, printing one line per job; false only when the
// job file could not be read.
bool runKitRenderJobs(KitPreviews& previews, const QString& path);
// One scene job into `folder`; the number of frames, 0 when the scene did not load.
int runSceneJob(KitPreviews& previews, const KitRenderJob& job, const QString& folder, double startTime);
// Publishes the sample live values that kit renders show into the previews'
// values, and has every later scene check of the previews put its data
// sources' samples there too.
void publishKitSamples(KitPreviews& previews);

// "--kitrender", "--kitpromo", "--kitpreviews"; none for other arguments.
std::optional<int> kitModeFlags(const CommandLine& line, KitPreviews& previews);

}  // namespace pellavo
