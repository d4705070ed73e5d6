#pragma once
// A strong 64-bit hash of scene values, for the renderer's caches: two values
// that differ in any field must not share a cached picture.
//
// It is SHA-256 over a canonical binary form of the value's JSON tree, cut to
// 64 bits. Why not a combination of field hashes: those collide far too easily
// (swapped or compensating fields). Why not the JSON text: it cannot hold NaN
// or infinity, which a scene in memory may carry before saving refuses it, and
// formatting doubles costs more than hashing their bits. The tree is the one
// the JSON form writes, so every field takes part, and a field added there
// takes part here without further work.

#include "engine/model/SceneJson.h"

#include <QJsonValue>

#include <cstddef>
#include <cstdint>

namespace pellavo {

// Objects are taken in key order, numbers by their bits (-0 as 0, every NaN as one NaN).
uint64_t strongHashOfJson(const QJsonValue& tree);

template <class T>
uint64_t strongHash(const T& value) {
  return strongHashOfJson(QJsonValue(toJson(value)));
}

// For unordered containers keyed by scene values.
struct StrongHash {
  template <class T>
  size_t operator()(const T& value) const {
    return static_cast<size_t>(strongHash(value));
  }
};

}  // namespace pellavo
