// These tests check the Turkish source texts: the interface language of this
// test binary is fixed to Turkish before any test runs, so a test run alone
// reads the same texts as in the whole binary.

#include "test/support/TurkishTexts.h"

[[maybe_unused]] static auto* const kTurkish = ::testing::AddGlobalTestEnvironment(new pellavo::testing::TurkishTexts);
