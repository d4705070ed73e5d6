/*
 * Feeds .cube texts built in memory to the reader and compares either the message or the sampled
 * colours. Most texts share an identity cube, for which sampling must return its input, so
 * expected values need no separate table. A generated cube of the largest size covers long input,
 * and the last test covers the rule for LUT file names.
 */
#include "kits/looks/KitLookCube.h"
#include "kits/validation/AssetNames.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Folds both outcomes into one string, so good and bad texts can share a table.
QString messageOf(const QByteArray& text) {
  const auto result = KitLookCube::read(text);
  if (const auto* m = std::get_if<QString>(&result)) return *m;
  return QStringLiteral("OK");
}

// The eight corners of the unit cube, red fastest: the identity.
const QByteArray kIdentity2 = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

TEST(KitLookCube, ReadsOrNamesTheFirstProblem) {
  struct Case {
    const char* what;
    QByteArray text;
    QString message;
  };
  // Each row of kIdentity2 takes six bytes, newline included. That is why mid(6) drops the first
  // row and cutting six bytes off the end leaves 7 of 8. Sizes 1 and 66 lie just outside the
  // permitted range.
  const Case cases[] = {
      {"plain", "LUT_3D_SIZE 2\n" + kIdentity2, "OK"},
      {"CR LF", QByteArray("TITLE \"x\"\r\nLUT_3D_SIZE 2\r\n" + kIdentity2).replace("\n", "\r\n"), "OK"},
      {"lower-case keyword", "lut_3d_size 2\n" + kIdentity2, "OK"},
      {"rows before the size", kIdentity2 + "LUT_3D_SIZE 2\n", "OK"},
      {"comments, blanks, other keywords", "# made by hand\n\n  LUT_3D_SIZE 2\nLUT_IN_VIDEO_RANGE\n" + kIdentity2, "OK"},
      {"a fourth value", "LUT_3D_SIZE 2\n0 0 0 9\n" + kIdentity2.mid(6), "OK"},
      {"size 1", "LUT_3D_SIZE 1\n", QString::fromUtf8("LUT_3D_SIZE must be 2…65")},
      {"size 66", "LUT_3D_SIZE 66\n", QString::fromUtf8("LUT_3D_SIZE must be 2…65")},
      {"size without number", "LUT_3D_SIZE\n", QString::fromUtf8("LUT_3D_SIZE must be 2…65")},
      {"tab-separated row", "LUT_3D_SIZE 2\n0\t0\t0\n", "a line is not three numbers: \"0\t0\t0\""},
      {"two-number domain", "DOMAIN_MIN 0 0\n", "DOMAIN_MIN needs three numbers"},
      {"four-number domain", "domain_max 1 1 1 1\n", "DOMAIN_MAX needs three numbers"},
      {"max below min", "LUT_3D_SIZE 2\nDOMAIN_MAX 1 1 0\n" + kIdentity2, "DOMAIN_MAX must be greater than DOMAIN_MIN"},
      {"nan first", "LUT_3D_SIZE 2\nnan 0 0\n", "the LUT contains a value that is not a number"},
      {"nan in a plain row", "LUT_3D_SIZE 2\n0 nan 0\n", "the LUT contains a value that is not a number"},
      {"1D LUT", "LUT_1D_SIZE 1024\n0 0 0\n", "this is a 1D LUT; only 3D LUTs (LUT_3D_SIZE) are read"},
      {"no size", kIdentity2, "no LUT_3D_SIZE line: not a 3D .cube file"},
      {"one row short", "LUT_3D_SIZE 2\n" + kIdentity2.left(kIdentity2.size() - 6), "expected 8 rows for LUT_3D_SIZE 2, found 7"},
      {"one row too many", "LUT_3D_SIZE 2\n" + kIdentity2 + "0 0 0\n", QString::fromUtf8("more rows than LUT_3D_SIZE³")},
      {"garbage line", "LUT_3D_SIZE 2\n0.5x 1 1\n",
       "a line is not three numbers: \"0.5x 1 1\""},
      {"long garbage cut at 40", "LUT_3D_SIZE 2\n-" + QByteArray(60, '*') + "\n",
       "a line is not three numbers: \"-" + QString(39, '*') + "\""},
  };
  // The name of the case is printed on a mismatch, as the loop gives no other hint which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(messageOf(c.text), c.message) << c.what;
}

TEST(KitLookCube, SamplesTrilinearlyWithinItsDomain) {
  // std::get throws if the reader returned a message, which fails the test.
  const auto identity = std::get<KitLookCube>(KitLookCube::read("LUT_3D_SIZE 2\n" + kIdentity2));
  for (const LookRGB c : {LookRGB{0, 0, 0}, LookRGB{0.25f, 0.5f, 0.75f}, LookRGB{1, 1, 1}, LookRGB{0.9f, 0.1f, 0.33f}}) {
    const LookRGB s = identity.sample(c);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c[i], 1e-6);
  }
  // Outside the domain the edge holds.
  EXPECT_FLOAT_EQ(identity.sample({2, -1, 0.5f})[0], 1);
  // Red 2 is held at 1 and green −1 at 0.
  EXPECT_FLOAT_EQ(identity.sample({2, -1, 0.5f})[1], 0);

  const auto ranged =
      std::get<KitLookCube>(KitLookCube::read("LUT_3D_INPUT_RANGE 0 1023\nLUT_3D_SIZE 2\n" + kIdentity2));
  // The two numbers of the input range apply to all three channels. Half of 1023 is 511.5, so red
  // samples to 0.5.
  EXPECT_EQ(ranged.hi, (LookRGB{1023, 1023, 1023}));
  EXPECT_NEAR(ranged.sample({511.5f, 0, 1023})[0], 0.5f, 1e-6);
}

TEST(KitLookCube, ReadsALargeGeneratedFile) {
  constexpr int n = 65;
  QByteArray text = "TITLE \"big\"\nLUT_3D_SIZE 65\n";
  // A row takes 27 bytes: three numbers of eight characters, two spaces and a newline. Reserving
  // 28 for each avoids regrowing a text of over 7 MB.
  text.reserve(n * n * n * 28);
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r)
        text += QByteArray::number(r / 64.0, 'f', 6) + ' ' + QByteArray::number(g / 64.0, 'f', 6) + ' ' +
                QByteArray::number(b / 64.0, 'f', 6) + '\n';
  const auto result = KitLookCube::read(text);
  // The message is fetched only when the assertion fails, so std::get is not reached for a cube.
  ASSERT_TRUE(std::holds_alternative<KitLookCube>(result)) << std::get<QString>(result).toStdString();
  const auto& cube = std::get<KitLookCube>(result);
  EXPECT_EQ(cube.n, 65);
  const LookRGB s = cube.sample({0.3f, 0.6f, 0.9f});
  // The tolerance is wider than for the small cube because the file holds only six decimals.
  EXPECT_NEAR(s[0], 0.3f, 1e-5);
  EXPECT_NEAR(s[2], 0.9f, 1e-5);
}

// The extension counts in either case but must come last and follow a name; path parts, double
// dots and a leading dash are refused.
TEST(KitLookCube, LUTFileNames) {
  const std::pair<const char*, bool> cases[] = {{"film.cube", true},     {"Film.CUBE", true},   {"film.cube.png", false},
                                                {"../film.cube", false}, {"film..cube", false}, {".cube", false},
                                                {"-film.cube", false},   {"film", false}};
  for (const auto& [name, ok] : cases) EXPECT_EQ(isLUTFileName(QString::fromLatin1(name)), ok) << name;
}

}  // namespace
}  // namespace pellavo
