#pragma once
// The compiled patterns of the detector, built once and shared read-only.

#include <unicode/regex.h>

#include <QString>

#include <memory>
#include <vector>

namespace pellavo::scanner {

struct KindPattern {
  QString kind;
  std::unique_ptr<icu::RegexPattern> pattern;
};

struct Patterns {
  std::vector<KindPattern> services;  // the documented token formats, in order
  std::unique_ptr<icu::RegexPattern> env;
  std::unique_ptr<icu::RegexPattern> assignment;
  std::unique_ptr<icu::RegexPattern> key;
  std::unique_ptr<icu::RegexPattern> bearer;
  std::unique_ptr<icu::RegexPattern> urlCredential;
  std::unique_ptr<icu::RegexPattern> urlCredentialSpaced;  // after a scheme, as recognition spaces it
  std::unique_ptr<icu::RegexPattern> query;
  std::unique_ptr<icu::RegexPattern> header;
  std::unique_ptr<icu::RegexPattern> label;
  std::unique_ptr<icu::RegexPattern> random;
};

const Patterns& patterns();

}  // namespace pellavo::scanner
