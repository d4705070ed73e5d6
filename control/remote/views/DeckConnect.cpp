#include "control/remote/views/DeckConnect.h"

#include "control/remote/RemoteServer.h"
#include "platform/gfx/QrImage.h"
#include "platform/gfx/UiFont.h"
#include "studio/look/BrandMark.h"
#include "studio/look/Palette.h"
#include "studio/look/PulsingDot.h"
#include "studio/look/SegmentedPicker.h"
#include "studio/look/SolidButton.h"
#include "studio/look/TextLink.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

using gfx::qrImage;
using gfx::uiFont;
using gfx::UiWeight;

constexpr int kBox = 168;

QLabel* label(const QString& text, double px, UiWeight weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(uiFont(px, weight));
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, color);
  l->setPalette(palette);
  return l;
}

// A filled circle of the given diameter.
class Dot : public QWidget {
 public:
  Dot(QColor color, int size, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(size, size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
  }

 private:
  QColor color_;
};

}  // namespace

QPixmap deckIcon(int side, double ratio) {
  QPixmap icon(QSize(side, side) * ratio);
  icon.setDevicePixelRatio(ratio);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF square(0, 0, side, side);
  QPainterPath outline;
  outline.addRoundedRect(square.adjusted(0.25, 0.25, -0.25, -0.25), side * 9.5 / 40, side * 9.5 / 40);
  QLinearGradient ground(square.topLeft(), square.bottomLeft());
  ground.setColorAt(0, QColor(0x2A, 0x2A, 0x2E));
  ground.setColorAt(1, QColor(0x0E, 0x0E, 0x10));
  p.fillPath(outline, ground);
  const double inset = side * 0.32;
  p.fillPath(pellavoMark(square.adjusted(inset, inset, -inset, -inset), 1), QColor(0x32, 0xD7, 0x4B));
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1), 0.5));
  p.drawPath(outline);
  return icon;
}

QString deckAppLink() {
  const QString configured = Defaults::shared().value(QStringLiteral("deck.appLink")).toString();
  return configured.startsWith(QLatin1String("https://")) ? configured
                                                          : QStringLiteral("https://apps.apple.com/app/pellavo-deck");
}

// ---- QRFlip

QRFlip::QRFlip(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
  setFixedSize(kBox, kBox);
  turn_->setDuration(620);
  turn_->setEasingCurve(QEasingCurve::OutBack);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    angle_ = v.toDouble();
    update();
  });
}

void QRFlip::setFaces(std::optional<QImage> front, std::optional<QImage> back, bool dimBack) {
  front_ = std::move(front);
  back_ = std::move(back);
  dimBack_ = dimBack;
  update();
}

void QRFlip::turnTo(double angle, bool animated) {
  turn_->stop();
  if (!animated || qFuzzyCompare(angle, angle_)) {
    angle_ = angle;
    update();
    return;
  }
  turn_->setStartValue(angle_);
  turn_->setEndValue(angle);
  turn_->start();
}

void QRFlip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool back = showsBack(angle_);
  // Turn the card about its vertical axis with a little perspective: the near edge grows, the far one shrinks.
  const double radians = qDegreesToRadians(angle_);
  const double w = width(), h = height();
  QTransform turn;
  turn.translate(w / 2, h / 2);
  QTransform perspective;
  perspective.setMatrix(std::cos(radians), 0, -0.45 * std::sin(radians) / w, 0, 1, 0, 0, 0, 1);
  turn = perspective * turn;
  turn.translate(-w / 2, -h / 2);
  if (back) {
    // The back face reads correctly once the card has turned past the edge.
    QTransform mirror;
    mirror.translate(w, 0);
    mirror.scale(-1, 1);
    turn = mirror * turn;
  }
  if (std::abs(std::cos(radians)) < 0.01) return;
  p.setTransform(turn);
  const double radius = 33.6 * std::min(w, h) / 168.0;
  const QRectF card(0, 0, w, h);
  QPainterPath outline;
  outline.addRoundedRect(card, radius, radius);
  p.fillPath(outline, Qt::white);
  const std::optional<QImage>& face = back ? back_ : front_;
  if (face) {
    const double inset = 16.8 * std::min(w, h) / 168.0;
    const double side = std::min(w, h) - 2 * inset;
    const QRectF square(card.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    p.save();
    if (back && dimBack_) {
      p.setOpacity(0.3);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      // A soft face: the code drawn small and scaled up reads as blurred.
      p.drawImage(square, face->scaled(face->width() / 10, face->height() / 10, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation));
    } else {
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(square, *face);
    }
    p.restore();
  }
  p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ---- DeckKeys

QPainterPath pellavoMark(const QRectF& rect, double progress) {
  const double size = std::min(rect.height() / 2, rect.width() / 1.34);
  QPainterPath mark = markArcPoints(false, 40, rect.center(), size, std::min(2 * progress, 1.0));
  if (progress > 0.5) mark.addPath(markArcPoints(true, 40, rect.center(), size, 2 * progress - 1));
  mark.setFillRule(Qt::WindingFill);
  return mark;
}

DeckKeys::DeckKeys(QWidget* parent) : QWidget(parent), frames_(new QTimer(this)), draw_(new QVariantAnimation(this)) {
  setFixedSize(kBox, kBox);
  frames_->setInterval(34);  // at most 30 frames a second
  connect(frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  draw_->setStartValue(0.0);
  draw_->setEndValue(1.0);
  draw_->setDuration(700);
  draw_->setEasingCurve(QEasingCurve::OutCubic);
  connect(draw_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    drawn_ = v.toDouble();
    update();
  });
}

bool DeckKeys::animating() const { return frames_->isActive(); }

void DeckKeys::setMode(Mode mode, bool still) {
  const bool enteringLit = mode == Mode::lit && (mode_ != Mode::lit || drawn_ == 0);
  mode_ = mode;
  still_ = still;
  if (mode_ == Mode::chase && !still_) frames_->start();
  else frames_->stop();
  if (enteringLit) {
    draw_->stop();
    drawn_ = 0;
    if (still_) drawn_ = 1;
    else QTimer::singleShot(150, draw_, [this] { if (mode_ == Mode::lit) draw_->start(); });
  }
  update();
}

double DeckKeys::keyLight(Mode mode, int index, double t) {
  // Clockwise from the top left; the centre key (4) has no place in the ring.
  static constexpr int ring[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};
  if (mode != Mode::chase || index < 0 || index > 8 || ring[index] < 0) return 0;
  const double head = std::fmod(9 * t, 8.0);
  double d = head - ring[index];
  if (d < 0) d += 8;
  return d < 3 ? std::pow(1 - d / 3, 1.6) : 0;
}

void DeckKeys::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double scale = std::min(width(), height()) / 168.0;
  p.scale(scale, scale);
  const auto grey = [](double level) { return QColor::fromRgbF(float(level), float(level), float(level)); };
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, 168, 168), 33.6, 33.6);
  p.fillPath(body, grey(0.055));
  const double t = still_ ? kStillTime : QDateTime::currentMSecsSinceEpoch() / 1000.0 - 978'307'200.0;
  constexpr double size = 33.04;
  for (int i = 0; i < 9; ++i) {
    const QPointF corner(25.2 + (i % 3) * 42.28, 25.2 + (i / 3) * 42.28);
    const bool litCentre = i == 4 && mode_ == Mode::lit;
    QPainterPath base;
    base.addRoundedRect(QRectF(corner, QSizeF(size, size)), 0.24 * size, 0.24 * size);
    p.fillPath(base, grey(litCentre ? 0.62 : 0.09));
    const QRectF capRect(corner, QSizeF(size, 0.94 * size));
    QPainterPath cap;
    cap.addRoundedRect(capRect, 0.24 * size, 0.24 * size);
    p.fillPath(cap, litCentre ? QColor(Qt::white) : grey(0.72 * keyLight(mode_, i, t) + 0.17));
    if (i == 4 && mode_ != Mode::chase) {
      const double side = 0.42 * size;
      const QRectF square(capRect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
      p.fillPath(pellavoMark(square, mode_ == Mode::lit ? drawn_ : 1.0), grey(mode_ == Mode::lit ? 0.06 : 0.36));
    }
  }
}

// ---- DeckConnect

DeckConnect::DeckConnect(DeckPlace place, RemoteServer& server, DeckFlowStep first, std::function<void()> onDone,
                         std::optional<Demo> demo, std::optional<QStringList> demoDevices,
                         std::optional<std::vector<DeckKnown>> demoKnown, QWidget* parent)
    : QWidget(parent), place_(place), server_(server), onDone_(std::move(onDone)), demo_(demo),
      demoDevices_(std::move(demoDevices)), demoKnown_(std::move(demoKnown)), step_(demo ? demo->step : first),
      phase_(demo ? demo->phase : DeckPhase{}), seenTimer_(new QTimer(this)) {
  auto* box = new QWidget(this);
  box->setFixedSize(kBox, kBox);
  flip_ = new QRFlip(box);
  keys_ = new DeckKeys(box);
  flip_->turnTo(step_ == DeckFlowStep::pair ? 180 : 0, false);
  column_ = new QWidget(this);
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(0, 0, 0, 0);
  columnLayout_->setSpacing(0);
  if (place_ == DeckPlace::settings) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(column_, 1);
    pickerLayout_ = columnLayout_;
  } else {
    setFixedWidth(320);
    const Appearance a = appearanceOf(this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 14);
    stack->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(11);
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setPixmap(deckIcon(40, devicePixelRatioF()));
    header->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(label(QStringLiteral("Pellavo Deck"), 14, UiWeight::semibold, Palette::primary(a), this));
    names->addWidget(label(localized("iPhone ve iPad için, ücretsiz"), 11.5, UiWeight::regular, Palette::secondary(a), this));
    header->addLayout(names, 1);
    stack->addLayout(header);
    stack->addSpacing(16);
    pickerLayout_ = new QVBoxLayout;
    pickerLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(pickerLayout_);
    stack->addSpacing(18);
    stack->addWidget(box, 0, Qt::AlignHCenter);
    stack->addSpacing(14);
    stack->addWidget(column_);
    stack->addSpacing(16);
    auto* hide = new TextLink(localized("Menüde gösterme"), 11, this);
    hide->setToolTip(localized("Ayarlar › Pellavo Deck'te her zaman bulunur."));
    connect(hide, &TextLink::clicked, this, [this] {
      server_.setInviteHidden(true);
      if (onDone_) onDone_();
    });
    stack->addWidget(hide, 0, Qt::AlignHCenter);
  }

  seenTimer_->setInterval(30'000);
  connect(seenTimer_, &QTimer::timeout, this, &DeckConnect::rebuild);
  if (!demo_) {
    connect(&server_, &RemoteServer::connectingChanged, this, &DeckConnect::connectingChanged);
    connect(&server_, &RemoteServer::joinsChanged, this, &DeckConnect::joined);
    connect(&server_, &RemoteServer::refusalsChanged, this, &DeckConnect::refused);
  }
  for (auto signal : {&RemoteServer::enabledChanged, &RemoteServer::codeChanged, &RemoteServer::devicesChanged,
                      &RemoteServer::errorChanged, &RemoteServer::listeningChanged, &RemoteServer::knownChanged})
    connect(&server_, signal, this, &DeckConnect::rebuild);
  rebuild();
}

DeckConnect::~DeckConnect() {
  if (enabledHere_ && server_.devices().isEmpty()) server_.setEnabled(false);
}

QStringList DeckConnect::devices() const { return demoDevices_ ? *demoDevices_ : server_.devices(); }

std::vector<DeckKnown> DeckConnect::knownList() const {
  if (demoKnown_) return *demoKnown_;
  std::vector<DeckKnown> known;
  for (const RemoteServer::Known& entry : server_.known()) known.push_back({entry.name, entry.seen});
  return known;
}

DeckView DeckConnect::view() const {
  return {place_, step_, phase_, adding_, server_.enabled(), !deckRows(devices(), knownList()).empty()};
}

void DeckConnect::setStep(DeckFlowStep step) {
  if (step == step_) return;
  step_ = step;
  if (step_ == DeckFlowStep::pair && !server_.enabled() && !demo_) {
    enabledHere_ = place_ == DeckPlace::popover;
    server_.setEnabled(true);
  }
  rebuild();
}

double DeckConnect::elapsed() const { return since_ ? since_->elapsed() / 1000.0 : 0.0; }

void DeckConnect::toConnecting() {
  since_.emplace();
  since_->start();
  phase_ = {DeckPhase::Kind::connecting, {}};
  step_ = DeckFlowStep::pair;
  rebuild();
}

void DeckConnect::connectingChanged() {
  if (server_.connecting()) {
    if (phase_.kind == DeckPhase::Kind::idle && !deckShowsList(view())) toConnecting();
    return;
  }
  if (phase_.kind != DeckPhase::Kind::connecting) return;
  QTimer::singleShot(1500, this, [this] {
    if (phase_.kind == DeckPhase::Kind::connecting && !server_.connecting() && !pendingJoin_) {
      phase_ = {};
      rebuild();
    }
  });
}

void DeckConnect::joined() {
  if (phase_.kind == DeckPhase::Kind::idle && place_ == DeckPlace::settings && !adding_ && !server_.lastJoinedNew())
    return;
  const QString name = server_.lastJoined();
  pendingJoin_ = true;
  if (phase_.kind != DeckPhase::Kind::connecting) toConnecting();
  const int wait = int(std::max(0.0, 1.0 - elapsed()) * 1000);
  QTimer::singleShot(wait, this, [this, name] {
    pendingJoin_ = false;
    phase_ = {DeckPhase::Kind::done, name};
    step_ = DeckFlowStep::pair;
    rebuild();
    QTimer::singleShot(place_ == DeckPlace::popover ? 1900 : 2800, this, [this] {
      if (phase_.kind != DeckPhase::Kind::done) return;
      if (place_ == DeckPlace::popover) {
        if (onDone_) onDone_();
        return;
      }
      phase_ = {};
      adding_ = false;
      rebuild();
    });
  });
}

void DeckConnect::refused() {
  if (pendingJoin_ || deckShowsList(view())) return;
  if (phase_.kind == DeckPhase::Kind::idle) toConnecting();
  const int token = ++failToken_;
  const int wait = int(std::max(0.0, 0.7 - elapsed()) * 1000);
  QTimer::singleShot(wait, this, [this, token] {
    const bool open = phase_.kind == DeckPhase::Kind::connecting || phase_.kind == DeckPhase::Kind::failed;
    if (token != failToken_ || pendingJoin_ || !open) return;
    phase_ = {DeckPhase::Kind::failed, {}};
    rebuild();
    QTimer::singleShot(4500, this, [this, token] {
      if (token != failToken_ || phase_.kind != DeckPhase::Kind::failed) return;
      phase_ = {};
      rebuild();
    });
  });
}

void DeckConnect::rebuild() {
  const DeckView v = view();
  const bool list = deckShowsList(v);
  const bool qr = (phase_.kind == DeckPhase::Kind::idle || phase_.kind == DeckPhase::Kind::failed) && !list;
  flip_->setVisible(qr);
  keys_->setVisible(!qr);
  if (qr) {
    flip_->setFaces(qrImage(deckAppLink()), qrImage(server_.pairingURL()), !server_.enabled());
    flip_->turnTo(step_ == DeckFlowStep::pair ? 180 : 0, isVisible());
  } else {
    DeckKeys::Mode mode = DeckKeys::Mode::lit;
    if (phase_.kind == DeckPhase::Kind::connecting) mode = DeckKeys::Mode::chase;
    else if (phase_.kind == DeckPhase::Kind::idle && devices().isEmpty()) mode = DeckKeys::Mode::sleep;
    keys_->setMode(mode, demo_.has_value());
  }
  if (list && !seenTimer_->isActive()) seenTimer_->start();
  if (!list) seenTimer_->stop();

  // The column is small; making it again on each change keeps every text true to the state.
  while (QLayoutItem* item = columnLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (pickerLayout_ != columnLayout_) {
    while (QLayoutItem* item = pickerLayout_->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
  }
  picker_ = nullptr;
  if (list) {
    columnLayout_->addWidget(makeDeviceList());
  } else {
    auto* pickerRow = new QWidget(column_);
    auto* pickerLayout = new QHBoxLayout(pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(14);
    picker_ = new SegmentedPicker({localized("İndir"), localized("Eşleştir")}, pickerRow);
    picker_->setAccessibleName(localized("Adım"));
    picker_->setSelection(step_ == DeckFlowStep::get ? 0 : 1);
    picker_->setEnabled(phase_.kind != DeckPhase::Kind::connecting && phase_.kind != DeckPhase::Kind::done);
    connect(picker_, &SegmentedPicker::picked, this,
            [this](int index) { setStep(index == 0 ? DeckFlowStep::get : DeckFlowStep::pair); });
    pickerLayout->addWidget(picker_);
    if (adding_ && (phase_.kind == DeckPhase::Kind::idle || phase_.kind == DeckPhase::Kind::failed)) {
      auto* cancel = new TextLink(localized("Vazgeç"), 11.5, pickerRow);
      connect(cancel, &TextLink::clicked, this, [this] {
        adding_ = false;
        rebuild();
      });
      pickerLayout->addWidget(cancel);
    }
    if (place_ == DeckPlace::settings) {
      pickerLayout->addStretch(1);
      columnLayout_->addWidget(pickerRow);
      columnLayout_->addSpacing(14);
    } else {
      pickerLayout_->addWidget(pickerRow, 0, Qt::AlignHCenter);
    }
    columnLayout_->addWidget(makeTexts());
    columnLayout_->addSpacing(place_ == DeckPlace::settings ? 12 : 14);
    columnLayout_->addWidget(makeActions());
  }
  columnLayout_->addStretch(1);
}

QWidget* DeckConnect::makeTexts() {
  const Appearance a = appearanceOf(this);
  auto* block = new QWidget(column_);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  const QString key = deckTextKey(view());
  QString title, second;
  QColor titleColor = Palette::primary(a);
  if (key == QLatin1String("connecting")) {
    title = localized("Bağlanıyor…");
    second = localized("Bağlantı şifreleniyor");
  } else if (key == QLatin1String("failed")) {
    title = localized("Bağlanamadı");
    titleColor = Palette::warning.in(a);
    second = localized("Kod değişmiş olabilir; QR kodu yeniden okut.");
  } else if (key == QLatin1String("done")) {
    title = QStringLiteral("✓ ") + localized("Bağlandı");
    titleColor = Palette::success.in(a);
    second = localized("%@ artık bu Mac'i yönetebilir.", phase_.device);
  } else if (key == QLatin1String("get")) {
    title = localized("iPhone'unun kamerasıyla okut");
    second = localized("App Store'da Pellavo Deck açılır.");
  } else if (key == QLatin1String("pair")) {
    title = localized("Deck'te “QR Kodu Okut”a dokun");
    second = localized("Telefon ve Mac aynı Wi-Fi ağında olmalı.");
  } else {
    title = localized("Telefondan kumanda kapalı");
    second = localized("Eşleştirmek için bu Mac'in telefonu dinlemesi gerekir.");
  }
  const Qt::Alignment along = place_ == DeckPlace::popover ? Qt::AlignHCenter : Qt::AlignLeft;
  auto* head = label(title, 13, UiWeight::semibold, titleColor, block);
  head->setAlignment(along);
  layout->addWidget(head);
  auto* line = label(second, 11.5, UiWeight::regular, Palette::secondary(a), block);
  line->setWordWrap(true);
  line->setAlignment(along);
  layout->addWidget(line);
  return block;
}

QWidget* DeckConnect::makeActions() {
  const Appearance a = appearanceOf(this);
  auto* block = new QWidget(column_);
  block->setMinimumHeight(54);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  const QString key = deckActionKey(view());
  const Qt::Alignment along = place_ == DeckPlace::popover ? Qt::AlignHCenter : Qt::AlignLeft;
  if (key == QLatin1String("get")) {
    auto* send = new SolidButton(localized("Telefonuna Gönder"), ControlSize::large, block);
    send->setToolTip(localized("App Store bağlantısını kopyala; mesajla ya da e-postayla telefonuna gönder"));
    connect(send, &SolidButton::clicked, this, [send] {
      QGuiApplication::clipboard()->setText(deckAppLink());
      send->setText(localized("Kopyalandı"));
      QTimer::singleShot(1600, send, [send] { send->setText(localized("Telefonuna Gönder")); });
    });
    layout->addWidget(send, 0, along);
  } else if (key == QLatin1String("pair")) {
    auto* codeRow = new QWidget(block);
    auto* codeLayout = new QHBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(8);
    codeLayout->addWidget(label(localized("Kod"), 11.5, UiWeight::regular, Palette::secondary(a), codeRow));
    auto* code = label(RemoteServer::displayCode(server_.code()), 15, UiWeight::semibold, Palette::primary(a), codeRow);
    QFont mono = code->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    code->setFont(mono);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLayout->addWidget(code);
    layout->addWidget(codeRow, 0, along);
    layout->addWidget(makeStatusLine(), 0, along);
  } else if (key == QLatin1String("off")) {
    auto* open = new SolidButton(localized("Eşleştirmeyi Aç"), ControlSize::large, block);
    connect(open, &SolidButton::clicked, this, [this] { server_.setEnabled(true); });
    layout->addWidget(open, 0, along);
  }
  const bool open = phase_.kind == DeckPhase::Kind::idle || phase_.kind == DeckPhase::Kind::failed;
  if (place_ == DeckPlace::settings && step_ == DeckFlowStep::pair && server_.enabled() && open) {
    auto* renew = new TextLink(localized("Kodu yenile…"), 11.5, block);
    connect(renew, &TextLink::clicked, this, &DeckConnect::confirmRenewal);
    layout->addWidget(renew, 0, Qt::AlignLeft);
  }
  return block;
}

QWidget* DeckConnect::makeStatusLine() {
  const Appearance a = appearanceOf(this);
  auto* line = new QWidget(column_);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  QWidget* mark = nullptr;
  QString text;
  const QStringList names = devices();
  if (const auto error = server_.error()) {
    mark = new Dot(Palette::warning.in(a), 7, line);
    text = *error;
  } else if (!names.isEmpty() && !adding_) {
    mark = new Dot(Palette::success.in(a), 7, line);
    text = localized("Bağlı: ") + names.join(QStringLiteral(", "));
  } else if (server_.listening() || demo_) {
    mark = new PulsingDot(Palette::success, 6, !demo_, line);
    mark->setFixedSize(12, 12);
    text = localized("Telefon bekleniyor");
  } else {
    mark = new Dot(Palette::tertiary(a), 7, line);
    text = localized("Hazırlanıyor…");
  }
  layout->addWidget(mark, 0, Qt::AlignVCenter);
  auto* words = label(text, 11.5, UiWeight::medium, Palette::secondary(a), line);
  words->setWordWrap(server_.error().has_value());
  layout->addWidget(words);
  return line;
}

QWidget* DeckConnect::makeDeviceList() {
  const Appearance a = appearanceOf(this);
  auto* block = new QWidget(column_);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  const QStringList names = devices();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const DeckRow& row : deckRows(names, knownList())) {
    auto* line = new QWidget(block);
    auto* rowLayout = new QHBoxLayout(line);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(7);
    rowLayout->addWidget(new Dot(row.online ? Palette::success.in(a) : Palette::primary(a, 0.25 / 0.85), 7, line));
    rowLayout->addWidget(label(row.name, 13, UiWeight::semibold, Palette::primary(a), line));
    const QString state =
        row.online ? localized("Bağlı") : localized("Bağlı değil · ") + seenText(row.seen, now);
    rowLayout->addWidget(label(state, 11.5, UiWeight::regular, Palette::secondary(a), line));
    rowLayout->addStretch(1);
    layout->addWidget(line);
  }
  layout->addSpacing(1);
  QString caption;
  if (!names.isEmpty()) caption = localized("Sahneleri, anları ve yayını telefondan yönetebilirsin.");
  else if (server_.enabled() || demo_) caption = localized("Deck'i açınca kendiliğinden bağlanır.");
  else caption = localized("Telefondan kumanda kapalı; açınca Deck kendiliğinden bağlanır.");
  auto* words = label(caption, 11.5, UiWeight::regular, Palette::secondary(a), block);
  words->setWordWrap(true);
  layout->addWidget(words);
  layout->addSpacing(9);
  auto* buttons = new QWidget(block);
  auto* buttonLayout = new QHBoxLayout(buttons);
  buttonLayout->setContentsMargins(0, 0, 0, 0);
  buttonLayout->setSpacing(16);
  auto* add = new QPushButton(localized("Yeni Cihaz Bağla"), buttons);
  connect(add, &QPushButton::clicked, this, [this] {
    adding_ = true;
    setStep(DeckFlowStep::pair);
    rebuild();
  });
  auto* renew = new TextLink(localized("Kodu yenile…"), 11.5, buttons);
  connect(renew, &TextLink::clicked, this, &DeckConnect::confirmRenewal);
  buttonLayout->addWidget(add);
  buttonLayout->addWidget(renew);
  buttonLayout->addStretch(1);
  layout->addWidget(buttons);
  return block;
}

void DeckConnect::confirmRenewal() {
  QMessageBox box(QMessageBox::Warning, localized("Eşleştirme kodu yenilensin mi?"),
                  localized("Eşleştirme kodu yenilensin mi?"), QMessageBox::NoButton, this);
  box.setInformativeText(localized("Bağlı bütün cihazlar düşer; her birinde yeni kodu girmen gerekir."));
  QPushButton* renew = box.addButton(localized("Kodu Yenile"), QMessageBox::DestructiveRole);
  box.addButton(localized("Vazgeç"), QMessageBox::RejectRole);
  box.exec();
  if (box.clickedButton() == renew) server_.renewCode();
}

}  // namespace pellavo
