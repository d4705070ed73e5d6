/*
 * Maps command-line flags to lab runs and contains the updater, Wi-Fi and model labs themselves.
 * runFlags builds the table from the studio's models, runFlagTable picks an entry, and labs that
 * write to a folder go through runFolderLab. For the updater views, updateLab puts one LabUpdater
 * into a state with show, builds a real widget on its centre, then has renderOwned write and
 * delete it before the next state is set. modelFetch draws nothing: it asks the shared model store
 * for two models, waits for the callbacks and tries to load each file.
 */
#include "app/labs/UpdateLab.h"

#include "app/shell/AppIdentity.h"
#include "app/updater/GateUpdate.h"
#include "app/updater/UpdateButton.h"
#include "app/updater/UpdateCenter.h"
#include "app/updater/UpdatePanel.h"
#include "app/labs/DeckLab.h"
#include "diagnostics/labs/windows/LabWindowTools.h"
#include "diagnostics/labs/windows/RemoveLab.h"
#include "diagnostics/labs/windows/StoreLab.h"
#include "app/labs/SettingsLab.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "diagnostics/labs/tracking/TrackLab.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/views/AccountGateView.h"
#include "platform/vision/ModelStore.h"
#include "platform/vision/VisionNet.h"
#include "vision/matte/RVMatte.h"
#include "sources/wifi/WiFiNetworks.h"
#include "sources/wifi/WiFiSendSheet.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "engine/switcher/CameraInfo.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace pellavo::UpdateLab {

namespace {

using updater::HandInstall;
using updater::InstallPlan;
using updater::UpdateCenter;
using updater::UpdatePhase;
namespace phase = updater::phase;

// Flushed line by line, because standard output sent to a pipe or file is otherwise held back in a
// buffer. The UTF-8 bytes are a temporary that lives until fputs has returned.
void printUpdateLabLine(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

AccountRelease sampleRelease() {
  AccountRelease r;
  r.version = QStringLiteral("0.3.0");
  r.build = QStringLiteral("214");
  // A release's notes read in the studio's language, as the gate's sample does.
  r.notes = localized(
      "Dikey yayın için yeni yerleşim: telefon ekranı ve geniş ekran aynı anda.\n"
      "Konfeti daha hafif; zayıf bilgisayarlarda kare düşmüyor.\n"
      "Mağazada editörün seçimi ve puanlar.");
  // The package form this updater installs, and a C library every supported system has.
  r.url = QStringLiteral("https://pellavo.app/downloads/0123456789abcdef/Pellavo-0.3.0-214.tar.gz");
  // 32 times two characters gives 64, the length of a SHA-256 digest in hexadecimal.
  r.sha256 = QStringLiteral("ab").repeated(32);
  r.bytes = 48'213'504;
  r.minimumSystem = QStringLiteral("2.31");
  r.date = QStringLiteral("2026-11-23T08:00:00Z");
  return r;
}

// The total in the Downloading states, equal to the byte count in sampleRelease; change both
// together. 20'400'000 of it is about 42 percent, 31'000'000 about 64.
constexpr int64_t kSampleBytes = 48'213'504;

// The name becomes part of the file name, so two rows with the same one would write over each
// other.
struct ButtonState {
  const char* name;
  UpdatePhase phase;
  bool mandatory;
};

// Both panel tables use the same file prefix, so a name must be unique across the two, not just
// within its own.
struct PanelState {
  const char* name;
  UpdatePhase phase;
  bool mandatory, live;
  std::optional<InstallPlan> plan;
  HandInstall hand;
};

// The updater's own model, over settings and a download folder of the lab's:
// a centre made on the user's folders would clear their pending download.
struct LabUpdater {
  // Members are destroyed in reverse order: the account and the centre go first, then the settings
  // they were given, and last the folder that holds the files. Keep this order when adding a
  // member.
  QTemporaryDir folder;
  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<UpdateCenter> center;
  std::unique_ptr<AccountCenter> account;

  LabUpdater() {
    defaults = std::make_unique<Defaults>(folder.filePath(QStringLiteral("defaults.json")), QStringList());
    // Starts from the standard environment and replaces what would reach outside the lab: the
    // download folder, quitting, opening an address and showing a file.
    UpdateCenter::Environment environment = UpdateCenter::Environment::standard();
    environment.updateFolder = folder.filePath(QStringLiteral("Updates"));
    environment.quit = [] {};
    environment.openUrl = [](const QUrl&) {};
    environment.showFile = [](const QString&) {};
    center = std::make_unique<UpdateCenter>(*defaults, std::move(environment));
    AccountSettings settings;
    settings.appVersion = appVersion();
    settings.appBuild = appBuild();
    // A plain pointer; the settings remain owned by this struct and must outlast the account
    // centre.
    settings.defaults = defaults.get();
    settings.background = false;
    settings.watchers = false;
    account = std::make_unique<AccountCenter>(std::move(settings));
  }

  // Hands over the whole state each time, with an empty plan and showArchive as defaults, so a
  // picture does not depend on the one before it. Call it before building the widget that is to
  // show the state.
  void show(bool mandatory, bool live, UpdatePhase phase, std::optional<InstallPlan> plan = std::nullopt,
            HandInstall hand = HandInstall::showArchive) {
    center->setLab(UpdateCenter::Lab{sampleRelease(), mandatory, live});
    center->showForSnapshot(std::move(phase), std::move(plan), std::nullopt, hand);
  }
};

// `content` on one colour, `padding` points round it.
QWidget* onGround(QWidget* content, const QColor& ground, Appearance appearance, int padding) {
  auto* host = new QWidget;
  QPalette palette = qtPalette(appearance);
  palette.setColor(QPalette::Window, ground);
  host->setPalette(palette);
  host->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(padding, padding, padding, padding);
  // The host takes exactly its content's size hint plus the padding, so nobody has to resize it: a
  // padding of 14 makes it 28 wider and 28 higher than the content.
  row->setSizeConstraint(QLayout::SetFixedSize);
  // Makes the content a child of the host, so deleting the host is enough.
  row->addWidget(content);
  return host;
}

QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

// Takes over the view and deletes it with its children whether or not the picture was written; the
// caller must not touch it afterwards. The result adds 1 or 0 to updateLab's count.
bool renderOwned(const QString& name, QWidget* view, const QString& folder) {
  const bool written = renderPNG(name, view, folder);
  delete view;
  return written;
}

}  // namespace

// The entries capture references to the models, or a copy of LabModels, which is itself made of
// references. The table can therefore outlive the struct passed in, but not the models behind it.
std::vector<LabFlag> labFlags(const LabModels& models) {
  return {
      {"--modelfetch", 0, [](const QStringList&) { return modelFetch(); }},
      {"--removelab", 0,
       [&moments = models.moments, &triggers = models.triggers, &kits = models.kits, &store = models.store](
           const QStringList&) { return removeLab(moments, triggers, kits, store); }},
      {"--fxlab", 0,
       [](const QStringList&) {
         // This lab has no folder and so bypasses runFolderLab; the preparation has to be called
         // here.
         prepareLabRun();
         return fxLab(printLine);
       }},
      {"--storelab", 2, [&store = models.store](const QStringList& a) { return StoreLab::start(store, a.at(0), a.at(1)); }},
      {"--settingslab", 1,
       [models](const QStringList& a) {
         return runFolderLab(a.at(0), [models](const QString& folder) { return settingsLab(folder, models); });
       }},
      {"--decklab", 1, [](const QStringList& a) { return runFolderLab(a.at(0), deckLabRun); }},
      {"--updatelab", 1,
       [](const QStringList& a) {
         // updateLab answers with a picture count, which would read as a failure if used as an
         // exit status, so it is dropped for 0.
         return runFolderLab(a.at(0), [](const QString& folder) {
           updateLab(folder);
           return 0;
         });
       }},
  };
}

// The order of the table decides, not that of the command line: with "--updatelab out
// --modelfetch", modelfetch runs because its entry comes first.
std::optional<int> runFlagTable(const CommandLine& line, std::span<const LabFlag> table) {
  const QStringList& args = line.arguments();
  for (const LabFlag& entry : table) {
    if (!entry.run) continue;
    const qsizetype at = args.indexOf(QLatin1String(entry.flag));
    // The last argument must still lie inside the list. With five entries, a flag at 2 that takes
    // two arguments uses 3 and 4 and runs; at 3 it would need 5 and is passed over.
    if (at < 0 || at + entry.arguments >= args.size()) continue;
    return entry.run(args.mid(at + 1, entry.arguments));
  }
  return std::nullopt;
}

std::optional<int> runFlags(const CommandLine& line, const LabModels& models) {
  // The table is a temporary, but it lives to the end of this expression and so through the whole
  // lab run that the span refers to.
  return runFlagTable(line, labFlags(models));
}

int runFolderLab(const QString& folder, const std::function<int(const QString&)>& lab) {
  prepareLabRun();
  (void)QDir().mkpath(folder);
  return lab(folder);
}

// Leaves shared state changed: motions stay instant and the appearance ends as dark.
int updateLab(const QString& folder) {
  // Pictures are drawn without turning the event loop: every motion at its end.
  StudioMotion::setInstant(true);
  LabUpdater lab;
  int written = 0;
  const ButtonState buttons[] = {
      {"yeni", phase::Idle{}, false},
      {"zorunlu", phase::Idle{}, true},
      {"iniyor", phase::Downloading{20'400'000, kSampleBytes}, false},
      {"hazir", phase::Ready{}, false},
  };
  const PanelState panels[] = {
      {"bos", phase::Idle{}, false, false, {}, HandInstall::showArchive},
      {"iniyor", phase::Downloading{20'400'000, kSampleBytes}, false, false, {}, HandInstall::showArchive},
      {"hazir-yayinda", phase::Ready{}, false, true, {}, HandInstall::showArchive},
      {"zorunlu-yayinda", phase::Idle{}, true, true, {}, HandInstall::showArchive},
      {"hata", phase::Failed{localized("İndirilen dosya doğrulanamadı: eksik ya da bozuk inmiş. Yeniden dene.")}, false, false, {},
       HandInstall::showArchive},
  };
  // The steps from a finished download to the restart, as this updater has
  // them: it installs only into a folder the user owns, and otherwise leaves
  // the archive or the package manager to the user.
  const InstallPlan userOwned{QDir::homePath() + QStringLiteral("/.local/opt/pellavo")};
  const PanelState ready[] = {
      {"hazirlaniyor", phase::Preparing{}, false, false, {}, HandInstall::showArchive},
      {"hazir", phase::Ready{}, false, false, userOwned, HandInstall::showArchive},
      {"elle", phase::Manual{}, false, false, {}, HandInstall::showArchive},
      {"elle-paket", phase::Manual{}, false, false, {}, HandInstall::downloadPage},
  };
  // The appearance is switched before the widgets are built, and each picture gets a new widget.
  for (const bool dark : {true, false}) {
    const Appearance a = dark ? Appearance::dark : Appearance::light;
    StudioAppearance::shared().setAppearance(a);
    const QString look = dark ? QStringLiteral("koyu") : QStringLiteral("acik");
    const auto named = [&look](const char* prefix, const char* state) {
      return QLatin1String(prefix) + QLatin1String(state) + QLatin1Char('-') + look;
    };
    for (const ButtonState& s : buttons) {
      lab.show(s.mandatory, false, s.phase);
      auto* button = new updater::UpdateButton(*lab.center);
      // Measured after show has set the phase, since the size hint belongs to the button in that
      // state.
      button->setFixedSize(button->sizeHint());
      written += renderOwned(named("dugme-", s.name), onGround(button, dark ? Palette::window.in(a) : Qt::white, a, 14), folder);
    }
    // The arrays differ in length and so in type; as spans one loop can walk both, giving nine
    // panels for each look.
    for (const auto& table : {std::span<const PanelState>(panels), std::span<const PanelState>(ready)}) {
      for (const PanelState& s : table) {
        lab.show(s.mandatory, s.live, s.phase, s.plan, s.hand);
        auto* panel = new updater::UpdatePanel(sampleRelease(), *lab.center);
        written += renderOwned(named("pencere-", s.name), onGround(panel, dark ? grey(0.17) : Qt::white, a, 0), folder);
      }
    }
  }

  const auto& kinds = CameraInfo::catalogue();
  const auto insta = std::find_if(kinds.begin(), kinds.end(), [](const CameraInfo& c) { return c.id == QLatin1String("insta"); });
  // Built on the lab's temporary settings, so the user's own saved networks are neither read nor
  // changed.
  WiFiNetworks networks(*lab.defaults);
  for (const bool dark : {true, false}) {
    const Appearance a = dark ? Appearance::dark : Appearance::light;
    StudioAppearance::shared().setAppearance(a);
    const QString name = QStringLiteral("wifi-") + (dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
    // Without that camera in the catalogue the iterator is the end and must not be dereferenced;
    // each look is reported as not drawn and the count stays lower.
    if (insta == kinds.end()) {
      printNotDrawn(name);
      continue;
    }
    auto* sheet = new WiFiSendSheet(insta->name, [](const QString&, const QString&) {},
                                    std::pair{QStringLiteral("Ofis"), QStringLiteral("cay-ve-kahve1")}, networks,
                                    [] { return std::optional<QString>(); });
    // The sheet is a window of its own: the ground is its own window colour.
    QPalette palette = qtPalette(a);
    palette.setColor(QPalette::Window, dark ? grey(0.16) : QColor(Qt::white));
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
    written += renderOwned(name, sheet, folder);
  }

  // The update-required screen is always dark.
  StudioAppearance::shared().setAppearance(Appearance::dark);
  // Applied once for the three screens, because only the update phase differs between them.
  lab.account->applyGate(gate::UpdateRequired{sampleRelease()});
  const std::pair<const char*, UpdatePhase> gates[] = {
      {"bos", phase::Idle{}},
      {"iniyor", phase::Downloading{31'000'000, kSampleBytes}},
      {"hazir", phase::Ready{}},
  };
  for (const auto& [state, p] : gates) {
    lab.show(true, false, p);
    auto* screen = new AccountGateView(*lab.account, false);
    // Ties the screen to the centre whose phase show has just set; the account alone supplies only
    // the gate.
    updater::followUpdates(*screen, *lab.center);
    screen->setFixedSize(1100, 720);
    written += renderOwned(QStringLiteral("kapi-") + QLatin1String(state), screen, folder);
  }
  // At most 31: 8 buttons, 18 panels, 2 sheets and 3 gate screens.
  return written;
}

int modelFetch() {
  prepareLabRun();
  ModelStore& models = ModelStore::shared();
  for (const ModelRecord& record : {matte::RVMatte::record(models), ModelRecord::faceLandmarks(models)}) {
    struct Wait {
      std::mutex lock;
      std::condition_variable signal;
      bool done = false;
      std::optional<QString> file;
    };
    // Shared with the callback, which keeps its own reference: an answer that arrives after the
    // wait has timed out still writes into live memory.
    auto wait = std::make_shared<Wait>();
    // Read before the request, so that a higher count afterwards shows a download has begun.
    const int before = models.inFlight();
    std::optional<QString> file = models.availableModel(record, [wait](std::optional<QString> got) {
      std::lock_guard guard(wait->lock);
      wait->file = std::move(got);
      wait->done = true;
      wait->signal.notify_all();
    });
    // Nothing to wait for when no download started: no address, no digest
    // or a failure within the last minute.
    if (!file && models.inFlight() > before) {
      std::unique_lock guard(wait->lock);
      // The predicate covers an answer that came before the wait began as well as false wake-ups.
      // After 120 seconds without one, the file stays empty and is reported as missing.
      wait->signal.wait_for(guard, std::chrono::seconds(120), [&wait] { return wait->done; });
      file = wait->file;
    } else if (!file) {
      // A download that failed at once may still be calling back.
      std::unique_lock guard(wait->lock);
      wait->signal.wait_for(guard, std::chrono::milliseconds(500), [&wait] { return wait->done; });
      file = wait->file;
    }
    bool loaded = false;
    // The network is a temporary, built only to see whether the file loads and dropped at once.
    if (file) loaded = VisionNet("modelfetch", *file).available();
    // Separates two failures: "YOK" means no file was obtained, while a file name followed by
    // "false" means the file is there but did not load.
    printUpdateLabLine(record.name + QStringLiteral(": ") + (file ? QFileInfo(*file).fileName() : QStringLiteral("YOK")) +
                       QStringLiteral(" · açıldı: ") + (loaded ? QStringLiteral("true") : QStringLiteral("false")));
  }
  return 0;
}

}  // namespace pellavo::UpdateLab
