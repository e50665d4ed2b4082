// The face table shared by the engine's font objects and the display fonts.
#pragma once

#include <vlmplat/gdifont.h>

#include <string>
#include <vector>

// What a face name stands for: the file, the face inside it (a collection
// holds several), the character set the face is realised in, and the family
// name the font reports ("@" kept in front for a vertical face).
struct VlmFace {
  const char* path = nullptr;
  LONG index = 0;
  BYTE charSet = 0;
  bool symbol = false;  // codes are the symbol encoding, not Unicode
  bool vertical = false;
  std::u16string family;
};

// The face of a name (without regard to case; a leading "@" asks for the
// vertical form of the face) in a style; false for an unknown face or a
// missing file.
bool VlmFaceOf(const WCHAR* faceName, BOOL bold, BOOL italic, VlmFace* out);

// The Unicode character a symbol-encoded code (0x20 to 0xFF, or the same in
// the private-use range U+F020 to U+F0FF) stands for; 0 for a code without one.
char16_t VlmSymbolToUnicode(WCHAR code);

// Why a face of the font file `path` could not be made (`ftError` is what
// FreeType said): ERROR_TOO_MANY_OPEN_FILES or ERROR_NOT_ENOUGH_MEMORY when
// the process lacked descriptors or memory for it, recorded as the last
// error's cause with the file; ERROR_SUCCESS for a file that is missing or
// no font, which the callers' fallbacks serve.
DWORD VlmFaceShortage(const char* path, int ftError);
// Reads a font file whole: ERROR_SUCCESS, or the error that stopped it (a
// shortage recorded as above).
DWORD VlmReadFontFile(const char* path, std::vector<BYTE>* bytes);
