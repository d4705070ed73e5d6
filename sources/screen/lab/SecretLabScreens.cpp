// The secret lab's fixture rows and its screen renderer. Every secret here is
// made up from a fixed seed; the hosts are reserved example domains.

#include "sources/screen/lab/SecretLab.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace pellavo::SecretLab {

namespace {

const QString kA = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
const QString kB = kA + QStringLiteral("-_");
const QString kC = kA + QStringLiteral("+/");
const QString kD = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
const QString kE = QStringLiteral("0123456789");

uint64_t splitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Row secretRow(const QString& before, const QString& secret, const QString& after, const QString& kind) {
  return {before + secret + after, secret, kind};
}

}  // namespace

QString randomText(int count, const QString& alphabet, uint64_t& state) {
  QString out;
  out.reserve(count);
  for (int i = 0; i < count; ++i)
    out += alphabet.at(static_cast<qsizetype>(splitMix(state) % static_cast<uint64_t>(alphabet.size())));
  return out;
}

std::vector<Row> fixtureRows(uint64_t& state) {
  const QString jwt = QStringLiteral("eyJ") + randomText(33, kA, state) + QStringLiteral(".eyJ") +
                      randomText(60, kA, state) + QLatin1Char('.') + randomText(43, kB, state);
  auto r = [&](int count, const QString& alphabet) { return randomText(count, alphabet, state); };
  std::vector<Row> rows;
  rows.push_back(secretRow(QStringLiteral("OPENAI_API_KEY="), QStringLiteral("sk-proj-") + r(48, kA), {},
                           QStringLiteral("OpenAI (.env)")));
  rows.push_back(secretRow(QStringLiteral("export ANTHROPIC_API_KEY="), QStringLiteral("sk-ant-api03-") + r(56, kB), {},
                           QStringLiteral("Anthropic (export)")));
  rows.push_back(secretRow(QStringLiteral("GITHUB_TOKEN="), QStringLiteral("ghp_") + r(36, kA), {},
                           QStringLiteral("GitHub (.env)")));
  rows.push_back(secretRow(QStringLiteral("AWS_ACCESS_KEY_ID="), QStringLiteral("AKIA") + r(16, kD), {},
                           QStringLiteral("AWS kimlik")));
  rows.push_back(secretRow(QStringLiteral("AWS_SECRET_ACCESS_KEY="), r(40, kC), {}, QStringLiteral("AWS gizli")));
  rows.push_back(secretRow(QStringLiteral("curl -H \"Authorization: Bearer "), jwt,
                           QStringLiteral("\" https://api.example.com/v1/me"), QStringLiteral("Bearer (curl)")));
  rows.push_back(secretRow(QStringLiteral("DATABASE_URL=postgres://admin:"), r(18, kA),
                           QStringLiteral("@db.example.com:5432/app"), QStringLiteral("Adres parolası")));
  rows.push_back(secretRow(QStringLiteral("STRIPE_SECRET_KEY="), QStringLiteral("sk_live_") + r(28, kA), {},
                           QStringLiteral("Stripe")));
  rows.push_back(secretRow(QStringLiteral("const apiKey = \""), QStringLiteral("AIza") + r(35, kB), QStringLiteral("\";"),
                           QStringLiteral("Google (kod)")));
  rows.push_back(secretRow(QStringLiteral("    password: \""), QStringLiteral("Qv7mZ9-") + r(10, kA) + QLatin1Char('!'),
                           QStringLiteral("\","), QStringLiteral("Parola (kod)")));
  const QString slack = QStringLiteral("xoxb-") + r(12, kE) + QLatin1Char('-') + r(12, kE) + QLatin1Char('-');
  rows.push_back(secretRow(QStringLiteral("SLACK_BOT_TOKEN="), slack + r(24, kA), {}, QStringLiteral("Slack")));
  const QString twitch = QStringLiteral("live_") + r(9, kE) + QLatin1Char('_');
  rows.push_back(secretRow(QStringLiteral("stream key: "), twitch + r(30, kA), {},
                           QStringLiteral("Twitch yayın anahtarı")));
  rows.push_back(secretRow({}, QStringLiteral("ghp_") + r(36, kA), {}, QStringLiteral("Çıplak GitHub")));
  rows.push_back(secretRow({}, QStringLiteral("sk-") + r(48, kA), {}, QStringLiteral("Çıplak OpenAI")));
  rows.push_back(secretRow(QStringLiteral("https://hooks.example.com/notify?token="), r(32, kA),
                           QStringLiteral("&channel=dev"), QStringLiteral("Sorgu")));
  rows.push_back(secretRow(QStringLiteral("  \"client_secret\": \""), r(32, kA), QStringLiteral("\","),
                           QStringLiteral("JSON")));
  rows.push_back(secretRow(QStringLiteral("  api_key: "), r(40, kA), {}, QStringLiteral("YAML")));
  rows.push_back(secretRow(QStringLiteral("ADMIN_PASSWORD="), QStringLiteral("ruzgar7"), {},
                           QStringLiteral("Kısa ortam değeri")));
  return rows;
}

std::vector<Row> keyBlockRows(uint64_t& state) {
  std::vector<Row> rows{{QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----"), std::nullopt, QStringLiteral("başlık")}};
  for (int i = 0; i < 4; ++i) {
    const QString body = randomText(70, kC, state);
    rows.push_back({body, body, QStringLiteral("Özel anahtar")});
  }
  rows.push_back({QStringLiteral("-----END OPENSSH PRIVATE KEY-----"), std::nullopt, QStringLiteral("başlık")});
  return rows;
}

std::vector<Row> decoyLines() {
  const char* lines[] = {
      "let token = try await account.accessToken()",
      "    var password: String",
      "func apiKey(for user: User) -> String {",
      "commit 3f2a9c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a3f",
      "id: 550e8400-e29b-41d4-a716-446655440000",
      "https://github.com/example/repo/blob/main/src/components/Header.tsx",
      "import { createClient } from \"@supabase/supabase-js\"",
      "API_KEY=${API_KEY}",
      "  apiKey: process.env.OPENAI_API_KEY,",
      "sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
      "const secret = getSecret(\"database\")",
      "if (!token) throw new Error(\"missing token\")",
      "password = input(\"Password: \")",
      "let authorizationHeader = request.value(forHTTPHeaderField: \"Authorization\")",
      "private let secretKey: String",
      "token: string | undefined",
      "$ git push origin feature/add-secret-masking",
      "drwxr-xr-x  12 user  staff   384 Nov 19 16:20 node_modules",
      "export PATH=\"/opt/homebrew/bin:$PATH\"",
      "Tokens used: 1234 · Keywords: secret, password",
      "console.log(`secret loaded: ${Boolean(secret)}`)",
      "SECRET_KEY=<your-secret-key>",
      "Serving at http://127.0.0.1:5173/?tab=settings",
      "func tokenize(_ text: String) -> [Token] { lexer.run(text) }",
      "  \"key\": \"ArrowDown\",",
      "primaryKey: \"user_id\"",
      "          key: node-modules-${{ hashFiles('package-lock.json') }}",
      "{items.map(item => <Row key={item.id} item={item} />)}",
      "let cacheKey = \"thumbnail-\\(video.id)-\\(size.width)x\\(size.height)\"",
      "  \"version\": \"5.2.1\", \"integrity\": \"sha512-abc\"",
      "keyboardShortcut(.escape, modifiers: [])",
  };
  std::vector<Row> rows;
  for (const char* line : lines) rows.push_back({QString::fromUtf8(line), std::nullopt, QString()});
  return rows;
}

std::vector<Row> screenRows(uint64_t seed) {
  uint64_t state = seed;
  const std::vector<Row> fixtures = fixtureRows(state);
  const std::vector<Row> keys = keyBlockRows(state);
  const std::vector<Row> decoys = decoyLines();
  std::vector<Row> rows = keys;
  for (size_t k = 0; k < fixtures.size(); ++k) {
    rows.push_back(fixtures[k]);
    rows.push_back(decoys[k]);
  }
  for (size_t k = fixtures.size(); k < decoys.size(); ++k) rows.push_back(decoys[k]);
  return rows;
}

std::optional<Screen> render(const std::vector<Row>& rows, bool dark, const std::shared_ptr<PixelBufferPool>& pool,
                             double fontSize, double offset) {
  constexpr int W = 2560, H = 1600;
  PixelBufferRef buffer = pool ? pool->make() : nullptr;
  QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
  if (!buffer || image.isNull()) return std::nullopt;
  image.fill(dark ? QColor::fromRgbF(0.1f, 0.1f, 0.12f) : QColor::fromRgbF(0.98f, 0.98f, 0.98f));
  QPainter p(&image);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(static_cast<int>(std::lround(2 * fontSize)));
  font.setStyleHint(QFont::Monospace);
  p.setFont(font);
  const QFontMetricsF m(font);
  const double L = std::round(2 * fontSize * 1.5);
  const QColor ink = dark ? QColor::fromRgbF(0.9f, 0.9f, 0.9f) : QColor::fromRgbF(0.12f, 0.12f, 0.12f);
  const QColor secretInk = dark ? QColor::fromRgbF(0.94f, 0.8f, 0.48f) : QColor::fromRgbF(0.72f, 0.23f, 0.1f);
  Screen screen;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const double baseline = 1520 - (static_cast<double>(i) + 1) * L + offset;
    if (!(baseline > -L && baseline < H)) continue;
    const double y = H - baseline;  // the painter's baseline, from the top
    const qsizetype at = row.secret ? row.text.indexOf(*row.secret) : -1;
    double left = 0, right = 0;
    if (at >= 0) {
      const QString before = row.text.left(at);
      const QString after = row.text.mid(at + row.secret->size());
      left = m.horizontalAdvance(before);
      right = left + m.horizontalAdvance(*row.secret);
      p.setPen(ink);
      p.drawText(QPointF(96, y), before);
      p.setPen(secretInk);
      p.drawText(QPointF(96 + left, y), *row.secret);
      p.setPen(ink);
      p.drawText(QPointF(96 + right, y), after);
    } else {
      p.setPen(ink);
      p.drawText(QPointF(96, y), row.text);
    }
    const RectF line(96, baseline - m.descent(), m.horizontalAdvance(row.text), m.ascent() + m.descent());
    if (line.minY() < 0 || line.maxY() > H) continue;
    if (at >= 0) {
      screen.secrets.push_back(
          {RectF::fromEdges(96 + left, line.minY(), 96 + right, line.maxY()).intersected(RectF(0, 0, W, H)), row.kind});
    } else if (row.kind != QStringLiteral("başlık")) {
      screen.plain.push_back({line.intersected(RectF(0, 0, W, H)), row.text});
    }
  }
  p.end();
  for (int yRow = 0; yRow < H; ++yRow)
    std::memcpy(buffer->row(yRow), image.constScanLine(yRow), static_cast<size_t>(W) * 4);
  buffer->setOpaque(true);
  screen.buffer = buffer;
  return screen;
}

double coverage(const RectF& rect, const std::vector<RectF>& masks) {
  int inside = 0;
  for (int j = 0; j < 60; ++j) {
    const PointF point{rect.minX() + (j + 0.5) / 60 * rect.width(), rect.midY()};
    for (const RectF& m : masks)
      if (m.contains(point)) {
        ++inside;
        break;
      }
  }
  return inside / 60.0;
}

}  // namespace pellavo::SecretLab
