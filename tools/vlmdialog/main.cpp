// vlmdialog: opens a dialog template of a resource library, with a dialog
// procedure that does nothing, and writes its picture; --all writes one
// picture per template of the library and an index page listing them.
#include <vlmplat/resdir.h>
#include <vlmplat/windows.h>

#include "file_io.h"
#include "options.h"
#include "preview.h"
#include "watermark.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const DWORD kDialogType = DWORD(reinterpret_cast<ULONG_PTR>(RT_DIALOG));

// The dialog templates a library holds: from its compiled resource directory,
// or from the plain resource table of a library built without one.
std::vector<DWORD> DialogIds(HMODULE module) {
  std::vector<DWORD> ids;
  auto dir = reinterpret_cast<const BYTE*>(GetProcAddress(module, VLM_RESOURCE_DIRECTORY_NAME));
  VLM_RESDIR_HEADER h{};
  if (dir != nullptr) std::memcpy(&h, dir, sizeof h);
  if (dir != nullptr && h.magic == VLM_RESDIR_MAGIC && h.entryOffset <= h.totalSize &&
      DWORD64(h.entryCount) * sizeof(VLM_RESDIR_ENTRY) <= h.totalSize - h.entryOffset) {
    for (DWORD i = 0; i < h.entryCount; ++i) {
      VLM_RESDIR_ENTRY e;
      std::memcpy(&e, dir + h.entryOffset + size_t(i) * sizeof e, sizeof e);
      if (e.type == kDialogType && !(e.name & VLM_RESDIR_NAMED) && (ids.empty() || ids.back() != e.name))
        ids.push_back(e.name);
    }
    return ids;
  }
  auto table = reinterpret_cast<const VLM_RESOURCE*>(GetProcAddress(module, VLM_RESOURCE_TABLE_NAME));
  for (const VLM_RESOURCE* r = table; r && r->type != 0; ++r)
    if (r->type == kDialogType) ids.push_back(r->id);
  return ids;
}

const toolio::CommandLine kCommandLine{
    "vlmdialog",
    {"LIBRARY ID OUT.png", "--all LIBRARY OUTDIR", "--preview DRIVERDIR OUT.png [--printer-view] [-s KEY=VALUE]...",
     "--watermark OUT.png [--size WxH] [-s KEY=VALUE]..."},
    "Opens the dialog template ID of LIBRARY (a resource library such as\n"
    "VLMDRVXS.DLL) without a user and writes its picture as PNG; with --all,\n"
    "writes dialog_ID.png for every template and OUTDIR/index.html listing them;\n"
    "with --preview, the Basics page of DRIVERDIR with its preview pane painted\n"
    "for the default settings changed by each -s (keys as vlmprint takes them),\n"
    "the binding edge kept on the printed sheet's edges as the sheet keeps it;\n"
    "with --watermark, the watermark preview (330 x 130 pixels unless --size)\n"
    "for the default settings changed by each -s (WmkInfo.szWmkStr=TEXT, ...).\n",
    {
        {0, "all", nullptr, "every template of LIBRARY, and an index page"},
        {0, "preview", nullptr, "the Basics page of DRIVERDIR with its preview pane"},
        {0, "watermark", nullptr, "the watermark preview"},
        {0, "printer-view", nullptr, "(--preview) the pane as the printer sees the sheet"},
        {'s', "set", "KEY=VALUE", "(--preview, --watermark) a setting changed from the default"},
        {0, "size", "WxH", "(--watermark) the picture's size in pixels, 16 to 4000 each"},
    },
    "Exit status: 0 written; 1 a library, template or picture failed; 2 a\n"
    "mistake in the arguments.\n",
};

int Usage(const std::string& mistake = {}) { return toolio::Usage(kCommandLine, mistake); }

std::u16string Wide(const std::string& s) {
  std::u16string w;
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return w;
  w.resize(size_t(n));
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
  w.pop_back();
  return w;
}

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A sheet-sized window that pages (child templates) sit in.
HWND Host() {
  static HWND host = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1400, 1000, nullptr, nullptr,
                                     nullptr, nullptr);
  return host;
}

// Writes one template's picture; the error says why it could not.
bool Picture(HMODULE module, DWORD id, const std::string& out, std::string* why, std::u16string* caption, SIZE* size) {
  HWND dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(id), Host(), Quiet, 0);
  if (dialog == nullptr) {
    DWORD e = GetLastError();
    *why = e == ERROR_RESOURCE_NAME_NOT_FOUND || e == ERROR_RESOURCE_TYPE_NOT_FOUND ? "no such dialog template"
           : e == ERROR_INVALID_DATA ? "the template is damaged"
                                     : "the dialog cannot be made (" + toolio::SystemErrorText(e) + ")";
    return false;
  }
  ShowWindow(dialog, SW_SHOW);
  WCHAR text[256] = {};
  GetWindowTextW(dialog, text, 256);
  *caption = text;
  RECT r;
  GetWindowRect(dialog, &r);
  *size = SIZE{r.right - r.left, r.bottom - r.top};
  bool ok = VlmSaveWindowPng(dialog, Wide(out).c_str()) != FALSE;
  if (!ok) *why = "cannot write " + out + ": " + toolio::SystemErrorText(GetLastError());
  DestroyWindow(dialog);
  return ok;
}

std::string Html(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c == u'<') out += "&lt;";
    else if (c == u'>') out += "&gt;";
    else if (c == u'&') out += "&amp;";
    else if (c == u'"') out += "&quot;";
    else if (c < 0x80) out += char(c);
    else out += "&#" + std::to_string(unsigned(c)) + ";";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  if (const int status = toolio::ParseCommandLine(kCommandLine, argc, argv, &args); status >= 0) return status;
  const bool all = args.Has("all"), preview = args.Has("preview"), watermark = args.Has("watermark");
  std::vector<std::string> settings;
  for (const toolio::GivenOption& given : args.options)
    if (given.option->name == std::string("set")) settings.push_back(given.value);
  const std::vector<std::string>& words = args.operands;
  if (int(all) + int(preview) + int(watermark) > 1) return Usage("give one of --all, --preview and --watermark");
  const size_t wanted = watermark ? 1 : preview || all ? 2 : 3;
  if (words.size() != wanted) return Usage(words.size() < wanted ? "too few arguments" : "too many arguments");
  // Every argument names a library, a folder or a picture to write.
  for (const std::string& word : words)
    if (toolio::IsStandardStream(word)) return toolio::Refuse(kCommandLine, toolio::NoStandardStream("a file or folder"));
  if ((args.Has("printer-view") && !preview) || (!settings.empty() && !preview && !watermark))
    return Usage("--printer-view belongs to --preview, -s to --preview and --watermark");
  if (args.Has("size") && !watermark) return Usage("--size belongs to --watermark");
  if (preview) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    return PreviewPicture(Wide(words[0]), settings, args.Has("printer-view"), Wide(words[1]));
  }
  if (watermark) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    SIZE size{330, 130};
    if (const std::string* text = args.Last("size")) {
      int w = 0, h = 0;
      char extra = 0;
      if (std::sscanf(text->c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 4000 || h > 4000) {
        std::fprintf(stderr, "vlmdialog: '%s' is no size (WxH, 16 to 4000 pixels each)\n", text->c_str());
        return 2;
      }
      size = SIZE{w, h};
    }
    return WatermarkPicture(settings, size, Wide(words[0]));
  }
  const std::string library = words[0];
  HMODULE module = LoadLibraryW(Wide(library).c_str());
  if (module == nullptr) {
    std::fprintf(stderr, "vlmdialog: cannot load %s (%s)\n", library.c_str(), toolio::SystemErrorText(GetLastError()).c_str());
    return 1;
  }
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  if (!all) {
    char* end = nullptr;
    unsigned long id = std::strtoul(words[1].c_str(), &end, 10);
    if (end == words[1].c_str() || *end != 0 || id == 0 || id > 0xFFFF) {
      std::fprintf(stderr, "vlmdialog: '%s' is no template id (1 to 65535)\n", words[1].c_str());
      return 2;
    }
    std::string why;
    std::u16string caption;
    SIZE size{};
    if (!Picture(module, DWORD(id), words[2], &why, &caption, &size)) {
      std::fprintf(stderr, "vlmdialog: template %lu: %s\n", id, why.c_str());
      return 1;
    }
    return 0;
  }
  std::vector<DWORD> ids = DialogIds(module);
  if (ids.empty()) {
    std::fprintf(stderr, "vlmdialog: %s has no dialog templates\n", library.c_str());
    return 1;
  }
  const std::string dir = words[1];
  CreateDirectoryW(Wide(dir).c_str(), nullptr);  // an existing folder is fine
  std::string index = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dialog templates</title></head>\n<body>\n"
                      "<h1>Dialog templates of " + Html(Wide(library)) + "</h1>\n";
  int failed = 0;
  for (DWORD id : ids) {
    std::string file = "dialog_" + std::to_string(id) + ".png";
    std::string why;
    std::u16string caption;
    SIZE size{};
    index += "<h2>" + std::to_string(id) + "</h2>\n";
    if (Picture(module, id, dir + "/" + file, &why, &caption, &size)) {
      index += "<p>" + Html(caption) + " (" + std::to_string(size.cx) + " x " + std::to_string(size.cy) +
               " pixels)</p>\n<img src=\"" + file + "\" alt=\"template " + std::to_string(id) + "\">\n";
    } else {
      ++failed;
      std::fprintf(stderr, "vlmdialog: template %u: %s\n", unsigned(id), why.c_str());
      index += "<p>not made: " + Html(Wide(why)) + "</p>\n";
    }
  }
  index += "</body></html>\n";
  FILE* f = std::fopen((dir + "/index.html").c_str(), "w");
  if (f == nullptr || std::fputs(index.c_str(), f) < 0 || std::fclose(f) != 0) {
    std::fprintf(stderr, "vlmdialog: cannot write %s/index.html\n", dir.c_str());
    return 1;
  }
  std::printf("vlmdialog: %zu templates, pictures in %s (index.html)\n", ids.size() - size_t(failed), dir.c_str());
  return failed ? 1 : 0;
}
