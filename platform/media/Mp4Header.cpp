/*
 * Walks the boxes of MP4 data, reads times and durations from them, and builds altered copies. One
 * bounds-checked splitter turns a byte range into boxes; the lookups, the recursive header copy
 * and the fragment index walk stand on it and fail when it fails. readMovie does its own walk over
 * the file's top level and hands the moov payload to parseMovie, which prepareFragmentedHeader
 * also uses to check its result. The offsets that prepareFragmentedHeader returns count from the
 * start of its output, so that output must begin the file if they are to serve as file positions.
 */
#include "platform/media/Mp4Header.h"

#include "support/ByteOrder.h"

#include <QFile>

namespace pellavo::mp4 {

namespace {

// Packs the characters first byte highest, the order in which readU32 takes a type field, so the
// two compare directly: "moov" gives 0x6D6F6F76. The array length of 5 is four characters and the
// terminator.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

struct Box {
  uint32_t type = 0;
  qsizetype begin = 0;    // the size field
  qsizetype payload = 0;  // after size and type (and a 64-bit size)
  qsizetype end = 0;
};

const uint8_t* bytes(QByteArrayView d, qsizetype at) { return reinterpret_cast<const uint8_t*>(d.data()) + at; }
uint64_t readU64(const uint8_t* p) { return (uint64_t(bigEndian::readU32(p)) << 32) | bigEndian::readU32(p + 4); }
void appendU64(QByteArray& out, uint64_t v) {
  bigEndian::appendU32(out, uint32_t(v >> 32));
  bigEndian::appendU32(out, uint32_t(v));
}

// The boxes that fill [from, to) exactly; none when one does not fit.
std::optional<std::vector<Box>> boxesIn(QByteArrayView d, qsizetype from, qsizetype to) {
  // An empty range gives an empty list, which is success; a tail of 1 to 7 bytes fails the whole
  // range.
  std::vector<Box> out;
  qsizetype at = from;
  while (at < to) {
    if (to - at < 8) return std::nullopt;
    Box b;
    b.begin = at;
    b.type = bigEndian::readU32(bytes(d, at + 4));
    uint64_t size = bigEndian::readU32(bytes(d, at));
    b.payload = at + 8;
    // Size 1 means that the real size follows the type as 64 bits; size 0 means that the box runs
    // to the end of the range.
    if (size == 1) {
      if (to - at < 16) return std::nullopt;
      size = readU64(bytes(d, at + 8));
      b.payload = at + 16;
    } else if (size == 0) {
      size = uint64_t(to - at);
    }
    // The lower bound keeps the payload inside the box and makes every step move forward, so the
    // loop ends. Both tests run on the unsigned value before it is narrowed to qsizetype. A size
    // of 8 is a valid empty box; a size of 4 fails.
    if (size < uint64_t(b.payload - at) || size > uint64_t(to - at)) return std::nullopt;
    b.end = at + qsizetype(size);
    out.push_back(b);
    at = b.end;
  }
  return out;
}

// Gives the first match. A malformed sibling, even one after the match, also gives none, so the
// caller can't tell a missing box from a damaged parent.
std::optional<Box> child(QByteArrayView d, const Box& parent, uint32_t type) {
  const auto kids = boxesIn(d, parent.payload, parent.end);
  if (!kids) return std::nullopt;
  for (const Box& k : *kids)
    if (k.type == type) return k;
  return std::nullopt;
}

// The times and the duration at the start of a movie, track or media header,
// in either version. `between` is the bytes between the times and the
// duration (time scale, or track id and reserved); `scale` says whether they
// hold the time scale.
struct HeaderTimes {
  uint64_t created = 0;
  uint64_t modified = 0;
  uint32_t between = 0;  // the time scale, or the track id
  uint64_t duration = 0;
  qsizetype rest = 0;    // where what follows the duration begins
};
std::optional<HeaderTimes> readHeaderTimes(QByteArrayView d, const Box& b, int betweenBytes) {
  if (b.end - b.payload < 4) return std::nullopt;
  const int version = bytes(d, b.payload)[0];
  if (version > 1) return std::nullopt;
  const int word = version == 1 ? 8 : 4;
  // Version and flags, two times, the bytes between, then the duration. For a movie header that is
  // 4 + 8 + 4 + 4 = 20 bytes in version 0 and 4 + 16 + 4 + 8 = 32 in version 1.
  const qsizetype need = 4 + 2 * word + betweenBytes + word;
  if (b.end - b.payload < need) return std::nullopt;
  const uint8_t* p = bytes(d, b.payload + 4);
  HeaderTimes t;
  t.created = word == 8 ? readU64(p) : bigEndian::readU32(p);
  t.modified = word == 8 ? readU64(p + word) : bigEndian::readU32(p + word);
  t.between = bigEndian::readU32(p + 2 * word);
  const uint8_t* dur = p + 2 * word + betweenBytes;
  t.duration = word == 8 ? readU64(dur) : bigEndian::readU32(dur);
  t.rest = b.payload + need;
  return t;
}

// A version 1 copy of a movie, track or media header; `durationAt` gets the
// offset of its duration within `out`.
bool appendVersion1(QByteArrayView d, const Box& b, int betweenBytes, QByteArray& out, int64_t& durationAt) {
  const auto t = readHeaderTimes(d, b, betweenBytes);
  if (!t) return false;
  const qsizetype start = out.size();
  // The size is unknown until the rest is copied, so a zero holds its place and is overwritten at
  // the end. Widening a version 0 header adds 12 bytes, 4 for each of the two times and the
  // duration.
  bigEndian::appendU32(out, 0);
  bigEndian::appendU32(out, b.type);
  out.append(char(1));
  out.append(d.data() + b.payload + 1, 3);  // flags
  appendU64(out, t->created);
  appendU64(out, t->modified);
  // Copies the bytes between from the source rather than from `between`, which keeps only the
  // first four: a track header has eight here. The skip of 16 or 8 is the width of the two times
  // in the source version.
  out.append(d.data() + b.payload + 4 + (bytes(d, b.payload)[0] == 1 ? 16 : 8), betweenBytes);
  durationAt = out.size();
  appendU64(out, t->duration);
  out.append(d.data() + t->rest, b.end - t->rest);
  bigEndian::putU32(out.data() + start, uint32_t(out.size() - start));
  return true;
}

// The box a container or header belongs in; anywhere else it is only bytes,
// as a reader takes it (a track inside a track is no track of the movie).
uint32_t parentOf(uint32_t type) {
  // 0 stands for the top level and matches the parent that prepareFragmentedHeader passes. The
  // final UINT32_MAX matches no container, so rewrite copies such boxes unchanged.
  if (type == fourcc("moov")) return 0;
  if (type == fourcc("mvhd") || type == fourcc("trak") || type == fourcc("mvex")) return fourcc("moov");
  if (type == fourcc("tkhd") || type == fourcc("mdia")) return fourcc("trak");
  if (type == fourcc("mdhd")) return fourcc("mdia");
  return UINT32_MAX;
}

bool isContainer(uint32_t type) {
  return type == fourcc("moov") || type == fourcc("trak") || type == fourcc("mdia") || type == fourcc("mvex");
}

// Appends a copy of one box to `out`, going down only where parentOf agrees, which limits the
// recursion to moov, trak, mdia and mdhd. On false, `out` and `h` are left half filled and the
// caller must drop both.
bool rewrite(QByteArrayView d, const Box& b, uint32_t parent, QByteArray& out, FragmentedHeader& h) {
  if (parentOf(b.type) != parent) {
    out.append(d.data() + b.begin, b.end - b.begin);
    return true;
  }
  if (isContainer(b.type)) {
    const qsizetype start = out.size();
    bigEndian::appendU32(out, 0);
    bigEndian::appendU32(out, b.type);
    // Added before the children are visited, because the tkhd and mdhd below store their offsets
    // in tracks.back().
    if (b.type == fourcc("trak")) h.tracks.emplace_back();
    if (b.type == fourcc("mvex")) {
      // Free space until the end, when the total length is known.
      h.extendsHeaderAt = out.size();
      // An 8-byte box header and 12 zero bytes: exactly the size of extendsHeaderBox, which can
      // then overwrite this box without moving anything after it.
      bigEndian::appendU32(out, 20);
      bigEndian::appendU32(out, fourcc("free"));
      out.append(12, '\0');
    }
    const auto kids = boxesIn(d, b.payload, b.end);
    if (!kids) return false;
    for (const Box& k : *kids)
      if (!rewrite(d, k, b.type, out, h)) return false;
    // The container is written with a 32-bit size, whatever form the source used, so a larger
    // result can't be expressed.
    if (out.size() - start > qsizetype(UINT32_MAX)) return false;
    bigEndian::putU32(out.data() + start, uint32_t(out.size() - start));
    return true;
  }
  if (b.type == fourcc("mvhd")) {
    const auto t = readHeaderTimes(d, b, 4);
    if (!t) return false;
    h.movieTimescale = t->between;
    return appendVersion1(d, b, 4, out, h.movieDurationAt);
  }
  if (b.type == fourcc("tkhd")) {
    if (h.tracks.empty()) return false;
    return appendVersion1(d, b, 8, out, h.tracks.back().durationAt);
  }
  if (b.type == fourcc("mdhd")) {
    const auto t = readHeaderTimes(d, b, 4);
    if (!t || h.tracks.empty()) return false;
    h.tracks.back().mediaTimescale = t->between;
    return appendVersion1(d, b, 4, out, h.tracks.back().mediaDurationAt);
  }
  out.append(d.data() + b.begin, b.end - b.begin);
  return true;
}

// Calls `visit` with the position of every fragment offset of an mfra box
// and its width in bytes.
template <class Visit>
bool eachFragmentOffset(QByteArrayView d, Visit&& visit) {
  const auto top = boxesIn(d, 0, d.size());
  if (!top || top->size() != 1 || top->front().type != fourcc("mfra")) return false;
  const auto kids = boxesIn(d, top->front().payload, top->front().end);
  if (!kids) return false;
  for (const Box& k : *kids) {
    if (k.type != fourcc("tfra")) continue;
    if (k.end - k.payload < 16) return false;
    const int version = bytes(d, k.payload)[0];
    if (version > 1) return false;
    const uint32_t lengths = bigEndian::readU32(bytes(d, k.payload + 8));
    const uint32_t count = bigEndian::readU32(bytes(d, k.payload + 12));
    const int word = version == 1 ? 8 : 4;
    // Each entry ends in three numbers whose lengths are stored in two bits as length minus one,
    // hence the + 3. With all lengths 0 in version 1, an entry is 2 * 8 + 3 = 19 bytes.
    const int numbers = int((lengths >> 4) & 3) + int((lengths >> 2) & 3) + int(lengths & 3) + 3;
    const qsizetype entry = 2 * word + numbers;
    // Dividing the room by the entry size avoids a product that a huge count could overflow. In
    // each entry the offset comes after the time, so it is found one word in.
    if (qsizetype(count) > (k.end - k.payload - 16) / entry) return false;
    for (uint32_t i = 0; i < count; ++i) visit(k.payload + 16 + qsizetype(i) * entry + word, word);
  }
  return true;
}

}  // namespace

std::optional<MovieInfo> parseMovie(QByteArrayView moov) {
  const auto kids = boxesIn(moov, 0, moov.size());
  if (!kids) return std::nullopt;
  MovieInfo info;
  bool header = false;
  for (const Box& k : *kids) {
    if (k.type == fourcc("mvhd")) {
      const auto t = readHeaderTimes(moov, k, 4);
      if (!t) return std::nullopt;
      header = true;
      info.created = t->created;
      info.modified = t->modified;
      info.timescale = t->between;
      info.duration = t->duration;
    } else if (k.type == fourcc("mvex")) {
      // A missing mehd, or an mvex that doesn't split into boxes, leaves fragmentDuration empty; a
      // mehd too short for its version fails the whole movie.
      if (const auto mehd = child(moov, k, fourcc("mehd"))) {
        if (mehd->end - mehd->payload < 8) return std::nullopt;
        const bool wide = bytes(moov, mehd->payload)[0] == 1;
        if (wide && mehd->end - mehd->payload < 12) return std::nullopt;
        const uint8_t* p = bytes(moov, mehd->payload + 4);
        info.fragmentDuration = wide ? readU64(p) : bigEndian::readU32(p);
      }
    } else if (k.type == fourcc("trak")) {
      MovieInfo::Track track;
      const auto tkhd = child(moov, k, fourcc("tkhd"));
      // A track needs a readable tkhd, while a missing or unreadable mdhd only leaves the media
      // fields at 0.
      const auto tkhdTimes = tkhd ? readHeaderTimes(moov, *tkhd, 8) : std::nullopt;
      if (!tkhdTimes) return std::nullopt;
      track.id = tkhdTimes->between;
      track.created = tkhdTimes->created;
      track.modified = tkhdTimes->modified;
      track.duration = tkhdTimes->duration;
      const auto mdia = child(moov, k, fourcc("mdia"));
      const auto mdhd = mdia ? child(moov, *mdia, fourcc("mdhd")) : std::nullopt;
      const auto mdhdTimes = mdhd ? readHeaderTimes(moov, *mdhd, 4) : std::nullopt;
      if (mdhdTimes) {
        track.mediaTimescale = mdhdTimes->between;
        track.mediaDuration = mdhdTimes->duration;
        track.mediaCreated = mdhdTimes->created;
        track.mediaModified = mdhdTimes->modified;
      }
      info.tracks.push_back(track);
    }
  }
  if (!header) return std::nullopt;
  return info;
}

std::optional<MovieInfo> readMovie(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Only box headers are read on the way: the media in between is skipped.
  constexpr qint64 kLargestMovie = 64 << 20;
  qint64 at = 0;
  while (at + 8 <= f.size()) {
    if (!f.seek(at)) return std::nullopt;
    // 16 bytes cover both size forms. A short last box may yield fewer, which is fine from 8 up
    // unless its size is 64-bit.
    const QByteArray head = f.read(16);
    if (head.size() < 8) return std::nullopt;
    uint64_t size = bigEndian::readU32(bytes(head, 0));
    qint64 headerSize = 8;
    if (size == 1) {
      if (head.size() < 16) return std::nullopt;
      size = readU64(bytes(head, 8));
      headerSize = 16;
    } else if (size == 0) {
      size = uint64_t(f.size() - at);
    }
    if (size < uint64_t(headerSize) || size > uint64_t(f.size() - at)) return std::nullopt;
    if (bigEndian::readU32(bytes(head, 4)) == fourcc("moov")) {
      // The payload is read into memory whole, so the size is limited to 64 MiB before the read.
      if (size > uint64_t(kLargestMovie)) return std::nullopt;
      if (!f.seek(at + headerSize)) return std::nullopt;
      const QByteArray moov = f.read(qint64(size) - headerSize);
      if (moov.size() != qint64(size) - headerSize) return std::nullopt;
      return parseMovie(moov);
    }
    at += qint64(size);
  }
  return std::nullopt;
}

// The result is longer than the input: with one track, version 0 headers and 32-bit box sizes, it
// grows by 3 * 12 + 20 = 56 bytes.
std::optional<FragmentedHeader> prepareFragmentedHeader(QByteArrayView header) {
  const auto top = boxesIn(header, 0, header.size());
  if (!top) return std::nullopt;
  FragmentedHeader h;
  bool movie = false;
  qsizetype movieAt = 0;
  for (const Box& b : *top) {
    if (b.type == fourcc("moov")) {
      movieAt = h.bytes.size();
      if (movie || !rewrite(header, b, 0, h.bytes, h)) return std::nullopt;
      movie = true;
    } else if (b.type == fourcc("ftyp") || b.type == fourcc("free")) {
      h.bytes.append(header.data() + b.begin, b.end - b.begin);
    } else {
      return std::nullopt;  // media already: not a header of this kind
    }
  }
  // An offset of 0 means "not found", since every real one lies behind at least a box header. Time
  // scales of 0 are refused because the muxer rescales durations to them.
  if (!movie || h.movieDurationAt == 0 || h.extendsHeaderAt == 0 || h.movieTimescale == 0) return std::nullopt;
  for (const FragmentedHeader::Track& t : h.tracks)
    if (t.durationAt == 0 || t.mediaDurationAt == 0 || t.mediaTimescale == 0) return std::nullopt;
  // What is written must read back as the movie with its tracks: boxes the
  // rewrite copies as they stand (a malformed movie extends header) could
  // otherwise leave a file whose header no reader takes. The header is then
  // written as it came.
  const qsizetype movieSize = bigEndian::readU32(bytes(h.bytes, movieAt));
  // rewrite gives the moov a 32-bit size, so its payload starts 8 bytes in even if the source had
  // a 64-bit one.
  const auto again = parseMovie(QByteArrayView(h.bytes).sliced(movieAt + 8, movieSize - 8));
  if (!again || again->tracks.size() != h.tracks.size()) return std::nullopt;
  return h;
}

QByteArray extendsHeaderBox(uint64_t duration) {
  QByteArray out;
  bigEndian::appendU32(out, 20);
  bigEndian::appendU32(out, fourcc("mehd"));
  bigEndian::appendU32(out, 1u << 24);  // version 1, no flags
  appendU64(out, duration);
  return out;
}

std::optional<std::vector<uint64_t>> fragmentOffsets(QByteArrayView mfra) {
  std::vector<uint64_t> out;
  const bool ok = eachFragmentOffset(mfra, [&](qsizetype at, int word) {
    out.push_back(word == 8 ? readU64(bytes(mfra, at)) : bigEndian::readU32(bytes(mfra, at)));
  });
  if (!ok) return std::nullopt;
  return out;
}

std::optional<QByteArray> shiftFragmentOffsets(QByteArrayView mfra, int64_t shift) {
  // The copy has the same length and layout, so positions found in `mfra` hold in `out` too.
  QByteArray out = mfra.toByteArray();
  bool fits = true;
  const bool ok = eachFragmentOffset(mfra, [&](qsizetype at, int word) {
    char* p = out.data() + at;
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    if (word == 8) {
      // Unsigned addition wraps, so a negative shift subtracts: 1000 with a shift of -44 gives
      // 956.
      const uint64_t v = readU64(u) + uint64_t(shift);
      bigEndian::putU32(p, uint32_t(v >> 32));
      bigEndian::putU32(p + 4, uint32_t(v));
    } else {
      const int64_t v = int64_t(bigEndian::readU32(u)) + shift;
      // The walk can't be stopped from here, so a cut-off value is still written, but `fits` makes
      // the whole copy be dropped. For example, 4294967290 + 56 exceeds 4294967295.
      if (v < 0 || v > int64_t(UINT32_MAX)) fits = false;
      bigEndian::putU32(p, uint32_t(v));
    }
  });
  if (!ok || !fits) return std::nullopt;
  return out;
}

}  // namespace pellavo::mp4
