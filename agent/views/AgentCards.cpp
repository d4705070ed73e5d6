/*
 * Provides the widgets an agent chat is put together from: a folding list of tool steps,
 * attachment thumbnails, starter prompts, and cards with commands to install an agent or connect
 * another application. They stand mostly alone, but the install card and the connect list share
 * commandField and copyButton, and the copy buttons of a window find each other by object name.
 * Thumbnails and starters put off work until they are first shown; a thumbnail then decodes on a
 * thread of its own and hands the image back to the main thread. File names that come from the
 * chat are checked against its folder before they are used.
 */
#include "agent/views/AgentCards.h"

#include "agent/chat/ToolSteps.h"
#include "agent/core/AgentSetup.h"
#include "agent/views/AgentParts.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"
#include "platform/MainThread.h"
#include "studio/widgets/TextLink.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <thread>

namespace pellavo {
namespace {

// Builds one row: a ring or symbol for the state on the left, and the text with any result
// pictures below it on the right. A step without a state counts as done.
QWidget* stepRow(const AgentChat::Entry& step, const QString& imagesFolder, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  const AgentChat::StepState state = step.state.value_or(AgentChat::StepState::done);
  const QString tool = step.tool.value_or(QString());
  if (state == AgentChat::StepState::running) {
    auto* ring = new SpinRing(Palette::ink, row);
    ring->setFixedSize(14, 14);
    line->addWidget(ring, 0, Qt::AlignTop);
  } else {
    // Failed and stopped steps show their state; a finished one shows the symbol of its tool.
    const QString symbol = state == AgentChat::StepState::failed    ? gfx::symbol("exclamationmark.triangle.fill")
                           : state == AgentChat::StepState::stopped ? gfx::symbol("stop.fill")
                                                                    : toolSymbol(tool);
    line->addWidget(new AgentSymbol(symbol, 11.5,
                                   state == AgentChat::StepState::failed ? AgentLabel::Tone::warning
                                                                         : AgentLabel::Tone::secondary,
                                   row),
                    0, Qt::AlignTop);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  QString label = toolStatusText(tool, state);
  if (step.arg && !step.arg->isEmpty()) label += QStringLiteral(" · ") + *step.arg;
  auto* text = new AgentLabel(label, 12, gfx::UiWeight::medium, AgentLabel::Tone::primary, row);
  text->setWordWrap(true);
  column->addWidget(text);
  if (!step.images.isEmpty()) {
    auto* pictures = new QHBoxLayout;
    pictures->setSpacing(6);
    for (const QString& path : step.images) {
      // Result pictures live in the chat's images folder; a history naming other files shows none of them.
      if (imagesFolder.isEmpty() || QFileInfo(path).absolutePath() != QDir(imagesFolder).absolutePath()) continue;
      auto* picture = new QLabel(row);
      QImageReader reader(path);
      // Set before read(), so that the reader delivers the small image and the row does not keep
      // the picture at full size.
      reader.setScaledSize(QSize(120, 68));
      const QImage image = reader.read();
      if (image.isNull()) continue;
      picture->setPixmap(QPixmap::fromImage(image));
      pictures->addWidget(picture);
    }
    pictures->addStretch(1);
    column->addLayout(pictures);
  }
  line->addLayout(column, 1);
  return row;
}

}  // namespace

AgentStepsCard::AgentStepsCard(std::vector<AgentChat::Entry> steps, QString imagesFolder, QWidget* parent)
    : QWidget(parent), steps_(std::move(steps)), imagesFolder_(std::move(imagesFolder)) {
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(12, 10, 12, 10);
  rows_->setSpacing(7);
  build();
}

// One step over the limit is still shown, because a link that hides a single step would take up
// the line it saves. If the limit were 3, then 4 steps would show in full, while 5 would show 3
// and a link for the other 2.
int AgentStepsCard::shownSteps() const {
  const int count = static_cast<int>(steps_.size());
  return all_ || count <= kCollapsedSteps + 1 ? count : kCollapsedSteps;
}

void AgentStepsCard::setAll(bool all) {
  if (all_ == all) return;
  all_ = all;
  build();
}

// Throws away all rows and makes them anew from steps_, so it serves both the first build and the
// unfolding. rows_ must be set before the call.
void AgentStepsCard::build() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    // A row may be the sender of the click that rebuilds the list.
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  const int shown = shownSteps();
  for (int i = 0; i < shown; ++i) rows_->addWidget(stepRow(steps_[i], imagesFolder_, this));
  if (shown < static_cast<int>(steps_.size())) {
    // The cast makes the count a long long, as the %lld in the text requires.
    auto* more = new TextLink(
        localized("%lld adım daha", static_cast<long long>(steps_.size()) - shown), 11.5, this);
    more->setObjectName(QStringLiteral("moreSteps"));
    connect(more, &QAbstractButton::clicked, this, [this] { setAll(true); });
    rows_->addWidget(more, 0, Qt::AlignLeft);
  }
}

void AgentStepsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(p, box, 12, Palette::primary(a, 0.045));
  look::strokeInside(p, box, 12, Palette::primary(a, 0.08), 1);
}

AgentAttachmentThumb::AgentAttachmentThumb(AgentChat::Attachment file, QString folder, int side, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), folder_(std::move(folder)), side_(side) {
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
  setToolTip(file_.video ? localized("Video: %@", file_.name) : localized("Görsel: %@", file_.name));
}

// Returns an empty string for a name that holds a path, and callers must check for that. The name
// a.png passes, while sub/a.png is refused because its last part, a.png, differs from the whole.
QString AgentAttachmentThumb::filePath() const {
  // The attachment names a file inside the chat's own folder; nothing else is opened.
  const QString name = QFileInfo(file_.file).fileName();
  if (name.isEmpty() || name != file_.file) return {};
  return folder_ + QLatin1Char('/') + name;
}

// Loads on the first show, so a thumbnail that is never shown costs no decoding. loading_ stays
// set afterwards, so a picture that could not be read keeps its placeholder and is not tried again
// on the next show.
void AgentAttachmentThumb::showEvent(QShowEvent*) {
  if (loading_ || !image_.isNull()) return;
  loading_ = true;
  QString picture = filePath();
  // A video is represented by its first saved frame, of whose path only the file name is used.
  // Without frames the path is empty, the image stays null and paintEvent draws the video symbol.
  if (file_.video) picture = file_.frames.isEmpty() ? QString() : folder_ + QLatin1Char('/') +
                                                                       QFileInfo(file_.frames.front()).fileName();
  // Twice the side, so the picture stays sharp on a display with two pixels per unit.
  const int px = side_ * 2;
  // The thread works on copies of the path and size and only carries the guarded pointer along.
  // The widget may be destroyed meanwhile, so the pointer is tested on the main thread, the only
  // one that may touch widgets.
  std::thread([self = QPointer<AgentAttachmentThumb>(this), picture, px] {
    QImage image;
    if (!picture.isEmpty()) {
      QImageReader reader(picture);
      reader.setAutoTransform(true);
      const QSize full = reader.size();
      // Scales so that the shorter side fills the square and the longer one runs over. With px
      // 112, a picture of 4000 by 3000 is read at 149 by 112. As the target is square, a quarter
      // turn by the automatic transform still covers it. If the size can't be told beforehand, the
      // picture is read at full size.
      if (full.isValid()) reader.setScaledSize(full.scaled(px, px, Qt::KeepAspectRatioByExpanding));
      image = reader.read();
    }
    onMain([self, image] {
      if (!self) return;
      self->image_ = image;
      self->update();
      // Sent also when the image is null, so it means that loading has ended and not that there is
      // a picture.
      emit self->imageLoaded();
    });
  }).detach();
}

void AgentAttachmentThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  QPainterPath clip;
  clip.addRoundedRect(box, 10, 10);
  p.setClipPath(clip);
  p.fillRect(box, Palette::primary(a, 0.06));
  if (!image_.isNull()) {
    // Fits the image to cover the box from its centre; what runs over the edge is cut by the
    // rounded clip.
    const QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                       scaled.width(), scaled.height()),
                image_);
  } else {
    const double s = box.width() * 0.36;
    gfx::drawSymbol(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                    file_.video ? gfx::symbol("video") : gfx::symbol("photo"), Palette::secondary(a));
  }
  if (file_.video) {
    // At most 22 wide, and less on a small thumbnail: a side of 40 gives a disc of 16.
    const double d = std::min(22.0, box.width() * 0.4);
    const QRectF disc(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(disc);
    // The left inset is larger than the right one, which moves the triangle 0.03 d to the right.
    // Its weight lies on its left side, so it would look off centre otherwise.
    gfx::drawSymbol(p, disc.adjusted(d * 0.28, d * 0.26, -d * 0.22, -d * 0.26), gfx::symbol("play.fill"), Qt::white);
  }
  // The border is drawn without the clip, which would otherwise run along the same edge.
  p.setClipping(false);
  look::strokeInside(p, box, 10, Palette::primary(a, 0.1), 1);
}

// Opens the attachment itself, for a video too, and not the frame shown. A refused name or a file
// that no longer exists makes the click do nothing.
void AgentAttachmentThumb::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  const QString path = filePath();
  if (!path.isEmpty() && QFileInfo(path).isFile()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Each entry holds the button's title, the prompt that a click sends, and the symbol. Their order
// is the order on screen, in the object names and in the fade.
std::vector<AgentStarter> AgentStarters::starters() {
  return {
      {localized("Bir an tasarla"), localized("Takipçi hedefine ulaşınca ekranda konfetiyle kutlayan bir an tasarla."),
       gfx::symbol("sparkles")},
      {localized("Geçiş yap"), localized("Sahneler arasında ışık süzmesiyle geçen yumuşak bir geçiş yap."),
       gfx::symbol("arrow.left.and.right")},
      {localized("Filtre hazırla"), localized("Sıcak tonlu, hafif grenli bir sinema filtresi hazırla."),
       gfx::symbol("camera.filters")},
      {localized("Mercek üret"), localized("Yüzümü takip eden, çizgi film gözlüğü takan bir mercek üret."),
       gfx::symbol("wand.and.stars")},
  };
}

namespace {

class StarterButton : public PressButton {
 public:
  StarterButton(AgentStarter starter, QWidget* parent) : PressButton(0.95, parent), starter_(std::move(starter)) {
    setToolTip(starter_.prompt);
    setCursor(Qt::PointingHandCursor);
    // paintLabel draws the title from starter_; the button's own text is what accessibility tools
    // read.
    setText(starter_.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {260, 34}; }
  void setFade(double fade) {
    fade_ = fade;
    update();
  }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    // An animated value can run past its ends, and an opacity must stay between 0 and 1.
    painter.setOpacity(std::clamp(fade_, 0.0, 1.0));
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(painter, r, 10, Palette::primary(a, hovered() ? 0.07 : 0.045));
    look::strokeInside(painter, r, 10, Palette::primary(a, 0.08), 1);
    const double side = gfx::symbolBoxForText(12);
    gfx::drawSymbol(painter, QRectF(12, box.center().y() - side / 2, side, side), starter_.symbol,
                    Palette::secondary(a));
    painter.setPen(Palette::primary(a));
    painter.setFont(gfx::uiFont(12.5, gfx::UiWeight::medium));
    // The text starts after the 12 left of the symbol, the symbol itself and a gap of 8, hence 20
    // + side.
    painter.drawText(box.adjusted(20 + side, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, starter_.title);
  }

 private:
  AgentStarter starter_;
  double fade_ = 1;
};

}  // namespace

void AgentStarters::showEvent(QShowEvent*) {
  if (shown_) return;
  // Set before the check for instant motion, so the fade is not made up for later if that setting
  // changes.
  shown_ = true;
  if (StudioMotion::instant()) return;
  // The starters fade in one after another the first time the empty chat shows.
  int index = 0;
  // The cast below holds only while each PressButton directly inside this widget is a
  // StarterButton; adding another kind here would break it.
  for (PressButton* child : findChildren<PressButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    auto* button = static_cast<StarterButton*>(child);  // its only buttons
    // Hidden at once and not when the timer fires, or the later buttons would be seen, vanish and
    // then fade in. With four starters the fades begin after 0, 50, 100 and 150 ms. The button is
    // the timer's context, so a destroyed button gets no call.
    button->setFade(0);
    QTimer::singleShot(50 * index++, button, [button] {
      animate(button, "fade", 0.0, 1.0, Motion{Motion::Kind::spring, 0.4, 1.0, 0},
              [button](const QVariant& v) { button->setFade(v.toDouble()); });
    });
  }
}

AgentStarters::AgentStarters(std::function<void(const QString&)> send, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  int index = 0;
  for (const AgentStarter& starter : starters()) {
    auto* button = new StarterButton(starter, this);
    button->setObjectName(QStringLiteral("starter%1").arg(index++));
    // The callback and prompt are captured by value, because the loop's starter is gone by the
    // time of the click.
    connect(button, &QAbstractButton::clicked, this, [send, prompt = starter.prompt] {
      if (send) send(prompt);
    });
    column->addWidget(button);
  }
}

// "Kopyala", reading "Kopyalandı" once it has put its text on the clipboard.
AgentSmallButton* copyButton(std::function<QString()> text, QWidget* parent) {
  auto* button = new AgentSmallButton(localized("Kopyala"), parent);
  button->setObjectName(QStringLiteral("copy"));
  // The text is asked for at the click and not when the button is made, so it can follow settings
  // that have changed since.
  QObject::connect(button, &QAbstractButton::clicked, button, [button, text = std::move(text)] {
    QApplication::clipboard()->setText(text());
    // Sets the other copy buttons of the window back, so that only the one whose text was copied
    // last says so. They are found by the name "copy", which must therefore stay the same on all
    // of them.
    if (QWidget* holder = button->parentWidget())
      for (auto* other : holder->window()->findChildren<AgentSmallButton*>(QStringLiteral("copy")))
        if (other != button) other->setText(localized("Kopyala"));
    button->setText(localized("Kopyalandı"));
    // The new word has another width, so the layout has to ask for the button's size again.
    button->updateGeometry();
  });
  return button;
}

namespace {

// At rest a command too long for its line ends in "…"; clicked into, it
// scrolls, so the whole of it can be read, selected and copied.
class CommandField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The field's own two-pixel margin, so the text does not move when it scrolls.
    const QRect room = contentsRect().adjusted(2, 0, -2, 0);
    // Qt's own painting serves a field that has focus or whose text fits. Otherwise only the
    // picture is shortened: text() stays whole, so selecting and copying still give the full
    // command.
    if (hasFocus() || fontMetrics().horizontalAdvance(text()) <= room.width()) {
      QLineEdit::paintEvent(event);
      return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
  }
};

}  // namespace

QLineEdit* commandField(const QString& text, QWidget* parent) {
  auto* field = new CommandField(text, parent);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  field->setFont(mono);
  // Read-only and not disabled, so the text can still be selected and copied.
  field->setReadOnly(true);
  field->setFrame(false);
  field->setTextMargins(0, 0, 0, 0);
  field->setContentsMargins(0, 0, 0, 0);
  QPalette clear = field->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(clear);
  // Setting the text leaves the cursor at its end; moving it to the start makes a long command
  // show its beginning when clicked into.
  field->setCursorPosition(0);
  field->setToolTip(text);
  return field;
}

// Each kind other than codex gets the claude command. If none can be given, the result is an empty
// string and the field stays blank.
QString AgentInstallCard::manualCommand(AgentKind kind, const Defaults& defaults) {
  if (kind == AgentKind::codex) return QStringLiteral("npm install -g @openai/codex");
  return agentInstallCommand(AgentKind::claude, defaults).value_or(QString());
}

// The click handlers keep a reference to setup, so it must outlive the card.
AgentInstallCard::AgentInstallCard(AgentSetup& setup, AgentKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setObjectName(QStringLiteral("install-") + toString(kind));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->addWidget(new AgentLabel(agentDisplayName(kind), 13, gfx::UiWeight::semibold, AgentLabel::Tone::primary, this));
  head->addStretch(1);
  head->addWidget(new AgentLabel(kind == AgentKind::claude ? QStringLiteral("Anthropic") : QStringLiteral("OpenAI"), 11,
                                 gfx::UiWeight::regular, AgentLabel::Tone::secondary, this));
  column->addLayout(head);
  column->addWidget(commandField(manualCommand(kind, setup.defaults()), this));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  auto* install = new AgentSmallButton(localized("Terminal'de Kur"), this);
  install->setObjectName(QStringLiteral("installInTerminal"));
  connect(install, &QAbstractButton::clicked, this, [&setup, kind] { setup.openInstall(kind); });
  buttons->addWidget(install);
  buttons->addWidget(copyButton([&setup, kind] { return manualCommand(kind, setup.defaults()); }, this));
  buttons->addStretch(1);
  column->addLayout(buttons);
}

void AgentInstallCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(p, box, 12, Palette::primary(a, 0.045));
  look::strokeInside(p, box, 12, Palette::primary(a, 0.08), 1);
}

QString AgentConnectList::executablePath() {
  const QString path = QCoreApplication::applicationFilePath();
  return path.isEmpty() ? QStringLiteral("/Applications/Pellavo.app/Contents/MacOS/Pellavo") : path;
}

std::vector<AgentConnectList::Row> AgentConnectList::rows(const QString& path) {
  QString escaped = path;
  // Backslashes must be doubled before quotes are escaped. The path a"b becomes a\"b; in the other
  // order the new backslash would be doubled as well, giving a\\"b, where the quote ends the JSON
  // string early.
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  const QString json = QStringLiteral("{\"mcpServers\": {\"pellavo\": {\"command\": \"") + escaped +
                       QStringLiteral("\", \"args\": [\"--mcp\"]}}}");
  // Pasted into a shell: double quotes as usual, single quotes when the path holds
  // a character that double quotes would still expand.
  static const QRegularExpression expands(QStringLiteral("[\"$`\\\\!]"));
  // The path /My Apps/Pellavo is put in double quotes, which keep its space, while /tmp/$x/Pellavo
  // goes through shellQuoted so that $x is not expanded.
  const QString quoted = path.contains(expands) ? shellQuoted(path) : QLatin1Char('"') + path + QLatin1Char('"');
  // The JSON holds the escaped path and the two commands the shell-quoted one; they are not
  // interchangeable. The lone -- ends the options of the command line tool, so that --mcp is
  // passed on to this program.
  return {
      {localized("Her MCP istemcisi (ayar dosyası)"), json},
      {QStringLiteral("Claude Code"), QStringLiteral("claude mcp add --scope user pellavo -- ") + quoted +
                                          QStringLiteral(" --mcp")},
      {QStringLiteral("Codex"), QStringLiteral("codex mcp add pellavo -- ") + quoted + QStringLiteral(" --mcp")},
  };
}

AgentConnectList::AgentConnectList(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(
      new AgentLabel(localized("Başka bir uygulamadan bağlan"), 13, gfx::UiWeight::semibold, AgentLabel::Tone::primary, this));
  auto* text = new AgentLabel(localized("MCP destekleyen her yapay zeka uygulaması çalışır. Pellavo'yu bir kez MCP "
                                        "sunucusu olarak ekle, sonra orada ne istediğini söyle; taslağı "
                                        "Ürettiklerim'de belirir."),
                              11.5, gfx::UiWeight::regular, AgentLabel::Tone::secondary, this);
  text->setWordWrap(true);
  column->addWidget(text);
  for (const Row& row : rows(executablePath())) {
    auto* head = new QHBoxLayout;
    head->addWidget(new AgentLabel(row.title, 11.5, gfx::UiWeight::semibold, AgentLabel::Tone::primary, this));
    head->addStretch(1);
    // The row lives only as long as the loop, so the button keeps its own copy of the text.
    head->addWidget(copyButton([t = row.text] { return t; }, this));
    column->addSpacing(4);
    column->addLayout(head);
    column->addWidget(commandField(row.text, this));
  }
}

}  // namespace pellavo
