#pragma once
// The kit command-line modes of this build: "--kitrender" followed by a job file.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo {

class CommandLine;

// Runs every job of the file, printing one line per job; never fails.
void runKitRenderJobs(const QString& path);
// One scene job into `folder`; the number of frames, 0 when the scene did not load.
int runSceneJob(const QJsonObject& job, const QString& folder, double startTime);
std::optional<int> kitModeFlags(const CommandLine& line);

}  // namespace pellavo
