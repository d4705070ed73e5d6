/*
 * Lets the user correct the wording of captions without touching their timing, in a single field
 * for the inspector and in a sheet that lists the edit's caption phrases. The sheet never changes
 * its rows directly: a committed row goes to the document's operations, the document announces a
 * new revision, and a queued refresh reads the phrases again and merges them into the list model.
 * Find and replace takes the same way but refreshes at once. A press on a row's time sets the
 * document's playhead instead of editing. Painting, hit testing and the row editor share one set
 * of rectangles.
 */
#include "editor/window/CaptionTextEditor.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/CaptionPhrases.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "support/Localized.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QAbstractTextDocumentLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// White on a dark panel and black on a light one, with a separate opacity for each, so a tint
// lightens or darkens whatever lies beneath it.
QColor over(const PanelTones& p, double dark, double light) {
  QColor c = p.dark() ? QColor(Qt::white) : QColor(Qt::black);
  c.setAlphaF(float(p.dark() ? dark : light));
  return c;
}

// Written as #AARRGGBB. The plain name() would drop the alpha, and the faint tints from over()
// would turn into solid white or black.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QLabel* label(const QString& text, double px, const QColor& color, QWidget* parent, bool semibold = false) {
  auto* l = new QLabel(text, parent);
  // Keeps a text that happens to look like markup from being read as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setFont(gfx::uiFont(px, semibold ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

constexpr int kRowHeight = 32;
constexpr double kPad = 10;

// Measured on a sample and not on the row's own time, so the texts of all rows start at the same
// x.
double timeWidth() { return gfx::digitTextWidth(gfx::uiFont(11.5), QStringLiteral("00:00.0")) + 8; }
// The delegate paints the time here and the list tests presses, cursor and tooltip against it, so
// what looks like the time is also what reacts.
QRectF timeRect(const QRectF& row) { return QRectF(row.left() + kPad, row.top(), timeWidth(), row.height()); }
// Starts 10 points after the time and ends kPad before the row's edge. With 3 points off at top
// and bottom, a row of 32 leaves 26 for the text and its editor.
QRectF textRect(const QRectF& row) {
  const QRectF t = timeRect(row);
  return QRectF(t.right() + 10, row.top() + 3, row.right() - kPad - t.right() - 10, row.height() - 6);
}

}  // namespace

// type is the selector of the style sheet and has to be the widget's class name, such as
// QLineEdit; with another name the rule wouldn't match and the field would keep its default look.
QString editorFieldStyle(const char* type, const PanelTones& p) {
  return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 5px; color: %4; "
                        "selection-background-color: %5; }")
      .arg(QLatin1String(type), css(over(p, 0.06, 0.04)), css(over(p, 0.14, 0.16)), css(p.text()),
           css(QColor(10, 132, 255, 110)));
}

// ---- The line field of the inspector.

CaptionLineField::CaptionLineField(const QString& text, std::function<void(const QString&)> commit, PanelTones p,
                                   QWidget* parent)
    : QPlainTextEdit(parent), commit_(std::move(commit)) {
  setObjectName(QStringLiteral("captionLineField"));
  setFont(gfx::uiFont(12.5));
  setStyleSheet(editorFieldStyle("QPlainTextEdit", p));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab leaves the field instead of inserting a tab, and leaving commits the text.
  setTabChangesFocus(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  document()->setDocumentMargin(2);
  setPlainText(text);
  connect(this, &QPlainTextEdit::textChanged, this, &CaptionLineField::fitHeight);
  // A new width wraps the text differently without changing it, so textChanged alone would miss
  // that case.
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &CaptionLineField::fitHeight);
  // The text was set before the signals were connected, so the first height has to be worked out
  // by hand.
  fitHeight();
}

QSize CaptionLineField::sizeHint() const {
  // The layout of a QPlainTextEdit reports its document's height in lines, not in pixels, hence
  // the multiplication by the line spacing. The field shows one to three lines: with a spacing of
  // 15, two lines give 30 + 2 × 2 + 10 = 44.
  const double line = QFontMetricsF(font()).lineSpacing();
  const double lines = std::clamp(document()->size().height(), 1.0, 3.0);
  return {160, int(std::ceil(lines * line + 2 * document()->documentMargin() + 10))};
}

void CaptionLineField::fitHeight() {
  setFixedHeight(sizeHint().height());
  // Up to three lines fit in full; beyond that the height stays and the field scrolls.
  setVerticalScrollBarPolicy(document()->size().height() > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void CaptionLineField::keyPressEvent(QKeyEvent* event) {
  // Enter commits and is not passed on, so no line break gets into the caption. The focus stays in
  // the field, and leaving it later commits once more, so the callback has to cope with the same
  // text twice.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (commit_) commit_(toPlainText());
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CaptionLineField::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (commit_) commit_(toPlainText());
}

void CaptionLineField::insertFromMimeData(const QMimeData* source) {
  // One line of plain words: pasted breaks become spaces.
  QString text = source->text();
  // A run of breaks and tabs counts as one match, so a Windows line break followed by a tab
  // becomes a single space.
  text.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
  insertPlainText(text);
}

// ---- The rows.

class CaptionTextEditor::Model final : public QAbstractListModel {
 public:
  // The model doesn't write to the document itself; what commit does with an edited row is up to
  // the sheet.
  explicit Model(std::function<void(const Line&, const QString&)> commit, QObject* parent)
      : QAbstractListModel(parent), commit_(std::move(commit)) {}

  // A flat list: rows have no children, so a valid parent must report 0.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
    const Line& line = rows_[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) return line.text;
    // UserRole carries the row's time in seconds, for painting and for seeking; the role after it
    // carries the identity that update() compares.
    if (role == Qt::UserRole) return line.at;
    if (role == Qt::UserRole + 1) return line.id;
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !index.isValid() || size_t(index.row()) >= rows_.size()) return false;
    // A copy, because the commit changes the document and the rows may be replaced before the call
    // returns.
    const Line line = rows_[size_t(index.row())];
    commit_(line, value.toString());
    // The row still holds its old text at this point. The new one arrives through the document's
    // revision and update(), so a text the document turns down is never shown as accepted.
    return true;
  }
  const std::vector<Line>& rows() const { return rows_; }

  // Rows whose identity stays are kept (with any typing under way in them);
  // the others go and come one by one.
  void update(const std::vector<Line>& next) {
    // Rows before i already equal next. From A B C to A C D: A stays, C is found further on so B
    // is removed, C then matches, and D is inserted at the end.
    size_t i = 0;
    while (i < next.size()) {
      if (i < rows_.size() && rows_[i].id == next[i].id) {
        // The identity contains the text, so what can differ here is the time or the word indices.
        // The row is changed in place and an open editor survives.
        if (!(rows_[i] == next[i])) {
          rows_[i] = next[i];
          emit dataChanged(index(int(i)), index(int(i)));
        }
        ++i;
        continue;
      }
      // Looks for the wanted row further down. If it is there, the rows in between are dropped; if
      // not, it is new.
      size_t later = i + 1;
      while (later < rows_.size() && rows_[later].id != next[i].id) ++later;
      if (i < rows_.size() && later < rows_.size()) {
        // Qt expects this call before the data changes and the last row inclusive, hence later −
        // 1, while erase takes an exclusive end.
        beginRemoveRows({}, int(i), int(later) - 1);
        rows_.erase(rows_.begin() + qsizetype(i), rows_.begin() + qsizetype(later));
        endRemoveRows();
        // i stays where it is: the row that was found has moved up to i and matches in the next
        // round.
        continue;
      }
      beginInsertRows({}, int(i), int(i));
      rows_.insert(rows_.begin() + qsizetype(i), next[i]);
      endInsertRows();
      ++i;
    }
    // All of next has been matched by now, so whatever is left over stands at the end.
    if (rows_.size() > next.size()) {
      beginRemoveRows({}, int(next.size()), int(rows_.size()) - 1);
      rows_.resize(next.size());
      endRemoveRows();
    }
  }

 private:
  std::vector<Line> rows_;
  std::function<void(const Line&, const QString&)> commit_;
};

namespace {

class LineDelegate final : public QStyledItemDelegate {
 public:
  LineDelegate(PanelTones p, QObject* parent) : QStyledItemDelegate(parent), p_(p) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = option.rect;
    // Every second row gets a faint tint, starting with the second.
    if (index.row() % 2 == 1) painter->fillRect(r, over(p_, 0.035, 0.03));
    painter->setFont(gfx::uiFont(11.5));
    painter->setPen(p_.dim());
    gfx::drawDigitText(*painter, timeRect(r), Qt::AlignLeft | Qt::AlignVCenter,
                       CaptionTextEditor::timeText(index.data(Qt::UserRole).toDouble()));
    const QFont font = gfx::uiFont(13);
    painter->setFont(font);
    painter->setPen(p_.text());
    const QRectF t = textRect(r).adjusted(2, 0, 0, 0);
    // A text too long for the row ends in an ellipsis; the editor still receives it in full from
    // the model.
    painter->drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(font).elidedText(index.data().toString(), Qt::ElideRight, t.width()));
    painter->restore();
  }
  // The same for all rows, which the list's uniform item sizes depend on.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }
  // Filling the field and reading it back is left to QStyledItemDelegate, which uses the text
  // property of QLineEdit and hands the result to setData().
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("captionRowField"));
    field->setFrame(false);
    field->setFont(gfx::uiFont(13));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; color: %1; "
                                        "selection-background-color: %2; }")
                             .arg(css(p_.text()), css(QColor(10, 132, 255, 110))));
    return field;
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The same rectangle as the painted text, so the field opens in its place and leaves the time
    // free to be pressed.
    editor->setGeometry(textRect(option.rect).toAlignedRect());
  }

 private:
  PanelTones p_;
};

// A press on a row's time moves the playhead there; a press on its text edits it.
class LineList final : public QListView {
 public:
  LineList(std::function<void(double)> seek, QWidget* parent) : QListView(parent), seek_(std::move(seek)) {
    // Without tracking, move events come only while a button is held, and the cursor wouldn't
    // change on hovering.
    setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
      const QRectF row = visualRect(index);
      // Returns before the base class sees the press, so seeking neither opens an editor nor moves
      // the current row.
      if (timeRect(row).contains(event->position())) {
        seek_(index.data(Qt::UserRole).toDouble());
        return;
      }
      setCurrentIndex(index);
      // Opened by hand because the sheet turns the view's own edit triggers off, which would
      // otherwise also react to a press on the time.
      edit(index);
      return;
    }
    QListView::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onTime = index.isValid() && timeRect(visualRect(index)).contains(event->position());
    // Set on the viewport, the child widget that covers the rows and receives the mouse.
    viewport()->setCursor(onTime ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QListView::mouseMoveEvent(event);
  }
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      const QModelIndex index = indexAt(help->pos());
      if (index.isValid() && timeRect(visualRect(index)).contains(help->pos()))
        QToolTip::showText(help->globalPos(), localized("Oynatıcıyı bu satıra götür"), viewport());
      else QToolTip::hideText();
      // Handled in either case, so outside the times a tip that is still showing disappears.
      return true;
    }
    return QListView::viewportEvent(event);
  }

 private:
  std::function<void(double)> seek_;
};

}  // namespace

// ---- The sheet.

std::vector<CaptionTextEditor::Line> CaptionTextEditor::lines(const EditorDocument& doc) {
  std::vector<Line> out;
  const EditorEdit& e = doc.edit();
  // An edit without captions gives an empty sheet, not an error.
  if (!e.captions) return out;
  const std::vector<SilenceCut::Span>& words = *e.captions;
  for (const std::vector<size_t>& phrase : captionPhrases(words)) {
    if (phrase.empty()) continue;
    // A phrase is a list of indices into words. Its first word alone decides which clip it belongs
    // to and when it starts.
    const size_t first = phrase.front();
    const double t = words[first].start;
    // Takes the first clip that plays the captions' media at up to 1.5 times speed and contains
    // the phrase's start, with 0.05 s of tolerance before the clip. If the same passage is used in
    // two clips, the row therefore points to the earlier entry in the list.
    const EditorClip* clip = nullptr;
    for (const EditorClip& c : doc.timeline().clips)
      if (c.media == e.captionMedia && c.rate <= 1.5 && t >= c.a - 0.05 && c.b > t) {
        clip = &c;
        break;
      }
    // A phrase whose beginning was cut out, or plays in a faster clip, gets no row.
    if (!clip) continue;
    QStringList texts;
    for (size_t i : phrase)
      if (words[i].text) texts << *words[i].text;
    Line line;
    line.text = texts.join(QLatin1Char(' '));
    // Position and text together, such as "12|good morning". A corrected line therefore counts as
    // a new row, while the untouched ones keep their identity, and so does a row in which someone
    // is typing.
    line.id = QString::number(first) + QLatin1Char('|') + line.text;
    // Words without text are included too, so the commit covers the whole phrase.
    for (size_t i : phrase) line.indices.push_back(int64_t(i));
    // From source time to timeline time. A clip at 2 s that starts at source 10 with rate 1.5 puts
    // a word at 13 on 2 + 3 / 1.5 = 4. A start within the tolerance before the clip counts as the
    // clip's start.
    line.at = clip->ds + (std::max(t, clip->a) - clip->a) / clip->rate;
    out.push_back(std::move(line));
  }
  return out;
}

QString CaptionTextEditor::timeText(double at) {
  // NaN, infinity and negative times show as 0:00.0; converting the first two to an integer below
  // would be undefined.
  if (!std::isfinite(at) || at < 0) at = 0;
  const int64_t minutes = int64_t(at) / 60;
  // Seconds have a fixed width of four with a leading zero, so 65.3 reads 1:05.3.
  return QString::asprintf("%lld:%04.1f", static_cast<long long>(minutes), std::fmod(at, 60.0));
}

CaptionTextEditor::CaptionTextEditor(EditorDocument& doc, PanelTones p, std::function<void()> dismissed,
                                     QWidget* parent)
    : QWidget(parent), doc_(doc), p_(p), dismissed_(std::move(dismissed)) {
  setObjectName(QStringLiteral("captionTextEditor"));
  setFixedSize(560, 560);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);

  auto* heading = new QVBoxLayout;
  heading->setSpacing(3);
  heading->addWidget(label(localized("Altyazı Metni"), 15, p_.text(), this, true));
  QLabel* about = label(localized("Yanlış duyulan kelimeleri düzelt; satırın zamanı korunur. Zamana basınca oynatıcı "
                                  "oraya gider."),
                        11.5, p_.dim(), this);
  about->setWordWrap(true);
  heading->addWidget(about);
  column->addLayout(heading);

  auto* findRow = new QHBoxLayout;
  findRow->setSpacing(8);
  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("find"));
  find_->setPlaceholderText(localized("Bul"));
  replacement_ = new QLineEdit(this);
  replacement_->setObjectName(QStringLiteral("replacement"));
  replacement_->setPlaceholderText(localized("Şununla değiştir"));
  for (QLineEdit* f : {find_, replacement_}) {
    f->setFont(gfx::uiFont(12.5));
    f->setStyleSheet(editorFieldStyle("QLineEdit", p_));
  }
  auto* arrow = new QLabel(this);
  arrow->setFixedSize(14, 14);
  {
    // 28 pixels at a ratio of 2 are 14 points, the label's size, which keeps the arrow sharp on
    // dense screens. The painter works in points.
    QPixmap pix(28, 28);
    pix.setDevicePixelRatio(2);
    pix.fill(Qt::transparent);
    QPainter painter(&pix);
    painter.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(painter, QRectF(1.5, 1.5, 11, 11), gfx::symbol("arrow.right"), over(p_, 0.42, 0.42));
    // The painter has to let go of the pixmap before it is handed on.
    painter.end();
    arrow->setPixmap(pix);
  }
  auto* replace = new SolidButton(localized("Tümünü Değiştir"), ControlSize::small, this);
  replace->setObjectName(QStringLiteral("replaceAll"));
  replace_ = replace;
  findRow->addWidget(find_, 1);
  findRow->addWidget(arrow);
  findRow->addWidget(replacement_, 1);
  findRow->addWidget(replace_);
  column->addLayout(findRow);

  infoLabel_ = label(QString(), 11.5, p_.dim(), this);
  infoLabel_->setObjectName(QStringLiteral("info"));
  // Hidden until the first replacement; a hidden widget takes no room in the layout.
  infoLabel_->hide();
  column->addWidget(infoLabel_);

  model_ = new Model(
      [this](const Line& line, const QString& text) { doc_.operations().setCaptionText(line.indices, text); }, this);
  auto* list = new LineList([this](double at) { doc_.setPlayhead(at); }, this);
  list->setObjectName(QStringLiteral("captionLines"));
  list->setModel(model_);
  // The view doesn't own its delegate, so the list is made its parent to have it deleted.
  list->setItemDelegate(new LineDelegate(p_, list));
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  // Lets the list measure one row and reuse the result, which stays fast with long captions.
  list->setUniformItemSizes(true);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet(QStringLiteral("QListView { background: %1; border-radius: 10px; }").arg(css(over(p_, 0.045, 0.035))));
  // A filled viewport would paint over the rounded background of the style sheet.
  list->viewport()->setAutoFillBackground(false);
  list_ = list;
  column->addWidget(list_, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* done = new SolidButton(localized("Bitti"), ControlSize::regular, this);
  done->setObjectName(QStringLiteral("done"));
  done_ = done;
  bottom->addWidget(done_);
  column->addLayout(bottom);

  // Spaces alone are not a search, so the button stays off until there is something to find.
  // Called once below for the empty field at the start.
  const auto enable = [this] { replace_->setEnabled(!find_->text().trimmed().isEmpty()); };
  connect(find_, &QLineEdit::textChanged, this, enable);
  enable();
  connect(replace_, &QAbstractButton::clicked, this, &CaptionTextEditor::replaceAll);
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (dismissed_) dismissed_();
  });
  // After the edit the rows follow, once the change that caused it has finished
  // (a row's own commit runs inside its editor's handling).
  connect(&doc_, &EditorDocument::revisionChanged, this, [this] {
    // Several revisions within one turn of the event loop lead to a single refresh.
    if (refreshPending_) return;
    refreshPending_ = true;
    // With this as context the timer is dropped if the sheet is destroyed first.
    QTimer::singleShot(0, this, [this] {
      // replaceAll() may have refreshed in the meantime and cleared the flag, and then nothing is
      // left to do.
      if (refreshPending_) refresh();
    });
  });
  refresh();
}

CaptionTextEditor::~CaptionTextEditor() = default;

void CaptionTextEditor::refresh() {
  // Cleared first, so a revision from now on asks for a refresh of its own.
  refreshPending_ = false;
  model_->update(lines(doc_));
}

void CaptionTextEditor::replaceAll() {
  if (find_->text().trimmed().isEmpty()) return;
  // 64 bits wide to match the %lld in the message; zero replacements are reported as nothing
  // found.
  const int64_t n = doc_.operations().replaceCaptionWords(find_->text(), replacement_->text());
  info_ = n >= 1 ? localized("%lld yer değişti.", n) : localized("Bulunamadı.");
  infoLabel_->setText(*info_);
  infoLabel_->show();
  // Refreshed directly, so the rows change together with the message instead of one turn later.
  refresh();
}

void CaptionTextEditor::keyPressEvent(QKeyEvent* event) {
  // "Bitti" is the default action when no text field takes the key.
  const bool typing = focusWidget() == find_ || focusWidget() == replacement_;
  // QLineEdit lets Return travel on to its parent, so without the check Enter in one of the two
  // search fields would close the sheet. Without a callback the key goes to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !typing && dismissed_) {
    dismissed_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace pellavo
