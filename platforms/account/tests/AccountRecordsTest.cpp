/*
 * Checks the account's value types and the platform list directly, with no service and no window:
 * how versions are ordered, which JSON is accepted or refused, and what texts and rules are
 * derived. Names and messages depend on the running language, which is shared by the whole
 * process. A global test environment sets it to Turkish before the first test, and a test that
 * switches it has to switch it back.
 */
#include "platforms/account/AccountRecords.h"
#include "support/Version.h"
#include "platforms/account/OAuth.h"
#include "platforms/account/Platform.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>

using namespace pellavo;

TEST(AccountRecords, VersionComparisons) {
  struct Case {
    const char* a;
    const char* b;
    bool lower;
  };
  // Missing parts count as 0, so 1.2 equals 1.2.0, and parts compare as numbers, so 1.9 is below
  // 1.10. An empty part is skipped: read as 0, "1..2" would be 1.0.2 and lower than 1.2.
  for (const Case& c : {Case{"1.2", "1.2.0", false}, Case{"1.2.0", "1.2", false}, Case{"1.9", "1.10", true},
                        Case{"2", "2.0.1", true}, Case{"1.x.3", "1.0.4", true}, Case{"-1", "0", true},
                        Case{"1..2", "1.2", false}, Case{"0.2.9", "0.2.10", true}, Case{"0.2.10", "0.2.9", false}})
    EXPECT_EQ(isVersionLower(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.lower) << c.a << " " << c.b;

  auto rel = [](const char* v, std::optional<QString> b) { return AccountRelease{QString::fromLatin1(v), b}; };
  // Between equal versions the builds decide only when both are there and are numbers. With "7"
  // against "x" neither side is newer, whichever way round they are asked.
  EXPECT_FALSE(isNewerVersion(rel("1.2", "7"), rel("1.2.0", "x")));
  EXPECT_FALSE(isNewerVersion(rel("1.2.0", "x"), rel("1.2", "7")));
  EXPECT_TRUE(isNewerVersion(rel("2.0", "6"), rel("2.0", "5")));
  EXPECT_FALSE(isNewerVersion(rel("2.0", std::nullopt), rel("2.0", "5")));
  EXPECT_TRUE(isNewerVersion(rel("2.1", std::nullopt), rel("2.0", "5")));
  EXPECT_EQ(rel("1.4.0", "212").label(), QStringLiteral("1.4.0 (212)"));
  EXPECT_EQ(rel("1.4.0", "").label(), QStringLiteral("1.4.0"));
}

// A size is a whole number JSON can hold exactly; anything else is a mistyped
// reply, never a wrapped or undefined conversion.
TEST(AccountRecords, ReleaseSizesMustBeExactWholeNumbers) {
  struct Case {
    const char* bytes;
    std::optional<int64_t> read;  // none: the release is refused
  };
  // 9007199254740992 is 2 to the 53rd, up to which a double holds each whole number.
  // 18446744073709551616 is 2 to the 64th, which would wrap to 0 in 64 bits.
  for (const Case& c : {Case{"48200000", 48200000}, Case{"0", 0}, Case{"9007199254740992", 9007199254740992},
                        Case{"1.5", std::nullopt}, Case{"4.5e118", std::nullopt}, Case{"-1e300", std::nullopt},
                        Case{"18446744073709551616", std::nullopt}}) {
    const QByteArray json = QByteArray("{\"version\":\"1.0\",\"bytes\":") + c.bytes + "}";
    const auto release = AccountRelease::fromJson(QJsonDocument::fromJson(json).object());
    SCOPED_TRACE(c.bytes);
    // Has to stop the test on a mismatch, since the release is read through the result below.
    ASSERT_EQ(release.ok(), c.read.has_value());
    if (c.read) { EXPECT_EQ(release->bytes, c.read); }
  }
}

// A stored token with an expiry past any real date is damaged, not converted.
TEST(AccountRecords, StoredTokensWithImpossibleExpiriesAreRefused) {
  for (const char* expires : {"8.88889e+80", "-1e300", "1e12"}) {
    const QByteArray json = QByteArray("{\"access\":\"a\",\"expires\":") + expires + "}";
    EXPECT_FALSE(OAuthToken::fromJson(QJsonDocument::fromJson(json).object())) << expires;
  }
  const auto kept = OAuthToken::fromJson(QJsonDocument::fromJson(R"({"access":"a","expires":700000000.5})").object());
  ASSERT_TRUE(kept);
  // The half survives both ways, so an expiry is not rounded when it is stored.
  EXPECT_EQ(OAuthToken::fromJson(kept->toJson())->expires, kept->expires);
}

TEST(AccountRecords, UserCodingAndDerivedValues) {
  const QJsonObject full{{"id", "1"}, {"email", "e@x"}, {"name", "çiğdem"}, {"handle", "c"}, {"role", "owner"},
                         {"developer", true}, {"status", "restricted"}};
  auto user = AccountUser::fromJson(full);
  ASSERT_TRUE(user);
  // All the fields are filled in above, so one that toJson() leaves out shows up here.
  EXPECT_EQ(user->toJson(), full);
  EXPECT_TRUE(isReviewer(*user));
  EXPECT_EQ(user->initial(), QStringLiteral("Ç"));
  EXPECT_TRUE(user->isRestricted());
  AccountUser bare{QStringLiteral("2"), QStringLiteral("x@y"), QString(), QStringLiteral("kisa")};
  EXPECT_EQ(bare.displayName(), QStringLiteral("@kisa"));
  // Without a name the initial comes from the email, "x@y", although the display name is taken
  // from the handle.
  EXPECT_EQ(bare.initial(), QStringLiteral("X"));
  // Roles are compared with their case, so "Owner" is not "owner".
  bare.role = QStringLiteral("Owner");
  EXPECT_FALSE(isReviewer(bare));
  EXPECT_FALSE(AccountUser::fromJson(QJsonObject{{"id", "1"}, {"email", "e"}}));
  // An optional field may be absent, but one of the wrong type refuses the whole user.
  EXPECT_FALSE(AccountUser::fromJson(QJsonObject{{"id", "1"}, {"email", "e"}, {"name", "n"}, {"developer", "yes"}}));
}

TEST(AccountRecords, ServiceDatesAndFailureBodies) {
  EXPECT_TRUE(parseServiceDate(QStringLiteral("2026-01-02T03:04:05.678Z")));
  EXPECT_TRUE(parseServiceDate(QStringLiteral("2026-01-02T03:04:05Z")));
  EXPECT_FALSE(parseServiceDate(QStringLiteral("yarın")));
  EXPECT_FALSE(parseServiceDate(QStringLiteral("2026-01-02")));
  auto hello = HelloReply::fromJson(QJsonDocument::fromJson(R"({"account":{"state":"suspended","until":5}})").object());
  EXPECT_FALSE(hello);  // a date that is not text fails the reply
  EXPECT_TRUE(ServiceFailure::fromBody(R"({"error":{"code":"x","message":"y"}})"));
  // Both parts are required; the centre puts its general code and text in place of such a body.
  EXPECT_FALSE(ServiceFailure::fromBody(R"({"error":{"code":"x"}})"));
  EXPECT_FALSE(ServiceFailure::fromBody("null"));
}

TEST(PlatformList, IdentifiersAndRules) {
  for (Platform p : kAllPlatforms) EXPECT_EQ(platformFromString(toString(p)), p);
  for (const char* bad : {"YouTube", " youtube", ""}) EXPECT_FALSE(platformFromString(QString::fromLatin1(bad)));
  EXPECT_EQ(platformFromJson(QJsonValue(QStringLiteral("youtube"))), Platform::youtube);
  EXPECT_FALSE(platformFromJson(QJsonValue(QStringLiteral("YOUTUBE"))));
  EXPECT_EQ(kAllPlatforms.front(), Platform::youtube);
  EXPECT_EQ(kAllPlatforms.back(), Platform::custom);
  const QRegularExpression colour(QStringLiteral("^#[0-9A-F]{6}$"));
  for (Platform p : kAllPlatforms) {
    // The rule runs one way: a platform may allow vertical video without starting in it.
    if (verticalByDefault(p)) { EXPECT_TRUE(allowsVertical(p)); }
    EXPECT_EQ(maxHeight(p) == 2160, p == Platform::youtube || p == Platform::custom);
    // Painters and the sign-in page read the colour as it stands.
    EXPECT_TRUE(colour.match(brandColour(p)).hasMatch()) << toString(p).toStdString();
    // Streaming to YouTube or Twitch needs no lookup; every other address comes from elsewhere.
    EXPECT_EQ(builtInIngest(p).has_value(), p == Platform::youtube || p == Platform::twitch) << toString(p).toStdString();
  }
  EXPECT_EQ(displayName(Platform::custom), QStringLiteral("Özel sunucu"));
  // "Custom server" is translated while brand names such as YouTube stay the same.
  forTesting::setRunningLanguage(QStringLiteral("en"));
  EXPECT_EQ(displayName(Platform::custom), QStringLiteral("Custom server"));
  EXPECT_EQ(displayName(Platform::youtube), QStringLiteral("YouTube"));
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  EXPECT_FALSE(allowsVertical(Platform::twitch));
  EXPECT_TRUE(isKeyOnly(Platform::rumble));
  EXPECT_FALSE(isKeyOnly(Platform::x));
}

namespace {
// The account's texts are checked in the studio's own language.
class TurkishTexts : public ::testing::Environment {
 public:
  void SetUp() override { forTesting::setRunningLanguage(QStringLiteral("tr")); }
};
// The initialiser of this variable registers the environment before main() runs the tests.
// GoogleTest then owns the object and deletes it.
const auto* const turkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);
}  // namespace
