// Builds binary dialog templates (DLGTEMPLATE or DLGTEMPLATEEX) for tests,
// field by field as the format lays them out, so fixtures read like the
// readable dialog sources the resource compiler takes.
#pragma once

#include <vlmplat/winuser.h>

#include <string>
#include <vector>

namespace vlmtest {

// A name-or-ordinal field: an ordinal (0xFFFF, id), a name, or empty (0x0000).
struct NameOrOrd {
  NameOrOrd() = default;
  NameOrOrd(int ordinal) : isOrdinal(true), ordinal(WORD(ordinal)) {}
  NameOrOrd(const char16_t* text) : name(text) {}
  NameOrOrd(std::u16string text) : name(std::move(text)) {}
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string name;
};

constexpr int kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84, kComboBox = 0x85;

struct DlgItemSpec {
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrd cls;
  NameOrOrd title;
  DWORD exStyle = 0;
  DWORD helpId = 0;
  std::vector<BYTE> data;
};

class DlgTemplate {
 public:
  DlgTemplate(bool extended, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy)
      : extended_(extended), style_(style), x_(x), y_(y), cx_(cx), cy_(cy) {}
  DlgTemplate& Title(std::u16string t) { title_ = std::move(t); return *this; }
  DlgTemplate& Menu(NameOrOrd m) { menu_ = std::move(m); return *this; }
  DlgTemplate& Class(NameOrOrd c) { class_ = std::move(c); return *this; }
  DlgTemplate& ExStyle(DWORD e) { exStyle_ = e; return *this; }
  // Sets DS_SETFONT and the font block.
  DlgTemplate& Font(WORD points, std::u16string face, WORD weight = 0, BYTE italic = 0, BYTE charset = 1);
  DlgTemplate& Item(DlgItemSpec item) { items_.push_back(std::move(item)); return *this; }
  DlgTemplate& Item(NameOrOrd cls, DWORD id, NameOrOrd title, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy) {
    DlgItemSpec s;
    s.cls = std::move(cls);
    s.id = id;
    s.title = std::move(title);
    s.style = style;
    s.x = x, s.y = y, s.cx = cx, s.cy = cy;
    return Item(std::move(s));
  }
  std::vector<BYTE> Build() const;
  const DLGTEMPLATE* Bytes() {
    bytes_ = Build();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

 private:
  bool extended_;
  DWORD style_;
  SHORT x_, y_, cx_, cy_;
  DWORD exStyle_ = 0;
  std::u16string title_;
  NameOrOrd menu_, class_;
  bool font_ = false;
  WORD points_ = 0, weight_ = 0;
  BYTE italic_ = 0, charset_ = 0;
  std::u16string face_;
  std::vector<DlgItemSpec> items_;
  std::vector<BYTE> bytes_;
};

}  // namespace vlmtest
