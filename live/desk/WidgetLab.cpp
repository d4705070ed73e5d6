#include "live/desk/WidgetLab.h"

#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatHub.h"
#include "live/desk/LiveWidgetView.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveEnvironment.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioStyle.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/ProcessSwitches.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cstdio>

namespace pellavo {

namespace {

// The lab's ground: opaque grey of the appearance, rounded 12.
class LabFrame : public QWidget {
 public:
  LabFrame(bool dark, QWidget* content) : dark_(dark) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), 12, 12);
    p.fillPath(path, dark_ ? QColor::fromRgbF(0.13f, 0.13f, 0.14f) : QColor::fromRgbF(0.95f, 0.95f, 0.95f));
  }

 private:
  bool dark_;
};

// The chat the lab shows: the sample chat, connection statuses, one line on
// air, then two lines of the lab's own.
void postLabChat(ChatHub& hub) {
  const QList<ChatMessage>& samples = ChatDemo::samples();
  for (const ChatMessage& m : samples) hub.post(m, false);
  hub.setStatus(Platform::youtube, localized("Bağlı"));
  hub.setStatus(Platform::twitch, localized("Bağlı"));
  hub.setStatus(Platform::kick, localized("Bağlı"));
  if (samples.size() > 1) hub.setHighlighted(samples.at(1));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  ChatMessage d10;
  d10.id = QStringLiteral("d10");
  d10.platform = Platform::twitch;
  d10.author = QStringLiteral("mavis");
  d10.text = QStringLiteral("Sahne geçişi çok akıcı, hangi paketi kullanıyorsun?");
  d10.time = now;
  d10.mod = true;
  d10.sender = QStringLiteral("s1");
  ChatMessage d11;
  d11.id = QStringLiteral("d11");
  d11.platform = Platform::youtube;
  d11.author = QStringLiteral("Elif Yıldırım");
  d11.text = QStringLiteral("İstanbul'dan selamlar 👋");
  d11.time = now;
  hub.post(d10, false);
  hub.post(d11, false);
}

bool shot(LiveCenter& center, AudioCenter& audio, const QString& name, bool dark, const QString& folder, int width,
          int height) {
  StudioAppearance::shared().setAppearance(dark ? Appearance::dark : Appearance::light);
  auto* view = new LiveWidgetView(nullptr, center, *center.services().chat, audio, {}, WidgetModeration::of(center));
  LabFrame frame(dark, view);
  frame.setFixedSize(width, height);
  const auto written = gfx::writeWindowPng(&frame, QDir(folder).filePath(name + QStringLiteral(".png")));
  // "yazıldı" comes from the writer, and only for a picture it wrote.
  if (!written) std::fputs(("çizilemedi: " + name + QLatin1Char('\n')).toUtf8().constData(), stdout);
  return written.ok();
}

}  // namespace

int widgetLab(const QString& folder, const LabCenter& labCenter, AudioCenter& audio) {
  setSuppressSaves();
  setDryRun();
  if (!qobject_cast<StudioStyle*>(QApplication::style())) QApplication::setStyle(new StudioStyle);
  LiveCenter& center = labCenter();
  postLabChat(*center.services().chat);
  center.broadcast().setLiveStatus({{Platform::youtube, 184}, {Platform::twitch, 62}, {Platform::kick, 27}});
  int written = 0;
  written += shot(center, audio, QStringLiteral("koyu"), true, folder, 360, 560);
  written += shot(center, audio, QStringLiteral("acik"), false, folder, 360, 560);
  written += shot(center, audio, QStringLiteral("kucuk"), true, folder, 320, 300);
  written += shot(center, audio, QStringLiteral("genis"), true, folder, 520, 420);
  std::fflush(stdout);
  return written;
}

std::optional<int> widgetLabFlags(const CommandLine& line, const LabCenter& center, AudioCenter& audio) {
  const std::optional<QString> folder = line.value(QStringLiteral("--widgetlab"));
  if (!folder) return std::nullopt;
  QDir().mkpath(*folder);
  widgetLab(*folder, center, audio);
  return 0;
}

}  // namespace pellavo
