#include "live/sheet/PlatformSetup.h"

#include "chat/moderation/ChatModeration.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "platforms/webapi/KeyGuide.h"
#include "live/sheet/DeviceCodeCard.h"
#include "live/sheet/MethodChooser.h"
#include "live/sheet/PictureChoice.h"
#include "live/sheet/SetupPieces.h"
#include "live/sheet/WaitingButton.h"
#include "live/window/DestinationCard.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PlatformAvatar.h"
#include "live/window/PlatformGlyph.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "support/Localized.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QHideEvent>
#include <QVBoxLayout>

namespace pellavo {
namespace {

TintLabel::Colour primaryColour() {
  return [](Appearance a) { return Palette::primary(a); };
}
TintLabel::Colour greenColour() {
  return [](Appearance a) { return Palette::success.in(a); };
}

QWidget* hbox(QWidget* parent, int spacing, std::initializer_list<QWidget*> items) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) {
    if (item) layout->addWidget(item);
    else layout->addStretch(1);
  }
  return row;
}

// The platform mark with the ready badge over its corner.
class SummaryMark : public QWidget {
 public:
  SummaryMark(Platform platform, bool ready, QWidget* parent) : QWidget(parent), platform_(platform), ready_(ready) {
    setFixedSize(64, 60);
  }
  bool ready() const { return ready_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile((width() - 56) / 2.0, 0, 56, 56);
    drawPlatformGlyph(p, tile, platform_);
    if (!ready_) return;
    const Appearance a = appearanceOf(this);
    const QRectF ring(tile.right() - 16, tile.bottom() - 16, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(a == Appearance::dark ? QColor(0x2C, 0x2C, 0x2C) : QColor(Qt::white));
    p.drawEllipse(ring);
    p.setBrush(Palette::success.in(a));
    p.drawEllipse(ring.adjusted(2.5, 2.5, -2.5, -2.5));
    QPen tick(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    const QPointF c = ring.center();
    p.drawPolyline(QList<QPointF>{c + QPointF(-4.2, 0.2), c + QPointF(-1.2, 3.2), c + QPointF(4.4, -3)});
  }

 private:
  Platform platform_;
  bool ready_;
};

// The consent sentence: its Markdown links drawn in the primary colour
// (not the usual link blue), both colours following the appearance.
class ConsentLabel : public QLabel {
 public:
  ConsentLabel(QString markdown, QWidget* parent) : QLabel(parent), markdown_(std::move(markdown)) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter);
    setFont(gfx::uiFont(11));
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setText(html(Appearance::dark));
  }
  const QString& markdown() const { return markdown_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const Appearance a = appearanceOf(this);
    if (!drawn_ || *drawn_ != a) {
      drawn_ = a;
      QPalette pal = palette();
      pal.setColor(QPalette::WindowText, Palette::secondary(a));
      setPalette(pal);
      setText(html(a));
    }
    QLabel::paintEvent(event);
  }

 private:
  QString html(Appearance a) const {
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\(([^)\s]+)\))"));
    const QString colour = Palette::primary(a).name(QColor::HexRgb);
    QString out;
    qsizetype at = 0;
    for (auto it = link.globalMatch(markdown_); it.hasNext();) {
      const auto m = it.next();
      out += markdown_.mid(at, m.capturedStart() - at).toHtmlEscaped();
      out += QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none\">%3</a>")
                 .arg(m.captured(2).toHtmlEscaped(), colour, m.captured(1).toHtmlEscaped());
      at = m.capturedEnd();
    }
    return out + markdown_.mid(at).toHtmlEscaped();
  }
  QString markdown_;
  std::optional<Appearance> drawn_;
};

// A step's number in its small round well.
class StepNumber : public QWidget {
 public:
  StepNumber(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) { setFixedSize(20, 20); }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.08 / 0.85));
    p.drawEllipse(QRectF(rect()));
    QFont font = gfx::uiFont(10.5, gfx::UiWeight::bold);
    p.setFont(font);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

struct Feature {
  const char* symbol;
  QString text;
};

QList<Feature> features(Platform platform) {
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) return {};
  switch (*web) {
    case WebPlatform::youtube:
      return {{"dot.radiowaves.left.and.right", localized("Yayını Pellavo açar ve bitirir")},
              {"text.bubble", localized("Sohbet ve Süper Sohbetler tek akışta")},
              {"eye", localized("İzleyici sayısı ve yayın sağlığı")}};
    case WebPlatform::twitch:
      return {{"textformat", localized("Başlık ve kategori kendiliğinden güncellenir")},
              {"text.bubble", localized("Sohbet, takip, abonelik ve baskınlar")},
              {"shield.lefthalf.filled", localized("Sohbeti buradan yönetirsin")}};
    case WebPlatform::kick:
      return {{"textformat", localized("Başlık ve kategori kendiliğinden güncellenir")},
              {"text.bubble", localized("Sohbet, takip ve abonelikler")},
              {"shield.lefthalf.filled", localized("Sohbeti buradan yönetirsin")}};
    case WebPlatform::x:
      return {{"dot.radiowaves.left.and.right", localized("Yayın X'te kendiliğinden başlar ve biter")},
              {"text.bubble", localized("Yayın sohbeti ve silinen mesajlar")},
              {"person.badge.plus", localized("Yeni takipçiler ve izleyici sayısı")}};
  }
}

// A divider that leaves `indent` points free at its leading end.
QWidget* divider(int indent, QWidget* parent) {
  class Line : public QWidget {
   public:
    Line(int indent, QWidget* parent) : QWidget(parent), indent_(indent) { setFixedHeight(1); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(QRect(indent_, 0, width() - indent_, 1), Palette::primary(appearanceOf(this), 0.1));
    }

   private:
    int indent_;
  };
  return new Line(indent, parent);
}

}  // namespace

PlatformSetup::Services PlatformSetup::Services::standard(LiveCenter& lc, const LiveWindowServices& links) {
  Services h;
  h.connect = [](PlatformAccount& a) { startTask(a.connect(), &a); };
  h.loadProfile = [load = links.loadProfile](PlatformAccount& a) {
    if (load) load(a.platform());
  };
  h.openLink = links.openLink;
  h.needsReconnect = [&lc](Platform p) {
    ChatModeration* mod = lc.services().moderation;
    return mod && mod->needsReconnect(p);
  };
  return h;
}

PlatformSetup::PlatformSetup(PlatformAccount& a, LiveCenter& lc, Services hooks, QWidget* parent)
    : QWidget(parent), a_(a), lc_(lc), hooks_(std::move(hooks)), account_(&a) {
  if (!hooks_.confirm)
    hooks_.confirm = [](QWidget* host, const QString& title, const QString& message, std::function<void()> yes) {
      InWindowSheet::confirm(host, title, message, localized("Bağlantıyı Kes"), std::move(yes));
    };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  connect(&a_, &PlatformAccount::changed, this, &PlatformSetup::refresh);
  connect(&lc_, &LiveCenter::formatChanged, this, &PlatformSetup::refresh);
  for (auto signal : {&LiveBroadcast::phaseChanged, &LiveBroadcast::statusChanged, &LiveBroadcast::lastErrorChanged,
                      &LiveBroadcast::changingChanged})
    connect(&lc_.broadcast(), signal, this, &PlatformSetup::refresh);
  refresh();
}

void PlatformSetup::toggleOthers() {
  others_ = !others_;
  refresh();
}

void PlatformSetup::chooseMethod(ConnectionMethod method) {
  setConnectionMethod(a_, method);
  refresh();
}

QAbstractButton* PlatformSetup::defaultButton() const {
  return connect_ && connect_->isEnabled() && connect_->isVisible() ? connect_.data() : nullptr;
}

PlatformSetup::~PlatformSetup() {
  if (account_) account_->commitSecret();
}

void PlatformSetup::hideEvent(QHideEvent* event) {
  // The profile is asked for again when the account section next appears.
  if (!event->spontaneous()) {
    accountShown_ = false;
    // Closing the panel commits what was typed in it.
    a_.commitSecret();
  }
  QWidget::hideEvent(event);
}

QLineEdit* PlatformSetup::secretInput(const QString& name, PlatformAccount::Secret which, const QString& placeholder) {
  using Secret = PlatformAccount::Secret;
  const QString& text = which == Secret::streamKey   ? a_.key()
                        : which == Secret::appBearer ? a_.appBearer()
                                                     : a_.clientSecret();
  QLineEdit* field = boundField(name, text, placeholder, true,
                                [this, which](QString t) { a_.editSecret(which, std::move(t)); });
  // Return or leaving the field commits it: one keychain write per typed secret.
  // A field of a body being replaced loses its focus too: that is no commit.
  connect(field, &QLineEdit::editingFinished, this, [this, which, field] {
    if (!rebuilding_ && body_ && body_->isAncestorOf(field)) a_.commitSecret(which);
  });
  return field;
}

void PlatformSetup::addSecretProblem(QVBoxLayout* column, QWidget* parent) {
  if (!a_.secretProblem()) return;
  QWidget* warning = warningLine(*a_.secretProblem(), TintLabel::warning(), true, parent);
  warning->setObjectName(QStringLiteral("secretProblem"));
  column->addWidget(warning);
}

QString PlatformSetup::signature() const {
  const bool reconnect = hooks_.needsReconnect && hooks_.needsReconnect(a_.platform());
  return QStringList{QString::number(int(connectionMethod(a_))), QString::number(others_), QString::number(a_.isReady()),
                     QString::number(a_.busy()), a_.deviceCode().value_or(QString()),
                     a_.displayName().value_or(QString()), a_.avatar().value_or(QString()),
                     a_.handle().value_or(QString()), QString::number(a_.expired()), QString::number(a_.needsNewKey()),
                     QString::number(int(lc_.format())), QString::number(setupLocked(lc_, a_.platform())),
                     QString::number(int(destinationPicture(a_, dualAllowed(a_)))), QString::number(reconnect),
                     a_.secretProblem().value_or(QString())}
      .join(QChar(0x1F));
}

void PlatformSetup::refresh() {
  const SetupComposition now = composeSetup(lc_, a_);
  const QString sig = signature();
  if (body_ && now == shown_ && sig == signature_) {
    if (connect_) connect_->setEnabled(connectEnabled(a_));
    return;
  }
  shown_ = now;
  signature_ = sig;
  rebuild();
  if (shown_.header == SetupComposition::Header::account) {
    if (!accountShown_ && !a_.avatar() && hooks_.loadProfile) hooks_.loadProfile(a_);
    accountShown_ = true;
  } else {
    accountShown_ = false;
  }
}

void PlatformSetup::rebuild() {
  rebuilding_ = true;
  const auto done = qScopeGuard([this] { rebuilding_ = false; });
  // Keep the field being typed in where it was.
  QString focusName;
  int cursor = 0;
  if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()); field && isAncestorOf(field)) {
    focusName = field->objectName();
    cursor = field->cursorPosition();
  }
  // A rebuilt chooser and note move on from where the shown ones stand.
  std::optional<MethodChooser::Pose> pose;
  if (methods_) pose = methods_->pose();
  std::optional<PictureChoice::Note> note;
  if (picture_) note = picture_->note();
  methods_ = nullptr;
  picture_ = nullptr;
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  body_->hide();
  busyButtons_.clear();
  connect_ = nullptr;
  layout()->addWidget(body_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  addHeader(column);
  switch (shown_.method) {
    case SetupComposition::Method::keyGuide: column->addWidget(keyGuideSection()); break;
    case SetupComposition::Method::keyFields: {
      SetupCard* card = SetupCard::standard(body_);
      card->column()->addWidget(keyFields());
      column->addWidget(card);
      break;
    }
    case SetupComposition::Method::ownApp: {
      SetupCard* card = SetupCard::standard(body_);
      card->column()->addWidget(ownAppSection());
      column->addWidget(card);
      break;
    }
    case SetupComposition::Method::signIn: column->addWidget(signInSection()); break;
    case SetupComposition::Method::none: break;
  }
  if (shown_.methodBlock) {
    column->addSpacing(6);
    column->addWidget(methodBlock(pose));
  }
  if (shown_.orientation) column->addWidget(orientationCard(note));
  if (shown_.failure) column->addWidget(warningLine(*shown_.failure, TintLabel::live(), true, body_));
  if (shown_.error) column->addWidget(warningLine(*shown_.error, TintLabel::live(), false, body_));
  column->addStretch(1);
  body_->setEnabled(!setupLocked(lc_, a_.platform()));
  body_->show();
  if (!focusName.isEmpty())
    if (auto* field = body_->findChild<QLineEdit*>(focusName)) {
      field->setFocus();
      field->setCursorPosition(cursor);
    }
}

void PlatformSetup::addHeader(QVBoxLayout* column) {
  if (shown_.header == SetupComposition::Header::account) {
    column->addSpacing(6);
    column->addWidget(connectedSection());
  } else {
    column->addWidget(summary());
  }
}

QWidget* PlatformSetup::summary() {
  auto* box = new QWidget(body_);
  box->setObjectName(QStringLiteral("summary"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(6);
  auto* mark = new SummaryMark(a_.platform(), a_.isReady(), box);
  mark->setObjectName(a_.isReady() ? QStringLiteral("readyMark") : QStringLiteral("mark"));
  column->addWidget(mark, 0, Qt::AlignHCenter);
  auto* title = new TintLabel(setupTitle(a_.platform()), 20, primaryColour(), box);
  title->setFont(gfx::uiFont(20, gfx::UiWeight::bold));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* text = noteLabel(platformSummary(a_.platform()), 12.5, box);
  text->setAlignment(Qt::AlignHCenter);
  auto* narrow = new QHBoxLayout;
  narrow->setContentsMargins(30, 0, 30, 0);
  narrow->addWidget(text);
  column->addLayout(narrow);
  return box;
}

QAbstractButton* PlatformSetup::makeConnectButton(QWidget* parent) {
  QAbstractButton* button = nullptr;
  if (a_.busy())
    button = new WaitingButton(localized("Tarayıcıda onay bekleniyor…"), WaitingButton::Look::solid, parent);
  else
    button = new SolidButton(connectTitle(a_.platform()), ControlSize::extraLarge, parent);
  button->setObjectName(QStringLiteral("connect"));
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setEnabled(connectEnabled(a_));
  connect(button, &QAbstractButton::clicked, this, [this] {
    if (connectEnabled(a_) && hooks_.connect) hooks_.connect(a_);
  });
  connect_ = button;
  return button;
}

QWidget* PlatformSetup::deviceCard() {
  if (!a_.deviceCode()) return nullptr;
  auto* card = new DeviceCodeCard(a_, *a_.deviceCode(), hooks_.openLink, body_);
  card->setObjectName(QStringLiteral("deviceCode"));
  return card;
}

QWidget* PlatformSetup::signInSection() {
  auto* box = new QWidget(body_);
  box->setObjectName(QStringLiteral("signIn"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (QWidget* card = deviceCard()) column->addWidget(card);
  column->addWidget(makeConnectButton(box));
  if (a_.platform() == Platform::youtube) {
    auto* card = new SetupCard(0.045, 0.08, 10, 11, box);
    card->setObjectName(QStringLiteral("googleNote"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new SetupSymbol(QStringLiteral("info.circle"), 12, TintLabel::secondary()), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(
        new TintLabel(localized("Google bir uyarı gösterebilir"), 12, primaryColour(), nullptr, gfx::UiWeight::semibold));
    texts->addWidget(noteLabel(localized("Pellavo, Google'ın incelemesinde. Onay gelene kadar \"Google bu uygulamayı "
                                         "doğrulamadı\" ekranı çıkabilir. Devam etmek için Gelişmiş'e, sonra "
                                         "\"Pellavo'ya git\" bağlantısına bas."),
                               11));
    row->addLayout(texts, 1);
    card->column()->addLayout(row);
    column->addWidget(card);
  }
  const QString consent = consentLine(a_.platform());
  if (!consent.isEmpty()) {
    auto* line = new ConsentLabel(consent, box);
    line->setObjectName(QStringLiteral("consent"));
    connect(line, &QLabel::linkActivated, this, [this](const QString& link) {
      if (hooks_.openLink) hooks_.openLink(QUrl(link));
    });
    auto* narrow = new QHBoxLayout;
    narrow->setContentsMargins(40, 0, 40, 0);
    narrow->addWidget(line);
    column->addLayout(narrow);
  }
  return box;
}

QWidget* PlatformSetup::ownAppSection() {
  auto* box = new QWidget(body_);
  box->setObjectName(QStringLiteral("ownApp"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // Why the user is sent to a developer console at all.
  if (!hasBuiltInApp(a_)) {
    auto* why = noteLabel(localized("Bu sürümün kendi uygulama kimliği yok; bu yüzden kendi geliştirici uygulamanla bağlanırsın."),
                          12, box);
    why->setObjectName(QStringLiteral("ownAppWhy"));
    column->addWidget(why);
    column->addSpacing(4);
  }
  addLabelled(column, localized("İstemci kimliği (Client ID)"),
              boundField(QStringLiteral("clientID"), a_.clientID(), localized("Geliştirici uygulamandan"), false,
                         [this](QString t) { a_.setClientID(std::move(t)); }));
  const QString secret = secretLabel(a_.platform());
  if (!secret.isEmpty())
    addLabelled(column, secret, secretInput(QStringLiteral("clientSecret"), PlatformAccount::Secret::clientSecret, QString()));
  auto* hint = noteLabel(ownAppHint(a_.platform()), 11, box);
  hint->setObjectName(QStringLiteral("ownAppHint"));
  hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(hint);
  if (QWidget* card = deviceCard()) column->addWidget(card);
  column->addSpacing(4);
  column->addWidget(makeConnectButton(box));
  return box;
}

QWidget* PlatformSetup::keyFields() {
  auto* box = new QWidget(body_);
  box->setObjectName(QStringLiteral("keyFields"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  const Platform p = a_.platform();
  addLabelled(column, localized("Sunucu adresi"),
              boundField(QStringLiteral("server"), a_.server(), serverPlaceholder(p), false,
                         [this](QString t) { a_.setServer(std::move(t)); }));
  addLabelled(column, localized("Yayın anahtarı"),
              secretInput(QStringLiteral("key"), PlatformAccount::Secret::streamKey, QString()));
  addSecretProblem(column, box);
  if (p == Platform::kick)
    addLabelled(column, localized("Kanal adı (sohbet için)"),
                boundField(QStringLiteral("channel"), a_.channelSlug(),
                           localized("%@/… kısmı", SetupAddresses::standard().kickDomain), false,
                           [this](QString t) { a_.setChannelSlug(std::move(t)); }));
  const auto note = [&](const QString& text, const char* name) {
    auto* label = noteLabel(text, 11, box);
    label->setObjectName(QString::fromLatin1(name));
    column->addWidget(label);
  };
  if (p == Platform::twitch && lc_.format() == OutputFormat::tall)
    note(localized("Twitch dikey görüntüyü yanları boş gösterir; Twitch'in kendi dikey akışı henüz desteklenmiyor."),
         "tallNote");
  const QString hint = keyHint(p);
  if (!hint.isEmpty()) note(hint, "keyHint");
  if (!isKeyOnly(p)) note(localized("Bu yolda sohbet, otomatik başlık ve izleyici sayısı gelmez."), "keyPathNote");
  return box;
}

QWidget* PlatformSetup::keyGuideSection() {
  const std::optional<KeyGuide> guide = keyGuide(a_.platform());
  auto* box = new QWidget(body_);
  box->setObjectName(QStringLiteral("keyGuide"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  SetupCard* steps = SetupCard::standard(box);
  steps->setObjectName(QStringLiteral("steps"));
  for (qsizetype i = 0; i < guide->steps.size(); ++i) {
    auto* number = new StepNumber(QString::asprintf("%lld", static_cast<long long>(i + 1)), steps);
    number->setObjectName(QStringLiteral("stepNumber"));
    number->setAccessibleName(number->text());
    auto* text = new TintLabel(guide->steps[i], 12.5, primaryColour());
    text->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(number, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    steps->column()->addLayout(row);
  }
  if (guide->page) {
    // The studio's capsule, sized to the title with the arrow that says it leaves for the browser.
    auto* link = new HeaderButton(guide->page->title + QStringLiteral("  ↗"), QString(), false, steps);
    link->setObjectName(QStringLiteral("guidePage"));
    link->setToolTip(localized("Tarayıcıda açılır"));
    const QUrl url = guide->page->url;
    connect(link, &QAbstractButton::clicked, this, [this, url] {
      if (hooks_.openLink) hooks_.openLink(url);
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(30, 0, 0, 0);
    row->addWidget(link);
    row->addStretch(1);
    steps->column()->addLayout(row);
  }
  column->addWidget(steps);
  SetupCard* keyCard = SetupCard::standard(box);
  keyCard->column()->addWidget(keyFields());
  if (a_.needsNewKey()) {
    QWidget* warning = warningLine(localized("Kayıtlı anahtarla bir yayın yapıldı. Bu yayın için yenisini gir."),
                                   TintLabel::warning(), false, keyCard);
    warning->setObjectName(QStringLiteral("spentKey"));
    keyCard->column()->addWidget(warning);
  }
  column->addWidget(keyCard);
  auto* facts = new SetupCard(0.045, 0.07, 12, 0, box);
  facts->setObjectName(QStringLiteral("facts"));
  facts->column()->setSpacing(0);
  const auto addFact = [&](const QString& symbol, const QString& text) {
    if (!facts->column()->isEmpty()) facts->column()->addWidget(divider(40, facts));
    auto* row = new QWidget(facts);
    row->setObjectName(QStringLiteral("fact"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(10);
    layout->addWidget(new SetupSymbol(symbol, 12, TintLabel::secondary(), row, 18), 0, Qt::AlignTop);
    layout->addWidget(noteLabel(text, 11.5, row), 1);
    facts->column()->addWidget(row);
  };
  addFact(QStringLiteral("person.crop.circle.badge.checkmark"), guide->requirement);
  addFact(portraitFacts(a_.platform()) ? QStringLiteral("rectangle.portrait") : QStringLiteral("rectangle"),
          guide->formatNote);
  if (guide->afterStart) addFact(QStringLiteral("hand.tap"), *guide->afterStart);
  if (guide->beforeEnd) addFact(QStringLiteral("stop.circle"), *guide->beforeEnd);
  column->addWidget(facts);
  return box;
}

QWidget* PlatformSetup::methodBlock(std::optional<MethodChooser::Pose> from) {
  auto* block = new MethodChooser(a_, others_, from, body_);
  block->setObjectName(QStringLiteral("methods"));
  connect(block, &MethodChooser::toggled, this, &PlatformSetup::toggleOthers);
  connect(block, &MethodChooser::chosen, this, &PlatformSetup::chooseMethod);
  methods_ = block;
  return block;
}

QWidget* PlatformSetup::orientationCard(std::optional<PictureChoice::Note> from) {
  auto* card = new PictureChoice(a_, from, body_);
  connect(card, &PictureChoice::picked, this, &PlatformSetup::refresh);
  picture_ = card;
  return card;
}

QAbstractButton* PlatformSetup::reconnectButton(const QString& label, bool solid, bool spinner, QWidget* parent) {
  const QString text = a_.busy() ? localized("Onay bekleniyor…") : label;
  QAbstractButton* button = nullptr;
  if (solid)
    button = new SolidButton(text, ControlSize::regular, parent);
  else if (a_.busy() && spinner)
    button = new WaitingButton(text, WaitingButton::Look::plain, parent);
  else
    button = new QPushButton(text, parent);
  button->setEnabled(!a_.busy());
  connect(button, &QAbstractButton::clicked, this, [this] {
    if (!a_.busy() && hooks_.connect) hooks_.connect(a_);
  });
  busyButtons_.append(button);
  return button;
}

QWidget* PlatformSetup::connectedSection() {
  const Platform p = a_.platform();
  auto* box = new QWidget(body_);
  box->setObjectName(QStringLiteral("account"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* avatar = new PlatformAvatar({p, a_.token().has_value(), a_.useAccount(), a_.avatar()}, 76, true, false, box);
  column->addWidget(avatar, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  auto* name = new TintLabel(a_.displayName().value_or(shownName(p)), 19, primaryColour(), box);
  name->setObjectName(QStringLiteral("accountName"));
  QFont nameFont = gfx::uiFont(19, gfx::UiWeight::bold);
  nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  name->setFont(nameFont);
  column->addWidget(name, 0, Qt::AlignHCenter);
  column->addSpacing(3);
  const bool ownKind = a_.ownApp() || !hasBuiltInApp(a_);
  QStringList line;
  if (a_.handle()) line << *a_.handle() << QStringLiteral("·");
  line << (ownKind ? localized("Kendi uygulamanla bağlı") : localized("Pellavo ile bağlı"));
  auto* kind = new TintLabel(line.join(QStringLiteral("  ")), 12, TintLabel::secondary(), box);
  kind->setObjectName(QStringLiteral("connectionLine"));
  column->addWidget(kind, 0, Qt::AlignHCenter);
  column->addSpacing(14);
  QAbstractButton* change = reconnectButton(localized("Hesabı Değiştir"), false, true, box);
  change->setObjectName(QStringLiteral("switchAccount"));
  auto* cut = new QPushButton(localized("Bağlantıyı Kes…"), box);
  cut->setObjectName(QStringLiteral("disconnect"));
  connect(cut, &QPushButton::clicked, this, [this, p] {
    const QString title = localized("%@ bağlantısı kesilsin mi?", displayName(p));
    const QString message = p == Platform::custom ? QString()
                                                  : localized("Pellavo'nun bu hesaba erişimi %@'da da geri alınır. "
                                                              "İstediğin zaman yeniden bağlayabilirsin.",
                                                              displayName(p));
    hooks_.confirm(window(), title, message, [account = QPointer<PlatformAccount>(&a_)] {
      if (account) account->disconnect();
    });
  });
  column->addWidget(hbox(box, 8, {nullptr, change, cut, nullptr}));
  if (a_.expired()) {
    column->addSpacing(18);
    SetupCard* card = SetupCard::standard(box);
    card->setObjectName(QStringLiteral("expired"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SetupSymbol(QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), 13,
                                  TintLabel::warning()));
    row->addWidget(noteLabel(localized("%@ oturumu doldu. Yayın ve sohbet için hesabı yeniden bağla.", displayName(p)),
                             12),
                   1);
    row->addSpacing(6);
    row->addWidget(reconnectButton(localized("Yeniden Bağla"), true, false, card));
    card->column()->addLayout(row);
    column->addWidget(card);
  }
  if (QWidget* device = deviceCard()) {
    column->addSpacing(12);
    column->addWidget(device);
  }
  column->addSpacing(22);
  auto* featureCard = new SetupCard(0.045, 0.07, 12, 0, box);
  featureCard->column()->setSpacing(0);
  bool first = true;
  for (const Feature& f : features(p)) {
    if (!first) featureCard->column()->addWidget(divider(44, featureCard));
    first = false;
    auto* row = new QWidget(featureCard);
    row->setFixedHeight(38);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(12);
    layout->addWidget(new SetupSymbol(QString::fromLatin1(f.symbol), 13, greenColour(), row, 22));
    layout->addWidget(new TintLabel(f.text, 12.5, primaryColour(), row), 1);
    featureCard->column()->addWidget(row);
  }
  column->addWidget(featureCard);
  if (!a_.expired() && hooks_.needsReconnect && hooks_.needsReconnect(p)) {
    column->addSpacing(10);
    SetupCard* card = SetupCard::standard(box);
    card->setObjectName(QStringLiteral("moderation"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SetupSymbol(QStringLiteral("person.badge.shield.checkmark.fill"), 13, TintLabel::warning()), 0,
                   Qt::AlignTop);
    row->addWidget(noteLabel(localized("Mesaj silme, uzaklaştırma ve yasaklama için hesabı bir kez yeniden bağla."),
                             11.5),
                   1);
    row->addSpacing(6);
    row->addWidget(reconnectButton(localized("Yeniden Bağla"), false, false, card), 0, Qt::AlignTop);
    card->column()->addLayout(row);
    column->addWidget(card);
  }
  if (p == Platform::x && ownKind) {
    column->addSpacing(10);
    SetupCard* card = SetupCard::standard(box);
    card->setObjectName(QStringLiteral("bearer"));
    card->column()->setSpacing(5);
    addLabelled(card->column(), localized("Bearer Token (sohbet için)"),
                secretInput(QStringLiteral("bearer"), PlatformAccount::Secret::appBearer,
                            localized("Geliştirici portalı › Keys and Tokens")));
    card->column()->addSpacing(5);
    card->column()->addWidget(noteLabel(localized("X sohbeti bu uygulama anahtarıyla okunur. Portalda yalnız "
                                                  "oluşturulduğunda görünür; kopyalamadıysan Regenerate ile yenisini al."),
                                        11));
    column->addWidget(card);
  }
  return box;
}

}  // namespace pellavo
