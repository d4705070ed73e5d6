#pragma once
// The timeline as the views see it, derived whole from the edit after every
// change: the clips laid end to end, the story, and the placed rows of
// moments, looks, music, overlays and titles. Never saved.

#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

struct EditorLibraries;

// One main-track clip placed on the story.
struct EditorClip {
  QUuid id;
  int64_t index = 0;
  int64_t segment = -1;
  std::optional<QUuid> media;
  double a = 0, b = 0;
  double ds = 0, de = 0;
  std::optional<EditorEdit::Transition> transition;  // never on the first clip
  double rate = 1;
  bool operator==(const EditorClip&) const = default;
};

struct EditorMomentClip {
  QString key;  // the moment item's id
  QString momentID;
  QString title;
  QString symbol;
  double start = 0;
  double length = 0;
  std::optional<std::pair<double, double>> hold;  // attack, release
  int64_t clip = 0;
  int64_t row = 0;
  QString identity() const { return key + QLatin1Char('#') + QString::number(clip); }
  bool operator==(const EditorMomentClip&) const = default;
};

struct EditorLookClip {
  QUuid item;
  EditorEdit::LookItem::Kind kind = EditorEdit::LookItem::Kind::look;
  QString title;
  double start = 0, end = 0;
  int64_t clip = -1;  // -1 on an overlay
  std::optional<QUuid> overlay;
  int64_t row = 0;
  QString identity() const;
  bool operator==(const EditorLookClip&) const = default;
};

// An overlay or title placed on the story.
struct EditorAttached {
  QUuid item;
  double start = 0, end = 0;
  int64_t clip = -1;  // -1 when not anchored
  int64_t row = 0;
  QString identity() const { return item.toString(QUuid::WithoutBraces).toUpper(); }
  bool operator==(const EditorAttached&) const = default;
};

struct EditorTimeline {
  std::vector<EditorClip> clips;
  double storyEnd = 0;
  EditorStory story;
  std::vector<EditorMomentClip> momentClips;
  int64_t momentRows = 1;
  std::vector<EditorLookClip> lookClips;
  int64_t lookRows = 1;
  QHash<QUuid, int64_t> musicRows;
  int64_t musicRowCount = 0;
  std::vector<EditorAttached> overlayClips;
  int64_t overlayRows = 0;
  std::vector<EditorAttached> titleClips;
  int64_t titleRows = 0;
  double duration = 0;
  bool operator==(const EditorTimeline&) const = default;
};

EditorTimeline deriveTimeline(const EditorEdit& edit, const EditorLibraries& libraries);

}  // namespace pellavo
