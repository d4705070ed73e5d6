#pragma once
// The kinds the tests of the tool server serve. These tests sit below the
// studio's registration of the kit kinds, so they list the kinds' tool rows
// themselves, in the registration's order; the registration's own test
// (app/tests/WiringKitKindsTest.cpp) holds this list to the registration.

#include "agent/toolserver/kinds/KindTools.h"

namespace pellavo::test {

KindToolRows everyKindTools();

}  // namespace pellavo::test
