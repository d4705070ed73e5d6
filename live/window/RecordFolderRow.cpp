/*
 * Shows where the recording goes and lets the user change it; the folder itself lives in
 * LiveCenter, so an action writes there and refresh() redraws the row from it. refresh() also asks
 * readSpace() for the free space, which starts a detached worker when the cached figure is stale.
 * The worker posts its answer to the main thread, where it fills the cache and calls refresh()
 * again. The cache and the alive flag are shared pointers because a slow read may finish after the
 * row is gone.
 */
#include "live/window/RecordFolderRow.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "studio/widgets/InWindowSheet.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/MenuTexts.h"
#include "live/window/PaneRules.h"
#include "live/window/StageGeometry.h"
#include "studio/widgets/TintLabel.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStorageInfo>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <thread>

namespace pellavo {
namespace {

// Seconds. This also ends the loop of refresh(), readSpace() and refresh(): the redraw that
// follows an answer finds the cache younger than this and starts no new read.
constexpr double kSpaceFresh = 2.0;

const QString& defaultName() {
  static const QString name = localized("Videolar › Pellavo");
  return name;
}

// A folder that does not exist yet is measured by its parent, so a missing
// "/home/user/Videos/Pellavo" reports the volume of "/home/user/Videos". It climbs a single level;
// if that is missing too, the storage check decides.
std::optional<int64_t> storageFreeBytes(const QString& folder) {
  QString path = folder;
  if (!QFileInfo::exists(path)) path = QFileInfo(path).absolutePath();
  const QStorageInfo storage(path);
  if (!storage.isValid() || !storage.isReady()) return std::nullopt;
  return storage.bytesAvailable();
}

}  // namespace

bool folderIsWritable(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isDir()) return false;
  // The random part keeps the probe from colliding with a file already in the folder or with
  // another probe.
  const QString probe =
      QDir(path).filePath(QStringLiteral(".pellavo-yazma-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
  QFile file(probe);
  // NewOnly fails on an existing name instead of truncating that file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  file.close();
  // A folder that takes new files but does not let them be removed counts as not writable.
  return file.remove();
}

QString homeAbbreviated(const QString& path) {
  const QString home = QDir::homePath();
  if (path == home) return QStringLiteral("~");
  // The slash is part of the match so that with home "/home/user" the path "/home/user2/a" stays
  // whole, while "/home/user/Videos" becomes "~/Videos".
  if (path.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(home.size());
  return path;
}

// `lc` and `links` are kept as references and must outlive the row. An empty `read` falls back to
// storageFreeBytes.
RecordFolderRow::RecordFolderRow(LiveCenter& lc, const LiveWindowServices& links, ReadFreeBytes read, QWidget* parent)
    : QWidget(parent),
      lc_(lc),
      links_(links),
      read_(read ? std::move(read) : ReadFreeBytes(storageFreeBytes)),
      cache_(std::make_shared<Cache>()),
      alive_(std::make_shared<bool>(true)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* title = new QLabel(localized("Kayıt klasörü"), this);
  title->setFont(gfx::uiFont(12));
  row->addWidget(title);
  warning_ = new TintLabel(QStringLiteral("⚠"), 11, TintLabel::warning(), this);
  warning_->setToolTip(localized("Bu klasör şu an bulunamıyor (disk takılı olmayabilir). Yayın başlarken hâlâ yoksa kayıt "
                                 "Videolar › Pellavo'ya yapılır."));
  row->addWidget(warning_);
  row->addStretch(1);
  row->addSpacing(6);
  menu_ = new QToolButton(this);
  menu_->setPopupMode(QToolButton::InstantPopup);
  menu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  menu_->setMaximumWidth(210);
  menu_->setFont(gfx::uiFont(11.5));
  auto* menu = new QMenu(menu_);
  menu_->setMenu(menu);
  // Filled at each opening, so the entries and check marks match the folder in use at that moment.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    fillMenu(*menu);
  });
  row->addWidget(menu_);
  column->addLayout(row);
  // The colour follows the "short" property, which refresh() sets before it asks for a repaint.
  space_ = new TintLabel(QString(), 10.5, [this](Appearance a) {
    return space_->property("short").toBool() ? Palette::warning.in(a) : Palette::secondary(a);
  }, this);
  space_->setToolTip(localized("Kayıt, yayındaki en yüksek kaliteyle yapılır. Süre, seçili platformların kalitesine göre "
                               "yaklaşık hesaptır."));
  column->addWidget(space_);
  connect(&lc_, &LiveCenter::changed, this, &RecordFolderRow::refresh);
  // Switching a destination on or off can change the planned rendition, and with it the hours
  // shown.
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, &RecordFolderRow::refresh);
  refresh();
}

// Tells answers still on their way not to touch the row. The flag is read in the posted
// main-thread step, not on the worker, so a plain bool is enough.
RecordFolderRow::~RecordFolderRow() { *alive_ = false; }

void RecordFolderRow::chooseFolder(const QString& path) {
  // Made absolute and clean because the comparison with the default folder below is one of text.
  const QString chosen = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (!folderIsWritable(chosen)) {
    refused_ = QFileInfo(chosen).fileName();
    alert_ = InWindowSheet::confirm(
        this, localized("Bu klasöre kaydedilemiyor"),
        localized("\"%@\" klasörüne yazılamadı. Yazma izni olan başka bir klasör seç; kayıt klasörü değişmedi.", *refused_),
        localized("Tamam"), {}, [this] {
          refused_.reset();
          alert_ = nullptr;
        });
    return;
  }
  const QString fallback = QDir::cleanPath(lc_.defaultRecordFolder());
  // Choosing the default folder by hand stores none, so the menu ticks the default entry and the
  // row keeps following the default.
  lc_.setRecordFolder(chosen == fallback ? std::nullopt : std::optional<QString>(chosen));
  refresh();
}

void RecordFolderRow::useDefault() {
  if (!lc_.recordFolder()) return;
  lc_.setRecordFolder(std::nullopt);
  refresh();
}

void RecordFolderRow::showInFileManager() {
  QString folder = lc_.recordFolderPath();
  // A missing chosen folder is not created here; the default is made if needed and shown instead.
  if (!QFileInfo::exists(folder)) {
    folder = lc_.defaultRecordFolder();
    QDir().mkpath(folder);
  }
  if (links_.reveal) links_.reveal(folder);
}

// A default folder that does not exist yet is not reported as missing.
bool RecordFolderRow::folderMissing() const {
  return lc_.recordFolder() && !QFileInfo::exists(*lc_.recordFolder());
}

QString RecordFolderRow::menuLabel() const {
  return lc_.recordFolder() ? QFileInfo(*lc_.recordFolder()).fileName() : defaultName();
}

void RecordFolderRow::fillMenu(QMenu& menu) {
  QAction* def = menu.addAction(localized("%@ (varsayılan)", defaultName()), this, &RecordFolderRow::useDefault);
  def->setCheckable(true);
  def->setChecked(!lc_.recordFolder());
  if (const auto chosen = lc_.recordFolder()) {
    // The entry has no handler: a click can at most toggle its mark, which the next opening
    // rebuilds.
    QAction* current = menu.addAction(homeAbbreviated(*chosen));
    current->setCheckable(true);
    current->setChecked(true);
  }
  menu.addSeparator();
  menu.addAction(localized("Başka Klasör Seç…"), this, [this] {
    if (!links_.chooseFolder) return;
    const QString start = QFileInfo::exists(lc_.recordFolderPath()) ? lc_.recordFolderPath() : QString();
    if (const auto chosen = links_.chooseFolder(this, start)) chooseFolder(*chosen);
  });
  menu.addSeparator();
  menu.addAction(localized("Dosyalarda Göster"), this, &RecordFolderRow::showInFileManager);
}

QStringList RecordFolderRow::menuEntries() {
  QMenu menu;
  fillMenu(menu);
  return menuTexts(menu);
}

bool RecordFolderRow::menuEnabled() const { return menu_->isEnabled(); }

std::optional<QString> RecordFolderRow::freeSpaceLine() const {
  // isHidden() rather than isVisible(), which would also be false while the window itself is not
  // shown.
  if (space_->isHidden()) return std::nullopt;
  return space_->text();
}

bool RecordFolderRow::freeSpaceShort() const { return space_->property("short").toBool(); }

void RecordFolderRow::readSpace() {
  const QString folder = lc_.recordFolderPath();
  const double now = MediaClock::now();
  // While a read of the same folder is pending no second one starts, so repeated refreshes do not
  // pile up threads on a hung mount.
  if (cache_->folder == folder && (cache_->pending || now - cache_->readAt < kSpaceFresh)) return;
  // Another folder's free space is never shown as this one's.
  if (cache_->folder != folder) cache_->bytes.reset();
  cache_->folder = folder;
  cache_->pending = true;
  // Suppose read 1 is for folder A and the user switches to B, starting read 2: when read 1
  // answers, its ticket no longer matches and the answer is dropped.
  const int ticket = ++cache_->ticket;
  ++reads_;
  // The worker uses its own copies of the reader and the folder; `this` is merely passed along to
  // the main-thread step.
  std::thread([read = read_, folder, cache = cache_, alive = alive_, ticket, this] {
    const std::optional<int64_t> bytes = read(folder);
    onMain([=, this] {
      // The alive check must come before refresh(), since `this` may be a deleted row by now.
      if (!*alive || cache->ticket != ticket) return;
      cache->bytes = bytes;
      cache->readAt = MediaClock::now();
      cache->pending = false;
      refresh();
    });
  }).detach();
}

void RecordFolderRow::refresh() {
  const bool missing = folderMissing();
  warning_->setVisible(missing);
  menu_->setText(menuLabel());
  menu_->setToolTip(homeAbbreviated(lc_.recordFolderPath()));
  // The folder can be changed only while no broadcast is under way.
  menu_->setEnabled(lc_.broadcast().phase().isIdle());
  std::optional<RecordingSpace> space;
  if (!missing) {
    readSpace();
    // During a repeat read the previous figure for the same folder stays on show, so the line does
    // not flicker.
    if (cache_->folder == lc_.recordFolderPath() && cache_->bytes) {
      RecordingSpace s{*cache_->bytes, std::nullopt};
      const RenditionPlan plan = lc_.planRenditions(enabledPlatforms(lc_));
      // The first rendition's video rate plus 192 kbit/s gives the time. With 100 GB free and 6000
      // kbit/s of video that is 8e11 bits / 6,192,000 per second, about 129,200 s or 35.9 hours.
      // Without a plan the hours stay none.
      if (!plan.isEmpty())
        s.hours = double(s.freeBytes) * 8.0 / ((plan.front().settings.videoKbps + 192) * 1000.0) / 3600.0;
      space = s;
    }
  }
  space_->setVisible(space.has_value());
  if (space) {
    space_->setText(freeSpaceText(*space));
    const bool shortTime = freeSpaceIsShort(*space);
    space_->setProperty("short", shortTime);
    space_->update();
  }
}

}  // namespace pellavo
