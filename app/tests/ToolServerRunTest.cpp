// The studio binary as an agent starts it: `pellavo --mcp`, requests on
// standard input, one reply line each on standard output, status 0 at the
// end of input.

#include "test/support/HarnessEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;

TEST(ToolServerRun, AnswersEachRequestLineOnStandardOutput) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcess process;
  process.setProcessEnvironment(test::harnessEnvironment(home.path(), home.path() + "/bench", QString()));
  process.start(PELLAVO_BINARY, QStringList{"--mcp"});
  ASSERT_TRUE(process.waitForStarted());
  process.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
  process.write(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})" "\r\n\n");
  // The last request ends without a line feed: end of input finishes it.
  process.write(R"({"jsonrpc":"2.0","id":"g/1","method":"tools/call","params":{"name":"get_guide","arguments":{"topic":"3d"}}})");
  process.closeWriteChannel();
  if (!process.waitForFinished(120'000)) {
    process.kill();
    process.waitForFinished();
    FAIL() << "the tool server did not end at the end of its input";
  }
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  const QByteArray out = process.readAllStandardOutput();
  const QList<QByteArray> lines = out.split('\n');
  ASSERT_EQ(lines.size(), 3) << out.left(400).constData() << "\n" << process.readAllStandardError().constData();
  EXPECT_TRUE(lines[2].isEmpty());

  const QJsonObject list = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(list["id"].toInt(), 1);
  const QJsonArray tools = list["result"]["tools"].toArray();
  ASSERT_FALSE(tools.isEmpty());
  EXPECT_EQ(tools[0]["name"].toString(), "get_guide");

  const QJsonObject guide = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(guide["id"].toString(), "g/1");
  EXPECT_EQ(guide["result"]["isError"], QJsonValue(false));
  EXPECT_TRUE(guide["result"]["content"][0]["text"].toString().contains("3D")) << lines[1].left(300).constData();
  EXPECT_TRUE(process.readAllStandardError().contains("[mcp] araç: get_guide"));
}
