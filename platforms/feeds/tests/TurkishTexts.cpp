// The feed tests check the Turkish source texts: the interface language of
// this test binary is fixed to Turkish before any test runs.

#include "support/Localized.h"

#include <gtest/gtest.h>

namespace {

class TurkishTexts : public ::testing::Environment {
 public:
  void SetUp() override { pellavo::forTesting::setRunningLanguage(QStringLiteral("tr")); }
};

const auto* const kTurkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);

}  // namespace
