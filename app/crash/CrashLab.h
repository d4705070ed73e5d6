#pragma once
// Two diagnostic modes: "--crashprompt <file.png>" shows the crash prompt and
// saves a picture of it; "--crashlab [videos…]" runs checks that situations
// which could end the program do not.

#include "output/recorder/LiveRecorder.h"
#include "support/CommandLine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

class CrashReports;

// The mode table's entry over the studio's `reports`: none when neither flag applies.
std::optional<int> crashLabFlags(const CommandLine& line, CrashReports& reports);

int crashPromptShot(const QString& path, CrashReports& reports);
// 0 when every check passed, 2 otherwise.
int crashLab(const QStringList& videos);

// The first compressed video frame of the file that is not a key frame, as stored.
std::optional<RecordedVideoFrame> firstNonKeyFrame(const QString& path);

}  // namespace pellavo
