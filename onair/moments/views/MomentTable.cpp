/*
 * Keeps one MomentRow for each moment of the library and places the rows by hand, with no layout.
 * reload() runs on both change signals of the centre, matches rows to moments by id and ends in
 * placeRows(), which puts a row at its index plus the offset from rowOffset(). A drag runs through
 * dragRow(), which keeps its state in drag_, and dropRow(), which turns it into one moveRow() on
 * the library. shown_ holds the offset a row was last drawn at, so an animation starts from where
 * the row stands.
 */
#include "onair/moments/views/MomentTable.h"

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/MomentRow.h"
#include "onair/moments/views/MomentsSection.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/Palette.h"
#include "platform/gfx/ShortcutText.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr double kRowPitch = MomentRow::kPitch;

// The title doubles as the key by which columnTitle() and columnHelp() find the localized text, so
// a changed title must change there too. The help member is only tested for null when a tooltip is
// wanted; the words shown come from columnHelp().
struct TableColumn {
  const char* title;
  double x, width;
  const char* help;
};

// The header's titles over the rows' parts; the third takes what the others leave.
std::vector<TableColumn> tableColumns(double width) {
  // At the table's preferred width of 560 the shortcut column starts at 446, which leaves 446 -
  // 374 = 72 for the on-screen text. Below 488 the max() holds that width at 0.
  const double stampX = 48 + 156 + 12 + 158;
  return {{"AN", 48 + 6, 156 - 6, nullptr},
          {"SESLİ KOMUT", 48 + 156 + 12, 158 - 12,
           "Bu söz söylenince an çalar. Konuşma tanıma altyazıların konuşma dilinde dinler; sözü onun yazacağı biçimde gir."},
          {"EKRAN YAZISI", stampX, std::max(0.0, width - 60 - 54 - stampX),
           "An çalarken görüntünün altında beliren büyük yazı."},
          // The rows' tools below have no title, so the last title may run over them.
          {"KISAYOL", width - 60 - 54, 54 + 60 - 12,
           "İlk dokuz anın ⌃1–⌃9 kısayolu sıraya göre verilir; basılı tutulan anın kendi tuşu vardır."}};
}

QString columnTitle(const char* title) {
  // Each literal goes through localized() by itself so the string table check finds it.
  const QByteArray t(title);
  if (t == "AN") return localized("AN");
  if (t == "SESLİ KOMUT") return localized("SESLİ KOMUT");
  if (t == "EKRAN YAZISI") return localized("EKRAN YAZISI");
  return localized("KISAYOL");
}

// The design's key signs as this platform's menus show them.
QString tableKeysForLinux(QString text) {
  // Runs on the text after localization, so a translation has to keep these signs exactly, en dash
  // included; otherwise nothing is replaced.
  return text.replace(QStringLiteral("⌃1–⌃9"), linuxShortcutText(QStringLiteral("⌃1")) + QStringLiteral(" – ") +
                                                    linuxShortcutText(QStringLiteral("⌃9")));
}

QString columnHelp(const char* title) {
  const QByteArray t(title);
  if (t == "SESLİ KOMUT")
    return localized("Bu söz söylenince an çalar. Konuşma tanıma altyazıların konuşma dilinde dinler; sözü onun yazacağı biçimde gir.");
  if (t == "EKRAN YAZISI") return localized("An çalarken görüntünün altında beliren büyük yazı.");
  if (t == "KISAYOL")
    return tableKeysForLinux(
        localized("İlk dokuz anın ⌃1–⌃9 kısayolu sıraya göre verilir; basılı tutulan anın kendi tuşu vardır."));
  return {};
}

}  // namespace

double limitedDragOffset(double dy, int from, int count) {
  // The dragged row stops at the first and last place: from 1 in a table of 4, dy stays between
  // -46 and 92. The max() keeps the upper bound from falling below the lower one in an empty
  // table.
  return std::clamp(dy, -kRowPitch * from, kRowPitch * std::max(0, count - 1 - from));
}

std::optional<int> dragTarget(const std::optional<MomentDrag>& drag, int count) {
  if (!drag) return std::nullopt;
  // The target changes at half a pitch: from 1, a dy of 68 is 1.48 steps and targets 2, while 69
  // is 1.5 steps and targets 3.
  const double steps = std::round(drag->dy / kRowPitch);  // halves away from zero
  return std::max(0, std::min(count - 1, drag->from + int(steps)));
}

double rowOffset(const std::optional<MomentDrag>& drag, int row, int count) {
  if (!drag) return 0;
  if (row == drag->from) return drag->dy;
  const int target = *dragTarget(drag, count);
  // The rows the drag has passed close the gap it left and open one at the target. With from 1 and
  // target 3, rows 2 and 3 go up by 46; with from 3 and target 1, rows 1 and 2 go down by 46.
  if (drag->from < row && row <= target) return -kRowPitch;
  if (target <= row && row < drag->from) return kRowPitch;
  return 0;
}

QString volumePercent(double volume) {
  return localized("%%%lld", qlonglong(std::round(volume * 100)));
}

MomentTable::MomentTable(MomentCenter& mc, MomentLibrary& library, DataSources& data, const MomentRowServices& rows,
                         std::function<void()> onOpenStore, QWidget* parent, PresetDrag presetDrag)
    : CardSurface(13, parent), mc_(mc), library_(library), data_(data), rowServices_(rows),
      onOpenStore_(std::move(onOpenStore)) {
  setObjectName(QStringLiteral("momentTable"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&mc_, &MomentCenter::revisionChanged, this, &MomentTable::reload);
  connect(&mc_, &MomentCenter::settingsChanged, this, &MomentTable::reload);
  reload();
  if (const auto& preset = presetDrag; preset && preset->first >= 0 && preset->first < int(rows_.size())) {
    const int from = preset->first;
    drag_ = MomentDrag{rows_[size_t(from)]->moment().id, from, preset->second * kRowPitch};
    rows_[size_t(from)]->setDragging(true);
    rows_[size_t(from)]->raise();
    placeRows(false);
  }
}

void MomentTable::reload() {
  const std::vector<Moment> moments = library_.allMoments();
  std::map<QString, MomentRow*> old;
  // Rows are kept by id across reloads, because a new widget would lose the keyboard focus and the
  // cursor of a field being typed in.
  for (MomentRow* row : rows_) old[row->moment().id] = row;
  std::vector<MomentRow*> next;
  const int count = int(moments.size());
  for (int i = 0; i < count; ++i) {
    const Moment& m = moments[size_t(i)];
    const QString id = m.id;
    if (auto it = old.find(id); it != old.end()) {
      it->second->setPlace(i, count);
      it->second->refresh(m);
      next.push_back(it->second);
      old.erase(it);
      continue;
    }
    MomentRow::Calls calls;
    // The id is captured, not the index: a reload can give this row another place while its
    // callbacks stay the same.
    calls.onDrag = [this, id](double dy) {
      for (size_t k = 0; k < rows_.size(); ++k)
        if (rows_[k]->moment().id == id) dragRow(int(k), dy);
    };
    calls.onDrop = [this] { dropRow(); };
    calls.onMove = [this, id](int to) { moveRow(id, to); };
    calls.onRemove = [this, id] {
      if (const auto moment = library_.moment(id)) askRemoval(*moment);
    };
    auto* row = new MomentRow(m, i, count, std::move(calls), mc_, library_, data_, rowServices_, this);
    row->show();
    next.push_back(row);
  }
  for (auto& [id, row] : old) {
    // The map's keys are plain pointers, so an entry left behind could hand its offset to a later
    // row at the same address.
    shown_.erase(row);
    // Deferred, so a row whose own event handler set off this reload still exists when control
    // returns to it.
    row->deleteLater();
    row->hide();
  }
  rows_ = std::move(next);
  if (drag_ && !library_.moment(drag_->id)) drag_.reset();
  const bool empty = rows_.empty();
  if (empty && !empty_) {
    empty_ = new QWidget(this);
    auto* line = new QHBoxLayout(empty_);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(localized("Henüz an yok"), empty_);
    title->setFont(gfx::uiFont(13));
    auto* note = new QLabel(localized("Bum, Dondur, Sansür, Konfeti ve daha fazlası mağazada; ücretsiz."), empty_);
    note->setObjectName(QStringLiteral("secondary"));
    note->setFont(gfx::uiFont(11.5));
    note->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(note);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    storeButton_ = new HeaderButton(localized("Mağazaya Git"), QStringLiteral("bag"), false, empty_);
    connect(storeButton_, &QAbstractButton::clicked, this, [this] {
      if (onOpenStore_) onOpenStore_();
    });
    line->addWidget(storeButton_);
    empty_->show();
  } else if (!empty && empty_) {
    delete empty_;
    empty_ = nullptr;
    storeButton_ = nullptr;
  }
  placeRows(false);
  updateGeometry();
  update();
}

double MomentTable::rowTop(int index) const {
  // Gives the place a row is heading for; while an animation runs, the offset as drawn is in
  // shown_ instead.
  return kHeader + index * kRowPitch + rowOffset(drag_, index, int(rows_.size()));
}

void MomentTable::placeRows(bool animated) {
  const int count = int(rows_.size());
  update();  // the dragged row's shadow follows it
  for (int i = 0; i < count; ++i) {
    MomentRow* row = rows_[size_t(i)];
    row->setDragging(drag_ && drag_->from == i);
    row->setPlace(i, count);
    row->resize(width(), MomentRow::kPitch);
    const double target = rowOffset(drag_, i, count);
    const double base = kHeader + i * kRowPitch;
    const bool follows = drag_ && drag_->from == i;
    auto it = shown_.find(row);
    // A row that was not placed before starts at its target, so it appears there instead of
    // sliding in.
    const double from = it == shown_.end() ? target : it->second;
    // The dragged row is set directly even in an animated pass, or it would lag behind the
    // pointer.
    if (!animated || follows || from == target) {
      shown_[row] = target;
      row->move(0, int(std::lround(base + target)));
      continue;
    }
    QPointer<MomentRow> guard(row);
    animate(row, "tableOffset", from, target, StudioMotion::snappy, [this, guard, base](const QVariant& v) {
      if (!guard) return;
      // Recorded at each frame, so a later pass with another target starts from where the row is
      // drawn.
      shown_[guard.data()] = v.toDouble();
      guard->move(0, int(std::lround(base + v.toDouble())));
    });
  }
  if (empty_) empty_->setGeometry(0, kHeader + 1, width(), empty_->sizeHint().height());
  if (drag_ && drag_->from < count) rows_[size_t(drag_->from)]->raise();
}

void MomentTable::dragRow(int index, double dy) {
  const int count = int(rows_.size());
  if (index < 0 || index >= count) return;
  if (!drag_) drag_ = MomentDrag{rows_[size_t(index)]->moment().id, index, 0};
  // The new dy replaces the earlier one, so callers must pass the whole distance from the start of
  // the drag, not the step since the last call.
  drag_->dy = limitedDragOffset(dy, drag_->from, count);
  const auto target = dragTarget(drag_, count);
  placeRows(target != lastTarget_);
  lastTarget_ = target;
}

void MomentTable::dropRow() {
  if (!drag_) return;
  const std::optional<int> target = dragTarget(drag_, int(library_.allMoments().size()));
  const MomentDrag drag = *drag_;
  // Cleared before the move, so a reload set off by moveRow() places the rows without the drag's
  // offsets.
  drag_.reset();
  lastTarget_.reset();
  // Offsets as drawn now become offsets from the new places, so every row springs home.
  if (target && *target != drag.from) {
    const int count = int(rows_.size());
    for (int i = 0; i < count; ++i) {
      // Worked out before moveRow(), while rows_ is still in the old order. If row 1 is dragged by
      // 80 towards place 3, it is drawn at 30 + 46 + 80 = 156; place 3 begins at 168, so its
      // offset becomes -12. Row 2, already shifted up to 76, stands at place 1 and gets 0.
      const double drawn = kHeader + i * kRowPitch + shown_[rows_[size_t(i)]];
      int place = i;
      if (i == drag.from) place = *target;
      else if (drag.from < i && i <= *target) place = i - 1;
      else if (*target <= i && i < drag.from) place = i + 1;
      shown_[rows_[size_t(i)]] = drawn - (kHeader + place * kRowPitch);
    }
    moveRow(drag.id, *target);
  }
  placeRows(true);
}

void MomentTable::moveRow(const QString& id, int to) {
  if (!library_.move(id, to)) return;
  library_.save();
  library_.onChange();
}

void MomentTable::askRemoval(const Moment& moment) {
  removing_ = moment;
  if (dialog_) dialog_->deleteLater();
  const bool fromStore = mc_.storeCreatorKnown(moment.id);
  dialog_ = new MomentRemoval(moment, fromStore, mc_, window());
  connect(dialog_, &QDialog::finished, this, [this] { removing_.reset(); });
  dialog_->open();
}

QSize MomentTable::sizeHint() const {
  const int body = rows_.empty() ? 1 + (empty_ ? empty_->sizeHint().height() : 60) : int(rows_.size()) * MomentRow::kPitch;
  return {560, kHeader + body};
}

void MomentTable::resizeEvent(QResizeEvent* event) {
  CardSurface::resizeEvent(event);
  placeRows(false);
}

void MomentTable::showEvent(QShowEvent* event) {
  CardSurface::showEvent(event);
  // No row's field starts with the keyboard focus.
  QTimer::singleShot(0, this, [this] {
    if (QWidget* w = QApplication::focusWidget(); w && isAncestorOf(w)) w->clearFocus();
  });
}

void MomentTable::paintEvent(QPaintEvent* event) {
  CardSurface::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  QFont font = gfx::uiFont(10.5, gfx::UiWeight::semibold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
  p.setFont(font);
  if (drag_ && drag_->from >= 0 && drag_->from < int(rows_.size())) {
    // The dragged row is lifted off the card: a soft shadow under it, showing through the rows around it.
    const QRectF lifted = QRectF(rows_[size_t(drag_->from)]->geometry());
    p.setPen(Qt::NoPen);
    // Four faint rectangles are stacked, the largest first, so the shade is darkest next to the
    // row. The outermost, i = 4, reaches 1 point above the row and 10 below it.
    for (int i = 4; i >= 1; --i) {
      p.setBrush(QColor::fromRgbF(0, 0, 0, a == Appearance::dark ? 0.1f : 0.04f));
      p.drawRoundedRect(lifted.translated(0, 2).adjusted(0, -i * 0.75, 0, i * 2.0), 4 + i, 4 + i);
    }
  }
  p.setPen(Palette::secondary(a));
  for (const TableColumn& c : tableColumns(width()))
    p.drawText(QRectF(c.x, 0, c.width, kHeader), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(columnTitle(c.title), Qt::ElideRight, c.width));
  if (rows_.empty()) p.fillRect(QRectF(0, kHeader, width(), 1), Palette::track.in(a, 0.8));
  if (empty_) {
    for (QLabel* l : empty_->findChildren<QLabel*>()) {
      QPalette pal = l->palette();
      const QColor want = l->objectName() == QLatin1String("secondary") ? Palette::secondary(a) : Palette::primary(a);
      // A new palette makes the label update, so it is set only when the colour differs, not at
      // every paint.
      if (pal.color(QPalette::WindowText) != want) {
        pal.setColor(QPalette::WindowText, want);
        l->setPalette(pal);
      }
    }
  }
}

bool MomentTable::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (help->pos().y() < kHeader)
      for (const TableColumn& c : tableColumns(width()))
        if (help->pos().x() >= c.x && help->pos().x() < c.x + c.width && c.help) {
          QToolTip::showText(help->globalPos(), columnHelp(c.title), this);
          return true;
        }
    // Also reached over a column without help, such as the first, so a tip left from the
    // neighbouring column goes away.
    QToolTip::hideText();
    return true;
  }
  return CardSurface::event(event);
}

}  // namespace pellavo
