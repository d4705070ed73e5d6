// The pairing code: its alphabet, the normalisation of typed codes, the
// display form, the pre-shared key it gives and the pairing link.

#include "control/remote/RemoteServer.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSslCipher>

using namespace pellavo;

namespace {

TEST(RemotePairing, NewCodesAreTenLettersOfTheAlphabetEachOftenDrawn) {
  QSet<QString> codes;
  QHash<QChar, int> letters;
  for (int i = 0; i < 400; ++i) {
    const QString code = RemoteServer::makeCode();
    ASSERT_EQ(code.size(), 10);
    for (const QChar c : code) {
      ASSERT_TRUE(RemoteServer::pairingAlphabet.contains(c)) << code.toStdString();
      ++letters[c];
    }
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 400);
  // 4000 draws over 32 letters: each comes about 125 times; a stuck bit would leave half out.
  EXPECT_EQ(letters.size(), 32);
  for (auto it = letters.begin(); it != letters.end(); ++it) EXPECT_GT(it.value(), 60) << QString(it.key()).toStdString();
  EXPECT_EQ(RemoteServer::pairingAlphabet, QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"));
}

TEST(RemotePairing, TypedCodesNormalise) {
  const struct {
    const char* typed;
    const char* normal;
  } cases[] = {
      {"abcde-fghjk", "ABCDEFGHJK"},
      {"ABCDE-FGHJK", "ABCDEFGHJK"},
      {" a b c d e f g h j k ", "ABCDEFGHJK"},
      {"0O1Iio", ""},                        // look-alikes are dropped, not replaced
      {"ABCDEFGHJKLMN", "ABCDEFGHJK"},       // the first ten stay
      {"2345-6789", "23456789"},             // short: still normalised, never a code
      {"straße", "STRASSE"},                 // full upper-case mapping
      {"çğış", ""},                          // letters outside the alphabet go
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RemoteServer::normalizeCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.normal)) << c.typed;
}

TEST(RemotePairing, DisplayFormSplitsOnlyTenLetterCodes) {
  EXPECT_EQ(RemoteServer::displayCode(QStringLiteral("ABCDEFGHJK")), QStringLiteral("ABCDE-FGHJK"));
  EXPECT_EQ(RemoteServer::displayCode(QStringLiteral("ABCDEFGHJ")), QStringLiteral("ABCDEFGHJ"));
  EXPECT_EQ(RemoteServer::displayCode(QStringLiteral("ABCDEFGHJKL")), QStringLiteral("ABCDEFGHJKL"));
  EXPECT_EQ(RemoteServer::normalizeCode(RemoteServer::displayCode(QStringLiteral("ABCDEFGHJK")).toLower()),
            QStringLiteral("ABCDEFGHJK"));
}

TEST(RemotePairing, TheKeyIsTheHmacOfTheLabelWhateverTheCodesTyping) {
  // HMAC-SHA256, key "ABCDEFGHJK", message "pellavo-kumanda-psk", as the phone app computes it.
  const QByteArray expected =
      QByteArray::fromHex("01c4e1c953ba55c9fac3fe74636143d117285b712b5cec923a8f95114ae83987");
  for (const char* typed : {"ABCDEFGHJK", "abcde-fghjk", "ABCDE FGHJK", "abcdefghjk0"})
    EXPECT_EQ(RemoteServer::tlsParameters(QString::fromLatin1(typed)).key, expected) << typed;
  EXPECT_NE(RemoteServer::tlsParameters(QStringLiteral("ABCDEFGHJL")).key, expected);
  EXPECT_EQ(sizeof(RemoteServer::kProtocolLabel) - 1, 19u);

  const auto tls = RemoteServer::tlsParameters(QStringLiteral("ABCDEFGHJK"));
  EXPECT_EQ(tls.identity, QByteArray("pellavo"));
  ASSERT_EQ(tls.ssl.ciphers().size(), 1);
  EXPECT_EQ(tls.ssl.ciphers().front().name(), QStringLiteral("PSK-AES128-GCM-SHA256"));
  EXPECT_EQ(tls.ssl.protocol(), QSsl::TlsV1_2);
  EXPECT_EQ(tls.keepAliveIdleSeconds, 10);
}

TEST(RemotePairing, ThePairingLinkEscapesTheName) {
  EXPECT_EQ(RemoteServer::pairingURL(QStringLiteral("ABCDEFGHJK"), QStringLiteral("Stüdyo Mac")),
            QStringLiteral("pellavo-kumanda://pair?c=ABCDEFGHJK&n=St%C3%BCdyo%20Mac"));
  EXPECT_EQ(RemoteServer::pairingURL(QStringLiteral("ABCDEFGHJK"), QStringLiteral("a&b=c")),
            QStringLiteral("pellavo-kumanda://pair?c=ABCDEFGHJK&n=a%26b%3Dc"));
}

}  // namespace
