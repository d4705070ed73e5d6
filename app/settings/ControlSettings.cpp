/*
 * Draws the control pane from the state of the control server and the Stream Deck link, keeping
 * only the last copied key for itself. Free functions turn a snapshot of that state into texts and
 * a button name, and the widget builds its cards from them. Nothing is updated in place: a change
 * signal from the server or the link runs rebuild(), which throws the cards away and makes them
 * again. User actions go the other way, to the server or the link, and show up once their signal
 * comes back.
 */
#include "app/settings/ControlSettings.h"

#include "app/settings/SettingsBlocks.h"
#include "control/api/ControlServer.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "support/Localized.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <vector>

namespace pellavo {

// The order of the tests matters: an error also leaves the server not listening, so it is tested
// first and the row doesn't claim to be still starting.
QString controlStatusText(const ControlStatus& s) {
  if (s.error) return localized("Dinlenemiyor");
  if (!s.listening) return localized("Başlatılıyor…");
  if (!s.clients.isEmpty()) return localized("%lld araç bağlı", int64_t(s.clients.size()));
  return localized("Hazır, bağlı araç yok");
}

// An error wins over the client names here too, so this line fits the title from
// controlStatusText(). With no clients it gives a hint, and joinedList() is not called with an
// empty list.
QString controlDetailText(const ControlStatus& s) {
  if (s.error) return *s.error;
  if (!s.clients.isEmpty()) return joinedList(s.clients, appLocale());
  return localized("Bir araç adresi ve anahtarı girince burada görünür.");
}

// ICU puts in the separators and the last "and" word of the language. If ICU fails at either step,
// the names are joined with plain commas instead, so the caller still gets a readable list.
QString joinedList(const QStringList& names, const QLocale& language) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(language.name().toUtf8().constData());
  std::unique_ptr<icu::ListFormatter> formatter(
      icu::ListFormatter::createInstance(locale, ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
  if (U_FAILURE(status) || !formatter) return names.join(QStringLiteral(", "));
  std::vector<icu::UnicodeString> items;
  // QString and ICU both hold UTF-16, so the characters pass over without conversion. The length
  // is given in UTF-16 units, as QString::size() counts them.
  for (const QString& name : names) items.emplace_back(reinterpret_cast<const UChar*>(name.utf16()), int32_t(name.size()));
  icu::UnicodeString out;
  formatter->format(items.data(), int32_t(items.size()), out, status);
  if (U_FAILURE(status)) return names.join(QStringLiteral(", "));
  return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

// Without an installed plugin this is false, so a missing plugin leads to "add" and not to
// "update".
bool pluginOutdated(const StreamDeckState& s) {
  return s.installedPlugin && StreamDeckLink::isOlder(*s.installedPlugin, QString::fromLatin1(StreamDeckLink::kPluginVersion));
}

// The first match wins. A missing application hides the rest, and a running or failed install is
// told before the link. A linked plugin reads as connected even when it is outdated; the button
// still offers the update then.
QString streamDeckDetail(const StreamDeckState& s) {
  using Kind = StreamDeckLink::Phase::Kind;
  if (!s.appInstalled)
    return localized("Stream Deck bağlantılarını açan bir uygulama bu bilgisayarda yok. Elgato'nun kendi uygulaması Linux için yayımlanmıyor.");
  if (s.phase.kind == Kind::installing) return localized("Stream Deck'te kurulumu onayla.");
  if (s.phase.kind == Kind::connecting) return localized("Bağlanıyor…");
  if (s.phase.kind == Kind::failed) return s.phase.reason;
  if (s.linked) return localized("Bağlı. Tuşlar Stream Deck'te Pellavo başlığı altında.");
  if (pluginOutdated(s)) return localized("Eklentinin yeni sürümü var.");
  if (s.installedPlugin) return localized("Eklenti kurulu ama bağlı değil.");
  return localized("Sahne, an, ses ve yayın tuşları Stream Deck'e gelir.");
}

// Tests in another order than streamDeckDetail(): outdated comes before linked, so a connected old
// plugin gets "update" beside its "connected" text. A failed phase has no case of its own and
// falls through to the plugin's state; with no plugin installed that gives "add", so the user can
// try again.
QString streamDeckButton(const StreamDeckState& s) {
  using Kind = StreamDeckLink::Phase::Kind;
  if (!s.appInstalled) return s.downloadable ? QStringLiteral("download") : QStringLiteral("none");
  if (s.phase.kind == Kind::installing || s.phase.kind == Kind::connecting) return QStringLiteral("progress");
  if (pluginOutdated(s)) return QStringLiteral("update");
  if (s.installedPlugin && s.linked) return QStringLiteral("none");
  if (s.installedPlugin) return QStringLiteral("reconnect");
  return QStringLiteral("add");
}

ControlSettings::ControlSettings(ControlServer& server, StreamDeckLink& deck, QWidget* parent)
    : QWidget(parent), server_(server), deck_(deck), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(14);
  // The pointers sit in one braced list, so each signal must have the same signature; one with
  // other parameters needs its own connect.
  for (auto signal : {&ControlServer::enabledChanged, &ControlServer::allowLiveChanged, &ControlServer::tokenChanged,
                      &ControlServer::clientsChanged, &ControlServer::listeningChanged, &ControlServer::errorChanged,
                      &ControlServer::portChanged})
    connect(&server_, signal, this, &ControlSettings::rebuild);
  connect(&deck_, &StreamDeckLink::phaseChanged, this, &ControlSettings::rebuild);
  rebuild();
}

// The braces fill StreamDeckState by position, so the values must keep the order of its fields.
// The last two are both bool, and swapping them would still compile.
StreamDeckState ControlSettings::deckState() const {
  return {deck_.appInstalled(), deck_.phase(), deck_.installedPluginVersion(),
          server_.clients().contains(QString::fromLatin1(StreamDeckLink::kClientName)),
          deck_.downloadPage().has_value()};
}

// Any key but "token" copies the address. The key is remembered before rebuild(), because the new
// buttons read copied_ to choose their label.
void ControlSettings::copy(const QString& key) {
  const QString value = key == QLatin1String("token")
                            ? server_.token()
                            : QStringLiteral("ws://127.0.0.1:") + QString::number(server_.port());
  QGuiApplication::clipboard()->clear();
  QGuiApplication::clipboard()->setText(value);
  copied_ = key;
  rebuild();
  QTimer::singleShot(1600, this, [this, key] {
    // A later copy of the other value owns the label by now. Copy the address at 0 s and the token
    // at 1 s: the address timer at 1.6 s finds "token" and leaves, and the token's own timer
    // clears it at 2.6 s.
    if (copied_ != key) return;
    copied_.reset();
    rebuild();
  });
}

void ControlSettings::rebuild() {
  // takeAt() hands over the layout item but not its widget, so both are freed here. The widgets go
  // with deleteLater() because a rebuild can start inside the click of one of them, as the copy
  // buttons do through copy(); deleting at once would destroy the sender during its own signal.
  // The stretch at the end has no widget.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const Appearance a = appearanceOf(this);

  // Stream Deck.
  const StreamDeckState state = deckState();
  auto* deckCard = new SettingsCard(this);
  auto* deckRow = new SettingsStatusRow(QStringLiteral("Stream Deck"), deckCard);
  deckRow->setStatus(state.linked, streamDeckDetail(state));
  const QString button = streamDeckButton(state);
  // Stays null for "none", and the row is then given no action.
  QWidget* action = nullptr;
  if (button == QLatin1String("download")) {
    auto* get = new QPushButton(localized("Stream Deck'i İndir"));
    connect(get, &QPushButton::clicked, this, [this] {
      // The page is asked for again at the click, and nothing opens if there is none by then.
      if (const std::optional<QUrl> page = deck_.downloadPage()) QDesktopServices::openUrl(*page);
    });
    action = get;
  } else if (button == QLatin1String("progress")) {
    auto* busy = new QProgressBar;
    // An equal minimum and maximum make Qt show a busy bar without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(60, 6);
    action = busy;
  } else if (button == QLatin1String("reconnect")) {
    auto* again = new QPushButton(localized("Yeniden Bağla"));
    // Reconnecting runs the same install() as adding and updating; only the label and the button
    // style differ.
    connect(again, &QPushButton::clicked, &deck_, &StreamDeckLink::install);
    action = again;
  } else if (button != QLatin1String("none")) {
    // Only "update" and "add" reach this branch. A new name returned by streamDeckButton() would
    // land here as "add" unless it gets its own branch above.
    auto* add = new SolidButton(button == QLatin1String("update") ? localized("Güncelle") : localized("Stream Deck'e Ekle"),
                                ControlSize::small);
    connect(add, &SolidButton::clicked, &deck_, &StreamDeckLink::install);
    action = add;
  }
  deckRow->setAction(action);
  deckCard->addRow(deckRow);
  column_->addWidget(deckCard);

  // Permission.
  auto* allowCard = new SettingsCard(this);
  auto* allow = new SettingsToggle(
      localized("Bu bilgisayardaki araçlara izin ver"),
      localized("Yalnız bu bilgisayarda çalışan ve anahtarı bilen programlar bağlanır. Ağdaki başka cihazlar ve web "
                "sayfaları bağlanamaz."),
      server_.enabled(), allowCard);
  connect(allow, &SettingsToggle::toggled, this, [this](bool on) { server_.setEnabled(on); });
  allowCard->addRow(allow);
  column_->addWidget(allowCard);

  // With access off the pane ends after the permission card. The server's enabledChanged signal
  // runs rebuild(), which adds or drops the cards below.
  if (server_.enabled()) {
    auto* card = new SettingsCard(this);
    const ControlStatus status{server_.error(), server_.listening(), server_.clients()};
    auto* statusRow = new SettingsStatusRow(controlStatusText(status), card);
    // Only an error passes false here; starting up or waiting without a client still passes true.
    statusRow->setStatus(!status.error, controlDetailText(status));
    card->addRow(statusRow);

    QFont mono = gfx::uiFont(12.5);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    // An empty copied_ equals no key, so both buttons normally read "copy". The button has no
    // parent until the caller adds it to a row's control box.
    const auto copyButton = [this](const QString& key, bool empty) {
      auto* b = new QPushButton(copied_ == key ? localized("Kopyalandı") : localized("Kopyala"));
      b->setEnabled(!empty);
      connect(b, &QPushButton::clicked, this, [this, key] { copy(key); });
      return b;
    };
    // Built the same way as in copy(), so a change to the address format must be made in both
    // places.
    const QString address = QStringLiteral("ws://127.0.0.1:") + QString::number(server_.port());
    auto* addressText = new QLabel(address);
    addressText->setFont(mono);
    addressText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* addressRow = new SettingsRow(localized("Adres"), std::nullopt, addressText, card);
    // Port 0 is no address a tool could use, so copying is off until there is a real one.
    addressRow->controlBox()->addWidget(copyButton(QStringLiteral("address"), server_.port() == 0));
    card->addRow(addressRow);

    // Where another program already holds the port, the user picks another here.
    auto* port = new SettingsField(QString::number(ControlServer::kDefaultPort), QString::number(server_.port()), 80);
    port->setObjectName(QStringLiteral("controlPort"));
    port->edit()->setValidator(new QIntValidator(1024, 65535, port->edit()));
    connect(port, &SettingsField::committed, this, [this, port] {
      bool ok = false;
      const int wanted = port->text().trimmed().toInt(&ok);
      // Text that isn't a number never reaches setPort(). When the number is refused, the field
      // goes back to the port the server really has.
      if (!ok || !server_.setPort(wanted)) port->setText(QString::number(server_.port()));
    });
    card->addRow(new SettingsRow(localized("Kapı numarası"), localized("1024 ile 65535 arasında; araçlarda da aynı kapıyı yaz."),
                                 port, card));

    // The key is never drawn: twelve bullets stand for it.
    auto* hidden = new QLabel(QString(12, QChar(0x2022)));
    hidden->setFont(mono);
    // Gives screen readers a meaningful name in place of a row of bullets.
    hidden->setAccessibleName(localized("Anahtar gizli"));
    QPalette tone = hidden->palette();
    tone.setColor(QPalette::WindowText, Palette::secondary(a));
    hidden->setPalette(tone);
    auto* keyRow = new SettingsRow(localized("Anahtar"),
                                   localized("Parola gibi sakla: bu anahtarı bilen program Pellavo'yu yönetir."),
                                   hidden, card);
    keyRow->controlBox()->addWidget(copyButton(QStringLiteral("token"), server_.token().isEmpty()));
    auto* renew = new QPushButton(localized("Yenile"));
    connect(renew, &QPushButton::clicked, this, &ControlSettings::confirmRenewal);
    keyRow->controlBox()->addWidget(renew);
    card->addRow(keyRow);
    column_->addWidget(card);

    auto* liveCard = new SettingsCard(this);
    auto* live = new SettingsToggle(
        localized("Yayını ve sohbeti yönetmeye izin ver"),
        localized("Açıkken bağlı araçlar yayını başlatıp bitirebilir, başlığı ve platformları değiştirebilir, sohbete "
                  "yazabilir ve mesajları yönetebilir. Kapalıyken yalnız sahneleri, sesi ve efektleri yönetirler."),
        server_.allowLive(), liveCard);
    connect(live, &SettingsToggle::toggled, this, [this](bool on) { server_.setAllowLive(on); });
    liveCard->addRow(live);
    column_->addWidget(liveCard);
  }
  // Keeps the cards at the top when the pane is taller than they are; the next rebuild() takes the
  // stretch away with the rest.
  column_->addStretch(1);
}

// The dialog blocks until it is answered, and the token changes only if the renew button itself
// was pressed. Closing the box or pressing Escape counts as the reject button and leaves the key
// alone.
void ControlSettings::confirmRenewal() {
  QMessageBox box(QMessageBox::Warning, localized("Anahtar yenilensin mi?"), localized("Anahtar yenilensin mi?"),
                  QMessageBox::NoButton, this);
  box.setInformativeText(localized("Bağlı araçların hepsi düşer; her birine yeni anahtarı girmen gerekir."));
  QPushButton* renew = box.addButton(localized("Yenile"), QMessageBox::DestructiveRole);
  box.addButton(localized("Vazgeç"), QMessageBox::RejectRole);
  box.exec();
  if (box.clickedButton() == renew) server_.renewToken();
}

}  // namespace pellavo
