/*
 * Builds the inspector controls for what one layer shows, choosing them in build() by the layer's
 * kind. Values reach the controls through the callback registered with onRefresh(), which copies
 * the layer's state into them. Edits travel back through edit() or a payload() binding, and both
 * look for the expected kind in the current layer before they write. The widget pointers describe
 * the latest build alone: those of other kinds are null, and code outside build() relies on that.
 * The shape key depends on kind and id, so ordinary value edits leave it unchanged.
 */
#include "studio/sceneeditor/inspector/layer/ContentEditor.h"

#include "studio/widgets/color/ColorField.h"
#include "engine/animated/AnimatedMedia.h"
#include "engine/frames/SourceIds.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/TextBox.h"
#include "studio/sceneeditor/inspector/TextStyleEditor.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "engine/livedata/DataSources.h"
#include "studio/dataviews/ImageSourceEditor.h"
#include "studio/dataviews/ListEditor.h"
#include "studio/dataviews/MetricEditor.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Callers pass widgets made without a parent, and they are stacked in the order given.
QWidget* titled(const QString& title, std::initializer_list<QWidget*> parts) {
  auto* body = new QWidget;
  auto* column = plainColumn(body, 10);
  for (QWidget* part : parts) column->addWidget(part);
  return new PanelSection(title, body);
}

// Several chosen files count as the first one. An empty choice gives an empty string, which the
// image editor receives in place of a path.
QString oneImageFile(ImageFileChooser& images) {
  const QStringList chosen = images.chooseImage();
  return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace

// The switcher, data store, settings and views are kept as references, so they must outlive the
// editor.
ContentEditor::ContentEditor(Switcher& sw, DataSources& data, const Defaults& settings, const EditorViews& views,
                             ValueBinding<Layer> layer, bool pickingScreen, QWidget* parent)
    : LayerSectionView(std::move(layer), parent),
      sw_(sw),
      data_(data),
      settings_(settings),
      views_(views),
      pickingScreen_(pickingScreen) {
  setObjectName(QStringLiteral("contentEditor"));
  // Cameras can come and go while the section is open. For kinds without a source menu source_ is
  // null and the signal is ignored.
  connect(&sw_.cameraList(), &CameraList::camerasChanged, this, [this] {
    if (source_) buildSourceMenu();
  });
  // This has to wait until here: shapeKey() and build() are virtual, and the base constructor
  // could not have reached these overrides.
  refresh();
}

// Binds one editor to one value inside one kind. Both directions fetch the layer anew, so the
// binding holds no copy that could go stale. The callers spell out the template arguments because
// a lambda converts to these function pointers only when no deduction from it is needed.
template <class Case, class T>
ValueBinding<T> ContentEditor::payload(T (*read)(const Case&), void (*write)(Case&, const T&)) const {
  ValueBinding<T> binding;
  binding.get = [this, read] {
    const Layer l = layer().get();
    // If the layer has turned into another kind, the reader gets a default value instead of a
    // wrong cast.
    const Case* c = l.kind.as<Case>();
    return c ? read(*c) : T{};
  };
  binding.set = [this, write](const T& value) {
    Layer l = layer().get();
    Case* c = l.kind.as<Case>();
    // A late edit from a control of the former kind is dropped, so it cannot turn the layer back.
    if (!c) return;
    // The write goes to a copy so it can be compared with the original. Setting the text "A" on a
    // layer that already holds "A" ends here, and the layer is not written.
    Case changed = *c;
    write(changed, value);
    if (changed == *c) return;
    l.kind = LayerKind(changed);
    layer().set(l);
  };
  return binding;
}

// Looks through cameras first, then screens, so a camera wins if both lists held the same id. A
// test pattern is recognised by its id prefix, and an id that matches nothing gets the prompt to
// choose a source.
QString ContentEditor::sourceTitle(const QString& sourceID) const {
  for (const CameraInfo& camera : sw_.cameraList().cameras())
    if (camera.id == sourceID) return camera.name;
  for (const ScreenSource& screen : sw_.editorServices().screens->sources())
    if (screen.id == sourceID) return screen.name;
  // A pattern is no camera of the list, yet it is what the layer shows.
  if (sourceID.startsWith(sourceid::testPattern(QString()))) return localized("Test Deseni");
  return localized("Kaynak seç");
}

void ContentEditor::pickCamera(const CameraInfo& camera) {
  // Id and name are copied up front, so neither edit reads through the reference once the layer
  // has begun to change.
  const QString id = camera.id;
  const QString name = camera.name;
  edit([&](Layer& l) { l.kind = LayerKind(LayerKind::Source{id}); });
  // The name is overwritten even if the layer had one of its own.
  edit([&](Layer& l) { l.name = name; });
}

// Works as pickCamera() does, with the screen's id and name.
void ContentEditor::pickScreen(const ScreenSource& source) {
  edit([&](Layer& l) { l.kind = LayerKind(LayerKind::Source{source.id}); });
  edit([&](Layer& l) { l.name = source.name; });
}

void ContentEditor::adoptPickedScreen(const ScreenSource& source) {
  // The source joins the list before the layer refers to it, so sourceTitle() can find its name
  // when the edit refreshes the menu button.
  sw_.editorServices().screens->add(source);
  pickScreen(source);
}

void ContentEditor::openScreenPicker() {
  pickingScreen_ = true;
  // The picker answers later, when this editor may already be gone, so the callback holds a
  // guarded pointer and does nothing if it is null.
  QPointer<ContentEditor> self(this);
  views_.screens->pick(window(), [self](const ScreenSource& source) {
    if (!self) return;
    // Cleared before the layer is edited, so whoever reads pickingScreen() during those edits sees
    // the picking as finished.
    self->pickingScreen_ = false;
    self->adoptPickedScreen(source);
  });
}

// Automatic width is stored as an absent value, not as false. Readers therefore use
// value_or(false). On a layer that is not a text nothing changes.
void ContentEditor::setFixedWidth(bool fixed) {
  edit([&](Layer& l) {
    if (auto* t = l.kind.as<LayerKind::Text>()) {
      if (fixed) t->style.fixedWidth = true;
      else t->style.fixedWidth.reset();
    }
  });
}

// The presence of fill2 is the gradient's on state; there is no separate flag. Switching off
// discards the second colour, and switching on again starts from gradientColor(), not from the
// colour used before.
void ContentEditor::setGradient(bool on) {
  edit([&](Layer& l) {
    if (auto* s = l.kind.as<LayerKind::Shape>()) {
      if (on) s->style.fill2 = content::gradientColor();
      else s->style.fill2.reset();
    }
  });
}

// Splitting the text into items is left to tickerItems(). The binding in build() goes the other
// way and joins the items with line breaks.
void ContentEditor::setTickerText(const QString& text) {
  edit([&](Layer& l) {
    if (auto* t = l.kind.as<LayerKind::Ticker>()) t->content.items = content::tickerItems(text);
  });
}

// Combines the kind's variant index with the layer's id, as in "2|{id}". Typing text or dragging a
// slider keeps the key; another kind or another layer changes it.
QString ContentEditor::shapeKey(const Layer& layer) const {
  return QStringLiteral("%1|%2").arg(int(layer.kind.value.index())).arg(layer.id.toString());
}

// Empties the menu and fills it from the current lists, so it can be called repeatedly on the same
// button. source_ must be set.
void ContentEditor::buildSourceMenu() {
  auto* menu = source_->menu();
  menu->clear();
  menu->addSection(localized("Kameralar"));
  for (const CameraInfo& camera : sw_.cameraList().cameras()) {
    // The action keeps its own copy, because it may be triggered long after this loop's reference
    // into the list has ended.
    const CameraInfo picked = camera;
    menu->addAction(camera.name, this, [this, picked] { pickCamera(picked); });
  }
  menu->addSection(localized("Ekran Paylaşımı"));
  for (const ScreenSource& screen : sw_.editorServices().screens->sources()) {
    const ScreenSource picked = screen;
    menu->addAction(screen.name, this, [this, picked] { pickScreen(picked); });
  }
  // Leads to sources that are not in the list yet.
  menu->addAction(localized("Ekran veya Pencere Seç…"), this, [this] { openScreenPicker(); });
}

void ContentEditor::build(QVBoxLayout* column, const Layer& layer) {
  // These pointers refer to controls of an earlier build. Each branch below sets only its own, so
  // an accessor returns null for a control the present kind lacks.
  source_ = nullptr;
  width_ = nullptr;
  gradient_ = nullptr;
  fill2_ = nullptr;
  clock_ = nullptr;
  text_ = nullptr;
  corner_ = nullptr;
  speed_ = nullptr;
  kind_ = nullptr;
  DataSources& ds = data_;
  using K = LayerKind;
  if (layer.kind.is<K::Source>()) {
    source_ = new MenuButton;
    source_->setObjectName(QStringLiteral("sourceMenu"));
    buildSourceMenu();
    column->addWidget(titled(localized("Ne Gösterilsin?"), {source_}));
    // A layer without a source id is looked up as an empty string.
    onRefresh([this](const Layer& l) { source_->setText(sourceTitle(l.sourceID().value_or(QString()))); });
    return;
  }
  if (layer.kind.is<K::Text>()) {
    text_ = new TextBox(payload<K::Text, QString>([](const K::Text& t) { return t.text; },
                                                  [](K::Text& t, const QString& v) { t.text = v; }),
                        68, std::nullopt, ds, settings_);
    auto* style = new TextStyleEditor(payload<K::Text, TextStyle>([](const K::Text& t) { return t.style; },
                                                                  [](K::Text& t, const TextStyle& v) {
                                                                    // Fixed width is part of the style but belongs to
                                                                    // the width picker below. The layer's present value
                                                                    // is kept whatever the style editor sends: if the
                                                                    // layer has true and the incoming style has none, it
                                                                    // stays true.
                                                                    const auto fixed = t.style.fixedWidth;
                                                                    t.style = v;
                                                                    t.style.fixedWidth = fixed;
                                                                  }),
                                      false, &sw_);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TintLabel(localized("Genişlik"), 12, TintLabel::secondary()));
    layout->addStretch(1);
    width_ = new SegmentedPicker({localized("Otomatik"), localized("Sabit")});
    // The indexes follow the order of the titles: 0 is automatic, 1 is fixed. The refresh callback
    // below uses the same mapping.
    connect(width_, &SegmentedPicker::picked, this, [this](int index) { setFixedWidth(index == 1); });
    layout->addWidget(width_);
    row->setToolTip(localized("Sabit: tuvalde sağ/sol tutamaçla genişliği belirle, yazı alt satıra kayar"));
    column->addWidget(titled(localized("Yazı"), {text_, style, row}));
    // The style editor has no member of its own; the callback captures it and belongs to the same
    // build.
    onRefresh([this, style](const Layer& l) {
      text_->refresh();
      style->refresh();
      const auto* t = l.kind.as<K::Text>();
      width_->setSelection(t && t->style.fixedWidth.value_or(false) ? 1 : 0);
    });
    return;
  }
  if (layer.kind.is<K::Shape>()) {
    auto* fill = new ColorField(QString(),
                                ColorBinding{[this] {
                                               // The parameter named layer hides the accessor,
                                               // hence this->. The binding outlives the call, so it
                                               // must ask for the layer each time rather than
                                               // capture the parameter.
                                               const Layer l = this->layer().get();
                                               const auto* s = l.kind.as<K::Shape>();
                                               return s ? s->style.fill : RGBA{};
                                             },
                                             [this](const RGBA& c) {
                                               edit([&](Layer& l) {
                                                 if (auto* s = l.kind.as<K::Shape>()) s->style.fill = c;
                                               });
                                             }},
                                true, &sw_);
    // Writing a colour here sets fill2, which in itself makes the box two-coloured. While fill2 is
    // absent the getter returns a default colour and the refresh callback hides the field.
    fill2_ = new ColorField(QString(),
                            ColorBinding{[this] {
                                           const Layer l = this->layer().get();
                                           const auto* s = l.kind.as<K::Shape>();
                                           return s && s->style.fill2 ? *s->style.fill2 : RGBA{};
                                         },
                                         [this](const RGBA& c) {
                                           edit([&](Layer& l) {
                                             if (auto* s = l.kind.as<K::Shape>()) s->style.fill2 = c;
                                           });
                                         }},
                            true, &sw_);
    gradient_ = new SwitchRow(localized("Geçişli Renk"));
    // The signal also fires when the refresh callback calls setChecked(). With fill2 already
    // present, toggled(true) finds nothing to change and stops. Without the comparison, a refresh
    // could replace the chosen second colour with the default one.
    connect(gradient_, &QAbstractButton::toggled, this, [this](bool on) {
      const Layer l = this->layer().get();
      const auto* s = l.kind.as<K::Shape>();
      if (s && s->style.fill2.has_value() != on) setGradient(on);
    });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(fill);
    layout->addWidget(fill2_);
    layout->addWidget(gradient_, 1);
    corner_ = inkSlider(localized("Köşe Yuvarlaklığı"), 0, 200);
    // The radius is a field of the layer itself, not of the shape, so no check of the kind is
    // needed.
    connect(corner_, &StudioSlider::valueEdited, this, [this](double v) { edit([&](Layer& l) { l.cornerRadius = v; }); });
    column->addWidget(titled(localized("Kutu Rengi"), {row, corner_}));
    onRefresh([this, fill](const Layer& l) {
      const auto* s = l.kind.as<K::Shape>();
      const bool two = s && s->style.fill2;
      fill->refresh();
      fill2_->setVisible(two);
      fill2_->refresh();
      gradient_->setChecked(two);
      corner_->setValue(l.cornerRadius);
      // The text is rounded while the layer keeps the exact radius: 12.6 reads as 13.
      corner_->setValueText(QString::asprintf("%.0f", l.cornerRadius));
    });
    return;
  }
  if (layer.kind.is<K::Ticker>()) {
    ValueBinding<QString> lines;
    // Two items "A" and "B" are edited as two lines. A layer of another kind gives an empty text.
    lines.get = [this] {
      const Layer l = this->layer().get();
      const auto* t = l.kind.as<K::Ticker>();
      QStringList out;
      if (t)
        for (const QString& item : t->content.items) out << item;
      return out.join(QLatin1Char('\n'));
    };
    lines.set = [this](const QString& text) { setTickerText(text); };
    text_ = new TextBox(lines, 88, localized("Her satır ayrı bir cümle olarak kayar."), ds, settings_);
    speed_ = inkSlider(localized("Kayma Hızı"), 20, 400);
    connect(speed_, &StudioSlider::valueEdited, this, [this](double v) {
      edit([&](Layer& l) {
        if (auto* t = l.kind.as<K::Ticker>()) t->content.speed = v;
      });
    });
    auto* style = new TextStyleEditor(
        payload<K::Ticker, TextStyle>([](const K::Ticker& t) { return t.content.style; },
                                      [](K::Ticker& t, const TextStyle& v) { t.content.style = v; }),
        true, &sw_);
    column->addWidget(titled(localized("Kayan Yazı"), {text_, speed_, style}));
    onRefresh([this, style](const Layer& l) {
      text_->refresh();
      style->refresh();
      const auto* t = l.kind.as<K::Ticker>();
      // 120 is displayed only if the layer is no longer a ticker.
      const double speed = t ? t->content.speed : 120;
      speed_->setValue(speed);
      speed_->setValueText(QString::asprintf("%.0f", speed));
    });
    return;
  }
  if (layer.kind.is<K::Clock>()) {
    clock_ = new QComboBox;
    clock_->setObjectName(QStringLiteral("clockPattern"));
    // The label is what the user sees and the pattern travels as item data, so labels can be
    // translated without touching what is stored.
    for (const auto& [pattern, label] : content::clockPatterns()) clock_->addItem(label, pattern);
    // Qt sends activated for a user's choice and not for setCurrentIndex(), so the refresh below
    // cannot write a pattern back.
    connect(clock_, &QComboBox::activated, this, [this](int index) {
      const QString pattern = clock_->itemData(index).toString();
      edit([&](Layer& l) {
        if (auto* c = l.kind.as<K::Clock>()) c->pattern = pattern;
      });
    });
    auto* style = new TextStyleEditor(payload<K::Clock, TextStyle>([](const K::Clock& c) { return c.style; },
                                                                   [](K::Clock& c, const TextStyle& v) { c.style = v; }),
                                      false, &sw_);
    column->addWidget(titled(localized("Saat"), {clock_, style}));
    onRefresh([this, style](const Layer& l) {
      style->refresh();
      const auto* c = l.kind.as<K::Clock>();
      // A pattern set elsewhere shows no choice and stays as it is.
      clock_->setCurrentIndex(c ? clock_->findData(c->pattern) : -1);
    });
    return;
  }
  if (layer.kind.is<K::Image>()) {
    // The chooser is looked up when the user asks for a file, not when the editor is built. The
    // captured services must therefore outlive the editor.
    auto* editor = new ImageSourceEditor(payload<K::Image, QString>([](const K::Image& i) { return i.path; },
                                                                    [](K::Image& i, const QString& v) { i.path = v; }),
                                         ds, settings_,
                                         [&services = sw_.editorServices()] { return oneImageFile(*services.images); },
                                         nullptr, AnimatedMedia::isVideoFile);
    kind_ = editor;
    column->addWidget(editor);
    onRefresh([editor](const Layer&) { editor->refresh(); });
    return;
  }
  if (layer.kind.is<K::List>()) {
    // The list is replaced as a whole, and payload() skips the write when the new list equals the
    // old one.
    auto* editor = new ListEditor(payload<K::List, DataList>([](const K::List& l) { return l.list; },
                                                             [](K::List& l, const DataList& v) { l.list = v; }),
                                  ds, &sw_);
    kind_ = editor;
    column->addWidget(editor);
    onRefresh([editor](const Layer&) { editor->refresh(); });
    return;
  }
  if (layer.kind.is<K::Metric>()) {
    auto* editor = new MetricEditor(payload<K::Metric, Metric>([](const K::Metric& m) { return m.metric; },
                                                               [](K::Metric& m, const Metric& v) { m.metric = v; }),
                                    layer.id, ds, settings_, &sw_);
    kind_ = editor;
    column->addWidget(editor);
    onRefresh([editor](const Layer&) { editor->refresh(); });
    return;
  }
  // Chat, captions and 3D: the owning subsystem's editor, which follows the scene itself.
  if (views_.layerPanel)
    if (QWidget* editor = views_.layerPanel(sw_, layer.id, nullptr)) {
      // Reached only if the panel function returned a widget. Otherwise the column stays empty and
      // kindEditor() returns null.
      kind_ = editor;
      column->addWidget(editor);
    }
}

}  // namespace pellavo
