// The texts of overlay forms as the overlay group and the overlay dialogs
// show them: a form's row, and the read-only text the group shows in place
// of its list (the device overlays of each side, or the forms of the first
// and other pages).
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "records/oemdev.h"
#include "records/sheet_context.h"

struct DevFormNode;

// A host form's row: "file.ext (form name)", or the file name alone.
std::u16string OverlayHostRowText(LPCWSTR path, const BYTE* header);
// A device form's row: "NAME (display name) location", or "NAME location".
std::u16string OverlayDeviceRowText(const DevFormNode& node);
// The display name of the model's storage location `id` (empty when none).
std::u16string OverlayLocationName(LONG id);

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
