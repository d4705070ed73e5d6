#pragma once
// The hub's whisper-tiny in the test cache, fetched once per test process by
// scripts/fetch-test-model.sh; tests skip outside CI when the hub is out of
// reach, and fail in CI.

#include <QString>

namespace pellavo::hubtest {

// The model's folder; empty when it could not be fetched (`why` says why).
QString tinyModel(QString* why);

}  // namespace pellavo::hubtest

#define NEED_TINY_MODEL(folder)                                                                \
  QString why;                                                                                 \
  const QString folder = ::pellavo::hubtest::tinyModel(&why);                                  \
  if (folder.isEmpty()) {                                                                      \
    if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << why.toStdString();      \
    GTEST_SKIP() << "whisper-tiny could not be fetched: " << why.toStdString();                \
  }
