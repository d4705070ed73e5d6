#include "app/wiring/EditorInspectorParts.h"

#include "app/settings/ItemSettingsCard.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/looks/Look.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "support/DiagnosticOptions.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

EditorLook::Category categoryOf(LookCategory c) {
  switch (c) {
    case LookCategory::cinema: break;
    case LookCategory::stock: return EditorLook::Category::stock;
    case LookCategory::social: return EditorLook::Category::social;
    case LookCategory::retro: return EditorLook::Category::retro;
  }
  // Cinema's case: the switch returns every other value.
  return EditorLook::Category::cinema;
}

EditorLook editorLook(const Look& look) { return {look.id, look.title, categoryOf(look.category), look.note}; }

class InstalledLooks final : public EditorLooks {
 public:
  explicit InstalledLooks(const LookSource& source) : source_(source) {}
  std::vector<EditorLook> looks() const override {
    std::vector<EditorLook> out;
    for (const Look& look : source_.items()) out.push_back(editorLook(look));
    return out;
  }
  std::optional<EditorLook> find(const QString& id) const override {
    const auto look = Look::find(source_, id);
    if (!look) return std::nullopt;
    return editorLook(*look);
  }
  std::optional<QString> legacyTitle(const QString& id) const override {
    for (const auto& [old, title] : Look::officialTitles())
      if (old == id) return title;
    return std::nullopt;
  }
  std::optional<QImage> apply(const QImage& picture, const QString& id) const override {
    const auto look = Look::find(source_, id);
    if (!look) return std::nullopt;
    static const PictureRenderer renderer(WorkingSpace::srgb, 1);
    const Picture out = Look::apply(Picture::fromImage(picture), *look, false, 1.0, 0);
    QImage image = renderer.renderImage(out, RectF(0, 0, picture.width(), picture.height()));
    if (image.isNull()) return std::nullopt;
    return image;
  }

 private:
  const LookSource& source_;
};

EditorLens editorLens(const KitLensItem& item) {
  const Lens& l = item.lens;
  return {l.id, l.title, l.symbol, l.tint, l.note, l.slider, !item.settings.empty()};
}

// The settings of the snapshot harness's lens card: validated like a lens document's.
const std::vector<KitSetting>& demoSettings() {
  static const std::vector<KitSetting> settings = [] {
    auto choice = [](const char* id, const char* name, QStringList values, int value) {
      return QJsonObject{{"id", id}, {"type", "choice"}, {"name", QString::fromUtf8(name)},
                         {"options", QJsonArray::fromStringList(values)}, {"default", value}};
    };
    const QJsonArray list{
        choice("style", "Stil",
               {QStringLiteral("Renkli Çizgi Roman"), QStringLiteral("Siyah Beyaz Manga"), QStringLiteral("Eski Gazete Baskısı")}, 0),
        QJsonObject{{"id", "dots"}, {"type", "slider"}, {"name", QStringLiteral("Yarım ton noktalarının boyutu")},
                    {"min", 0}, {"max", 1}, {"default", 0.31}},
        QJsonObject{{"id", "frame"}, {"type", "toggle"}, {"name", QStringLiteral("Panel çerçevesi")}, {"default", true}},
        QJsonObject{{"id", "ink"}, {"type", "color"}, {"name", QStringLiteral("Mürekkep rengi")}, {"default", "#1A1A1A"}},
        choice("paper", "Kâğıdın dokusu ve tonu",
               {QStringLiteral("Sararmış gazete kâğıdı"), QStringLiteral("Parlak kuşe")}, 1),
    };
    KitObject object(QJsonObject{{"settings", list}}, QString(), std::make_shared<KitReport>());
    return KitSetting::validate(object, std::nullopt, KitSetting::Limits::plain());
  }();
  return settings;
}

ItemSettingsCard* demoCard(ItemSettings& store, Switcher* sw, QWidget* parent) {
  return new ItemSettingsCard(store, QStringLiteral("lab.lens"), demoSettings(), {false, false, true}, [] {}, sw,
                              parent);
}

// "settingpoke" with seconds: after that long, three values change as another
// process would change them, and the card shows them.
void pokeDemoSettings(ItemSettings& store, Switcher* sw, QWidget* holder) {
  bool ok = false;
  const double seconds = uiSnapshotOptions().value(QStringLiteral("settingpoke")).toDouble(&ok);
  if (!uiSnapshotOptions().contains(QStringLiteral("settingpoke")) || !ok) return;
  QTimer::singleShot(int(seconds * 1000), holder, [&store, sw, holder] {
    const QString item = QStringLiteral("lab.lens");
    const std::pair<const char*, double> values[] = {{"style", 2}, {"dots", 0.8}, {"frame", 0}};
    for (const auto& [key, value] : values) {
      {
        std::lock_guard hold(store.lock);
        store.set(item, QString::fromLatin1(key), QJsonValue(value));
      }
      if (store.onChange) store.onChange();
    }
    // The card reads the store when it is made.
    for (auto* old : holder->findChildren<ItemSettingsCard*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    holder->layout()->addWidget(demoCard(store, sw, holder));
  });
}

class InstalledLenses final : public EditorLenses {
 public:
  explicit InstalledLenses(const LensLibrary& library) : library_(library) {}
  std::vector<EditorLens> lenses() const override {
    std::vector<EditorLens> out;
    for (const auto& item : library_.items())
      if (item) out.push_back(editorLens(*item));
    return out;
  }
  std::optional<EditorLens> resolve(const QString& reference) const override {
    const auto item = library_.resolve(reference);
    return item ? std::optional(editorLens(*item)) : std::nullopt;
  }
  std::optional<QString> legacyTitle(const QString& reference) const override {
    return LensLibrary::legacyLensTitle(reference);
  }

 private:
  const LensLibrary& library_;
};

// An installed lens's settings, as the kit settings card shows them.
class InstalledLensCards final : public LensCards {
 public:
  InstalledLensCards(const LensLibrary& library, ItemSettings& store) : library_(library), store_(store) {}
  QWidget* settingsCard(const QString& lensID, Switcher* sw, QWidget* parent) override {
    const auto item = library_.item(lensID);
    if (!item || item->settings.empty()) return nullptr;
    return new ItemSettingsCard(store_, lensID, item->settings, {false, false, true}, [] {}, sw, parent);
  }
  QWidget* settingsDemo(Switcher* sw, QWidget* parent) override {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(demoCard(store_, sw, holder));
    pokeDemoSettings(store_, sw, holder);
    return holder;
  }

 private:
  const LensLibrary& library_;
  ItemSettings& store_;
};

}  // namespace

std::shared_ptr<EditorLooks> installedEditorLooks(const LookSource& source) {
  return std::make_shared<InstalledLooks>(source);
}

std::shared_ptr<EditorLenses> installedEditorLenses(const LensLibrary& library) {
  return std::make_shared<InstalledLenses>(library);
}

std::shared_ptr<LensCards> installedLensCards(const LensLibrary& library, ItemSettings& itemSettings) {
  return std::make_shared<InstalledLensCards>(library, itemSettings);
}

}  // namespace pellavo
