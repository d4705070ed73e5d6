// Files put into a draft's assets: a table of cases per operation, over real
// files (videos made with the ffmpeg tool, sounds and pictures written here).

#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/library/tests/Printers.h"
#include "kits/looks/KitLookCube.h"
#include "kits/shader/KitShader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

#include <libheif/heif.h>

namespace pellavo {

namespace {

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 48 kHz stereo 16-bit silence.
QByteArray wave(double seconds) {
  // A frame is two channels of 16 bits, so 4 bytes: 1.5 s gives 72000 frames and 288000 bytes of
  // data. A fraction of a frame is cut off.
  const auto frames = static_cast<uint32_t>(seconds * 48000);
  const uint32_t data = frames * 4;
  QByteArray out;
  // Appends the number's bytes in the machine's own order, which has to be little-endian for the
  // RIFF format.
  auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  out += "RIFF";
  // RIFF counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk with its
  // header and 8 for the data chunk's header make 36, plus the samples.
  put32(36 + data);
  out += "WAVEfmt ";
  put32(16);
  // The format chunk's 16 bytes: PCM coding, two channels, frames per second, bytes per second,
  // bytes per frame and bits per sample. They must agree with the frame arithmetic above.
  put16(1);
  put16(2);
  put32(48000);
  put32(48000 * 4);
  put16(4);
  put16(16);
  out += "data";
  put32(data);
  out.append(QByteArray(int(data), '\0'));
  return out;
}

// One grey byte per pixel keeps even the 8193×10 picture far below the 12 MB limit, so the size in
// pixels is what gets it refused.
QByteArray png(int width, int height) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(128);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A HEIC picture encoded with libheif, or empty when no HEVC encoder is installed.
QByteArray heic(int width, int height) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  QByteArray out;
  heif_image* image = nullptr;
  // The chain stops at the first step that fails, leaving the later pointers null. That is why the
  // image and the encoder are tested before they are released, while the context is freed in any
  // case.
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
      heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok) {
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Filled row by row, because libheif may pad a row beyond its width × 3 bytes; the stride
    // gives the real distance between rows.
    for (int y = 0; y < height; ++y) memset(plane + y * stride, 90, size_t(width) * 3);
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok) {
      heif_writer writer{};
      writer.writer_api_version = 1;
      // libheif takes a plain C function here, so the lambda captures nothing and receives the
      // byte array through the user pointer given to heif_context_write.
      writer.write = [](heif_context*, const void* data, size_t size, void* target) {
        static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
      };
      (void)heif_context_write(context, &writer, &out);
    }
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

// Gives a test its own temporary folder holding a draft package with an empty assets folder. The
// folder goes with the fixture, so files made by one test are not seen by another.
class KitAssetsTest : public ::testing::Test {
 protected:
  KitAssetsTest() {
    package = dir.path() + "/local.taslak";
    QDir().mkpath(package + "/assets");
  }
  // The cube and shader checks the tests put in.
  KitLibraryServices checks;

  // A PNG-coded QuickTime video of that size and length, made with ffmpeg.
  QByteArray video(int width, int height, double seconds, int rate = 1) {
    const QString out = dir.path() + QString("/v-%1x%2-%3.mov").arg(width).arg(height).arg(seconds);
    QProcess ffmpeg;
    // The colour source keeps even sizes; odd ones come from scaling its picture.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QString("color=c=gray:s=64x64:r=%1:d=%2").arg(rate).arg(seconds), "-vf",
                            QString("scale=%1:%2").arg(width).arg(height), "-c:v", "png", out});
    EXPECT_TRUE(ffmpeg.waitForFinished(120000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return fileBytes(out);
  }
  // Hidden files are listed too, so a dot file left behind by an operation would show up in the
  // comparison.
  QStringList assets() const { return QDir(package + "/assets").entryList(QDir::Files | QDir::Hidden); }
  void fillAssets(int count) {
    for (int i = 0; i < count; ++i) {
      QFile f(package + QString("/assets/a%1.bin").arg(i));
      // A failed ASSERT only leaves this helper, not the test that called it.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }
  template <class R>
  static QString refusal(const R& result) {
    // Turns success into "ok" and a failure into its message, so one text column in a case table
    // covers both outcomes.
    return result.ok() ? QString("ok") : result.failure().message;
  }

  QTemporaryDir dir;
  QString package;
};

}  // namespace

TEST_F(KitAssetsTest, Videos) {
  // Probe files go to a temporary folder of this test's own: other tests
  // running beside it make files of the same pattern in the shared one.
  QTemporaryDir probes;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(probes.path()));
  // Puts TMPDIR back however the test ends; an empty old value means removing the variable. Being
  // declared after the probe folder, it is destroyed first, so the variable no longer points there
  // when the folder goes.
  struct RestoreTmp {
    QByteArray value;
    ~RestoreTmp() { value.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", value); }
  } restore{oldTmp};
  // The bytes are functions, so a video is encoded only when its case runs. The pixel limit is an
  // area, 1920×3456 = 6635520, which 4096×1620 meets exactly and 4096×1621 exceeds by one row of
  // 4096.
  const struct {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* file;
    QString want;
  } cases[] = {
      {"landscape at the pixel limit", [&] { return video(4096, 1620, 1); }, "wide.mov", "ok"},
      {"portrait", [&] { return video(1080, 1920, 1); }, "tall.mov", "ok"},
      {"tall at the pixel limit", [&] { return video(1920, 3456, 1); }, "tallest.mov", "ok"},
      {"one row over the pixel limit", [&] { return video(4096, 1621, 1); }, "over.mov",
       "the video is 4096×1621; at most 4096 px on a side and 1920×3456 pixels in all (1920×1080 for a scene)"},
      {"too wide", [&] { return video(4097, 100, 1); }, "wider.mov",
       "the video is 4097×100; at most 4096 px on a side and 1920×3456 pixels in all (1920×1080 for a scene)"},
      {"exactly 30 s", [&] { return video(64, 64, 30, 10); }, "thirty.mov", "ok"},
      {"30.9 s", [&] { return video(64, 64, 30.9, 10); }, "long.mov", "the video is 30 s long; at most 30 s (it loops)"},
      {"not a video", [] { return QByteArray("not a video"); }, "junk.mp4", "not a readable video"},
      {"too many bytes", [] { return QByteArray(41'943'041, '\0'); }, "big.mp4", "video is 40 MB; at most 40 MB"},
      {"a sound name", [] { return QByteArray("x"); }, "clip.wav",
       "video name must be letters, digits, . _ - with a video extension (mp4, mov, m4v)"},
  };
  // Sizes in the messages are cut to whole units: 30.9 s is refused as "30 s long", and 41943041
  // bytes, one more than 40 MB, as "40 MB".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(KitLibrary::addVideo(package, c.bytes(), c.file)), c.want);
    // A refused video must leave nothing in the assets. This can be checked per case because no
    // two cases share a file name.
    EXPECT_EQ(QFileInfo::exists(package + "/assets/" + c.file), c.want == "ok");
  }
  const auto wide = KitLibrary::addVideo(package, video(64, 64, 2.5, 10), "clip.mp4");
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(wide->width, 64);
  // At 10 pictures a second one picture lasts 0.1 s, so the tolerance is half a picture.
  EXPECT_NEAR(wide->seconds, 2.5, 0.05);
  // No probe file stays behind in the temporary folder.
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"*-*-*-*-*.mov", "*-*-*-*-*.mp4"}).isEmpty());
}

TEST_F(KitAssetsTest, Sounds) {
  // The 61.2 s sound is about 11.75 million bytes, below the 12 MB limit of 12582912, so its
  // length is what refuses it. The 0.01 s sound has 480 frames and still counts as empty.
  const struct {
    const char* file;
    QByteArray bytes;
    QString want;
  } cases[] = {
      {"beep.wav", wave(1.5), "ok"},
      {"empty.wav", wave(0.01), "the sound is empty"},
      {"long.wav", wave(61.2), "the sound is 61 s long; at most 60 s"},
      {"junk.wav", "RIFF junk", "not a readable sound file"},
      {"big.wav", QByteArray(12'582'913, '\0'), "sound is 12 MB; at most 12 MB"},
      {"beep.ogg", wave(1), "sound name must be letters, digits, . _ - with a sound extension (wav, m4a, mp3, aiff, aif, caf)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(refusal(KitLibrary::addSound(package, c.bytes, c.file)), c.want);
  }
  const auto beep = KitLibrary::addSound(package, wave(1.5), "beep.wav");
  ASSERT_TRUE(beep.ok());
  EXPECT_NEAR(beep->seconds, 1.5, 0.01);
  // One file remains: the refused sounds left nothing behind, and the second "beep.wav" took the
  // place of the first.
  EXPECT_EQ(assets(), QStringList{"beep.wav"});
}

TEST_F(KitAssetsTest, ImagesFontsAndNames) {
  const QString font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const QString nameRule =
      "asset name must be letters, digits, . _ - with an image extension (png, jpg, jpeg, heic, webp, gif, tiff), a video "
      "extension (mp4, mov, m4v) or a sound extension (wav, m4a, mp3, aiff, aif, caf), like \"logo.png\"";
  // Limits are tried on both sides: 8192 and 8193 pixels, names of 64 and 65 characters, and one
  // byte over 12 MB and over 2 MB. "logo..png" consists of allowed characters, but the double dot
  // is refused. Where the DejaVu font is not installed its bytes are empty, and the expected
  // answer changes with it.
  const struct {
    QString file;
    QByteArray bytes;
    QString want;
  } cases[] = {
      {"logo.png", png(8192, 10), "ok"},
      {"wide.png", png(8193, 10), "image is 8193×10; at most 8192 px on a side"},
      {"junk.png", "\x89PNG but not", "not a readable image"},
      {"logo..png", png(4, 4), nameRule},
      {QString(60, 'a') + ".png", png(4, 4), "ok"},  // 64 characters
      {QString(61, 'a') + ".png", png(4, 4), nameRule},
      {"big.png", QByteArray(12'582'913, 'x'), "image is 12 MB; at most 12 MB"},
      {"a.ttf", "plain text, not a font", "not a TrueType or OpenType font this computer can read"},
      {"huge.otf", QByteArray(2'097'153, 'x'), "font is 2048 KB; at most 2 MB"},
      {"real.ttf", fileBytes(font), QFileInfo::exists(font) ? "ok" : "not a TrueType or OpenType font this computer can read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    EXPECT_EQ(refusal(KitLibrary::addImage(package, c.bytes, c.file)), c.want);
  }
  // HEIC through libheif: the whole picture decoded, junk refused.
  if (const QByteArray photo = heic(1280, 720); !photo.isEmpty()) {
    const auto read = KitLibrary::addImage(package, photo, "photo.heic");
    ASSERT_TRUE(read.ok()) << read.failure().message.toStdString();
    EXPECT_EQ(read->width, 1280);
    EXPECT_EQ(read->height, 720);
    // Half a file still begins as a proper HEIC, so recognising its first bytes is not enough to
    // accept it.
    EXPECT_EQ(refusal(KitLibrary::addImage(package, photo.left(photo.size() / 2), "half.heic")), "not a readable image");
  }
  EXPECT_EQ(refusal(KitLibrary::addImage(package, "ftypheic junk", "junk.heic")), "not a readable image");
  const auto logo = KitLibrary::addImage(package, png(300, 200), "logo.png");
  ASSERT_TRUE(logo.ok());
  // The name was already taken by the 8192×10 picture, so the size returned has to be that of the
  // new one.
  EXPECT_EQ(logo->width, 300);
  EXPECT_EQ(logo->height, 200);
}

TEST_F(KitAssetsTest, TheAssetRoomCountsVisibleFilesOnly) {
  fillAssets(40);
  QFile hidden(package + "/assets/.DS_Store");
  ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
  hidden.close();
  // There are 40 visible files and one hidden one now. After "a1.bin" is removed below, 39 visible
  // and one hidden remain, and the new picture fits only if the hidden file is not counted.
  EXPECT_EQ(refusal(KitLibrary::addImage(package, png(4, 4), "new.png")), "a package holds at most 40 assets");
  // The length is given because the first byte is zero; without it the array would end there and
  // be empty.
  const QByteArray buffer("\x00\x01\x02\xff", 4);  // a model's binary buffer, not text
  EXPECT_EQ(refusal(KitLibrary::addModelFile(package, buffer, "a0.bin")), "ok");  // one of the 40, replaced
  EXPECT_EQ(fileBytes(package + "/assets/a0.bin"), buffer);
  QFile::remove(package + "/assets/a1.bin");
  EXPECT_EQ(refusal(KitLibrary::addImage(package, png(4, 4), "new.png")), "ok");
}

TEST_F(KitAssetsTest, ModelAndDataFiles) {
  // Makes 20 bytes, the size of GLB's 12-byte header and one 8-byte chunk header. That is
  // accepted, and the same bytes cut to 19 are refused.
  QByteArray glb("glTF");
  glb.append(QByteArray(16, '\0'));
  // The extension decides which check the bytes get. The same two bytes pass as .bin and fail as
  // .mtl, which must be UTF-8 text; .hdr needs the leading "#?"; and a bare number or string is
  // refused where a JSON object is accepted.
  const struct {
    const char* file;
    QByteArray bytes;
    QString want;
  } cases[] = {
      {"a.glb", glb, "ok"},
      {"short.glb", glb.left(19), "short.glb is not a binary glTF (GLB) file"},
      {"a.hdr", "#?anything", "ok"},
      {"b.hdr", "RADIANCE", "b.hdr is not a Radiance HDR file (#?RADIANCE)"},
      {"a.bin", "\xff\xfe", "ok"},
      {"a.json", R"({"a": 1})", "ok"},
      {"n.json", "42", "n.json is not valid JSON"},
      {"s.gltf", R"("text")", "s.gltf is not valid JSON"},
      {"a.obj", "v 0 0 0", "ok"},
      {"b.mtl", "\xff\xfe", "b.mtl is not UTF-8 text"},
      {"a.exe", "x", "file name must be letters, digits, . _ - with one of: bin, glb, gltf, hdr, heic, jpeg, jpg, json, mtl, obj, otf, png, ttf, webp"},
  };
  QDir(package + "/assets").removeRecursively();  // this operation makes the folder itself
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(refusal(KitLibrary::addModelFile(package, c.bytes, c.file)), c.want);
  }
}

TEST_F(KitAssetsTest, LookupTablesAreStoredAsUtf8) {
  // The library gets its cube reader through this service. The reader yields either an error text,
  // passed on as the failure, or a cube, whose size per side becomes the result.
  checks.parseCube = [](const QString& text) -> Result<int> {
    auto cube = KitLookCube::read(text.toUtf8());
    if (const QString* error = std::get_if<QString>(&cube)) return makeFailure(*error);
    return std::get<KitLookCube>(cube).n;
  };
  QByteArray cube = "TITLE \"S\xfc\x63\x61k\"\nLUT_3D_SIZE 2\n";  // "Sücak" in ISO Latin-1
  // A 3D table of size 2 needs 2 × 2 × 2 = 8 rows.
  for (int i = 0; i < 8; ++i) cube += "0 0 0\n";
  const auto n = KitLibrary::addLUT(checks, package, cube, "warm.cube");
  ASSERT_TRUE(n.ok()) << n.failure().message.toStdString();
  EXPECT_EQ(*n, 2);
  const QByteArray stored = fileBytes(package + "/assets/warm.cube");
  EXPECT_NE(stored, cube);
  // The single byte FC is not valid UTF-8, so the text is taken as Latin-1 and its ü is stored as
  // the two bytes C3 BC.
  EXPECT_TRUE(stored.contains("S\xc3\xbc\x63\x61k"));
  EXPECT_EQ(refusal(KitLibrary::addLUT(checks, package, "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", "flat.cube")),
            "this is a 1D LUT; only 3D LUTs (LUT_3D_SIZE) are read");
  EXPECT_EQ(refusal(KitLibrary::addLUT(checks, package, cube, "warm.lut")),
            "LUT name must be letters, digits, . _ - and end in .cube, like \"film.cube\"");
}

TEST_F(KitAssetsTest, ScriptsAndShaders) {
  // Interaction scripts: the length in characters, then the syntax.
  const QString longest = "//" + QString(299'998, 'x');
  // Two slashes and 299998 letters make exactly 300000 characters, and being one long comment they
  // also pass the syntax check. One letter more gives the 300001 in the message.
  EXPECT_EQ(refusal(KitLibrary::addInteractionScript(package, longest, "poll.js")), "ok");
  EXPECT_EQ(refusal(KitLibrary::addInteractionScript(package, longest + "x", "poll.js")),
            "the script is 300001 characters; at most 300000");
  const auto broken = KitLibrary::addInteractionScript(package, "var a = 1;\nvar b = 2;\nvar = ;\n", "bad.js");
  ASSERT_FALSE(broken.ok());
  // The mistake is on the script's third line, so the reported number must count from the script's
  // own first line.
  EXPECT_TRUE(broken.failure().message.startsWith("line 3:")) << broken.failure().message.toStdString();
  EXPECT_EQ(refusal(KitLibrary::addInteractionScript(package, "", "poll.ts")),
            "script name must be letters, digits, . _ - and end in .js, like \"poll.js\"");

  // A background whose only strand entry stands in a comment compiles as pixels; the file keeps the comment.
  std::optional<bool> askedStrands;
  // Stands in for the shader compiler: it accepts any source and records whether strands were
  // asked for. The optional starts empty, so the comparison with false below also fails if the
  // compiler was never called.
  checks.compileBackground = [&](const QString&, bool strands) -> Result<bool> {
    askedStrands = strands;
    return true;
  };
  const QString commented = "/* KitPoint point(int v, int i, KitMesh k) */\nfloat4 background() {}";
  const auto kind = KitLibrary::addBackgroundShader(checks, package, commented, "aurora.metal");
  ASSERT_TRUE(kind.ok());
  EXPECT_EQ(askedStrands, false);
  EXPECT_FALSE(kind->strands);
  EXPECT_TRUE(kind->reactsToSound);
  EXPECT_EQ(fileBytes(package + "/assets/aurora.metal"), commented.toUtf8());
  (void)KitLibrary::addBackgroundShader(checks, package, "KitPoint  point (int v)", "mesh.metal");
  // The entry is recognised despite the two spaces before its name and the one after it.
  EXPECT_EQ(askedStrands, true);

  // Rewriting a shader file makes its next load read it again.
  const QString path = package + "/assets/wave.metal";
  ASSERT_TRUE(KitLibrary::writeTextAsset(package, "not a shader", "wave.metal").ok());
  (void)KitShader::load(path);
  // Even a text that is no shader counts as loaded after the attempt, so it would not be read
  // again by itself. The next write has to drop that entry.
  EXPECT_TRUE(KitShader::isLoaded(path));
  ASSERT_TRUE(KitLibrary::writeTextAsset(package, "still not", "wave.metal").ok());
  EXPECT_FALSE(KitShader::isLoaded(path));

  // The source is empty as well, yet the answer is about the name, so the name is checked first.
  EXPECT_EQ(refusal(KitLibrary::addLensShader(checks, package, "", "holo.glsl")),
            "shader name must be letters, digits, . _ - and end in .metal, like \"holo.metal\"");
}

}  // namespace pellavo
