/*
 * Builds the dialog that asks for a network's name and password and hands them to the onSend
 * callback. The constructor lays out the rows, fills the fields, and only then connects the name
 * field to ssidEdited(), which fetches a saved password and has updateSend() switch the send
 * button. findNetworkName() writes the computer's own network into the name field and so sets off
 * the same steps. The sheet only reads from WiFiNetworks; it saves nothing itself.
 */
#include "sources/wifi/WiFiSendSheet.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "sources/wifi/WiFiNetworks.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

namespace {

// What the button bar leaves the note beside its two buttons.
constexpr int kNoteWidth = 220;

QFrame* divider(int indent = 0) {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.25); margin-left: %1px;").arg(indent));
  return line;
}

// The box comes back without a parent; it gets its owner when it is added to the sheet's layout.
QWidget* padded(QLayout* content, int horizontal, int vertical) {
  auto* box = new QWidget;
  content->setContentsMargins(horizontal, vertical, horizontal, vertical);
  box->setLayout(content);
  return box;
}

QLabel* text(const QString& s, double points, bool secondary = false, QFont::Weight weight = QFont::Normal) {
  // The style's placeholder grey is meant for a field's hint, not for sentences:
  // it fell under a readable contrast on the light sheet.
  QLabel* label = secondary ? new TintLabel(s, 12, TintLabel::secondary()) : new QLabel(s);
  // Starts from the label's own font, so that the family stays and only size and weight change.
  QFont f = label->font();
  f.setPointSizeF(points);
  f.setWeight(weight);
  label->setFont(f);
  return label;
}

QLineEdit* field(const QString& placeholder) {
  auto* edit = new QLineEdit;
  edit->setPlaceholderText(placeholder);
  edit->setFixedHeight(26);
  edit->setTextMargins(8, 0, 8, 0);
  edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 6px; background: rgba(128,128,128,0.14); }"));
  return edit;
}

QLabel* rowLabel(const QString& label) { return text(label, 11.5, true, QFont::Medium); }

// The row labels' column: as wide as the wider of them, so that neither is cut
// and the two fields start at the same place in every language.
int labelColumn(const QStringList& labels) {
  // The least width, kept when both labels are short.
  int width = 64;
  for (const QString& label : labels) {
    // Measured on a real row label, so that the font is the one the row will use. It has no
    // parent, so it is deleted by hand.
    QLabel* l = rowLabel(label);
    width = std::max(width, l->sizeHint().width());
    delete l;
  }
  return width;
}

QHBoxLayout* row(const QString& label, int labelWidth, QWidget* a, QWidget* b) {
  auto* h = new QHBoxLayout;
  h->setSpacing(12);
  QLabel* l = rowLabel(label);
  l->setFixedWidth(labelWidth);
  h->addWidget(l);
  auto* content = new QHBoxLayout;
  content->setSpacing(8);
  // The stretch gives the spare width to the first widget; the second keeps its own, so a field
  // grows and its button does not.
  content->addWidget(a, 1);
  content->addWidget(b);
  h->addLayout(content, 1);
  return h;
}

// Shows or hides the password: the studio's eye symbol, crossed out while the
// password is shown. An emoji drew in another style on every desktop.
class EyeButton : public QAbstractButton {
 public:
  EyeButton() {
    setCursor(Qt::PointingHandCursor);
    // Asks for a repaint when the pointer enters or leaves, which the underMouse() background in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
  }
  // Changes the symbol only. The field's echo mode is set by the sheet's click handler, which has
  // to pass the same state here.
  void setRevealed(bool revealed) {
    revealed_ = revealed;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    if (underMouse()) look::fillRounded(p, QRectF(rect()), 6, Palette::primary(a, 0.08));
    // Centred in the button: at 26 pixels wide, (26 - 16) / 2 leaves 5 on each side.
    const double side = 16;
    gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                    gfx::symbol(revealed_ ? "eye.slash" : "eye"), Palette::secondary(a), gfx::UiWeight::medium);
  }

 private:
  bool revealed_ = false;
};

// The sheet's mark: the studio's own Wi-Fi symbol on a rounded tile. A theme
// icon is missing on many desktops, and the word "Wi-Fi" stood in for it.
class SymbolTile : public QWidget {
 public:
  explicit SymbolTile(QString symbol, QWidget* parent = nullptr) : QWidget(parent), symbol_(std::move(symbol)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, QRectF(rect()), 9, Palette::primary(a, 0.07));
    const double side = 18;
    gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), symbol_, Palette::primary(a),
                    gfx::UiWeight::medium);
  }

 private:
  QString symbol_;
};

}  // namespace

// Either callback may be empty: without findName the prefill falls back on the last saved network,
// and without onSend the send button just closes the sheet.
WiFiSendSheet::WiFiSendSheet(const QString& cameraName, Send onSend,
                             std::optional<std::pair<QString, QString>> preset, WiFiNetworks& networks,
                             FindName findName, QWidget* parent)
    : QDialog(parent), onSend_(std::move(onSend)), networks_(networks), findName_(std::move(findName)) {
  setWindowTitle(localized("Kameraya Wi-Fi Gönder"));
  auto* stack = new QVBoxLayout(this);
  // 460 wide, set by the wrapped texts' widths; as high as they need.
  stack->setSizeConstraint(QLayout::SetFixedSize);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* tile = new SymbolTile(gfx::symbol("wifi"));
  tile->setFixedSize(36, 36);
  header->addWidget(tile, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(text(localized("Kameraya Wi-Fi Gönder"), 14, false, QFont::DemiBold));
  QLabel* subtitle = text(localized("%1 bu ağa katılır ve görüntüyü bilgisayara bu ağ üzerinden yollar.").arg(cameraName), 11.5, true);
  subtitle->setWordWrap(true);
  // What the header leaves beside the tile: 460 less two margins of 18, the tile's 36 and the
  // spacing of 12 is 376.
  subtitle->setFixedWidth(460 - 2 * 18 - 36 - 12);
  // The height of a wrapped text depends on its width, so it is worked out once the width is
  // fixed; otherwise lines could be cut off.
  subtitle->setMinimumHeight(subtitle->heightForWidth(subtitle->width()));
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  stack->addWidget(padded(header, 18, 16));
  stack->addWidget(divider());

  const int labelWidth = labelColumn({localized("Ağ adı"), localized("Şifre")});
  ssid_ = field(localized("Ör. Ofis"));
  find_ = new QPushButton(localized("Bu bilgisayarın ağı"));
  find_->setIcon(QIcon::fromTheme(QStringLiteral("find-location")));
  find_->setToolTip(localized("Bu bilgisayarın bağlı olduğu Wi-Fi'nin adını yazar"));
  // A push button in a dialog takes over Enter once it has the focus. Turned off here and on the
  // cancel button, so that Enter stays with the send button.
  find_->setAutoDefault(false);
  stack->addWidget(padded(row(localized("Ağ adı"), labelWidth, ssid_, find_), 18, 10));
  stack->addWidget(divider(18));

  password_ = field(localized("Wi-Fi şifresi"));
  password_->setEchoMode(QLineEdit::Password);
  // Kept under its own type as well, because the click handler below needs setRevealed(), which
  // QAbstractButton does not have.
  auto* eye = new EyeButton;
  eye_ = eye;
  eye_->setFixedSize(26, 26);
  eye_->setToolTip(localized("Şifreyi göster"));
  // The button shows no text, so a screen reader needs this name; the click handler changes it
  // together with the tooltip.
  eye_->setAccessibleName(eye_->toolTip());
  stack->addWidget(padded(row(localized("Şifre"), labelWidth, password_, eye_), 18, 10));
  stack->addWidget(divider());

  QLabel* hint = text(localized("Bilgisayar da aynı ağda olmalı. Tarayıcıda giriş sayfası açılan ya da şirket hesabıyla girilen ağlar kameralarda çalışmaz; bazı ofis ağları cihazların birbirini görmesine de izin vermez. O zaman kamerayı USB-C ile bağla."), 11, true);
  hint->setWordWrap(true);
  hint->setFixedWidth(460 - 2 * 18);
  hint->setMinimumHeight(hint->heightForWidth(hint->width()));
  auto* hintBox = new QVBoxLayout;
  hintBox->addWidget(hint);
  stack->addWidget(padded(hintBox, 18, 12));
  stack->addWidget(divider());

  auto* bar = new QHBoxLayout;
  bar->setSpacing(10);
  // The studio's warning ink: a fixed orange was 2.9:1 on the light sheet.
  note_ = new TintLabel(QString(), 14, TintLabel::warning());
  note_->setWordWrap(true);
  note_->setFixedWidth(kNoteWidth);
  // Hidden until a network read fails, and hidden again by one that succeeds.
  note_->hide();
  bar->addWidget(note_, 1);
  bar->addSpacing(8);
  bar->addStretch();
  auto* cancel = new QPushButton(localized("Vazgeç"));
  cancel->setAutoDefault(false);
  send_ = new QPushButton(localized("Kameraya Gönder"));
  send_->setDefault(true);
  bar->addWidget(cancel);
  bar->addWidget(send_);
  stack->addWidget(padded(bar, 18, 12));

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
  connect(send_, &QPushButton::clicked, this, &WiFiSendSheet::sendNow);
  connect(find_, &QPushButton::clicked, this, &WiFiSendSheet::findNetworkName);
  connect(eye_, &QAbstractButton::clicked, this, [this, eye] {
    // The echo mode is the state that counts: the click reads it, flips it, and then brings
    // symbol, tooltip and accessible name into line.
    const bool reveal = password_->echoMode() == QLineEdit::Password;
    password_->setEchoMode(reveal ? QLineEdit::Normal : QLineEdit::Password);
    eye->setRevealed(reveal);
    eye_->setToolTip(reveal ? localized("Şifreyi gizle") : localized("Şifreyi göster"));
    eye_->setAccessibleName(eye_->toolTip());
  });

  // Comes after the fields and send_ are made, since it writes to both fields and ends in
  // updateSend().
  prefill(preset);
  // Only the user's edits look up a saved password, not the prefill.
  connect(ssid_, &QLineEdit::textChanged, this, &WiFiSendSheet::ssidEdited);
}

// A preset is taken as it stands. Otherwise the current network wins over the last saved one, and
// the password is looked up for the name chosen: on "Office" with only "Home" saved, the name is
// Office and the password stays empty, so Home's is not paired with the wrong network.
void WiFiSendSheet::prefill(const std::optional<std::pair<QString, QString>>& preset) {
  if (preset) {
    ssid_->setText(preset->first);
    password_->setText(preset->second);
  } else {
    QString name = networks_.last().value_or(QString());
    // Runs inside the constructor, so the sheet can open only once the lookup has returned.
    if (findName_)
      if (auto current = findName_(); current && !current->isEmpty()) name = *current;
    ssid_->setText(name);
    password_->setText(networks_.password(name.trimmed()).value_or(QString()));
    // The focus goes to what is probably still to be typed: the name when there is none, else the
    // password.
    setFocusTarget(name.trimmed().isEmpty() ? static_cast<QWidget*>(ssid_) : password_);
  }
  updateSend();
}

void WiFiSendSheet::ssidEdited() {
  // Runs at each change of the name. With no saved password the field is left alone, so one typed
  // before the name survives; a match replaces it.
  if (auto saved = networks_.password(ssid_->text().trimmed())) password_->setText(*saved);
  updateSend();
}

void WiFiSendSheet::updateSend() {
  // Only the name is required, and blanks do not count as one; an empty password is let through.
  const bool ready = !ssid_->text().trimmed().isEmpty();
  // The studio style fades a disabled default button itself.
  send_->setEnabled(ready);
}

void WiFiSendSheet::setFocusTarget(QWidget* field) {
  focusTarget_ = field;
  field->setFocus();
}

void WiFiSendSheet::findNetworkName() {
  // Disabled until the read is over, so that a second click cannot queue another.
  find_->setEnabled(false);
  find_->setText(localized("Okunuyor…"));
  // After the button has drawn its reading state: the bus call may take a moment.
  QTimer::singleShot(0, this, [this] {
    // Runs on the interface thread, so the window stands still until it returns. The timer was
    // given the sheet as its context, so the call is dropped if the sheet is destroyed first.
    const auto name = findName_ ? findName_() : std::nullopt;
    if (name && !name->isEmpty()) {
      // Sends textChanged just as typing does, so ssidEdited() fills in a saved password and
      // updates the send button. If the field already holds this name there is no signal, and the
      // password stays as it is.
      ssid_->setText(*name);
      note_->clear();
      note_->hide();
      setFocusTarget(password_);
    } else {
      note_->setText(localized("Ağ adı okunamadı: NetworkManager yanıt vermedi ya da bilgisayar Wi-Fi'ye bağlı değil. Adı elle yaz."));
      // Measured after the text is set, as the label held none before; the sheet's fixed-size
      // layout then grows to fit the note.
      note_->setMinimumHeight(note_->heightForWidth(kNoteWidth));
      note_->show();
    }
    // Reached on both outcomes, so the button can be used again after a failed read.
    find_->setText(localized("Bu bilgisayarın ağı"));
    find_->setEnabled(true);
  });
}

void WiFiSendSheet::sendNow() {
  // The name is trimmed as in the lookups, while the password goes out exactly as typed, because
  // blanks can be part of it.
  const QString name = ssid_->text().trimmed();
  // The button is already disabled for a blank name; this keeps the rule however the method is
  // called.
  if (name.isEmpty()) return;
  // Called before accept(), so the sheet has not yet closed while the callback runs.
  if (onSend_) onSend_(name, password_->text());
  accept();
}

}  // namespace pellavo
