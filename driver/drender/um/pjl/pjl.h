// The PJL job header and trailer of the rendering core.
//
// Every PJL line of a job comes from the command templates of the model's
// template file VLMDRVXM.VPD. The template set is loaded once per device
// context (PJL_LoadTemplates) and is read-only while jobs run. The writers
// take a small per-job context (PjlJob) that the rendering core fills from
// its device record; they keep no process-wide state, so two jobs on two
// threads produce the same bytes as each run alone.
//
// Values that come from the job, the user or an application pass one rule
// before they reach a PJL line (PJL_CleanOutsideValue): every control
// character becomes a blank (bytes 0-31 and 127, and in a UTF-8 value the
// characters U+0080-U+009F; an ANSI code page has no such characters, one
// it lacks becomes its default character) and every double quote a single
// quote, and the two-backslash line-break rule is not applied to them.
// Such a value can therefore neither end its line or its quoted value nor
// start a new PJL command. Before that rule each kind is converted so:
//   - UTF-16 texts (user name, document and custom job name, host name,
//     e-mail address, recipient, department, tree domain, expense code): to
//     UTF-8 or the ANSI code page by the placeholder's UTF-8 flag;
//   - 8-bit texts of the job (driver job id, access number): taken as ANSI
//     text, converted to UTF-8 when the placeholder asks for it;
//   - interim-input texts (control id, selection id, screen id, input
//     string): the deciphered bytes as they are, whatever the placeholder's
//     flag; a CR LF in an input string first becomes two backslashes.
// Stored passwords are the model's kind of value (the line-break rule
// applies), but a CR LF pair in one goes out as two backslashes and a lone
// CR or LF as a blank, so no value can break its line. Template text from the
// model's own template file keeps its escapes.
#pragma once

#include <vlmplat/wintypes.h>

#include "cipher/keys.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devdmode.h"
#include "records/oemdev.h"

// ---- the template set ---------------------------------------------------------------------------

#define PJL_NAME_SIZE 32
#define PJL_TEXT_SIZE 1024        // start-command and end-command texts (1,023 bytes and a NUL)
#define PJL_PAGE_TEXT_SIZE 512    // begin-page texts (511 bytes and a NUL)
#define PJL_MAX_GROUPS 512
#define PJL_VALUE_SIZE 1024
#define PJL_LINE_SIZE 2048

// One template of a group. The text is the stored text with its quotes,
// escapes and option part, cut to PJL_TEXT_SIZE (begin-page texts to
// PJL_PAGE_TEXT_SIZE) with its NUL. The texts of a loaded list sit in the
// list's own block, each only as long as it is: a device context keeps
// several hundred templates, nearly all of them a few bytes long.
struct PjlCommandTemplate {
  char name[PJL_NAME_SIZE];
  const char* text;  // never null in a loaded list; the end marker's is ""
};

// One group; `templates` ends with a template whose name is empty (none when
// its allocation failed). A list of groups ends with a group whose name is empty.
struct PjlCommandGroup {
  char name[PJL_NAME_SIZE];
  PjlCommandTemplate* templates;
};

// What one device context loads from VLMDRVXM.VPD. A list is none when its
// section is missing. The key and model identifiers of "PJL_Encryption" live
// here, per device context, instead of process-wide.
struct PjlTemplateSet {
  PjlCommandGroup* beginPage;
  PjlCommandGroup* startCommand;
  PjlCommandGroup* endCommand;
  LONG encKeyId;   // 1 unless "EncKeyID" gives a value above 0
  LONG modelId;    // 0 unless "ModelID" gives a value above 0
  BOOL damaged;    // the file is cut short or names data past its end: lists may lack lines
};

// Loads the set from the file VLMDRVXM.VPD at `path`. A missing or unreadable
// file leaves every list none; a broken section leaves its list none or cut
// short, and a file cut short is marked `damaged`. Never fails otherwise.
// Free with PJL_FreeTemplates.
void PJL_LoadTemplates(PjlTemplateSet* set, LPCWSTR path);
// The same over the bytes of a template file (tests and the fuzz target).
void PJL_LoadTemplatesFromBytes(PjlTemplateSet* set, const BYTE* data, DWORD size);
void PJL_FreeTemplates(PjlTemplateSet* set);

// Offset of the section header named `name` (whole name, any case), or 0.
DWORD PJL_FindSection(const BYTE* data, DWORD size, LPCSTR name);
// The group with exactly this name (case-sensitive), or none.
const PjlCommandGroup* PJL_FindGroup(const PjlCommandGroup* list, LPCSTR name);
// Index of the template with exactly this name, or of the closing empty template.
int PJL_FindTemplate(const PjlCommandTemplate* templates, LPCSTR name);

// ---- the per-job context ------------------------------------------------------------------------

// Where expanded text goes: the spooler output buffer, or the page store while
// the job is recorded. Returns FALSE when the text could not be taken.
typedef BOOL (*PjlWriteFn)(void* user, const void* data, DWORD length);

// The encipherment the user interface stored the passwords with (the model
// description's "UI_Encryption" section).
struct PjlUiEncryption {
  LONG mode;      // 0 none, 1 DES, 2 AES
  LONG encKeyId;  // 1 by default
  LONG modelId;   // 0 by default
};

// One row of the colour-setting command list: in colour mode `mode`
// ("Color_Auto", ...), the header group `group` writes its template `templateName`.
struct PjlColorSettingRow {
  char mode[PJL_NAME_SIZE];
  char group[PJL_NAME_SIZE];
  char templateName[PJL_NAME_SIZE];
};

#define PJL_INTERSHEET_ENTRY_SIZE 578
#define PJL_INTERSHEET_HEAD_SIZE 78

// The identifiers of a device family and the key they select.
struct PjlCodeNameRow {
  const char* codeName;
  LONG keyId;
  LONG modelId;
};

struct PjlJob {
  // ---- filled by the rendering core before the header is written ----
  const PjlTemplateSet* templates;
  OEMDEV* oemdev;               // the job's settings; only the copy-protect pattern of TYPE2 models writes nStampType
  const DevOption* devOption;   // the job's installed options
  const DevDMode* devDMode;     // printer-wide settings (host name, access number); may be none
  SHORT dmCollate;              // public DEVMODE field
  const DeviceDescription* desc;
  const DeviceOptionTable* deviceOptions;  // the model's installed-option table; may be none
  const PjlColorSettingRow* colorSettings; // ends with an empty mode; may be none
  PjlUiEncryption uiEncryption;
  const CipherKeys* keys;       // the driver folder's key set; none: enciphered fields stay empty
  // Code-name tables of the device families (none: the built-in tables).
  const PjlCodeNameRow* aesCodeNames;
  const PjlCodeNameRow* desCodeNames;
  HANDLE printer;
  DWORD spoolJobId;
  UINT ansiCodePage;            // 0: the system's (GetACP)

  // Job facts.
  const WCHAR* documentName;    // from DrvStartDoc; may be none
  char driverJobId[27];         // from escape 0x30007, 26 characters
  const BYTE* interim;          // the interim-input record (4,472 bytes) or none
  DWORD interimSize;
  const BYTE* interSheet;       // the inter-sheet list record (78-byte head, 578-byte entries) or none
  DWORD interSheetSize;
  // The job's paper as the model helpers resolve it from nPaperSize and
  // nOutPaperSize (the special output ids print on the input paper), its
  // size in 0.1 mm, and the model's custom size limits for the installed
  // options. The header's print position and binding side follow it too.
  LONG outPaperId;
  LONG outPaperWidth, outPaperLength;
  LONG customMinWidth, customMaxWidth, customMinLength, customMaxLength;
  // The local date; all zero: the clock.
  WORD year, month, day;

  // Who prints. Both may be none; a name that cannot be had is empty.
  void* identityUser;
  BOOL (*getCallingUser)(void* user, WCHAR* out, DWORD units);
  BOOL (*getJobOwner)(void* user, HANDLE printer, DWORD jobId, WCHAR* out, DWORD units);

  PjlWriteFn write;
  void* writeUser;

  // ---- written by the header walk ----
  WORD collatedCopies;          // nCopies when the device collates, else 0
  WORD controlIndex;            // the interim-input control being written
  BOOL chapterSource;           // the inter-sheet list is the source of "Chapter"
  WORD interSheetIndex;         // current inter-sheet entry (stays 0)
  // Set when a field had to be enciphered or deciphered but `keys` is none or
  // not a valid key set: the field went out empty, so the header must not be sent.
  mutable BOOL keysMissing;
  // Set when memory ran out for a template's text or value: a line went out
  // short or not at all, so the job must not print with this header.
  mutable BOOL outOfMemory;
};

// ---- the engine and the writers -------------------------------------------------------------------

// Expands one template text and writes it: 1 when written, omitted under
// "/OMIT" or empty; 0 when nothing was written because of an error.
int PJL_ExpandTemplate(PjlJob* job, const char* text);

// Parses the placeholder at `text` (from its "%") and computes its value.
// `value` has `capacity` bytes (1,024). 1 on success, 0 when malformed or the
// key's writer fails.
int PJL_GetKeyValue(PjlJob* job, const char* text, char* value, DWORD capacity, DWORD* valueLength,
                    int* cipher);

// Finds group `group` in a list and expands its template `name`; nothing when
// either is missing.
void PJL_WriteTemplate(PjlJob* job, const PjlCommandGroup* group, LPCSTR name);

void PJL_WriteJobHeader(PjlJob* job);
void PJL_WriteJobTrailer(PjlJob* job);

// Reads the model description's "UI_Encryption" entry (an open VLMDRVXD.VPD).
struct DataFile;
PjlUiEncryption PJL_ReadUiEncryption(DataFile* file);

// ---- conversions and job facts (exposed for tests) --------------------------------------------------

// The outside-value rule described at the top of this file, in place; `utf8`
// when the value is UTF-8 text (it may get shorter).
void PJL_CleanOutsideValue(char* value, BOOL utf8);
BOOL PJL_WideToAnsi(const WCHAR* text, int length, char* out, DWORD capacity, UINT codePage);
BOOL PJL_WideToUtf8(const WCHAR* text, int length, char* out, DWORD capacity);
BOOL PJL_WideToNarrow(const WCHAR* text, BOOL utf8, char* out, DWORD capacity, UINT codePage);
BOOL PJL_ToNarrowValue(const char* text, BOOL utf8, char* out, DWORD capacity, UINT codePage);
// mode 1 UTF-8, 2 ANSI.
BOOL PJL_GetUserName(PjlJob* job, char* out, DWORD capacity, int mode);
// The first 17 units of the job's host name; mode as above.
BOOL PJL_GetHostName(const PjlJob* job, char* out, DWORD capacity, int mode);
void PJL_ChapterPageList(const PjlJob* job, const WCHAR* chapterText, char* out, DWORD capacity);

// ---- passwords ----------------------------------------------------------------------------------

// Deciphers a stored password in place by the user-interface encipherment;
// returns the text length and terminates the text when it is shorter than
// the buffer.
INT PJL_DecryptPassword(const PjlJob* job, BYTE* buffer, LONG storedLength, DWORD bufferSize);
// The same, always with AES (the interim-input values).
INT PJL_DecryptCacheText(const PjlJob* job, BYTE* buffer, LONG storedLength, DWORD bufferSize);
// Enciphers the value text in place for the device; the result length in
// bytes, 0 when nothing could be enciphered. With no cipher named by the
// model, the value stays plain and the result is its length.
DWORD PJL_EncryptValue(const PjlJob* job, int cipher, BYTE* value, DWORD limit);
void PJL_SelectKeyAES(const PjlJob* job, LONG* keyId, LONG* modelId);
void PJL_SelectKeyDES(const PjlJob* job, LONG* keyId, LONG* modelId);
