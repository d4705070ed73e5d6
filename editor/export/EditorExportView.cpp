/*
 * Turns a project into an export request and mirrors the state of the running export. The
 * constructor builds the controls and binds them to the model. The button then either cancels or
 * calls exportNow, which asks for a path, reads both pickers and starts the model. From there the
 * model's changed signal drives refresh, which derives the whole visible state from the model, so
 * the sheet keeps no running flag of its own. Picker positions are the shared convention: the
 * codec and size are looked up by index, so titles and values must stay in the same order.
 */
#include "editor/export/EditorExportView.h"

#include "editor/document/EditorDocument.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/SolidButton.h"
#include "support/Localized.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pellavo {

EditorExportView::ChoosePath EditorExportView::standardChooser() {
  return [](QWidget* parent, const QString& suggested) {
    // Headless runs name the file up front and never see a panel.
    const QString fixed = qEnvironmentVariable("PELLAVO_EDITOR_SAVE_TO");
    if (!fixed.isEmpty()) return fixed;
    QFileDialog dialog(parent, localized("Dışa Aktar"), suggested, QStringLiteral("MPEG-4 (*.mp4)"));
    // Set ahead of the other properties, since Qt wants this option chosen before the dialog is
    // configured.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested);
    // A cancelled panel gives an empty string, which exportNow takes as giving up.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front() : QString();
  };
}

// The first entry is pushed unconditionally, so the list is never empty; exportNow relies on that
// when it clamps its index.
std::vector<QSize> EditorExportView::sizesFor(QSize output) {
  std::vector<QSize> sizes;
  if (output.width() <= 0 || output.height() <= 0) output = QSize(1920, 1080);
  // Clearing the lowest bit rounds down to an even number, as 4:2:0 video needs for its halved
  // chroma: 1281 becomes 1280.
  sizes.push_back(QSize(output.width() & ~1, output.height() & ~1));
  // Smaller sizes of the same shape, by the short side.
  const int shortSide = std::min(output.width(), output.height());
  // Sides not below the short one are skipped, so nothing is enlarged or offered twice at 1080 or
  // 720. 2560 × 1440 adds 1920 × 1080 and 1280 × 720; an upright 1080 × 1920 adds just 720 × 1280.
  for (int side : {1080, 720}) {
    if (side >= shortSide) continue;
    const double k = double(side) / shortSide;
    sizes.push_back(QSize(int(std::lround(output.width() * k)) & ~1, int(std::lround(output.height() * k)) & ~1));
  }
  return sizes;
}

// A folder /a/Trip gives /a/Trip.mp4. The path must not end in a slash, or QFileInfo finds no name
// in it.
QString EditorExportView::suggestedPath(const EditorDocument& document) {
  const QFileInfo folder(document.folder());
  return folder.absoluteDir().filePath(folder.fileName() + QStringLiteral(".mp4"));
}

EditorExportView::EditorExportView(EditorDocument& document, EditorExport& model, ChoosePath choose, QWidget* parent)
    : QDialog(parent), document_(document), model_(model), choose_(std::move(choose)) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(localized("Dışa Aktar"));
  setModal(false);
  setFixedWidth(380);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 18);
  column->setSpacing(0);
  auto* title = new QLabel(localized("Dışa Aktar"), this);
  title->setFont(gfx::uiFont(13, gfx::UiWeight::bold));
  column->addWidget(title);
  column->addSpacing(4);
  auto* what = new QLabel(QFileInfo(document.folder()).fileName(), this);
  what->setObjectName(QStringLiteral("secondary"));
  what->setFont(gfx::uiFont(12));
  column->addWidget(what);
  column->addSpacing(16);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  auto label = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    // restyle finds the dimmed labels by this object name; a label without it keeps the dialog's
    // primary text colour.
    l->setObjectName(QStringLiteral("secondary"));
    l->setFont(gfx::uiFont(12));
    return l;
  };
  codec_ = new SegmentedPicker({ExportJob::codecName(ExportJob::Codec::h264), ExportJob::codecName(ExportJob::Codec::hevc)},
                               this);
  codec_->setObjectName(QStringLiteral("codec"));
  // Taken once: sizes_ and the picker's titles come from the same list and stay index for index
  // alike while the sheet lives.
  sizes_ = sizesFor(document.output());
  QStringList sizeTitles;
  for (const QSize& s : sizes_) sizeTitles << QStringLiteral("%1 × %2").arg(s.width()).arg(s.height());
  size_ = new SegmentedPicker(sizeTitles, this);
  size_->setObjectName(QStringLiteral("size"));
  grid->addWidget(label(localized("Biçim")), 0, 0);
  grid->addWidget(codec_, 0, 1, Qt::AlignLeft);
  grid->addWidget(label(localized("Boyut")), 1, 0);
  grid->addWidget(size_, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  column->addSpacing(16);

  bar_ = new QProgressBar(this);
  // Thousandths, matching the factor in refresh.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(6);
  column->addWidget(bar_);
  column->addSpacing(8);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setFont(gfx::uiFont(12));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(status_);
  column->addSpacing(16);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  action_ = new SolidButton(localized("Dışa Aktar"), ControlSize::regular, this);
  action_->setObjectName(QStringLiteral("action"));
  connect(action_, &QAbstractButton::clicked, this, [this] {
    // Asks the model at the moment of the click instead of trusting the button's text.
    if (model_.running()) model_.cancel();
    else exportNow();
  });
  row->addWidget(action_);
  column->addLayout(row);

  connect(&model_, &EditorExport::changed, this, &EditorExportView::refresh);
  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, &EditorExportView::restyle);
  // Both calls need the widgets above to exist, as refresh uses them without null checks. Calling
  // refresh here also shows an export that was already running when the sheet opened.
  restyle();
  refresh();
}

void EditorExportView::exportNow() {
  const QString path = choose_ ? choose_(this, suggestedPath(document_)) : QString();
  if (path.isEmpty()) return;
  const auto codec = codec_->selection() == 1 ? ExportJob::Codec::hevc : ExportJob::Codec::h264;
  // Keeps an out-of-range selection, such as -1, inside sizes_.
  const int i = std::clamp(size_->selection(), 0, int(sizes_.size()) - 1);
  model_.start(document_, path, codec, sizes_[size_t(i)]);
}

void EditorExportView::refresh() {
  const bool running = model_.running();
  codec_->setEnabled(!running);
  size_->setEnabled(!running);
  action_->setText(running ? localized("İptal") : localized("Dışa Aktar"));
  bar_->setVisible(running || model_.finished());
  // The bar rounds while the percentage below truncates: 0.999 fills 999 of 1000 but reads 99, so
  // 100 appears only at full progress.
  bar_->setValue(int(std::lround(std::clamp(model_.progress(), 0.0, 1.0) * 1000)));
  QString text;
  // Running is tested first, so a result left from an earlier export cannot hide the current
  // progress.
  if (running)
    text = localized("Dışa aktarılıyor… %@",
                     localized("%%%lld", int64_t(std::clamp(model_.progress(), 0.0, 1.0) * 100)));
  else if (model_.finished()) text = localized("Bitti: %@", QDir::toNativeSeparators(*model_.finished()));
  else if (model_.failure()) text = *model_.failure();
  status_->setText(text);
  status_->setVisible(!text.isEmpty());
  // The width is fixed, so this fits the height to the bar and the wrapped status text as they
  // come and go.
  adjustSize();
}

void EditorExportView::restyle() {
  const Appearance a = appearanceOf(this);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Palette::window.in(a));
  colours.setColor(QPalette::WindowText, Palette::primary(a));
  setPalette(colours);
  for (QLabel* l : findChildren<QLabel*>(QStringLiteral("secondary"))) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Palette::secondary(a));
    // A label's own palette overrides the colour inherited from the dialog, so it has to be set
    // again at each appearance change.
    l->setPalette(p);
  }
  update();
}

void EditorExportView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Looks the colour up at each paint, so the update() in restyle is enough to bring in a new
  // appearance.
  p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}


}  // namespace pellavo
