/*
 * Fills the menu bar from the state of the models and routes the edit commands to whatever has the
 * focus. A change signal from the switcher or a watched neighbour queues one rebuild, which
 * empties the menus and fills them again, so titles, enabled states and scene lists are those of
 * the last rebuild. The actions read changing state, such as the focus or the studio mode, when
 * they are triggered. Undo keys pass through UndoKeyFilter first, which decides whether a text
 * widget or the menu shortcut gets them.
 */
#include "app/shell/StudioMenus.h"

#include "app/shell/AppIdentity.h"
#include "app/shell/KeyCommands.h"
#include "studio/widgets/InWindowSheet.h"
#include "support/Localized.h"
#include "support/QuitSequence.h"
#include "support/Paths.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

namespace pellavo {

bool flipBlurAll(SecretGuardModel& guard) {
  bool now = false;
  {
    // Reading and writing under separate holds would lose a change made in between.
    std::lock_guard hold(guard.lock);
    guard.all = !guard.all;
    ++guard.generation;
    // Copied under the hold, because another thread may flip the flag again before the return.
    now = guard.all;
  }
  // Called after the hold has ended, so the rescan does not run with the lock taken by this
  // function.
  guard.rescanAll();
  return now;
}

// A null widget gives false, since qobject_cast passes null through; undoOrRedo() and pasteboard()
// rely on this when nothing has the focus.
bool isTextWidget(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool textCanAct(const QWidget* w, bool undo) {
  if (auto line = qobject_cast<const QLineEdit*>(w))
    return !line->isReadOnly() && (undo ? line->isUndoAvailable() : line->isRedoAvailable());
  // Line edits keep their own history, while the two multi-line editors keep it in their document.
  // A widget of another kind leaves doc null and the answer is false.
  const QTextDocument* doc = nullptr;
  bool readOnly = true;
  if (auto text = qobject_cast<const QTextEdit*>(w)) doc = text->document(), readOnly = text->isReadOnly();
  if (auto plain = qobject_cast<const QPlainTextEdit*>(w)) doc = plain->document(), readOnly = plain->isReadOnly();
  return doc && !readOnly && (undo ? doc->isUndoAvailable() : doc->isRedoAvailable());
}

bool UndoKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends this event to the focused widget before it looks for a shortcut. Accepting it turns
  // the key into an ordinary key press for the widget; ignoring it lets the menu's shortcut fire.
  if (event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool undo = key->matches(QKeySequence::Undo);
  // The platform's redo key need not be Ctrl+Shift+Z, so that combination is tested by itself as
  // well.
  const bool redo = !undo && (key->matches(QKeySequence::Redo) ||
                              key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z));
  if (!undo && !redo) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!isTextWidget(widget)) return false;
  if (textCanAct(widget, undo)) {
    event->accept();  // the widget takes the key itself
  } else {
    event->ignore();  // the menu's shortcut runs the studio's routing
  }
  // True keeps the event from the widget's own handler, which would claim the undo key even with
  // nothing to undo.
  return true;
}

// Two views of the neighbours are kept. raw_ holds null for an absent one, which is how the fill
// methods decide to grey an item; n_ is used where a call is made without a null test.
StudioMenus::StudioMenus(QMenuBar* bar, SwitcherModel& sw, const ShellServices& neighbours, QObject* parent)
    : QObject(parent), bar_(bar), sw_(sw), raw_(neighbours), n_(neighbours.withNullForms()) {
  beep = [] { QApplication::beep(); };
  openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  const struct {
    const char* name;
    const char* title;
  } order[] = {{"pellavo", "Pellavo"}, {"file", "Dosya"}, {"edit", "Düzen"}, {"view", "Görünüm"},
               {"studio", "Yayın"},    {"audio", "Ses"},    {"moments", "Anlar"}};
  for (const auto& entry : order) {
    QMenu* m = bar->addMenu(localized(entry.title));
    // The object name is the fixed key for menu(), because the title changes with the language. A
    // name changed here must change in rebuild() too, as the fill methods do not test for null.
    m->setObjectName(QString::fromLatin1(entry.name));
    menus_.append(m);
  }
  connect(&sw_, &Neighbour::changed, this, &StudioMenus::scheduleRebuild);
  for (Neighbour* model : std::initializer_list<Neighbour*>{raw_.liveWidget, raw_.guests, raw_.records, raw_.moments,
                                                           raw_.pages, raw_.audio})
    if (model) connect(model, &Neighbour::changed, this, &StudioMenus::scheduleRebuild);
  // Done directly and not queued, so the menus are already filled when the constructor returns.
  rebuild();
}

QMenu* StudioMenus::menu(const QString& name) const {
  for (QMenu* m : menus_)
    if (m->objectName() == name) return m;
  return nullptr;
}

void StudioMenus::scheduleRebuild() {
  // Later, not now: the change may come from an action of the menu itself.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so a change signalled during it queues another one. Several
    // changes before the timer fires still cost a single rebuild.
    rebuildQueued_ = false;
    rebuild();
  });
}

// A disabled action is not triggered, by mouse or by shortcut. Callers rely on this: their
// functions use a captured model without a null test, so enabled must be false whenever that
// pointer is null. The pointers are bare, so the models must outlive the menus.
QAction* StudioMenus::add(QMenu* m, const QString& title, const QString& shortcut, std::function<void()> action, bool enabled) {
  auto* a = new QAction(title, m);
  if (!shortcut.isEmpty()) {
    a->setShortcut(studioShortcut(shortcut));
    // Makes the key work in whichever of the program's windows is active, not just the one that
    // holds the menu bar.
    a->setShortcutContext(Qt::ApplicationShortcut);
  }
  a->setEnabled(enabled);
  connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
  m->addAction(a);
  return a;
}

void StudioMenus::rebuild() {
  for (QMenu* m : menus_) {
    // actions() returns a copy of the list, so removing entries while walking it is fine.
    for (QAction* a : m->actions()) {
      m->removeAction(a);
      // Only actions the menu owns are deleted, which includes its separators. The deletion is put
      // off because an action could still be inside its handler, for instance in a nested event
      // loop that ran the queued rebuild.
      if (a->parent() == m) a->deleteLater();
    }
  }
  fillPellavo(menu(QStringLiteral("pellavo")));
  fillFile(menu(QStringLiteral("file")));
  fillEdit(menu(QStringLiteral("edit")));
  fillView(menu(QStringLiteral("view")));
  fillStudio(menu(QStringLiteral("studio")));
  fillAudio(menu(QStringLiteral("audio")));
  fillMoments(menu(QStringLiteral("moments")));
}

void StudioMenus::leaveEditing() {
  if (sw_.isEditing()) sw_.setEditing(false);
}

void StudioMenus::fillPellavo(QMenu* m) {
  // The application menu begins with the program's name and build, as the desktop's own "about" does elsewhere.
  add(m, localized("Pellavo Hakkında"), {}, [this] {
    // Without a menu bar the active window hosts the sheet; with neither, nothing is shown.
    QWidget* host = bar_ ? bar_->window() : QApplication::activeWindow();
    if (host) InWindowSheet::confirm(host, QStringLiteral("Pellavo"), localized("Sürüm %@ (%@)", appVersion(), appBuild()),
                                     localized("Tamam"), nullptr);
  });
  const QString licences = Paths::resourcesDir() + QStringLiteral("/Acknowledgements.txt");
  add(m, localized("Üçüncü Taraf Lisansları"), {}, [this, licences] {
    // Looked up on the click, not when the menu is built; if the file is missing the item does
    // nothing.
    if (QFileInfo(licences).isFile()) openFile(licences);
  });
  m->addSeparator();
  add(m, localized("Ayarlar…"), QStringLiteral("⌘,"), [this] {
    leaveEditing();
    sw_.setSection(AppSection::settings);
  });
  m->addSeparator();
  add(m, localized("Pellavo'dan Çık"), QStringLiteral("⌘Q"), [] { QuitSequence::shared().request(QuitSequence::Way::user); });
}

void StudioMenus::fillFile(QMenu* m) {
  VideoEditorModel* editor = raw_.videoEditor;
  const bool has = editor != nullptr;
  add(m, localized("Yeni Video Projesi"), QStringLiteral("⇧⌘N"), [editor] { editor->newProject(); }, has);
  add(m, localized("Video Aç…"), QStringLiteral("⌘O"), [editor] { editor->openVideos(); }, has);
  add(m, localized("Kaydı ya da Projeyi Aç…"), QStringLiteral("⇧⌘O"), [editor] { editor->openRecordingOrProject(); }, has);
  add(m, localized("Medya İçe Aktar…"), QStringLiteral("⌘I"), [editor] {
    // When the editor does not take the import, the item falls back to opening videos.
    if (!editor->chooseMediaFilesFor(QApplication::activeWindow())) editor->openVideos();
  }, has);
  if (raw_.records) {
    // The path is copied into the action, so the item opens the take known at the last rebuild.
    // With no take the item is left out, not greyed.
    if (const auto take = raw_.records->lastTake())
      add(m, localized("Son Kaydı Düzenle"), {}, [editor, path = *take] { editor->open(path); }, has);
  }
  add(m, localized("Düzenlemeyi Dışa Aktar…"), {}, [editor] { editor->exportEdit(); }, has);
}

void StudioMenus::fillEdit(QMenu* m) {
  add(m, localized("Geri Al"), QStringLiteral("⌘Z"), [this] {
    // Window and focus are asked for at the moment of the command, since both change without a
    // rebuild.
    undoOrRedo(true, QApplication::activeWindow(), QApplication::focusWidget());
  });
  add(m, localized("Yinele"), QStringLiteral("⇧⌘Z"), [this] {
    undoOrRedo(false, QApplication::activeWindow(), QApplication::focusWidget());
  });
  m->addSeparator();
  const struct {
    const char* title;
    const char* shortcut;
    PasteboardItem item;
    bool dividerBefore;
  } items[] = {{"Kes", "⌘X", PasteboardItem::cut, false},
               {"Kopyala", "⌘C", PasteboardItem::copy, false},
               {"Yapıştır", "⌘V", PasteboardItem::paste, false},
               {"Çoğalt", "⌘D", PasteboardItem::duplicate, false},
               {"Sil", "", PasteboardItem::remove, false},
               {"Tümünü Seç", "⌘A", PasteboardItem::selectAll, true},
               {"Grupla", "⌘G", PasteboardItem::group, true},
               {"Grubu Çöz", "⇧⌘G", PasteboardItem::ungroup, false}};
  for (const auto& item : items) {
    if (item.dividerBefore) m->addSeparator();
    add(m, localized(item.title), QString::fromUtf8(item.shortcut),
        [this, which = item.item] { pasteboard(which, QApplication::focusWidget()); });
  }
}

void StudioMenus::fillView(QMenu* m) {
  const AppSection sections[] = {AppSection::stage, AppSection::live, AppSection::scenes, AppSection::audio,
                                 AppSection::cameras};
  int position = 1;
  for (AppSection section : sections) {
    // The number follows the order of the table: stage gets ⌥⌘1 and cameras ⌥⌘5, so moving an
    // entry moves its shortcut.
    add(m, sectionTitle(section), QStringLiteral("⌥⌘%1").arg(position++), [this, section] {
      leaveEditing();
      sw_.setSection(section);
    });
  }
  m->addSeparator();
}

void StudioMenus::fillStudio(QMenu* m) {
  add(m, localized("Canlı Yayın"), QStringLiteral("⇧⌘L"), [this] {
    leaveEditing();
    sw_.setSection(AppSection::live);
  });
  LiveWidgetModel* widget = raw_.liveWidget;
  const bool open = widget && widget->isOpen();
  add(m, open ? localized("Yayın Penceresini Kapat") : localized("Yayın Penceresini Aç"), QStringLiteral("⌥⌘L"),
      [widget] { widget->isOpen() ? widget->close() : widget->open(); }, widget != nullptr);
  SecretGuardModel* guard = raw_.secretGuard;
  add(m, localized("Ekran Paylaşımını Bulanıklaştır / Aç"), QStringLiteral("⌃⌘B"), [guard] { flipBlurAll(*guard); },
      guard != nullptr);
  add(m, sw_.camerasOff() ? localized("Kameraları Aç") : localized("Kameraları Kapat"), QStringLiteral("⌃⌘K"),
      [this] { sw_.setCamerasOff(!sw_.camerasOff()); });
  m->addSeparator();
  GuestModel* guests = raw_.guests;
  QAction* invite = add(m, localized("Konuk Davet Et…"), QStringLiteral("⌃⌘I"), [this, guests] {
    leaveEditing();
    sw_.setSection(AppSection::stage);
    guests->setShowInvite(true);
  }, guests != nullptr);
  // A greyed item with no word why is a dead end.
  if (!guests) {
    invite->setToolTip(localized("Konuk davet etmek için Pellavo hesap hizmeti gerekir; bu kurulumda ayarlanmadı."));
    // A QMenu does not show the tooltips of its actions unless this is set.
    m->setToolTipsVisible(true);
  }
  add(m, localized("Konukları Yayından Al"), QStringLiteral("⌃⌘G"), [guests] { guests->sendAllBackstage(); },
      guests && guests->liveGuestCount() > 0);
  m->addSeparator();
  const std::vector<Shot> shots = sw_.visibleShots();
  // Only nine scenes fit the single digits: index 0 gets ⌘1, index 8 gets ⌘9, and further scenes
  // get no item. The action keeps the scene's id and not its index, so a reordering cannot make it
  // pick another scene.
  for (size_t i = 0; i < shots.size() && i < 9; ++i) {
    add(m, shots[i].name, QStringLiteral("⌘%1").arg(i + 1), [this, id = shots[i].id] {
      // In studio mode the choice goes to the preview; otherwise it switches the scene directly.
      if (sw_.studioMode()) sw_.setPreviewScene(id);
      else sw_.goToScene(id);
    });
  }
  m->addSeparator();
  add(m, sw_.isEditing() ? localized("Düzenlemeyi Bitir") : localized("Ekrandaki Sahneyi Düzenle"), QStringLiteral("⌘E"),
      [this] {
        if (sw_.isEditing()) leaveEditing();
        else sw_.editProgramScene();
      });
}

void StudioMenus::fillAudio(QMenu* m) {
  AudioModel* audio = raw_.audio;
  add(m, localized("Yayın Sesini Kapat / Aç"), QStringLiteral("⇧⌘M"), [audio] { audio->toggleMasterMute(); },
      audio != nullptr);
  m->addSeparator();
  add(m, localized("Ses Mikseri"), QStringLiteral("⌥⌘A"), [this] {
    leaveEditing();
    sw_.setSection(AppSection::audio);
  });
}

void StudioMenus::fillMoments(QMenu* m) {
  MomentModel* moments = raw_.moments;
  if (moments) {
    int position = 1;
    for (const MomentButton& moment : moments->tapMoments()) {
      // The first nine get ⌃1 to ⌃9 and the tenth gets none, though it is still listed. ⌃0 belongs
      // to the page item below.
      const QString shortcut = position <= 9 ? QStringLiteral("⌃%1").arg(position) : QString();
      ++position;
      add(m, moment.title, shortcut, [moments, id = moment.id] { moments->fire(id); });
    }
    m->addSeparator();
    for (const MomentButton& moment : moments->holdMoments()) {
      const QString shortcut = moment.holdKey ? QStringLiteral("⌃") + *moment.holdKey : QString();
      add(m, localized("%@ (Basılı Tut)", moment.title), shortcut, [moments, id = moment.id] { moments->fire(id); });
    }
    m->addSeparator();
  }
  PageModel* pages = raw_.pages;
  const bool has = pages != nullptr;
  add(m, localized("Sayfayı Aç / Kapat (Son Seçilen Sayfa)"), QStringLiteral("⌃0"), [pages] {
    // An open page is closed; otherwise the chosen page opens, and with none chosen nothing
    // happens.
    if (pages->isOpen()) pages->close();
    else if (const auto page = pages->chosenPage()) pages->open(*page);
  }, has);
  const struct {
    const char* title;
    const char* shortcut;
    std::vector<PageAction> actions;
  } items[] = {{"Sayfada \"Beğen\" Çağrısını Göster", "⌃⇧1", {PageAction::like}},
               {"Sayfada \"Abone Ol\" / \"Takip Et\" Çağrısını Göster", "⌃⇧2", {PageAction::subscribe}},
               {"Sayfada \"Yorum Yaz\" Çağrısını Göster", "⌃⇧3", {PageAction::comment}},
               {"Sayfada Hepsini Göster", "⌃⇧0", {PageAction::like, PageAction::subscribe, PageAction::comment}}};
  for (const auto& item : items)
    add(m, localized(item.title), QString::fromUtf8(item.shortcut), [pages, actions = item.actions] { pages->playActions(actions); }, has);
}

void StudioMenus::undoOrRedo(bool undo, QWidget* keyWindow, QWidget* focus) {
  const bool text = isTextWidget(focus);
  // A text widget comes first, but only if it has something to undo or redo. An empty field in an
  // editor window therefore lets the command through to the studio's own history.
  const bool textActs = text && textCanAct(focus, undo);
  if (textActs) {
    // Called by slot name, because the three text classes share no base class that declares undo
    // and redo.
    QMetaObject::invokeMethod(focus, undo ? "undo" : "redo");
    return;
  }
  if (n_.editorTools->isEditorWindow(keyWindow)) {
    if (!sw_.undoOrRedo(undo)) beep();
    return;
  }
  beep();
}

void StudioMenus::pasteboard(PasteboardItem item, QWidget* focus) {
  // The editor's focus is asked before the text widget's, so with the editor focused the command
  // acts on layers and never reaches the text branch.
  if (n_.editorTools->isEditorFocused()) {
    bool acted = false;
    switch (item) {
      case PasteboardItem::cut: acted = sw_.cutSelectedLayers(); break;
      case PasteboardItem::copy: acted = sw_.copySelectedLayers(); break;
      case PasteboardItem::paste: acted = sw_.pasteLayers(); break;
      case PasteboardItem::duplicate: acted = sw_.duplicateSelectedLayers(); break;
      case PasteboardItem::remove: acted = sw_.removeSelectedLayers(false); break;
      case PasteboardItem::selectAll: acted = sw_.selectAllLayers(); break;
      case PasteboardItem::group: acted = sw_.groupSelectedLayers(); break;
      case PasteboardItem::ungroup: acted = sw_.ungroupSelectedLayers(); break;
    }
    if (!acted) beep();
    return;
  }
  // With neither editor nor text focused the command is dropped without a beep.
  if (!isTextWidget(focus)) return;
  switch (item) {
    case PasteboardItem::cut: QMetaObject::invokeMethod(focus, "cut"); break;
    case PasteboardItem::copy: QMetaObject::invokeMethod(focus, "copy"); break;
    case PasteboardItem::paste: QMetaObject::invokeMethod(focus, "paste"); break;
    case PasteboardItem::selectAll: QMetaObject::invokeMethod(focus, "selectAll"); break;
    case PasteboardItem::remove:
      // With nothing selected, del() removes the character after the cursor, while the two
      // multi-line editors remove only a selection. textCursor() returns a copy, but editing
      // through it changes the shared document.
      if (auto line = qobject_cast<QLineEdit*>(focus)) line->del();
      else if (auto edit = qobject_cast<QTextEdit*>(focus)) edit->textCursor().removeSelectedText();
      else if (auto plain = qobject_cast<QPlainTextEdit*>(focus)) plain->textCursor().removeSelectedText();
      break;
    // These have no counterpart in a text widget and do nothing there.
    case PasteboardItem::duplicate:
    case PasteboardItem::group:
    case PasteboardItem::ungroup: break;
  }
}

}  // namespace pellavo
