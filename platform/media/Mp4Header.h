#pragma once
// The movie header of an MP4 file. Reading it back tells what header-only
// readers show (length, date). A fragmented movie gets its header before any
// sample exists, with 32-bit durations of 0 and no box for the fragments'
// total length; the header is rewritten then so that the length can be
// written in place when the movie ends.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::mp4 {

// Seconds from 1904-01-01 to 1970-01-01, both UTC: the epoch of MP4 times.
constexpr int64_t kEpochOffset = 2082844800;

// What a movie header says; times in seconds since 1904-01-01 UTC.
struct MovieInfo {
  uint32_t timescale = 0;
  uint64_t duration = 0;
  uint64_t created = 0;
  uint64_t modified = 0;
  std::optional<uint64_t> fragmentDuration;  // in the movie's time scale
  struct Track {
    uint32_t id = 0;
    uint64_t duration = 0;  // in the movie's time scale
    uint64_t created = 0;
    uint64_t modified = 0;
    uint32_t mediaTimescale = 0;
    uint64_t mediaDuration = 0;
    uint64_t mediaCreated = 0;
    uint64_t mediaModified = 0;
  };
  std::vector<Track> tracks;
};

// The payload of a `moov` box (without its own size and type); none when it
// holds no movie header or a box that does not fit.
std::optional<MovieInfo> parseMovie(QByteArrayView moov);
// The movie of a file, found by walking its top-level boxes.
std::optional<MovieInfo> readMovie(const QString& path);

// A fragmented movie's header (ftyp and moov, nothing else) rewritten with
// 64-bit times and durations and 20 bytes held in the movie extends box for
// the total length; the offsets say where the numbers go.
struct FragmentedHeader {
  QByteArray bytes;
  uint32_t movieTimescale = 0;
  int64_t movieDurationAt = 0;
  int64_t extendsHeaderAt = 0;
  struct Track {
    int64_t durationAt = 0;
    int64_t mediaDurationAt = 0;
    uint32_t mediaTimescale = 0;
  };
  std::vector<Track> tracks;  // in the order of the file's tracks
};
std::optional<FragmentedHeader> prepareFragmentedHeader(QByteArrayView header);

// The movie extends header box (20 bytes) that takes the held place.
QByteArray extendsHeaderBox(uint64_t duration);

// The fragment offsets of a whole `mfra` box, every track's in turn; none when malformed.
std::optional<std::vector<uint64_t>> fragmentOffsets(QByteArrayView mfra);
// The same box with every fragment offset moved by `shift` bytes.
std::optional<QByteArray> shiftFragmentOffsets(QByteArrayView mfra, int64_t shift);

}  // namespace pellavo::mp4
