// The face table: face names to the packaged font files, fixed so that every
// machine lays text out alike. Common Windows faces map to their
// metric-compatible stand-ins.
#include <vlmplat/gdifont.h>
#include <vlmplat/text.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "gdi/fonts_internal.h"

namespace {

struct FaceFiles {
  const char16_t* name;
  const char* files[4];  // regular, bold, italic, bold italic
  BYTE charSet;
};

#define DEJAVU "/usr/share/fonts/truetype/dejavu/"
#define LIBERATION "/usr/share/fonts/truetype/liberation/"
#define IPA "/usr/share/fonts/opentype/ipafont-gothic/"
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
};

const FaceFiles* Find(const WCHAR* name) {
  if (!name) return nullptr;
  for (const FaceFiles& f : kFaces)
    if (lstrcmpiW(reinterpret_cast<LPCWSTR>(f.name), name) == 0) return &f;
  return nullptr;
}

}  // namespace

bool VlmFaceOf(const WCHAR* faceName, BOOL bold, BOOL italic, const char** path, BYTE* charSet,
               const WCHAR** canonical) {
  const FaceFiles* f = Find(faceName);
  if (!f) return false;
  *path = f->files[(bold ? 1 : 0) + (italic ? 2 : 0)];
  *charSet = f->charSet;
  *canonical = reinterpret_cast<const WCHAR*>(f->name);
  struct stat st;
  return ::stat(*path, &st) == 0;
}

BOOL VlmFindFontFile(const WCHAR* faceName, BOOL bold, BOOL italic, char* path, DWORD pathSize) {
  const char* file;
  BYTE charSet;
  const WCHAR* canonical;
  if (!VlmFaceOf(faceName, bold, italic, &file, &charSet, &canonical) || !path || std::strlen(file) >= pathSize)
    return FALSE;
  std::snprintf(path, pathSize, "%s", file);
  return TRUE;
}
