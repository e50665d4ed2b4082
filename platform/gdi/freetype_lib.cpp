// FreeType loaded on first use: see freetype_lib.h.
#include "gdi/freetype_lib.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "base/internal.h"

namespace vlmft {
namespace {

// Binds a fixed list of FreeType functions at run time and forwards each wrapper through the
// resulting table of pointers. The wrappers get the table from Lib(), which loads the library
// under a mutex and publishes the result through an atomic flag, so later calls take no lock. Each
// wrapper tests the table's loaded flag before using a pointer. A load refused for want of
// resources is noted per thread, for LoadShortage() to report afterwards.
constexpr const char* kLibrary = "libfreetype.so.6";

// Expanded twice, to declare the pointers and to look them up, so both stay in step. A name the
// library lacks turns every wrapper off, not just its own.
#define VLMFT_CALLS(X)                                                                                         \
  X(Init_FreeType) X(Done_FreeType) X(New_Face) X(New_Memory_Face) X(Done_Face) X(Set_Char_Size)              \
  X(Set_Pixel_Sizes) X(Set_Transform) X(Get_Char_Index) X(Load_Glyph) X(Load_Char) X(Render_Glyph)            \
  X(Get_Sfnt_Table) X(MulFix) X(Matrix_Multiply) X(Bitmap_Init) X(Outline_Decompose) X(Outline_Get_CBox)      \
  X(Outline_Translate) X(Outline_Get_Bitmap)

struct Entries {
// MulFix becomes a null pointer of the type of &FT_MulFix; decltype does not evaluate its operand,
// so this needs no linking against FreeType.
#define VLMFT_ENTRY(name) decltype(&FT_##name) name = nullptr;
  VLMFT_CALLS(VLMFT_ENTRY)
#undef VLMFT_ENTRY
  bool loaded = false;  // every entry found
};

// Lib() resets this on entry, so read it before the same thread makes another wrapper call.
thread_local DWORD g_shortage = ERROR_SUCCESS;

// Loaded on first use and kept for the life of the process (faces may
// outlive any caller). A load refused for want of descriptors or memory is
// tried again by the next call, once the process may have them again; a
// library that is missing or incomplete stays missing.
const Entries& Lib() {
  struct Loader {
    std::mutex mu;
    std::atomic<bool> done{false};
    Entries entries;
  };
  static Loader* l = new Loader;
  // Returned after a shortage in place of l->entries, which another thread's retry may be filling
  // by then.
  static const Entries none;
  g_shortage = ERROR_SUCCESS;
  // Pairs with the release stores below: a thread that sees true also sees the finished entries.
  if (l->done.load(std::memory_order_acquire)) return l->entries;
  std::lock_guard<std::mutex> hold(l->mu);
  // Another thread may have finished loading while this one waited; the mutex already orders the
  // reads, so relaxed is enough.
  if (l->done.load(std::memory_order_relaxed)) return l->entries;
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    if (const int shortage = vlmplat::DlopenShortage()) {
      vlmplat::SetLastErrorDetail(std::string("the font library ") + kLibrary +
                                  " cannot be loaded: " + vlmplat::FaultCause(shortage));
      // The done flag stays false on this path, which is what lets the next call retry.
      g_shortage = vlmplat::ErrorFromErrno(shortage);
      return none;
    }
    // Entries are still null and loaded is false, so later calls fail without another dlopen.
    l->done.store(true, std::memory_order_release);
    return l->entries;
  }
  Entries& e = l->entries;
  bool all = true;
#define VLMFT_FIND(name)                                                     \
  e.name = reinterpret_cast<decltype(&FT_##name)>(dlsym(lib, "FT_" #name)); \
  all = all && e.name;
  VLMFT_CALLS(VLMFT_FIND)
#undef VLMFT_FIND
  e.loaded = all;
  // Must follow the last write to the entries, since readers on the fast path hold no lock.
  l->done.store(true, std::memory_order_release);
  return e;
}

constexpr FT_Error kMissing = FT_Err_Cannot_Open_Resource;

}  // namespace

// Does not go through Lib(), which would clear the value.
DWORD LoadShortage() { return g_shortage; }

FT_Error Init_FreeType(FT_Library* library) {
  if (!Lib().loaded) return kMissing;
  // Once loaded is true the flag is set, so this second Lib() call returns the same table without
  // locking.
  return Lib().Init_FreeType(library);
}
FT_Error Done_FreeType(FT_Library library) { return Lib().loaded ? Lib().Done_FreeType(library) : kMissing; }
FT_Error New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face) {
  return Lib().loaded ? Lib().New_Face(library, path, index, face) : kMissing;
}
FT_Error New_Memory_Face(FT_Library library, const FT_Byte* bytes, FT_Long size, FT_Long index, FT_Face* face) {
  return Lib().loaded ? Lib().New_Memory_Face(library, bytes, size, index, face) : kMissing;
}
FT_Error Done_Face(FT_Face face) { return Lib().loaded ? Lib().Done_Face(face) : kMissing; }
FT_Error Set_Char_Size(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt xDpi, FT_UInt yDpi) {
  return Lib().loaded ? Lib().Set_Char_Size(face, width, height, xDpi, yDpi) : kMissing;
}
FT_Error Set_Pixel_Sizes(FT_Face face, FT_UInt width, FT_UInt height) {
  return Lib().loaded ? Lib().Set_Pixel_Sizes(face, width, height) : kMissing;
}
void Set_Transform(FT_Face face, FT_Matrix* matrix, FT_Vector* delta) {
  if (Lib().loaded) Lib().Set_Transform(face, matrix, delta);
}
// Index 0 is FreeType's missing glyph, the same answer as for a character the face lacks.
FT_UInt Get_Char_Index(FT_Face face, FT_ULong code) { return Lib().loaded ? Lib().Get_Char_Index(face, code) : 0; }
FT_Error Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags) {
  return Lib().loaded ? Lib().Load_Glyph(face, glyph, flags) : kMissing;
}
FT_Error Load_Char(FT_Face face, FT_ULong code, FT_Int32 flags) {
  return Lib().loaded ? Lib().Load_Char(face, code, flags) : kMissing;
}
FT_Error Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode) {
  return Lib().loaded ? Lib().Render_Glyph(slot, mode) : kMissing;
}
void* Get_Sfnt_Table(FT_Face face, FT_Sfnt_Tag tag) { return Lib().loaded ? Lib().Get_Sfnt_Table(face, tag) : nullptr; }
FT_Long MulFix(FT_Long a, FT_Long b) { return Lib().loaded ? Lib().MulFix(a, b) : 0; }
void Matrix_Multiply(const FT_Matrix* a, FT_Matrix* b) {
  if (Lib().loaded) Lib().Matrix_Multiply(a, b);
}
void Bitmap_Init(FT_Bitmap* bitmap) {
  if (Lib().loaded) Lib().Bitmap_Init(bitmap);
}
FT_Error Outline_Decompose(FT_Outline* outline, const FT_Outline_Funcs* funcs, void* user) {
  return Lib().loaded ? Lib().Outline_Decompose(outline, funcs, user) : kMissing;
}
// Without the library the box is left unwritten.
void Outline_Get_CBox(const FT_Outline* outline, FT_BBox* box) {
  if (Lib().loaded) Lib().Outline_Get_CBox(outline, box);
}
void Outline_Translate(const FT_Outline* outline, FT_Pos x, FT_Pos y) {
  if (Lib().loaded) Lib().Outline_Translate(outline, x, y);
}
FT_Error Outline_Get_Bitmap(FT_Library library, FT_Outline* outline, const FT_Bitmap* bitmap) {
  return Lib().loaded ? Lib().Outline_Get_Bitmap(library, outline, bitmap) : kMissing;
}

}  // namespace vlmft
