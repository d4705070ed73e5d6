// A kit's load tags read back on the viewing computer: the estimate, the
// store's warning and the feature labels.

#include "kits/previews/KitCost.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace pellavo {
namespace {

TEST(KitCostViewer, TheLargestReadableTagSetsTheEstimate) {
  const struct {
    QStringList features;
    std::optional<double> ms;
  } cases[] = {
      {{"load-12", "load-40"}, 8.0},  // 4 references of 2 ms
      {{"tracking", "load-10"}, 2.0},
      {{"load-+15"}, 3.0},
      {{"load--5", "load-1"}, 0.2},
      {{"load-"}, std::nullopt},
      {{"load-12ms", "load-x"}, std::nullopt},
      {{"voice"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(kitFrameMilliseconds(c.features, 2.0), c.ms) << c.features.join(' ').toStdString();
}

TEST(KitCostViewer, WarningsStartAboveFourteenAndSharpenAboveTwentyEight) {
  // Each text is one table entry; the number goes in after the lookup.
  auto light = [](int64_t n) { return localized("Bu bilgisayarda takılabilir: kare başına yaklaşık %lld ms tutar.", n); };
  auto heavy = [](int64_t n) {
    return localized("Bu bilgisayar için ağır: kare başına yaklaşık %lld ms tutar, yayın büyük olasılıkla takılır.", n);
  };
  // With a reference of 1 ms, load-N estimates N / 10 ms.
  const struct {
    const char* tag;
    std::optional<QString> warning;
  } cases[] = {
      {"load-140", std::nullopt},
      {"load-144", light(14)},
      {"load-145", light(15)},  // halves away from zero
      {"load-280", light(28)},
      {"load-284", heavy(28)},
      {"load-9999", heavy(1000)},
      // More digits than any integer: still heavy, with a number in range.
      {"load-99999999999999999999999999", heavy(9'000'000'000'000'000LL)},
  };
  for (const auto& c : cases) EXPECT_EQ(kitCostWarning({c.tag}, 1.0), c.warning) << c.tag;
  EXPECT_EQ(kitCostWarning({"load-"}, 1.0), std::nullopt);
  EXPECT_EQ(kitCostWarning({"load-500"}, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(KitCostViewer, FeatureLabelsComeInTheirOwnOrderAndMatchExactly) {
  EXPECT_EQ(kitFeatureLabels({"voice", "tracking"}), QStringList({localized("Yüz ve el takibi"), localized("Ses efekti")}));
  EXPECT_EQ(kitFeatureLabels({"history", "load-12", "script"}), QStringList({localized("Geçmiş görüntü")}));
  EXPECT_EQ(kitFeatureLabels({"Voice", "Tracking", "HISTORY"}), QStringList());
}

}  // namespace
}  // namespace pellavo
