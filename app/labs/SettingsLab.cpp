// The settings lab. It builds the real settings views on the shared models
// with their saving switched off: only the hidden mark it sets on a prepared
// kit root is written.

#include "app/labs/SettingsLab.h"

#include "app/settings/ItemSettingsCard.h"
#include "app/settings/LiveSettings.h"
#include "app/settings/MomentsSettings.h"
#include "app/settings/SettingsControls.h"
#include "app/settings/SettingsRoute.h"
#include "app/settings/SettingsSidebar.h"
#include "app/wiring/LiveSettingsLinks.h"
#include "chat/hub/ChatHub.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/MomentTable.h"
#include "diagnostics/labs/windows/LabWindowTools.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "kits/library/ItemSettings.h"
#include "kits/validation/KitReport.h"
#include "platform/gfx/UiFont.h"
#include "store/client/StoreCenter.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pellavo::UpdateLab {

namespace {

// Shared by the pictures and the live windows. Both put 22 of margin on each side, so a moments
// page has 660 of a full 704 to lay itself out in.
constexpr int kPageWidth = 704;

// The part of a file name that keeps the dark and the light picture of one page from overwriting
// each other.
QString lookName(bool dark) { return dark ? QStringLiteral("koyu") : QStringLiteral("acik"); }

// The appearance is shared by the whole process, so callers switch it before they build a page,
// never between building and writing.
void useAppearance(bool dark) {
  StudioAppearance::shared().setAppearance(dark ? Appearance::dark : Appearance::light);
}

// A pane header over its content: 14 apart, 22 at the sides, 18 above and below.
QWidget* labPage(QWidget* header, QWidget* content, QWidget* page = new QWidget) {
  // The default argument is evaluated at each call, so each page gets a fresh widget. A caller
  // passes its own when something must be tied to the page before its content exists. The layout
  // makes header and content children of the page, which then deletes them with itself.
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(22, 18, 22, 18);
  column->setSpacing(14);
  column->addWidget(header);
  column->addWidget(content);
  return page;
}

// The library comes from the centre's own services, so page and centre work on the same moments.
// That pointer is dereferenced untested and must be set by then. Without a drag the table is drawn
// at rest.
MomentsSettings* momentsPage(MomentCenter& moments, DataSources& data, const MomentRowServices& rows,
                             QWidget* parent = nullptr, MomentTable::PresetDrag drag = std::nullopt) {
  return new MomentsSettings(moments, *moments.services().library, data, rows, [] {}, parent, drag);
}

// The moments page as the settings window lays it out, in a scroll view that
// opens at its top or scrolled to its middle.
QWidget* liveWindowContent(SettingsRoute& route, MomentCenter& moments, DataSources& data,
                           const MomentRowServices& rows, bool scrolled) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* sidebar = new SettingsSidebar(
      route, [](SettingsPane) -> std::optional<QString> { return std::nullopt; }, content);
  // runLiveWindows finds the sidebar by this name; if the two strings differ, the probe only
  // reports that there is no table.
  sidebar->setObjectName(QStringLiteral("labSidebar"));
  row->addWidget(sidebar);

  auto* scroll = new QScrollArea(content);
  scroll->setFrameShape(QFrame::NoFrame);
  // The holder follows the width of the view, which lets the page shrink in a narrow window
  // although the horizontal bar is off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  auto* centred = new QHBoxLayout(holder);
  centred->setContentsMargins(22, 22, 22, 22);
  auto* column = new QWidget(holder);
  column->setMaximumWidth(kPageWidth);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  stack->addWidget(pageHeader(SettingsPane::moments));
  auto* body = new QWidget(column);
  auto* padded = new QVBoxLayout(body);
  padded->setContentsMargins(22, 0, 22, 0);
  padded->addWidget(momentsPage(moments, data, rows, body));
  stack->addWidget(body);
  // Takes up spare height, so a page shorter than the view stays at the top instead of being
  // spread out.
  stack->addStretch(1);
  centred->addStretch(1);
  // The huge stretch gives the column nearly all the width until it meets its maximum; only then
  // do the two side stretches grow. A holder 950 wide has 906 inside its margins: 704 go to the
  // column and about 101 to each side.
  centred->addWidget(column, kPageWidth);
  centred->addStretch(1);
  scroll->setWidget(holder);
  row->addWidget(scroll, 1);
  if (scrolled) {
    QScrollBar* bar = scroll->verticalScrollBar();
    // Before the first layout the bar has no useful range, so the position is set when the range
    // arrives: 0 to 900 gives 450. Each later change of range centres the view again. The bar is
    // also the context object, so the connection ends with it.
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int low, int high) { bar->setValue((low + high) / 2); });
  }
  return content;
}

// Shows one window at a time: build, show, let events run, probe the focus, capture, delete. The
// windows need a running display, unlike the pictures of writePictures.
void runLiveWindows(const QString& folder, MomentCenter& moments, DataSources& data,
                    const MomentRowServices& momentRows) {
  struct Row {
    bool dark;
    bool scrolled;
    const char* file;
  };
  const Row rows[] = {
      {false, false, "ayarlar-acik.png"},
      {true, false, "ayarlar-koyu.png"},
      {true, true, "ayarlar-koyu-kaydirilmis.png"},
  };
  // The lab's own route; each window goes before it does.
  SettingsRoute route(uiSnapshotOptions());
  for (const Row& r : rows) {
    useAppearance(r.dark);
    // The three windows share one route, so the pane is set again before each sidebar is built on
    // it.
    route.setPane(SettingsPane::moments);
    auto* window = new QWidget;
    window->setWindowTitle(title(SettingsPane::moments));
    QPalette palette = qtPalette(r.dark ? Appearance::dark : Appearance::light);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    QWidget* content = liveWindowContent(route, moments, data, momentRows, r.scrolled);
    fill->addWidget(content);
    window->setGeometry(120, 120, 1100, 700);
    window->show();
    window->raise();
    window->activateWindow();
    // Showing, layout and the scroll bar's range handler all depend on events being handled;
    // probing or capturing earlier would meet an unfinished window.
    pumpEvents(3.0);

    // The sidebar's list is the table of the probe: does it take the keyboard focus, and keep it?
    auto* sidebar = window->findChild<SettingsSidebar*>(QStringLiteral("labSidebar"));
    QListView* list = sidebar ? sidebar->list() : nullptr;
    if (!list) {
      printLine(QStringLiteral("kenar çubuğu: tablo bulunamadı"));
    } else {
      const bool refuses = list->focusPolicy() == Qt::NoFocus;
      list->setFocus(Qt::OtherFocusReason);
      // setFocus works in Qt even on a widget whose policy is NoFocus, so the policy has to be
      // part of the test. focusWidget is the window's own record of its focused child and does not
      // need the window to be the active one.
      const bool held = !refuses && window->focusWidget() == list;
      // Three results are possible: a list that refuses focus is reported as not holding it, and
      // one that accepts focus either holds it or does not.
      printLine(QStringLiteral("kenar çubuğu: odak ") + (refuses ? QStringLiteral("almıyor") : QStringLiteral("ALIYOR")) +
                QStringLiteral(", odak denemesi ") + (held ? QStringLiteral("TUTTU") : QStringLiteral("tutmadı")));
      // Gives a changed focus time to be painted before the capture.
      pumpEvents(0.5);
    }
    const QString path = QDir(folder).filePath(QLatin1String(r.file));
    (void)captureWindow(window, path);
    printLine(QStringLiteral("yazıldı: ") + path);
    window->hide();
    delete window;
  }
}

void writePictures(const QString& folder, const LabModels& models) {
  ItemSettings& item = models.itemSettings;
  // Must come before the value is set and the listener is called, since both act on the studio's
  // shared store.
  item.transient = true;
  const std::vector<KitSetting> settings = settingsLabSample();
  {
    // The lock covers only the change. The inner block ends before onChange runs, so a listener
    // can take the same lock without blocking on this thread.
    std::lock_guard guard(item.lock);
    // Within the sample slider's 0.3 to 1.5 and different from its default of 1, so the card shows
    // a value that was really read from the store. The item and setting names must match
    // itemCardPage and settingsLabSample.
    item.set(QStringLiteral("lab"), QStringLiteral("power"), QJsonValue(1.3));
  }
  if (item.onChange) item.onChange();

  for (const bool dark : {true, false}) {
    useAppearance(dark);
    windowPNG(QStringLiteral("oge-ayarlari-") + lookName(dark),
              labPage(pageHeader(SettingsPane::transition), itemCardPage(item, settings)), dark, folder, kPageWidth);
  }
  for (const bool dark : {true, false}) {
    useAppearance(dark);
    // A new page is built for each look, after the switch, rather than one page being recoloured.
    windowPNG(QStringLiteral("anlar-") + lookName(dark),
              labPage(pageHeader(SettingsPane::moments), momentsPage(models.moments, models.data, models.momentRows)), dark, folder,
              kPageWidth);
  }
  // The table reads the drag when it is made: the first row 1.6 rows down.
  useAppearance(true);
  // This picture exists in the dark look only, so its name carries no look. The loop above ended
  // in the light one, which is why dark is set again first.
  QWidget* dragged = labPage(pageHeader(SettingsPane::moments),
                             momentsPage(models.moments, models.data, models.momentRows, nullptr,
                                         std::pair<int, double>{0, 1.6}));
  windowPNG(QStringLiteral("anlar-surukleme"), dragged, true, folder, kPageWidth);
  for (const bool dark : {true, false}) {
    useAppearance(dark);
    // The studio's own links; the lab presses nothing, so the sample alert
    // and the store have nowhere to go.
    auto* pane = new QWidget;
    // The pane is made before the live page because the links need it as an argument while the
    // page is still being constructed; labPage then lays out that same pane.
    auto* live = new LiveSettings(models.triggers, models.moments, models.momentLibrary,
                                  models.defaults, liveSettingsLinks(models.liveWindow, models.chat, nullptr, models.alerts,
                                                                        models.itemSettings, nullptr, [] {}, pane));
    windowPNG(QStringLiteral("canli-yayin-") + lookName(dark), labPage(pageHeader(SettingsPane::live), live, pane),
              dark, folder, kPageWidth);
  }
}

}  // namespace

// One setting of each of four kinds, so a single card shows all their controls. The id "power" is
// the one writePictures gives a value.
std::vector<KitSetting> settingsLabSample() {
  const QJsonArray list{
      QJsonObject{{"id", "color"}, {"type", "color"}, {"name", QStringLiteral("Işığın rengi")}, {"default", "#FF5C1A"}},
      QJsonObject{{"id", "power"}, {"type", "slider"}, {"name", QStringLiteral("Işığın gücü")},
                  {"min", 0.3}, {"max", 1.5}, {"default", 1}},
      QJsonObject{{"id", "debris"}, {"type", "toggle"}, {"name", QStringLiteral("Cam kırıntıları")}, {"default", true}},
      QJsonObject{{"id", "side"}, {"type", "choice"}, {"name", QStringLiteral("Yön")},
                  {"options", QJsonArray{QStringLiteral("Soldan"), QStringLiteral("Sağdan"), QStringLiteral("Ortadan")}},
                  {"default", 0}},
  };
  // The list is wrapped under "settings" because validate takes a whole object, not a bare array.
  KitObject object(QJsonObject{{"settings", list}}, QString(), std::make_shared<KitReport>());
  return KitSetting::validate(object, std::nullopt, KitSetting::Limits::plain());
}

// The header has no parent when it is returned; the layout it is added to takes it over.
QWidget* pageHeader(SettingsPane pane) {
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 4);
  column->setSpacing(5);
  auto* heading = new ToneLabel(title(pane), 15, ToneLabel::Tone::primary, header);
  heading->setFont(gfx::uiFont(15, gfx::UiWeight::bold));
  // The qualified name is needed: inside its own initializer the new variable already hides the
  // function of the same name.
  auto* note = new ToneLabel(pellavo::note(pane), 12.5, ToneLabel::Tone::secondary, header);
  // Lets a long note break into lines instead of forcing the page wider.
  note->setWordWrap(true);
  column->addWidget(heading);
  column->addWidget(note);
  return header;
}

// The card looks up its values under "lab", the item writePictures stores its sample value for;
// another name here would separate the two.
QWidget* itemCardPage(ItemSettings& store, const std::vector<KitSetting>& settings) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* caption = new ToneLabel(localized("Işık Sızıntısı ayarları"), 12, ToneLabel::Tone::secondary, page);
  caption->setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  caption->setContentsMargins(4, 0, 0, 0);
  ItemSettingsCard::Options options;
  options.hasSound = true;
  options.soundLevel = true;
  column->addWidget(caption);
  column->addWidget(new ItemSettingsCard(store, QStringLiteral("lab"), settings, options, {}, nullptr, page));
  return page;
}

void hideSecondMoment(MomentLibrary& library) {
  const auto entries = library.entries();
  // The second moment is at index 1, so fewer than two entries leave nothing to hide.
  if (entries.size() < 2) return;
  // When the library does not accept the change, neither the save nor the listener call happens.
  if (!library.setHidden(entries[1].id, true)) return;
  library.save();
  if (library.onChange) library.onChange();
}

// The order matters: saving is switched off and the packages are rebuilt before any view exists,
// and the moment is hidden before a table lists it. The item store is made transient in
// writePictures, the only path that changes it.
int settingsLab(const QString& folder, const LabModels& models) {
  models.moments.transient = true;
  models.triggers.transient = true;
  models.store.rebuildPackages();
  // Only a prepared kit root is marked; the user's own library is left alone.
  if (qEnvironmentVariableIsSet("PELLAVO_KIT_ROOT")) hideSecondMoment(models.momentLibrary);
  // Only the presence of the variable counts, so an empty value also selects the windows.
  if (qEnvironmentVariableIsSet("PELLAVO_SETTINGSLAB_LIVE")) runLiveWindows(folder, models.moments, models.data, models.momentRows);
  else writePictures(folder, models);
  return 0;
}

}  // namespace pellavo::UpdateLab
