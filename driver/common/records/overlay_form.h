// The overlay form file (VFO): a page kept in a file and printed under or over
// the pages of later jobs. The rendering core writes and reads the files, the
// UI procedure library lists and checks them; both go through this one
// declaration and one header check, so a form the user can pick is a form
// that prints.
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include <cstddef>

constexpr WORD kOverlayFormVersion1 = 1;
constexpr WORD kOverlayFormVersion2 = 2;
constexpr WORD kOverlayFormHeaderSize1 = 96;
constexpr WORD kOverlayFormHeaderSize2 = 224;
constexpr DWORD kOverlayFormNameChars = 64;  // both names, terminator included

#pragma pack(push, 1)
struct OverlayFormHeader {
  char magic[4];            // "VFO1"
  WORD version;             // 1 or 2
  WORD headerSize;          // 96 for version 1, 224 for version 2
  BYTE reserved8[8];
  char name[64];            // ANSI, at most 63 bytes; zero when the name had no ANSI form
  LONG paperWidth;          // 0.1 mm
  LONG paperLength;         // 0.1 mm
  WORD colour;              // 1 greyscale, 2 colour
  WORD orientation;         // printed sheet: 1 portrait, 2 landscape
  WORD resolution;          // dots per inch
  WORD reserved94;
  WCHAR wideName[64];       // version 2: UTF-16, only when `name` is empty
};
#pragma pack(pop)
static_assert(sizeof(OverlayFormHeader) == 224);
static_assert(offsetof(OverlayFormHeader, name) == 16);
static_assert(offsetof(OverlayFormHeader, paperWidth) == 80);
static_assert(offsetof(OverlayFormHeader, colour) == 88);
static_assert(offsetof(OverlayFormHeader, resolution) == 92);
static_assert(offsetof(OverlayFormHeader, wideName) == 96);

// 1 when the first eight bytes hold the magic and a version that agrees with
// its header size (version 1 with 96, version 2 with 224), else 0.
BOOL Form_CheckHeader(const void* header);

// Reads the header of the form file at `path` into `out` (zero-filled first;
// a version 1 header leaves the wide name zero). 1 when the file is at least
// as long as its header and the header is valid.
BOOL Form_ReadHeader(LPCWSTR path, OverlayFormHeader* out);

// A network (UNC) path: the list is the user's to write, and such a path
// would make the printing process open a remote file under its own identity.
inline bool Form_IsNetworkPath(LPCWSTR path) {
  return (path[0] == u'\\' && path[1] == u'\\') || (path[0] == u'/' && path[1] == u'/');
}

// 1 when `path` names a file right inside `folder` (ignoring letter case and
// which separator each writer used, with or without the folder's trailing
// separator): a form the administrator's shared overlay folder holds. A
// path that climbs out of the folder or into a subfolder lies elsewhere.
BOOL Form_LiesInFolder(LPCWSTR path, LPCWSTR folder);

// Windows NT 4.0 keeps a printer's host form list ("FormCount", "Form%d",
// "SharedFormCount", "FormInitialDir") in the printer's section (its name as
// it stands) of ZURERU.INI in the Windows folder instead of the per-user key.
// On NT 4.0 the file's path and TRUE; FALSE elsewhere or when it does not fit.
BOOL Form_ListIniFile(LPWSTR path, DWORD capacity);

// The request the rendering core hands to the UI procedure library's
// GetFormFileName, and the Import button of the overlay dialogs too.
// 64-bit layout: the four address and handle fields are 8 bytes wide, so the
// fields sit at 0 mode, 8 maker, 16 printer, 24 driver, 32 owner, 40 path,
// 560 form name, 688 shared flag, 692 shared folder; 1,216 bytes in all.
struct FormFileDlgParams {
  DWORD mode;               // 0 name a new form file (save), other values import (open)
  LPCWSTR maker;            // maker word of the per-user key
  LPCWSTR printer;
  LPCWSTR driver;
  HWND owner;
  WCHAR path[MAX_PATH];     // in: where to start; out: the chosen file
  WCHAR formName[64];       // save mode out: the name the user typed
  DWORD sharedOnly;         // in: 1 propose the shared overlay folder; out: 1 the file lies in it
  WCHAR sharedFolder[MAX_PATH];
};
static_assert(offsetof(FormFileDlgParams, path) == 40);
static_assert(offsetof(FormFileDlgParams, formName) == 560);
static_assert(offsetof(FormFileDlgParams, sharedOnly) == 688);
static_assert(offsetof(FormFileDlgParams, sharedFolder) == 692);

// ---- the form's data ------------------------------------------------------------------------
// A form's data is the operator bytes of one captured page. Before a form is
// listed or used its data is checked as a PCL XL operator stream of the kinds
// a captured page holds: values each with their attribute, operators a page
// may carry (never the job's framing: no UEL, no PJL, no session, page or
// stream operators), reading operators inside their blocks each with its
// embedded data, every PushGS with its PopGS (the form leaves the graphics
// state of the page it is printed on as it found it), each character and
// font header of the size its operator announces and whole by its own
// header (format, class, size, rows), and nothing cut short.
enum class FormDataFault : BYTE {
  None,
  Unreadable,  // the file (or the store) could not be read
  Header,      // the file's header is not valid or is cut short
  Empty,       // no operator at all
  JobControl,  // a UEL or a PJL line where an operator belongs
  NotAToken,   // a byte that is no operator or value of the format
  NotInForm,   // an operator of a job's framing
  Misplaced,   // a token out of its place
  Cut,         // the data ends inside a token, an operator's attributes or a block
  Damaged,     // a character or font header disagrees with its size or format
};

struct FormDataCheck {
  FormDataFault fault;
  DWORD64 offset;    // where, counted from the first byte of the data
  BYTE byte;         // the byte found there
  const char* what;  // the token or block concerned, for the message
};

// Hands the next piece of the data: at most `want` bytes into `buffer`,
// `*got` 0 at its end; FALSE when the source cannot be read.
using FormDataSource = BOOL (*)(void* context, BYTE* buffer, DWORD want, DWORD* got);

// 1 when the data `source` gives is a usable form; `result` (may be null)
// says why not.
BOOL Form_CheckData(FormDataSource source, void* context, FormDataCheck* result);

// Form_ReadHeader, then the check of the data behind the header: 1 when the
// file is a usable form. `header` (may be null) is zero-filled on failure.
BOOL Form_CheckFile(LPCWSTR path, OverlayFormHeader* header, FormDataCheck* result);

// The reason of a check in words ("its data ends inside ReadImage begun at
// byte 812"), at most `capacity` - 1 bytes; the length written.
int Form_DescribeCheck(const FormDataCheck& check, char* buffer, DWORD capacity);
// The same as a wide text.
std::u16string Form_CheckReason(const FormDataCheck& check);

// Tells the debugger output that the form file `path` cannot be used, why,
// and what follows (`outcome`, such as "the job is not printed").
void Form_NoteUnusable(LPCWSTR path, const FormDataCheck& check, LPCWSTR outcome);
// The same for a form named as the user knows it ("file PATH", or its place
// in the list) with the reason in words.
void Form_NoteRefused(LPCWSTR form, LPCWSTR reason, LPCWSTR outcome);
