#pragma once
// Names of the files a kit package carries. Names come from outside, so each
// kind has one test, and a name that passes never names a folder.

#include <QString>

namespace pellavo {

// 7 to 66 characters: a letter or digit, up to 59 more letters, digits, ".",
// "_" or "-", then ".metal"; never "..".
bool isShaderFileName(const QString& name);

}  // namespace pellavo
