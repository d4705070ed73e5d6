/*
 * Writes small MP4 files through the encoders and the muxer and reads them back in three ways: by
 * their headers, by the index at the end, and by demuxing and decoding. The header rewrite is
 * tried apart from that, on boxes built by hand in memory. The remaining tests cover opening:
 * which paths the muxer refuses or replaces, and that names spelling a protocol are taken as local
 * files. In the round trip both encoders come first, since the tracks carry their extradata, then
 * the tracks, start(), the packets and finish(), and only then is the file read.
 */
#include "MediaTestFiles.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/Encoder.h"
#include "platform/media/Mp4Header.h"
#include "platform/media/Muxer.h"
#include "support/ByteOrder.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace pellavo;

namespace {

// A gradient that moves one pixel to the left with each i, so successive pictures differ. Each
// pixel is one 32-bit word with alpha on top: x = 10, y = 3, i = 5 gives 0xFF0F0340.
PixelBufferRef picture(int w, int h, int i) {
  auto p = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p->row(y));
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | ((x + i) & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
  }
  return p;
}

// What header-only readers show: the length of the samples within a frame
// in the movie, every track and the fragments' total, and the date of the
// start in every header.
void expectHeaderTellsLengthAndDate(const QString& path, int64_t startedBefore, int64_t endedAfter) {
  SCOPED_TRACE(path.toStdString());
  const auto movie = mp4::readMovie(path);
  ASSERT_TRUE(movie);
  ASSERT_GT(movie->timescale, 0u);
  const double seconds = double(movie->duration) / movie->timescale;
  const double frame = 1.0 / 30;
  // The movie lasts as long as its longer stream, so the later of the two ends is the one to
  // compare.
  const double samplesEnd = std::max(mediatest::probeSamplesEnd(path, "v:0"), mediatest::probeSamplesEnd(path, "a:0"));
  EXPECT_NEAR(seconds, samplesEnd, frame);
  ASSERT_TRUE(movie->fragmentDuration);
  EXPECT_EQ(*movie->fragmentDuration, movie->duration);
  // MP4 dates count from 1904 and the caller's from 1970, hence the offset. The exact second of
  // the start is not known, so the date only has to lie between the two readings.
  EXPECT_GE(movie->created, uint64_t(startedBefore + mp4::kEpochOffset));
  EXPECT_LE(movie->created, uint64_t(endedAfter + mp4::kEpochOffset));
  EXPECT_EQ(movie->modified, movie->created);
  ASSERT_EQ(movie->tracks.size(), 2u);
  const char* streams[] = {"v:0", "a:0"};
  for (size_t i = 0; i < 2; ++i) {
    const auto& t = movie->tracks[i];
    SCOPED_TRACE(streams[i]);
    const double end = mediatest::probeSamplesEnd(path, streams[i]);
    ASSERT_GT(t.mediaTimescale, 0u);
    // A track states its length twice in different units: in its own media timescale and in the
    // movie's. Both have to give the same seconds.
    EXPECT_NEAR(double(t.mediaDuration) / t.mediaTimescale, end, frame);
    EXPECT_NEAR(double(t.duration) / movie->timescale, end, frame);
    for (uint64_t time : {t.created, t.modified, t.mediaCreated, t.mediaModified}) EXPECT_EQ(time, movie->created);
  }
}

}  // namespace

// Ninety pictures at 30 a second make three seconds, cut into three fragments of 30 pictures.
TEST(Muxer, FragmentedMp4RoundTrip) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kayıt.mp4");
  VideoEncoderConfig vc;
  vc.width = 160;
  vc.height = 120;
  vc.kbps = 300;
  vc.maxKbps = 450;
  vc.bufferKbits = 450;
  vc.keyframeInterval = 30;
  vc.globalHeader = true;
  auto video = VideoEncoder::create(vc);
  ASSERT_TRUE(video);
  auto audio = AudioEncoder::create({});
  ASSERT_TRUE(audio);

  // Read before the muxer exists, and again after finish(), so that the two readings enclose
  // whatever second the header records.
  const int64_t before = QDateTime::currentSecsSinceEpoch();
  auto muxer = Muxer::create(path, {QStringLiteral("mp4"), true});
  ASSERT_TRUE(muxer) << muxer.failure().detail.toStdString();
  MuxerVideoTrack vt;
  vt.width = 160;
  vt.height = 120;
  vt.fps = 30;
  vt.extradata = (*video)->extradata();
  vt.colors = vc.colors;
  const int v = (*muxer)->addVideoTrack(vt);
  MuxerAudioTrack at;
  at.extradata = (*audio)->extradata();
  at.initialPadding = (*audio)->initialPadding();
  const int a = (*muxer)->addAudioTrack(at);
  ASSERT_GE(v, 0);
  ASSERT_GE(a, 0);
  ASSERT_TRUE((*muxer)->start());

  // Room for 1024 samples of two values each; the same block is encoded again and again.
  std::vector<float> silence(2048, 0.0f);
  int64_t samples = 0;
  for (int i = 0; i < 90; ++i) {
    std::vector<EncodedPacket> packets;
    // Times step by 3000, a thirtieth of a second at 90000 units a second. A keyframe is forced at
    // pictures 0, 30 and 60.
    ASSERT_TRUE((*video)->encode(picture(160, 120, i), i * 3000, i % 30 == 0, packets));
    for (auto& p : packets) {
      p.duration = 3000;
      // The open fragment is closed before the keyframe is written, so the keyframe begins the
      // next one. The test looks at i and not at the packet's time, so it counts on the encoder
      // returning picture i's packet from the same call.
      if (i > 0 && i % 30 == 0) {
        ASSERT_TRUE((*muxer)->flushFragment());
      }
      ASSERT_TRUE((*muxer)->write(v, p));
    }
    packets.clear();
    // Sound keeps up with the pictures at 1600 samples each, in blocks of 1024. The blocks
    // therefore vary: picture 0 takes two (2048), picture 1 two more (4096), picture 2 only one
    // (5120, past the 4800 needed).
    while (samples < (i + 1) * 1600) {
      ASSERT_TRUE((*audio)->encode(silence.data(), 1024, samples, packets));
      samples += 1024;
    }
    for (auto& p : packets) ASSERT_TRUE((*muxer)->write(a, p));
  }
  ASSERT_TRUE((*muxer)->finish());
  const int64_t after = QDateTime::currentSecsSinceEpoch();

  // The flushes at pictures 30 and 60 close two fragments and finish() closes the third.
  EXPECT_EQ(mediatest::countBoxes(path, "moof"), 3);
  EXPECT_EQ(mediatest::decodeErrors(path), QString());
  EXPECT_NEAR(mediatest::probeDuration(path), 3.0, 0.1);
  expectHeaderTellsLengthAndDate(path, before, after);
  // The index at the end still finds every fragment, although the header
  // grew after the library had counted its positions.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray all = file.readAll();
  // The file ends with a 16-byte mfro box: size, type, version and flags, then the length of the
  // whole index. The type thus starts 12 bytes from the end and the length fills the last four.
  ASSERT_EQ(all.mid(all.size() - 12, 4), "mfro");
  const qsizetype indexSize = bigEndian::readU32(reinterpret_cast<const uint8_t*>(all.constData()) + all.size() - 4);
  // last() must not be asked for more bytes than there are.
  ASSERT_LE(indexSize, all.size());
  const auto offsets = mp4::fragmentOffsets(QByteArrayView(all).last(indexSize));
  ASSERT_TRUE(offsets);
  EXPECT_EQ(offsets->size(), 6u);  // three fragments of two tracks
  // An offset points at the box's size field; the type follows four bytes on.
  for (uint64_t at : *offsets) EXPECT_EQ(all.mid(qsizetype(at) + 4, 4), "moof") << at;

  auto demuxer = Demuxer::open(path);
  ASSERT_TRUE(demuxer);
  const int vi = (*demuxer)->bestStream(MediaKind::video);
  ASSERT_GE(vi, 0);
  EXPECT_EQ((*demuxer)->streams()[vi].codec, "h264");
  EXPECT_EQ((*demuxer)->streams()[vi].colors.matrix, ColorMatrix::bt709);
  auto decoder = Decoder::create((*demuxer)->streams()[vi]);
  ASSERT_TRUE(decoder);
  int frames = 0;
  DecodedOutput out;
  for (;;) {
    auto next = (*demuxer)->read();
    ASSERT_TRUE(next);
    // A failed read stops the test above; an empty value is the normal end of the file.
    if (!next->has_value()) break;
    if ((*next)->stream != vi) continue;
    ASSERT_TRUE((*decoder)->decode(&(*next)->packet, out));
    frames += static_cast<int>(out.video.size());
    out.clear();  // pictures go back to the decoder's pool
  }
  // A null packet drains the decoder of pictures it still holds back, which belong in the count of
  // 90.
  ASSERT_TRUE((*decoder)->decode(nullptr, out));
  frames += static_cast<int>(out.video.size());
  EXPECT_EQ(frames, 90);
  EXPECT_EQ((*decoder)->errors(), 0);
}

// A header whose rewrite would not read back as its movie is left as it was
// (the muxer then writes it unchanged): a malformed box the rewrite copies as
// it stands, here an empty movie extends header, must not make the file's
// header unreadable.
TEST(Mp4Header, ARewrittenHeaderReadsBackOrIsLeftAlone) {
  // The size field counts its own eight header bytes, so an 8-byte payload gives 16.
  const auto box = [](const char* type, const QByteArray& payload) {
    QByteArray out;
    bigEndian::appendU32(out, uint32_t(8 + payload.size()));
    out.append(type, 4);
    return out + payload;
  };
  // The beginning that mvhd, mdhd and tkhd share. What lies between the dates and the duration
  // differs: a 4-byte timescale in the first two, a track number and four reserved bytes in tkhd.
  const auto times = [](uint32_t between, int betweenBytes) {
    QByteArray p(12, '\0');  // version 0, flags, created, modified
    bigEndian::appendU32(p, between);
    p.append(betweenBytes - 4, '\0');
    bigEndian::appendU32(p, 900);  // duration
    return p + QByteArray(16, '\0');
  };
  const QByteArray track = box("trak", box("tkhd", times(1, 8)) + box("mdia", box("mdhd", times(90000, 4))));
  // The length is given because the literal holds zero bytes, at the first of which the array
  // would otherwise end.
  const QByteArray ftyp = box("ftyp", QByteArray("iso5\0\0\2\0iso6", 12));
  struct Case {
    const char* name;
    // Left empty, no box is written at all, unlike a box with an empty payload, which still has
    // its header. A version 0 payload takes 8 bytes; version 1 has a 64-bit duration and needs 12,
    // so 8 cut it short.
    QByteArray mehd;
    bool rewritten;
  } cases[] = {
      {"no extends header", {}, true},
      {"a whole extends header", box("mehd", QByteArray(8, '\0')), true},
      {"an empty extends header", box("mehd", {}), false},
      {"a wide one cut short", box("mehd", QByteArray("\1\0\0\0\0\0\0\0", 8)), false},
  };
  for (const Case& c : cases) {
    const QByteArray moov = box("moov", box("mvhd", times(1000, 4)) + track + box("mvex", c.mehd + box("trex", QByteArray(24, '\0'))));
    const auto header = mp4::prepareFragmentedHeader(ftyp + moov);
    EXPECT_EQ(header.has_value(), c.rewritten) << c.name;
    if (!header) continue;
    EXPECT_EQ(header->tracks.size(), 1u) << c.name;
    const QByteArray& out = header->bytes;
    ASSERT_EQ(out.mid(ftyp.size() + 4, 4), QByteArray("moov")) << c.name;
    // parseMovie() takes the contents of moov without its header. With the 20-byte ftyp the type
    // is at 24 and the contents start at 28.
    const auto again = mp4::parseMovie(QByteArrayView(out).sliced(ftyp.size() + 8));
    ASSERT_TRUE(again.has_value()) << c.name;
    EXPECT_EQ(again->tracks.size(), 1u) << c.name;
    EXPECT_EQ(again->timescale, 1000u) << c.name;
  }
}

// The kernel lets nobody create directories in /proc, so this fails even for root.
TEST(Muxer, UnwritablePathFailsAtCreation) {
  auto muxer = Muxer::create("/proc/pellavo-yok/x.mp4", {});
  ASSERT_FALSE(muxer);
  EXPECT_FALSE(muxer.failure().message.isEmpty());
  EXPECT_FALSE(muxer.failure().detail.isEmpty());
}

TEST(Muxer, NeverReplacesWhatIsAtThePathUnlessAsked) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("eski.mp4");
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("eski");
  }
  // A link planted at the path must not lead the writer to its target.
  const QString link = dir.filePath("bag.mp4");
  const QString target = dir.filePath("hedef.mp4");
  // The target does not exist, so the link dangles: a check that follows links would report the
  // path as free, and opening it for writing would create the target.
  ASSERT_TRUE(QFile::link(target, link));
  for (const QString& path : {plain, link}) {
    SCOPED_TRACE(path.toStdString());
    auto refused = Muxer::create(path, {QStringLiteral("mp4"), true});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().message, localized("Bu adda bir dosya zaten var."));
  }
  EXPECT_FALSE(QFileInfo::exists(target));
  QFile kept(plain);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("eski"));
  kept.close();

  // The third option asks for replacement.
  auto replacing = Muxer::create(plain, {QStringLiteral("mp4"), false, true});
  ASSERT_TRUE(replacing);
  (*replacing)->abandon();
  EXPECT_EQ(QFileInfo(plain).size(), 0);
}

TEST(Muxer, PathSpellingAProtocolStaysALocalFile) {
  QTemporaryDir dir;
  const QString previous = QDir::currentPath();
  // The name has to be relative, as a directory in front would keep it from looking like a
  // protocol. The working directory belongs to the whole process, so it is restored before the
  // first assertion that could leave the test.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  auto muxer = Muxer::create(QStringLiteral("pipe:1"), {});
  QDir::setCurrent(previous);
  ASSERT_TRUE(muxer);
  (*muxer)->abandon();
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("pipe:1"))).isFile());
}

TEST(Demuxer, RefusesMissingAndNonFileInput) {
  EXPECT_FALSE(Demuxer::open("/nonexistent/a.mp4"));
  // A path that spells another protocol stays a local file name.
  EXPECT_FALSE(Demuxer::open("http://127.0.0.1:9/a.mp4"));
}
