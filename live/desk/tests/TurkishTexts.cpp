#include "support/Localized.h"

#include <gtest/gtest.h>

namespace {
// The tests read the Turkish source texts; a test of English sets it itself.
class TurkishTexts : public ::testing::Environment {
 public:
  void SetUp() override { pellavo::forTesting::setRunningLanguage(QStringLiteral("tr")); }
};
const auto* const kTurkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);
}  // namespace
