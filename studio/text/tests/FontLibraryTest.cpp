#include "studio/text/FontLibrary.h"

#include <gtest/gtest.h>
