// Whether the printing host runs the library, and finding an installed TrueType face.
#include <cstring>
#include <initializer_list>

#include "uikit/hostquery/host_queries.h"

namespace {

// The state of one search, handed to the enumeration callback through its LPARAM.
struct FaceSearch {
  LOGFONTW wanted;
  LOGFONTW found;
  bool sameItalic;
  bool hit;
};

int FaceCallback(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* s = reinterpret_cast<FaceSearch*>(lParam);
  // Returning 1 goes on to the next font, 0 ends the enumeration. The face name is compared with
  // case.
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  if (s->sameItalic && (font->lfItalic != 0) != (s->wanted.lfItalic != 0)) return 1;
  if (lstrcmpW(font->lfFaceName, s->wanted.lfFaceName) != 0) return 1;
  s->found = *font;
  s->hit = true;
  return 0;
}

}  // namespace

BOOL GetHostExePath(WCHAR* path, DWORD size) {
  if (!path || size == 0) return FALSE;
  std::memset(path, 0, size * sizeof(WCHAR));
  const DWORD n = GetModuleFileNameW(nullptr, path, size);
  // A result equal to the size means the path was cut, which counts as failure.
  return n != 0 && n < size;
}

BOOL GetHostExeName(WCHAR* name, DWORD size) {
  WCHAR path[520];
  if (!name || size == 0 || !GetHostExePath(path, 520)) return FALSE;
  const WCHAR* start = path;
  for (const WCHAR* at = path; *at; ++at)
    if (*at == u'\\' || *at == u'/') start = at + 1;
  lstrcpynW(name, start, int(size));
  return TRUE;
}

BOOL IsSplwow64ExeName(LPCWSTR exeName) { return exeName && lstrcmpiW(exeName, u"SPLWOW64.EXE") == 0; }

BOOL IsHostSplwow64() {
  WCHAR name[MAX_PATH];
  return GetHostExeName(name, MAX_PATH) && IsSplwow64ExeName(name);
}

BOOL IsHostExplorer() {
  WCHAR name[MAX_PATH];
  return GetHostExeName(name, MAX_PATH) && lstrcmpiW(name, u"explorer.exe") == 0;
}

BOOL FindFontFace(HDC dc, LPVOID, LPCWSTR face, BYTE italic, LOGFONTW* out) {
  if (!face || !out) return FALSE;
  FaceSearch s{};
  s.wanted.lfCharSet = DEFAULT_CHARSET;
  s.wanted.lfItalic = italic;
  lstrcpynW(s.wanted.lfFaceName, face, 32);
  // The first pass insists on the wanted italic; the second accepts either style if the first
  // found nothing.
  for (bool sameItalic : {true, false}) {
    s.sameItalic = sameItalic;
    LOGFONTW query = s.wanted;
    EnumFontFamiliesExW(dc, &query, FaceCallback, reinterpret_cast<LPARAM>(&s), 0);
    if (s.hit) break;
  }
  if (!s.hit) return FALSE;
  *out = s.found;
  // After the second pass the font found may differ in italic, so the caller's wish is written
  // back.
  out->lfItalic = italic;
  out->lfWidth = 0;
  out->lfWeight = 0;
  return TRUE;
}
