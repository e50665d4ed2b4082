// The read-only text the overlay group shows in place of its list: the
// device overlays of each side, or the forms of the first and other pages.
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "records/oemdev.h"
#include "records/sheet_context.h"

// "Front\r\n  *Logo\r\nBack\r\n  Off": each side's overlay name from the
// table, or the "off" text when the side does not print (the back names the
// front's overlay while it is the same).
std::u16string DeviceOverlayText(const OEMDEV& d, const UIWorkArea* work);
// The first page's and the other pages' forms, each under its label; a page
// without a form (`none`) gives an empty line.
std::u16string TwoPageOverlayText(const std::u16string& first, bool firstNone, const std::u16string& other,
                                  bool otherNone);
// A global text, or `fallback` when it is empty.
std::u16string GlobalTextOr(const char* key, const char16_t* fallback);
