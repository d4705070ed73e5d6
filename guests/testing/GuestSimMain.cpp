// pellavo-guest-sim PORT ROOM: one simulated guest browser that joins a room
// of the guest service stand-in on 127.0.0.1:PORT, knocks, and once admitted
// offers its connection: a 1 kHz tone as its microphone, a time-coded camera
// and a data channel. It prints what happens; it ends when the host removes
// it or on Ctrl-C.

#include "guests/testing/SimGuestClient.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

using pellavo::testing::SimGuestClient;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream out(stdout);
  bool ok = false;
  const int port = args.value(1).toInt(&ok);
  if (!ok || port <= 0 || port > 65535 || args.value(2).isEmpty()) {
    QTextStream(stderr) << "kullanım: pellavo-guest-sim PORT ODA\n";
    return 2;
  }
  // Guest and studio run on this machine: ICE stays on loopback.
  if (qEnvironmentVariableIsEmpty("PELLAVO_ICE_ADDRESSES")) qputenv("PELLAVO_ICE_ADDRESSES", "127.0.0.1");
  SimGuestClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), args.value(2),
                        QStringLiteral("Simülasyon"), 0);
  out << "kapı çalındı" << Qt::endl;
  QObject::connect(&client, &SimGuestClient::admittedChanged, &app, [&] { out << "içeri alındı" << Qt::endl; });
  QObject::connect(&client, &SimGuestClient::ended, &app, [&] {
    out << "bağlantı bitti" << Qt::endl;
    app.quit();
  });
  QTimer report;
  QObject::connect(&report, &QTimer::timeout, &app, [&] {
    if (const auto* guest = client.guest())
      out << (guest->iceConnected ? "bağlı" : "bağlanıyor") << ", geri gelen " << guest->returnFrames.load()
          << " kare" << Qt::endl;
  });
  report.start(2000);
  return app.exec();
}
