// Whether a job uses its downloaded fonts and user streams as a printer
// keeps them: plays the font and stream operators of a PCL XL job in order,
// executing user streams where they are called (ExecStream runs the
// stream's own operators), and reports each use the printer would refuse:
// a font defined while it is defined; characters, a selection or a removal
// of a downloaded font that is not defined at that moment; the execution or
// removal of a stream that is not defined; a stream removed between pages.
#pragma once

#include <string>
#include <vector>

#include "tools/pxlread/pxlread.h"

namespace vlmtest {

struct ResourceUse {
  std::vector<std::string> faults;  // "sheet N: what" (N counts the job's BeginPage, 0 before the first)
  size_t fontsDefined = 0;          // font headers played, in streams too
};

ResourceUse PlayResources(const pxl::Job& job);

}  // namespace vlmtest
