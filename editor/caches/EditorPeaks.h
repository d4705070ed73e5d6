#pragma once
// The waveform of a media file for the timeline: one peak level (0…1) per
// bucket of time, kept in the project's ".editor" folder as
// "tepe-<name>.bin" so that a file is decoded once while it stays the same.
// Blocking: call it off the main thread.

#include <QByteArray>
#include <QString>

#include <vector>

namespace pellavo::EditorPeaks {

// `perSecond` buckets a second (the timeline asks for 20). Never fails: a
// file that cannot be read gives an empty or partial list.
std::vector<float> load(const QString& media, const QString& projectFolder, double perSecond);
// The peaks decoded from the file itself, at 8000 samples a second; the
// last bucket that is not full is dropped.
std::vector<float> compute(const QString& media, double perSecond);

// "tepe-" + the file's name with every character that is no letter or
// number made "-" + ".bin".
QString fileName(const QString& media);

// The file's bytes: magic "SPK1", size, modification time, bucket rate, peaks.
QByteArray encode(int64_t size, double modified, double perSecond, const std::vector<float>& peaks);
struct Header {
  int64_t size = 0;
  double modified = 0;
  double perSecond = 0;
};
// The peaks of `bytes` when its header matches `want` exactly; false otherwise.
bool decode(const char* bytes, qint64 length, const Header& want, std::vector<float>& peaks);

}  // namespace pellavo::EditorPeaks
