#pragma once
// The kit command-line modes of this build: "--kitrender" followed by a job file.

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

class CommandLine;

// A scene job of a job file, with the defaults filled in.
struct KitSceneJob {
  QString name;
  QString package;
  QString scene;
  double width = 1280;  // whole pixels, at least 2
  double fps = 24;      // above 0
  bool vertical = false;
  double from = 0;
  std::optional<double> seconds;
  std::optional<double> at;
  int frameCount() const;
};

struct KitJobFile {
  QString out;
  std::vector<KitSceneJob> scenes;  // jobs of other kinds and unnamed ones left out
};

// None when the bytes are no JSON object with a string "out" and an array of
// objects "jobs".
std::optional<KitJobFile> parseKitJobFile(const QByteArray& bytes);

// Runs every job of the file, printing one line per job; never fails.
void runKitRenderJobs(const QString& path);
// One scene job into `folder`; the number of frames, 0 when the scene did not load.
int runSceneJob(const KitSceneJob& job, const QString& folder, double startTime);
std::optional<int> kitModeFlags(const CommandLine& line);

}  // namespace pellavo
