/*
 * Runs a three-page background picker whose value lives in the binding, not in the widgets. A user
 * action changes the bound Background or one of two flags, then calls refresh(), which reads
 * everything back and updates the tab bar, pages, swatches and picture. The flags hold what the
 * value can't say: choosingImage_ keeps the picture page open while no picture is stored, and
 * custom_ keeps the custom colour panel open. Picked and dropped files meet in importImage(). A
 * flag has to be set before the refresh that should show it.
 */
#include "kits/background/editor/BackgroundEditor.h"

#include "kits/background/editor/MotionBackgroundEditor.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedTabs.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TintLabel.h"
#include "engine/model/LayerPresentation.h"
#include "support/Localized.h"

#include <QConicalGradient>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Accepts dropped files for the picture tab.
class PictureDropTarget : public QWidget {
 public:
  // The import callback must be set, since dropEvent() calls it without a check. It takes the
  // path, or none when the drop held no local file, and returns whether the file was taken.
  PictureDropTarget(std::function<bool(const std::optional<QString>&)> import, QWidget* parent = nullptr)
      : QWidget(parent), import_(std::move(import)) {
    setAcceptDrops(true);
  }

 protected:
  // URLs are enough to let a drag in; whether the file is a picture is decided at the drop.
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    if (import_(BackgroundEditor::droppedFile(event->mimeData())))
      event->acceptProposedAction();
    else
      event->ignore();
  }
  std::function<bool(const std::optional<QString>&)> import_;
};

// The dashed zone that asks for a picture.
class PictureDropZone : public PictureDropTarget {
 public:
  PictureDropZone(std::function<bool(const std::optional<QString>&)> import, std::function<void()> choose)
      : PictureDropTarget(std::move(import)), choose_(std::move(choose)) {
    setObjectName(QStringLiteral("pictureDropZone"));
    setFixedHeight(112);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on release inside the zone, so dragging off before letting go cancels the click.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && choose_) choose_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // The half-pixel inset puts the one-pixel outline on whole pixels instead of smearing it over
    // two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Palette::primary(a, 0.03 / 0.85));
    QPen dashed(Palette::primary(a, 0.22 / 0.85), 1);
    // Dash lengths count in pen widths; with this pen of width 1 they are 5 on and 4 off.
    dashed.setDashPattern({5, 4});
    p.setPen(dashed);
    p.drawRoundedRect(box, 10, 10);
    const QColor ink = Palette::primary(a, 0.8 / 0.85);
    const QFont label = gfx::uiFont(12, gfx::UiWeight::medium), formats = gfx::uiFont(10.5);
    const double symbol = 22, labelH = QFontMetricsF(label).height(), formatsH = QFontMetricsF(formats).height();
    // Centres the symbol and both text lines as one block. With text heights of 15 and 13, the
    // block is 22 + 6 + 15 + 6 + 13 = 62, so in the zone's 112 it starts at 25.
    double y = (height() - (symbol + 6 + labelH + 6 + formatsH)) / 2;
    gfx::drawSymbol(p, QRectF((width() - symbol) / 2, y, symbol, symbol), QStringLiteral("photo.badge.plus"), ink);
    y += symbol + 6;
    p.setFont(label);
    p.setPen(ink);
    p.drawText(QRectF(0, y, width(), labelH), Qt::AlignCenter, localized("Görsel seç ya da buraya sürükle"));
    y += labelH + 6;
    p.setFont(formats);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(0, y, width(), formatsH), Qt::AlignCenter, QStringLiteral("JPG, PNG, HEIC"));
  }

 private:
  std::function<void()> choose_;
};

}  // namespace

// The chosen picture, filling a 16:9 frame.
class PictureFrame : public PictureDropTarget {
 public:
  using PictureDropTarget::PictureDropTarget;
  // refresh() calls this on each pass while a picture is stored, so an unchanged path returns
  // before the costly decode. A failed read leaves a null image, which loaded() reports and
  // refresh() answers with the drop zone.
  void setPicture(const QString& path) {
    if (path == path_) return;
    path_ = path;
    QImageReader reader(path);
    // Applies the orientation stored in the file, so photos taken sideways appear upright.
    reader.setAutoTransform(true);
    image_ = reader.read();
    updateGeometry();
    update();
  }
  bool loaded() const { return !image_.isNull(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return w * 9 / 16; }
  QSize sizeHint() const override { return {256, 144}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The height comes from the width and not from the widget, so the frame stays 16:9 even if the
    // layout gives another height.
    const QRectF frame(0, 0, width(), width() * 9.0 / 16.0);
    QPainterPath clip;
    clip.addRoundedRect(frame, 8, 8);
    p.save();
    p.setClipPath(clip);
    if (!image_.isNull()) {
      // Scales until both sides cover the frame, and the clip cuts the rest. A 1000 x 1000 picture
      // in a 320 x 180 frame becomes 320 x 320 and loses 70 at the top and at the bottom.
      const QSizeF filled = QSizeF(image_.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(frame.center().x() - filled.width() / 2, frame.center().y() - filled.height() / 2,
                         filled.width(), filled.height()),
                  image_);
    }
    // Drops the clip before the outline is drawn, so the rounded edge isn't cut by it.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Palette::primary(appearanceOf(this), 0.10 / 0.85), 1));
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  QString path_;
  QImage image_;
};

std::optional<QString> BackgroundEditor::droppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return std::nullopt;
  // Later URLs are not looked at: a remote first one gives none even if a local file follows.
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

// The titles double as keys, because the tab bar hands back text and pickTitle() compares it with
// these. They must differ from each other in each language.
QString BackgroundEditor::title(Tab tab) {
  switch (tab) {
    case Tab::color: return localized("Renk");
    case Tab::motion: return localized("Hareketli");
    case Tab::customImage: return localized("Görsel");
  }
  return {};
}

// Null items are replaced by the empty default, so the other methods can use items_ without a
// check. refresh() comes last because it touches widgets from all three pages.
BackgroundEditor::BackgroundEditor(ValueBinding<Background> bg, std::shared_ptr<BackgroundItems> items, Switcher* sw,
                                   QWidget* parent)
    : QWidget(parent), bg_(std::move(bg)), items_(items ? std::move(items) : std::make_shared<BackgroundItems>()),
      sw_(sw) {
  setObjectName(QStringLiteral("backgroundEditor"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  tabs_ = new SegmentedTabs({title(Tab::color), title(Tab::motion), title(Tab::customImage)}, QString(),
                            [this](const QString& picked) { pickTitle(picked); });
  column->addWidget(tabs_);
  stack_ = new QStackedWidget;
  // Pages go in the order of the Tab values, because refresh() casts a Tab straight to a page
  // index.
  stack_->addWidget(buildColorTab());
  motion_ = new MotionBackgroundEditor(bg_, items_, sw_);
  stack_->addWidget(motion_);
  stack_->addWidget(buildImageTab());
  column->addWidget(stack_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PanelSection(localized("Arka Plan"), content));
  refresh();
}

QWidget* BackgroundEditor::buildColorTab() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  const auto& presets = BackgroundPreset::all();
  for (size_t i = 0; i < presets.size(); ++i) {
    const BackgroundPreset& preset = presets[i];
    // The fill keeps its own copy of the preset, while the action keeps a reference. That
    // reference stays valid because all() returns a static list.
    auto* swatch = new Swatch([preset](const QRectF& r) { return preset.brush(r); }, std::nullopt, false,
                              [this, &preset] { applyPreset(preset); });
    swatch->setToolTip(preset.name);
    swatch->setObjectName(preset.name);
    // Five to a row: index 7 lands in row 1, column 2, both counted from 0.
    grid->addWidget(swatch, int(i) / 5, int(i) % 5);
    // Kept in preset order, as refresh() pairs swatches_[i] with presets[i].
    swatches_.push_back(swatch);
  }
  customSwatch_ = new Swatch(
      [](const QRectF& r) {
        QConicalGradient wheel(r.center(), 0);
        const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, QColor(128, 0, 255), Qt::red};
        // Six stops at 0, 0.2 and so on up to 1. Red stands at both ends, so the wheel closes
        // without a seam.
        for (int i = 0; i < 6; ++i) wheel.setColorAt(i / 5.0, stops[i]);
        return QBrush(wheel);
      },
      std::nullopt, false, [this] { setCustom(!custom_); });
  customSwatch_->setToolTip(localized("Özel renk"));
  customSwatch_->setObjectName(QStringLiteral("customSwatch"));
  // Takes the cell after the last preset; with nine presets that is row 1, column 4.
  grid->addWidget(customSwatch_, int(presets.size()) / 5, int(presets.size()) % 5);
  for (int c = 0; c < 5; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);
  // The panel gets a binding whose setter also refreshes this editor, so a change made there moves
  // the swatch marks and the panel's own controls at once.
  customPanel_ = new CustomBackground({bg_.get, [this](const Background& b) {
                                         bg_.set(b);
                                         refresh();
                                       }},
                                      sw_);
  customPanel_->setContentsMargins(0, 4, 0, 0);
  column->addWidget(customPanel_);
  column->addStretch(1);
  return page;
}

QWidget* BackgroundEditor::buildImageTab() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const auto import = [this](const std::optional<QString>& path) { return importImage(path); };
  picturePane_ = new QWidget;
  auto* pane = new QVBoxLayout(picturePane_);
  pane->setContentsMargins(0, 0, 0, 0);
  pane->setSpacing(8);
  // The shown picture takes drops through the same import as the drop zone, so a new file can be
  // dropped right onto the old one.
  picture_ = new PictureFrame(import);
  picture_->setObjectName(QStringLiteral("backgroundPicture"));
  pane->addWidget(picture_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* change = new QPushButton(localized("Değiştir…"));
  auto* remove = new QPushButton(localized("Kaldır"));
  remove->setObjectName(QStringLiteral("removePicture"));
  for (QPushButton* b : {change, remove}) {
    b->setFont(gfx::uiFont(11));
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  connect(change, &QPushButton::clicked, this, [this] { chooseImage(); });
  connect(remove, &QPushButton::clicked, this, [this] { removeImage(); });
  pane->addLayout(buttons);
  auto* fillNote = new TintLabel(localized("Görsel ekranı doldurur; taşan kısmı kırpılır."), 11, TintLabel::secondary());
  fillNote->setWordWrap(true);
  pane->addWidget(fillNote);
  column->addWidget(picturePane_);
  dropZone_ = new PictureDropZone(import, [this] { chooseImage(); });
  column->addWidget(dropZone_);
  column->addStretch(1);
  return page;
}

// Writes through the binding, then updates the widgets. It leaves choosingImage_ and custom_
// alone, so callers that need them cleared do it first.
void BackgroundEditor::edit(const std::function<void(Background&)>& change) {
  bg_.edit(change);
  refresh();
}

BackgroundEditor::Tab BackgroundEditor::currentTab() const {
  // The flag outranks the kind: after a click on the picture tab without a stored picture, the
  // kind may still be gradient while the picture page shows.
  if (choosingImage_) return Tab::customImage;
  switch (bg_.get().kind) {
    case Background::Kind::color:
    case Background::Kind::gradient: return Tab::color;
    case Background::Kind::image: return Tab::customImage;
    case Background::Kind::animated:
    case Background::Kind::shader: return Tab::motion;
  }
  return Tab::color;
}

void BackgroundEditor::pickTitle(const QString& picked) {
  for (Tab tab : {Tab::color, Tab::motion, Tab::customImage})
    if (title(tab) == picked) return selectTab(tab);
  selectTab(Tab::color);
}

void BackgroundEditor::selectTab(Tab tab) {
  // Each pick starts with the flag down; the picture case raises it again when there is no path.
  choosingImage_ = false;
  Background b = bg_.get();
  const Background before = b;
  switch (tab) {
    case Tab::color:
      // A plain colour or gradient stays as it is. Coming from a picture or motion, the gradient
      // is built from the colours still stored in the background.
      if (b.kind != Background::Kind::color && b.kind != Background::Kind::gradient) b.kind = Background::Kind::gradient;
      break;
    case Tab::motion:
      // A shader already belongs to this tab, so it must not be turned into the animated kind
      // below.
      if (b.kind == Background::Kind::shader) break;
      // An item that still resolves is kept. Otherwise the library's first one is applied, and
      // with an empty library just the kind changes.
      if (!items_->resolve(b)) {
        const auto library = items_->items();
        if (!library.empty()) applyBackgroundItem(*library.front(), b, *items_);
      }
      b.kind = Background::Kind::animated;
      break;
    case Tab::customImage:
      // A stored path brings the earlier picture back. Without one the background is left
      // unchanged and the page merely opens.
      if (b.imagePath)
        b.kind = Background::Kind::image;
      else
        choosingImage_ = true;
      break;
  }
  // Picking the tab already in force leaves the value equal, so no write goes out.
  if (!(b == before)) bg_.set(b);
  refresh(true);
}

// The angle is not compared, so a preset stays marked when it alone differs. For a plain colour
// color2 is skipped too, since it isn't drawn.
bool BackgroundEditor::presetSelected(const BackgroundPreset& preset) const {
  if (custom_) return false;
  const Background b = bg_.get();
  if (b.kind != preset.bg.kind || !(b.color == preset.bg.color)) return false;
  return b.kind == Background::Kind::color || b.color2 == preset.bg.color2;
}

void BackgroundEditor::applyPreset(const BackgroundPreset& preset) {
  // Cleared before edit(), whose refresh would otherwise find custom_ set and mark no preset.
  custom_ = false;
  // Copies four fields and leaves the rest, so a stored picture path survives and its tab can
  // bring it back.
  edit([&](Background& b) {
    b.kind = preset.bg.kind;
    b.color = preset.bg.color;
    b.color2 = preset.bg.color2;
    b.angle = preset.bg.angle;
  });
}

// Opens or closes the panel without writing to the background.
void BackgroundEditor::setCustom(bool custom) {
  custom_ = custom;
  refresh();
}

void BackgroundEditor::chooseImage() {
  QFileDialog dialog(window(), localized("Özel Görsel"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setLabelText(QFileDialog::Accept, localized("Seç"));
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) dialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList patterns;
  // Builds the filter from the formats this Qt can read; "png" becomes "*.png".
  for (const QByteArray& suffix : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
  dialog.setNameFilter(localized("Görseller") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QStringLiteral(")"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  importImage(dialog.selectedFiles().first());
}

bool BackgroundEditor::importImage(const std::optional<QString>& path) {
  if (!path || path->isEmpty()) return false;
  // Judges by file name alone. A suffix the database doesn't know gives the default type, which is
  // refused.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(*path, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return false;
  bool image = type.name().startsWith(QLatin1String("image/"));
  // Also takes types not named image/ themselves that descend from one that is.
  for (const QString& parent : type.allAncestors())
    if (parent.startsWith(QLatin1String("image/"))) image = true;
  if (!image) return false;
  // The background stores the path this import returns, not the one the user picked. If it fails,
  // nothing has been written yet.
  const Result<QString> copy = importMediaFile(*path);
  if (!copy.ok()) return false;
  // Must precede edit(): its refresh shows the picture only while this flag is down.
  choosingImage_ = false;
  edit([&](Background& b) {
    b.imagePath = copy.value();
    b.kind = Background::Kind::image;
  });
  return true;
}

// With the kind back at gradient, the refresh leaves the picture page for the colour tab.
void BackgroundEditor::removeImage() {
  edit([](Background& b) {
    b.imagePath.reset();
    b.kind = Background::Kind::gradient;
  });
}

// Asks for the pane's own hidden flag; isVisible() would also be false while another tab or no
// window is shown.
bool BackgroundEditor::showsPicture() const { return !picturePane_->isHidden(); }

void BackgroundEditor::refresh(bool animated) {
  const Background b = bg_.get();
  const Tab tab = currentTab();
  tabs_->setSelected(title(tab), animated);
  // Compared before the index is set, since afterwards the two would be equal.
  const bool switched = stack_->currentIndex() != int(tab);
  stack_->setCurrentIndex(int(tab));
  // A fade cut short leaves its effect behind; no page keeps one it is not fading with.
  for (int i = 0; i < stack_->count(); ++i)
    if (i != int(tab) || (switched && !animated)) stack_->widget(i)->setGraphicsEffect(nullptr);
  if (switched && animated) {
    QWidget* page = stack_->currentWidget();
    auto* fade = new QGraphicsOpacityEffect(page);
    // Starts at 0 before it is attached, so the page doesn't flash at full strength ahead of the
    // first step.
    fade->setOpacity(0);
    page->setGraphicsEffect(fade);
    // Each step looks the effect up again instead of holding the pointer, because another refresh
    // may have removed it mid-fade; the step then does nothing.
    animate(page, "tabFade", 0.0, 1.0, StudioMotion::quick, [page](const QVariant& v) {
      const double opacity = v.toDouble();
      // The finished page drops its effect and paints directly again.
      if (opacity >= 1) {
        page->setGraphicsEffect(nullptr);
      } else if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect())) {
        effect->setOpacity(opacity);
      }
    });
  }
  // Only the shown tab sets the editor's height.
  for (int i = 0; i < stack_->count(); ++i)
    stack_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == int(tab) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  stack_->updateGeometry();
  const auto& presets = BackgroundPreset::all();
  for (size_t i = 0; i < presets.size(); ++i) swatches_[i]->setSelected(presetSelected(presets[i]));
  customSwatch_->setSelected(custom_);
  customPanel_->setVisible(custom_);
  customPanel_->refresh();
  motion_->refresh();
  // Stays false without a path, while choosing, or when the file can't be read. Exactly one of
  // pane and drop zone is then made visible.
  bool shown = false;
  if (b.imagePath && !choosingImage_) {
    picture_->setPicture(*b.imagePath);
    shown = picture_->loaded();
  }
  picturePane_->setVisible(shown);
  dropZone_->setVisible(!shown);
  // Runs after the visibility changes above, so the page is measured with what it now shows.
  stack_->currentWidget()->adjustSize();
  stack_->updateGeometry();
}

}  // namespace pellavo
