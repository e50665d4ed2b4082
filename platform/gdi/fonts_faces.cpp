// The face table: face names to the packaged font files, fixed so that every
// machine lays text out alike. Common Windows faces map to their
// metric-compatible stand-ins.
#include <vlmplat/gdifont.h>
#include <vlmplat/text.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/internal.h"
#include "gdi/fonts_internal.h"
#include "gdi/freetype_lib.h"

namespace {

struct FaceFiles {
  const char16_t* name;
  const char* files[4];  // regular, bold, italic, bold italic
  BYTE charSet;
  LONG index = 0;  // the face inside a collection
  bool symbol = false;
};

#define DEJAVU "/usr/share/fonts/truetype/dejavu/"
#define LIBERATION "/usr/share/fonts/truetype/liberation/"
#define IPA "/usr/share/fonts/opentype/ipafont-gothic/"
#define WQY "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
const FaceFiles kFaces[] = {
    {u"DejaVu Sans", {DEJAVU "DejaVuSans.ttf", DEJAVU "DejaVuSans-Bold.ttf", DEJAVU "DejaVuSans-Oblique.ttf",
                      DEJAVU "DejaVuSans-BoldOblique.ttf"}, ANSI_CHARSET},
    {u"DejaVu Serif", {DEJAVU "DejaVuSerif.ttf", DEJAVU "DejaVuSerif-Bold.ttf", DEJAVU "DejaVuSerif-Italic.ttf",
                       DEJAVU "DejaVuSerif-BoldItalic.ttf"}, ANSI_CHARSET},
    {u"DejaVu Sans Mono", {DEJAVU "DejaVuSansMono.ttf", DEJAVU "DejaVuSansMono-Bold.ttf",
                           DEJAVU "DejaVuSansMono-Oblique.ttf", DEJAVU "DejaVuSansMono-BoldOblique.ttf"}, ANSI_CHARSET},
#define LIB4(f) {LIBERATION f "-Regular.ttf", LIBERATION f "-Bold.ttf", LIBERATION f "-Italic.ttf", LIBERATION f "-BoldItalic.ttf"}
    {u"Liberation Sans", LIB4("LiberationSans"), ANSI_CHARSET},
    {u"Arial", LIB4("LiberationSans"), ANSI_CHARSET},
    {u"Helvetica", LIB4("LiberationSans"), ANSI_CHARSET},
    {u"Liberation Sans Narrow", LIB4("LiberationSansNarrow"), ANSI_CHARSET},
    {u"Arial Narrow", LIB4("LiberationSansNarrow"), ANSI_CHARSET},
    {u"Liberation Serif", LIB4("LiberationSerif"), ANSI_CHARSET},
    {u"Times New Roman", LIB4("LiberationSerif"), ANSI_CHARSET},
    {u"Liberation Mono", LIB4("LiberationMono"), ANSI_CHARSET},
    {u"Courier New", LIB4("LiberationMono"), ANSI_CHARSET},
    {u"IPAGothic", {IPA "ipag.ttf", IPA "ipag.ttf", IPA "ipag.ttf", IPA "ipag.ttf"}, SHIFTJIS_CHARSET},
    {u"MS Gothic", {IPA "ipag.ttf", IPA "ipag.ttf", IPA "ipag.ttf", IPA "ipag.ttf"}, SHIFTJIS_CHARSET},
    {u"IPAPGothic", {IPA "ipagp.ttf", IPA "ipagp.ttf", IPA "ipagp.ttf", IPA "ipagp.ttf"}, SHIFTJIS_CHARSET},
    {u"MS PGothic", {IPA "ipagp.ttf", IPA "ipagp.ttf", IPA "ipagp.ttf", IPA "ipagp.ttf"}, SHIFTJIS_CHARSET},
    // A collection of two faces: the second is chosen by its family name.
    {u"WenQuanYi Micro Hei", {WQY, WQY, WQY, WQY}, ANSI_CHARSET, 0},
    {u"WenQuanYi Micro Hei Mono", {WQY, WQY, WQY, WQY}, ANSI_CHARSET, 1},
    // The symbol face: symbol-encoded codes drawn with the DejaVu glyphs of
    // the characters the encoding stands for.
    {u"Symbol", {DEJAVU "DejaVuSans.ttf", DEJAVU "DejaVuSans-Bold.ttf", DEJAVU "DejaVuSans-Oblique.ttf",
                 DEJAVU "DejaVuSans-BoldOblique.ttf"}, SYMBOL_CHARSET, 0, true},
};

const FaceFiles* Find(const WCHAR* name) {
  if (!name) return nullptr;
  for (const FaceFiles& f : kFaces)
    if (lstrcmpiW(reinterpret_cast<LPCWSTR>(f.name), name) == 0) return &f;
  return nullptr;
}

// A shortage of the process met while opening a font file: named with the
// file as the cause of the error it returns.
DWORD Shortage(const char* path, int err) {
  vlmplat::SetLastErrorDetail(std::string("the font file ") + path + " cannot be opened: " + vlmplat::FaultCause(err));
  return vlmplat::ErrorFromErrno(err);
}

bool IsShortage(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM; }

}  // namespace

DWORD VlmFaceShortage(const char* path, int ftError) {
  if (ftError == FT_Err_Out_Of_Memory) return Shortage(path, ENOMEM);
  if (const DWORD library = vlmft::LoadShortage()) return library;
  // FreeType keeps no errno: the file is opened again to learn why it could not be.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IsShortage(errno) ? Shortage(path, errno) : ERROR_SUCCESS;
  ::close(fd);
  return ERROR_SUCCESS;
}

DWORD VlmReadFontFile(const char* path, std::vector<BYTE>* bytes) try {
  bytes->clear();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IsShortage(errno) ? Shortage(path, errno) : vlmplat::ErrorFromErrno(errno);
  struct stat st;
  int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (!err) bytes->resize(size_t(st.st_size));
  for (size_t done = 0; !err && done < bytes->size();) {
    const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;  // cut short while read
      break;
    }
    done += size_t(n);
  }
  ::close(fd);
  if (err) bytes->clear();
  return err ? vlmplat::ErrorFromErrno(err) : ERROR_SUCCESS;
} catch (const std::bad_alloc&) {
  bytes->clear();
  return Shortage(path, ENOMEM);
}

bool VlmFaceOf(const WCHAR* faceName, BOOL bold, BOOL italic, VlmFace* out) {
  if (!faceName || !out) return false;
  const bool vertical = faceName[0] == u'@';
  const FaceFiles* f = Find(faceName + (vertical ? 1 : 0));
  if (!f) return false;
  out->path = f->files[(bold ? 1 : 0) + (italic ? 2 : 0)];
  out->index = f->index;
  out->charSet = f->charSet;
  out->symbol = f->symbol;
  out->vertical = vertical;
  out->family = std::u16string(vertical ? u"@" : u"") + f->name;
  struct stat st;
  return ::stat(out->path, &st) == 0;
}

BOOL VlmFindFontFile(const WCHAR* faceName, BOOL bold, BOOL italic, char* path, DWORD pathSize) {
  VlmFace face;
  if (!VlmFaceOf(faceName, bold, italic, &face) || !path || std::strlen(face.path) >= pathSize) return FALSE;
  std::snprintf(path, pathSize, "%s", face.path);
  return TRUE;
}
