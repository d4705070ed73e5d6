#include "editor/window/VideoEditorWindows.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/model/ProjectInfo.h"
#include "editor/player/EditorPlayer.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/silence/SilenceResultBar.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "studio/widgets/color/RecentColors.h"
#include "editor/inspector/EditorInspector.h"
#include "editor/inspector/InspectorFolds.h"
#include "support/Defaults.h"
#include "editor/window/EditorView.h"
#include "editor/window/EditorViewerPanel.h"
#include "output/takes/TakeReader.h"
#include "platform/HeapPolicy.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pellavo {

namespace {

// A take's folder is named by its date and time ("Kayıt 2027-01-03 17.51"):
// only a project's own extension is no part of the name.
QString folderTitle(const QString& folder) {
  const QFileInfo info(QDir::cleanPath(folder));
  return info.suffix() == kProjectFolderExtension ? info.completeBaseName() : info.fileName();
}

QString folderKey(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

}  // namespace

EditorWindow::EditorWindow(VideoEditorWindows& windows, std::unique_ptr<EditorDocument> doc,
                           std::optional<AudioDevice> device, EditorExportView::ChoosePath chooseExport,
                           std::unique_ptr<SilenceCutter> silence)
    : QWidget(nullptr, Qt::Window), windows_(windows), folder_(folderKey(doc->folder())), doc_(std::move(doc)),
      player_(std::make_unique<EditorPlayer>(*doc_, windows_.frames(), std::move(device))), silence_(std::move(silence)) {
  if (!silence_) {
    silence_ = windows_.newSilenceCutter(*doc_);
    doc_->operations().setSilence(silence_.get());
  }
  setObjectName(QStringLiteral("editorWindow"));
  setWindowTitle(doc_->projectTitle().isEmpty() ? folderTitle(doc_->folder()) : doc_->projectTitle());
  setMinimumSize(1040, 700);
  const VideoEditorWindows::Services& hooks = windows_.services();
  InspectorFolds* folds = hooks.folds;
  if (!folds) {
    ownFolds_ = std::make_unique<InspectorFolds>(windows_.defaults());
    folds = ownFolds_.get();
  }
  // The recent colours of the window's colour fields.
  new RecentColors(windows_.defaults(), this);
  const auto& studio = hooks.studio;
  view_ = new EditorView(windows_, *doc_, *player_, std::move(chooseExport), hooks.audio, *hooks.effects, *folds,
                         studio ? studio() : nullptr, this);
  view_->inspector().setKitSettingsCard(hooks.kitSettingsCard);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(view_);
  // The cutter's start button and result bar sit over the viewer.
  attachSilenceCutter(&view_->viewer(), *silence_);
  view_->timeline().setSilence(silence_.get());
}

EditorWindow::~EditorWindow() {
  windows_.windowWillClose(folder_);
  // An analysis under way stops at its next step while the rest goes.
  silence_->cancel();
  delete view_;  // its panels read the player and the document
  player_->close();
  doc_->operations().setSilence(nullptr);
  silence_.reset();
  // The document, its frames and its caches go with the members after this;
  // the allocator would keep the freed pages for the process otherwise.
  QTimer::singleShot(0, qApp, [] { returnFreedMemorySoon(); });
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  windows_.windowWillClose(folder_);
  silence_->cancel();
  player_->close();
  QWidget::closeEvent(event);
  deleteLater();
}

VideoEditorWindows::VideoEditorWindows(Defaults& defaults, FrameStore& frames) : defaults_(defaults), frames_(frames) {}

VideoEditorWindows::VideoEditorWindows(Defaults& defaults, FrameStore& frames, Services hooks)
    : defaults_(defaults), frames_(frames), hooks_(std::move(hooks)) {}

VideoEditorWindows::~VideoEditorWindows() { closeAll(); }

void VideoEditorWindows::closeAll() {
  for (const QPointer<EditorWindow>& w : std::exchange(made_, {})) delete w.data();
}

void VideoEditorWindows::setHooks(Services hooks) { hooks_ = std::move(hooks); }

// A window's cutter hears speech in the language its hooks name.
std::unique_ptr<SilenceCutter> VideoEditorWindows::newSilenceCutter(EditorDocument& doc) const {
  SilenceCutter::Options options;
  options.language = hooks_.captionLanguage;
  if (WhisperModel* whisper = hooks_.whisper)
    options.tools = [whisper] { return SilenceCutter::Tools::standard(*whisper); };
  return std::make_unique<SilenceCutter>(doc, defaults_, std::move(options));
}

void VideoEditorWindows::alert(const QString& message, const QString& detail) const {
  if (hooks_.alert) {
    hooks_.alert(message, detail);
    return;
  }
  QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, QApplication::activeWindow());
  box.setInformativeText(detail);
  box.exec();
}

// Windows opened where nothing installed the studio's libraries (the editor's
// own tests) answer none, as a document outside the studio does.
const EditorLibraries& VideoEditorWindows::libraries() const {
  return hooks_.libraries ? *hooks_.libraries : EditorLibraries::none();
}

EditorWindow* VideoEditorWindows::window(const QString& folder) const {
  const auto it = registry_.constFind(folderKey(folder));
  return it == registry_.constEnd() ? nullptr : it->data();
}

bool VideoEditorWindows::isEditorWindow(const QWidget* w) const { return editor(w) != nullptr; }

EditorWindow* VideoEditorWindows::editor(const QWidget* w) const {
  if (!w) return nullptr;
  for (const auto& entry : registry_)
    if (entry && entry.data() == w) return entry.data();
  return nullptr;
}

std::vector<EditorWindow*> VideoEditorWindows::all() const {
  std::vector<EditorWindow*> out;
  for (const auto& entry : registry_)
    if (entry) out.push_back(entry.data());
  return out;
}

EditorWindow* VideoEditorWindows::openRecordingOrProject(const QString& startFolder) {
  QFileDialog dialog(QApplication::activeWindow(),
                     localized("Düzenlemek istediğin kaydın klasörünü ya da projeyi seç."), startFolder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return nullptr;
  return open(dialog.selectedFiles().front());
}

EditorWindow* VideoEditorWindows::newProject() {
  const auto folder = EditorDocument::createProject(localized("Yeni Proje"), {});
  if (!folder) {
    alert(localized("Proje oluşturulamadı."), localized("Videolar klasörüne yazılamıyor olabilir."));
    return nullptr;
  }
  return open(*folder);
}

QString VideoEditorWindows::mediaNameFilter() {
  QStringList globs;
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    const QString name = type.name();
    if (!name.startsWith(QLatin1String("video/")) && !name.startsWith(QLatin1String("audio/"))) continue;
    for (const QString& glob : type.globPatterns())
      if (!globs.contains(glob)) globs << glob;
  }
  globs.sort();
  return localized("Videolar ve sesler") + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

EditorWindow* VideoEditorWindows::newProjectFromVideos() {
  QFileDialog dialog(QApplication::activeWindow(),
                     localized("Düzenlemek istediğin videoları seç; sırayla zaman çizelgesine konur."));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(mediaNameFilter());
  dialog.setOption(QFileDialog::HideNameFilterDetails);  // the list of types runs to hundreds
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return nullptr;
  return createProjectWithMedia(dialog.selectedFiles());
}

EditorWindow* VideoEditorWindows::createProjectWithMedia(const QStringList& files) {
  if (files.isEmpty()) return nullptr;
  // The files are read before the project exists; that can take a moment for many.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto folder = EditorDocument::createProject(QFileInfo(files.front()).completeBaseName(), files);
  QApplication::restoreOverrideCursor();
  // Files of which none could be read would leave an empty project named after one of them.
  const bool empty = folder && [&] {
    const auto doc = EditorDocument::open(*folder, libraries());
    return !doc || doc->edit().media.empty();
  }();
  if (!folder || empty) {
    // Made a moment ago under a name of its own; only its two files go, so nothing else is ever lost.
    if (empty) {
      const QDir dir(*folder);
      (void)QFile::remove(dir.filePath(kProjectInfoFile));
      (void)QFile::remove(dir.filePath(kEditFile));
      (void)QDir().rmdir(*folder);
    }
    alert(localized("Proje oluşturulamadı."),
                localized("Videolar okunamadı ya da Videolar klasörüne yazılamıyor."));
    return nullptr;
  }
  return open(*folder);
}

void VideoEditorWindows::windowWillClose(const QString& folder) { registry_.remove(folder); }

EditorWindow* VideoEditorWindows::open(const QString& folder, std::optional<QRect> frame) {
  const QString key = folderKey(folder);
  if (EditorWindow* w = window(key)) {
    w->show();
    w->raise();
    w->activateWindow();
    return w;
  }
  const QDir dir(key);
  if (!dir.exists(QStringLiteral("take.json")) && !dir.exists(QStringLiteral("proje.json")) &&
      !dir.exists(QStringLiteral("kisa.json"))) {
    alert(localized("Bu klasör bir Pellavo kaydı ya da projesi değil."),
                localized("Bir kayıt klasörü ya da .pellavo projesi seç."));
    return nullptr;
  }
  if (dir.exists(QStringLiteral("take.json")) && TakeReader::isEmptyTake(key)) {
    alert(localized("Kayıt boş kaldı."),
                localized("Kayıt, dosyaya tek bir görüntü yazılmadan bitti; düzenlenecek bir şey yok. Kaynakları klasöründe duruyor."));
    return nullptr;
  }
  auto doc = EditorDocument::open(key, libraries());
  if (!doc) {
    alert(localized("Açılamadı."), localized("Kayıt yarıda kalmış ya da proje bozulmuş olabilir."));
    return nullptr;
  }
  installKeyMonitor();
  // A short laid out on its first opening cuts its silences through the cutter.
  auto silence = newSilenceCutter(*doc);
  doc->operations().setSilence(silence.get());
  if (EditorClipboard* clipboard = hooks_.clipboard) doc->operations().shareClipboard(*clipboard);
  doc->operations().prepareShort();
  auto* w = new EditorWindow(*this, std::move(doc), hooks_.soundDevice ? hooks_.soundDevice() : std::nullopt,
                             hooks_.chooseExport ? hooks_.chooseExport : EditorExportView::standardChooser(),
                             std::move(silence));
  made_.erase(std::remove_if(made_.begin(), made_.end(), [](const QPointer<EditorWindow>& m) { return m.isNull(); }),
              made_.end());
  made_.emplace_back(w);
  // The rectangle is the window's frame: a window moved by its position keeps
  // its title bar there. Without a frame of its own the window fills the
  // screen's free area as the window manager maximises it, title bar and
  // buttons inside that area.
  QRect rect(80, 60, 1440, 900);
  bool maximise = false;
  if (frame) rect = *frame;
  else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && !screen->availableGeometry().isEmpty() &&
                                                                      QGuiApplication::platformName() != QLatin1String("offscreen")) {
    rect = screen->availableGeometry();
    maximise = true;
  }
  w->move(rect.topLeft());
  w->resize(rect.size());
  registry_.insert(key, w);
  if (maximise) w->showMaximized();
  else w->show();
  w->raise();
  w->activateWindow();
  const EditorDocument& d = w->document();
  logLine(QStringLiteral("[düzenleyici] açıldı: %1 · %2 klip, %3 video, %4 an")
              .arg(QFileInfo(key).fileName())
              .arg(d.timeline().clips.size())
              .arg(d.edit().media.size())
              .arg(d.timeline().momentClips.size()));
  return w;
}

}  // namespace pellavo
