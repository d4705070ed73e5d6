/*
 * Shows one of four screens for a conversation with a coding agent, under a header that picks the
 * agent, starts a new chat and opens the connection menu. The chat, the set-up, the model choices
 * and the stored settings hold the state, and a change signal from any of them leads to refresh(),
 * which works out the agent, screen, banner and alerts afresh. User actions change one of those
 * sources instead of patching widgets. The first refresh() ends the constructor, because it
 * touches nearly every widget built before it. Sheets and the popover are held by QPointer, as
 * they can go away on their own.
 */
#include "agent/views/AgentChatPanel.h"

#include "agent/views/AgentCards.h"
#include "agent/views/AgentChatComposer.h"
#include "agent/views/AgentChatHistory.h"
#include "agent/views/AgentMotion.h"
#include "agent/views/AgentParts.h"
#include "agent/views/AgentSetupScreens.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/TintLabel.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// A hairline one pixel high. The colour is looked up at each paint, so a change of appearance
// needs only a repaint.
class Rule : public QWidget {
 public:
  explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::hairline.of(this)); }
};

// The ellipsis button of the header; its menu is made fresh at every opening.
class MenuButton : public PressButton {
 public:
  // Takes a factory instead of a menu, so the entries reflect the state at the moment of the
  // click.
  MenuButton(std::function<QMenu*(QWidget*)> menu, QWidget* parent) : PressButton(0.95, parent), menu_(std::move(menu)) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setToolTip(localized("Pellavo'yu Terminal'deki komuta ekle, başka uygulamadan bağlan, yeniden tara"));
    connect(this, &QAbstractButton::clicked, this, [this] {
      QMenu* m = menu_(this);
      // popup() returns at once, so nobody is left to delete the menu; it does so itself on
      // closing.
      m->setAttribute(Qt::WA_DeleteOnClose);
      m->popup(mapToGlobal(QPoint(0, height())));
    });
  }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const double side = gfx::symbolBoxForText(14);
    gfx::drawSymbol(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    gfx::symbol("ellipsis.circle"), secondaryTone(this, hovered() ? 1.4 : 1.0));
  }

 private:
  std::function<QMenu*(QWidget*)> menu_;
};

// Lies over the chat screen while files hover over it; clicks pass through.
class DropOverlay : public QWidget {
 public:
  // Starts hidden and belongs to no layout; setDropping() and the page's resize events give it its
  // geometry.
  explicit DropOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(10, 10, -10, -10);
    look::fillRounded(p, box, 16, Palette::panel.in(a, 0.92));
    QPen dash(Palette::primary(a, 0.35), 1.5);
    // Qt counts dash lengths in pen widths: 6 / 1.5 = 4 widths gives dashes of 6 pixels, and 5 /
    // 1.5 gives gaps of 5.
    dash.setDashPattern({6 / 1.5, 5 / 1.5});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    // Half the pen width, 0.75, is taken off each side and off the radius (16 - 0.75 = 15.25), so
    // the stroke lies inside the filled box and stays parallel to its corners.
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 15.25, 15.25);
    const QPointF c = box.center();
    const double side = gfx::symbolBoxForText(24);
    // The three parts are placed by fixed offsets from the centre: the symbol starts 44 above, the
    // title spans -6 to 12, the text 18 to 52. A taller part needs the others moved too.
    gfx::drawSymbol(p, QRectF(c.x() - side / 2, c.y() - 44, side, side), gfx::symbol("photo.on.rectangle.angled"),
                    Palette::primary(a));
    p.setPen(Palette::primary(a));
    p.setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
    p.drawText(QRectF(box.left() + 20, c.y() - 6, box.width() - 40, 18), Qt::AlignCenter,
               localized("Referans olarak ekle"));
    p.setPen(Palette::secondary(a));
    p.setFont(gfx::uiFont(11.5));
    p.drawText(QRectF(box.left() + 20, c.y() + 18, box.width() - 40, 34), Qt::AlignHCenter | Qt::TextWordWrap,
               localized("Görsel ya da video; yapay zeka onlara bakarak üretir."));
  }
};

}  // namespace

AgentChatPanel::AgentChatPanel(AgentChat& chat, AgentSetup& setup, AIChoiceStore& store, Defaults& defaults,
                               QWidget* parent)
    : QWidget(parent), chat_(chat), setup_(setup), store_(store), defaults_(defaults) {
  setObjectName(QStringLiteral("agentChatPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  buildHeader(column);

  screens_ = new QStackedWidget(this);
  // The pages go in as checking 0, missing 1, sign-in 2 and chat 3. refresh() casts the screen
  // value to this index, so the order here and in the enum must agree.
  screens_->addWidget(makeCheckingScreen(screens_));
  screens_->addWidget(makeMissingScreen(setup_, screens_));
  // Only an empty holder; rebuildSignIn() fills it, since its contents depend on the agent and on
  // the alternative on offer.
  signInPage_ = new QWidget(screens_);
  new QVBoxLayout(signInPage_);
  signInPage_->layout()->setContentsMargins(0, 0, 0, 0);
  screens_->addWidget(signInPage_);

  chatPage_ = new QWidget(screens_);
  chatPage_->setObjectName(QStringLiteral("chatScreen"));
  chatPage_->setAcceptDrops(true);
  // Drags are accepted by the page, not the panel, so files can be dropped only while the chat
  // screen is up. The filter handles them without a subclass for the page.
  chatPage_->installEventFilter(this);
  auto* chatColumn = new QVBoxLayout(chatPage_);
  chatColumn->setContentsMargins(0, 0, 0, 0);
  chatColumn->setSpacing(0);
  history_ = new AgentChatHistory(*this, chatPage_);
  chatColumn->addWidget(history_, 1);
  banner_ = new QWidget(chatPage_);
  banner_->setObjectName(QStringLiteral("signedOutBanner"));
  {
    auto* bannerColumn = new QVBoxLayout(banner_);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    bannerColumn->addWidget(new Rule(banner_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(8);
    row->addWidget(new AgentSymbol(gfx::symbol("person.crop.circle.badge.exclamationmark"), 12,
                                   AgentLabel::Tone::warning, banner_));
    bannerText_ = new AgentLabel(QString(), 11.5, gfx::UiWeight::regular, AgentLabel::Tone::secondary, banner_);
    row->addWidget(bannerText_, 1);
    auto* login = new AgentSmallButton(localized("Oturum Aç"), banner_);
    login->setObjectName(QStringLiteral("bannerLogin"));
    connect(login, &QAbstractButton::clicked, this, [this] {
      // The agent is looked up at the click, not when the button is made, because both the choice
      // and the installs change during the panel's life.
      if (const std::optional<AgentKind> kind = agent(); kind && setup_.findInstall(*kind)) setup_.openLogin(*kind);
    });
    row->addWidget(login);
    bannerColumn->addLayout(row);
  }
  chatColumn->addWidget(banner_);
  composer_ = new AgentChatComposer(*this, chatPage_);
  chatColumn->addWidget(composer_);
  // Kept out of chatColumn so that it can cover the history and the composer together.
  overlay_ = new DropOverlay(chatPage_);
  screens_->addWidget(chatPage_);
  column->addWidget(screens_, 1);

  auto* sendKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  // Limits the key to times when the focus is in the panel or one of its children, so the same
  // keys stay free elsewhere in the window.
  sendKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(sendKey, &QShortcut::activated, this, [this] {
    if (chat_.phase() == AgentChat::Phase::idle) send();
  });
  auto* stopKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
  stopKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(stopKey, &QShortcut::activated, this, [this] {
    // Anything but idle counts as stoppable; with an idle chat the key does nothing.
    if (chat_.phase() != AgentChat::Phase::idle) chat_.stop();
  });

  // Several signals may follow from one action, so refresh() has to bear being run repeatedly with
  // nothing changed.
  connect(&chat_, &AgentChat::changed, this, [this] { refresh(); });
  connect(&setup_, &AgentSetup::changed, this, [this] { refresh(); });
  connect(&store_, &AIChoiceStore::choicesChanged, this, [this] { refresh(); });
  connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
    // Other settings pass through the same signal; only the chosen agent affects what is derived
    // here.
    if (keys::aiChatAgent.is(key)) refresh();
  });
  // Naming the panel as context object ends the connection with it; qApp lives longer.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) applicationActivated();
  });
  // The panel isn't visible yet, so this pass puts the first screen in place without a fade.
  refresh();
}

AgentChatPanel::~AgentChatPanel() {
  // The sheet and the popover belong to the window, which may outlive the panel.
  if (sheet_) sheet_->dismiss();
  if (connect_) connect_->dismiss();
}

void AgentChatPanel::buildHeader(QVBoxLayout* column) {
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("agentHeader"));
  header->setFixedHeight(46);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(8);
  auto* group = new QHBoxLayout;
  group->setSpacing(6);
  AIPickerInputs inputs;
  inputs.engines = engines();
  // A starting value only; refresh() sets the real selection before the constructor ends.
  inputs.selected = QStringLiteral("claude");
  inputs.select = [this](const QString& id) {
    // The picker speaks in string ids. One that names no agent is ignored.
    if (const std::optional<AgentKind> kind = agentKindFromString(id)) selectAgent(*kind);
  };
  inputs.store = &store_;
  inputs.autoEffort = localized("Komutun kendi ayarı");
  picker_ = new AIPickerButton(std::move(inputs), false, header);
  picker_->setObjectName(QStringLiteral("agentPicker"));
  group->addWidget(picker_);
  menuButton_ = new MenuButton([this](QWidget* parent) { return makeConnectionMenu(parent); }, header);
  menuButton_->setObjectName(QStringLiteral("connectionMenu"));
  group->addWidget(menuButton_);
  row->addLayout(group);
  row->addStretch(1);
  row->addSpacing(6);
  newChat_ = new ChatIconButton(gfx::symbol("square.and.pencil"), localized("Yeni sohbet"), false,
                                [this] { chat_.clear(); }, header);
  newChat_->setObjectName(QStringLiteral("newChat"));
  row->addWidget(newChat_);
  column->addWidget(header);
  column->addWidget(new Rule(this));
}

QWidget* AgentChatPanel::newChatButton() const { return newChat_; }
QWidget* AgentChatPanel::screenWidget() const { return screens_->currentWidget(); }

// Weighs the stored choice, the agent of the current chat and the installs found. Nothing is
// cached, so two calls around a change can differ; code that needs one steady answer keeps it in a
// local.
std::optional<AgentKind> AgentChatPanel::agent() const {
  return resolveChatAgent(chosenRaw(), chat_.agent(), setup_.installs());
}

// Empty in two cases, no agent at all or an agent without an install, and callers treat both as
// unable to talk.
std::optional<AgentInstall> AgentChatPanel::agentInstall() const {
  const std::optional<AgentKind> kind = agent();
  return kind ? setup_.findInstall(*kind) : std::nullopt;
}

AgentPanelScreen AgentChatPanel::screen() const {
  return choosePanelScreen(setup_.phase(), agentInstall(), chat_.entries().empty());
}

// Both agents are listed even when not installed; the last field tells the picker which are
// present. An install with version 1.2.3 gets the subtitle "v1.2.3", one without a version gets
// none.
std::vector<AIPickerEngine> AgentChatPanel::engines() const {
  std::vector<AIPickerEngine> list;
  const auto engine = [this](AgentKind kind, AIBrand brand, const QString& title) {
    const std::optional<AgentInstall> install = setup_.findInstall(kind);
    AIPickerEngine e{toString(kind), brand, title, std::nullopt, kind, install.has_value()};
    if (install && install->version) e.subtitle = QStringLiteral("v") + *install->version;
    return e;
  };
  list.push_back(engine(AgentKind::claude, AIBrand::claude, QStringLiteral("Claude")));
  list.push_back(engine(AgentKind::codex, AIBrand::chatgpt, QStringLiteral("ChatGPT")));
  return list;
}

QString AgentChatPanel::chosenRaw() const {
  return readSetting(defaults_, keys::aiChatAgent);
}

void AgentChatPanel::setChosenRaw(const QString& raw) {
  (void)writeSetting(defaults_, keys::aiChatAgent, raw);
  // Refreshes directly, so the panel is up to date on return whether or not the write raised a
  // change signal.
  refresh();
}

void AgentChatPanel::setDraft(const QString& draft) {
  // Ends the round trip if refreshing the composer leads back here with the same text.
  if (draft_ == draft) return;
  draft_ = draft;
  if (composer_) composer_->refresh();
}

void AgentChatPanel::setDropping(bool dropping) {
  if (dropping_ == dropping) return;
  dropping_ = dropping;
  // Sized and raised before each change, since the page may have been laid out anew while the
  // overlay was hidden.
  overlay_->setGeometry(chatPage_->rect());
  overlay_->raise();
  motionShow(overlay_, dropping, {}, AgentMotions::drop, chatPage_);
}

// Picking the agent in use does nothing. If a conversation with another agent exists, the choice
// waits in switchTo_ for a confirmation; otherwise it is stored at once. With Claude messages on
// screen, picking Codex leaves the setting at Claude until confirmSwitch().
void AgentChatPanel::selectAgent(AgentKind kind) {
  const std::optional<AgentKind> now = agent();
  if (now && *now == kind) return;
  if (!chat_.entries().empty() && chat_.agent() && *chat_.agent() != kind) {
    switchTo_ = kind;
    // The picker would otherwise stay open along with the confirmation.
    if (picker_->isOpen()) picker_->toggle();
    sheet_ = InWindowSheet::confirm(
        this, localized("Yeni bir sohbet başlasın mı?"),
        localized("%@ ayrı bir oturumda başlar; bu sohbet kapanır. Taslakların yerinde kalır.", agentDisplayName(kind)),
        localized("Yeni Sohbet Başlat"),
        [self = QPointer<AgentChatPanel>(this)] {
          // The sheet lives in the window and may call back after the panel is gone, hence the
          // guarded pointer in both callbacks.
          if (self) self->confirmSwitch();
        },
        [self = QPointer<AgentChatPanel>(this)] {
          if (self) self->switchTo_.reset();
        });
    return;
  }
  setChosenRaw(toString(kind));
}

void AgentChatPanel::confirmSwitch() {
  // Without a pending switch this does nothing, so a second confirmation can't clear the new chat.
  if (!switchTo_) return;
  const AgentKind kind = *switchTo_;
  // The old chat goes before the new choice is stored, because agent() also takes the chat's own
  // agent into account. The kind was copied out first, so resetting switchTo_ doesn't lose it.
  chat_.clear();
  switchTo_.reset();
  setChosenRaw(toString(kind));
  if (sheet_) sheet_->dismiss();
}

void AgentChatPanel::cancelSwitch() {
  // Only the pending choice is dropped; the chat and the stored agent were never touched.
  switchTo_.reset();
  if (sheet_) sheet_->dismiss();
}

// Judges the draft for the composer, while send() makes its own checks because it can also be
// given a text. A new condition for sending belongs in both.
bool AgentChatPanel::canSend() const {
  return chatMaySend(chat_.phase(), chat_.preparing(), agentInstall().has_value(), draft_,
                     static_cast<int>(chat_.pending().size()));
}

// With a text, sends that and leaves the draft alone; without one, sends the draft and then
// empties it. Given "Continue" while the draft holds "blue sky", only "Continue" goes out and
// "blue sky" stays.
void AgentChatPanel::send(const std::optional<QString>& text) {
  const QString message = text.value_or(draft_);
  const std::optional<AgentInstall> install = agentInstall();
  // Repeated here because not every caller asks canSend() first; the shortcut checks only the
  // phase.
  if (!install || chat_.phase() != AgentChat::Phase::idle || chat_.preparing() != 0) return;
  // Blank text is refused unless something is pending, so attachments may go without words. The
  // trimmed copy is only for this test; the message is sent as typed.
  if (message.trimmed().isEmpty() && chat_.pending().empty()) return;
  chat_.send(message, *install, setup_.path());
  if (!text) setDraft(QString());
  if (composer_) composer_->field()->setFocus();
}

void AgentChatPanel::retry() {
  // Ignored while the chat is busy or the agent has no install, just as in send().
  if (const std::optional<AgentInstall> install = agentInstall(); install && chat_.phase() == AgentChat::Phase::idle)
    chat_.retry(*install, setup_.path());
}

void AgentChatPanel::pickFiles() {
  auto* dialog = new QFileDialog(this, localized("Yapay zekaya referans olarak gidecek görselleri ya da videoları seç"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setLabelText(QFileDialog::Accept, localized("Ekle"));
  dialog->setNameFilter(localized("Görseller ve videolar") +
                        QStringLiteral(" (*.png *.jpg *.jpeg *.heic *.webp *.gif *.bmp *.tif *.tiff *.mp4 *.mov *.m4v "
                                       "*.mkv *.webm *.avi)"));
  dialog->setWindowModality(Qt::NonModal);
  connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
    if (!files.isEmpty()) chat_.addAttachments(files);
  });
  // Returns at once; the files arrive through filesSelected, and cancelling adds nothing.
  dialog->open();
}

bool AgentChatPanel::dropFiles(const QList<QUrl>& urls) {
  QStringList files;
  // Web addresses are skipped. A drop of one local picture and one web link attaches the picture
  // and returns true; a drop of links alone returns false.
  for (const QUrl& url : urls)
    if (url.isLocalFile()) files << url.toLocalFile();
  if (files.isEmpty()) return false;
  chat_.addAttachments(files);
  return true;
}

bool AgentChatPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == chatPage_) {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // Any URL is enough to show the overlay. Whether it is a local file is settled at the
        // drop.
        if (drag->mimeData()->hasUrls()) {
          drag->acceptProposedAction();
          setDropping(true);
          return true;
        }
        break;
      }
      case QEvent::DragMove:
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
      case QEvent::DragLeave:
        setDropping(false);
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop is not followed by a leave event, so the overlay has to be taken down here as
        // well.
        setDropping(false);
        if (drop->mimeData()->hasUrls() && dropFiles(drop->mimeData()->urls())) drop->acceptProposedAction();
        return true;
      }
      case QEvent::Resize:
        // No layout moves the overlay, so it follows the page by hand. The event isn't swallowed,
        // and the page still handles its own resize.
        overlay_->setGeometry(chatPage_->rect());
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Reads the agent, its registration and the shared folders once; the result is a snapshot that
// doesn't follow later changes.
QMenu* AgentChatPanel::makeConnectionMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("connectionMenuList"));
  const std::optional<AgentKind> kind = agent();
  const std::optional<AgentInstall> install = kind ? setup_.findInstall(*kind) : std::nullopt;
  if (install) {
    // A plain item, not a section: most styles draw a section as a bare rule without its text.
    QAction* heading = menu->addAction(localized("Terminal'den de kullan"));
    heading->setObjectName(QStringLiteral("terminalHeading"));
    heading->setEnabled(false);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    const bool claude = install->kind == AgentKind::claude;
    if (install->registered) {
      QAction* done = menu->addAction(claude ? localized("Pellavo, Claude Code'a ekli") : localized("Pellavo, Codex'e ekli"));
      done->setEnabled(false);
    } else {
      QAction* add = menu->addAction(claude ? localized("Pellavo'yu Claude Code'a Ekle") : localized("Pellavo'yu Codex'e Ekle"));
      // One registration at a time. The handler asks again, because another may have begun while
      // the menu stood open.
      add->setEnabled(!setup_.registering().has_value());
      connect(add, &QAction::triggered, this, [this, k = install->kind] {
        if (!setup_.registering()) setup_.registerServer(k);
      });
    }
  }
  menu->addSeparator();
  // The assistant reads no files: a folder shared here is where add_asset may take them from.
  QAction* share = menu->addAction(localized("Asistanla Bir Klasör Paylaş…"));
  share->setObjectName(QStringLiteral("shareFolder"));
  connect(share, &QAction::triggered, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, localized("Asistanla Bir Klasör Paylaş…"));
    // The path is empty when the dialog was cancelled.
    if (!folder.isEmpty()) shareFolder(folder);
  });
  const QStringList shared = readSetting(defaults_, keys::aiAssetFolders);
  if (!shared.isEmpty()) {
    // The count is widened to 64 bits to match the %lld in the text.
    QAction* unshare = menu->addAction(localized("Paylaşılan Klasörleri Kaldır (%lld)", qint64(shared.size())));
    unshare->setObjectName(QStringLiteral("unshareFolders"));
    // Removes the whole setting, so all shared folders go together.
    connect(unshare, &QAction::triggered, this, [this] { removeSetting(defaults_, keys::aiAssetFolders); });
  }
  menu->addSeparator();
  connect(menu->addAction(localized("Başka Bir Uygulamadan Bağlan…")), &QAction::triggered, this,
          [this] { setConnect(true); });
  connect(menu->addAction(localized("Yeniden Tara")), &QAction::triggered, this, [this] { setup_.startScan(); });
  return menu;
}

void AgentChatPanel::shareFolder(const QString& folder) {
  QStringList shared = readSetting(defaults_, keys::aiAssetFolders);
  // Brings different spellings to one form, so the duplicate test can compare text:
  // "/home/a/x/../art/" becomes "/home/a/art". Links are not resolved.
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (shared.contains(clean)) return;
  shared << clean;
  (void)writeSetting(defaults_, keys::aiAssetFolders, shared);
  // At once: the tool server is another process and reads the file.
  (void)defaults_.flush();
}

// Asking for the state it is already in does nothing.
void AgentChatPanel::setConnect(bool open) {
  if (open == connectOpen()) return;
  if (!open) {
    // connectOpen() was true to get here, so connect_ isn't null.
    connect_->dismiss();
    return;
  }
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("connectPopover"));
  holder->setFixedWidth(440);
  auto* pad = new QVBoxLayout(holder);
  pad->setContentsMargins(16, 16, 16, 16);
  pad->addWidget(new AgentConnectList(holder));
  connect_ = Popover::open(menuButton_, holder, Popover::Side::below);
}

void AgentChatPanel::applicationActivated() {
  if (screen() == AgentPanelScreen::chat) {
    const std::optional<AgentInstall> install = agentInstall();
    // An unknown sign-in state counts as signed in, so a usable chat isn't rescanned at each
    // return to the application. Only a definite "signed out", a missing install or another screen
    // leads to a scan, as the user may just have installed or signed in elsewhere.
    if (install && install->signedIn.value_or(true)) return;
  }
  setup_.startScan();
}

void AgentChatPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Scans at every showing until some install has been found.
  if (setup_.installs().empty()) setup_.startScan();
}

void AgentChatPanel::rebuildSignIn() {
  const std::optional<AgentKind> kind = agent();
  if (!kind) return;
  const std::optional<AgentKind> other = signInAlternative(*kind, setup_.installs());
  // The page depends only on these two agents. Claude with Codex as the alternative gives
  // "claude/codex", Claude alone "claude/"; while the key stays the same, refreshes leave the page
  // and its focus untouched.
  const QString key = toString(*kind) + QLatin1Char('/') + (other ? toString(*other) : QString());
  if (key == signInKey_) return;
  signInKey_ = key;
  QLayout* layout = signInPage_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      // Deletion is put off because a button of the old page can be what brought us here, through
      // useOther(), setChosenRaw() and refresh(); deleting it now would pull it away inside its
      // own click. Until then it is hidden.
      old->deleteLater();
    }
    // Frees only the layout's item; the widget was dealt with above.
    delete item;
  }
  layout->addWidget(makeSignInScreen(setup_, *kind, other, [this](AgentKind k) { useOther(k); }, signInPage_));
}

namespace {

// An alert's box: its title and message in a column, for the sheet to show.
QVBoxLayout* alertColumn(QWidget* box, const char* name, const QString& title, const QString& text) {
  box->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(20, 18, 20, 16);
  column->setSpacing(8);
  column->addWidget(new AgentLabel(title, 14, gfx::UiWeight::semibold, AgentLabel::Tone::primary, box));
  auto* message = new AgentLabel(text, 12, gfx::UiWeight::regular, AgentLabel::Tone::secondary, box);
  message->setWordWrap(true);
  message->setMinimumWidth(280);
  column->addWidget(message);
  return column;
}

// The click is left for the caller to connect, since the sheet it closes is opened later.
QPushButton* alertOk(QWidget* box) {
  auto* ok = new QPushButton(localized("Tamam"), box);
  ok->setObjectName(QStringLiteral("alertOk"));
  ok->setDefault(true);
  return ok;
}

}  // namespace

void AgentChatPanel::showRegistrationAlert() {
  auto* box = new QWidget;
  QVBoxLayout* column =
      alertColumn(box, "registrationAlert", localized("Pellavo eklenemedi"), setup_.problem().value_or(QString()));
  QPushButton* ok = alertOk(box);
  column->addWidget(ok, 0, Qt::AlignRight);
  sheet_ = InWindowSheet::open(this, box, [self = QPointer<AgentChatPanel>(this)] {
    if (!self) return;
    // Runs when the sheet closes. The flag falls before the problem is cleared, so a refresh set
    // off by the clearing can already show a waiting terminal alert.
    self->alertShown_ = false;
    self->setup_.clearProblem();
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    if (sheet_) sheet_->dismiss();
  });
}

void AgentChatPanel::showTerminalAlert() {
  const QString command = setup_.unopened().value_or(QString());
  // The command is copied first, because this drops it. Once cleared, later refreshes don't open
  // the alert a second time.
  setup_.clearUnopened();
  auto* box = new QWidget;
  QVBoxLayout* column = alertColumn(
      box, "terminalAlert", localized("Terminal bulunamadı"),
      localized("Bu bilgisayarda açabileceğim bir terminal yok. Komutu kopyala, kendi terminalinde çalıştır, sonra buraya dön."));
  auto* shown = commandField(command, box);
  shown->setObjectName(QStringLiteral("terminalCommand"));
  column->addWidget(shown);
  auto* buttons = new QHBoxLayout;
  // The command is captured by value; the set-up no longer holds it when the button is pressed.
  buttons->addWidget(copyButton([command] { return command; }, box));
  buttons->addStretch(1);
  QPushButton* ok = alertOk(box);
  buttons->addWidget(ok);
  column->addLayout(buttons);
  // Nothing to undo on closing: the command was cleared above, and alertShown_ isn't used for this
  // alert.
  sheet_ = InWindowSheet::open(this, box, [] {});
  connect(ok, &QPushButton::clicked, this, [this] {
    if (sheet_) sheet_->dismiss();
  });
}

void AgentChatPanel::refresh() {
  const std::optional<AgentKind> kind = agent();
  picker_->setEngines(engines());
  // Without any agent the picker shows Claude, as an empty optional doesn't equal codex.
  picker_->setSelected(kind == AgentKind::codex ? QStringLiteral("codex") : QStringLiteral("claude"));
  // The agent can't be changed while a reply is under way.
  picker_->setDisabled(chat_.phase() != AgentChat::Phase::idle);
  motionShow(newChat_, !chat_.entries().empty(), {0.9, 0}, AgentMotions::header, newChat_->parentWidget());
  const AgentPanelScreen now = screen();
  // The sign-in page is rebuilt inside the change, so a cross-fade takes its picture of the old
  // screen first. When the screen stays the same, show() still runs, so a switch of agent on the
  // sign-in screen rebuilds the page.
  const auto show = [this, now] {
    if (now == AgentPanelScreen::signIn) rebuildSignIn();
    screens_->setCurrentIndex(static_cast<int>(now));
  };
  if (screens_->currentIndex() != static_cast<int>(now)) motionCrossFade(screens_, AgentMotions::screen, show);
  else show();
  // The history and composer are left alone while another screen is up; they catch up here as soon
  // as the chat is chosen.
  if (now == AgentPanelScreen::chat) {
    const std::optional<AgentInstall> install = agentInstall();
    // Only a known false raises the banner; an unknown state doesn't.
    const bool signedOut = install && install->signedIn == false;
    banner_->setVisible(signedOut);
    if (signedOut) bannerText_->setText(localized("%@ oturumu kapalı", agentDisplayName(install->kind)));
    history_->refresh();
    composer_->refresh();
  }
  if (setup_.problem() && !alertShown_) {
    // Set before the sheet opens, so a refresh in the meantime can't stack a second one.
    alertShown_ = true;
    showRegistrationAlert();
  } else if (setup_.unopened() && !alertShown_) {
    // Held back while the registration alert is up; the command stays with the set-up until then.
    showTerminalAlert();
  }
  // Comes last, so listeners find the screen, banner and alerts already settled.
  emit refreshed();
}

void AgentChatPanel::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Palette::panel.of(this));
}

}  // namespace pellavo
