#include "live/golive/LiveCenter.h"
#include "live/sheet/DestinationSheet.h"
#include "live/sheet/PlatformSetup.h"
#include "live/targetlab/TargetLab.h"
#include "live/targetlab/TargetLabParts.h"
#include "live/window/DestinationStrip.h"
#include "live/window/LiveWindowLinks.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace pellavo {

namespace {

// The studio's panel background, edge to edge, under one view.
class PanelGround : public QWidget {
 public:
  PanelGround(QWidget* view, Appearance appearance) : appearance_(appearance) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(view);
  }

  QSize fitting() {
    layout()->activate();
    const int width = sizeHint().width();
    return {width, hasHeightForWidth() ? heightForWidth(width) : sizeHint().height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::raised.in(appearance_)); }

 private:
  Appearance appearance_;
};

// `view` in a transparent frame of the given width with the padding around it.
QWidget* padded(QWidget* view, int width, QMargins padding) {
  auto* frame = new QWidget;
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(padding);
  column->addWidget(view);
  frame->setFixedWidth(width);
  return frame;
}

bool moving(const QWidget& host) {
  for (const auto* motion : host.findChildren<QAbstractAnimation*>())
    if (motion->state() == QAbstractAnimation::Running) return true;
  return false;
}

}  // namespace

bool TargetLab::snapshot(const QString& name, QWidget* view, std::optional<QSize> size, bool dark,
                         const QString& folder) {
  const Appearance appearance = dark ? Appearance::dark : Appearance::light;
  auto host = std::make_unique<PanelGround>(view, appearance);
  host->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  host->setAttribute(Qt::WA_DontShowOnScreen);
  host->setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowAppearance(host.get(), appearance);
  host->move(-6000, -6000);
  host->resize(size.value_or(QSize(560, 500)));
  host->show();
  // The layout gets its rounds (a fitted height changes what wraps), each with
  // the events it posts; a motion that did not jump to its end (one of Qt's
  // own) is waited for, up to the second the pictures used to wait.
  QElapsedTimer waited;
  waited.start();
  for (int round = 0; round < 3 || (moving(*host) && waited.elapsed() < 1050); ++round) {
    host->layout()->activate();
    if (!size) host->resize(host->fitting());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (round >= 2 && moving(*host)) runMainLoop(0.02);
  }
  const QString file = name + QStringLiteral(".png");
  // Only a picture that reached the disk is reported as written.
  if (host->size().isEmpty() || !gfx::writeWidgetPng(host.get(), QDir(folder).filePath(file))) {
    print(QStringLiteral("çizilemedi: ") + name);
    return false;
  }
  print(QStringLiteral("yazıldı: %1 (%2×%3)").arg(file).arg(host->width()).arg(host->height()));
  host->hide();
  return true;
}

int drawTargetPictures(LiveCenter& lc, const QString& folder, const QString& language) {
  // A spent TikTok key and an Instagram key with a server, so the pictures show the warnings.
  lc.destinations().account(Platform::tiktok).setKeySpent(true);
  lc.destinations().account(Platform::instagram).setKey(kQueryKey.left(11));
  lc.destinations().account(Platform::instagram).setServer(kFacebookEdge);

  const LiveWindowServices links = LiveWindowServices::standard(lc, nullptr);
  auto sheet = [&](std::optional<Platform> start) {
    DestinationSheet::Services sheetLinks{PlatformSetup::Services::standard(lc, links), links.connectAccountChats, nullptr};
    return new DestinationSheet(lc, start, [] {}, sheetLinks);
  };
  // Pictures of the views at rest, never of a motion on its way.
  const bool wasInstant = StudioMotion::instant();
  StudioMotion::setInstant(true);
  int missed = 0;
  auto draw = [&](const QString& name, QWidget* view, std::optional<QSize> size, bool dark) {
    if (!TargetLab::snapshot(name, view, size, dark, folder)) ++missed;
  };
  for (const bool dark : {true, false}) {
    const QString tail = QLatin1Char('-') + language + QLatin1Char('-') + (dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
    draw(QStringLiteral("hedef-ekle") + tail, sheet(std::nullopt), std::nullopt, dark);
    for (Platform p : kKeyPlatforms) {
      const QString id = toString(p);
      draw(QStringLiteral("kurulum-") + id + tail, sheet(p), QSize(560, 620), dark);
      auto* setup = new PlatformSetup(lc.destinations().account(p), lc, PlatformSetup::Services::standard(lc, links));
      draw(QStringLiteral("kurulum-tam-") + id + tail, padded(setup, 560, QMargins(32, 20, 32, 20)), std::nullopt, dark);
    }
    lc.setFormat(OutputFormat::wide);
    auto* strip = new DestinationStrip(lc, links, [](std::optional<Platform>) {});
    draw(QStringLiteral("hedefler") + tail, padded(strip, 600, QMargins(20, 20, 20, 20)), std::nullopt, dark);
    lc.setFormat(OutputFormat::both);
  }
  StudioMotion::setInstant(wasInstant);
  return missed;
}

}  // namespace pellavo
