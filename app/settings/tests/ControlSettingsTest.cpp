// The control API pane: its texts and buttons from the server's and the
// Stream Deck link's state, and the pane itself on a real server on loopback.

#include "app/settings/ControlSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "control/api/ControlServer.h"
#include "control/remote/tests/RemoteServerFixture.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

using Kind = StreamDeckLink::Phase::Kind;

TEST(ControlSettingsRules, StatusAndDetail) {
  const QString waiting = localized("Bir araç adresi ve anahtarı girince burada görünür.");
  const struct {
    ControlStatus status;
    const char* title;
    QString detail;
  } cases[] = {
      {{std::nullopt, false, {}}, "Başlatılıyor…", waiting},
      {{std::nullopt, true, {}}, "Hazır, bağlı araç yok", waiting},
      {{QStringLiteral("Adres kullanımda"), true, {QStringLiteral("Stream Deck")}}, "Dinlenemiyor",
       QStringLiteral("Adres kullanımda")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(controlStatusText(c.status), localized(c.title));
    EXPECT_EQ(controlDetailText(c.status), c.detail);
  }
  const ControlStatus one{std::nullopt, true, {QStringLiteral("Stream Deck")}};
  EXPECT_TRUE(controlStatusText(one).contains(QLatin1Char('1')));
  EXPECT_EQ(controlDetailText(one), QStringLiteral("Stream Deck"));
  const QLocale turkish(QStringLiteral("tr_TR"));
  EXPECT_EQ(joinedList({QStringLiteral("Stream Deck"), QStringLiteral("Betik")}, turkish), QStringLiteral("Stream Deck ve Betik"));
  EXPECT_EQ(joinedList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, turkish), QStringLiteral("A, B ve C"));
}

TEST(ControlSettingsRules, StreamDeckDetailAndButton) {
  const StreamDeckLink::Phase idle, installing{Kind::installing, {}}, connecting{Kind::connecting, {}};
  const StreamDeckLink::Phase failed{Kind::failed, QStringLiteral("Stream Deck'te kurulum onaylanmadı.")};
  const auto v = [](const char* text) { return std::optional<QString>(QString::fromLatin1(text)); };
  const char* kNoApp = "Stream Deck bağlantılarını açan bir uygulama bu bilgisayarda yok. Elgato'nun kendi uygulaması Linux için yayımlanmıyor.";
  const struct {
    StreamDeckState state;
    const char* detail;
    const char* button;
  } cases[] = {
      // No application opens Stream Deck links: a download only where a page for this system is set.
      {{false, idle, std::nullopt, false}, kNoApp, "none"},
      {{false, idle, std::nullopt, false, true}, kNoApp, "download"},
      {{false, failed, v("0.1.1.0"), true}, kNoApp, "none"},
      {{true, installing, std::nullopt, false}, "Stream Deck'te kurulumu onayla.", "progress"},
      {{true, connecting, v("0.1.1.0"), false}, "Bağlanıyor…", "progress"},
      {{true, failed, v("0.1.1.0"), true}, "Stream Deck'te kurulum onaylanmadı.", "none"},
      {{true, failed, std::nullopt, false}, "Stream Deck'te kurulum onaylanmadı.", "add"},
      {{true, idle, v("0.1.1.0"), true}, "Bağlı. Tuşlar Stream Deck'te Pellavo başlığı altında.", "none"},
      {{true, idle, std::nullopt, true}, "Bağlı. Tuşlar Stream Deck'te Pellavo başlığı altında.", "add"},
      {{true, idle, v("0.1.0.9"), false}, "Eklentinin yeni sürümü var.", "update"},
      {{true, idle, v("0.1.1"), false}, "Eklenti kurulu ama bağlı değil.", "reconnect"},
      {{true, idle, v("0.2"), false}, "Eklenti kurulu ama bağlı değil.", "reconnect"},
      {{true, idle, std::nullopt, false}, "Sahne, an, ses ve yayın tuşları Stream Deck'e gelir.", "add"},
  };
  for (const auto& c : cases) {
    // Fixed texts go through the app language; the failure's own text is shown as it is.
    const QString expected = c.state.appInstalled && c.state.phase.kind == Kind::failed ? QString::fromUtf8(c.detail) : localized(c.detail);
    EXPECT_EQ(streamDeckDetail(c.state), expected) << c.button;
    EXPECT_EQ(streamDeckButton(c.state), QLatin1String(c.button)) << c.detail;
  }
}

// A local tool: a WebSocket client that says hello with the key.
class Tool {
 public:
  Tool(uint16_t port, const QString& token, const QString& name) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
      welcomed = welcomed || text.contains(QLatin1String("\"welcome\""));
    });
    QObject::connect(&socket, &QWebSocket::connected, [this, token, name] {
      socket.sendTextMessage(QStringLiteral(R"({"op":"hello","token":"%1","name":"%2","id":1})").arg(token, name));
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
  }
  QWebSocket socket;
  bool welcomed = false;
};

class ControlSettingsTest : public RemoteServerTest {
 protected:
  ControlSettingsTest() {
    control = std::make_unique<ControlServer>(*server, *defaults);
    control->anyFreePort = true;
    control->sw = fake.sw;
    link = std::make_unique<StreamDeckLink>(*control, *defaults);
    link->labApp = true;
    link->labPlugin = QStringLiteral("0.1.1.0");
    link->open = [](const QUrl&) {};
  }
  ~ControlSettingsTest() override {
    link.reset();
    control.reset();
  }

  QPushButton* button(QWidget& root, const QString& text, int index = 0) {
    int seen = 0;
    for (auto* b : root.findChildren<QPushButton*>())
      if (b->text() == text && !b->isHidden() && seen++ == index) return b;
    return nullptr;
  }
  // Another program holding a port, named as the control port: kept from
  // its listen on, so nothing else can take it in between.
  void takenBySquatter(QTcpServer& squatter) {
    ASSERT_TRUE(squatter.listen(QHostAddress(QHostAddress::LocalHost)));
    control->anyFreePort = false;
    ASSERT_TRUE(control->setPort(squatter.serverPort()));
  }
  std::unique_ptr<ControlServer> control;
  std::unique_ptr<StreamDeckLink> link;
};

TEST_F(ControlSettingsTest, CopiesTheAddressAndTheKeyEachShowingCopiedForItsOwnTime) {
  control->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return control->listening(); }));
  ControlSettings pane(*control, *link);
  pane.show();
  pane.copy(QStringLiteral("address"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ws://127.0.0.1:%1").arg(control->port()));
  pane.copy(QStringLiteral("token"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), control->token());
  EXPECT_EQ(pane.copied(), QStringLiteral("token"));
  QApplication::processEvents();
  // The key is never on screen: no label carries it.
  for (auto* l : pane.findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains(control->token()));
  EXPECT_TRUE(button(pane, localized("Kopyalandı")));
  ASSERT_TRUE(waitUntil([&] { return !pane.copied(); }));
  QApplication::processEvents();
  EXPECT_FALSE(button(pane, localized("Kopyalandı")));
}

TEST_F(ControlSettingsTest, APortTakenByAnotherProgramIsLeftForOneTypedInThePane) {
  QTcpServer squatter;
  ASSERT_NO_FATAL_FAILURE(takenBySquatter(squatter));
  const uint16_t taken = squatter.serverPort();
  control->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return control->error().has_value(); }));
  ControlSettings pane(*control, *link);
  pane.show();
  // The typed port must be named before the server listens there: it is held
  // until just before it is typed.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost)));
  const uint16_t other = probe.serverPort();
  const auto type = [&](const QString& text) {
    auto* field = pane.findChild<SettingsField*>(QStringLiteral("controlPort"));
    ASSERT_NE(field, nullptr);
    field->setText(text);
    emit field->edit()->returnPressed();
    QApplication::processEvents();
  };
  // Refused values leave the port and the field as they were.
  for (const char* refused : {"80", "70000", "kapı"}) {
    type(QString::fromLatin1(refused));
    EXPECT_EQ(control->port(), taken) << refused;
    auto* field = pane.findChild<SettingsField*>(QStringLiteral("controlPort"));
    EXPECT_EQ(field ? field->text() : QString(), QString::number(taken));
  }
  probe.close();
  type(QString::number(other));
  ASSERT_TRUE(waitUntil([&] { return control->listening(); }));
  EXPECT_FALSE(control->error());
  EXPECT_EQ(control->port(), other);
  EXPECT_EQ(defaults->integer(QStringLiteral("control.port")), int64_t(other));
  Tool tool(other, control->token(), QStringLiteral("Betik"));
  EXPECT_TRUE(waitUntil([&] { return tool.welcomed; }));
}

TEST_F(ControlSettingsTest, WritesThePaneOffListeningFailingAndWithTwoTools) {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  const auto write = [&](const QString& name) {
    for (Appearance a : {Appearance::dark, Appearance::light}) {
      StudioAppearance::shared().setAppearance(a);
      QWidget frame;
      frame.setAutoFillBackground(true);
      frame.setPalette(qtPalette(a));
      auto* layout = new QVBoxLayout(&frame);
      layout->setContentsMargins(22, 22, 22, 22);
      layout->addWidget(new ControlSettings(*control, *link));
      frame.resize(704, 560);
      frame.show();
      QApplication::processEvents();
      const auto written = gfx::writeWidgetPng(
          &frame, dir + QStringLiteral("/kumanda-api-%1-%2.png").arg(name, a == Appearance::dark ? QStringLiteral("koyu")
                                                                                              : QStringLiteral("acik")));
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
    }
    StudioAppearance::shared().setAppearance(Appearance::dark);
  };
  write(QStringLiteral("kapali"));
  {
    // Another program holds the port: the listener fails and says why.
    QTcpServer squatter;
    ASSERT_NO_FATAL_FAILURE(takenBySquatter(squatter));
    control->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return control->error().has_value(); }));
    write(QStringLiteral("hata"));
    control->setEnabled(false);
  }
  control->anyFreePort = true;
  control->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return control->listening(); }));
  write(QStringLiteral("dinliyor"));
  Tool deck(control->port(), control->token(), QStringLiteral("Stream Deck"));
  Tool script(control->port(), control->token(), QStringLiteral("Işık Betiği"));
  ASSERT_TRUE(waitUntil([&] { return control->clients().size() == 2; }));
  write(QStringLiteral("iki-arac"));
}

}  // namespace
}  // namespace pellavo::test
