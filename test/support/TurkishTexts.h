#pragma once
// Tests that compare user texts in their Turkish source form; this
// environment runs a test binary in Turkish. Register it once per binary:
//   static auto* const turkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);

#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo::testing {

class TurkishTexts : public ::testing::Environment {
 public:
  void SetUp() override { forTesting::setRunningLanguage(QStringLiteral("tr")); }
};

}  // namespace pellavo::testing
