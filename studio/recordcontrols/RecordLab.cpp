/*
 * Builds the record controls as stand-alone widget trees and writes them to PNG files, two for
 * each appearance. recordLabFlags() sets the shared appearance first, then has toolbarRows() and
 * settingsForm() build fresh trees and hands each to the PNG writer. The order matters because
 * text colours are fixed while a tree is built, whereas the ground looks up its colour when it
 * paints. One recording centre serves all the trees and has to outlive them, since the record
 * controls keep a reference to it.
 */
#include "studio/recordcontrols/RecordLab.h"

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/CameraSwitch.h"
#include "studio/widgets/CardSurface.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/recordcontrols/RecordControls.h"
#include "support/Localized.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>

namespace pellavo {

namespace {

// A plain panel in the window colour of its appearance.
class LabGround : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
  }
};

// The colour goes into the label's own palette once, so a label does not follow a later change of
// appearance; the trees are built anew for each one instead.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

QWidget* toolbarRows(RecordCenter& rc, Appearance a) {
  // Made without a parent, so it belongs to the caller, which holds it in a unique_ptr; the rows
  // and their controls go with it.
  auto* column = new LabGround;
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (RecordButton::Demo demo : {RecordButton::Demo::idle, RecordButton::Demo::recording, RecordButton::Demo::saving,
                                  RecordButton::Demo::saved}) {
    auto* row = new QWidget(column);
    // Four rows of 52 px with no spacing or margins stack to a picture of 560 by 208.
    row->setFixedSize(560, 52);
    auto* bar = new QHBoxLayout(row);
    bar->setContentsMargins(18, 0, 12, 0);
    bar->setSpacing(12);
    QFont title = gfx::uiFont(16, gfx::UiWeight::bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    bar->addWidget(textLabel(localized("Önizleme"), title, Palette::primary(a), row));
    bar->addStretch(1);
    bar->addWidget(new RecordButton(rc, demo, row));
    auto* camera = new CameraSwitch(row);
    camera->setAttribute(Qt::WA_TransparentForMouseEvents);  // still
    bar->addWidget(camera);
    rows->addWidget(row);
  }
  return column;
}

QWidget* settingsForm(RecordCenter& rc, Appearance a) {
  auto* ground = new LabGround;
  ground->setFixedSize(400, 170);
  auto* column = new QVBoxLayout(ground);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(6);
  column->addWidget(textLabel(localized("Kayıt"), gfx::uiFont(11, gfx::UiWeight::semibold), Palette::secondary(a), ground));
  auto* card = new CardSurface(10, ground);
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  rows->setContentsMargins(12, 10, 12, 10);
  rows->setSpacing(10);
  auto* both = new QWidget(content);
  auto* bothRows = new QVBoxLayout(both);
  bothRows->setContentsMargins(0, 0, 0, 0);
  bothRows->setSpacing(2);
  auto* always = new SwitchRow(localized("Yayını bilgisayara da kaydet"), both);
  // A Qt button ignores setChecked() until it is checkable, so this comes first.
  always->setCheckable(true);
  always->setChecked(true);
  bothRows->addWidget(always);
  bothRows->addWidget(textLabel(localized("MP4 olarak, yayındaki kaliteyle; ikinci kez kodlanmaz."), gfx::uiFont(11),
                                Palette::secondary(a), both));
  rows->addWidget(both);
  // The fixed 12.4 billion bytes reads as "12 GB", as sizes from ten gigabytes on are shown
  // without a decimal.
  rows->addWidget(new RecordSourcesToggle(rc, 12'400'000'000, content));
  card->setContent(content);
  column->addWidget(card);
  column->addStretch(1);
  return ground;
}

}  // namespace

std::optional<int> recordLabFlags(const CommandLine& line, Defaults& settings) {
  const std::optional<QString> folder = line.value(QStringLiteral("--recordlab"));
  if (!folder) return std::nullopt;
  QDir().mkpath(*folder);
  // Whatever language is not "en" is filed under "tr".
  const QString lang = appLanguage() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("tr");
  // Left as constructed: the lab sets no engine hooks.
  RecordServices neighbours;
  RecordCenter rc(neighbours, settings);
  for (const auto& [appearance, name] : {std::pair{Appearance::light, QStringLiteral("acik")},
                                         std::pair{Appearance::dark, QStringLiteral("koyu")}}) {
    StudioAppearance::shared().setAppearance(appearance);
    // In Turkish the light turn gives kaydet-tr-acik.png and ayar-tr-acik.png, so languages and
    // appearances can share a folder without their names clashing.
    const QString tail = lang + QLatin1Char('-') + name + QStringLiteral(".png");
    // Owned by this turn of the loop, so the widgets are gone before the next appearance is set
    // and before rc is destroyed.
    std::unique_ptr<QWidget> rows(toolbarRows(rc, appearance));
    (void)gfx::writeWindowPng(rows.get(), QDir(*folder).filePath(QStringLiteral("kaydet-") + tail));
    std::unique_ptr<QWidget> form(settingsForm(rc, appearance));
    (void)gfx::writeWindowPng(form.get(), QDir(*folder).filePath(QStringLiteral("ayar-") + tail));
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace pellavo
