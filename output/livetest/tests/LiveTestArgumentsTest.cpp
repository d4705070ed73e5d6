#include "output/livetest/LiveTestArguments.h"

#include <gtest/gtest.h>

#include <QDir>
#include <map>

namespace pellavo {
namespace {

EnvironmentLookup environment(std::map<std::string, QString> values) {
  return [values](const char* name) -> std::optional<QString> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(LiveTestArguments, ChoosesTheRunAndItsPlan) {
  using Plan = std::vector<LiveEncoderSettings>;
  const Plan one720 = {{1280, 720, 30, 2500, 160}};
  const Plan two = {{2560, 1440, 30, 12000, 160}, {1920, 1080, 30, 6000, 160}};
  const Plan busy = {{2560, 1440, 30, 12000, 160}};
  struct Case {
    const char* name;
    QStringList args;
    std::map<std::string, QString> env;
    QStringList servers, keys;
    double seconds;
    Plan plan;
  };
  const std::vector<Case> cases = {
      {"one server, one key", {"--livetest", "rtmp://a/live", "k", "4"}, {}, {"rtmp://a/live"}, {"k"}, 4, one720},
      {"two servers, one key", {"--livetest", "a,b", "k", "4"}, {}, {"a", "b"}, {"k"}, 4, two},
      {"empty items dropped", {"--livetest", "a,,b", "k", "x"}, {}, {"a", "b"}, {"k"}, 10, two},
      {"busy picture", {"--livetest", "a,b,c", "k", "2"}, {{"PELLAVO_LIVETEST_BUSY", ""}}, {"a", "b", "c"}, {"k"}, 2, busy},
      {"keys from the environment", {"x", "--livetest", "a", "-", "3"}, {{kLiveTestKeysVariable, "s1,s2"}}, {"a"}, {"s1", "s2"}, 3, two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = parseLiveTest(c.args, 30, environment(c.env));
    const auto* basic = std::get_if<LiveTestBasic>(&r);
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->servers, c.servers);
    EXPECT_EQ(basic->keys, c.keys);
    EXPECT_EQ(basic->seconds, c.seconds);
    EXPECT_EQ(basic->plan, c.plan);
    EXPECT_FALSE(basic->recording);
  }
}

TEST(LiveTestArguments, PassesOverIncompleteFlagsAndRefusesEmptyLists) {
  const auto none = environment({});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(parseLiveTest({"--livetest", "a", "k"}, 30, none)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(parseLiveTest({}, 30, none)));
  // An incomplete dyn flag falls through to the basic run.
  const auto r = parseLiveTest({"--livetest", "a", "k", "5", "--livetest-dyn", "x"}, 60, none);
  ASSERT_TRUE(std::holds_alternative<LiveTestBasic>(r));
  EXPECT_EQ(std::get<LiveTestBasic>(r).recording, QDir::current().absoluteFilePath("--livetest-dyn"));
  EXPECT_EQ(std::get<LiveTestBasic>(r).plan.front().fps, 60);
  const auto dyn = parseLiveTest({"--livetest", "a", "k", "5", "--livetest-dyn", "a,b,c", "x,y,z"}, 30, none);
  ASSERT_TRUE(std::holds_alternative<LiveTestDynamic>(dyn));
  EXPECT_EQ(std::get<LiveTestDynamic>(dyn).keys, (QStringList{"x", "y", "z"}));
  for (const QStringList& args : {QStringList{"--livetest", ",", "k", "5"}, QStringList{"--livetest", "a", ",", "5"},
                                  QStringList{"--livetest", ",", ",", "5"}, QStringList{"--livetest", "a", "-", "5"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    EXPECT_TRUE(std::holds_alternative<LiveTestUsage>(parseLiveTest(args, 30, none)));
  }
  const auto rec = parseLiveTest({"--livetest", "a", "k", "5", "out/x.mp4"}, 30, none);
  EXPECT_EQ(std::get<LiveTestBasic>(rec).recording, QDir::current().absoluteFilePath("out/x.mp4"));
}

}  // namespace
}  // namespace pellavo
