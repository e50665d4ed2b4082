// The preview mode of vlmdialog.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Opens the Basics template of the driver folder's dialog library with the
// preview pane hook, for a document record of the built-in defaults changed
// by `settings` ("KEY=VALUE" as vlmprint takes them), and writes its picture.
// 0 when written; 2 for a bad setting; 1 otherwise.
int PreviewPicture(const std::u16string& driverDir, const std::vector<std::string>& settings, bool printerView,
                   const std::u16string& out);
