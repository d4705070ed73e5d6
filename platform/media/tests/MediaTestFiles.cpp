/*
 * Makes test videos with ffmpeg, measures files with ffprobe, and writes copies of MP4 files with
 * chosen sample table fields changed. The tool-based functions all go through runTool and turn its
 * empty result into their own failure value. The damaging functions read the whole file into
 * memory, find the table with videoTable, overwrite bytes in place and write the result out.
 * Nothing is inserted or removed, so box sizes and chunk offsets elsewhere in the file still hold.
 */
#include "MediaTestFiles.h"

#include "support/ByteOrder.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::mediatest {

// Blocks until the tool ends. A tool that cannot start takes the same path as one that runs out of
// time: a warning, a kill, no result, and `errors` left as it was.
std::optional<QString> runTool(const QString& program, const QStringList& arguments, QString* errors, int timeoutMs) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(timeoutMs)) {
    qWarning("%s did not finish: %s", qPrintable(program), qPrintable(process.errorString()));
    process.kill();
    process.waitForFinished(2000);
    return std::nullopt;
  }
  const QString err = QString::fromUtf8(process.readAllStandardError());
  // Filled before the exit code is judged, so a caller gets the messages of a failed run as well;
  // decodeErrors needs this.
  if (errors) *errors = err;
  if (process.exitCode() != 0) qWarning("%s: %s", qPrintable(program), qPrintable(err));
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The keyframe interval equals the rate, so keyframes are at most a second apart. The ultrafast
// preset uses no B-frames, so such a file has no ctts table for shiftVideoTimes to change.
bool makeTestVideo(const QString& path, double seconds, int width, int height, int fps) {
  const QString source = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(fps).arg(seconds);
  const auto out = runTool(QStringLiteral("ffmpeg"),
                              {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset",
                               "ultrafast", "-pix_fmt", "yuv420p", "-g", QString::number(fps), path});
  return out.has_value();
}

// Picture 37 is 1, 2, 2 in fives: red 30 + 40 * 1 = 70, blue 110, green 110. The colour source has
// no end of its own; -frames:v stops it. The low -qp keeps the flat colours close to these values.
bool makeCountingVideo(const QString& path, int frames, int width, int height, int fps) {
  const QString source =
      QStringLiteral("color=c=black:s=%1x%2:r=%3,format=gbrp,"
                     "geq=r='30+40*floor(N/25)':g='30+40*mod(N\\,5)':b='30+40*floor(mod(N\\,25)/5)',"
                     "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p")
          .arg(width)
          .arg(height)
          .arg(fps);
  const auto out = runTool(QStringLiteral("ffmpeg"),
                           {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", QString::number(frames),
                            "-c:v", "libx264", "-preset", "ultrafast", "-qp", "10", "-g", QString::number(fps),
                            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", path});
  return out.has_value();
}

int countedPicture(double red, double green, double blue) {
  // Rounds to the nearest step, so a channel may drift by almost 20: 95 gives 1.625 and reads as
  // 2. The clamp keeps values beyond the steps within 0 to 4.
  const auto digit = [](double v) { return std::clamp(int(std::lround((v - 30) / 40)), 0, 4); };
  // Red 70, blue 110 and green 110 give 25 + 10 + 2 = 37.
  return digit(red) * 25 + digit(blue) * 5 + digit(green);
}

// A failed run and an entry without a value both come back as an empty string.
QString probe(const QString& path, const QString& stream, const QString& entries) {
  return runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries", entries,
                                              "-of", "default=noprint_wrappers=1:nokey=1", path})
      .value_or(QString())
      .trimmed();
}

double probeDuration(const QString& path) {
  const QString text = runTool(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of",
                                                          "default=noprint_wrappers=1:nokey=1", path})
                           .value_or(QString())
                           .trimmed();
  bool ok = false;
  const double d = text.toDouble(&ok);
  // Empty or non-numeric text fails the conversion and becomes -1.
  return ok ? d : -1;
}

double probeSamplesEnd(const QString& path, const QString& stream) {
  const auto text = runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries",
                                                       "packet=pts_time,duration_time", "-of", "csv=p=0", path});
  if (!text) return -1;
  double end = -1;
  for (const QString& line : text->split('\n', Qt::SkipEmptyParts)) {
    const QStringList parts = line.trimmed().split(',');
    if (parts.size() < 2) continue;
    // Packets come in decoding order, so with B-frames the last line need not be the latest
    // picture: 0.08 + 0.04 followed by 0.04 + 0.04 must still give 0.12.
    end = std::max(end, parts[0].toDouble() + parts[1].toDouble());
  }
  return end;
}

QString decodeErrors(const QString& path) {
  QString errors;
  const auto out = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"}, &errors);
  // A run can fail without printing anything, for example on a timeout; the marker keeps that
  // apart from the empty string of a file that decodes without errors.
  if (!out && errors.isEmpty()) return QStringLiteral("<ffmpeg failed>");
  return errors.trimmed();
}

int countBoxes(const QString& path, const QByteArray& type) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray all = f.readAll();
  int count = 0;
  int64_t at = 0;
  while (at + 8 <= all.size()) {
    const uint32_t size = bigEndian::readU32(reinterpret_cast<const uint8_t*>(all.constData() + at));
    if (all.mid(at + 4, 4) == type) ++count;
    // Sizes 0 (to the end of the file) and 1 (a 64-bit size follows) are not lengths to step by,
    // so the walk ends here, with this box already counted.
    if (size < 8) break;
    at += size;
  }
  return count;
}

namespace {

// A box's place in the file's bytes; its size includes the 8 bytes of length and type.
struct Box {
  int64_t at = 0;  // where its header begins
  int64_t size = 0;
  QByteArray type;
};

// Lists the neighbouring boxes between two offsets without descending into them. It stops at the
// first one that is too short or reaches past `to`, keeping those before it.
std::vector<Box> boxesIn(const QByteArray& all, int64_t from, int64_t to) {
  std::vector<Box> out;
  while (from + 8 <= to) {
    const int64_t size = bigEndian::readU32(reinterpret_cast<const uint8_t*>(all.constData() + from));
    if (size < 8 || from + size > to) break;
    out.push_back({from, size, all.mid(from + 4, 4)});
    from += size;
  }
  return out;
}

// The first match wins. Children are looked for right after the 8-byte header, so the parent must
// be a plain container without version and flags.
std::optional<Box> child(const QByteArray& all, const Box& parent, const char* type) {
  for (const Box& b : boxesIn(all, parent.at + 8, parent.at + parent.size))
    if (b.type == type) return b;
  return std::nullopt;
}

// The video track's sample table box of this type, in the whole file's bytes.
std::optional<Box> videoTable(const QByteArray& all, const char* type, int64_t* timeScale = nullptr) {
  for (const Box& moov : boxesIn(all, 0, all.size())) {
    if (moov.type != "moov") continue;
    for (const Box& trak : boxesIn(all, moov.at + 8, moov.at + moov.size)) {
      if (trak.type != "trak") continue;
      const auto mdia = child(all, trak, "mdia");
      const auto hdlr = mdia ? child(all, *mdia, "hdlr") : std::nullopt;
      const auto mdhd = mdia ? child(all, *mdia, "mdhd") : std::nullopt;
      const auto minf = mdia ? child(all, *mdia, "minf") : std::nullopt;
      const auto stbl = minf ? child(all, *minf, "stbl") : std::nullopt;
      const auto table = stbl ? child(all, *stbl, type) : std::nullopt;
      // The handler type is at 16, after header (8), version and flags (4) and a reserved field
      // (4). A track lacking any of these boxes is passed over and the next one tried.
      if (!hdlr || !mdhd || !table || all.mid(hdlr->at + 16, 4) != "vide") continue;
      // The time scale follows the creation and modification times, 32 or 64 bits each by version.
      const auto* bytes = reinterpret_cast<const uint8_t*>(all.constData());
      // That puts it at byte 20 of the box for version 0 and at byte 28 for version 1.
      if (timeScale) *timeScale = bigEndian::readU32(bytes + mdhd->at + 12 + (bytes[mdhd->at + 8] == 1 ? 16 : 8));
      return table;
    }
  }
  return std::nullopt;
}

std::optional<QByteArray> readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Overwrites four bytes, highest first, as MP4 stores numbers; all four must already exist.
void putU32(QByteArray& all, int64_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) all[qsizetype(at + i)] = char(uint8_t(value >> (24 - 8 * i)));
}

}  // namespace

bool shiftVideoTimes(const QString& in, const QString& out, double seconds) {
  std::optional<QByteArray> all = readAll(in);
  int64_t scale = 0;
  const std::optional<Box> ctts = all ? videoTable(*all, "ctts", &scale) : std::nullopt;
  if (!ctts) return false;
  // The table counts in the track's own ticks: 0.5 s at 12800 ticks a second is 6400.
  const auto shift = static_cast<int32_t>(std::lround(seconds * double(scale)));
  const int64_t entries = bigEndian::readU32(reinterpret_cast<const uint8_t*>(all->constData()) + ctts->at + 12);
  // Each entry is a sample count and an offset, 4 bytes each, starting at 16. The second condition
  // keeps the writes inside the box if the entry count claims more than it holds.
  for (int64_t e = 0; e < entries && 16 + e * 8 + 8 <= ctts->size; ++e) {
    const int64_t at = ctts->at + 16 + e * 8 + 4;
    const auto offset = static_cast<int32_t>(bigEndian::readU32(reinterpret_cast<const uint8_t*>(all->constData()) + at));
    putU32(*all, at, static_cast<uint32_t>(offset + shift));
  }
  return entries > 0 && writeAll(out, *all);
}

bool forgetKeyframes(const QString& in, const QString& out) {
  std::optional<QByteArray> all = readAll(in);
  const std::optional<Box> stss = all ? videoTable(*all, "stss") : std::nullopt;
  if (!stss) return false;
  // Both names have four letters, so only the type changes and readers skip the box.
  all->replace(stss->at + 4, 4, "free");
  return writeAll(out, *all);
}

// Each branch changes fields of one table type. An unknown type, or a table without entries,
// returns false before anything is written.
bool damageVideoTable(const QString& in, const QString& out, const QByteArray& type) {
  std::optional<QByteArray> all = readAll(in);
  const std::optional<Box> table = all ? videoTable(*all, type.constData()) : std::nullopt;
  if (!table) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(all->constData());
  const int64_t at = table->at;
  // Full box header (8), version and flags (4), then the table's own fields.
  const uint32_t entries = bigEndian::readU32(bytes + at + 12);
  if (type == "stts" && entries > 0) {
    putU32(*all, at + 16 + 4, 0);  // the first run's sample duration
  } else if (type == "stsz") {
    // In stsz the field at 12 is the common size, so the sample count comes 4 bytes later. The
    // branch expects a size listed for each sample.
    const uint32_t count = bigEndian::readU32(bytes + at + 16);  // after the common size
    if (count == 0) return false;
    // With 75 samples this is index 37, at byte 20 + 148 = 168 of the box; the new size is 256
    // MiB.
    putU32(*all, at + 20 + 4 * int64_t(count / 2), 0x10000000);
  } else if (type == "stco" && entries > 0) {
    putU32(*all, at + 16 + 4 * int64_t(entries / 2), 0xFFFFFF00);
  } else if (type == "stsc" && entries > 0) {
    putU32(*all, at + 16 + 4, 0x00FFFFFF);  // samples per chunk of the first entry
  } else if (type == "stss" && entries > 0) {
    // Sample numbers start at 1, so these values, counting down from 16777215, leave the first
    // picture out.
    for (uint32_t e = 0; e < entries; ++e) putU32(*all, at + 16 + 4 * int64_t(e), 0x00FFFFFF - e);
  } else if (type == "ctts" && entries > 0) {
    // Just below the largest signed 32-bit value, so the offset stays positive when read as
    // signed.
    putU32(*all, at + 16 + 4, 0x7FFFFFF0);
  } else {
    return false;
  }
  return writeAll(out, *all);
}

// Picks the same middle sample as the stsz case of damageVideoTable, and likewise expects a size
// listed for each sample.
bool setVideoSampleSize(const QString& in, const QString& out, uint32_t size) {
  std::optional<QByteArray> all = readAll(in);
  const std::optional<Box> table = all ? videoTable(*all, "stsz") : std::nullopt;
  if (!table) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(all->constData());
  const uint32_t count = bigEndian::readU32(bytes + table->at + 16);
  if (count == 0) return false;
  putU32(*all, table->at + 20 + 4 * int64_t(count / 2), size);
  return writeAll(out, *all);
}

}  // namespace pellavo::mediatest
