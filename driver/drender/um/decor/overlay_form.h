// Overlay forms on the rendering side: a job captured for form creation is
// saved as an overlay form file and listed for the user; a job that uses a
// form loads the file's operators into a page store, which job control sends
// as a named stream and executes on the pages.
#pragma once

#include <vlmplat/windows.h>

#include "jobctl/jobctl.h"
#include "records/overlay_form.h"
#include "store/store.h"

struct CorePDEV;
struct PageStore;

// Overlay kinds of the model ("Overlay_DlgType").
constexpr LONG kOverlayDevice = 0;   // forms are kept in the device
constexpr LONG kOverlayHost = 1;     // forms are files of this computer
constexpr LONG kOverlayHostAndDevice = 2;


// Appends the form data of the file (from byte `headerSize` to its end) to the
// emptied store. 1 when all of it is there.
BOOL Form_ReadData(LPCWSTR path, DWORD headerSize, PageStore* store);

// Writes `header` and the recorded bytes as the form file `path`, replacing
// an existing one. The bytes go to a temporary file beside it that takes the
// name only when complete, so a failure leaves any earlier file as it was and
// no partial form behind. 0 for an empty recording.
BOOL Form_CreateFile(LPCWSTR path, const OverlayFormHeader& header, const RecordedForm& data);
// The same inside the store transaction `store`: the whole file takes its
// name when it commits, and one that does not commit leaves neither it nor
// a change to an earlier file of that name.
BOOL Form_CreateFileAtCommit(LPCWSTR path, const OverlayFormHeader& header, const RecordedForm& data,
                             StoreTransaction& store);

// `format` ("Software\%s\%s\%s") filled with the maker word, the printer's
// driver name (empty when the printer cannot be opened) and the printer name
// without its leading backslashes, cut to `capacity` characters.
BOOL Core_BuildUserKeyPath(LPCWSTR format, LPCWSTR maker, LPCWSTR printerName, LPWSTR buffer, DWORD capacity);
// The driver name of the printer into `buffer` (empty on failure).
BOOL Core_GetPrinterDriverName(LPCWSTR printerName, LPWSTR buffer, DWORD capacity);

// The per-user value "Form<number>" into `buffer` (always terminated).
BOOL Form_ReadRegistry(LPCWSTR maker, LPCWSTR printerName, DWORD number, LPWSTR buffer, DWORD capacity);
// Lists `path` as the next "Form<n>" unless it is listed already (in any
// letter case) or lies in the shared overlay folder (`shared` 1).
BOOL Form_WriteRegistry(LPCWSTR maker, LPCWSTR printerName, LPCWSTR path, DWORD length, DWORD shared);

// The form at list position `position` (0-based) into the store. A missing
// entry, a network path, an invalid header or an unreadable file gives 0.
BOOL Form_LoadIntoStore(CorePDEV* pdev, PageStore* store, LONG position);

// Asks the UI procedure library beside this one for the form file
// (GetFormFileName). 0 when the user cancelled (last error ERROR_CANCELLED)
// or no dialog could be shown (another last error: missing library or export,
// no desktop).
BOOL Form_GetFileName(FormFileDlgParams* request);

// Saves the captured page as a form file and lists it, and remembers its
// folder as the one the form file dialog starts in next (unless it lies in
// the shared folder the dialog proposed): one store transaction with the
// file. 0 when nothing was saved; the last error then tells a user's cancel
// (ERROR_CANCELLED) from a failure, after which job control prints the
// captured page instead.
BOOL Form_SaveOverlayForm(CorePDEV* pdev, const RecordedForm& data);

// Builds the version 2 header of a form made by the job: name, paper size,
// colour, printed-sheet orientation and resolution.
void Form_BuildHeader(LPCWSTR formName, LONG width, LONG length, BYTE colorMode, BYTE sheetOrientation,
                      SHORT resolution, OverlayFormHeader* header);
