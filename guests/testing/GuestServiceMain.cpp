// guest-service: the stand-in of the maker's guest service as a program, for
// trying the studio's guest side by hand. It prints its port and reads
// commands on standard input:
//   signin            the address that finishes the studio's sign-in
//   (guests join with: pellavo-guest-sim PORT ROOM)
//   knock NAME        a guest knocks at every connected room
//   gone ID           the guest leaves for good
//   rooms             the rooms and which are connected
//   quit
// One room, "oda-0", exists from the start; the studio makes more itself.

#include "guests/testing/GuestServiceStandIn.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

using pellavo::testing::GuestServiceStandIn;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  GuestServiceStandIn service;
  // One room is there from the start, for a studio started with "-guests.room oda-0".
  service.rooms.append(QJsonObject{{"id", "oda-0"},
                                   {"code", "kod0"},
                                   {"url", "https://pellavo.example/k/kod0"},
                                   {"title", "Konuk odası"},
                                   {"host", "Pellavo"}});
  // Guests joining with pellavo-guest-sim run on this machine: their studio
  // asks a STUN server on loopback, never one outside.
  service.welcomeMessage.insert("ice", QJsonArray{QJsonObject{{"urls", "stun:127.0.0.1:3478"}}});
  QTextStream out(stdout);
  out << "port " << service.base().port() << Qt::endl;
  out << "oda oda-0" << Qt::endl;
  out << "adres " << service.base().toString() << Qt::endl;
  QObject::connect(&service, &GuestServiceStandIn::roomConnected, &app, [&out](const QString& room) {
    out << "oda bağlandı " << room << Qt::endl;
  });
  QObject::connect(&service, &GuestServiceStandIn::messageReceived, &app,
                   [&out](const QString& room, const QJsonObject& message) {
                     out << room << " <- " << QJsonDocument(message).toJson(QJsonDocument::Compact) << Qt::endl;
                   });
  int guests = 0;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QTextStream in(stdin);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    QString line;
    if (!in.readLineInto(&line)) {
      app.quit();
      return;
    }
    line = line.trimmed();
    const QString word = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (word == QLatin1String("signin")) {
      out << "pellavo://auth?request=" << service.maker().lastRequest() << "&code=" << service.maker().issuedCode
          << Qt::endl;
    } else if (word == QLatin1String("knock")) {
      const QString id = QStringLiteral("g%1").arg(++guests);
      const QStringList rooms = service.connectedRooms();
      for (const QString& room : rooms) service.knock(room, id, rest);
      out << (rooms.isEmpty() ? "bağlı oda yok" : "kapı çalındı " + id) << Qt::endl;
    } else if (word == QLatin1String("gone")) {
      for (const QString& room : service.connectedRooms())
        service.send(room, {{"t", "gone"}, {"from", rest}, {"final", true}});
    } else if (word == QLatin1String("rooms")) {
      for (const QJsonObject& room : service.rooms)
        out << room.value("id").toString() << " " << room.value("title").toString()
            << (service.connectedRooms().contains(room.value("id").toString()) ? " (bağlı)" : "") << Qt::endl;
    } else if (word == QLatin1String("quit")) {
      app.quit();
    } else if (!word.isEmpty()) {
      out << "bilinmeyen komut: " << word << Qt::endl;
    }
  });
  return app.exec();
}
