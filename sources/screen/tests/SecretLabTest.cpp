// The lab's fixture screens, and the real recogniser and guard on them.

#include "sources/screen/guard/SecretGuard.h"
#include "sources/screen/lab/SecretLab.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pellavo {
namespace {

TEST(SecretLab, FixturesAreFixedAndCounted) {
  const std::vector<SecretLab::Row> rows = SecretLab::screenRows(42);
  ASSERT_EQ(rows.size(), 55u);
  const std::vector<SecretLab::Row> again = SecretLab::screenRows(42);
  int secrets = 0, plain = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].text, again[i].text);
    if (rows[i].secret) {
      ++secrets;
      EXPECT_TRUE(rows[i].text.contains(*rows[i].secret));
    } else if (rows[i].kind != QStringLiteral("başlık")) {
      ++plain;
    }
  }
  EXPECT_EQ(secrets, 22);
  EXPECT_EQ(plain, 31);
  EXPECT_EQ(rows[0].text.size(), 35);
  EXPECT_EQ(rows[5].text.size(), 33);
  EXPECT_NE(SecretLab::screenRows(43)[6].text, rows[6].text);
}

TEST(SecretLab, CoverageAndReadability) {
  const RectF line(100, 100, 600, 30);
  EXPECT_EQ(SecretLab::coverage(line, {}), 0);
  EXPECT_EQ(SecretLab::coverage(line, {RectF(90, 90, 700, 50)}), 1);
  EXPECT_NEAR(SecretLab::coverage(line, {RectF(100, 90, 300, 50)}), 0.5, 1e-12);
  // Eight characters at even offsets: an 11-character secret is sought at 0 and 2 only.
  EXPECT_TRUE(SecretLab::stillReadable(QStringLiteral("xx2345678y"), QStringLiteral("ab2345678ya")));
  EXPECT_FALSE(SecretLab::stillReadable(QStringLiteral("345678ya"), QStringLiteral("ab2345678ya")));
}

// The recogniser still splits some long tokens where nothing separates them
// (a dash it does not read, a gap at a narrow letter), and the detector then
// sees pieces; this holds the share the guard reaches now, so that it can
// only rise.
TEST(SecretLab, SecretsOfTheDarkPagesAreCovered) {
  if (!SecretScanner::recognizerAvailable()) GTEST_SKIP() << "no text recogniser installed";
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  FrameStore store;
  SecretGuard::Services services;
  services.defaults = &defaults;
  services.store = &store;
  services.recognize = [](const PixelBufferRef& frame, std::optional<RectF> region) {
    return SecretScanner::recognize(frame, region, true);
  };
  SecretGuard guard(std::move(services));
  const auto pool = PixelBufferPool::create(2560, 1600, PixelFormat::bgra);
  const std::vector<SecretLab::Row> rows = SecretLab::screenRows(42);
  int secrets = 0, covered = 0;
  std::string misses;
  for (size_t start : {size_t{0}, size_t{36}}) {
    const std::vector<SecretLab::Row> page(rows.begin() + static_cast<ptrdiff_t>(start),
                                           rows.begin() + static_cast<ptrdiff_t>(std::min(start + 36, rows.size())));
    const std::optional<SecretLab::Screen> screen = SecretLab::render(page, true, pool, 13, 0);
    ASSERT_TRUE(screen);
    SecretGuard::Source source;
    ASSERT_TRUE(guard.process(source, screen->buffer, false));
    std::vector<RectF> masks;
    for (const GuardMask& m : source.masks) masks.push_back(m.rect);
    for (const auto& [rect, kind] : screen->secrets) {
      ++secrets;
      if (SecretLab::coverage(rect, masks) >= 0.9) {
        ++covered;
        continue;
      }
      // What was read there and what the masks were, for the failure message.
      misses += "\n" + kind.toStdString() + " at x " + std::to_string(rect.minX()) + "-" + std::to_string(rect.maxX());
      for (const SecretScanner::Line& l : source.lines)
        if (std::abs(l.box.midY() * 1600 - rect.midY()) < 20) misses += " [" + l.text.toStdString() + "]";
      for (const GuardMask& m : source.masks)
        if (std::abs(m.rect.midY() - rect.midY()) < 20)
          misses += " mask " + m.kind.toStdString() + " " + std::to_string(m.rect.minX()) + "-" +
                    std::to_string(m.rect.maxX());
    }
  }
  EXPECT_EQ(secrets, 22);
  EXPECT_GE(covered, 19) << misses;
}

}  // namespace
}  // namespace pellavo
