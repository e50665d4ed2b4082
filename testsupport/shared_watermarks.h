// A printer whose administrator deleted every shared watermark. A job then
// prints the watermark record its own settings carry: with a list, the
// rendering core takes the listed record whenever the job's name or text
// differs from it.
#pragma once

#include <string>

namespace vlmtest {

// True when the printer's shared watermark list is empty afterwards.
bool ListNoSharedWatermarks(const std::u16string& printer);

}  // namespace vlmtest
