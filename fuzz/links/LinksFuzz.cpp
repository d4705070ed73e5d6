// Links from outside: the text a browser hands over as an argument, and the
// message a link process writes to the running studio's socket. Every line is
// also routed as an address (to the null models, logging nowhere).

#include "app/shell/AddressRouter.h"
#include "app/shell/SingleInstance.h"
#include "support/Localized.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  static AccountModel account;
  static ReviewModel review;
  static AddressRouter router(account, review, [] {});
  router.log = [](const QString&) {};

  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const InstanceMessage message = parseInstanceMessage(input);
  router.handleAddresses(message.addresses);
  const QString text = QString::fromUtf8(input);
  (void)parseRawAddress(text);
  router.handleURL(text);
  (void)addressArguments(text.split(QLatin1Char('\n')));
  return 0;
}
