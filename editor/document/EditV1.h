#pragma once
// The legacy edit document: only the user's changes to a recording (cut
// spans, splits, moved cuts, transitions, moment changes, added moments and
// a look or lens per segment). It is read, never written; opening replays it
// on the recording's default edit.

#include "editor/model/EditorEdit.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace pellavo {

struct EditV1 {
  struct Span {
    double a = 0;
    double b = 0;
  };
  struct T {
    std::optional<QString> id;
    double duration = 0;
    std::optional<bool> off;
  };
  struct MC {
    std::optional<bool> deleted;
    std::optional<double> start;
  };
  struct Added {
    QUuid id;
    QString moment;
    double start = 0;
    std::optional<double> length;
  };
  std::vector<Span> removed;
  std::vector<double> splits;
  std::map<int64_t, double> cuts;
  std::map<int64_t, T> transitions;
  std::map<int64_t, MC> moments;
  std::vector<Added> added;
  std::map<int64_t, QString> looks;
  std::map<int64_t, QString> lenses;

  // Fails on malformed JSON, a missing required member of a nested record or
  // any member of the wrong shape.
  static Result<EditV1> decode(const QByteArray& bytes);
};

// What the migration needs of the recording's segments.
struct EditV1Segment {
  double start = 0;
};

// Replays `legacy` on `base` (the recording's default edit).
EditorEdit migrateEdit(const EditV1& legacy, EditorEdit base, const std::vector<EditV1Segment>& segments,
                       double length);

}  // namespace pellavo
