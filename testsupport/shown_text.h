// Checks of a text a user is shown: a resource key or words run together
// ("Dlg_DateTime", "PrintPositionSetting"), and a range written with numbers
// where the model's limits belong ("[1...9999]").
#pragma once

#include <string>

namespace vlmtest {

bool LooksLikeResourceKey(const std::u16string& text);
bool HasLiteralRange(const std::u16string& text);

}  // namespace vlmtest
