// The decoder of store pictures: the moment sheet's panel, the centred
// square, sizes truncated and never enlarged or below one pixel, and bytes
// that are no picture (or declare one too large to hold).

#include "store/views/media/StoreThumbs.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::test {

namespace {

// Every pixel names its place, so a crop's origin can be read back from its
// first pixel (a lossless PNG keeps it exact).
QImage placed(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
  return picture;
}

QPoint origin(const QImage& crop) {
  const QRgb p = crop.pixel(0, 0);
  return {qRed(p) + 256 * (qBlue(p) / 16), qGreen(p) + 256 * (qBlue(p) % 16)};
}

QByteArray png(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

uint32_t crc32(const QByteArray& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A small PNG whose header claims `side` × `side` pixels.
QByteArray claimingSide(uint32_t side) {
  QByteArray bytes = png(placed(4, 4));
  const qsizetype ihdr = bytes.indexOf("IHDR");
  for (int i = 0; i < 4; ++i) {
    bytes[ihdr + 4 + i] = char((side >> (24 - 8 * i)) & 0xFF);
    bytes[ihdr + 8 + i] = char((side >> (24 - 8 * i)) & 0xFF);
  }
  const uint32_t crc = crc32(bytes.mid(ihdr, 4 + 13));
  for (int i = 0; i < 4; ++i) bytes[ihdr + 17 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
  return bytes;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
  QByteArray out;
  const auto be32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (24 - 8 * i)) & 0xFF);
  };
  be32(uint32_t(data.size()));
  out += type + data;
  be32(crc32(type + data));
  return out;
}

// A whole, valid grey PNG of side × side pixels: one byte per pixel in the
// file, small once compressed.
QByteArray greyPNG(uint32_t side) {
  QByteArray header;
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k) header += char((side >> (24 - 8 * k)) & 0xFF);
  header += QByteArray("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  const QByteArray rows(qsizetype(side) * (side + 1), '\0');  // filter byte 0 and black pixels per row
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows).mid(4)) +
         chunk("IEND", {});
}

}  // namespace

TEST(StoreThumbsDecode, CropsAndSizes) {
  struct Case {
    const char* name;
    QSize source;
    bool moment;
    bool square;
    int largest;
    QSize size;
    std::optional<QPoint> from;  // the crop's origin, where no scaling blurs it
  };
  const Case cases[] = {
      {"moment sheet", {1200, 600}, true, false, 800, {300, 270}, QPoint(900, 0)},
      {"square of a panel", {300, 270}, false, true, 800, {270, 270}, QPoint(15, 0)},
      {"moment sheet kept at its size", {1600, 900}, true, false, 800, {400, 405}, QPoint(1200, 0)},
      {"square of a wide picture", {1200, 800}, false, true, 800, {800, 800}, QPoint(200, 0)},
      {"square reduced", {1200, 800}, false, true, 400, {400, 400}, {}},
      {"both flags", {1200, 600}, true, true, 800, {270, 270}, QPoint(915, 0)},
      {"thin sheet truncated", {4000, 8}, true, false, 800, {800, 2}, {}},
      {"thinner sheet, one pixel high", {4000, 4}, true, false, 800, {800, 1}, {}},
      {"empty moment crop keeps the picture", {3, 1}, true, false, 800, {3, 1}, QPoint(0, 0)},
      {"small square never enlarged", {100, 100}, false, true, 800, {100, 100}, QPoint(0, 0)},
      {"plain picture reduced", {1000, 500}, false, false, 320, {320, 160}, {}},
      {"plain picture never enlarged", {120, 90}, false, false, 800, {120, 90}, QPoint(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QImage> out = StoreThumbs::decode(png(placed(c.source.width(), c.source.height())), c.moment,
                                                          c.square, c.largest);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), c.size);
    if (c.from) {
      EXPECT_EQ(origin(*out), *c.from);
    }
  }
}

TEST(StoreThumbsDecode, BytesThatAreNoPictureGiveNone) {
  QByteArray cut = png(placed(64, 64));
  cut.truncate(cut.size() / 3);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"text", "<html>nicht gefunden</html>"},
      {"cut off", cut},
      // 30000 × 30000 would take gigabytes; the reader's limit refuses it unread.
      {"declares a huge size", claimingSide(30000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool flag : {false, true}) EXPECT_FALSE(StoreThumbs::decode(c.bytes, flag, flag, 800));
  }
}

// Another reader raising the process-wide limit (the go-live cover does, for
// the user's own files) must not open the store's pictures to larger ones.
TEST(StoreThumbsDecode, KeepsItsOwnLimitWhenTheReadersAreRaised) {
  const int before = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1024);
  const QByteArray large = greyPNG(6000);  // 36 MB as grey, 144 MB as the 32-bit pixels it would become
  const QByteArray fits = greyPNG(5000);
  for (const bool flag : {false, true}) {
    EXPECT_FALSE(StoreThumbs::decode(large, flag, flag, 800));
    const std::optional<QImage> small = StoreThumbs::decode(fits, flag, flag, 800);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(800, 800));
  }
  QImageReader::setAllocationLimit(before);
}

TEST(StoreThumbsDecode, ReadsAFileOrNothing) {
  QTemporaryDir dir;
  const QString good = dir.filePath("iyi.png");
  const QString bad = dir.filePath("bozuk.png");
  ASSERT_TRUE(placed(30, 20).save(good, "PNG"));
  QFile broken(bad);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("PNG değil");
  broken.close();
  const std::optional<QImage> read = StoreThumbs::readFile(good);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), QSize(30, 20));
  EXPECT_FALSE(StoreThumbs::readFile(bad));
  EXPECT_FALSE(StoreThumbs::readFile(dir.filePath("yok.png")));
}

}  // namespace pellavo::test
