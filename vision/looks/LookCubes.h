#pragma once
// Colour cubes of looks at any strength: 32 lattice points per axis, four
// floats (R, G, B, A) per entry, red fastest. A look's grade is evaluated once
// (the full cube); the 21 strength steps are mixes of it with the identity,
// kept as ready bytes.

#include "vision/looks/Look.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <vector>

namespace pellavo {

class LookCubes {
 public:
  static constexpr int kSize = 32;
  static constexpr int kEntries = kSize * kSize * kSize;
  static constexpr int kMaxMixed = 121;

  // Process-wide: a cache of colour cubes, since a look's grade is evaluated once whichever renderer applies it.
  static LookCubes& shared();
  LookCubes();

  // The cube data of a look at an amount (clamped to 0…1, steps of 1/20).
  QByteArray cube(const Look& look, double amount);
  // Removes every cached cube of one look. The caller holds `lock`.
  void forget(const QString& id);

  static int amountStep(double amount);
  const std::vector<float>& identity() const { return identity_; }

  std::mutex lock;

 private:
  std::vector<float> fullCube(const Look& look) const;

  QHash<QString, std::vector<float>> full_;
  QHash<QString, QByteArray> mixed_;
  std::vector<float> identity_;
};

}  // namespace pellavo
