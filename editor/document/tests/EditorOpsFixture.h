#pragma once
// A plain project (30 frames a second, so half a frame is 1/60 s) whose edit
// holds clips of one 60 s video laid end to end, with helpers that add items
// pinned at story times, for the tests of the edit operations.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/model/ProjectInfo.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pellavo::editortest {


constexpr double kFrame = 1.0 / 30;
const std::vector<std::pair<double, double>> kNoClips;

// A plain project whose edit holds clips of one 60 s video, laid end to end.
struct Project {
  QTemporaryDir dir;
  std::unique_ptr<EditorDocument> doc;
  QUuid video = QUuid::createUuid();
  QUuid picture = QUuid::createUuid();

  // Made in `under` when given, in the temporary folder otherwise.
  explicit Project(const std::vector<std::pair<double, double>>& ranges = {{0, 10}, {20, 30}},
                   const QString& under = {})
      : dir(QDir(under.isEmpty() ? QDir::tempPath() : under).filePath(QStringLiteral("proje-XXXXXX"))) {
    ProjectInfo info;
    info.title = "Ops";
    info.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    info.output = {1920, 1080};
    EXPECT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(info)));
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    EXPECT_TRUE(doc);
    EditorEdit e;
    EditorEdit::MediaItem v;
    v.id = video;
    v.path = "/v.mp4";
    v.duration = 60;
    v.width = 1920;
    v.height = 1080;
    v.hasVideo = true;
    EditorEdit::MediaItem p = v;
    p.id = picture;
    p.path = "/p.png";
    p.duration = 3600;
    p.hasVideo = false;
    p.image = true;
    e.media = {v, p};
    for (const auto& [a, b] : ranges) {
      EditorEdit::Clip c;
      c.id = QUuid::createUuid();
      c.media = video;
      c.a = a;
      c.b = b;
      e.clips.push_back(c);
    }
    doc->history().change([&](EditorEdit& x) { x = e; });
  }
  std::optional<EditorEdit::TitleItem> titleItem(const QUuid& id) const { return doc->titleItem(id); }
  std::optional<EditorEdit::Overlay> overlayItem(const QUuid& id) const { return doc->overlayItem(id); }
  EditorDocument& operator*() { return *doc; }
  EditorDocument* operator->() { return doc.get(); }
  const EditorEdit& edit() const { return doc->edit(); }
  QUuid clip(size_t i) const { return doc->edit().clips.at(i).id; }

  // Items pinned at story time `t` (on the clip there).
  QUuid addOverlay(double t, double a, double b, std::optional<double> speed = {}, bool image = false) {
    EditorEdit::Overlay o;
    o.id = QUuid::createUuid();
    o.media = image ? picture : video;
    o.a = a;
    o.b = b;
    o.speed = speed;
    o.frame = NRect{0, 0, 1, 1};
    o.at = t;  // unpinned: the normalisation pins it to the clip under t
    doc->history().change([&](EditorEdit& e) { e.overlays.push_back(o); });
    return o.id;
  }
  QUuid addTitle(double t, double length) {
    EditorEdit::TitleItem x;
    x.id = QUuid::createUuid();
    x.text = "T";
    x.at = t;
    x.length = length;
    doc->history().change([&](EditorEdit& e) { e.titles.push_back(x); });
    return x.id;
  }
  QString addMoment(double t) {
    EditorEdit::MomentItem m;
    m.id = "e" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.moment = "confetti";
    m.start = t;
    doc->history().change([&](EditorEdit& e) { e.moments.push_back(m); });
    return m.id;
  }
  QUuid addMusic(double start, double length) {
    EditorEdit::MusicItem m;
    m.id = QUuid::createUuid();
    m.file = "media/m.mp3";
    m.start = start;
    m.length = length;
    doc->history().change([&](EditorEdit& e) { e.music.push_back(m); });
    return m.id;
  }
  template <class Rows>
  static const EditorAttached* row(const Rows& rows, const QUuid& id) {
    for (const auto& r : rows)
      if (r.item == id) return &r;
    return nullptr;
  }
  const EditorAttached* titleRow(const QUuid& id) const { return row(doc->timeline().titleClips, id); }
  const EditorAttached* overlayRow(const QUuid& id) const { return row(doc->timeline().overlayClips, id); }
};


}  // namespace pellavo::editortest
