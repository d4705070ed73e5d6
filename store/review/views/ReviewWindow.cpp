/*
 * Shows the review queue on the left and the open submission on the right, and sends the
 * reviewer's approval or rejection. The state lives in ReviewCenter: its changed() signal runs
 * rebuild(), which redraws the queue, picks the loading, message or submission face, and sets the
 * decision buttons. Queue and submission are each compared with a text key of what was last drawn,
 * so a signal that changes nothing shown leaves the widgets alone. The decision pane is made once
 * in the constructor and moved in and out of the submission face, so a half-typed reason outlives
 * a redraw. User actions go to the center, and the window follows when the center's state changes.
 */
#include "store/review/views/ReviewWindow.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/review/views/ReviewParts.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pellavo {

using gfx::uiFont;
using gfx::UiWeight;
using review_view::Fill;
using review_view::Line;
using review_view::Text;
using review_view::Tone;

namespace {

// Decides what sits under a submission: these two statuses get the decision pane, and any other
// string, known or not, gets the result bar.
bool undecided(const QString& status) {
  return status == QLatin1String("waiting") || status == QLatin1String("in_review");
}

// Falls back from name to email to an empty text. The result is also part of the queue's key, so a
// changed name redraws the rows.
QString developerLabel(const std::optional<ReviewCenter::Person>& developer) {
  if (!developer) return {};
  if (!developer->name.isEmpty()) return developer->name;
  return developer->email.value_or(QString());
}

// One submission of the queue: title and version over the state and the developer.
class QueueRowButton : public QAbstractButton {
 public:
  // The texts are copied into labels whose object names queueRows() looks up, so a renamed label
  // must be renamed there too. A row never changes after this: a new state or selection means a
  // new row from rebuildQueue().
  QueueRowButton(const ReviewCenter::Submission& s, bool selected, QWidget* parent)
      : QAbstractButton(parent), selected_(selected), inReview_(s.status == QLatin1String("in_review")) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* title = new Text(s.title, 12.5, UiWeight::semibold, Tone::primary, this);
    title->setObjectName(QStringLiteral("queueTitle"));
    // With the width hint ignored, a long title cannot push the row wider than the fixed queue
    // column. It takes what the version label leaves over.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(title, 1);
    first->addSpacing(4);
    auto* version = new Text(s.version, 10.5, UiWeight::regular, Tone::secondary, this);
    version->setFont(review_view::monoFont(10.5));
    version->setObjectName(QStringLiteral("queueVersion"));
    first->addWidget(version);
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(5);
    second->addSpacing(8);  // the dot, drawn by the row
    auto* state = new Text(inReview_ ? localized("İncelemede") : localized("Bekliyor"), 11, UiWeight::regular,
                           Tone::secondary, this);
    state->setObjectName(QStringLiteral("queueState"));
    second->addWidget(state);
    second->addWidget(new Text(QStringLiteral("·"), 11, UiWeight::regular, Tone::secondary, this));
    auto* dev = new Text(developerLabel(s.developer), 11, UiWeight::regular, Tone::secondary, this);
    dev->setObjectName(QStringLiteral("queueDeveloper"));
    dev->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    second->addWidget(dev, 1);
    column->addLayout(second);
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    if (selected_) {
      p.fillRect(rect(), Palette::rowTint.in(a));
      p.fillRect(QRect(0, 0, 2, height()), Palette::ink.in(a));
    }
    // The state dot, level with the second line.
    auto* state = findChild<QLabel*>(QStringLiteral("queueState"));
    const double y = state ? state->geometry().center().y() : height() - 16;
    p.setPen(Qt::NoPen);
    p.setBrush(inReview_ ? Palette::warning.in(a) : Palette::secondary(a, 0.6));
    // The dot covers x 14 to 19.5, inside the 8-point gap that the second line keeps free after
    // its 14-point margin.
    p.drawEllipse(QRectF(14, y - 2.75, 5.5, 5.5));
  }

 private:
  bool selected_, inReview_;
};

// A chip of a preset reason.
class PresetChip : public QAbstractButton {
 public:
  // The width is the text's advance rounded up plus 10 points on either side: an advance of 47.2
  // gives 48 + 20 = 68. The font measured here must stay the same as the one in paintEvent(), or
  // the text no longer fits its chip.
  PresetChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    const QFontMetricsF fm(uiFont(11, UiWeight::medium));
    setFixedSize(int(std::ceil(fm.horizontalAdvance(title))) + 20, 22);
  }
  void setChosen(bool chosen) {
    // The text handler calls this on all chips at every keystroke, so an unchanged chip skips the
    // repaint.
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    update();
  }
  bool chosen() const { return chosen_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, chosen_ ? 0.16 : 0.06));
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    p.setPen(Palette::primary(a));
    p.setFont(uiFont(11, UiWeight::medium));
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  bool chosen_ = false;
};

// A text field on the well: two lines high, three at most.
class WellField : public QPlainTextEdit {
 public:
  // The height limits are line counts plus 18, of which 14 is the document margin above and below.
  // With a line spacing of 15 the field runs from 48 to 63 points, and longer text scrolls.
  explicit WellField(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setFont(uiFont(12));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Otherwise the viewport would fill its whole rectangle first, and square corners would show
    // behind the rounded well.
    viewport()->setAutoFillBackground(false);
    // The text keeps its inset inside the well; the well itself lines up with the caption above it.
    document()->setDocumentMargin(7);
    const int line = QFontMetrics(font()).lineSpacing();
    setMinimumHeight(line * 2 + 18);
    setMaximumHeight(line * 3 + 18);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The text colour is refreshed while painting, so it follows a change of appearance. It is set
    // only when it differs, because setPalette() asks for another paint and would otherwise keep
    // the field repainting without end.
    QPalette pal = palette();
    pal.setColor(QPalette::Text, Palette::primary(appearanceOf(this)));
    if (pal != palette()) setPalette(pal);
    {
      // This painter lives in its own block because the base class opens a painter on the same
      // viewport, and a widget can have only one active at a time. The well comes first so that
      // the text lies on top of it.
      QPainter p(viewport());
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::inputWell.in(appearanceOf(this)));
      p.drawRoundedRect(QRectF(viewport()->rect()), 6, 6);
    }
    QPlainTextEdit::paintEvent(e);
  }
};

}  // namespace

// The order is a contract: a preset's index here is its chip's place in the row and the number
// choosePreset() takes. The full reason text is also what marks a chip as chosen, so two presets
// should not share one.
std::vector<ReviewWindow::Preset> ReviewWindow::reasonPresets() {
  // Built on each call, not once: their texts are in the language shown now.
  return {
      {localized("Çalışmıyor"), localized("Paket denendiğinde düzgün çalışmadı (sahne açılmadı, an oynamadı ya da "
                                          "shader derlenmedi). Düzeltip yeniden gönder.")},
      {localized("Yüzü kapatıyor"), localized("Efekt yayıncının yüzünü kapatıyor ya da yazılar dikey yayında "
                                              "okunmuyor. Yüzü açık bırakacak biçimde yerleştir.")},
      {localized("Işık güvenliği"),
       localized("Saniyede üçten fazla parlama var; ışığa duyarlı izleyiciler için güvenli değil.")},
      {localized("Hak sorunu"), localized("Başkasına ait marka, karakter, müzik ya da görsel içeriyor. Yalnız hakkına "
                                          "sahip olduğun içerikle gönder.")},
      {localized("Uygunsuz içerik"),
       localized("Mağaza kurallarına aykırı içerik var (nefret, cinsellik, şiddet ya da kumar).")},
      {localized("Yanıltıcı tanıtım"), localized("Ad, açıklama ya da önizleme paketin yaptığını doğru anlatmıyor.")},
      {localized("Kalite"), localized("Paket bitmemiş görünüyor (boş sahne, yer tutucu ya da bariz bozukluk).")}};
}

// Builds the fixed frame once; later changes only refill the rows and the submission face. The
// center is kept by reference and used again in the destructor, so it must outlive the window.
// `isLive` may be empty, which counts as not live.
ReviewWindow::ReviewWindow(ReviewCenter& center, StorePictureLoader pictures, std::function<bool()> isLive,
                           QWidget* parent)
    : QWidget(parent), center_(center), pictures_(std::move(pictures)), isLive_(std::move(isLive)) {
  setObjectName(QStringLiteral("reviewWindow"));
  setMinimumSize(900, 620);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* queue = new Fill(Palette::panel, this);
  queue->setFixedWidth(230);
  auto* queueColumn = new QVBoxLayout(queue);
  queueColumn->setContentsMargins(0, 0, 0, 0);
  queueColumn->setSpacing(0);
  auto* bar = new QWidget(queue);
  bar->setFixedHeight(44);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(14, 0, 14, 0);
  barRow->addWidget(new Text(localized("Kuyruk"), 13, UiWeight::semibold, Tone::primary, bar));
  barRow->addStretch(1);
  count_ = new Text(QStringLiteral("0"), 11.5, UiWeight::regular, Tone::secondary, bar);
  count_->setObjectName(QStringLiteral("queueCount"));
  barRow->addWidget(count_);
  queueColumn->addWidget(bar);
  queueColumn->addWidget(new Line(Qt::Horizontal, queue));
  auto* scroll = new QScrollArea(queue);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  // Made without a parent, because setWidget() below hands it to the scroll area.
  rows_ = new QWidget;
  rows_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  scroll->setWidget(rows_);
  // setWidget() turns the background fill on, so it is turned off again here; without this the
  // rows would cover the panel colour.
  rows_->setAutoFillBackground(false);
  queueColumn->addWidget(scroll, 1);
  row->addWidget(queue);
  row->addWidget(new Line(Qt::Vertical, this));

  auto* area = new Fill(Palette::window, this);
  faces_ = new QStackedLayout(area);
  loading_ = new QWidget(area);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setSpacing(12);
  loadingColumn->addStretch(1);
  auto* spin = new SpinRing(Palette::ink, loading_);
  spin->setFixedSize(18, 18);
  loadingColumn->addWidget(spin, 0, Qt::AlignHCenter);
  loadingText_ = new Text({}, 12, UiWeight::regular, Tone::secondary, loading_);
  loadingColumn->addWidget(loadingText_, 0, Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  faces_->addWidget(loading_);
  message_ = new QWidget(area);
  auto* messageColumn = new QVBoxLayout(message_);
  messageColumn->addStretch(1);
  messageText_ = new Text({}, 12.5, UiWeight::regular, Tone::secondary, message_);
  messageText_->setObjectName(QStringLiteral("reviewMessage"));
  messageText_->setWordWrap(true);
  messageText_->setAlignment(Qt::AlignCenter);
  messageText_->setFixedWidth(360);
  // Centred by stretches, not by the layout's alignment: an aligned item is
  // given its one-line height, and a wrapped text then shows as half-lines.
  auto* messageRow = new QHBoxLayout;
  messageRow->addStretch(1);
  messageRow->addWidget(messageText_);
  messageRow->addStretch(1);
  messageColumn->addLayout(messageRow);
  messageColumn->addStretch(1);
  faces_->addWidget(message_);
  submission_ = new QWidget(area);
  submissionLayout_ = new QVBoxLayout(submission_);
  submissionLayout_->setContentsMargins(0, 0, 0, 0);
  submissionLayout_->setSpacing(0);
  faces_->addWidget(submission_);
  row->addWidget(area, 1);

  // Has to come before the first rebuild(), which may already place the pane under an open
  // submission.
  decision_ = makeDecisionPane();
  connect(&center_, &ReviewCenter::changed, this, &ReviewWindow::rebuild);
  rebuild();
}

ReviewWindow::~ReviewWindow() {
  // The window goes: what was tried leaves the studio with the trial installation.
  center_.clear();
}

// Forgets the submission's key to force a redraw. A real key contains at least one line break, so
// it can never equal the cleared one. The queue keeps its own key and is redrawn only if its
// content changed.
void ReviewWindow::refresh() {
  submissionShown_.clear();
  rebuild();
}

// The key of what the submission face shows. A new value drawn there must be added here, or its
// change will not redraw the face. For example, a status going from "in_review" to "approved"
// changes the key, and the redraw swaps the decision pane for the result bar.
QString ReviewWindow::signature() const {
  QStringList s;
  if (const auto& c = center_.current()) {
    s << c->id << c->status << c->reviewReason.value_or(QString()) << QString::number(c->automatic)
      << QString::number(qHash(c->title + c->version + c->releaseNotes + c->summary + c->cover));
    for (const auto& check : c->checks) s << check.id + check.level;
  }
  // A missing package adds a marker while a package without scenes adds nothing, so the two cases
  // give different keys.
  if (const auto& p = center_.package())
    for (const auto& scene : p->scenes) s << scene.id;
  else s << QStringLiteral("no package");
  // The live state is asked for at this moment. No signal is connected for it here, so a change
  // shows at the next rebuild().
  s << center_.problem().value_or(QStringLiteral("-")) << QString::number(isLive_ && isLive_());
  return s.join(QLatin1Char('\n'));
}

// Runs at every changed() signal. The phase is tested before the current submission, so loading
// and failure take over the right side even while a submission is open.
void ReviewWindow::rebuild() {
  rebuildQueue();
  const ReviewCenter::Phase& phase = center_.phase();
  if (const auto* loading = std::get_if<ReviewCenter::Loading>(&phase)) {
    loadingText_->setText(loading->step);
    faces_->setCurrentWidget(loading_);
  } else if (const auto* failed = std::get_if<ReviewCenter::Failed>(&phase)) {
    messageText_->setText(failed->text);
    faces_->setCurrentWidget(message_);
  } else if (std::holds_alternative<ReviewCenter::Idle>(phase)) {
    messageText_->setText(localized("Yönetim panelinde bir gönderime \"Bilgisayarda dene\" de ya da soldan seç."));
    faces_->setCurrentWidget(message_);
  } else if (!center_.current()) {
    messageText_->setText(localized("Soldan bir gönderim seç."));
    faces_->setCurrentWidget(message_);
  } else {
    // current() was checked just above, which rebuildSubmission() relies on. The face is filled
    // before it is shown, so the previous submission does not appear in between.
    rebuildSubmission();
    faces_->setCurrentWidget(submission_);
  }
  // The decision buttons follow the request in flight and the typed reason.
  if (approve_) {
    // Both buttons are locked while a decision is being sent. Rejecting also needs a reason, and
    // one made of spaces alone trims to nothing and does not count.
    const bool deciding = center_.deciding();
    approve_->setEnabled(!deciding);
    reject_->setEnabled(!deciding && !reasonField_->toPlainText().trimmed().isEmpty());
    decidingSpinner_->setVisible(deciding);
  }
}

// Replaces all rows when the key differs from the one last drawn. The selected id is part of the
// key, so opening another submission moves the highlight even if the queue itself is the same.
void ReviewWindow::rebuildQueue() {
  QStringList s;
  const QString selected = center_.current() ? center_.current()->id : QString();
  for (const auto& sub : center_.queue())
    s << sub.id + sub.title + sub.version + sub.status + developerLabel(sub.developer) +
             QString::number(sub.id == selected);
  // An empty queue gives the key "0".
  const QString now = s.join(QLatin1Char('\n')) + QString::number(center_.queue().size());
  if (now == queueShown_ && rowsLayout_->count() > 0) return;
  queueShown_ = now;
  count_->setText(QString::number(center_.queue().size()));
  // takeAt() gives up the layout item but leaves the widget alive, so both are deleted. For a
  // stretch widget() is null, and deleting null does nothing.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (center_.queue().empty()) {
    auto* none = new Text(localized("Bekleyen gönderim yok."), 11.5, UiWeight::regular, Tone::secondary, rows_);
    none->setObjectName(QStringLiteral("queueEmpty"));
    none->setAlignment(Qt::AlignHCenter);
    none->setContentsMargins(0, 20, 0, 0);
    rowsLayout_->addWidget(none);
  }
  for (const auto& sub : center_.queue()) {
    auto* button = new QueueRowButton(sub, sub.id == selected, rows_);
    button->setObjectName(QStringLiteral("queueRow"));
    // The id is copied because the click comes long after this loop, when the queue entry may have
    // been replaced.
    const QString id = sub.id;
    ReviewCenter* center = &center_;
    connect(button, &QAbstractButton::clicked, this, [center, id] { (void)center->open(id); });
    rowsLayout_->addWidget(button);
    rowsLayout_->addWidget(new Line(Qt::Horizontal, rows_));
  }
  // Keeps a short queue at the top, and also leaves the layout non-empty after the first build,
  // which the early return above tests.
  rowsLayout_->addStretch(1);
}

// Needs an open submission: current() is dereferenced without a check. Everything except the
// decision pane is thrown away and built again.
void ReviewWindow::rebuildSubmission() {
  const QString now = signature();
  if (now == submissionShown_ && header_) return;
  submissionShown_ = now;
  const ReviewCenter::Submission& s = *center_.current();
  // The decision pane stays: its texts belong to the window, not to a submission.
  if (decision_->parentWidget() == submission_) {
    submissionLayout_->removeWidget(decision_);
    decision_->hide();
    decision_->setParent(this);
  }
  // The old header, scroll area and result bar end here, so header_, scroll_ and bottom_ must all
  // be set again further down.
  while (QLayoutItem* item = submissionLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const bool live = isLive_ && isLive_();
  header_ = review_view::makeHeader(s, pictures_, submission_);
  submissionLayout_->addWidget(header_);
  submissionLayout_->addWidget(new Line(Qt::Horizontal, submission_));
  auto* scroll = new QScrollArea(submission_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  ReviewCenter* center = &center_;
  QWidget* column = review_view::makeSections(center_.services().kinds, s, center_.package(), center_.problem(), live,
                                              [center](const KitLibrary::Scene& scene) { center->tryItem(scene); });
  scroll->setWidget(column);
  // As with the queue rows, setWidget() has just turned the fill on.
  column->setAutoFillBackground(false);
  scroll_ = scroll;
  submissionLayout_->addWidget(scroll, 1);
  submissionLayout_->addWidget(new Line(Qt::Horizontal, submission_));
  if (undecided(s.status)) {
    decision_->setParent(submission_);
    submissionLayout_->addWidget(decision_);
    // setParent() hides a widget, so the pane has to be shown again after each move.
    decision_->show();
    bottom_ = decision_;
  } else {
    bottom_ = makeResultBar(s);
    submissionLayout_->addWidget(bottom_);
  }
}

// Called once, by the constructor. It also sets the chip, field, button and spinner members that
// the other methods use. The pane starts hidden as a child of the window until rebuildSubmission()
// puts it under an undecided submission.
QWidget* ReviewWindow::makeDecisionPane() {
  auto* pane = new QWidget(this);
  pane->setObjectName(QStringLiteral("decisionPane"));
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(18, 12, 18, 12);
  column->setSpacing(10);

  auto* chipScroll = new QScrollArea(pane);
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setFixedHeight(24);
  chipScroll->viewport()->setAutoFillBackground(false);
  chips_ = new QWidget;
  chips_->setAutoFillBackground(false);
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(6);
  const std::vector<Preset> presets = reasonPresets();
  for (size_t i = 0; i < presets.size(); ++i) {
    auto* chip = new PresetChip(presets[i].title, chips_);
    chip->setObjectName(QStringLiteral("presetChip"));
    connect(chip, &QAbstractButton::clicked, this, [this, i] { choosePreset(int(i)); });
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  chipScroll->setWidget(chips_);
  chips_->setAutoFillBackground(false);
  chipScroll->setWidgetResizable(true);
  column->addWidget(chipScroll);

  auto* fields = new QHBoxLayout;
  fields->setSpacing(10);
  // Takes the member pointer by reference, so the call both builds a captioned field and stores it
  // in the window. Equal stretch gives the two fields the same width.
  const auto block = [&](const QString& caption, QPlainTextEdit*& field) {
    auto* b = new QVBoxLayout;
    b->setSpacing(4);
    b->addWidget(new Text(caption, 10.5, UiWeight::medium, Tone::secondary, pane));
    field = new WellField(pane);
    b->addWidget(field);
    fields->addLayout(b, 1);
  };
  block(localized("Geliştiriciye gerekçe (retle zorunlu)"), reasonField_);
  block(localized("Ekip notu (yalnız ekip görür)"), noteField_);
  reasonField_->setObjectName(QStringLiteral("reasonField"));
  noteField_->setObjectName(QStringLiteral("noteField"));
  // The highlight follows the text, not the click: a chip sets the reason, the change lands here,
  // and the matching chip lights up. Editing one character of it turns the chip off again, and
  // typing a preset's exact text turns it on.
  connect(reasonField_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = reasonField_->toPlainText();
    const std::vector<Preset> presets = reasonPresets();
    for (PresetChip* chip : chips_->findChildren<PresetChip*>()) {
      // The chips are the first items in their layout, ahead of the stretch, so a chip's layout
      // index is also its preset index.
      const int index = chips_->layout()->indexOf(chip);
      chip->setChosen(index >= 0 && size_t(index) < presets.size() && presets[size_t(index)].reason == text);
    }
    // The same rule as in rebuild(), repeated because typing changes the reason without a signal
    // from the center.
    reject_->setEnabled(!center_.deciding() && !text.trimmed().isEmpty());
  });
  column->addLayout(fields);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  auto* foot = new Text(localized("Karar yönetim panelindeki kayda düşer; geliştiriciye e-posta gider."), 11,
                        UiWeight::regular, Tone::secondary, pane);
  actions->addWidget(foot);
  actions->addStretch(1);
  auto* spin = new SpinRing(Palette::ink, pane);
  spin->setFixedSize(14, 14);
  spin->hide();
  decidingSpinner_ = spin;
  actions->addWidget(spin);
  // "Reddet" alone is the guests' "Decline" in the table; a review rejects.
  reject_ = new HeaderButton(localized("Reddet@@inceleme"), {}, false, pane);
  reject_->setObjectName(QStringLiteral("reviewReject"));
  reject_->setEnabled(false);
  connect(reject_, &QAbstractButton::clicked, this, &ReviewWindow::askReject);
  actions->addWidget(reject_);
  approve_ = new HeaderButton(localized("Onayla ve Yayımla"), {}, true, pane);
  approve_->setObjectName(QStringLiteral("reviewApprove"));
  connect(approve_, &QAbstractButton::clicked, this, &ReviewWindow::approve);
  actions->addWidget(approve_);
  column->addLayout(actions);
  pane->hide();
  return pane;
}

// Stands in for the decision pane once a submission is no longer undecided. It is built anew with
// each redraw, so it holds no state.
QWidget* ReviewWindow::makeResultBar(const ReviewCenter::Submission& s) {
  auto* bar = new QWidget(submission_);
  bar->setObjectName(QStringLiteral("resultBar"));
  bar->setFixedHeight(46);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(18, 0, 18, 0);
  row->setSpacing(8);
  auto* dot = new review_view::Dot(s.status == QLatin1String("approved") ? Palette::success : AdaptiveColor{0xFFFF453A, 0xFFFF453A}, 7, bar);
  row->addWidget(dot);
  // A status other than approved or rejected is shown as its raw text rather than left blank.
  QString outcome = s.status;
  if (s.status == QLatin1String("approved"))
    outcome = s.automatic ? localized("Otomatik yayına girdi") : localized("Onaylandı · yayında");
  else if (s.status == QLatin1String("rejected"))
    outcome = localized("Reddedildi");
  auto* text = new Text(outcome, 12, UiWeight::medium, Tone::primary, bar);
  text->setObjectName(QStringLiteral("resultOutcome"));
  row->addWidget(text);
  if (s.reviewReason && !s.reviewReason->isEmpty()) {
    auto* reason = new Text(localized("· %@", *s.reviewReason), 11.5, UiWeight::regular,
                            Tone::secondary, bar);
    reason->setObjectName(QStringLiteral("resultReason"));
    // A long reason must not widen the window, so its width hint is ignored.
    reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(reason, 1);
  }
  row->addStretch(1);
  return bar;
}

QString ReviewWindow::reason() const { return reasonField_->toPlainText(); }
// setPlainText() raises textChanged, so the chips and the reject button follow a reason set from
// code just as they follow typing.
void ReviewWindow::setReason(const QString& text) { reasonField_->setPlainText(text); }
QString ReviewWindow::note() const { return noteField_->toPlainText(); }
void ReviewWindow::setNote(const QString& text) { noteField_->setPlainText(text); }

// Replaces whatever was typed. With seven presets the valid indexes are 0 to 6; -1 or 7 changes
// nothing.
void ReviewWindow::choosePreset(int index) {
  const std::vector<Preset> presets = reasonPresets();
  if (index < 0 || size_t(index) >= presets.size()) return;
  setReason(presets[size_t(index)].reason);
}

// Children are listed in the order they were created, which is the preset order, so the position
// found is the preset's index. It is -1 when the reason matches no preset word for word.
int ReviewWindow::highlightedPreset() const {
  const auto chips = chips_->findChildren<PresetChip*>();
  for (int i = 0; i < chips.size(); ++i)
    if (chips[i]->chosen()) return i;
  return -1;
}

HeaderButton* ReviewWindow::approveButton() const { return decisionShown() ? approve_ : nullptr; }
HeaderButton* ReviewWindow::rejectButton() const { return decisionShown() ? reject_ : nullptr; }
// isHidden() reports whether the pane itself was hidden, so the answer does not depend on the
// window being on screen.
bool ReviewWindow::decisionShown() const { return decision_->parentWidget() == submission_ && !decision_->isHidden(); }

// The returned task is dropped on purpose: it starts at once and finishes on its own.
void ReviewWindow::approve() {
  if (center_.deciding()) return;
  (void)decide(true);
}

// Does not open a sheet while a decision is being sent, without a reason, or when one is already
// up. The texts are not captured here; decide() reads the fields when the sheet is confirmed.
void ReviewWindow::askReject() {
  if (center_.deciding() || reason().trimmed().isEmpty() || confirm_) return;
  // The sheet's answer comes later, when the window may be gone, so the callback checks a guarded
  // pointer.
  QPointer<ReviewWindow> self(this);
  confirm_ = InWindowSheet::confirm(this, localized("Gönderimi reddet?"), localized("Gerekçe geliştiriciye e-postayla gider."),
                                    localized("Reddet@@inceleme"), [self] {
                                      if (self) (void)self->decide(false);
                                    });
}

// Sends the decision and empties both fields once it has succeeded. After a failure the texts
// stay, so the reviewer can try again without retyping.
QCoro::Task<> ReviewWindow::decide(bool approve) {
  // The texts as they are now: edits made while the request runs are not sent.
  const QString reason = reasonField_->toPlainText();
  const QString note = noteField_->toPlainText();
  QPointer<ReviewWindow> self(this);
  const bool done = co_await center_.decide(approve, reason, note);
  // The window can be closed during the wait, so `self` is tested first and members are reached
  // only through it from here on. Clearing the reason also unmarks its chip and disables the
  // reject button.
  if (!self || !done) co_return;
  self->reasonField_->clear();
  self->noteField_->clear();
}

// Reads the labels back from the row widgets instead of asking the center, so the result is what
// is drawn, in queue order.
std::vector<ReviewWindow::QueueRow> ReviewWindow::queueRows() const {
  std::vector<QueueRow> out;
  for (auto* b : rows_->findChildren<QueueRowButton*>()) {
    QueueRow r;
    r.title = b->findChild<QLabel*>(QStringLiteral("queueTitle"))->text();
    r.version = b->findChild<QLabel*>(QStringLiteral("queueVersion"))->text();
    r.state = b->findChild<QLabel*>(QStringLiteral("queueState"))->text();
    r.developer = b->findChild<QLabel*>(QStringLiteral("queueDeveloper"))->text();
    r.selected = b->selected();
    out.push_back(r);
  }
  return out;
}

QString ReviewWindow::countText() const { return count_->text(); }

// The message face serves two purposes, so the phase tells them apart: "failed" for an error,
// "hint" when nothing is open.
QString ReviewWindow::face() const {
  if (faces_->currentWidget() == loading_) return QStringLiteral("loading");
  if (faces_->currentWidget() == submission_) return QStringLiteral("submission");
  return std::holds_alternative<ReviewCenter::Failed>(center_.phase()) ? QStringLiteral("failed") : QStringLiteral("hint");
}

QString ReviewWindow::messageText() const { return messageText_->text(); }

// Finds the meta line by its object name inside the header and joins its labels with spaces.
// Without a header or a widget of that name the result is empty.
QString ReviewWindow::metaText() const {
  auto* meta = header_ ? header_->findChild<QWidget*>(QStringLiteral("reviewMeta")) : nullptr;
  if (!meta) return {};
  QStringList parts;
  for (QLabel* l : meta->findChildren<QLabel*>()) parts << l->text();
  return parts.join(QLatin1Char(' '));
}

QStringList ReviewWindow::sectionTitles() const {
  QStringList out;
  // The scroll area of the last submission stays alive behind the other faces, so the current face
  // is checked too; otherwise titles that are not on screen would be returned.
  if (!scroll_ || faces_->currentWidget() != submission_) return out;
  for (QLabel* l : scroll_->findChildren<QLabel*>(QStringLiteral("reviewSectionTitle"))) out << l->text();
  return out;
}

std::vector<SmallPill*> ReviewWindow::tryButtons() const {
  std::vector<SmallPill*> out;
  if (!scroll_ || faces_->currentWidget() != submission_) return out;
  for (SmallPill* p : scroll_->findChildren<SmallPill*>()) out.push_back(p);
  return out;
}

// Empty while the decision pane is at the bottom. For a rejected submission with the reason "x"
// the labels join to "Reddedildi · x" in Turkish; the dot is not a label and adds nothing.
QString ReviewWindow::resultText() const {
  if (!bottom_ || bottom_ == decision_ || faces_->currentWidget() != submission_) return {};
  QStringList parts;
  for (QLabel* l : bottom_->findChildren<QLabel*>()) parts << l->text();
  return parts.join(QLatin1Char(' '));
}

// Goes through click(), so it takes the same path as the mouse. An index outside the rows is
// ignored.
void ReviewWindow::clickRow(int index) {
  const auto buttons = rows_->findChildren<QueueRowButton*>();
  if (index >= 0 && index < buttons.size()) buttons[index]->click();
}

}  // namespace pellavo
