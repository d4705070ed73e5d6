/*
 * Builds a fixed-width column holding a title, a note and a scrolling list of checkable rows, one
 * for each application read from the source at construction. Ticking a row derives a new exclusion
 * list from the channel's current settings and hands it to the audio engine. The rows keep no
 * truth of their own: whenever the channel reports changed settings, they read their tick from it
 * again, with their signals silenced so that the update does not come back as an edit.
 */
#include "studio/mixer/AppExclusionList.h"

#include "audio/engine/AudioCenter.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/mixer/MixerRule.h"
#include "studio/mixer/MixerText.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>

#include <unistd.h>

namespace pellavo {

namespace {

// A mini switch tinted green, then the application's icon and name.
class AppRow : public QAbstractButton {
 public:
  AppRow(const ListedApp& app, QWidget* parent) : QAbstractButton(parent), app_(app) {
    setCheckable(true);
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double cy = height() / 2.0;
    const QRectF track(0, cy - 7, 24, 14);
    look::fillRounded(p, track, 7, isChecked() ? Palette::success.in(a) : Palette::primary(a, 0.22));
    // QRectF::right() is the true edge, 24 here, so the knob runs from 11 to 23 when checked and
    // from 1 to 13 when not, with a 1 px margin at either end.
    const QRectF knob(isChecked() ? track.right() - 13 : track.left() + 1, cy - 6, 12, 12);
    look::fillRounded(p, knob, 6, QColor(Qt::white));
    double x = track.right() + 8;
    // Without an icon the name moves up to x = 32 and takes its place; with one it starts at 57.
    if (!app_.icon.isNull()) {
      app_.icon.paint(&p, QRect(int(x), int(cy - 9), 18, 18));
      x += 18 + 7;
    }
    p.setFont(gfx::uiFont(12));
    p.setPen(Palette::primary(a));
    const QString name = app_.name.isEmpty() ? app_.id : app_.name;
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(name, Qt::ElideRight, width() - x));
  }

 private:
  ListedApp app_;
};

}  // namespace

AppExclusionList::AppExclusionList(AudioCenter& ac, AudioChannel& ch, AppSource& source, QWidget* parent)
    : QWidget(parent), ac_(ac), ch_(ch) {
  // This process is recognised by its pid or by the file name of its executable.
  rows_ = exclusionRows(source.apps(), ::getpid(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  setFixedWidth(330);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  column->addWidget(new MixerText(localized("Hariç Tutulan Uygulamalar"), 14, gfx::UiWeight::semibold,
                                  [](Appearance a) { return Palette::primary(a); }, this));
  auto* note = new MixerText(localized("İşaretlediklerinin sesi yayına gitmez. Görüşme yaptığın uygulamayı (ör. Zoom, "
                                       "Meet için tarayıcı) işaretle; karşı taraf kendi sesini yankılı duymaz."),
                             11.5, gfx::UiWeight::regular, [](Appearance a) { return Palette::secondary(a); }, this);
  note->setWrap(true);
  column->addWidget(note);
  column->addWidget(new MixerRule(Qt::Horizontal, this));
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  for (const ListedApp& app : rows_) {
    auto* row = new AppRow(app, list);
    row->setChecked(isExcluded(app.id));
    connect(row, &QAbstractButton::toggled, this, [this, id = app.id](bool on) { setExcluded(id, on); });
    // Follows changes made elsewhere.
    connect(&ch_, &AudioChannel::settingsChanged, row, [this, row, id = app.id] {
      // setChecked would otherwise emit toggled, which would send the list to the engine again.
      const QSignalBlocker quiet(row);
      row->setChecked(isExcluded(id));
    });
    rows->addWidget(row);
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  list->setAutoFillBackground(false);  // setWidget turns it on
  // A row is 22 px plus 6 px of spacing. Five applications give 140 px, eleven would give 308 and
  // are held at 300 with scrolling, and an empty list still keeps 22.
  const int wanted = int(rows_.size()) * 28;
  scroll->setFixedHeight(std::min(300, std::max(wanted, 22)));
  column->addWidget(scroll);
}

bool AppExclusionList::isExcluded(const QString& id) const { return ch_.settings().excludedApps.contains(id); }

// Removing first prevents duplicates: ticking "a" in a, b, a gives b, a.
QStringList AppExclusionList::withExcluded(QStringList list, const QString& id, bool on) {
  list.removeAll(id);
  if (on) list.append(id);
  return list;
}

// Starts from the channel's stored list and not from the visible rows, so excluded applications
// that are not running now stay excluded.
void AppExclusionList::setExcluded(const QString& id, bool on) {
  ac_.setExcludedApps(&ch_, withExcluded(ch_.settings().excludedApps, id, on));
}

}  // namespace pellavo
