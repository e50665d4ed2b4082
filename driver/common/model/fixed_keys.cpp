/*
 * Finds the id by walking kFixedTables in order, comparing the setting first and the key after
 * that.
 */
#include "model/fixed_keys.h"

#include <cstring>
#include <string>

#include "model/file_access.h"

namespace fixedkeys {

bool FindId(const char* setting, const char* key, LONG* id) {
  if (!setting || !key || !id) return false;
  const char* under = std::strchr(setting, '_');
  for (const FixedTable& table : kFixedTables) {
    if (!table.perObject) {
      if (!model_io::EqualsNoCase(table.setting, setting)) continue;
      for (size_t i = 0; i < table.count; ++i)
        if (model_io::EqualsNoCase(table.rows[i].key, key)) return *id = table.rows[i].value, true;
      // A matched setting ends the search: Graph_Halftone uses its own table and does not reach
      // the per-object Halftone row behind it.
      return false;
    }
    // "Text_RGBGray", "Img_RGBGray", "Graph_RGBGray" share the text keys.
    if (!under || !model_io::EqualsNoCase(under + 1, table.setting)) continue;
    const std::string prefix(setting, static_cast<size_t>(under - setting) + 1);
    if (!model_io::EqualsNoCase(prefix.c_str(), "Text_") && !model_io::EqualsNoCase(prefix.c_str(), "Img_") &&
        !model_io::EqualsNoCase(prefix.c_str(), "Graph_"))
      continue;
    // Skipping the 5 characters of "Text_" turns Text_BandG into Img_BandG for the setting
    // Img_RGBGray, which gives 1.
    for (size_t i = 0; i < table.count; ++i)
      if (model_io::EqualsNoCase((prefix + (table.rows[i].key + 5)).c_str(), key))
        return *id = table.rows[i].value, true;
    return false;
  }
  return false;
}

}  // namespace fixedkeys
