// FreeType as the platform's text code calls it, from the library loaded the
// first time text needs it: a process that draws no outline text never maps
// FreeType, nor the libraries it pulls in. Each function forwards to
// FreeType's of the same name (FT_ in front). Without the library the ones
// that make a library or a face fail with FT_Err_Cannot_Open_Resource; the
// others are only reached through what those made, and do nothing or give 0.
#pragma once

#include <vlmplat/wintypes.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_GLYPH_H

namespace vlmft {

// Why this thread's last call found the library not loaded:
// ERROR_TOO_MANY_OPEN_FILES or ERROR_NOT_ENOUGH_MEMORY when loading it was
// refused for want of them (recorded as the last error's cause; the next
// call tries again), else ERROR_SUCCESS.
DWORD LoadShortage();

FT_Error Init_FreeType(FT_Library* library);
FT_Error Done_FreeType(FT_Library library);
FT_Error New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face);
FT_Error New_Memory_Face(FT_Library library, const FT_Byte* bytes, FT_Long size, FT_Long index, FT_Face* face);
FT_Error Done_Face(FT_Face face);
FT_Error Set_Char_Size(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt xDpi, FT_UInt yDpi);
FT_Error Set_Pixel_Sizes(FT_Face face, FT_UInt width, FT_UInt height);
void Set_Transform(FT_Face face, FT_Matrix* matrix, FT_Vector* delta);
FT_UInt Get_Char_Index(FT_Face face, FT_ULong code);
FT_Error Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags);
FT_Error Load_Char(FT_Face face, FT_ULong code, FT_Int32 flags);
FT_Error Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode);
void* Get_Sfnt_Table(FT_Face face, FT_Sfnt_Tag tag);
FT_Long MulFix(FT_Long a, FT_Long b);
void Matrix_Multiply(const FT_Matrix* a, FT_Matrix* b);
void Bitmap_Init(FT_Bitmap* bitmap);
FT_Error Outline_Decompose(FT_Outline* outline, const FT_Outline_Funcs* funcs, void* user);
void Outline_Get_CBox(const FT_Outline* outline, FT_BBox* box);
void Outline_Translate(const FT_Outline* outline, FT_Pos x, FT_Pos y);
FT_Error Outline_Get_Bitmap(FT_Library library, FT_Outline* outline, const FT_Bitmap* bitmap);

}  // namespace vlmft
