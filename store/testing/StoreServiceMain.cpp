// store-service: the stand-in of the maker's store service as a program, for
// trying the studio's store side by hand. Each package folder on the command
// line becomes one free listing. It prints its port and reads commands on
// standard input:
//   signin NAME [reviewer]   signs NAME in: prints the address that finishes
//                            the studio's sign-in (start it in the studio first);
//                            the same NAME again is the same account, with its
//                            acquisitions and submissions
//   tamper on|off            serve archives that no longer match their digest
//   terms on|off             whether the accounts accepted the store's terms
//                            (off: uploads are refused with "terms_required")
// Every submission received is printed as "gönderim <id>", the id a review
// link ("pellavo://review/<id>") takes.
//   list                     the listings
//   quit

#include "store/testing/StoreServiceStandIn.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <unistd.h>

#include <utility>

using pellavo::testing::StoreServiceStandIn;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  StoreServiceStandIn service;
  QTextStream out(stdout);
  QTextStream err(stderr);
  const QStringList folders = app.arguments().mid(1);
  out << "port " << service.base().port() << Qt::endl;
  for (const QString& folder : folders) {
    const QString id = service.addPackage(folder);
    if (id.isEmpty()) {
      err << "paket okunamadı: " << folder << Qt::endl;
      continue;
    }
    const QJsonObject item = service.listing(id)->item;
    out << "ürün " << id << " " << item.value("kind").toString() << " " << item.value("title").toString() << Qt::endl;
  }
  out << "adres " << service.base().toString() << Qt::endl;
  service.onSubmission = [&](const QString& listing, const QString& submission) {
    out << "gönderim " << submission << "  (ürün " << listing << ")" << Qt::endl;
  };
  // Commands piped in arrive in one read: every whole line of it is run, not
  // just the first (a buffered stream would keep the rest where no further
  // notice from the descriptor ever reaches it).
  const auto run = [&](const QString& line) {
    const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString word = words.value(0);
    if (word == QLatin1String("signin")) {
      if (words.size() < 2) {
        out << "kullanım: signin AD [reviewer]" << Qt::endl;
        return;
      }
      const bool reviewer = words.value(2) == QLatin1String("reviewer");
      const auto& account = service.signInAccount(words[1], reviewer ? QStringLiteral("reviewer") : QStringLiteral("user"));
      if (service.maker().lastRequest().isEmpty()) out << "stüdyoda önce Giriş Yap'a bas, sonra yeniden dene" << Qt::endl;
      else
        out << "pellavo://auth?request=" << service.maker().lastRequest() << "&code=" << service.maker().issuedCode
            << "  (" << account.userId << ")" << Qt::endl;
    } else if (word == QLatin1String("tamper")) {
      service.tamper = words.value(1) == QLatin1String("on");
      out << "tamper " << (service.tamper ? "on" : "off") << Qt::endl;
    } else if (word == QLatin1String("terms")) {
      service.termsAccepted = words.value(1) != QLatin1String("off");
      out << "terms " << (service.termsAccepted ? "on" : "off") << Qt::endl;
    } else if (word == QLatin1String("list")) {
      for (const QString& id : service.order())
        out << id << " " << service.listing(id)->item.value("title").toString() << Qt::endl;
    } else if (word == QLatin1String("quit")) {
      app.quit();
    } else if (!word.isEmpty()) {
      out << "bilinmeyen komut: " << word << Qt::endl;
    }
  };
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got > 0) pending.append(chunk, got);
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QString line = QString::fromUtf8(pending.left(end));
      pending.remove(0, end + 1);
      run(line);
    }
    if (got == 0) {
      input.setEnabled(false);
      if (!pending.isEmpty()) run(QString::fromUtf8(std::exchange(pending, {})));
      app.quit();
    }
  });
  return app.exec();
}
