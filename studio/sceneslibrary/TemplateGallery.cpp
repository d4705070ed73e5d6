/*
 * Builds the new-scene sheet: a card for a blank scene, one card per template choice, and a footer
 * that holds a hint or the last problem. The source is reloaded once, before the cards are made
 * from it. A successful pick adds the scene, calls the dismiss callback and then the created
 * callback with the new id; a failed one leaves the sheet open and explains itself in the footer.
 * Dismissing may end the sheet's life, so whatever is needed afterwards is first copied into
 * locals.
 */
#include "studio/sceneslibrary/TemplateGallery.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/navigation/Navigation.h"
#include "studio/sceneslibrary/CardGrid.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// One card of the gallery: a 16:9 picture (or symbol) and two lines.
class SceneChoiceCard : public PressButton {
 public:
  SceneChoiceCard(QString title, QString note, QImage image, QString symbol, QWidget* parent)
      : PressButton(0.95, parent), title_(std::move(title)), note_(std::move(note)), image_(std::move(image)),
        symbol_(std::move(symbol)) {
    setText(title_);
    setToolTip(note_);
    setAccessibleName(title_ + QStringLiteral(", ") + note_);
    setCursor(Qt::PointingHandCursor);
    // The height follows from the width, and a layout asks heightForWidth only when the policy
    // says so.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Picture height, an 8 gap and 34 for the text, rounded up so nothing is cut: width 240 gives
  // 135 + 42 = 177, width 220 gives 165.75 and so 166.
  int heightForWidth(int w) const override { return int(std::ceil(w * 9.0 / 16.0 + 8 + 34)); }
  QSize sizeHint() const override { return {240, heightForWidth(240)}; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const QRectF thumb(box.left(), box.top(), box.width(), box.width() * 9.0 / 16.0);
    p.save();
    QPainterPath clip;
    // The clip rounds the picture's corners. It has to be undone by the restore below, or the
    // title and note, which lie under the picture, would not be drawn.
    clip.addRoundedRect(thumb, 10, 10);
    p.setClipPath(clip);
    p.fillRect(thumb, QColor::fromRgbF(0.09f, 0.09f, 0.09f));
    if (!image_.isNull()) {
      // The image is stretched to the 16:9 box, whatever its own proportions.
      p.drawImage(thumb, image_);
    } else {
      const double side = gfx::symbolBoxForText(26);
      // The backdrop is near black in both appearances, so the symbol takes the dark appearance's
      // colour instead of the widget's.
      gfx::drawSymbol(p, QRectF(thumb.center().x() - side / 2, thumb.center().y() - side / 2, side, side), symbol_,
                      Palette::secondary(Appearance::dark));
    }
    p.restore();
    look::strokeInside(p, thumb, 10, Palette::primary(a, (hovered() ? 0.4 : 0.1) / 0.85), 1);
    const double y = thumb.bottom() + 8;
    p.setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
    p.setPen(Palette::primary(a));
    const QRectF titleBox(box.left() + 2, y, box.width() - 4, 18);
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(title_, Qt::ElideRight, int(titleBox.width())));
    p.setFont(gfx::uiFont(11));
    p.setPen(Palette::secondary(a));
    const QRectF noteBox(box.left() + 2, y + 19.5, box.width() - 4, 15);
    p.drawText(noteBox, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(note_, Qt::ElideRight, int(noteBox.width())));
  }

 private:
  QString title_;
  QString note_;
  QImage image_;
  QString symbol_;
};

}  // namespace

// The Switcher and the source are kept by reference and must outlive the sheet. Either callback
// may be empty; without a dismiss callback the sheet simply stays.
TemplateGallery::TemplateGallery(Switcher& sw, SceneTemplateSource& source, std::function<void(QUuid)> created,
                                 std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), sw_(sw), source_(source), created_(std::move(created)), dismiss_(std::move(dismiss)) {
  setFixedWidth(780);
  // Lets the sheet itself hold the keyboard focus, so that Escape arrives in keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  source_.reload();
  const Appearance a = appearanceOf(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new QLabel(localized("Yeni Sahne"), this);
  title->setFont(gfx::uiFont(20, gfx::UiWeight::bold));
  auto* subtitle = new QLabel(
      localized("Boş bir sahneyle başla ya da kurulu bir düzeni seç; kameraları, yazıları ve renkleri sonra dilediğin "
                "gibi değiştirirsin."),
      this);
  subtitle->setFont(gfx::uiFont(12.5));
  subtitle->setWordWrap(true);
  QPalette secondary = subtitle->palette();
  secondary.setColor(QPalette::WindowText, Palette::secondary(a));
  subtitle->setPalette(secondary);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  header->addLayout(texts, 1);
  header->addSpacing(16);
  auto* cancelButton = new QPushButton(localized("Vazgeç"), this);
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  header->addWidget(cancelButton, 0, Qt::AlignTop);
  column->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(460);
  // The cards sit straight on the sheet. No style sheet for that: one on the
  // area reaches its scroll bar too and draws it with arrows and a groove.
  scroll->viewport()->setAutoFillBackground(false);
  grid_ = new QWidget;
  scroll->setWidget(grid_);
  // After setWidget, which turns the widget's own fill on: in the light look
  // it drew a grey band under the cards.
  grid_->setAutoFillBackground(false);
  column->addWidget(scroll);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(10);
  footer_ = new QLabel(this);
  footer_->setFont(gfx::uiFont(11.5));
  footer_->setWordWrap(true);
  footer->addWidget(footer_, 1);
  footer->addSpacing(8);
  auto* store = new QPushButton(localized("Mağazada Sahneler"), this);
  connect(store, &QPushButton::clicked, this, [this] { openStore(); });
  footer->addWidget(store);
  column->addLayout(footer);

  // Needs grid_ and footer_ in place, because it fills both.
  rebuild();
  // Tall enough for the cards at the sheet's own width, so that two rows show
  // whole; more than that scrolls.
  const QMargins margins = column->contentsMargins();
  // The width is already fixed at 780, so this is 780 - 24 - 24 = 732 even before the sheet is
  // shown.
  const int inner = width() - margins.left() - margins.right();
  // heightForWidth is -1 when the layout has no such rule, and the size hint then takes over. The
  // cap equals the area's maximum height: cards needing 380 get 380, cards needing 900 get 460 and
  // scroll.
  scroll->setMinimumHeight(std::min(460, std::max(grid_->heightForWidth(inner), grid_->sizeHint().height())));
}

// Expects a grid_ without a layout, since Qt refuses to set a second one. The titles and notes are
// kept in card order with the blank scene first, so choices_[i] belongs to entry i + 1.
void TemplateGallery::rebuild() {
  choices_ = templateChoices(source_);
  titles_.clear();
  notes_.clear();
  auto* cards = new CardGrid(220, 100000, 16, 18, 2, grid_);
  auto* layout = new QVBoxLayout(grid_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(cards);
  // Takes up spare height, so that a few cards stay at the top instead of spreading out.
  layout->addStretch(1);
  std::vector<QWidget*> list;
  // Makes a card and records its texts in one step, which keeps the three lists aligned. The
  // by-reference captures are fine because the lambda is used only within this call; the action
  // passed in lives on in the connection.
  const auto add = [&](const QString& title, const QString& note, const QImage& image, const QString& symbol,
                       std::function<void()> action) {
    auto* card = new SceneChoiceCard(title, note, image, symbol, cards);
    connect(card, &QAbstractButton::clicked, this, std::move(action));
    list.push_back(card);
    titles_ << title;
    notes_ << note;
  };
  add(localized("Boş sahne"), localized("Sıfırdan kur"), {}, gfx::symbol("square.dashed"), [this] { createBlank(); });
  // Each click carries an index, not a copy of the choice, so choices_ must keep its order while
  // these cards exist.
  for (size_t i = 0; i < choices_.size(); ++i)
    add(choices_[i].item.title, templateNote(choices_[i]), choices_[i].item.preview,
        gfx::symbol("rectangle.on.rectangle"), [this, i] { choose(i); });
  cards->setCards(list);
  showFooter();
}

// A stored problem takes precedence over both hints. Without one, the text depends on whether
// there are templates, so choices_ must be filled before this runs.
void TemplateGallery::showFooter() {
  const Appearance a = appearanceOf(this);
  QPalette pal = footer_->palette();
  if (problem_) {
    footer_->setText(*problem_);
    pal.setColor(QPalette::WindowText, Palette::warning.in(a));
  } else {
    footer_->setText(choices_.empty()
                         ? localized("Hazır düzenler mağazada: Mağaza › Sahneler'den indirdiklerin burada görünür.")
                         : localized("Daha fazla düzen mağazada; yapay zekanla kendi sahneni de üretebilirsin."));
    pal.setColor(QPalette::WindowText, Palette::secondary(a));
  }
  footer_->setPalette(pal);
}

QStringList TemplateGallery::cardTitles() const { return titles_; }
QStringList TemplateGallery::cardNotes() const { return notes_; }
QString TemplateGallery::footerText() const { return footer_->text(); }

void TemplateGallery::createBlank() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = localized("Yeni sahne");
  scene.background.kind = Background::Kind::gradient;
  // Channels run from 0 to 1, hence the division: 17 / 255 is about 0.067. The gradient goes from
  // this near black to a slightly lighter tone.
  scene.background.color = RGBA{17 / 255.0, 17 / 255.0, 22 / 255.0, 1};
  scene.background.color2 = RGBA{35 / 255.0, 35 / 255.0, 47 / 255.0, 1};
  scene.background.angle = 120;
  // The id that addScene returns is passed on, not the one set above, so the callback gets the id
  // the list reports.
  const QUuid id = sw_.sceneList().addScene(scene);
  // Copied because the member may be gone once dismiss_ has run.
  const auto created = created_;
  if (dismiss_) dismiss_();
  if (created) created(id);
}

// An error counts as failure even if an id came with it, and a result with neither gets a general
// message. Only success closes the sheet; after a failure the user can pick again.
void TemplateGallery::choose(size_t index) {
  if (index >= choices_.size()) return;
  const TemplateAdded outcome = source_.add(choices_[index].item, choices_[index].package, sw_);
  if (outcome.error) {
    problem_ = outcome.error;
  } else if (!outcome.added) {
    problem_ = localized("Sahne eklenemedi.");
  } else {
    const auto created = created_;
    const QUuid id = *outcome.added;
    if (dismiss_) dismiss_();
    if (created) created(id);
    return;
  }
  showFooter();
}

void TemplateGallery::cancel() {
  if (dismiss_) dismiss_();
}

void TemplateGallery::openStore() {
  source_.preferStoreTab();
  // Taken before dismissing, since sw_ may no longer be readable when the section is switched.
  Switcher& sw = sw_;
  if (dismiss_) dismiss_();
  Navigation::of(sw).setSection(AppSection::market);
}

void TemplateGallery::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, rect(), 14, Palette::raised.of(this));
}

void TemplateGallery::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  // Other keys take the default path, which leaves them to the parent widget.
  QWidget::keyPressEvent(event);
}

}  // namespace pellavo
