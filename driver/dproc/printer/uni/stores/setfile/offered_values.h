// The values a model offers for the document settings: the one rule that
// every way into the settings is held to, so that no record prints a choice
// the sheet cannot show, nor shows one its lists lack (a list that names no
// row keeps the sheet from being left).
//
// One row per field the sheet shows as a choice of the model: a row of one
// of the model's lists or of the library's option tables, a check box (0 or
// 1; 0 alone where the model hides the feature), a number within the model's
// range, or a value that follows another field (the resolution in dots per
// inch follows the resolution chosen). A value equal to the model's default
// is always offered.
//
//   - a settings file's import refuses a value no row offers (the key named);
//   - a job's setting on the command line is refused likewise;
//   - a stored record (the user's, the printer's, a favourite, a record an
//     earlier build stored) is settled: each such value is put back to the
//     model's default, which the sheet tells the user once.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>
#include <vector>

struct CapsPaper;
struct DeviceDescription;
struct OEMDEV;

// What the values are judged against.
struct OfferedModel {
  const DeviceDescription* desc = nullptr;
  // The model's defaults (the document template), or null: then 0 stands
  // for the default of a field the model hides.
  const OEMDEV* defaults = nullptr;
  // The papers of the printer (model papers, custom papers and forms), or
  // null: then the papers are not judged (a stored paper is the settings
  // merge's to settle).
  const std::vector<CapsPaper>* papers = nullptr;
  bool judgePapers() const { return papers != nullptr; }
};

// The model of the library: its record and its document template, no papers.
OfferedModel OfferedModelOfLibrary();

// Whether `value` is one the model offers for the [OEMDEV] field `key`,
// judged in `block` (the record the value goes into: a field that follows
// another is judged against it; may be null, then such a field takes any
// value). A field the rules do not name takes any value.
bool OemDev_ValueOffered(const OfferedModel& model, const OEMDEV* block, const char* key, LONG value);

// What the field may hold, in words for a message ("1, 2, 3, 4, 5, 7, 8 or
// 9", "1 to 999", "0 or 1", "0 (the model has no such feature)", "600 (what
// byResolution 0 gives)"); empty for a field the rules do not name.
void OemDev_DescribeOffered(const OfferedModel& model, const OEMDEV* block, const char* key, LPWSTR out,
                            DWORD units);

// Writes the debugger note that a settings text's value was refused: "The
// value nNup=6 of the section [OEMDEV] is not one the model offers and was
// not read; it may be 1, 2, 3, 4, 5, 7, 8 or 9."
void OemDev_NoteRefusedValue(const OfferedModel& model, const OEMDEV* block, const char* key, LONG value);

// The fields the rules name, in the order they are judged.
const char* const* OemDev_OfferedKeys(size_t* count);
// The key of the field's label in the settings summary ("ES_OutputOrder"),
// for a message that names it as the sheet does; null for a field the rules
// do not name.
const char* OemDev_OfferedLabelKey(const char* key);

// Which fields a settling takes: all, or the choices only (a sheet leaves
// the numbers the user types, copies and zoom, to its pages, which check
// them with a message of their own while they are typed).
enum class SettleScope { AllFields, ChoicesOnly };

// Puts every field of `block` that holds a value the model does not offer
// back to the model's default (a field that follows another to what that one
// gives), in the order of the rules, so that a field that follows is judged
// after the one it follows. Each field put back is added to `settled` (may
// be null) with the value it held. TRUE when a field changed.
struct SettledValue {
  const char* key;
  LONG value;  // the value it held
};
BOOL OemDev_SettleUnoffered(const OfferedModel& model, OEMDEV* block, SettleScope scope,
                            std::vector<SettledValue>* settled);

// A stored record the sheet reads besides its own settings (the printer's
// default settings an installer stored, which the Default buttons restore)
// settled in every field against the library's model, without a word: the
// sheet tells of its own settings once.
void OemDev_SettleStoredRecord(OEMDEV* block);

// The resolution fields (nResoH, nResoV, nResoHV, nBitsPixel) brought in
// line with the resolution chosen (byResolution), as the sheet's list sets
// them; TRUE when one changed. A resolution the model does not list leaves
// them as they are.
BOOL OemDev_FollowResolution(const DeviceDescription* desc, OEMDEV* block);
