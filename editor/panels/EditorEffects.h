#pragma once
// The editor's effects catalogue: per kind the kits the store sells merged
// with the effects installed here, as tiles for the library panel; the drag
// text of a tile and its way back; and applying a tile to an edit, getting
// it from the store first when it is not installed. Main thread only.

#include "editor/panels/EditorKitItems.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

class EditorDocument;
class EditorStoreSource;

class EditorEffects final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)

 public:
  enum class Kind { transition, moment, look, lens };
  static constexpr std::array<Kind, 4> kKinds = {Kind::transition, Kind::moment, Kind::look, Kind::lens};
  static QString toString(Kind kind);
  static std::optional<Kind> kindFromString(const QString& text);
  // The tab title of a kind ("Geçişler" …).
  static QString title(Kind kind);

  struct Tile {
    QString id;  // "kit:" + package id + "/" + item name
    Kind kind = Kind::transition;
    QString title;
    std::optional<QString> preview;
    std::optional<QString> video;
    bool sheet = false;  // the preview is a grid of frames
    std::optional<QString> storeItem;
    QString symbol;
    // "pellavo-fx:" + kind + ":" + id, the text a dragged tile carries.
    QString payload() const;
    bool operator==(const Tile&) const = default;
  };

  // Where a tile is applied; none for a click on the tile.
  struct Cut { QUuid clip; };
  struct Time { double t = 0; };
  struct Clip { QUuid clip; };
  struct Overlay { QUuid overlay; };
  struct Layer { double t = 0; };
  using Target = std::variant<Cut, Time, Clip, Overlay, Layer>;

  // A store list item as the store's reply gives it.
  struct StoreContent {
    QString type, path, title;
    std::optional<QString> preview, previewVideo;
  };
  struct StoreItem {
    QString id;
    std::optional<QString> cover;
    std::vector<StoreContent> contents;
  };

  explicit EditorEffects(EditorKitItems& items, QObject* parent = nullptr);
  ~EditorEffects() override;
  // The installed kits' items the catalogue merges with the store's.
  EditorKitItems& items() const { return items_; }

  // The store client, when there is one; without it only installed effects are listed.
  void setStore(std::shared_ptr<EditorStoreSource> store);
  bool hasStore() const { return store_ != nullptr; }

  // Store tiles first (an installed store kit once, with the store's picture),
  // then the installed items no store tile names, filtered by `query`.
  std::vector<Tile> tiles(Kind kind, const QString& query = {}) const;
  bool available(const Tile& tile) const;
  std::optional<Tile> tileForPayload(const QString& text) const;
  // The tile with its id rebuilt from the package its store item installed.
  Tile resolved(const Tile& tile) const;

  // Refreshes the store lists unless the last load is under 300 s old.
  QCoro::Task<void> load();
  // Puts the tile into the edit at `target`; a store tile is installed first.
  QCoro::Task<void> apply(Tile tile, EditorDocument* doc, std::optional<Target> target);
  // A store tile's picture at `address`, one cell of it for a preview sheet,
  // its longer side at most `largest`; none without a store or on failure.
  QCoro::Task<std::optional<QImage>> picture(QString address, bool sheet, int largest) const;
  // Puts an installed tile into the edit.
  void place(const Tile& tile, EditorDocument& doc, const std::optional<Target>& target);

  bool loading() const { return loading_; }
  bool offline() const { return offline_; }
  const std::optional<QString>& busy() const { return busy_; }
  const std::optional<QString>& problem() const { return problem_; }
  const QMap<Kind, std::vector<StoreItem>>& store() const { return storeLists_; }
  // The store lists as the public sees them, without the user's account; set
  // by the editor's diagnostic modes only, before the first load.
  bool publicOnly = false;
  // For the load's age test: the clock the catalogue reads.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

  static constexpr double kTransitionFallback = 0.8;
  static constexpr double kFilterLayerLength = 5;
  static constexpr int kStoreListAge = 300;

 signals:
  void changed();

 private:
  std::vector<EditorKitItem> installed(Kind kind) const;
  void setProblem(std::optional<QString> problem);

  EditorKitItems& items_;
  std::shared_ptr<EditorStoreSource> store_;
  QMap<Kind, std::vector<StoreItem>> storeLists_;
  bool loading_ = false;
  bool offline_ = false;
  std::optional<QString> busy_;
  std::optional<QString> problem_;
  std::optional<QDateTime> loaded_;
};

// The store client as the catalogue uses it; the store's own issue installs one.
class EditorStoreSource {
 public:
  virtual ~EditorStoreSource() = default;
  // One list of a kind ("kind", "limit" 100); none when the request failed.
  virtual QCoro::Task<std::optional<std::vector<EditorEffects::StoreItem>>> fetch(EditorEffects::Kind kind) = 0;
  virtual void rebuildInstalled() = 0;
  // Store item id → the installed package's manifest id.
  virtual QHash<QString, QString> installed() const = 0;
  virtual bool signedIn() const = 0;
  // Acquires, downloads and installs the item; failures land in problem().
  virtual QCoro::Task<void> acquire(EditorEffects::StoreItem item) = 0;
  virtual std::optional<QString> problem(const QString& storeItem) const = 0;
  // The store's picture loader (its caches and address checks).
  virtual QCoro::Task<std::optional<QImage>> picture(QString address, bool sheet, int largest) = 0;
};

}  // namespace pellavo
