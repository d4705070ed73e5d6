#include "support/SettingsKeys.h"

namespace pellavo {

namespace {

template <typename T>
QJsonValue fallbackJson(const typename SettingTraits<T>::Fallback& fallback) {
  if constexpr (std::is_same_v<typename SettingTraits<T>::Fallback, NoFallback>) return QJsonValue::Undefined;
  else return settingJson<T>(settingFallback<T>(fallback));
}

template <typename T>
SettingRow rowOf(const Key<T>& k) {
  return {QString::fromLatin1(k.name), QString(), false, SettingTraits<T>::type, fallbackJson<T>(k.fallback),
          QString::fromUtf8(k.meaning)};
}

template <typename T>
SettingRow rowOf(const KeyFamily<T>& f) {
  return {QString::fromLatin1(f.prefix), QString::fromLatin1(f.suffix), true, SettingTraits<T>::type,
          fallbackJson<T>(f.fallback), QString::fromUtf8(f.meaning)};
}

}  // namespace

std::vector<SettingRow> settingRows() {
  std::vector<SettingRow> rows;
#define PELLAVO_SETTING_ROW(name, ...) rows.push_back(rowOf(keys::name));
  PELLAVO_SETTINGS(PELLAVO_SETTING_ROW, PELLAVO_SETTING_ROW)
#undef PELLAVO_SETTING_ROW
  return rows;
}

}  // namespace pellavo
