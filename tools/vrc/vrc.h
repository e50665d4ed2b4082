// The resource compiler: reads the readable resource sources (README.md) and
// writes the resources as Windows lays them out (dialog templates, menu
// templates, string blocks, icon groups and images, DIBs, the animation),
// gathered into one compiled resource directory (vlmplat/resdir.h).
#pragma once

#include <vlmplat/wintypes.h>

#include <string>
#include <vector>

namespace vrc {

// A name-or-ordinal field: an ordinal when `ordinal` is set, else `text`
// (empty text: none).
struct NameOrOrdinal {
  WORD ordinal = 0;
  std::u16string text;
};

struct DialogItem {
  std::u16string className;  // when classAtom is 0
  WORD classAtom = 0;        // 0x80 BUTTON .. 0x85 COMBOBOX
  DWORD id = 0;
  NameOrOrdinal text;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0, exStyle = 0, helpId = 0;
  std::vector<BYTE> creationData;
};

struct Dialog {
  WORD id = 0;
  WORD language = 0;
  bool extended = false;
  DWORD style = 0, exStyle = 0, helpId = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu, windowClass;
  std::u16string caption;
  WORD pointSize = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// One compiled resource.
struct Resource {
  NameOrOrdinal type, name;  // names are kept upper-case
  WORD language = 0;
  std::vector<BYTE> data;
};

// The template bytes of a dialog: DLGTEMPLATE or DLGTEMPLATEEX with its items.
std::vector<BYTE> DialogBytes(const Dialog& dialog);

// Reads one source text (`origin` names it in messages) and appends what it
// defines. False with a message "origin:line: what" on the first fault.
bool CompileSource(const std::string& text, const std::string& origin, std::vector<Resource>* out,
                   std::string* error);
// Reads a dialog source into a Dialog (for tests and CompileSource).
bool ParseDialog(const std::string& text, const std::string& origin, Dialog* dialog, std::string* error);

// The compiled resource directory of the resources; false with a message for
// two resources of the same type, name and language.
bool DirectoryBytes(std::vector<Resource> resources, std::vector<BYTE>* out, std::string* error);

// Placeholder pictures and the animation (pictures.cpp).
// A packed DIB (BITMAPINFOHEADER, colour table, bottom-up rows) of a picture
// named by `recipe`; false for an unknown recipe or depth.
bool PictureDib(const std::string& recipe, int width, int height, int bitsPerPixel, std::vector<BYTE>* out);
// The RT_ICON image (DIB of doubled height, colours, then the 1-bit mask) of a recipe.
bool IconImage(const std::string& recipe, int width, int height, int bitsPerPixel, std::vector<BYTE>* out);
// The animation: an uncompressed RIFF AVI of `frames` frames.
std::vector<BYTE> BusyAnimation();

}  // namespace vrc
