#pragma once
// A private store filled through a loopback stand-in, as the studio's polling
// fills the shared one.

#include "engine/livedata/DataSources.h"
#include "engine/livedata/testing/DataStandIn.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Defaults.h"

#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::testing {

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qobject_cast<StudioStyle*>(QApplication::style())) QApplication::setStyle(new StudioStyle);
    StudioAppearance::shared().setAppearance(Appearance::dark);
    ds->init();
  }
  // Adds a source answering `body` and waits for its values.
  DataSource serve(const QString& key, const QByteArray& body, int status = 200) {
    const QByteArray path = "/" + key.toUtf8() + ".json";
    server.reply(path, {status, body});
    DataSource s{QUuid::createUuid(), key, server.url(path), 60};
    ds->add(s);
    EXPECT_TRUE(pellavo::test::waitUntil([&] { return ds->status().contains(s.id); })) << key.toStdString();
    return s;
  }
  static QString snapshotDir() {
    return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                          : QDir::currentPath();
  }

  QTemporaryDir folder;
  // The settings store the pickers are handed.
  Defaults settings{folder.filePath(QStringLiteral("defaults.json")), {}};
  DataStandIn server;
  std::unique_ptr<DataSources> ds = std::make_unique<DataSources>(folder.filePath(QStringLiteral("datasources.json")));
};

}  // namespace pellavo::testing
