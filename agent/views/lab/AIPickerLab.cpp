/*
 * Draws a fixed set of widget pictures into PNG files, each in a light and a dark version, and
 * prints a line on the outcome of each. For every picture runAIPickerLab() first puts the store
 * into the wanted state, then builds a new widget and hands it to render(), which shows it in an
 * off-screen window and writes the file. Motions are made instant around the whole loop, and the
 * settings used for the pictures are removed at the end. aiPickerLabFlags() starts all this from a
 * command line option.
 */
#include "agent/views/lab/AIPickerLab.h"

#include "agent/views/AILogo.h"
#include "agent/views/AIPicker.h"
#include "agent/views/ModelSelect.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace pellavo {
namespace {

// The window background the pictures sit on.
class Backdrop : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::window.of(this)); }
};

// Flushed per line, so progress appears at once even when the output goes to a pipe or a file.
void printLine(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Takes over `content`: it becomes a child of the window on the stack and is destroyed with it on
// return. It must therefore come from `new` and not be used afterwards.
void render(const QString& folder, const QString& name, Appearance appearance, QWidget* content) {
  Backdrop window;
  // The window goes through a real show, with its events and layout, without appearing on the
  // screen.
  window.setAttribute(Qt::WA_DontShowOnScreen);
  setWindowAppearance(&window, appearance);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  content->setParent(&window);
  layout->addWidget(content);
  window.adjustSize();
  window.show();
  // Fitted a second time because the show event can change the content's size: a ModelSelect made
  // with `startOpen` unfolds only then.
  window.adjustSize();
  QApplication::processEvents();
  // The suffix tells the versions apart: "1-claude" becomes "1-claude-acik.png" in light and
  // "1-claude-koyu.png" in dark.
  const QString file =
      QDir(folder).filePath(name + (appearance == Appearance::light ? QStringLiteral("-acik") : QStringLiteral("-koyu")) +
                            QStringLiteral(".png"));
  // A picture that could not be written is named, not left as a silent gap.
  const Result<QString> written = gfx::writeWidgetPng(&window, file);
  printLine((written ? QStringLiteral("yazıldı: ") : QStringLiteral("yazılamadı: ")) + name);
  window.hide();
}

// `width` is the outer width, padding included: 360 with a padding of 16 leaves 328 for the inner
// widget. The box has no parent until render() gives it one.
QWidget* padded(QWidget* inner, int padding, std::optional<int> width = std::nullopt) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->addWidget(inner);
  if (width) box->setFixedWidth(*width);
  return box;
}

}  // namespace

int runAIPickerLab(const QString& folder, Defaults& settings) {
  QDir().mkpath(folder);
  // The store works on the lab's own keys, the same ones removed at the end.
  AIChoiceStore store(settings, {keys::aiPickerLabModel, keys::aiPickerLabEffort});
  const std::vector<AIPickerEngine> engines{
      {QStringLiteral("claude"), AIBrand::claude, QStringLiteral("Claude"), QStringLiteral("v2.1.325"), AgentKind::claude,
       true},
      {QStringLiteral("codex"), AIBrand::chatgpt, QStringLiteral("ChatGPT"), QStringLiteral("v0.165.0"), AgentKind::codex,
       true},
      {QStringLiteral("device"), AIBrand::device, localized("Bu bilgisayar"), localized("cihaz üstü"), std::nullopt, true},
  };
  const QString autoEffort = localized("Önerilen: okuma orta, son kurgu düşük");
  // Captures `engines` and `store` by reference, so the inputs are good only while this function
  // runs. The selection callback does nothing, as nobody clicks in a picture.
  const auto inputs = [&](const QString& selected, const QString& effortText) {
    return AIPickerInputs{engines, selected, [](const QString&) {}, &store, effortText};
  };
  // `choose` may be empty. `make` has to build a new widget on each call, because render()
  // destroys the one it gets and every picture is drawn twice.
  struct Picture {
    QString name;
    std::function<void()> choose;
    std::function<QWidget*()> make;
  };
  const std::vector<Picture> pictures{
      {QStringLiteral("1-claude"),
       [&] {
         store.setModel(QStringLiteral("opus"), AgentKind::claude);
         store.setEffort(QStringLiteral("xhigh"), AgentKind::claude);
       },
       [&] { return new AIPicker(inputs(QStringLiteral("claude"), autoEffort)); }},
      {QStringLiteral("2-chatgpt"),
       [&] {
         const std::vector<AIModels::Model>& codex = AIModels::codexModels();
         // Takes the second model if there is one; with fewer than two it falls back to the
         // automatic choice instead of reading past the end.
         store.setModel(codex.size() > 1 ? std::optional(codex[1].id) : std::nullopt, AgentKind::codex);
         store.setEffort(QStringLiteral("max"), AgentKind::codex);
       },
       [&] { return new AIPicker(inputs(QStringLiteral("codex"), autoEffort)); }},
      {QStringLiteral("3-otomatik"),
       [&] {
         store.setModel(std::nullopt, AgentKind::claude);
         store.setEffort(std::nullopt, AgentKind::claude);
       },
       [&] { return new AIPicker(inputs(QStringLiteral("claude"), autoEffort)); }},
      {QStringLiteral("4-bu-mac"), {}, [&] { return new AIPicker(inputs(QStringLiteral("device"), QString())); }},
      {QStringLiteral("5-isaretler"), {},
       [&] {
         auto* row = new QWidget;
         auto* line = new QHBoxLayout(row);
         line->setContentsMargins(30, 30, 30, 30);
         line->setSpacing(24);
         for (AIBrand brand : kAIBrands) {
           auto* column = new QVBoxLayout;
           column->setSpacing(12);
           for (double size : {96.0, 30.0, 16.0}) column->addWidget(new AILogo(brand, size, settings), 0, Qt::AlignHCenter);
           // The logos get their parent here, when their column joins a layout that already
           // belongs to `row`.
           line->addLayout(column);
         }
         return row;
       }},
      {QStringLiteral("7-model-acik"), {},
       [&] { return padded(new ModelSelect(AgentKind::claude, store, true), 16, 360); }},
      {QStringLiteral("6-dugme"),
       [&] {
         store.setModel(QStringLiteral("opus"), AgentKind::claude);
         store.setEffort(QStringLiteral("xhigh"), AgentKind::claude);
       },
       [&] {
         auto* row = new QWidget;
         auto* line = new QHBoxLayout(row);
         line->setContentsMargins(20, 20, 20, 20);
         line->setSpacing(12);
         for (const char* id : {"claude", "codex", "device"})
           line->addWidget(new AIPickerButton(inputs(QString::fromLatin1(id), QString()), false));
         return row;
       }},
  };
  // Pictures of the views at rest, never of a motion on its way.
  const bool wasInstant = StudioMotion::instant();
  StudioMotion::setInstant(true);
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    for (const Picture& picture : pictures) {
      // Without a `choose`, a picture shows what earlier ones left in the store. "7-model-acik"
      // relies on the automatic choice set by "3-otomatik"; placed after "6-dugme" it would show
      // opus instead.
      if (picture.choose) picture.choose();
      render(folder, picture.name, appearance, picture.make());
    }
  }
  // Puts back the value found before the loop, which may already have been true.
  StudioMotion::setInstant(wasInstant);
  // Only these two agents had choices stored above; the device engine has no agent.
  for (const char* agent : {"claude", "codex"}) {
    removeSetting(settings, keys::aiPickerLabModel.at(QLatin1String(agent)));
    removeSetting(settings, keys::aiPickerLabEffort.at(QLatin1String(agent)));
  }
  (void)settings.flush();
  return 0;
}

// An empty result means the option was not given. Otherwise the pictures have been drawn by the
// time this returns, and the value is the run's result.
std::optional<int> aiPickerLabFlags(const CommandLine& line, Defaults& settings) {
  const std::optional<QString> folder = line.value(QStringLiteral("--aipickerlab"));
  if (!folder) return std::nullopt;
  return runAIPickerLab(*folder, settings);
}

}  // namespace pellavo
