/*
 * Shows the installed looks of one category as preview tiles, lets the user choose one for the
 * layer and sets its strength. Previews are made in rounds: the main thread takes a snapshot of
 * the layer, look ids and newest frame, a background queue renders it, and the main thread merges
 * the result and schedules the next round. Showing the widget starts the rounds and hiding it
 * stops them. Each start has its own cancel flag, shared with its jobs, so leftovers of an earlier
 * start end by themselves. Finished previews are cached by look id and survive a rebuild of the
 * grid.
 */
#include "studio/sceneeditor/inspector/layer/FilterPicker.h"

#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/gfx/Symbols.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "engine/frames/FrameStore.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// 192 by 108 is 16:9, the shape of the picture area in PictureTile.
constexpr int kThumbW = 192;
constexpr int kThumbH = 108;

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& thumbQueue() {
  static SerialQueue* queue = new SerialQueue("filter-thumbs");  // lives as long as the process
  return *queue;
}

// A category chip: title with a dot when it holds the layer's look.
class CategoryChip : public PressButton {
 public:
  CategoryChip(const QString& title, QWidget* parent = nullptr) : PressButton(0.95, parent) {
    setText(title);
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  void set(bool selected, bool marked) {
    selected_ = selected;
    marked_ = marked;
    // Mirrored as dynamic properties, which can be read without this class, private to the file.
    // Painting uses the fields.
    setProperty("marked", marked);
    setProperty("selected", selected);
    update();
  }
  QSize sizeHint() const override { return {60, 24}; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, (selected_ ? 0.11 : 0.04) / 0.85));
    p.drawRoundedRect(box, 6, 6);
    const QFont font = gfx::uiFont(11, selected_ ? gfx::UiWeight::semibold : gfx::UiWeight::medium);
    const QFontMetricsF m(font);
    // Reserves room for the dot before centring text and dot together. In a box 60 wide starting
    // at 0, a marked title 70 wide is cut to 44; with 8 for gap and dot the total is 52, so the
    // text starts at 4 and the dot at 52.
    const double textW = std::min(m.horizontalAdvance(text()), box.width() - (marked_ ? 16 : 8));
    const double total = textW + (marked_ ? 8 : 0);
    const double left = box.center().x() - total / 2;
    p.setFont(font);
    p.setPen(selected_ ? Palette::primary(a) : Palette::secondary(a));
    // The extra unit keeps a title that just fits from being elided through rounding.
    p.drawText(QRectF(left, box.top(), textW + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m.elidedText(text(), Qt::ElideRight, textW + 1));
    if (marked_) {
      p.setBrush(Palette::ink.in(a));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(left + textW + 4, box.center().y() - 2, 4, 4));
    }
  }

 private:
  bool selected_ = false;
  bool marked_ = false;
};

QImage renderedThumb(const Picture& source) {
  const RectF e = source.extent();
  const double w = e.width();
  const double h = e.height();
  // Written as negated comparisons so that NaN sizes are rejected along with those of 1 or less,
  // before the divisions below.
  if (!(w > 1) || !(h > 1)) return {};
  // The larger factor fills the thumbnail and crops the excess. A 1000 by 1000 picture gets
  // max(0.192, 0.108) = 0.192 and becomes 192 by 192, losing 42 at the top and at the bottom.
  const double s = std::max(kThumbW / w, kThumbH / h);
  // The order matters: the picture's centre moves to the origin, is scaled there, then moves to
  // the thumbnail's middle. This also handles extents that do not start at 0.
  const AffineTransform t = AffineTransform::translation(-(e.minX() + w / 2), -(e.minY() + h / 2))
                                .then(AffineTransform::scale(s, s))
                                .then(AffineTransform::translation(kThumbW / 2.0, kThumbH / 2.0));
  // Created on first use and shared by all thumbnails, as building one per picture would be
  // repeated work.
  static const PictureRenderer renderer(WorkingSpace::srgb, 1);
  return renderer.renderImage(source.transformed(t).cropped(RectF(0, 0, kThumbW, kThumbH)),
                              RectF(0, 0, kThumbW, kThumbH));
}

}  // namespace

// ---- PictureTile

PictureTile::PictureTile(const QString& title, const QString& help, QWidget* parent) : PressButton(0.95, parent) {
  setText(title);
  setToolTip(help);
  setAccessibleName(title);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Makes layouts ask heightForWidth(), since the tile's height follows from its column's width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
}

void PictureTile::setSelected(bool selected) {
  // The refresh callback calls this for each tile, so an unchanged state should not cause a
  // repaint.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void PictureTile::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

// A symbol takes precedence: paintLabel() draws the picture only while the symbol is empty.
void PictureTile::setSymbol(const QString& symbol, const QColor& tint) {
  symbol_ = symbol;
  tint_ = tint;
  update();
}

int PictureTile::heightForWidth(int width) const {
  return int(std::ceil(width * 9.0 / 16 + 5 + QFontMetricsF(gfx::uiFont(10.5)).height()));
}

QSize PictureTile::sizeHint() const { return {70, heightForWidth(70)}; }

void PictureTile::resizeEvent(QResizeEvent* event) {
  PressButton::resizeEvent(event);
  // The picture keeps 16:9 at any column width, with room for the title.
  const int wanted = heightForWidth(width());
  // Changing the minimum height triggers another layout pass. The comparison ends that cycle once
  // the width has settled.
  if (minimumHeight() != wanted) setMinimumHeight(wanted);
}

void PictureTile::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const double picH = box.width() * 9 / 16;
  const QRectF pic(box.left() + 1, box.top() + 2, box.width() - 2, picH - 3);
  QPainterPath clip;
  clip.addRoundedRect(pic, 7, 7);
  // The shadow is painted before the clip is set and 2 lower than the picture, which then covers
  // all but its lower edge.
  if (selected_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 64));
    p.drawRoundedRect(pic.translated(0, 2), 7, 7);
  }
  p.save();
  // The clip rounds the picture's corners. It must be undone by restore() before the title is
  // drawn, because the title lies outside it.
  p.setClipPath(clip);
  if (!symbol_.isEmpty()) {
    const QColor tint = tint_.isValid() ? tint_ : Palette::secondary(a);
    QLinearGradient base(pic.topLeft(), pic.bottomLeft());
    base.setColorAt(0, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    base.setColorAt(1, QColor::fromRgbF(0.05f, 0.05f, 0.05f));
    p.fillRect(pic, base);
    QRadialGradient glow(pic.center(), 34);
    glow.setColorAt(0, withOpacity(tint, selected_ || hovered() ? 0.34 : 0.2));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(pic, glow);
    const double side = 19;
    gfx::drawSymbol(p, QRectF(pic.center().x() - side / 2, pic.center().y() - side / 2, side, side), symbol_, tint,
                    gfx::UiWeight::semibold);
  } else {
    // This fill is what shows until the first preview arrives.
    p.fillRect(pic, Palette::primary(a, 0.06 / 0.85));
    if (!picture_.isNull()) p.drawImage(pic, picture_);
  }
  p.restore();
  p.setBrush(Qt::NoBrush);
  if (selected_) p.setPen(QPen(Palette::ink.in(a), 2));
  else p.setPen(QPen(Palette::primary(a, (hovered() ? 0.22 : 0.08) / 0.85), 1));
  // The inset is half the pen's width, 1 for the selected outline and 0.5 for the normal one, so
  // the stroke stays inside the picture area. The radius shrinks by the same amount to stay
  // concentric.
  const double inset = selected_ ? 1 : 0.5;
  p.drawRoundedRect(pic.adjusted(inset, inset, -inset, -inset), 7 - inset, 7 - inset);
  const QFont font = gfx::uiFont(10.5, selected_ ? gfx::UiWeight::semibold : gfx::UiWeight::medium);
  const QFontMetricsF m(font);
  p.setFont(font);
  p.setPen(selected_ ? Palette::primary(a) : Palette::secondary(a));
  // The gap of 5 must match the one in heightForWidth(), or the title would run out of the tile.
  const QRectF text(box.left(), box.top() + picH + 5, box.width(), m.height());
  p.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, m.elidedText(this->text(), Qt::ElideRight, text.width()));
}

// ---- FilterPicker

FilterPicker::FilterPicker(ValueBinding<Layer> layer, const EditorServices& services, const FrameStore& frames,
                           QWidget* parent)
    : LayerSectionView(std::move(layer), parent), frames_(frames), lookSource_(services.looks), looks_(*lookSource_) {
  setObjectName(QStringLiteral("filterPicker"));
  // Installed or removed looks change the grid.
  kits_ = services.watchKits(this, [this] {
    // Deferred to the event loop, so the grid is not rebuilt in the middle of the notification.
    // With this as context, the call is dropped if the picker is destroyed first.
    QTimer::singleShot(0, this, [this] {
      refresh();
      // Needed explicitly: taskKey() contains no look ids, so the refresh callback would not
      // notice a changed set of looks.
      restartThumbnails();
    });
  });
  refresh();
}

// Jobs may still be waiting on the queue, which outlives the picker. Raising the flag lets them
// return early.
FilterPicker::~FilterPicker() { stopThumbnails(); }

const std::vector<FilterPicker::Category>& FilterPicker::categories() {
  // The chips are created in this order, and the refresh callback pairs chip and category by
  // index.
  static const std::vector<Category> all{Category::cinema, Category::stock, Category::social, Category::retro};
  return all;
}

QString FilterPicker::categoryTitle(Category category) {
  switch (category) {
    case Category::cinema: return localized("Sinema");
    case Category::stock: return localized("Film");
    case Category::social: return localized("Sosyal");
    case Category::retro: return localized("Retro");
  }
  return {};
}

// A tab the user picked comes first, then the category of the layer's look, then cinema. The
// picked tab still wins when the layer's look belongs to another group.
FilterPicker::Category FilterPicker::category() const {
  if (picked_) return *picked_;
  const Layer l = layer().get();
  if (l.look)
    if (const auto look = looks_.find(l.look->id)) return look->category;
  return Category::cinema;
}

// The tiles, the shape key and the preview jobs all take their looks from here, so they agree on
// the set and its order.
std::vector<EditorLook> FilterPicker::kitLooks() const {
  std::vector<EditorLook> out;
  const Category shown = category();
  for (EditorLook& look : looks_.looks())
    if (look.category == shown) out.push_back(std::move(look));
  return out;
}

// The stored reference is matched through referenceSelects(), which is also given its legacy
// title, instead of by comparing ids directly.
bool FilterPicker::isSelected(const QString& lookID) const {
  const Layer l = layer().get();
  if (!l.look) return false;
  return referenceSelects(l.look->id, lookID, looks_.legacyTitle(l.look->id));
}

// Switching looks keeps the strength: a layer at 0.4 stays at 0.4. Without a previous look it
// starts at 1.0.
void FilterPicker::chooseLook(const EditorLook& look) {
  edit([&](Layer& l) { l.look = LookSettings{look.id, l.look ? l.look->amount : 1.0}; });
}

// The strength goes with the look, so the next choice starts again at 1.0.
void FilterPicker::clearLook() {
  edit([](Layer& l) { l.look.reset(); });
}

void FilterPicker::pickCategory(Category category) {
  // Set first, because the refresh and the new round both read it through category().
  picked_ = category;
  refresh();
  restartThumbnails();
}

double FilterPicker::amount() const {
  const Layer l = layer().get();
  return l.look ? l.look->amount : 1.0;
}

void FilterPicker::setAmount(double amount) {
  // Avoids an edit that would change nothing. The check inside is still needed, since it guards
  // the layer that edit() passes in.
  if (!layer().get().look) return;
  edit([&](Layer& l) {
    if (l.look) l.look->amount = amount;
  });
}

// Identifies what the previews depend on: source id or image path, plus category, such as
// "s:cam1cinema". Other kinds yield the category alone. The names are indexed by the enum's value,
// so their order must follow the enumerators.
QString FilterPicker::taskKey() const {
  const Layer l = layer().get();
  QString key;
  if (const auto* s = l.kind.as<LayerKind::Source>()) key = QStringLiteral("s:") + s->id;
  else if (const auto* i = l.kind.as<LayerKind::Image>()) key = QStringLiteral("i:") + i->path;
  static const char* raw[] = {"cinema", "stock", "social", "retro"};
  return key + QString::fromLatin1(raw[int(category())]);
}

// Covers what build() lays out: category, look ids, whether the slider is there and whether any
// looks exist, as in "0|a,b|1|0". The amount is left out on purpose, because a drag that changed
// the key would alter the shape under the slider in use.
QString FilterPicker::shapeKey(const Layer& layer) const {
  QStringList ids;
  for (const EditorLook& look : kitLooks()) ids << look.id;
  const bool slider = layer.look && looks_.find(layer.look->id);
  return QStringLiteral("%1|%2|%3|%4")
      .arg(int(category()))
      .arg(ids.join(QLatin1Char(',')))
      .arg(slider)
      .arg(looks_.looks().empty());
}

void FilterPicker::build(QVBoxLayout* column, const Layer& layer) {
  // The entries point at widgets of the previous build and would be stale once new tiles are
  // added.
  tiles_.clear();
  tileIDs_.clear();
  chips_.clear();
  intensity_ = nullptr;
  auto* body = new QWidget;
  auto* inner = plainColumn(body, 10);
  // With no filter installed there is nothing to group: the groups' tabs wait for the first one.
  if (!looks_.looks().empty()) {
    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(4);
    for (Category c : categories()) {
      auto* chip = new CategoryChip(categoryTitle(c));
      connect(chip, &QAbstractButton::clicked, this, [this, c] { pickCategory(c); });
      chips_.push_back(chip);
      chipRow->addWidget(chip, 1);
    }
    inner->addLayout(chipRow);
  }
  std::vector<QWidget*> grid;
  auto* none = new PictureTile(localized("Yok"), localized("Filtresiz, özgün görüntü"));
  connect(none, &QAbstractButton::clicked, this, [this] { clearLook(); });
  tiles_.push_back(none);
  // Index 0 is the unfiltered tile, and tiles_ and tileIDs_ must grow in step. Its empty id is
  // also the key under which makeThumbnails() stores the plain picture.
  tileIDs_.push_back(QString());
  grid.push_back(none);
  const std::vector<EditorLook> looks = kitLooks();
  for (const EditorLook& look : looks) {
    auto* tile = new PictureTile(look.title, look.note);
    // The connection needs its own copy, since the local vector is gone when the click comes.
    const EditorLook chosen = look;
    connect(tile, &QAbstractButton::clicked, this, [this, chosen] { chooseLook(chosen); });
    tiles_.push_back(tile);
    tileIDs_.push_back(look.id);
    grid.push_back(tile);
  }
  inner->addWidget(tileGrid(grid, 3, 7, 9));
  empty_.clear();
  if (looks_.looks().empty())
    empty_ = localized("Filtreler mağazada: Mağaza › Görünümler'den eklediklerin burada görünür.");
  else if (looks.empty())
    empty_ = localized("Bu grupta eklenmiş filtre yok.");
  if (!empty_.isEmpty()) inner->addWidget(noteLabel(empty_, 10.5));
  if (layer.look)
    if (const auto look = looks_.find(layer.look->id)) {
      // The range stops at 0.1, so the slider cannot switch a look off entirely; the first tile
      // does that. A look that is not installed gets no slider, in line with the shape key.
      intensity_ = inkSlider(localized("Yoğunluk"), 0.1, 1.0);
      connect(intensity_, &StudioSlider::valueEdited, this, [this](double v) { setAmount(v); });
      inner->addWidget(intensity_);
      inner->addWidget(noteLabel(look->note, 10.5));
    }
  column->addWidget(new PanelSection(localized("Filtre"), body));
  onRefresh([this](const Layer& l) {
    const std::optional<EditorLook> current = l.look ? looks_.find(l.look->id) : std::nullopt;
    const Category shown = category();
    for (size_t i = 0; i < chips_.size(); ++i)
      static_cast<CategoryChip*>(chips_[i])->set(categories()[i] == shown, current && current->category == categories()[i]);
    for (size_t i = 0; i < tiles_.size(); ++i) {
      // The first tile is selected by the absence of a look, not by its id.
      tiles_[i]->setSelected(i == 0 ? !l.look : isSelected(tileIDs_[i]));
      // Uses cached previews, so new tiles need not wait for the next round.
      if (auto it = thumbs_.constFind(tileIDs_[i]); it != thumbs_.constEnd()) tiles_[i]->setPicture(*it);
    }
    if (intensity_) {
      const double a = l.look ? l.look->amount : 1.0;
      intensity_->setValue(a);
      intensity_->setValueText(localized("%%%.0f", a * 100));
    }
    // Catches a new source, image path or category. A hidden picker is skipped because showEvent()
    // will start it anyway.
    if (isVisible() && runningKey_ != taskKey()) restartThumbnails();
  });
}

// Runs on the background queue, so it is given values and touches no picker state. An empty result
// means there is nothing new this round, and the tiles keep their pictures.
std::optional<QHash<QString, QImage>> FilterPicker::makeThumbnails(const LayerKind& kind, const QStringList& ids,
                                                                   const std::shared_ptr<EditorLooks>& looks,
                                                                   const std::optional<FrameStore::Frame>& frame) {
  Picture source;
  if (const auto* image = kind.as<LayerKind::Image>()) {
    // Previews are read only from local files: an empty path, a web address or a path with a "{{"
    // placeholder is passed over.
    if (image->path.isEmpty() || image->path.startsWith(QLatin1String("http")) ||
        image->path.contains(QLatin1String("{{")))
      return std::nullopt;
    QImageReader reader(image->path);
    // Applies the orientation stored in the image file, so rotated photos appear upright.
    reader.setAutoTransform(true);
    const QImage read = reader.read();
    if (read.isNull()) return std::nullopt;
    source = Picture::fromImage(read);
  } else if (kind.as<LayerKind::Source>()) {
    // A frame 1.5 or more behind the media clock is too old to use. When a source stops, its last
    // previews therefore remain.
    if (!frame || !frame->buffer || MediaClock::now() - frame->time >= 1.5) return std::nullopt;
    source = Picture::fromBuffer(frame->buffer);
  } else {
    return std::nullopt;
  }
  // Looks are applied to this reduced picture, so their cost does not grow with the source's
  // resolution.
  const QImage plain = renderedThumb(source);
  if (plain.isNull()) return std::nullopt;
  QHash<QString, QImage> out;
  out.insert(QString(), plain);
  for (const QString& id : ids) {
    std::optional<QImage> filtered = looks ? looks->apply(plain, id) : std::nullopt;
    // A look that fails shows the plain picture, so each requested id gets an entry.
    out.insert(id, filtered && !filtered->isNull() ? *filtered : plain);
  }
  return out;
}

// Entries are replaced but not removed, so returning to an earlier category shows its previous
// pictures at once.
void FilterPicker::mergeThumbnails(const QHash<QString, QImage>& round) {
  for (auto it = round.constBegin(); it != round.constEnd(); ++it) thumbs_.insert(it.key(), it.value());
  for (size_t i = 0; i < tiles_.size(); ++i)
    if (auto it = thumbs_.constFind(tileIDs_[i]); it != thumbs_.constEnd()) tiles_[i]->setPicture(*it);
}

void FilterPicker::showEvent(QShowEvent* event) {
  LayerSectionView::showEvent(event);
  restartThumbnails();
}

void FilterPicker::hideEvent(QHideEvent* event) {
  LayerSectionView::hideEvent(event);
  stopThumbnails();
}

void FilterPicker::stopThumbnails() {
  // Running jobs hold the same flag, so it must be raised before this reference to it is released.
  if (cancelled_) cancelled_->store(true);
  cancelled_.reset();
  running_ = false;
  runningKey_.clear();
}

void FilterPicker::restartThumbnails() {
  stopThumbnails();
  running_ = true;
  runningKey_ = taskKey();
  // A new flag is made instead of lowering the old one; otherwise a pending round of the previous
  // run would revive and two chains would run side by side.
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  round(cancelled_);
}

// Must be called on the main thread, because it reads the layer, the looks and the picker's
// members. The job below works on copies of what is gathered here.
void FilterPicker::round(std::shared_ptr<std::atomic<bool>> cancelled) {
  if (cancelled->load()) return;
  const LayerKind kind = layer().get().kind;
  QStringList ids;
  for (const EditorLook& look : kitLooks()) ids << look.id;
  // Shared ownership keeps the looks alive for the job even if the picker is destroyed meanwhile.
  const std::shared_ptr<EditorLooks> looks = lookSource_;
  std::optional<FrameStore::Frame> frame;
  if (const auto* s = kind.as<LayerKind::Source>()) frame = frames_.latest(s->id);
  QPointer<FilterPicker> self(this);
  thumbQueue().async([self, cancelled, kind, ids, looks, frame = std::move(frame)] {
    // The job may have waited behind others on the serial queue, so it checks again before doing
    // costly work.
    if (cancelled->load()) return;
    std::optional<QHash<QString, QImage>> result = makeThumbnails(kind, ids, looks, frame);
    onMain([self, cancelled, result = std::move(result)] {
      // The guarded pointer is tested only here, back on the main thread where widgets are
      // destroyed.
      if (!self || cancelled->load()) return;
      if (result) self->mergeThumbnails(*result);
      // Scheduled even without a result, so a source that has no frame yet is tried again. As the
      // 800 ms start after delivery, rounds of one run cannot overlap, and slow rendering only
      // lengthens the interval.
      QTimer::singleShot(800, self, [self, cancelled] {
        if (self) self->round(cancelled);
      });
    });
  });
}

}  // namespace pellavo
