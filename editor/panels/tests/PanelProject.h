/*
 * Sets up a temporary project folder, opens an EditorDocument on it and fills the edit with a
 * single media item and one clip for each range given. The project info is written first, so the
 * folder already holds it when the document opens. Edits go through the document's history, as the
 * constructor and addOverlay both do.
 */
#pragma once
// A plain 1920 × 1080 project whose edit holds clips of one 60 s video laid
// end to end, for the library's tests.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/model/ProjectInfo.h"
#include "support/JsonFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pellavo::paneltest {

// Gives a Project whose edit has the media item but no clips.
const std::vector<std::pair<double, double>> kNoClips;

struct Project {
  // Declared before `doc`, so the document is destroyed first and the folder is still there while
  // it goes.
  QTemporaryDir dir;
  std::unique_ptr<EditorDocument> doc;
  QUuid video = QUuid::createUuid();

  // The default ranges make two clips of the one video, 0 to 10 and 20 to 30.
  explicit Project(const std::vector<std::pair<double, double>>& ranges = {{0, 10}, {20, 30}}) {
    ProjectInfo info;
    info.title = "Kütüphane";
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
    e.media = {v};
    for (const auto& [a, b] : ranges) {
      EditorEdit::Clip c;
      c.id = QUuid::createUuid();
      c.media = video;
      c.a = a;
      c.b = b;
      e.clips.push_back(c);
    }
    // Replaces the whole edit in one history change, so media and clips arrive together.
    doc->history().change([&](EditorEdit& x) { x = e; });
  }
  EditorDocument& operator*() { return *doc; }
  EditorDocument* operator->() { return doc.get(); }
  const EditorEdit& edit() const { return doc->edit(); }
  // An index past the last clip throws, since `at` checks it.
  QUuid clip(size_t i) const { return doc->edit().clips.at(i).id; }
  // An overlay of the video from story time `t`, showing its [a, b].
  QUuid addOverlay(double t, double a, double b) {
    EditorEdit::Overlay o;
    o.id = QUuid::createUuid();
    o.media = video;
    o.a = a;
    o.b = b;
    o.frame = NRect{0, 0, 1, 1};
    o.at = t;
    doc->history().change([&](EditorEdit& e) { e.overlays.push_back(o); });
    return o.id;
  }
};

}  // namespace pellavo::paneltest
