#pragma once
// Everything playback and export read of an editor project, copied whole
// from the document at one revision and never changed afterwards. Two keys
// tell a player whether a new snapshot needs a new composition (render key)
// or only a new sound mix (mix key).

#include "onair/moments/MomentRecords.h"
#include "editor/document/EditorDocument.h"
#include "editor/model/EditorEdit.h"
#include "speech/silencecut/SilenceCut.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace pellavo {

struct EditorRendererServices;

struct EditorSnapshot {
  enum class Vertical { automatic, camera };
  struct Clip {
    QUuid id;
    double rate = 1;
    std::optional<EditorEdit::Clip> item;
    int64_t segment = -1;
    std::optional<QUuid> media;
    QUuid sceneID;
    int64_t firstState = 0;
    int64_t lastState = 0;
    double a = 0, b = 0, ds = 0, de = 0;
    std::optional<EditorEdit::Transition> transition;
    QMap<QString, EditorEdit::AudioMix> audio;
  };
  struct OverlayShow {
    EditorEdit::Overlay item;
    QString key;  // "ov:" + the overlay's id
    double ds = 0, de = 0;
    int64_t row = 0;
  };
  struct TitleShow {
    EditorEdit::TitleItem item;
    double ds = 0, de = 0;
    int64_t row = 0;
  };

  QString folder;
  QString takeFolder;
  double clockStart = 0;
  double length = 0;
  double duration = 0;
  double storyEnd = 0;
  std::vector<Clip> clips;
  std::vector<EditorEdit::LookItem> looks;
  std::vector<MomentEngine::Event> events;
  std::vector<EditorAudioLane> lanes;
  QMap<QString, EditorEdit::LaneMix> laneMix;
  std::vector<EditorEdit::MusicItem> music;
  std::vector<EditorEdit::MediaItem> media;
  QSizeF output;
  double fps = 30;
  std::optional<Vertical> vertical;
  QJsonObject faces;
  bool hideChat = false;
  std::optional<QString> captionLanguage;
  std::optional<QUuid> captionMedia;
  std::vector<SilenceCut::Span> captions;
  EditorEdit::CaptionStyle captionStyle;
  size_t captionKey = 0;
  // The short draws its own word captions over its picture (here, or a
  // preview over it): the take's live caption layer would be a second set.
  bool ownCaptions = false;
  std::vector<OverlayShow> overlays;
  std::vector<TitleShow> titles;
  std::optional<MomentEngine::Config> momentConfig;
  std::optional<Background> background;
  // What its renderers draw kit transitions, captions, pages, moments and
  // runs with: the document's libraries' own; none draws none of them.
  const EditorRendererServices* renderer = nullptr;

  // The last clip starting at or before `t`; 0 before the first or without clips.
  size_t clipIndexAt(double t) const;
  // Clip `i` plays on the media of the clip before it without a jump.
  bool continuesPrevious(size_t i) const;
  std::optional<EditorEdit::MediaItem> mediaItem(const QUuid& id) const;
  // "clip:<index>" or an overlay show's key.
  std::optional<EditorEdit::MediaItem> mediaForKey(const QString& key) const;

  QByteArray renderKey(const EditorLibraries& libraries) const;
  QByteArray mixKey() const;
};

// Changes with the caption words and their style, never with `hidden`;
// seeded per process, so only compared within one run.
size_t captionKey(const std::vector<SilenceCut::Span>& captions, const EditorEdit::CaptionStyle& style);

}  // namespace pellavo
