// The watermark preview mode of vlmdialog.
#pragma once

#include <vlmplat/windows.h>

#include <cstdio>
#include <string>
#include <vector>

// Paints the watermark preview control (`size` pixels) for a document record
// of the built-in defaults changed by `settings` ("KEY=VALUE" as vlmprint
// takes them: the watermark by its WmkInfo fields, the paper (sizPaper.cx, sizPaper.cy)
// and nOrientation,
// the overlay switches, the colour mode) and writes its picture. 0 when
// written; 2 for a bad setting; 1 otherwise.
int WatermarkPicture(const std::vector<std::string>& settings, SIZE size, const std::u16string& out);
