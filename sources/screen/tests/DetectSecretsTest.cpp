// The detector's rules on hand-made lines. Token values are made up and only
// shaped like the formats they stand for.

#include "sources/screen/tests/ScannerLines.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using SecretScanner::Hit;
using SecretScanner::Line;
using test::monoLine;

constexpr double kCell = 0.005;

std::vector<Hit> scan(const std::vector<Line>& lines, bool strict = false, const QStringList& known = {}) {
  return detectSecrets(lines, strict, known);
}

// Where characters [a, b) of a line at x lie.
double leftOf(double x, int a) { return x + a * kCell; }

struct KindCase {
  const char* line;
  const char* kind;  // "" for no hit
  const char* secret = nullptr;  // the part the hit must cover, when not the whole line
};

// One row per rule and service, with the negatives each rule must leave alone.
const KindCase kKindCases[] = {
    {"sk-proj-Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z", "openai"},
    {"ghp_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123", "github"},
    {"github_pat_11AB3DEF0_Ab3dEf6hIj9kLm2nOp5qRs8t", "github"},
    {"AKIAIOSFODNN7EXAMPLE", "aws"},
    {"AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q", "google"},
    {"xoxb-123456789012-123456789012-Ab3dEf6hIj9kLm2n", "slack"},
    {"rk_live_Ab3dEf6hIj9kLm2nOp5q", "stripe"},
    {"pk_1ive_Ab3dEf6hIj9kLm2nOp5q", "stripe"},
    {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcDEF123_-x", "jwt"},
    {"glpat-Ab3dEf6hIj9kLm2nOp5q", "gitlab"},
    {"hf_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z", "huggingface"},
    {"npm_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123", "npm"},
    {"SG.Ab3dEf6hIj9kLm2nOp5q.Rs8tUv1wXy4zAb3dEf6hIj9k", "sendgrid"},
    {"live_123456789_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy", "twitch"},
    {"123456789:Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z01", "telegram"},
    {"MTAb3dEf6hIj9kLm2nOp5qRs8.Ab3dEf.Gh6hIj9kLm2nOp5qRs8tUv1wXy4z", "discord"},
    {"export DB_PASSWORD=Hunter2Hunter2", "ortam", "Hunter2Hunter2"},
    {"DB_PASSWORD=$OTHER_SECRET", ""},
    {"API_KEY=${API_KEY}", ""},
    {"SECRET_KEY=<your-secret-key>", ""},
    {"db_password=Zq7Lm2Pv", "atama", "Zq7Lm2Pv"},
    {"db_password = changeme123", ""},
    {"db_password: true", ""},
    {"db_password = \"${VALUE}\"", ""},
    {"publicKey: \"Ab3dEf6hIj9kLm2nOp5qRs8tUv\"", ""},
    // A hit runs on to the end of its word, closing quote and all.
    {"signingKey: \"Ab3dEf6hIj9kLm2nOp5qRs8tUv\"", "atama", "Ab3dEf6hIj9kLm2nOp5qRs8tUv\""},
    {"curl -H \"Authorization: Bearer Ab3dEf6hIj9kLm2nOp5q\" https://api.example.com", "yetki",
     "Ab3dEf6hIj9kLm2nOp5q\""},
    {"postgres://admin:Zq7L@db.example.com:5432/app", "adres", "Zq7L"},
    {"mailto:someone:Zq7Lm2Pv@example.com", ""},
    {"https://example.com/hook?token=abcdefghijklmnopqrs", ""},
    {"https://example.com/hook?token=abcdefghijklmnopqrst", "sorgu", "abcdefghijklmnopqrst"},
    {"Authorization: Basic Zq7Lm2PvXc9B", "başlık", "Zq7Lm2PvXc9B"},
    {"let token = try await account.accessToken()", ""},
    {"commit 3f2a9c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a3f", ""},
    {"password = input(\"Password: \")", ""},
    // As text recognition reads them: a space beside ":", "@", "=" or "/".
    {"redis://cache: ztMg4Vq9Lx@10.0.0.5:6379", "adres", "ztMg4Vq9Lx"},
    {"redis://cache : ztMg4Vq9Lx @ cache.internal", "adres", "ztMg4Vq9Lx"},
    {"git clone https: // deploy:ztMg4Vq9Lx@ git.example.com/app.git", "adres", "ztMg4Vq9Lx"},
    {"postgres:/ /admin:Zq7L@db.example.com", "adres", "Zq7L"},
    {"Contact: ada@example.com", ""},
    {"https://example.com/hook?token= abcdefghijklmnopqrst", "sorgu", "abcdefghijklmnopqrst"},
    {"https://example.com/hook? token = abcdefghijklmnopqrst", "sorgu", "abcdefghijklmnopqrst"},
    {"123456789: Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z01", "telegram"},
};

TEST(DetectSecrets, OneRowPerKind) {
  EXPECT_TRUE(scan({}).empty());
  for (const KindCase& c : kKindCases) {
    const QString text = QString::fromUtf8(c.line);
    const std::vector<Hit> hits = scan({monoLine(text, 0.1, 0.5, kCell)});
    if (*c.kind == '\0') {
      EXPECT_TRUE(hits.empty()) << c.line << " gave " << (hits.empty() ? "" : hits[0].kind.toStdString());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u) << c.line;
    EXPECT_EQ(hits[0].kind, QString::fromUtf8(c.kind)) << c.line;
    const QString secret = c.secret ? QString::fromUtf8(c.secret) : text;
    const int at = static_cast<int>(text.indexOf(secret));
    EXPECT_NEAR(hits[0].box.minX(), leftOf(0.1, at), 1e-9) << c.line;
    EXPECT_NEAR(hits[0].box.maxX(), leftOf(0.1, at + static_cast<int>(secret.size())), 1e-9) << c.line;
    EXPECT_NEAR(hits[0].cell, kCell, 1e-12);
  }
}

TEST(DetectSecrets, OpenFlagsFollowTheLineEnds) {
  const QString token = QStringLiteral("ghp_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123");
  const std::vector<Hit> alone = scan({monoLine(token, 0.1, 0.5)});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alone[0].openLeft);
  EXPECT_TRUE(alone[0].openRight);
  const std::vector<Hit> inside = scan({monoLine(QStringLiteral("use ") + token + QStringLiteral(" here"), 0.1, 0.5)});
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_FALSE(inside[0].openLeft);
  EXPECT_FALSE(inside[0].openRight);
}

TEST(DetectSecrets, SplitTokensAreJoinedButWordsAreNot) {
  const QString token = QStringLiteral("ghp_Ab3dEf6hIj9kLm2nOp5q");
  const struct {
    QString tail;
    int covered;  // characters of the line the hit covers
  } cases[] = {
      {QStringLiteral(" Rs8tUv"), static_cast<int>(token.size()) + 7},  // a split-off piece
      {QStringLiteral(" abcdefg"), static_cast<int>(token.size())},      // an ordinary word
      {QStringLiteral(" ab Rs8tUv"), static_cast<int>(token.size()) + 10},  // one short misread piece stepped over
  };
  for (const auto& c : cases) {
    const std::vector<Hit> hits = scan({monoLine(token + c.tail + QStringLiteral(" ok"), 0.1, 0.5)});
    ASSERT_EQ(hits.size(), 1u) << c.tail.toStdString();
    EXPECT_NEAR(hits[0].box.maxX(), leftOf(0.1, c.covered), 1e-9) << c.tail.toStdString();
  }
}

TEST(DetectSecrets, PrivateKeyBlockLineByLine) {
  const QString body = QStringLiteral("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAABlwAAAAdzc2gtcn");
  std::vector<Line> lines{monoLine(QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----"), 0.1, 0.80, kCell, 0.02)};
  for (int i = 0; i < 3; ++i) lines.push_back(monoLine(body, 0.1, 0.77 - i * 0.03, kCell, 0.02));
  lines.push_back(monoLine(QStringLiteral("-----END OPENSSH PRIVATE KEY-----"), 0.1, 0.68, kCell, 0.02));
  const std::vector<Hit> hits = scan(lines);
  ASSERT_EQ(hits.size(), 5u);
  for (const Hit& h : hits) {
    EXPECT_EQ(h.kind, QStringLiteral("özel anahtar"));
    EXPECT_FALSE(h.openLeft || h.openRight);
    EXPECT_EQ(h.cell, 0);
  }
  // A body line of 11 characters is no key line, and the block stays open for the next.
  lines[2] = monoLine(QStringLiteral("b3BlbnNzaC1"), 0.1, 0.74, kCell, 0.02);
  EXPECT_EQ(scan(lines).size(), 4u);
  // An end line read with one letter of its marker wrong still closes the
  // block: the identifier below it is no key line.
  lines[2] = monoLine(body, 0.1, 0.74, kCell, 0.02);
  lines[4] = monoLine(QStringLiteral("-----END OPENSSH PRIVATE KEVY-----"), 0.1, 0.68, kCell, 0.02);
  lines.push_back(monoLine(QStringLiteral("id: 550e8400-e29b-41d4-a716-446655440000"), 0.1, 0.65, kCell, 0.02));
  EXPECT_EQ(scan(lines).size(), 5u);
  // A body line whose letters hold END and a near KEY inside longer runs
  // leaves the block open.
  lines[4] = monoLine(QStringLiteral("AAAENDAAAKEVYAAAAEbm9uZQAAAAAAAAABAAABlwAAAAdzc2gtcnAAAAAEbm9uZQAAAAAAAAA"), 0.1, 0.68,
                      kCell, 0.02);
  lines[5] = monoLine(body, 0.1, 0.65, kCell, 0.02);
  EXPECT_EQ(scan(lines).size(), 6u);
}

TEST(DetectSecrets, ValueBelowOrBesideALabel) {
  const QString value = QStringLiteral("Zq7Lm2Pv9x");
  const struct {
    const char* name;
    Line label;
    Line value;
    bool hit;
  } cases[] = {
      {"below", monoLine(QStringLiteral("Password"), 0.1, 0.50), monoLine(value, 0.1, 0.47), true},
      {"beside", monoLine(QStringLiteral("API key"), 0.1, 0.50), monoLine(value, 0.3, 0.50), true},
      {"far below", monoLine(QStringLiteral("Password"), 0.1, 0.50), monoLine(value, 0.1, 0.40), false},
      {"label ends in a colon", monoLine(QStringLiteral("Password:"), 0.1, 0.50), monoLine(value, 0.1, 0.47), false},
  };
  for (const auto& c : cases) {
    const std::vector<Hit> hits = scan({c.label, c.value});
    if (!c.hit) {
      EXPECT_TRUE(hits.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(hits.size(), 1u) << c.name;
    EXPECT_EQ(hits[0].kind, QStringLiteral("etiket")) << c.name;
    EXPECT_EQ(hits[0].box, c.value.box) << c.name;
    EXPECT_TRUE(hits[0].openLeft && hits[0].openRight) << c.name;
  }
}

TEST(DetectSecrets, SecretWrappedToTheNextLine) {
  const Line first = monoLine(QStringLiteral("TOKEN=Ab3dEf6hIj9kLm2nOp5qRs8t"), 0.1, 0.50);
  const struct {
    QString next;
    bool hit;
  } cases[] = {
      {QStringLiteral("Uv1wXy4z0123 more"), true},
      {QStringLiteral("https://x.example.com"), false},
      {QStringLiteral("short1"), false},  // fewer than 8 characters
  };
  for (const auto& c : cases) {
    const std::vector<Hit> hits = scan({first, monoLine(c.next, 0.1, 0.475)});
    ASSERT_EQ(hits.size(), c.hit ? 2u : 1u) << c.next.toStdString();
    if (!c.hit) continue;
    EXPECT_EQ(hits[1].kind, QStringLiteral("devam"));
    EXPECT_NEAR(hits[1].box.maxX(), leftOf(0.1, 12), 1e-9);
    EXPECT_TRUE(hits[1].openLeft);
    EXPECT_FALSE(hits[1].openRight);
  }
}

TEST(DetectSecrets, RandomStringsOnlyWhenStrict) {
  const Line line = monoLine(QStringLiteral("value: Xy7Qp2Lm9Rt4Vb8Nc3DwKe5Hs1Ju6Ga0Fz"), 0.1, 0.5);
  EXPECT_TRUE(scan({line}, false).empty());
  const std::vector<Hit> hits = scan({line}, true);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].kind, QStringLiteral("rastgele"));
  EXPECT_NEAR(hits[0].box.minX(), leftOf(0.1, 7), 1e-9);
  // A hash misread by the recogniser is still a hash.
  EXPECT_TRUE(scan({monoLine(QStringLiteral("commit 3f2a9cle8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a3T"), 0.1, 0.5)}, true).empty());
}

TEST(DetectSecrets, KnownValuesForgiveConfusions) {
  const QStringList known{SecretScanner::normalize(QStringLiteral("musteri-0l1-4782"))};
  const struct {
    const char* line;
    bool hit;
  } cases[] = {
      {"client musteri-0l1-4782 ok", true},
      {"client MUSTERI-Ol1-4782 ok", true},   // capital O for the zero
      {"client musteri-01l-4782 ok", true},   // l and 1 swapped
      {"client mus.teri:0l1 4782 ok", true},  // dots, colons and spaces inside
      {"client musteri-0l2-4782 ok", false},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.line);
    const std::vector<Hit> hits = scan({monoLine(text, 0.1, 0.5)}, false, known);
    if (!c.hit) {
      EXPECT_TRUE(hits.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(hits.size(), 1u) << c.line;
    EXPECT_EQ(hits[0].kind, QStringLiteral("bilinen"));
    EXPECT_NEAR(hits[0].box.minX(), leftOf(0.1, 7), 1e-9) << c.line;  // from the start of the word
  }
  // An entry of five characters is never searched.
  EXPECT_TRUE(scan({monoLine(QStringLiteral("abcde"), 0.1, 0.5)}, false, {QStringLiteral("abcde")}).empty());
}

TEST(DetectSecrets, MergedHitsKeepTheFirstKind) {
  // The service rule and the environment rule find the same value.
  const std::vector<Hit> hits = scan({monoLine(QStringLiteral("GITHUB_TOKEN=ghp_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123"),
                                               0.1, 0.5)});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].kind, QStringLiteral("github"));
  EXPECT_TRUE(hits[0].openRight);
}

}  // namespace
}  // namespace pellavo
