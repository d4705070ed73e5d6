#pragma once
// Test material made by the ffmpeg tool (a real peer nobody here wrote) and
// small probes of what it reads back.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::mediatest {

// Runs a tool with arguments; its standard output, or none when it
// failed or took longer than `timeoutMs`. Standard error goes to `errors`.
std::optional<QString> runTool(const QString& program, const QStringList& arguments, QString* errors = nullptr,
                int timeoutMs = 60000);

// A test-pattern H.264 file (yuv420p) of the given length, size and rate.
bool makeTestVideo(const QString& path, double seconds, int width, int height, int fps);
// An H.264 file (yuv420p, BT.709) of `frames` flat pictures, at most 125, whose
// colour tells each picture's number: see countedPicture.
bool makeCountingVideo(const QString& path, int frames, int width, int height, int fps);
// The number of a counting video's picture from its mean colour (0–255): each
// channel is a digit in fives, 30 + 40 × digit, red the highest and green the
// lowest; steps that wide outlast a colour matrix read a little differently.
int countedPicture(double red, double green, double blue);

// One ffprobe entry of a stream, e.g. ("v:0", "stream=profile").
QString probe(const QString& path, const QString& stream, const QString& entries);
// The container's duration in seconds (negative when ffprobe cannot say).
double probeDuration(const QString& path);
// Where a stream's last sample ends, in seconds (the largest packet time
// plus its duration, as ffprobe reads the samples); negative when it cannot say.
double probeSamplesEnd(const QString& path, const QString& stream);
// What `ffmpeg -v error -i path -f null -` prints: empty for a clean file.
QString decodeErrors(const QString& path);

// How many top-level boxes of `type` ("moof", "mdat"…) an MP4 file holds,
// read straight from the bytes; -1 when the file cannot be opened.
int countBoxes(const QString& path, const QByteArray& type);

// A copy of the MP4 file at `in` whose video track's sample table is
// damaged in place: `seconds` are added to every composition offset (ctts),
// so each picture shows that much later (earlier when negative) than its
// place in the file and the index say. False when the file has no such table
// (a video without B-frames) or cannot be read or written.
bool shiftVideoTimes(const QString& in, const QString& out, double seconds);
// A copy with the video track's table of keyframes (stss) turned into free
// space, so that the index calls every picture a keyframe. False without one.
bool forgetKeyframes(const QString& in, const QString& out);
// A copy whose video track's table `type` is damaged as a broken writer or a
// disk leaves it: "stts" a run of samples with no duration (times repeat),
// "stsz" a sample far larger than the file, "stco" a chunk past the end,
// "stsc" a chunk said to hold every sample and more, "stss" a keyframe
// table without the first picture, "ctts" a composition offset of years.
// False when the track has no such table.
bool damageVideoTable(const QString& in, const QString& out, const QByteArray& type);
// The same, with the middle sample's size in the video's stsz set to `size`:
// one too large for the demuxer's index (from 1 GiB) leaves the index short.
bool setVideoSampleSize(const QString& in, const QString& out, uint32_t size);

}  // namespace pellavo::mediatest
