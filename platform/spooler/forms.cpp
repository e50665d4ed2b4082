// The spooler's forms: the built-in forms, one per standard paper id and in
// that order, followed by the forms added on this machine in the order they
// were added. Forms belong to the machine, not to one printer; the printer
// handle only says who asks (and whether it may change the list). Added
// forms live in the system root's database, each change one transaction.
#include "spooler/spooler_internal.h"

#include <cstring>
#include <vector>

namespace vlmplat {
namespace {

struct BuiltInForm {
  const char16_t* name;
  LONG cx, cy;  // thousandths of a millimetre
};

// The standard forms in the order of their paper ids (1 to 47, 50 to 70, 88,
// 90); ids without a form of their own (48, 49) have no row.
const BuiltInForm kBuiltInForms[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    {u"Letter Extra", 241300, 304800},
    {u"Legal Extra", 241300, 381000},
    {u"Tabloid Extra", 296926, 457200},
    {u"A4 Extra", 235458, 322326},
    {u"Letter Transverse", 215900, 279400},
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 241300, 304800},
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326},
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"B6 (JIS)", 128000, 182000},
    {u"12x11", 304800, 279400},
};

struct Form {
  DWORD flags = FORM_USER;
  std::u16string name;
  SIZEL size{};
  RECTL area{};
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

const char kFormsTable[] =
    "CREATE TABLE IF NOT EXISTS forms ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, folded TEXT NOT NULL UNIQUE, flags INTEGER NOT NULL,"
    " cx INTEGER NOT NULL, cy INTEGER NOT NULL, area_left INTEGER NOT NULL, area_top INTEGER NOT NULL,"
    " area_right INTEGER NOT NULL, area_bottom INTEGER NOT NULL)";

// Resolves the handle and makes sure the forms table exists in this root's
// database. `administer`: the call changes the list.
DWORD Prepare(DbSession& s, HANDLE printer, bool administer) {
  PrinterRow row;
  ACCESS_MASK access = 0;
  if (DWORD rc = ResolvePrinter(s, printer, &row, &access)) return rc;
  if (administer && !(access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  Stmt create(s.db(), kFormsTable);
  if (!create.Run()) return ERROR_CANTOPEN;
  return ERROR_SUCCESS;
}

Form BuiltIn(const BuiltInForm& b) {
  Form f;
  f.flags = FORM_BUILTIN;
  f.name = b.name;
  f.size = {b.cx, b.cy};
  f.area = {0, 0, b.cx, b.cy};
  return f;
}

const BuiltInForm* FindBuiltIn(const std::u16string& name) {
  for (const BuiltInForm& b : kBuiltInForms)
    if (EqualsNoCase(name, b.name)) return &b;
  return nullptr;
}

Form FromRow(Stmt& q) {
  Form f;
  f.name = q.Text(0);
  f.flags = static_cast<DWORD>(q.Int(1));
  f.size = {static_cast<LONG>(q.Int(2)), static_cast<LONG>(q.Int(3))};
  f.area = {static_cast<LONG>(q.Int(4)), static_cast<LONG>(q.Int(5)), static_cast<LONG>(q.Int(6)),
            static_cast<LONG>(q.Int(7))};
  return f;
}

const char kSelectColumns[] = "SELECT name, flags, cx, cy, area_left, area_top, area_right, area_bottom FROM forms";

std::vector<Form> AllForms(DbSession& s) {
  std::vector<Form> forms;
  for (const BuiltInForm& b : kBuiltInForms) forms.push_back(BuiltIn(b));
  Stmt q(s.db(), (std::string(kSelectColumns) + " ORDER BY id").c_str());
  while (q.Row()) forms.push_back(FromRow(q));
  return forms;
}

// A form the caller hands in: a name, a positive size and a printable area
// that lies inside the paper; only user and printer forms can be added.
DWORD ReadCallerForm(DWORD level, LPBYTE data, Form* out) {
  if (level != 1) return ERROR_INVALID_LEVEL;
  if (!data) return ERROR_INVALID_PARAMETER;
  FORM_INFO_1W in;
  std::memcpy(&in, data, sizeof in);
  if (!in.pName || !in.pName[0]) return ERROR_INVALID_FORM_NAME;
  if (in.Flags != FORM_USER && in.Flags != FORM_PRINTER) return ERROR_INVALID_PARAMETER;
  const RECTL& a = in.ImageableArea;
  if (in.Size.cx <= 0 || in.Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom ||
      a.right > in.Size.cx || a.bottom > in.Size.cy) {
    return ERROR_INVALID_FORM_SIZE;
  }
  out->flags = in.Flags;
  out->name = in.pName;
  out->size = in.Size;
  out->area = in.ImageableArea;
  return ERROR_SUCCESS;
}

// Writes the records and, behind them, their names into the caller's buffer.
DWORD NeededFor(const std::vector<Form>& forms) {
  size_t n = forms.size() * sizeof(FORM_INFO_1W);
  for (const Form& f : forms) n += (f.name.size() + 1) * sizeof(char16_t);
  return static_cast<DWORD>(n);
}

void Pack(const std::vector<Form>& forms, LPBYTE buffer) {
  size_t text = forms.size() * sizeof(FORM_INFO_1W);
  for (size_t i = 0; i < forms.size(); ++i) {
    const Form& f = forms[i];
    auto* name = reinterpret_cast<LPWSTR>(buffer + text);
    std::memcpy(name, f.name.c_str(), (f.name.size() + 1) * sizeof(char16_t));
    FORM_INFO_1W info{f.flags, name, f.size, f.area};
    std::memcpy(buffer + i * sizeof(FORM_INFO_1W), &info, sizeof info);
    text += (f.name.size() + 1) * sizeof(char16_t);
  }
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  *returned = 0;
  std::vector<Form> forms;
  {
    DbSession s;
    if (DWORD rc = Prepare(s, printer, false)) return Fail(rc);
    if (level != 1) return Fail(ERROR_INVALID_LEVEL);
    forms = AllForms(s);
  }
  *needed = NeededFor(forms);
  if (!buffer || size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Pack(forms, buffer);
  *returned = static_cast<DWORD>(forms.size());
  return TRUE;
}

BOOL GetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<Form> found;
  {
    DbSession s;
    if (DWORD rc = Prepare(s, printer, false)) return Fail(rc);
    if (level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!name || !name[0]) return Fail(ERROR_INVALID_FORM_NAME);
    if (const BuiltInForm* b = FindBuiltIn(name)) {
      found.push_back(BuiltIn(*b));
    } else {
      Stmt q(s.db(), (std::string(kSelectColumns) + " WHERE folded = ?").c_str());
      if (!q.Bind(1, Fold(name)).Row()) return Fail(ERROR_INVALID_FORM_NAME);
      found.push_back(FromRow(q));
    }
  }
  *needed = NeededFor(found);
  if (!buffer || size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Pack(found, buffer);
  return TRUE;
}

BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form) {
  DbSession s;
  if (DWORD rc = Prepare(s, printer, true)) return Fail(rc);
  Form f;
  if (DWORD rc = ReadCallerForm(level, form, &f)) return Fail(rc);
  if (FindBuiltIn(f.name)) return Fail(ERROR_FILE_EXISTS);
  if (!s.Begin()) return Fail(s.FailureCode(ERROR_CANTWRITE));
  Stmt exists(s.db(), "SELECT 1 FROM forms WHERE folded = ?");
  if (exists.Bind(1, Fold(f.name)).Row()) {
    s.Rollback();
    return Fail(ERROR_FILE_EXISTS);
  }
  Stmt ins(s.db(),
           "INSERT INTO forms(name, folded, flags, cx, cy, area_left, area_top, area_right, area_bottom)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  ins.Bind(1, f.name).Bind(2, Fold(f.name)).Bind(3, f.flags).Bind(4, f.size.cx).Bind(5, f.size.cy);
  ins.Bind(6, f.area.left).Bind(7, f.area.top).Bind(8, f.area.right).Bind(9, f.area.bottom);
  if (!ins.Run()) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  return s.Commit() ? TRUE : Fail(ERROR_CANTWRITE);
}

BOOL DeleteFormW(HANDLE printer, LPWSTR name) {
  DbSession s;
  if (DWORD rc = Prepare(s, printer, true)) return Fail(rc);
  if (!name || !name[0]) return Fail(ERROR_INVALID_FORM_NAME);
  if (FindBuiltIn(name)) return Fail(ERROR_INVALID_PARAMETER);
  if (!s.Begin()) return Fail(s.FailureCode(ERROR_CANTWRITE));
  Stmt del(s.db(), "DELETE FROM forms WHERE folded = ?");
  if (!del.Bind(1, Fold(name)).Run()) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  if (s.Changes() == 0) {
    s.Rollback();
    return Fail(ERROR_INVALID_FORM_NAME);
  }
  return s.Commit() ? TRUE : Fail(ERROR_CANTWRITE);
}

// Changes the size, printable area and kind of an added form; its name and
// its place in the list stay.
BOOL SetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE form) {
  DbSession s;
  if (DWORD rc = Prepare(s, printer, true)) return Fail(rc);
  if (!name || !name[0]) return Fail(ERROR_INVALID_FORM_NAME);
  Form f;
  if (DWORD rc = ReadCallerForm(level, form, &f)) return Fail(rc);
  if (FindBuiltIn(name)) return Fail(ERROR_INVALID_PARAMETER);
  if (!s.Begin()) return Fail(s.FailureCode(ERROR_CANTWRITE));
  Stmt up(s.db(),
          "UPDATE forms SET flags = ?, cx = ?, cy = ?, area_left = ?, area_top = ?, area_right = ?, area_bottom = ?"
          " WHERE folded = ?");
  up.Bind(1, f.flags).Bind(2, f.size.cx).Bind(3, f.size.cy).Bind(4, f.area.left).Bind(5, f.area.top);
  up.Bind(6, f.area.right).Bind(7, f.area.bottom).Bind(8, Fold(name));
  if (!up.Run()) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  if (s.Changes() == 0) {
    s.Rollback();
    return Fail(ERROR_INVALID_FORM_NAME);
  }
  return s.Commit() ? TRUE : Fail(ERROR_CANTWRITE);
}
