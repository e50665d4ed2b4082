// Dialog templates are read byte for byte (both forms, the font block,
// alignment, ordinals and names) and refused when damaged; dialogs follow
// Windows' procedure rules; modal loops nest under the host's script.
#include "winsys_fixture.h"

#include <vlmplat/shlobj.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace winsys;
using vlmtest::DlgTemplate;
using vlmtest::kButton;
using vlmtest::kComboBox;
using vlmtest::kEdit;
using vlmtest::kStatic;
using Dialogs = WinsysTest;

// Gives the template's description as text, or "refused N" with the last error when the call
// returns 0, so a template refused by mistake shows its error code in the failed comparison
// instead of an empty string.
std::string Describe(const std::vector<BYTE>& bytes) {
  char text[4096];
  DWORD n = VlmDescribeDialogTemplate(bytes.data(), DWORD(bytes.size()), text, sizeof text);
  return n ? std::string(text) : "refused " + std::to_string(GetLastError());
}

// Each case builds a template and compares the whole description with the text wanted, so a field
// read at a wrong offset spoils the rest of the line. The style printed is the one in the bytes: a
// font block adds DS_SETFONT (0x40), which makes WS_POPUP | WS_CAPTION read 80C00040, while the
// first case has no font and stays 80000000.
TEST_F(Dialogs, TemplateFormsReadFieldByField) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    std::string want;
  } cases[] = {
      {"plain, no font, empty fields",
       DlgTemplate(false, WS_POPUP, 1, 2, 30, 40).Item(kButton, 1, u"OK", BS_DEFPUSHBUTTON, 3, 4, 50, 14).Build(),
       "DIALOG style=80000000 ex=00000000 help=0 rect=1,2,30,40 items=1\n"
       "menu=\"\" class=\"\" title=\"\"\n"
       "item id=1 style=00000001 ex=00000000 help=0 rect=3,4,50,14 data=0 class=#128 title=\"OK\"\n"},
      {"plain with font, menu ordinal, class name; odd-length title realigns the item",
       DlgTemplate(false, WS_POPUP | WS_CAPTION, 0, 0, 100, 50)
           .Title(u"Abc")
           .Menu(900)
           .Class(u"MyClass")
           .Font(8, u"MS Shell Dlg")
           .Item(kStatic, 0xFFFF, 12, SS_BITMAP, 1, 1, 10, 10)
           .Item(u"msctls_updown32", 7, u"", 0, 2, 2, 8, 12)
           .Build(),
       "DIALOG style=80C00040 ex=00000000 help=0 rect=0,0,100,50 items=2\n"
       "menu=#900 class=\"MyClass\" title=\"Abc\"\n"
       "font 8 weight=0 italic=0 charset=0 \"MS Shell Dlg\"\n"
       "item id=65535 style=0000000E ex=00000000 help=0 rect=1,1,10,10 data=0 class=#130 title=#12\n"
       "item id=7 style=00000000 ex=00000000 help=0 rect=2,2,8,12 data=0 class=\"msctls_updown32\" title=\"\"\n"},
      {"extended with weight, italic, charset, help ids, 32-bit ids and creation data",
       [] {
         DlgTemplate t(true, WS_POPUP | DS_FIXEDSYS, 5, 6, 70, 80);
         t.ExStyle(WS_EX_CONTEXTHELP).Title(u"X").Font(9, u"Tahoma", FW_BOLD, 1, 128);
         vlmtest::DlgItemSpec s;
         s.cls = kEdit;
         // 70000 does not fit in 16 bits, so the id survives only if the extended form's 32-bit
         // field is read whole; cut to a word it would come out as 4464.
         s.id = 70000;
         s.title = u"e";
         s.style = ES_NUMBER;
         s.helpId = 42;
         s.exStyle = WS_EX_CLIENTEDGE;
         s.x = 1, s.y = 2, s.cx = 3, s.cy = 4;
         // Three bytes, an odd count, leave the end of this item off a DWORD boundary. The combo
         // box after it reads correctly only if the reader skips the padding.
         s.data = {1, 2, 3};
         t.Item(s).Item(kComboBox, 9, u"", CBS_DROPDOWNLIST, 0, 0, 10, 60);
         return t.Build();
       }(),
       "DIALOGEX style=80000048 ex=00000400 help=0 rect=5,6,70,80 items=2\n"
       "menu=\"\" class=\"\" title=\"X\"\n"
       "font 9 weight=700 italic=1 charset=128 \"Tahoma\"\n"
       "item id=70000 style=00002000 ex=00000200 help=42 rect=1,2,3,4 data=3 class=#129 title=\"e\"\n"
       "item id=9 style=00000003 ex=00000000 help=0 rect=0,0,10,60 data=0 class=#133 title=\"\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.bytes), c.want) << c.name;
}

// Starts from a template that reads well and damages it in two ways: cut short at each length,
// then with single fields that promise more than the data holds. Both must end in a return of 0
// with ERROR_INVALID_DATA.
TEST_F(Dialogs, DamagedTemplatesAreRefusedWithoutReadingPastThem) {
  std::vector<BYTE> good = DlgTemplate(true, WS_POPUP, 0, 0, 10, 10)
                               .Title(u"Title")
                               .Font(8, u"MS Shell Dlg")
                               .Item(kButton, 1, u"OK", 0, 0, 0, 5, 5)
                               .Item(kEdit, 2, u"", 0, 0, 0, 5, 5)
                               .Build();
  // rfind with position 0 matches only at the start, so this asks whether the text begins with
  // DIALOGEX. The uncut template has to be readable, or the refusals below would prove nothing
  // about the cuts.
  ASSERT_NE(Describe(good).rfind("DIALOGEX", 0), std::string::npos);
  // Every shorter prefix, copied into a buffer of exactly its size, is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    // A copy of its own, not a shorter length over the good bytes: a read past the cut would
    // otherwise find the rest of the valid template and go unnoticed. The first round, n = 0,
    // covers empty input.
    std::vector<BYTE> cut(good.begin(), good.begin() + long(n));
    // Cleared each round, so that the code checked below was set by this call and is not left over
    // from the prefix before.
    SetLastError(0);
    EXPECT_EQ(VlmDescribeDialogTemplate(cut.data(), DWORD(n), nullptr, 0), 0u) << "prefix " << n;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << "prefix " << n;
    // Creating from the same cut bytes must fail as reading them does, with no window handed back,
    // so there is nothing to destroy here.
    EXPECT_EQ(VlmCreateDialogFromBytes(nullptr, cut.data(), DWORD(n), nullptr, RecordingProc, 0), nullptr);
  }
  struct Bad {
    const char* name;
    std::vector<BYTE> bytes;
  } bad[] = {
      {"item count past the data", [] {
         auto b = DlgTemplate(false, WS_POPUP, 0, 0, 1, 1).Item(kButton, 1, u"", 0, 0, 0, 1, 1).Build();
         // The count of items is a little-endian word at offset 8, after the two 32-bit style
         // fields. FF 7F makes it 32767, while the bytes hold one item.
         b[8] = 0xFF;  // cdit
         b[9] = 0x7F;
         return b;
       }()},
      {"creation data longer than the rest", [] {
         DlgTemplate t(false, WS_POPUP, 0, 0, 1, 1);
         vlmtest::DlgItemSpec s;
         s.cls = kButton;
         s.data = {1, 2};
         auto b = t.Item(s).Build();
         // The template ends with the count word and the two data bytes, so size - 4 is the low
         // byte of the count. It goes from 2 to 240 with only two bytes left to read.
         b[b.size() - 4] = 0xF0;  // the count word
         return b;
       }()},
      {"title without its terminator", [] {
         auto b = DlgTemplate(false, WS_POPUP, 0, 0, 1, 1).Title(u"AB").Build();
         // With no font and no items the title is the last field: 18 bytes of header, 2 each for
         // the empty menu and class, and 6 for "AB" with its terminator make 28. Dropping two
         // bytes removes just the terminator.
         b.resize(b.size() - 2);
         return b;
       }()},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(VlmDescribeDialogTemplate(b.bytes.data(), DWORD(b.bytes.size()), nullptr, 0), 0u) << b.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << b.name;
  }
  // A template from a module that has none: the resource is not found.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, RecordingProc, 0), -1);
}

// Follows one template from its dialog units to pixels, and checks what the controls get from the
// dialog: focus, font, order and the default button.
TEST_F(Dialogs, ControlsAreMadeInTemplateOrderWithDialogUnitsOfTheFont) {
  DlgTemplate t(false, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 10, 200, 100);
  t.Title(u"Fixture").Font(8, u"MS Shell Dlg");
  t.Item(kStatic, 100, u"Name:", SS_LEFT | WS_VISIBLE, 7, 9, 40, 8);
  t.Item(kEdit, 101, u"", WS_BORDER | WS_TABSTOP | WS_VISIBLE, 50, 7, 80, 14);
  t.Item(kButton, IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 143, 79, 50, 14);
  // 77 is the creation parameter, which has to come back as the first entry of the log.
  HWND d = Dialog(t, RecordingProc, 77);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Log().front(), "init 77") << "WM_INITDIALOG carries the creation parameter";
  HWND edit = GetDlgItem(d, 101);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit) << "TRUE from WM_INITDIALOG focuses the first tab stop";
  // 8-point base units: 6 across, 13 down (x * 6 / 4, y * 13 / 8).
  RECT r;
  // GetWindowRect answers in screen coordinates, but the template places controls relative to the
  // dialog's client area. The client origin is therefore mapped to the screen and subtracted
  // below.
  GetWindowRect(edit, &r);
  POINT origin{0, 0};
  ClientToScreen(d, &origin);
  // Results are rounded to the nearest pixel, not cut off: 50 * 6 / 4 = 75 and 7 * 13 / 8 =
  // 11.375, so 11; the size is 80 * 6 / 4 = 120 by 14 * 13 / 8 = 22.75, so 23.
  EXPECT_EQ(r.left - origin.x, 75);
  EXPECT_EQ(r.top - origin.y, 11);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 23);
  RECT c;
  GetClientRect(d, &c);
  // The template's size is that of the client area, without caption and frame: 200 * 6 / 4 = 300
  // and 100 * 13 / 8 = 162.5, rounded up to 163.
  EXPECT_EQ(c.right, 300);
  EXPECT_EQ(c.bottom, 163);
  // The template asks only for WS_BORDER; the sunken client edge is added when the edit is made in
  // a dialog.
  EXPECT_EQ(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
  EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), SendMessageW(d, WM_GETFONT, 0, 0));
  // The first item of the template is the first child in the window order. Tab and arrow keys walk
  // that order, so the template's order is also the keyboard's.
  EXPECT_EQ(GetWindow(d, GW_CHILD), GetDlgItem(d, 100));
  // 4 by 8 dialog units are exactly one base unit, so the mapped rectangle shows the base units
  // themselves.
  RECT dlu{0, 0, 4, 8};
  MapDialogRect(d, &dlu);
  EXPECT_EQ(dlu.right, 6);
  EXPECT_EQ(dlu.bottom, 13);
  // The high word DC_HASDEFID says that the low word holds an id. The id is IDOK because that
  // button has BS_DEFPUSHBUTTON.
  EXPECT_EQ(SendMessageW(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

// Shows the two ways a dialog procedure gives a result. For most messages TRUE only means
// "handled" and the value sent back is taken from DWLP_MSGRESULT; for the WM_CTLCOLOR messages the
// return value itself goes to the sender.
INT_PTR CALLBACK NotifyResultProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_NOTIFY) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1234);
    return TRUE;
  }
  if (message == WM_CTLCOLORSTATIC) return 55;  // returned as it is
  return FALSE;
}

TEST_F(Dialogs, ProcedureResultsFollowWindowsRules) {
  DlgTemplate t(false, WS_POPUP, 0, 0, 50, 50);
  HWND d = Dialog(t, NotifyResultProc);
  // The notification's code, 5, is arbitrary: the procedure answers WM_NOTIFY without looking at
  // it.
  NMHDR hdr{d, 0, 5};
  EXPECT_EQ(SendMessageW(d, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr)), 1234);
  EXPECT_EQ(SendMessageW(d, WM_CTLCOLORSTATIC, 0, 0), 55);
  // DWLP_USER is the dialog's slot for its user, apart from DWLP_MSGRESULT, which the notification
  // above has written.
  SetWindowLongPtrW(d, DWLP_USER, 99);
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_USER), 99);
  SetDlgItemInt(d, 1, 5, FALSE);  // no such item: nothing happens
  EXPECT_EQ(GetDlgItem(d, 1), nullptr);
}

// Nested modal dialogs: the outer one opens the inner one from a button; each
// level ends with its own value.
INT_PTR CALLBACK NestingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The creation parameter is a pointer to the template's bytes. It is kept with the dialog
    // because the later WM_COMMAND no longer carries it. The vector belongs to the test and must
    // outlive the dialogs.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == 200) {
    auto* bytes = reinterpret_cast<std::vector<BYTE>*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Opens the same template with the same procedure, owned by this dialog, and passes the bytes
    // on. The call returns only when the inner dialog has ended, so the log entry below is written
    // after that and before the outer dialog goes on.
    INT_PTR inner = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes->data()), dialog,
                                            NestingProc, reinterpret_cast<LPARAM>(bytes));
    Log().push_back("inner returned " + std::to_string(inner));
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // The modal depth goes into the value, so each caller can be seen to get its own dialog's
    // result: the inner one ends with 10 + 2 = 12, the outer one with 10 + 1 = 11.
    EndDialog(dialog, LOWORD(wParam) == IDOK ? 10 + VlmModalDepth() : IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// The script runs three times. At depth 1 it clicks "More", and the inner dialog opens inside that
// click; at depth 2 it clicks OK and ends the inner one; back at depth 1 it clicks OK and ends the
// outer one.
TEST_F(Dialogs, NestedModalDialogsReturnTheirEndDialogValueToTheirCaller) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  t.Item(kButton, 200, u"More", WS_VISIBLE | WS_TABSTOP, 5, 5, 40, 14);
  t.Item(kButton, IDOK, u"OK", WS_VISIBLE | WS_TABSTOP, 50, 5, 40, 14);
  std::vector<BYTE> bytes = t.Build();
  std::vector<int> depths;
  Script script = [&](HWND dialog, int depth) {
    depths.push_back(depth);
    // depths already holds the present visit, so a size of 1 means the very first one. Without
    // that check the return to depth 1 would open another inner dialog, and so on without end.
    if (depth == 1 && depths.size() == 1) return VlmClickDlgItem(dialog, 200) != FALSE;  // opens the inner one
    VlmClickDlgItem(dialog, IDOK);
    return true;
  };
  // The script is handed over by address and lives in this function, so it has to be unset before
  // the function ends.
  VlmSetModalScript(RunScript, &script);
  INT_PTR outer = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), nullptr,
                                          NestingProc, reinterpret_cast<LPARAM>(&bytes));
  EXPECT_EQ(outer, 11);
  EXPECT_EQ(Log(), (std::vector<std::string>{"inner returned 12"}));
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));
  // Both loops have unwound; a depth left above 0 would shift the values of later dialogs.
  EXPECT_EQ(VlmModalDepth(), 0);
  // Without a script the user escapes at once.
  VlmSetModalScript(nullptr, nullptr);
  // The escape arrives at the procedure as IDCANCEL, which it hands to EndDialog unchanged,
  // without the depth.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), nullptr, NestingProc,
                                    reinterpret_cast<LPARAM>(&bytes)),
            IDCANCEL);
}

TEST_F(Dialogs, ItemHelpersReadAndWriteControls) {
  DlgTemplate t(false, WS_POPUP, 0, 0, 100, 100);
  t.Item(kEdit, 10, u"", WS_VISIBLE, 0, 0, 50, 12);
  t.Item(kButton, 11, u"A", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 0, 20, 50, 10);
  t.Item(kButton, 12, u"B", BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 30, 50, 10);
  t.Item(kButton, 13, u"C", BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 40, 50, 10);
  HWND d = Dialog(t);
  // Text, whether a sign is allowed, and the number and success flag wanted. Blanks around the
  // number are skipped, but "12a" fails as a whole rather than giving 12. 4294967296 is one more
  // than a UINT holds and fails rather than wrapping round. As failures also give 0, only the flag
  // tells them from a real zero.
  struct {
    const char16_t* text;
    BOOL isSigned;
    UINT want;
    BOOL ok;
  } ints[] = {{u"42", FALSE, 42, TRUE}, {u" -7 ", TRUE, UINT(-7), TRUE}, {u"-7", FALSE, 0, FALSE},
              {u"12a", FALSE, 0, FALSE}, {u"4294967296", FALSE, 0, FALSE}, {u"", TRUE, 0, FALSE}};
  for (auto& c : ints) {
    SetDlgItemTextW(d, 10, c.text);
    // 2 is neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the comparison.
    BOOL ok = 2;
    EXPECT_EQ(GetDlgItemInt(d, 10, &ok, c.isSigned), c.want) << vlmtest::U8(c.text);
    EXPECT_EQ(ok, c.ok) << vlmtest::U8(c.text);
  }
  // The value travels as a UINT; the last argument makes it print as -12 and not as 4294967284.
  SetDlgItemInt(d, 10, UINT(-12), TRUE);
  char ansi[8];
  // The length returned leaves out the terminator: "-12" counts 3.
  EXPECT_EQ(GetDlgItemTextA(d, 10, ansi, 8), 3u);
  EXPECT_STREQ(ansi, "-12");
  // Checks 12 and clears the rest of the range 11 to 13.
  CheckRadioButton(d, 11, 13, 12);
  EXPECT_EQ(IsDlgButtonChecked(d, 12), UINT(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, 11), UINT(BST_UNCHECKED));
  EXPECT_EQ(SendDlgItemMessageW(d, 12, BM_GETCHECK, 0, 0), BST_CHECKED);
}

}  // namespace

namespace {

using namespace winsys;
using FileDialogs = WinsysTest;

// The caller's hook, run on a child window of the file dialog. It gets the OPENFILENAMEW at
// WM_INITDIALOG and an OFNOTIFYW with each notification, and logs what it hears, so the tests can
// check the order of events.
UINT_PTR CALLBACK FileHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Log().push_back("init custdata " + std::to_string(reinterpret_cast<OPENFILENAMEW*>(lParam)->lCustData));
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* n = reinterpret_cast<OFNOTIFYW*>(lParam);
    if (n->hdr.code == CDN_INITDONE) Log().push_back("initdone");
    if (n->hdr.code == CDN_FILEOK) {
      std::string file = vlmtest::U8(n->lpOFN->lpstrFile);
      Log().push_back("fileok " + file);
      // The hook refuses files without an extension.
      SetWindowLongPtrW(child, DWLP_MSGRESULT, n->lpOFN->nFileExtension == 0);
      // TRUE makes the dialog look at DWLP_MSGRESULT, where a value other than 0 refuses the file.
      // For "noext" nFileExtension is 0, so the value is 1 and the dialog stays open.
      return TRUE;
    }
  }
  return FALSE;
}

TEST_F(FileDialogs, AnswerFromTheQueueThroughTheCallersHook) {
  // Drops earlier records, so that the count and index 0 at the end refer to the calls made here.
  VlmResetFileDialogs();
  WCHAR file[64] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 64;
  ofn.lpstrTitle = u"Save overlay";
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT;
  ofn.lpfnHook = FileHook;
  ofn.lCustData = 42;
  // Two answers for one call: the hook refuses the first for want of an extension, and the dialog
  // takes the next from the queue.
  VlmQueueFileDialogAnswer(u"C:\\forms\\noext");
  VlmQueueFileDialogAnswer(u"C:\\forms\\letter.ovl");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\forms\\letter.ovl");
  // Offsets count characters from the start of the path: "C:\forms\" is 9 long, so the name starts
  // at 9; "letter." takes 7 more, so the extension starts at 16.
  EXPECT_EQ(ofn.nFileOffset, 9);
  EXPECT_EQ(ofn.nFileExtension, 16);
  EXPECT_EQ(Log(), (std::vector<std::string>{"init custdata 42", "initdone", "fileok C:\\forms\\noext",
                                             "fileok C:\\forms\\letter.ovl"}));
  // No answer: the user cancels; no extended error.
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // A cancelled dialog and a failed one both return FALSE; only the extended error tells them
  // apart, and 0 means cancelled.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // An answer longer than the buffer.
  ofn.nMaxFile = 8;
  // Without OFN_ENABLEHOOK the hook is out of the way, so the failure comes from the 8-character
  // buffer alone.
  ofn.Flags = OFN_EXPLORER;
  VlmQueueFileDialogAnswer(u"C:\\a\\very\\long\\name.txt");
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  ASSERT_EQ(VlmFileDialogCount(), 3u);
  VLM_FILEDIALOG_RECORD rec;
  VlmGetFileDialog(0, &rec);
  EXPECT_TRUE(rec.save);
  EXPECT_EQ(std::u16string(rec.title), u"Save overlay");
  // The call that went through two answers left a single record, which holds the accepted name.
  EXPECT_EQ(std::u16string(rec.answer), u"C:\\forms\\letter.ovl");
}

// The user acts in the shown dialog (the host's script) before choosing.
BOOL FileDialogUser(HWND dialog, int depth, void*) {
  // Only logs and ends nothing. After it returns FALSE the dialog goes on to the queued answer,
  // which is why "fileok" or the end follows this entry in the logs.
  Log().push_back("user at depth " + std::to_string(depth) + (IsWindowVisible(dialog) ? " shown" : " hidden"));
  return FALSE;
}

TEST_F(FileDialogs, TheHostsScriptActsBeforeTheAnswer) {
  WCHAR file[64] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 64;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  ofn.lpfnHook = FileHook;
  VlmSetModalScript(FileDialogUser, nullptr);
  VlmQueueFileDialogAnswer(u"C:\\forms\\a.ovl");
  EXPECT_TRUE(GetSaveFileNameW(&ofn));
  VlmSetModalScript(nullptr, nullptr);
  // lCustData was never set and reads 0. The user's turn falls between CDN_INITDONE and
  // CDN_FILEOK, with the dialog already visible.
  EXPECT_EQ(Log(), (std::vector<std::string>{"init custdata 0", "initdone", "user at depth 1 shown",
                                             "fileok C:\\forms\\a.ovl"}));
}

}  // namespace

namespace {

using namespace winsys;

TEST_F(Dialogs, TabMovesThroughTheTabStopsAndSelectsAnEditsText) {
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  t.Item(vlmtest::kButton, 1, u"OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 5, 5, 40, 14);
  t.Item(vlmtest::kStatic, 3, u"Name", WS_VISIBLE, 5, 20, 40, 8);
  t.Item(vlmtest::kEdit, 4, u"", WS_VISIBLE | WS_TABSTOP, 5, 30, 60, 12);
  t.Item(vlmtest::kEdit, 5, u"", WS_TABSTOP, 5, 45, 60, 12);
  HWND d = Dialog(t);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1));
  // Filled in while the focus is on the button, so the selection found later was made by Tab and
  // not by typing.
  SetDlgItemTextW(d, 4, u"Letter");
  VlmPressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 4)) << "the static and the hidden edit are no stops";
  // 9 lies past the end of "Letter", so values left unwritten cannot pass for the whole selection,
  // 0 to 6.
  DWORD s = 9, e = 9;
  SendDlgItemMessageW(d, 4, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(e, 6u);
  VlmPressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1)) << "round to the first";
}

// The arrows move the focus through the group of the control that has it (a
// WS_GROUP control up to the next one), round from its end to its start and
// back, over labels and over hidden and disabled controls, as Windows'
// dialog manager does: an automatic radio button they land on is checked
// and its parent hears BN_CLICKED, a plain one or a check box only takes the
// focus, and a control that wants the arrows keeps them. So in a page of a dialog (a
// child dialog), whose groups are its own.
TEST_F(Dialogs, ArrowsMoveThroughTheGroupAndChooseTheRadioButtonTheyReach) {
  // The same controls and keys twice: in a top-level dialog, then in a child dialog inside another
  // one, whose own group must not take part.
  for (bool page : {false, true}) {
    SCOPED_TRACE(page ? "in a child dialog" : "in the dialog");
    vlmtest::DlgTemplate t(false, page ? WS_CHILD | WS_VISIBLE | DS_CONTROL : WS_POPUP | WS_VISIBLE, 0, 0, 160, 120);
    t.Item(vlmtest::kButton, 10, u"A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 5, 5, 60, 10);
    t.Item(vlmtest::kStatic, 11, u"Label", WS_VISIBLE, 70, 5, 60, 8);
    t.Item(vlmtest::kButton, 12, u"B", BS_AUTORADIOBUTTON | WS_VISIBLE, 5, 15, 60, 10);
    t.Item(vlmtest::kButton, 13, u"Off", BS_AUTORADIOBUTTON | WS_DISABLED | WS_VISIBLE, 5, 25, 60, 10);
    t.Item(vlmtest::kButton, 14, u"Hidden", BS_AUTORADIOBUTTON, 5, 35, 60, 10);
    t.Item(vlmtest::kButton, 15, u"Plain", BS_RADIOBUTTON | WS_VISIBLE, 5, 45, 60, 10);
    t.Item(vlmtest::kButton, 16, u"C", BS_AUTORADIOBUTTON | WS_VISIBLE, 5, 55, 60, 10);
    t.Item(vlmtest::kButton, 17, u"Check", BS_AUTOCHECKBOX | WS_VISIBLE, 70, 55, 60, 10);
    // WS_GROUP here ends the first group, which therefore runs from 10 to 17. The edit after it
    // starts another, so 20 is a group of one.
    t.Item(vlmtest::kButton, 20, u"Alone", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 5, 70, 60, 10);
    t.Item(vlmtest::kEdit, 21, u"", WS_GROUP | WS_TABSTOP | WS_VISIBLE, 5, 85, 60, 12);
    // Shares the edit's group. An arrow wrongly taken from the edit would land here and check it.
    t.Item(vlmtest::kButton, 22, u"Next to the edit", BS_AUTORADIOBUTTON | WS_VISIBLE, 5, 100, 60, 10);
    HWND d = nullptr;
    if (page) {
      vlmtest::DlgTemplate outer(false, WS_POPUP | WS_VISIBLE, 0, 0, 200, 160);
      outer.Item(vlmtest::kButton, IDOK, u"OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 5, 140, 40, 14);
      HWND sheet = Dialog(outer);
      const std::vector<BYTE> bytes = t.Build();
      d = Keep(VlmCreateDialogFromBytes(nullptr, bytes.data(), DWORD(bytes.size()), sheet, RecordingProc, 0));
    } else {
      d = Dialog(t);
    }
    ASSERT_NE(d, nullptr);
    CheckDlgButton(d, 10, BST_CHECKED);
    // Checked as a witness: moving through the first group must leave the choice of this one
    // alone.
    CheckDlgButton(d, 20, BST_CHECKED);
    SetFocus(GetDlgItem(d, 10));
    struct Step {
      int key;
      int focus, checked;  // the group's checked button after the key
      std::vector<std::string> heard;
    } steps[] = {
        {VK_DOWN, 12, 12, {"cmd 12 0"}},
        {VK_DOWN, 15, 12, {}},  // past the disabled and the hidden one; a plain button is not checked
        {VK_RIGHT, 16, 16, {"cmd 16 0"}},
        {VK_DOWN, 17, 16, {}},            // a check box takes the focus only
        {VK_DOWN, 10, 10, {"cmd 10 0"}},  // round to the group's start
        {VK_UP, 17, 10, {}},              // and back to its end
        {VK_UP, 16, 16, {"cmd 16 0"}},
        {VK_LEFT, 15, 16, {}},
        {VK_UP, 12, 12, {"cmd 12 0"}},
    };
    // The steps build on each other, each starting from the focus and the checked button the one
    // before left. The log is cleared every time, so `heard` lists what one key caused.
    for (const Step& step : steps) {
      SCOPED_TRACE("key " + std::to_string(step.key) + " to " + std::to_string(step.focus));
      Log().clear();
      VlmPressKey(step.key);
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), step.focus);
      for (int id : {10, 12, 15, 16, 17})
        EXPECT_EQ(IsDlgButtonChecked(d, id), UINT(id == step.checked ? BST_CHECKED : BST_UNCHECKED)) << id;
      EXPECT_EQ(Log(), step.heard);
    }
    EXPECT_EQ(IsDlgButtonChecked(d, 20), UINT(BST_CHECKED)) << "another group lost its choice";
    // A group of one: the arrows stay on it and tell nothing.
    SetFocus(GetDlgItem(d, 20));
    // Cleared after the focus has moved, so that only the two arrow keys can leave entries.
    Log().clear();
    for (int key : {VK_DOWN, VK_UP}) VlmPressKey(key);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 20));
    EXPECT_TRUE(Log().empty());
    // An edit keeps the arrows.
    SetFocus(GetDlgItem(d, 21));
    VlmPressKey(VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 21));
    EXPECT_EQ(IsDlgButtonChecked(d, 22), UINT(BST_UNCHECKED));
  }
}

// Alt and a letter is the mnemonic of a label or a button, found as Windows'
// dialog manager finds it from the control after the focus: a button is
// clicked (taking the focus, as a click does), a label hands the focus to the
// control after it, a mnemonic two controls share only moves the focus from
// one to the other, and the key types nothing into the control that has the
// focus. A static without prefix processing, "&&", a hidden and a disabled
// control give no mnemonic.
TEST_F(Dialogs, AltAndALetterIsTheMnemonicOfALabelOrButton) {
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 160, 100);
  t.Item(vlmtest::kStatic, 3, u"&Name:", WS_VISIBLE, 5, 5, 40, 8);
  t.Item(vlmtest::kEdit, 4, u"", WS_VISIBLE | WS_TABSTOP, 50, 5, 60, 12);
  t.Item(vlmtest::kButton, 5, u"C&ollate", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 5, 20, 60, 10);
  // R is tried below and must find nothing: SS_NOPREFIX makes the ampersand ordinary text.
  t.Item(vlmtest::kStatic, 6, u"&Raw", SS_NOPREFIX | WS_VISIBLE, 5, 35, 60, 8);
  t.Item(vlmtest::kButton, 7, u"&Same", WS_VISIBLE | WS_TABSTOP, 5, 50, 40, 14);
  t.Item(vlmtest::kButton, 8, u"&Same too", WS_VISIBLE | WS_TABSTOP, 50, 50, 40, 14);
  // "&&" is a plain ampersand, so the mnemonic is C and not F. "C&ollate" begins with C but
  // answers to O, which leaves this button as the only one for Alt+C.
  t.Item(vlmtest::kButton, 9, u"Fish && &Chips", WS_VISIBLE | WS_TABSTOP, 95, 50, 60, 14);
  t.Item(vlmtest::kButton, 10, u"&Hidden", WS_TABSTOP, 5, 70, 40, 14);
  t.Item(vlmtest::kButton, 11, u"&Fish", WS_VISIBLE | WS_DISABLED | WS_TABSTOP, 50, 70, 40, 14);
  HWND d = Dialog(t);
  // Holds Alt only for the one key; left down, it would turn later keys into mnemonics too.
  auto alt = [](int key) {
    VlmSetKeyState(VK_MENU, TRUE);
    VlmPressKey(key);
    VlmSetKeyState(VK_MENU, FALSE);
  };
  SetFocus(GetDlgItem(d, 4));
  Log().clear();
  alt('O');
  // 512 is EN_KILLFOCUS: the edit loses the focus to the check box before the click is reported.
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 4 512", "cmd 5 0"})) << "EN_KILLFOCUS, then the click";
  EXPECT_EQ(IsDlgButtonChecked(d, 5), UINT(BST_CHECKED));
  EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(d, 4)), 0) << "Alt+O typed into the edit";
  alt('N');
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 4)) << "the label's control";
  Log().clear();
  // R is the static without prefixes, H the hidden button, F the disabled one and the text after
  // which "&&" stands, and A belongs to no control. None may click anything or move the focus.
  for (int key : {'R', 'H', 'F', 'A'}) alt(key);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 4));
  alt('C');
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 4 512", "cmd 9 0"}));
  Log().clear();
  // The focus is on 9 after the click, so the search begins behind it, wraps round and meets 7
  // before 8. Each further press starts after the focused button, hence 7, 8, 7.
  alt('S');
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 7));
  alt('S');
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 8));
  alt('S');
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 7));
  EXPECT_TRUE(Log().empty()) << "a shared mnemonic clicks nothing";
}

// The shell opens nothing by itself; a host's opener gets the addresses only,
// as UTF-8, after the call was recorded, and its refusal fails the call.
TEST_F(Dialogs, ShellOpensAddressesOnlyThroughTheHostsOpener) {
  // What the opener saw and what it shall answer. It reaches the opener through the context
  // pointer, since a lambda used as a plain function pointer can capture nothing.
  struct Seen {
    std::vector<std::string> urls;
    BOOL answer = TRUE;
  } seen;
  // ShellExecuteW returns its result dressed as a handle: above 32 is success, 32 and below an
  // error code.
  auto result = [](LPCWSTR verb, LPCWSTR file) {
    return reinterpret_cast<UINT_PTR>(ShellExecuteW(nullptr, verb, file, nullptr, nullptr, SW_SHOW));
  };
  EXPECT_GT(result(u"open", u"http://192.0.2.7/"), 32u) << "recorded, nothing opened";
  VlmSetShellOpener(
      [](const char* url, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->urls.push_back(url);
        return s->answer;
      },
      &seen);
  EXPECT_GT(result(u"open", u"http://[fe80::1]/caf\u00e9"), 32u);
  EXPECT_EQ(result(u"open", u"/no/such/file.txt"), UINT_PTR(ERROR_FILE_NOT_FOUND)) << "a file is not the opener's";
  EXPECT_GT(result(u"print", u"http://192.0.2.7/"), 32u) << "another verb is not the opener's";
  seen.answer = FALSE;
  EXPECT_EQ(result(u"open", u"https://192.0.2.7/"), UINT_PTR(SE_ERR_NOASSOC));
  // Taken out before `seen` goes away, as the opener writes through its address.
  VlmSetShellOpener(nullptr, nullptr);
  EXPECT_GT(result(u"open", u"http://192.0.2.8/"), 32u);
  // Two entries out of six calls: the first and last came while no opener was set, and the file
  // and the "print" verb never reached it. The refused address is listed, because the opener was
  // asked before it refused.
  EXPECT_EQ(seen.urls, (std::vector<std::string>{"http://[fe80::1]/caf\xC3\xA9", "https://192.0.2.7/"}));
}

// The hook hears the selection before the user acts and asks the dialog for
// the selected path; an open dialog completes a name typed without extension.
UINT_PTR CALLBACK SelectionHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<OFNOTIFYW*>(lParam);
  if (n->hdr.code == CDN_SELCHANGE) {
    WCHAR path[64] = {};
    // The hook's window is a child of the file dialog, so the question goes to its parent. 64 is
    // the buffer's size in characters, and the result is the length needed with the terminator.
    LRESULT needed = SendMessageW(GetParent(child), CDM_GETFILEPATH, 64, reinterpret_cast<LPARAM>(path));
    Log().push_back("selchange " + vlmtest::U8(path) + " " + std::to_string(needed) +
                    (GetDlgItem(GetParent(child), 1136) ? " with type box" : ""));
  }
  if (n->hdr.code == CDN_FILEOK) Log().push_back("fileok " + vlmtest::U8(n->lpOFN->lpstrFile));
  return FALSE;
}

TEST_F(FileDialogs, SelectionIsToldAndTheDefaultExtensionCompletesAnOpenedName) {
  vlmtest::TempDir dir;
  const std::string file = dir.file("entry.VSF");
  // The file must exist under its full name: the answer queued below lacks the extension, and the
  // dialog is to complete it to this one.
  std::ofstream(file) << "x";
  const std::u16string typed = vlmtest::U16(dir.file("entry"));
  WCHAR buffer[260] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = 260;
  ofn.lpstrDefExt = u"VSF";
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  ofn.lpfnHook = SelectionHook;
  VlmSetModalScript(FileDialogUser, nullptr);
  VlmQueueFileDialogAnswer(typed.c_str());
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(vlmtest::U8(buffer), file);
  // The selection is told as typed, still without the extension, and its length is one more than
  // the text for the terminator. Completion shows first in "fileok", after the user's turn.
  EXPECT_EQ(Log(), (std::vector<std::string>{"selchange " + dir.file("entry") + " " + std::to_string(typed.size() + 1) +
                                                 " with type box",
                                             "user at depth 1 shown", "fileok " + file}));
}


// The folder browser: the caller's callback sets the title and the status
// line; a queued folder that does not exist cannot be picked; no answer is
// Cancel; the item list gives the path back and is freed by its caller.
int CALLBACK FolderEvent(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
  Log().push_back("event " + std::to_string(message) + " data " + std::to_string(data));
  if (message == BFFM_INITIALIZED) SetWindowTextW(browser, u"Shared Folder");
  WCHAR path[MAX_PATH] = {};
  // Only BFFM_SELCHANGED carries an item list in lParam, so the message is tested before lParam is
  // used as one.
  if (message == BFFM_SELCHANGED && SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
    SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
  return 0;
}

TEST_F(FileDialogs, FolderBrowserAnswersFromTheQueue) {
  vlmtest::TempDir dir;
  // Only "forms" is made; "missing" stays a path without a folder.
  std::filesystem::create_directories(dir.file("forms"));
  const std::u16string forms = vlmtest::U16(dir.file("forms"));
  VlmResetFolderBrowsers();
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.pszDisplayName = name;
  info.lpszTitle = u"Choose the folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  info.lpfn = FolderEvent;
  info.lParam = 7;
  VlmQueueFolderBrowserAnswer(vlmtest::U16(dir.file("missing")).c_str());
  VlmQueueFolderBrowserAnswer(forms.c_str());
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  ASSERT_NE(chosen, nullptr);
  WCHAR path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(chosen, path));
  EXPECT_EQ(std::u16string(path), forms);
  EXPECT_EQ(std::u16string(name), u"forms");
  CoTaskMemFree(chosen);
  // Event 1 is BFFM_INITIALIZED and 2 is BFFM_SELCHANGED. The second comes once, though two
  // answers were queued: the missing folder is passed over without a selection being told.
  EXPECT_EQ(Log(), (std::vector<std::string>{"event 1 data 7", "event 2 data 7"}));

  // A queued null is an explicit Cancel. It serves the first call below; the second finds the
  // queue empty and ends the same way.
  VlmQueueFolderBrowserAnswer(nullptr);
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr) << "nothing queued: the user cancels";
  EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));

  ASSERT_EQ(VlmFolderBrowserCount(), 3u);
  VLM_FOLDERBROWSER_RECORD rec;
  ASSERT_TRUE(VlmGetFolderBrowser(0, &rec));
  EXPECT_EQ(std::u16string(rec.title), u"Choose the folder");
  EXPECT_EQ(std::u16string(rec.caption), u"Shared Folder");
  // Title, caption and status come by different ways: the first from the BROWSEINFOW, the other
  // two from what the callback set while the browser was open.
  EXPECT_EQ(std::u16string(rec.status), forms);
  EXPECT_EQ(std::u16string(rec.answer), forms);
  ASSERT_TRUE(VlmGetFolderBrowser(1, &rec));
  // A cancelled browser is recorded too, with an empty answer.
  EXPECT_EQ(std::u16string(rec.answer), u"");
  // Indices run from 0 to 2, so 3 is just past the last record and is refused.
  EXPECT_FALSE(VlmGetFolderBrowser(3, &rec));
}

}  // namespace
