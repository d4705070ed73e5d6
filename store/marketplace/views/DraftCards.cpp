/*
 * Turns a draft package, its library state and an optional store state into what the gallery
 * shows. The free functions in namespace draft derive texts, pictures and colours; the widgets
 * paint them, and the detail sheet uses several of the same functions, so both places agree. A
 * card builds its cover, title block, add control and store control once, in its constructor, and
 * has no setters, so a changed draft needs a new card; its clicks do nothing but call the caller's
 * actions. The filter bar keeps segments and a menu in step through choose(), while each resize
 * decides which of the two is visible.
 */
#include "store/marketplace/views/DraftCards.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/KitCaptions.h"
#include "store/views/StoreGetButton.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/SegmentedTabs.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

using Case = DraftStoreStatus::Case;
using gfx::uiFont;
using gfx::UiWeight;

namespace draft {

// The entry is looked up by appLanguage() alone, and its title is itself optional. An entry that
// translates only the summary therefore gives a translated summary beside the manifest's own
// title, because displaySummary() falls back separately.
QString displayTitle(const KitManifest& manifest) {
  if (manifest.locales) {
    const auto it = manifest.locales->find(appLanguage());
    if (it != manifest.locales->end() && it->second.title) return *it->second.title;
  }
  return manifest.title;
}

QString displaySummary(const KitManifest& manifest) {
  if (manifest.locales) {
    const auto it = manifest.locales->find(appLanguage());
    if (it != manifest.locales->end() && it->second.summary) return *it->second.summary;
  }
  return manifest.summary;
}

// Exactly one item is named by its kind. An empty package takes the counted form too and reads as
// 0 items, so front() is never called on an empty list.
QString contentsCaption(const KitLibrary::Package& package) {
  if (package.scenes.size() == 1) return storeKindLabel(package.scenes.front().item.type);
  return localized("%lld öğe", int64_t(package.scenes.size()));
}

// Gives nothing rather than a doubtful time, and the callers then leave the age out of their line.
// The pattern checks the shape, the parse checks the values.
std::optional<QDateTime> updatedAt(const KitManifest& manifest) {
  // An internet date and time: date, time to the second and a zone; no fractions.
  static const QRegularExpression form(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
  const QString& text = manifest.provenance.updated;
  // Qt::ISODate on its own also accepts a bare date or a time without a zone, which it would read
  // as local time and so shift the age. The pattern keeps those out.
  if (!form.match(text).hasMatch()) return std::nullopt;
  const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
  // The pattern looks at digits only, so month 13 passes it and is turned away here.
  if (!at.isValid()) return std::nullopt;
  return at;
}

// Only the contents caption is certain to be there. Client and age join the list when they exist,
// so the separator never stands next to an empty part. Passing `now` in makes the age repeatable
// for a given input.
QString metaLine(const KitLibrary::Package& package, const QDateTime& now) {
  QStringList parts{contentsCaption(package)};
  if (package.manifest.provenance.client) parts << clientDisplayName(*package.manifest.provenance.client);
  if (const auto at = updatedAt(package.manifest)) parts << relativeTime(*at, now, appLocale());
  return parts.join(QStringLiteral(" · "));
}

// Looks at each item and then ranks what it found: added, fresh and changed together give changed,
// added and fresh give fresh. A package without items ends as added. `itemStatus` must hold a
// function as soon as there is an item, since calling an empty std::function throws.
KitLibrary::Status combinedStatus(const KitLibrary::Package& package,
                                  const std::function<KitLibrary::Status(const KitLibrary::Scene&)>& itemStatus) {
  bool anyNew = false, anyChanged = false;
  for (const KitLibrary::Scene& s : package.scenes) {
    const KitLibrary::Status st = itemStatus(s);
    anyChanged = anyChanged || st == KitLibrary::Status::changed;
    anyNew = anyNew || st == KitLibrary::Status::fresh;
  }
  if (anyChanged) return KitLibrary::Status::changed;
  if (anyNew) return KitLibrary::Status::fresh;
  return KitLibrary::Status::added;
}

// For a moment or a transition the preview is read as a grid of 4 columns and 2 rows, and the cut
// is the last cell of the top row without its lowest tenth. A 1600 by 600 sheet has cells of 400
// by 300 and gives the rectangle at x 1200, y 0, 400 wide and 270 high. Other types use the
// preview whole.
QImage itemPicture(const KitLibrary::Scene& item) {
  if (item.preview.isNull()) return {};
  const QImage& sheet = item.preview;
  if (item.item.type != QLatin1String("moment") && item.item.type != QLatin1String("transition")) return sheet;
  const int w = sheet.width() / 4;
  const int h = sheet.height() / 2;
  // The product comes before the division because 270 / 300 alone is 0 in integers.
  const QRect cell(3 * w, 0, w, (h * 270) / 300);
  // A sheet under 4 pixels in width or height leaves a cell without area; the whole sheet is then
  // the picture, so a preview that exists still shows something.
  if (cell.isEmpty()) return sheet;
  const QImage cut = sheet.copy(cell);
  return cut.isNull() ? sheet : cut;
}

QImage cover(const KitLibrary::Package& package) {
  if (package.scenes.empty()) return {};
  return itemPicture(package.scenes.front());
}

// There is no default case, so a compiler that checks enum switches can point at a new state
// without a label. The return at the end serves only a value outside the listed cases.
QString chipLabel(const DraftStoreStatus& status) {
  switch (status.kind()) {
    case Case::withdrawn: return localized("Geri çekildi");
    case Case::waiting: return localized("Onay bekliyor");
    case Case::inReview: return localized("İnceleniyor");
    case Case::rejected: return localized("Reddedildi");
    case Case::live: return localized("Yayında");
    case Case::liveChanged: return localized("Yayında · değişti");
    case Case::notSent: return localized("Gönderilmedi");
    case Case::sending: return localized("Gönderiliyor");
  }
  return {};
}

// The default covers not sent, withdrawn and sending with a half transparent white, which needs a
// dark ground to be seen. For sending the chip never asks, as it shows a ring instead of a dot.
QColor stateColor(const DraftStoreStatus& status, Appearance a) {
  switch (status.kind()) {
    case Case::waiting:
    case Case::inReview: return Palette::warning.in(a);
    case Case::rejected: return Palette::live();
    case Case::live:
    case Case::liveChanged: return Palette::success.in(a);
    default: return QColor(255, 255, 255, 140);
  }
}

}  // namespace draft

namespace {

// Both arguments run from 0 to 1.
QColor grey(double level, double alpha = 1) {
  QColor c = QColor::fromRgbF(float(level), float(level), float(level));
  c.setAlphaF(float(alpha));
  return c;
}

// Light in both appearances, which is why the capsule's text can stay nearly black without asking
// for the appearance.
QColor prominentFill(Appearance a) { return grey(a == Appearance::dark ? 0.9 : 0.86); }

// "Eklendi" with its check mark: not a button.
class AddedMark : public QWidget {
 public:
  AddedMark(double px, QWidget* parent) : QWidget(parent), px_(px) {
    setObjectName(QStringLiteral("draftAdded"));
    const QFontMetricsF fm(uiFont(px_, UiWeight::semibold));
    // Symbol, a gap of 4 and the text, the same sum paintEvent() lays out, so the two must change
    // together. Rounding up keeps the last letter from being cut.
    setFixedSize(int(std::ceil(gfx::symbolBoxForText(px_) + 4 + fm.horizontalAdvance(text()))), int(px_ * 1.6));
  }
  // The one source for measuring, painting and the card's addText(), so the three can't drift
  // apart.
  QString text() const { return localized("Eklendi"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = secondaryTone(this);
    const double box = gfx::symbolBoxForText(px_);
    gfx::drawSymbol(p, QRectF(0, (height() - box) / 2, box, box), gfx::symbol("checkmark.circle.fill"), c);
    p.setFont(uiFont(px_, UiWeight::semibold));
    p.setPen(c);
    p.drawText(QRectF(box + 4, 0, width() - box - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  double px_;
};

// The compact form's capsule button.
class CapsuleButton : public PressButton {
 public:
  CapsuleButton(const QString& title, QWidget* parent) : PressButton(0.95, parent) {
    setText(title);
    const QFontMetricsF fm(uiFont(11.5, UiWeight::bold));
    // Leaves 11 pixels on each side of the text. The font here must stay the one paintLabel()
    // uses, or the title no longer fits its capsule.
    setFixedSize(int(std::ceil(fm.horizontalAdvance(title))) + 22, 24);
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(prominentFill(appearanceOf(this)));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(grey(0.08));
    p.setFont(uiFont(11.5, UiWeight::bold));
    p.drawText(box, Qt::AlignCenter, text());
  }
};

// A solid button with a leading symbol: the store control.
class StoreSend : public SolidButton {
 public:
  StoreSend(const QString& title, ControlSize size, QWidget* parent) : SolidButton(title, size, parent) {
    setIcon(QIcon());
  }
};

// The cover: grey base at 1.6, the picture filling it, chip and count over it.
class DraftCover : public QAbstractButton {
 public:
  DraftCover(QImage picture, bool fresh, int count, QWidget* parent)
      : QAbstractButton(parent), picture_(std::move(picture)), fresh_(fresh), count_(count) {
    setObjectName(QStringLiteral("draftCover"));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }
  bool hasHeightForWidth() const override { return true; }
  // The cover keeps a ratio of 1.6 to 1. A width of 260 gives 162.5, which lround takes up to 163,
  // the height sizeHint() names.
  int heightForWidth(int w) const override { return int(std::lround(w / 1.6)); }
  QSize sizeHint() const override { return {260, 163}; }
  bool hover() const { return hover_; }

 protected:
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }
  // Pins the height to the width the layout gave. The change of height brings another resize, but
  // with the same width it computes the same height, so it settles there.
  void resizeEvent(QResizeEvent*) override { setFixedHeight(heightForWidth(width())); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Appearance a = appearanceOf(this);
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (hover_) {
      // Scales about the centre by moving it to the origin and back. A box 258 wide grows by about
      // 3 pixels, half to each side, while the widget's geometry stays, so neighbouring cards
      // don't move.
      const QPointF c = box.center();
      p.translate(c);
      p.scale(1.012, 1.012);
      p.translate(-c);
    }
    QPainterPath clip;
    clip.addRoundedRect(box, 14, 14);
    p.save();
    p.setClipPath(clip);
    p.fillRect(box, grey(0.09));
    if (!picture_.isNull()) {
      // Expanding covers the whole box; what sticks out on the longer side is shared equally by
      // the centring and cut by the rounded clip.
      const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), picture_);
    }
    // A single item needs no count, so the badge starts at two.
    if (count_ >= 2) {
      p.setFont(uiFont(10.5, UiWeight::semibold));
      const QString n = QString::number(count_);
      const double tw = gfx::digitTextWidth(p.font(), n);
      // Padding 7, symbol 11, gap 3, digits, padding 7. The digits are drawn from 21, the sum of
      // the first three, so that offset has to follow any change here.
      const double w = 7 + 11 + 3 + tw + 7;
      const QRectF badge(box.right() - 9 - w, box.bottom() - 9 - 20, w, 20);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 128));
      p.drawRoundedRect(badge, 10, 10);
      gfx::drawSymbol(p, QRectF(badge.left() + 7, badge.top() + 4.5, 11, 11), gfx::symbol("square.stack.fill"),
                      Qt::white);
      p.setPen(Qt::white);
      gfx::drawDigitText(p, QRectF(badge.left() + 21, badge.top(), tw, 20), Qt::AlignVCenter | Qt::AlignLeft, n);
    }
    // Drops the clip, which would cut into the border's smooth edge. The hover scale was set
    // before save(), so it survives and the border grows with the picture.
    p.restore();
    const double width = fresh_ ? 2 : 1;
    // The border of a fresh draft is strong already and doesn't react to the pointer; the others
    // double their alpha from 0.09 to 0.18 on hover.
    const double alpha = fresh_ ? 0.55 : (hover_ ? 0.18 : 0.09);
    p.setPen(QPen(Palette::primary(a, alpha), width));
    p.setBrush(Qt::NoBrush);
    // A pen paints half its width on either side of the path, so insetting by half keeps the whole
    // stroke within the box.
    p.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
  }

 private:
  QImage picture_;
  bool fresh_;
  int count_;
  bool hover_ = false;
};

// The title block: one tap anywhere opens the draft.
class TapBlock : public QWidget {
 public:
  TapBlock(std::function<void()> tap, QWidget* parent) : QWidget(parent), tap_(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release and only inside the block, so a press can be called off by sliding away. The
    // plain labels within ignore the mouse, and their events arrive here.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && tap_) tap_();
  }

 private:
  std::function<void()> tap_;
};

}  // namespace

// --- Chip

DraftStatusChip::DraftStatusChip(DraftStoreStatus status, QWidget* parent) : QWidget(parent), status_(status) {
  setObjectName(QStringLiteral("draftChip"));
  setAccessibleName(status_.title());
  // status_ is set by now, which sizeHint() needs for the label. The chip isn't put in a layout by
  // the card, so it has to bring its own size.
  setFixedSize(sizeHint());
  if (status_.kind() == Case::sending) {
    // The chip is always dark: a white ring in either appearance.
    spinner_ = new SpinRing(AdaptiveColor{0xFFFFFFFF, 0xFFFFFFFF}, this);
    // The ring takes the 8 pixel slot the dot would have; 7 is (22 - 8) / 2, which centres it in
    // the chip's height.
    spinner_->setGeometry(8, 7, 8, 8);
  }
}

// No colour is the sign for paintEvent() to leave the slot to the ring. The dark variant is asked
// for in both appearances because the capsule under the dot is dark in both.
std::optional<QColor> DraftStatusChip::markColor() const {
  if (status_.kind() == Case::sending) return std::nullopt;
  return draft::stateColor(status_, Appearance::dark);
}

QSize DraftStatusChip::sizeHint() const {
  const QFontMetricsF fm(uiFont(10.5, UiWeight::semibold));
  // Padding 8, mark 8, gap 5, text, padding 8. Painting starts the text at 21, the sum of the
  // first three.
  return {int(std::ceil(8 + 8 + 5 + fm.horizontalAdvance(label()) + 8)), 22};
}

void DraftStatusChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40, 110));
  p.drawRoundedRect(box, 11, 11);
  // A second translucent layer over the first: together they darken the picture enough for white
  // text, yet let it show through.
  p.setBrush(QColor(0, 0, 0, 115));
  p.drawRoundedRect(box, 11, 11);
  if (const auto c = markColor()) {
    p.setBrush(*c);
    // The dot is 6.5 wide in a slot of 8, so 0.75 on the left centres it.
    p.drawEllipse(QRectF(8 + 0.75, (box.height() - 6.5) / 2, 6.5, 6.5));
  }
  p.setPen(Qt::white);
  p.setFont(uiFont(10.5, UiWeight::semibold));
  p.drawText(QRectF(8 + 8 + 5, 0, box.width() - 21, box.height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

// --- Filter bar

DraftFilterBar::DraftFilterBar(std::map<Group, int> counts, int total, std::optional<Group> filter, QWidget* parent)
    : QWidget(parent), filter_(filter) {
  setObjectName(QStringLiteral("draftFilter"));
  setAccessibleName(localized("Durum"));
  // Entry 0 stands for no filter, and group i is entry i + 1. The constructor and choose() both
  // rely on this shift and on DraftStoreStatus::groups() giving the same order each time.
  entries_ << localized("Tümü · %lld", int64_t(total));
  int selected = 0;
  const std::vector<Group> groups = DraftStoreStatus::groups();
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto it = counts.find(groups[i]);
    // A group missing from `counts` is still listed, with 0, so the positions never depend on the
    // counts.
    entries_ << DraftStoreStatus::groupTitle(groups[i]) + QStringLiteral(" · ") +
                    QString::number(it == counts.end() ? 0 : it->second);
    if (filter && *filter == groups[i]) selected = int(i) + 1;
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The bar takes the width it is offered and chooses its form by it.
  row->setSizeConstraint(QLayout::SetNoConstraint);
  // Ignoring the width hint keeps the wider form from holding the parent open, which would stop
  // the bar from ever getting narrow enough for the menu.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  tabs_ = new SegmentedTabs(entries_, entries_[selected], [this](const QString& entry) {
    // The tabs report the entry's text, and indexOf() gives the first match, so the entries must
    // differ from each other.
    choose(int(entries_.indexOf(entry)));
  });
  tabs_->setParent(this);
  menu_ = new QComboBox(this);
  menu_->addItems(entries_);
  menu_->setCurrentIndex(selected);
  // activated() comes from the user only, not from setCurrentIndex(), so the call in choose()
  // doesn't lead back here.
  connect(menu_, &QComboBox::activated, this, [this](int index) { choose(index); });
  row->addWidget(tabs_);
  row->addWidget(menu_);
  row->addStretch(1);
  menu_->hide();
}

// The one path for a choice from either control. An index outside the entries, including the -1 of
// a failed lookup, changes nothing; index 3 picks groups[2]. Choosing the current entry again
// still emits.
void DraftFilterBar::choose(int index) {
  if (index < 0 || index >= entries_.size()) return;
  const std::vector<Group> groups = DraftStoreStatus::groups();
  filter_ = index == 0 ? std::nullopt : std::optional<Group>(groups[size_t(index) - 1]);
  tabs_->setSelected(entries_[index], true);
  menu_->setCurrentIndex(index);
  // Emitted last, so a slot that asks filter() or looks at the bar finds the new choice.
  emit filterChosen(filter_);
}

// isHidden() tells what fit() decided even while the bar itself isn't on screen; isVisible() would
// be false then for both forms.
bool DraftFilterBar::segmented() const { return !tabs_->isHidden(); }

void DraftFilterBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fit();
}

// The segmented picker when it fits the offered width, else the menu. Its
// segments share the width equally: the natural width gives every segment
// room for the longest entry.
void DraftFilterBar::fit() {
  const QFontMetricsF fm(uiFont(11.5, UiWeight::semibold));
  double longest = 0, sum = 0;
  for (const QString& e : entries_) {
    longest = std::max(longest, fm.horizontalAdvance(e));
    sum += fm.horizontalAdvance(e);
  }
  // Takes the texts out of the tabs' own hint and puts the longest back for each entry. With texts
  // of 40, 60 and 50 and a hint of 210, the result is 210 - 150 + 180 = 240. This holds as long as
  // the font measured here is the one behind the hint.
  const int natural = int(std::ceil(tabs_->sizeHint().width() - sum + longest * entries_.size()));
  tabs_->setFixedWidth(natural);
  const bool fits = natural <= width();
  tabs_->setVisible(fits);
  menu_->setVisible(!fits);
}

// --- Card

DraftGalleryCard::DraftGalleryCard(KitLibrary::Package package, std::optional<DraftStoreStatus> store,
                                   KitLibrary::Status library, bool fresh, bool compact, Actions actions,
                                   QWidget* parent)
    : QWidget(parent), package_(std::move(package)), fresh_(fresh), compact_(compact), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("draftCard"));
  // Reads package_, since the parameter has been moved from. The same goes for actions_ in the
  // handlers below.
  const QString title = draft::displayTitle(package_.manifest);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(compact_ ? 8 : 11);

  auto* cover = new DraftCover(draft::cover(package_), fresh_, int(package_.scenes.size()), this);
  cover->setToolTip(localized("Ayrıntıları aç"));
  cover->setAccessibleName(localized("%@ ayrıntıları", title));
  connect(cover, &QAbstractButton::clicked, this, [this] {
    if (actions_.open) actions_.open();
  });
  cover_ = cover;
  if (store) {
    // A child of the cover and outside its layout, so it floats over the picture. It doesn't take
    // clicks itself; they pass on to the cover and open the draft.
    chip_ = new DraftStatusChip(*store, cover);
    chip_->move(10, 10);
  }
  column->addWidget(cover);

  auto* block = new TapBlock([this] {
    if (actions_.open) actions_.open();
  }, this);
  auto* texts = new QVBoxLayout(block);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  auto* name = new TintLabel(title, compact_ ? 13 : 14, TintLabel::primary(), block, UiWeight::semibold);
  name->setObjectName(QStringLiteral("draftTitle"));
  // The age is worked out once, here, and doesn't advance while the card stays up.
  meta_ = new TintLabel(draft::metaLine(package_), compact_ ? 11 : 11.5, TintLabel::secondary(), block);
  meta_->setObjectName(QStringLiteral("draftMeta"));
  for (QLabel* l : {static_cast<QLabel*>(name), meta_}) {
    // Without this a long title would set the card's minimum width. Plain text keeps markup in a
    // manifest from being rendered.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setTextFormat(Qt::PlainText);
  }
  texts->addWidget(name);
  texts->addWidget(meta_);
  column->addWidget(block);

  auto* actionsRow = new QHBoxLayout;
  actionsRow->setSpacing(6);
  const auto add = [this] {
    if (actions_.add) actions_.add();
  };
  const QString fewHelp = localized("Kendi sahnelerine, anlarına… ekler; yayındaki görüntü değişmez");
  const QString changedHelp = localized("Taslak, eklediğinden sonra değişti; yeni halini ekler");
  // Each case has to set add_, which is used without a check after the switch.
  switch (library) {
    case KitLibrary::Status::fresh: {
      QAbstractButton* b = nullptr;
      if (compact_) b = new CapsuleButton(localized("Ekle"), this);
      else b = new StoreGetButton(StoreState::free, localized("Ekle"), this);
      // The text about the whole package is for the large card with two or more items; otherwise
      // the shorter explanation serves.
      b->setToolTip(compact_ || package_.scenes.size() < 2
                        ? fewHelp
                        : localized("Paketteki bütün öğeleri sahnelerine, anlarına… ekler"));
      connect(b, &QAbstractButton::clicked, this, add);
      add_ = b;
      break;
    }
    case KitLibrary::Status::changed: {
      QAbstractButton* b = nullptr;
      if (compact_) b = new CapsuleButton(localized("Güncelle"), this);
      else b = new StoreGetButton(StoreState::update, std::nullopt, this);
      b->setToolTip(changedHelp);
      connect(b, &QAbstractButton::clicked, this, add);
      add_ = b;
      break;
    }
    case KitLibrary::Status::added: add_ = new AddedMark(compact_ ? 11 : 12, this); break;
  }
  // Replaces the name AddedMark gave itself, so the control is found under one name in each of its
  // forms.
  add_->setObjectName(QStringLiteral("draftAdd"));
  actionsRow->addWidget(add_);
  actionsRow->addStretch(1);
  actionsRow->addSpacing(4);

  const auto publish = [this] {
    if (actions_.publish) actions_.publish();
  };
  const ControlSize size = compact_ ? ControlSize::small : ControlSize::regular;
  if (store) {
    QAbstractButton* b = nullptr;
    // Waiting, in review and live fall to the default and get no control, which leaves
    // storeControl_ null. A rejected draft opens the details instead of publishing, because the
    // reason is to be read first.
    switch (store->kind()) {
      case Case::notSent:
      case Case::withdrawn:
        b = new StoreSend(compact_ ? localized("Gönder") : localized("Mağazaya Gönder"), size, this);
        b->setToolTip(compact_ ? localized("Mağazaya gönderir; önce ne gönderileceğini görürsün")
                               : localized("Paketi incelemeye gönderir; önce ne gönderileceğini görürsün"));
        connect(b, &QAbstractButton::clicked, this, publish);
        break;
      case Case::liveChanged:
        b = new StoreSend(compact_ ? localized("Gönder") : localized("Güncellemeyi Gönder"), size, this);
        b->setToolTip(
            localized("Taslağın yeni halini incelemeye gönderir; onaylanana kadar eski sürüm yayında kalır"));
        connect(b, &QAbstractButton::clicked, this, publish);
        break;
      case Case::rejected:
        b = new HeaderButton(compact_ ? localized("Gerekçe") : localized("Gerekçeyi Gör"), {}, false, this);
        b->setToolTip(localized("Neden reddedildiğini ve nasıl yeniden gönderileceğini gösterir"));
        connect(b, &QAbstractButton::clicked, this, [this] {
          if (actions_.open) actions_.open();
        });
        break;
      case Case::sending: {
        auto* spin = new SpinRing(Palette::ink, this);
        spin->setFixedSize(16, 16);
        spin->setObjectName(QStringLiteral("draftSending"));
        storeControl_ = spin;
        break;
      }
      default: break;
    }
    // Null while sending: the ring has set storeControl_ and its own name already.
    if (b) {
      b->setObjectName(QStringLiteral("draftStore"));
      storeControl_ = b;
    }
    if (storeControl_) actionsRow->addWidget(storeControl_);
  }
  column->addLayout(actionsRow);
}

// The order matters. AddedMark has no Q_OBJECT and needs dynamic_cast, and StoreGetButton must be
// asked before the general button, since its visible title comes from shownTitle().
QString DraftGalleryCard::addText() const {
  if (auto* mark = dynamic_cast<AddedMark*>(add_)) return mark->text();
  if (auto* get = qobject_cast<StoreGetButton*>(add_)) return get->shownTitle();
  if (auto* b = qobject_cast<QAbstractButton*>(add_)) return b->text();
  return {};
}

QString DraftGalleryCard::addHelp() const { return add_ ? add_->toolTip() : QString(); }

QString DraftGalleryCard::storeText() const {
  if (!storeControl_) return {};
  if (auto* b = qobject_cast<QAbstractButton*>(storeControl_)) return b->text();
  // Of the controls the constructor can put here, only the ring is not a button.
  return QStringLiteral("…");
}

QString DraftGalleryCard::storeHelp() const { return storeControl_ ? storeControl_->toolTip() : QString(); }

QString DraftGalleryCard::metaText() const { return meta_->text(); }

}  // namespace pellavo
