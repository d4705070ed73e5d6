#pragma once
// The lists of the library panel that add titles or jump to what is on the
// timeline: installed page views, the seven stream cards,
// the sounds, and the recording's scenes and moments.

#include "editor/panels/EditorKitItems.h"
#include "studio/widgets/Palette.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class QVBoxLayout;

namespace pellavo {

class EditorDocument;

// The sound button's request: the timeline of `doc` opens the audio import.
// The editor window's view owns them and hands them to its library.
class EditorLibraryRequests final : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kImportAudio = "pellavo.editor.import-audio";
 signals:
  void importAudio(EditorDocument* doc);
};

// "HH:MM:SS" of a story time, the rows' time column.
QString libraryRowTime(double seconds);

inline constexpr std::array<const char*, 7> kStreamCardKinds = {"chat", "follow", "subscription", "superChat",
                                                                 "member", "gift", "tip"};
QString streamCardTitle(const QString& kind);

// A column rebuilt whole when its document changes.
class LibraryList : public QWidget {
  Q_OBJECT
 public:
  LibraryList(EditorDocument& doc, PanelTones p, QWidget* parent);
  void setDark(bool dark);
  virtual void rebuild() = 0;

 protected:
  void clear();
  QVBoxLayout* column_;
  QPointer<EditorDocument> doc_;
  PanelTones p_;
};

class LibraryPageGrid final : public LibraryList {
  Q_OBJECT
 public:
  LibraryPageGrid(EditorDocument& doc, PanelTones p, EditorKitItems& items, QWidget* parent = nullptr);
  void rebuild() override;
  static constexpr double kPageLength = 6;

 private:
  EditorKitItems& items_;
};

class LibraryCardList final : public LibraryList {
  Q_OBJECT
 public:
  LibraryCardList(EditorDocument& doc, PanelTones p, QWidget* parent = nullptr);
  void rebuild() override;
};

class LibrarySoundList final : public LibraryList {
  Q_OBJECT
 public:
  LibrarySoundList(EditorDocument& doc, PanelTones p, EditorLibraryRequests& requests, QWidget* parent = nullptr);
  void rebuild() override;

 private:
  EditorLibraryRequests& requests_;
};

class LibraryRecordingList final : public LibraryList {
  Q_OBJECT
 public:
  LibraryRecordingList(EditorDocument& doc, PanelTones p, QWidget* parent = nullptr);
  void rebuild() override;
};

}  // namespace pellavo
