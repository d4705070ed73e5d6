/*
 * Feeds pellavo addresses through the three steps that bring them into the program and compares
 * the outcome with tables of cases. addressArguments picks addresses out of a command line,
 * parseInstanceMessage reads them from the bytes of a socket message, and AddressRouter hands them
 * to the account model, the review model or the activation callback.
 */
#include "app/shell/AddressRouter.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/tests/Fakes.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(Addresses, RoutingFollowsTheExactSchemeAndHost) {
  struct Case {
    QStringList texts;
    QStringList log;
    QStringList auth;
    QStringList review;
    int activations;
  };
  const QString id = QStringLiteral("0F0E0D0C-0B0A-4909-8807-060504030201");
  const Case cases[] = {
      {{"pellavo://auth?request=r1&code=c1"}, {"[adres] pellavo://auth"}, {"pellavo://auth?request=r1&code=c1"}, {}, 0},
      {{"pellavo://review/" + id}, {"[adres] pellavo://review"}, {}, {"pellavo://review/" + id}, 0},
      {{"pellavo:"}, {"[adres] pellavo://"}, {}, {}, 1},
      {{"pellavo://"}, {"[adres] pellavo://"}, {}, {}, 1},
      {{"PELLAVO://auth?code=c"}, {}, {}, {}, 0},  // the scheme does not match
      {{"pellavo://Auth?code=c"}, {"[adres] pellavo://Auth"}, {}, {}, 1},  // nor does the host
      {{"pellavo://elsewhere/x"}, {"[adres] pellavo://elsewhere"}, {}, {}, 1},
      {{"pellavo://user@auth:99/x"}, {"[adres] pellavo://auth"}, {"pellavo://user@auth:99/x"}, {}, 0},
      {{"https://auth/x", "not an address", "", ":auth"}, {}, {}, {}, 0},
      {{"pellavo://review/" + id, "pellavo://auth?code=c"},
       {"[adres] pellavo://review", "[adres] pellavo://auth"}, {"pellavo://auth?code=c"}, {"pellavo://review/" + id}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.join(' ').toStdString());
    pellavo::test::Journal journal;
    pellavo::test::FakeAccount account;
    pellavo::test::FakeReview review(journal);
    int activations = 0;
    QStringList log;
    AddressRouter router(account, review, [&] { ++activations; });
    router.log = [&](const QString& line) { log.append(line); };
    router.handleAddresses(c.texts);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(account.urls, c.auth);
    EXPECT_EQ(review.urls, c.review);
    EXPECT_EQ(activations, c.activations);
  }
}

TEST(Addresses, ArgumentsThatAreOurAddresses) {
  // The value after "-app.language" has our scheme but belongs to that option, so it must not come
  // back as an address.
  const QStringList args = {"-app.language", "pellavo://settingvalue", "pellavo://auth?x", "--flag",
                            "/tmp/file", "https://example.com", "pellavo://review/1"};
  EXPECT_EQ(addressArguments(args), (QStringList{"pellavo://auth?x", "pellavo://review/1"}));
}

TEST(Addresses, SocketMessageCountsOnlyWholeLinesUpToEnd) {
  struct Case {
    QByteArray bytes;
    bool complete;
    bool activate;
    QStringList addresses;
  };
  const Case cases[] = {
      {"pellavo://a\npellavo://b\nend\n", true, false, {"pellavo://a", "pellavo://b"}},
      {"activate\nend\n", true, true, {}},
      {"pellavo://a\nend", false, false, {}},  // "end" still without its line feed
      {"pellavo://a\n", false, false, {}},
      {"pellavo://x/end\nend\nlater\n", true, false, {"pellavo://x/end"}},
      {"", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    const InstanceMessage m = parseInstanceMessage(c.bytes);
    EXPECT_EQ(m.complete, c.complete);
    EXPECT_EQ(m.activate, c.activate);
    EXPECT_EQ(m.addresses, c.addresses);
  }
}
