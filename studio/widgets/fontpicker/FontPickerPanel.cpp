/*
 * Lists font families for choosing, searching, adding and removing, and reports the outcome
 * through two signals. The list and the footer are thrown away and rebuilt from the library, the
 * search text, family_, advanced_ and error_, so a change sets its state first and rebuilds
 * afterwards. Row data travels in item roles: the delegate reads them to paint, the click handler
 * to choose and scrollToSelection() to find its row. The two std::function members stand between
 * the panel and its modal dialogs.
 */
#include "studio/widgets/fontpicker/FontPickerPanel.h"

#include "engine/text/SymbolImages.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

namespace pellavo {

namespace {

const QString kDefaultName = FontLibrary::systemFamily();

// Renders at twice the wanted side and marks the pixmap as ratio 2, so side 14 gives a 28-pixel
// bitmap that takes up 14 logical pixels. Without a bitmap the icon is empty and draws nothing.
QIcon symbolIcon(const QString& name, int side, const QColor& color) {
  const auto image = symbolBitmap(name, side * 2, color);
  if (!image) return {};
  QPixmap pixmap = QPixmap::fromImage(*image);
  pixmap.setDevicePixelRatio(2);
  return QIcon(pixmap);
}

QColor secondary(const QPalette& p) {
  QColor c = p.color(QPalette::WindowText);
  c.setAlphaF(0.6f);
  return c;
}

// One row: a checkmark column, the name in its own face and a short note;
// section headers are upper-cased small captions.
class FontRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return QSize(280, index.data(FontPickerPanel::headerRole).toBool() ? 26 : 30);
  }
  // Paints the whole row without the base class, so selection and focus get no drawing of their
  // own. The header branch returns early and needs its own restore() to balance the save().
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const QPalette& pal = option.palette;
    if (index.data(FontPickerPanel::headerRole).toBool()) {
      QFont f = FontLibrary::systemFont(13, TextStyle::Weight::semibold);
      f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
      p->setFont(f);
      p->setPen(secondary(pal));
      p->drawText(r.adjusted(8, 6, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
      p->restore();
      return;
    }
    if (option.state & QStyle::State_MouseOver) {
      QColor hover = pal.color(QPalette::WindowText);
      hover.setAlphaF(0.07f);
      p->setPen(Qt::NoPen);
      p->setBrush(hover);
      p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    int x = r.left() + 8;
    if (index.data(FontPickerPanel::selectedRole).toBool()) {
      symbolIcon(QStringLiteral("checkmark"), 14, pal.color(QPalette::WindowText))
          .paint(p, QRect(x, r.center().y() - 7, 14, 14));
    }
    // The checkmark's column is skipped even when no mark was drawn, so names line up in marked
    // and unmarked rows.
    x += 14 + 8;
    const QString note = index.data(FontPickerPanel::noteRole).toString();
    const QFont noteFont = FontLibrary::systemFont(13, TextStyle::Weight::regular);
    const int noteWidth = note.isEmpty() ? 0 : QFontMetrics(noteFont).horizontalAdvance(note) + 6;
    p->setPen(pal.color(QPalette::WindowText));
    p->setFont(index.data(Qt::FontRole).value<QFont>());
    // Keeps the name clear of the note. In a row from 0 to 279 with a note of 60, noteWidth is 66,
    // x is 30 and the name gets 175, ending at 205; the note starts at 212.
    const QRect nameRect(x, r.top(), r.right() - 8 - noteWidth - x, r.height());
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                   nameRect.width()));
    if (!note.isEmpty()) {
      QColor noteColor = pal.color(QPalette::WindowText);
      noteColor.setAlphaF(0.62f);
      p->setPen(noteColor);
      p->setFont(noteFont);
      p->drawText(r.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, note);
    }
    p->restore();
  }
};

// Asks the raw font, since ordinary text drawing would quietly borrow missing letters from another
// face and hide that this one lacks them.
bool showsAa(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  return raw.isValid() && raw.supportsCharacter(QChar(u'A')) && raw.supportsCharacter(QChar(u'a'));
}

}  // namespace

QFont pickerFont(const std::optional<QString>& family, double pixelSize) {
  if (family) {
    // The optional is tested before showsAa() dereferences it. An empty result and a face without
    // the two letters both fall through to the system font.
    if (auto font = FontLibrary::font(*family, TextStyle::Weight::regular, pixelSize); font && showsAa(*font)) {
      return *font;
    }
  }
  return FontLibrary::systemFont(pixelSize, TextStyle::Weight::medium);
}

// The order matters: the search field, list and footer layout must exist before the library's
// signal is connected and before the first rebuild, as both rebuild functions use them. The
// library is held by reference and has to outlive the panel.
FontPickerPanel::FontPickerPanel(FontLibrary& library, std::optional<QString> family, QWidget* parent)
    : QWidget(parent), library_(library), family_(std::move(family)) {
  setFixedSize(300, 460);
  setFont(FontLibrary::systemFont(13, TextStyle::Weight::regular));
  // Cancelling gives an empty list, which addFontFiles() takes as nothing to do. The member can be
  // replaced once the constructor has run.
  pickFiles = [this] {
    QFileDialog dialog(this, localized("Pellavo'ya eklenecek yazı tipi dosyalarını seç"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // QFileDialog expects a text followed by space-separated patterns in brackets, as in "Fonts
    // (*.a *.b)", so the patterns are joined with spaces.
    dialog.setNameFilter(localized("Yazı tipi dosyaları") + QStringLiteral(" (") +
                         FontLibrary::importPatterns().join(QLatin1Char(' ')) + QLatin1Char(')'));
    dialog.setLabelText(QFileDialog::Accept, localized("Yükle"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
  };
  confirmRemoval = [this](const QString& name) {
    QMessageBox box(QMessageBox::Warning, localized("Yazı tipi kaldırılsın mı?"),
                    localized("“%@” Pellavo'dan kaldırılır. Bu yazı tipini kullanan yazılar varsayılan yazı tipine döner.",
                              name),
                    QMessageBox::NoButton, this);
    QPushButton* remove = box.addButton(localized("Kaldır"), QMessageBox::DestructiveRole);
    box.addButton(localized("Vazgeç"), QMessageBox::RejectRole);
    box.exec();
    // Comparing with the one destructive button means that cancelling or pressing Escape counts as
    // a refusal.
    return box.clickedButton() == remove;
  };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* searchBox = new QWidget(this);
  searchBox->setFixedHeight(32);
  searchBox->setObjectName(QStringLiteral("searchBox"));
  // The selector limits the style to this box; without it the background and rounding would spread
  // to the child widgets.
  searchBox->setStyleSheet(QStringLiteral("#searchBox { background: rgba(128,128,128,0.14); border-radius: 8px; }"));
  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(10, 0, 10, 0);
  searchRow->setSpacing(6);
  auto* glass = new QLabel(searchBox);
  glass->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), 13, secondary(palette())).pixmap(13, 13));
  search_ = new QLineEdit(searchBox);
  search_->setFrame(false);
  search_->setPlaceholderText(localized("Yazı tipi ara"));
  search_->setStyleSheet(QStringLiteral("background: transparent;"));
  clear_ = new QToolButton(searchBox);
  clear_->setAutoRaise(true);
  clear_->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), 13, secondary(palette())));
  clear_->setVisible(false);
  searchRow->addWidget(glass);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(clear_);
  auto* searchPad = new QVBoxLayout;
  searchPad->setContentsMargins(12, 12, 12, 12);
  searchPad->addWidget(searchBox);
  column->addLayout(searchPad);
  // Typing, setQuery() and the clear button all change the field's text, so this one handler keeps
  // the list and the clear button in step with it.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    rebuildList();
  });
  connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });

  auto divider = [this] {
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.12);"));
    return line;
  };
  column->addWidget(divider());

  list_ = new QListWidget(this);
  list_->setFrameShape(QFrame::NoFrame);
  // The view does not take ownership of a delegate, so the list is made its parent to free it.
  list_->setItemDelegate(new FontRowDelegate(list_));
  list_->setMouseTracking(true);
  list_->setSpacing(0);
  list_->setContentsMargins(6, 6, 6, 6);
  // Headers are 26 high and other rows 30; uniform sizes would let the view apply one row's height
  // to the rest.
  list_->setUniformItemSizes(false);
  list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
  column->addWidget(list_, 1);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (item->data(headerRole).toBool()) return;
    // The default row carries no familyRole, so its data is null and becomes "no family" instead
    // of an empty name.
    const QVariant f = item->data(familyRole);
    choose(f.isNull() ? std::nullopt : std::optional<QString>(f.toString()));
  });

  column->addWidget(divider());
  footer_ = new QWidget(this);
  footerLayout_ = new QVBoxLayout(footer_);
  footerLayout_->setContentsMargins(12, 12, 12, 12);
  footerLayout_->setSpacing(10);
  column->addWidget(footer_);

  connect(&library_, &FontLibrary::changed, this, [this] {
    rebuildList();
    rebuildFooter();
  });
  // The first panel opened on a library loads its families; later panels find it loaded and skip
  // the cost. The connection above is already in place if reloading reports a change.
  if (!library_.loaded()) {
    library_.setLoaded(true);
    library_.reload();
  }
  // Set directly, not through setAdvanced(), because the footer is first built just below.
  if (uiSnapshotOptions().value(QStringLiteral("fonts")) == QLatin1String("adv")) advanced_ = true;
  rebuildList();
  rebuildFooter();
  search_->setFocus();
  // Deferred to the event loop, so that the list can be shown and sized before a row is centred in
  // it.
  QTimer::singleShot(0, this, [this] { scrollToSelection(); });
}

QString FontPickerPanel::query() const { return search_->text(); }
void FontPickerPanel::setQuery(const QString& text) { search_->setText(text); }

void FontPickerPanel::setAdvanced(bool on) {
  if (advanced_ == on) return;
  advanced_ = on;
  rebuildFooter();
}

void FontPickerPanel::addHeader(const QString& title) {
  // Upper-cased by the app's locale, since Turkish turns "i" into "İ": "tipleri" becomes
  // "TİPLERİ". Giving the list to the constructor appends the item, so the order of calls is the
  // order of rows.
  auto* item = new QListWidgetItem(appLocale().toUpper(title), list_);
  item->setData(headerRole, true);
  item->setFlags(Qt::ItemIsEnabled);
}

// identity tells apart two rows of the same family: the recents pass "r:" plus the name, the other
// sections the plain name. The checkmark goes by the name, so both rows of a chosen family show
// it.
void FontPickerPanel::addRow(const FontLibrary::Family& family, const QString& identity) {
  auto* item = new QListWidgetItem(family.name, list_);
  item->setData(familyRole, family.name);
  item->setData(identityRole, identity);
  QFont font = family.previewFont ? FontLibrary::faceFont(*family.previewFont, 20)
                                  : FontLibrary::systemFont(18.7, TextStyle::Weight::regular);
  item->setData(Qt::FontRole, font);
  if (!family.turkish) item->setData(noteRole, localized("Türkçe harf yok"));
  item->setData(selectedRole, family_ && *family_ == family.name);
}

// Clearing deletes the old items, so no item pointer may be kept across this call. A query gives a
// flat result list and returns early; an empty one gives the default row and the sections.
void FontPickerPanel::rebuildList() {
  list_->clear();
  // The text is used untrimmed, so a single space finds the names that contain a space.
  const QString q = search_->text();
  if (!q.isEmpty()) {
    std::vector<FontLibrary::Family> results;
    for (const auto* group : {&library_.uploaded(), &library_.system()}) {
      for (const auto& f : *group) {
        if (f.name.contains(q, Qt::CaseInsensitive)) results.push_back(f);
      }
    }
    if (results.empty()) {
      auto* item = new QListWidgetItem(localized("“%@” bulunamadı", q), list_);
      item->setFlags(Qt::NoItemFlags);
      // Marks the message as a header, which gives it the caption look and makes the click handler
      // ignore it.
      item->setData(headerRole, true);
      item->setTextAlignment(Qt::AlignCenter);
    }
    for (const auto& f : results) addRow(f, f.name);
    return;
  }
  // The default row: the interface font.
  auto* def = new QListWidgetItem(kDefaultName, list_);
  def->setData(Qt::FontRole, FontLibrary::systemFont(20, TextStyle::Weight::regular));
  def->setData(noteRole, localized("Varsayılan"));
  def->setData(selectedRole, !family_.has_value());
  if (!library_.uploaded().empty()) {
    addHeader(localized("Yüklediklerin"));
    for (const auto& f : library_.uploaded()) addRow(f, f.name);
  }
  // Recents are stored as names and looked up again here, so a family that is no longer available
  // is left out. Collecting them first avoids a header with nothing beneath it.
  std::vector<FontLibrary::Family> recent;
  for (const QString& name : library_.recents()) {
    for (const auto* group : {&library_.uploaded(), &library_.system()}) {
      auto it = std::find_if(group->begin(), group->end(), [&](const auto& f) { return f.name == name; });
      if (it != group->end()) {
        recent.push_back(*it);
        // Leaves the group loop at the first match, so a name found in both groups gives one row,
        // with the added family taking precedence.
        break;
      }
    }
  }
  if (!recent.empty()) {
    addHeader(localized("Son kullanılanlar"));
    for (const auto& f : recent) addRow(f, QStringLiteral("r:") + f.name);
  }
  addHeader(localized("Tüm yazı tipleri · %lld", int64_t(library_.system().size())));
  for (const auto& f : library_.system()) addRow(f, f.name);
}

// Compares the whole identity, so "r:DejaVu Serif" is passed over and the row "DejaVu Serif"
// further down is centred. With no family, or one that is not listed, the list stays where it is
// and scrolledTo_ stays empty.
void FontPickerPanel::scrollToSelection() {
  if (!family_) return;
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    if (item->data(identityRole).toString() == *family_) {
      list_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
      scrolledTo_ = *family_;
      return;
    }
  }
}

void FontPickerPanel::rebuildFooter() {
  while (QLayoutItem* item = footerLayout_->takeAt(0)) {
    // Deferred because this can run inside the click of a button being removed here. Deleting it
    // at once would destroy the sender in mid-signal, along with the family name its handler
    // passed by reference to requestRemoval().
    if (item->widget()) item->widget()->deleteLater();
    // takeAt() hands over the layout item, which does not own its widget, so the two are freed
    // separately.
    delete item;
  }
  auto* toggle = new QToolButton(footer_);
  toggle->setObjectName(QStringLiteral("advancedToggle"));
  toggle->setAutoRaise(true);
  toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle->setText(localized("Gelişmiş"));
  toggle->setFont(FontLibrary::systemFont(14.7, TextStyle::Weight::medium));
  QImage chevron = symbolBitmap(QStringLiteral("chevron.right"), 24, secondary(palette())).value_or(QImage());
  // A quarter turn makes the right-pointing chevron point down while the section is open. A null
  // image is left alone and gives a toggle without an icon.
  if (advanced_ && !chevron.isNull()) chevron = chevron.transformed(QTransform().rotate(90));
  toggle->setIcon(QIcon(QPixmap::fromImage(chevron)));
  toggle->setIconSize(QSize(12, 12));
  toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(toggle, &QToolButton::clicked, this, [this] { setAdvanced(!advanced_); });
  footerLayout_->addWidget(toggle);
  // Collapsing hides the error line but keeps error_, so it shows again when the section is
  // reopened.
  if (!advanced_) return;

  auto* add = new QPushButton(symbolIcon(QStringLiteral("square.and.arrow.down"), 14, palette().color(QPalette::ButtonText)),
                              localized("Yazı tipi dosyası yükle…"), footer_);
  add->setObjectName(QStringLiteral("addFonts"));
  add->setMinimumHeight(30);
  connect(add, &QPushButton::clicked, this, [this] { addFontFiles(); });
  footerLayout_->addWidget(add);
  auto* hint = new QLabel(
      localized("TTF, OTF ya da WOFF. Yüklediğin yazı tipleri yalnız Pellavo'da kullanılır, bilgisayara kurulmaz."),
      footer_);
  hint->setWordWrap(true);
  hint->setFont(FontLibrary::systemFont(14, TextStyle::Weight::regular));
  QPalette hp = hint->palette();
  hp.setColor(QPalette::WindowText, secondary(palette()));
  hint->setPalette(hp);
  footerLayout_->addWidget(hint);
  if (error_) {
    auto* line = new QLabel(footer_);
    line->setObjectName(QStringLiteral("error"));
    line->setWordWrap(true);
    // The message can contain file names; as plain text, a name that looks like markup is shown
    // literally.
    line->setTextFormat(Qt::PlainText);
    line->setText(QStringLiteral("⚠ ") + *error_);
    line->setStyleSheet(QStringLiteral("color: rgb(255, 159, 10);"));
    footerLayout_->addWidget(line);
  }
  for (const auto& f : library_.uploaded()) {
    auto* row = new QWidget(footer_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(f.name, row);
    name->setFont(FontLibrary::systemFont(16, TextStyle::Weight::regular));
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("remove:") + f.name);
    remove->setAutoRaise(true);
    remove->setText(localized("Kaldır"));
    remove->setStyleSheet(QStringLiteral("color: rgb(255, 69, 58);"));
    // Copied for the handler, because f refers to the library's own list, which changes when a
    // family is removed.
    const QString family = f.name;
    connect(remove, &QToolButton::clicked, this, [this, family] { requestRemoval(family); });
    h->addWidget(name, 1);
    h->addWidget(remove);
    footerLayout_->addWidget(row);
  }
}

// The list is not rebuilt, as a choice is expected to close the panel. The signal comes last
// because its receiver may do just that. Choosing the default leaves the recents untouched.
void FontPickerPanel::choose(const std::optional<QString>& family) {
  family_ = family;
  if (family) library_.noteRecent(*family);
  emit chosen(family);
}

void FontPickerPanel::addFontFiles() {
  const QStringList files = pickFiles ? pickFiles() : QStringList();
  if (files.isEmpty()) return;
  auto result = library_.importFonts(files);
  if (!result.ok()) {
    // A failed import leaves the selection and the list as they were, so the footer alone is
    // rebuilt to show the message.
    error_ = result.failure().userText();
    rebuildFooter();
    return;
  }
  error_.reset();
  // The first imported family becomes the selection, with one signal however many were added. An
  // empty result keeps the current one. family_ is set before rebuildList() so that the checkmark
  // lands on the new row.
  if (!result.value().isEmpty()) {
    family_ = result.value().front();
    library_.noteRecent(*family_);
    emit familyChanged(family_);
  }
  rebuildList();
  rebuildFooter();
}

// An unset confirmRemoval counts as a refusal, so nothing is removed without a yes.
void FontPickerPanel::requestRemoval(const QString& family) {
  if (!confirmRemoval || !confirmRemoval(family)) return;
  const QStringList failed = library_.remove(family);
  if (!failed.isEmpty()) {
    // Files that could not be deleted are reported, but the steps below still run, so the
    // selection is reset in that case too.
    error_ = localized("Bazı yazı tipi dosyaları silinemedi: %@", failed.join(QStringLiteral(", ")));
  }
  if (family_ && *family_ == family) {
    family_.reset();
    emit familyChanged(family_);
  }
  rebuildList();
  rebuildFooter();
}

}  // namespace pellavo
