#pragma once
// The kit shader language (a small dialect of the Metal shading language)
// turned into GLSL 4.30 function text. Only the author's part is translated;
// the caller puts its own GLSL preamble before it and its entry after it.
// Every output token stays on the line of the source token it came from, so
// a "#line 1" in front keeps the compiler's line numbers the author's.
//
// Source text comes from kits, that is from outside: the translator never
// fails on malformed text, it gives problems instead.

#include <QString>

#include <vector>

namespace pellavo {

struct MslProblem {
  int line = 0;  // 1-based line of the author's source
  QString message;
  bool operator==(const MslProblem&) const = default;
};

struct MslTranslation {
  QString glsl;
  std::vector<MslProblem> problems;  // forms the language refuses; glsl is not usable when any stands
};

MslTranslation translateMsl(const QString& source);

// GLSL type names in a compiler message given back their kit names (vec2 → float2, sampler2D → sampler).
QString kitTypeNames(const QString& glslMessage);

}  // namespace pellavo
