// The TrueType fonts that page decorations draw their texts with, found on a
// display context as a user's programs would find them.
#pragma once

#include <vlmplat/windows.h>

// Looks the face up on `dc` (TrueType fonts only): first a font whose italic
// byte equals `italic`, then any; copies its LOGFONT over `font`, with the
// italic byte set to `italic` and width and weight 0. FALSE, `font`
// unchanged, when the face has no TrueType font.
BOOL Font_FindTrueTypeFace(HDC dc, LPCWSTR face, BYTE italic, LOGFONTW* font);

// A font selected into a device context for one decoration, undone on
// destruction (the old font back, the new one deleted).
class SelectedFont {
 public:
  SelectedFont(HDC dc, const LOGFONTW& font);
  ~SelectedFont();
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;
  bool ok() const { return font_ != nullptr; }
  // Gives the context its old font back now (the destructor then does nothing).
  void Release();

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};
