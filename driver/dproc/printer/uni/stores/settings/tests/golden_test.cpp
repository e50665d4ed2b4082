// The document template and the printer-wide template after the start-up
// steps with the sample model, dumped field by field and compared with a
// reviewed golden file. VLM_UPDATE_GOLDEN=1 rewrites the file.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "datafile/datafile.h"
#include "fixture.h"
#include "model/device_options.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "stores/settings/doc_defaults.h"

namespace {

// Two lower-case digits per byte, in memory order, with no separators. The small buffer has room
// for the two digits and the terminator.
std::string Hex(const BYTE* bytes, size_t size) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(b, sizeof b, "%02x", bytes[i]);
    out += b;
  }
  return out;
}

bool AllZero(const BYTE* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i]) return false;
  return true;
}

// Turns the raw bytes of one field into text according to its kind. Numeric kinds are copied into
// a DWORD, so their size must not exceed 4.
std::string Field(const BYTE* p, size_t size, OemDevKind kind) {
  switch (kind) {
    case OemDevKind::Head:
      // A Head field is shown as a number if it has four bytes and does not begin with 'S';
      // otherwise it goes to the byte form in the default branch.
      if (size != 4 || p[0] == 'S') return Field(p, size, OemDevKind::Bytes);
      [[fallthrough]];
    case OemDevKind::Unsigned:
    case OemDevKind::Signed: {
      DWORD u = 0;
      // Fills the low bytes first; the zero start value keeps the upper ones clear for 1-byte and
      // 2-byte fields.
      std::memcpy(&u, p, size);
      long long v = u;
      // Extends the sign of short fields by hand: the bytes FE FF read as 65534, the top bit is
      // set, and subtracting 65536 gives -2. Four-byte fields are left to the cast on the next
      // line.
      if (kind == OemDevKind::Signed && size < 4 && (u >> (8 * size - 1)) & 1) v -= 1ll << (8 * size);
      if (kind == OemDevKind::Signed && size == 4) v = static_cast<LONG>(u);
      return std::to_string(v);
    }
    case OemDevKind::AnsiText: {
      std::string out = "\"";
      // Stops at the terminator, so leftover bytes behind it do not reach the golden file.
      for (size_t i = 0; i < size && p[i]; ++i) {
        char b[8];
        // Quotes, backslashes and unprintable bytes are written as hex escapes, which keeps each
        // field on one line and the text unambiguous.
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '"' && p[i] != '\\') out += static_cast<char>(p[i]);
        else std::snprintf(b, sizeof b, "\\x%02x", p[i]), out += b;
      }
      return out + "\"";
    }
    case OemDevKind::WideText: {
      std::u16string text;
      // Builds each unit from two bytes, low one first, so the field needs no alignment; the bound
      // leaves out an odd last byte.
      for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (!c) break;
        text += c;
      }
      return "u\"" + vlmtest::U8(text) + "\"";
    }
    default:
      // A run of zeros shrinks to a single "0" whatever its length, which keeps large empty fields
      // readable in a diff.
      return AllZero(p, size) ? "0" : Hex(p, size);
  }
}

// Walks the library's own field table, so a field added to that table appears in the dump without
// a change here. The golden file then has to be rewritten.
std::string DumpOemDev(const OEMDEV& block) {
  std::ostringstream out;
  const BYTE* base = reinterpret_cast<const BYTE*>(&block);
  size_t count = 0;
  const OemDevFieldInfo* table = OemDevFieldTable(&count);
  for (size_t r = 0; r < count; ++r) {
    const OemDevFieldInfo& f = table[r];
    for (WORD i = 0; i < f.count; ++i) {
      std::string name = f.name;
      // A member name marks an array of structures and gives names such as name[2]member. Plain
      // repeated fields keep the same name and differ by the offset printed after it.
      if (f.member) name += "[" + std::to_string(i) + "]" + f.member;
      const BYTE* p = base + f.offset + i * f.stride;
      out << "OEMDEV." << name << " @" << (f.offset + i * f.stride) << " = " << Field(p, f.size, f.kind) << "\n";
    }
  }
  return out.str();
}

// Written out by hand, unlike the dump of the document block: a new field has to be added here to
// be covered. The labels and the offsets after @ are fixed text, so they do not follow a change of
// the structure.
std::string DumpDevOption(const DevOption& d) {
  std::ostringstream out;
  for (int k = 0; k < DEVOPTION_TRAY_COUNT; ++k) {
    const DevOptionTray& t = d.InTrayInfo[k];
    // Fields expected to stay empty are folded into one word, "0" or "set", so a stray write shows
    // without dumping their contents.
    out << "DevOption.trays[" << k << "] paper=" << t.paperId << " flag=" << t.trayFlag << " media=" << t.mediaType
        << " weight=" << t.mediaWeight << " colour=" << t.mediaColor << " prePunched=" << int(t.prePunched)
        << " reserved=" << (AllZero(reinterpret_cast<const BYTE*>(t.keyword), sizeof t.keyword) && t.trayId == 0 && t.reserved2 == 0 ? "0" : "set") << "\n";
  }
  out << "DevOption.encryptionKey @480 = " << d.EncryptionKey << "\n";
  out << "DevOption.deviceKeyText @482 = " << Field(d.EncryptionKeyData, sizeof d.EncryptionKeyData, OemDevKind::Bytes) << "\n";
  out << "DevOption.deviceKeyLength @556 = " << d.EncryptionKeyLen << "\n";
  out << "DevOption.tellarex @558 = " << int(d.Tellarex) << "\n";
  out << "DevOption.autoAcquisition @560 = " << d.AutoAcquisition << "\n";
  out << "DevOption.destCustomize @562 = " << int(d.CustomAcquisition) << "\n";
  out << "DevOption.optionCount @692 = " << d.OptionCount << "\n";
  out << "DevOption.optionIndex @696 =";
  for (DWORD v : d.OptionIndex) out << " " << v;
  out << "\n";
  struct Named {
    const char* name;
    // Printed as a label only; the value is read through the member.
    int offset;
    SHORT value;
  } named[] = {{"emfSpool", 952, d.EMFSpool},           {"displayConstMsg", 954, d.DisplayConstMsg},
               {"useServerForm", 956, d.UseServerForm}, {"firstSheetAll", 958, d.FirstSheetAll},
               {"hardSecurityMode", 960, d.HardSecurityMode}, {"verifyAuthentic", 962, d.VerifyAuthentic},
               {"popupAuthenticDlg", 964, d.PopupAuthenticDlg}, {"confirmFaxNumber", 966, d.ConfirmFaxNumber},
               {"fixSecurePrint", 968, d.FixSecurePrint},   {"overlayShared", 976, d.OverlayShared}};
  for (const Named& n : named) out << "DevOption." << n.name << " @" << n.offset << " = " << n.value << "\n";
  out << "DevOption.reserved970 @970 = " << Hex(d.reserved970, sizeof d.reserved970) << "\n";
  out << "DevOption.reserved (555, 559, 563, 978) = "
      << (d.reserved555 == 0 && d.reserved559 == 0 && d.reserved563 == 0 && AllZero(reinterpret_cast<const BYTE*>(d.IPAddress), sizeof d.IPAddress) &&
                  AllZero(reinterpret_cast<const BYTE*>(d.OverlaySharedFolder), sizeof d.OverlaySharedFolder) && d.OverlaySharedCheck == 0
              ? "0"
              : "set")
      << "\n";
  return out.str();
}

TEST(Golden, SampleModelTemplates) {
  vlmtest::TempSysRoot root;
  // A metric user in a country that no paper row names: the model's default paper.
  settings_test::SetLocale(49, 0);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(vpdc::CompileFile(std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/model.vpds", bytes, error)) << error;
  vlmtest::TempDir folder;
  ASSERT_TRUE(vpdc::WriteBinaryFile(folder.file("VLMDRVXD.VPD"), bytes, error)) << error;
  settings_test::LoadedModel model(folder.file("VLMDRVXD.VPD"));
  ASSERT_NE(model.desc, nullptr);

  // The start-up order: document defaults and installed-option defaults with
  // the country's paper, the installable-option table, then the locale.
  ResetSettingsTemplates();
  char paperKey[32];
  // Needs the locale set above, since the keyword depends on the user's country.
  GetCountryDefaultPaperKey(model.desc, model.file, paperKey, sizeof paperKey);
  LoadDocDefaults(model.file, model.desc, TRUE, paperKey, nullptr, nullptr);
  LoadDevOptionDefaults(model.file, model.desc, paperKey, GetDevOptionTemplate());
  DeviceOptionTable* table = LoadDeviceOptionTable(model.file, model.desc, GetDevOptionTemplate());
  // Comes last because it overwrites the paper, margins and custom sizes that the document
  // defaults wrote, and sets the units from the locale.
  ApplyLocaleDefaults(GetDocumentTemplate(), model.file);

  // Collected into a string while the templates and the model record still hold their values; the
  // cleanup follows right after.
  std::string dump = "# country paper keyword: \"" + std::string(paperKey) + "\"\n" +
                     "# ExcelJobCtrlDefault: " + std::to_string(model.desc->ExcelJobCtrlDefault) + "\n" +
                     DumpOemDev(*GetDocumentTemplate()) + DumpDevOption(*GetDevOptionTemplate());
  FreeDeviceOptionTable(table);
  // Done before the golden file is opened, because the skip and the failed assertion below both
  // leave the test early.
  ResetSettingsTemplates();

  std::string golden = std::string(VLM_TEST_SOURCE_DIR) + "/driver/dproc/printer/uni/stores/settings/tests/sample_model_templates.golden";
  const char* update = std::getenv("VLM_UPDATE_GOLDEN");
  // Any value other than "1" runs the normal comparison.
  if (update && std::strcmp(update, "1") == 0) {
    // Binary mode here and in the reading below keeps line ends unchanged, so the comparison is
    // byte for byte. The temporary stream is closed at the end of the statement.
    std::ofstream(golden, std::ios::binary) << dump;
    // Reports the run as skipped, since a rewritten file has been compared with nothing.
    GTEST_SKIP() << "golden file rewritten: " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << "no golden file; run with VLM_UPDATE_GOLDEN=1 and review " << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), dump) << "the templates changed; review the diff and rewrite with VLM_UPDATE_GOLDEN=1";
}

}  // namespace
