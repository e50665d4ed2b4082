// The driver's private document settings block. It travels inside the
// driver-private part of every DEVMODE, is stored as printer data, crosses to
// the rendering core by escape and is exchanged key by key with settings
// files, so its layout is a byte contract: 7,664 bytes, packed, little-endian.
//
// VLM_OEMDEV_FIELDS below is the one table of the layout. The OEMDEV struct,
// the offset and type checks, the built-in default block and the field
// descriptors (oemdev.cpp) are all generated from it. The small records that
// OEMDEV holds (sizes, the tray paper types, the watermark, ...) are declared
// by hand above it; the table lists each of their fields with its offset and
// type, which the checks compare with the declaration. oemdev.cpp also checks
// at compile time that the table covers every byte of the block exactly once.
//
// The fields are packed: read and write them by value. Binding a reference
// or a pointer to a multi-byte field (for example through EXPECT_EQ) is
// refused by the compiler because the field may be misaligned.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Gives access to one packed settings record, either as the plain struct OEMDEV or field by field
// through text keys. A caller can fill a block with OemDevLoadBuiltInDefaults, or locate one in
// raw bytes with OemDevHasHead and then judge it with OemDevCheckHead and OemDevChecksumValid.
// OemDevFindField turns a key into an OemDevField, and the accessors at the end use its offset,
// size and kind on the block they are given. Field writes do not touch the checksum, so
// OemDevStoreChecksum belongs after the last change. The functions share only constant tables;
// what changes is the caller's block.
inline constexpr DWORD kOemDevSize = 7664;
// Compared for equality, so a block with a lower or a higher number is refused alike. The table
// writes the default of dwVersion as its own literal 1; if only one of the two changes, the
// built-in block itself fails OemDevCheckHead with BadVersion.
inline constexpr DWORD kOemDevVersion = 1;
// Compare it over exactly 4 bytes, as the head checks do with memcmp. String functions would run
// past the end of the array, because no NUL follows the X.
inline constexpr char kOemDevSignature[4] = {'S', 'P', 'L', 'X'};  // no terminator
// The checksum sums the words in front of it.
inline constexpr DWORD kOemDevChecksumWords = 1915;
// The default of szModelName in the table is a separate literal with the same text, so changing
// this constant alone leaves the default block as it was. OemDevCheckHead does not use this
// constant either; it compares with the name its caller passes.
inline constexpr char kOemDevSeriesName[] = "QX380-2";
// OemDevCheckHead compares szPDLName with this text, 5 letters and the NUL, so 6 bytes. The table
// repeats the text as the field's default; were the two to differ, a freshly loaded default block
// would fail with BadPDLName.
inline constexpr char kOemDevPDLName[] = "PCLXL";

// How a field's bytes are read. Head and Reserved fields have no settings-file
// key and are never found by name.
enum class OemDevKind : BYTE {
  // OemDevReadInt returns a LONG, so a 4-byte unsigned field above 0x7FFFFFFF comes back negative:
  // stored 0xFFFFFFFF reads as -1. Cast the result to DWORD to get the unsigned value. Fields of 1
  // or 2 bytes fit and stay non-negative.
  Unsigned,  // little-endian unsigned integer of 1, 2 or 4 bytes
  // The kind decides whether the sign is extended on reading. nFormListPos holds the bytes FF FF
  // by default: (0xFFFF ^ 0x8000) - 0x8000 gives -1, where the same bytes read as Unsigned would
  // give 65535.
  Signed,    // little-endian two's complement integer of 1, 2 or 4 bytes
  // The size counts bytes, so a char[32] field holds at most 31 bytes of text. Double-byte
  // characters of code page 932 use two each: the proportional Gothic face name among the font
  // defaults takes 15 bytes. A default without room for its NUL stops the build.
  AnsiText,  // ANSI code page text, NUL-terminated and NUL-padded
  // The size in a descriptor is in bytes, not characters: WCHAR[41] has size 82 and holds at most
  // 40 units before the NUL. Defaults are stored low byte first, so the s of u"sRGB" becomes 73
  // 00.
  WideText,  // UTF-16LE text, NUL-terminated and NUL-padded
  // These fields have keys and OemDevFindField finds them, but their rows are Internal in the
  // table. The bytes need not end in a NUL, so the length comes from the matching length field,
  // such as wJobPassLen for szJobPass. OemDevReadInt answers 0 for them.
  Bytes,     // raw bytes (the enciphered passwords)
  // Only dwSize, signature, dwVersion and dwCheckSum have this kind. dwOEMDevSize, which
  // OemDevCheckHead also tests, is Unsigned and so can be found and written by its key.
  Head,      // size, signature, version and checksum
  // Not the same as zero: some spans have set bytes by default, for example 01 00 at offset 2510.
  // Such a default must give the full size of the span, or the build stops. Code that builds a
  // block should start from the defaults or from an existing block, so that these bytes survive.
  Reserved,  // unassigned span, copied with the block and never interpreted
};

#pragma pack(push, 1)

// Takes 4 bytes and can start at an odd offset: sizInUserDefPaperMM lies at 89. The pack(1) around
// these records gives them alignment 1, which is why a pointer to cx must not be formed.
struct OemSizeS {
  // Comes before cy in the block as well as here; sizPaper.cx is at 76 and sizPaper.cy at 78.
  // Swapping the two declarations keeps the size at 4 but fails the offset checks.
  SHORT cx;
  // As a 16-bit signed value it cannot go above 32767. OemDevWriteInt keeps just the low two bytes
  // of what it is given, so a larger number must be rejected before it is written.
  SHORT cy;
};

// Takes 8 bytes, twice an OemSizeS. The table uses it for the two members ending in IN, while
// those ending in MM use the short form; exchanging the types would move every later field by 4
// bytes and stop the build.
struct OemSizeL {
  LONG cx;
  LONG cy;
};

// Used for rcMargin alone, at offsets 80 to 87. The order is left, top, right, bottom, and each
// side is a field with its own key, for example "rcMargin.top"; there is no key for the record as
// a whole.
struct OemRectS {
  SHORT left;
  SHORT top;
  SHORT right;
  SHORT bottom;
};

// Takes 8 bytes. It appears only inside OemWmkInfo, so its keys have three parts, such as
// "WmkInfo.ptWmkPos.x".
struct OemPointL {
  LONG x;
  LONG y;
};

// Paper type of one tray (45 bytes).
struct PTInfo {
  // Holds at most 31 bytes and a NUL. In PTInfoEach the field of tray i starts at 180 + 45 * i, so
  // that of tray 3 is at 180 + 135 = 315.
  char szKey[32];
  // Starts 32 bytes into the record, which puts PTInfoAuto.nValue at 135 + 32 = 167. That address
  // is not aligned for a LONG, so read it by value or through OemDevReadInt, which joins single
  // bytes.
  LONG nValue;
  // The built-in value is 256 for the automatic tray and for trays 0 to 8, but 0 for the last
  // element of PTInfoEach. A test for the default must therefore treat element 9 apart.
  SHORT nPaperType2;
  // Defaults to 257, not to the 256 of nPaperType2 in front of it. As in the other per-tray
  // defaults, the last element of PTInfoEach starts with 0.
  SHORT nPaperWeight;
  // Has no key, yet counts in the distance between two trays. Without these 2 bytes the record
  // would be 43 bytes, nPaperColor would no longer lie at offset 42, and the checks would stop the
  // build.
  BYTE reserved[2];
  // Lies behind the reserved bytes and not next to the weight: 175 + 2 = 177 for PTInfoAuto. Its
  // default is 257, and 0 in the last element of PTInfoEach.
  SHORT nPaperColor;
  // This single byte makes the record 45 bytes long. With natural alignment the compiler would
  // round it up to 48, and the ten trays would take 480 bytes in place of the 450 between offsets
  // 180 and 630, where nCopies begins.
  BYTE nPaperPrePunched;
};

// Takes 5 bytes, at 2538 to 2542. Without packing the size would be rounded up to 6, because the
// SHORT asks for an even size, and reserved2543 behind it would move.
struct OemCoverPrinter {
  BYTE bSeparator;
  // Starts as 1 although bSeparator starts as 0, so the mode already has a value when the switch
  // is first turned on. The two are separate fields, and writing one leaves the other as it is.
  BYTE nSeparatorMode;
  // The built-in value 32767 is the largest a SHORT can hold. Any arithmetic on it should be done
  // in a wider type; 32767 + 1 stored back would read as -32768.
  SHORT nSeparatorTray;
  // The last byte of the record, at 2542. The reserved span of 10 bytes that follows is a member
  // of OEMDEV and not of this record, so copying the record does not copy it.
  BYTE nSeparatorPageSource;
};

// The current watermark (449 bytes, the layout of a stored watermark).
struct OemWmkInfo {
  // At most 31 bytes and the NUL. It is byte text, while the next three texts are UTF-16, so it
  // needs a different copy routine.
  char szKey[32];
  // 64 bytes for at most 31 UTF-16 units and the NUL. A character outside the basic plane takes
  // two units, so cutting a long title at unit 31 can split a pair.
  WCHAR szWmkTitle[32];
  // 258 bytes, at most 128 units and the NUL. A buffer sized for the title or the font name is too
  // small for this text.
  WCHAR szWmkStr[129];
  // Empty in the built-in block, as are the title and the text. Code that needs a font name must
  // expect the empty string here. It holds 31 units at most, followed by the NUL.
  WCHAR szFontName[32];
  // The first field behind the texts: 32 + 64 + 258 + 64 = 418 bytes into the record, so at 2556 +
  // 418 = 2974 in the block. A change to the length of a text in front moves it and fails the
  // offset check.
  SHORT nStyle;
  // Unsigned, unlike its neighbours nStyle and nAngle, and 72 by default. A negative value written
  // by key turns into a large one: -1 reads back as 65535.
  WORD wSize;
  // Defaults to 255, stored as FF 00 00 00. It starts at 2978, which is not a multiple of 4, so
  // take it by value and pass a copy to code that wants a DWORD pointer.
  DWORD crColor;
  // Signed, so negative values survive a round trip by key: -45 is stored as D3 FF and read back
  // as -45.
  SHORT nAngle;
  // The table lists x and y as separate rows and has no row for the point itself. A key
  // "WmkInfo.ptWmkPos" is therefore not found, whereas "WmkInfo.ptWmkPos.x" is.
  OemPointL ptWmkPos;
  // Note the capitals in the name. Keys are made from the spelling in the table and compared with
  // case, so "WmkInfo.ptStrPos.x" finds nothing and "WmkInfo.ptStrPOS.x" is the key.
  OemPointL ptStrPOS;
  // Two bytes wide, while the three fields behind it are single bytes. It is 1 by default, as is
  // bBkGrnd.
  WORD wFrame;
  // Starts as 1, unlike bFstPg and bMultiStamp, which start as 0. Clearing the whole record with
  // zeros is thus not the same as restoring its defaults.
  BYTE bBkGrnd;
  BYTE bFstPg;
  // The last of the 449 bytes, at 3004. The odd size is kept only by the packing; the DWORD and
  // LONG fields would otherwise force a multiple of 4.
  BYTE bMultiStamp;
};

// Takes 50 bytes, from 3146 up to CP_DateTime at 3196. Most of its built-in values are not zero,
// the reserved spans included, so a zeroed record differs from the default one in many fields.
struct OemDateTimePageNo {
  // One byte in front of a row of SHORT fields, so these start at the odd offsets 3147, 3149 and
  // 3151. Padding behind this byte would shift the rest of the record.
  BYTE bDateTime;
  SHORT nDT_PagetoPrint;
  SHORT nDT_Color;
  SHORT nDT_Position;
  // The number in the name is the offset in the whole block, not in this record, where the span
  // starts at 7. Its two bytes are 01 01 by default, and no key reaches them.
  BYTE reserved3153[2];
  // A byte with its own switch value, independent of bDateTime: both are 0 by default, and the
  // fields behind each one keep their values whichever way it is set.
  BYTE bPageNo;
  // Lies 10 bytes into the record, where natural alignment would place a LONG at 12. In the block
  // it is at 3146 + 10 = 3156.
  LONG nPN_StartPage;
  LONG nPN_StartNum;
  // The third LONG in a row, at 3164. This field, nPN_StartPage and nPN_StartNum can be negative
  // and default to 1, so code that expects a page or chapter count must check the lower bound
  // itself.
  LONG nPN_ChapterNum;
  BYTE bPN_PageNumFormat;
  // A separate byte beside nPN_PrintCover, which is a SHORT with its own key. Both are 1 by
  // default, and changing one does not change the other.
  BYTE bPN_PrintCoverCK;
  SHORT nPN_PrintCover;
  SHORT nPN_PrintNumColor;
  SHORT nPN_PrintNumPos;
  // Some of these 13 bytes are set by default. The table gives them as 13 octal escapes, and the
  // length must match exactly. When editing the literal keep a backslash in front of each byte,
  // since a digit after an escape would be read as part of it.
  BYTE reserved3176[13];
  // Follows the reserved span at 3189, an odd offset, so the three SHORT fields behind it are at
  // 3190, 3192 and 3194.
  BYTE bNumberingPRN;
  SHORT nNM_StartNumPRN;
  SHORT nNM_DensityPRN;
  // Ends the record at byte 3195. The next record starts right behind it, so writing 4 bytes here
  // instead of 2 would overwrite CP_DateTime.wDateFormat.
  SHORT nNM_TextSizePRN;
};

// Used twice, for CP_DateTime at 3196 and DPE_DateTime at 3204. It is 8 bytes only because it is
// packed; natural alignment would put 2 bytes in front of the LONG and 2 at the end, making 12.
struct OemDateTimeFormat {
  WORD wDateFormat;
  // Four bytes wide and signed, despite the b that single-byte fields elsewhere in the block
  // carry. Setting it through a BYTE pointer would leave three old bytes in place; OemDevWriteInt
  // takes the width from the descriptor.
  LONG bTimeFormat;
  // Defaults to 1, while the other two fields of the record default to 0. It is a WORD of its own
  // and does not overlap bTimeFormat.
  WORD wTimeFormat;
};

// Four single bytes, held twice by OemDevOvlInfo. The keys of the two copies differ in their
// middle part, such as "DevOvlInfo.DevOvlBack.nDevOvlNo".
struct OemDevOvlSide {
  // Starts as 1 on both sides. A BYTE holds 0 to 255, and OemDevWriteInt does not check this: 256
  // would be stored as 0.
  BYTE nDevOvlNo;
  BYTE nDevOvlColor;
  // Starts as 100 on both sides. It is unsigned, so a negative number written by key would come
  // back positive: -1 as 255.
  BYTE nDevOvlDensity;
  BYTE nDevOvlPlacement;
};

// Takes 12 bytes, at 3443 to 3454. The front and back groups are 5 bytes each, a switch and an
// OemDevOvlSide, so a back field lies 5 bytes behind its front twin: 3444 and 3449 for nDevOvlNo.
struct OemDevOvlInfo {
  BYTE bDevOvlSurfacePrint;
  // An inner record by value, not a pointer. Assigning it to DevOvlBack copies the 4 bytes and
  // leaves the two print switches alone.
  OemDevOvlSide DevOvlSurface;
  BYTE bDevOvlBackPrint;
  OemDevOvlSide DevOvlBack;
  // Set to 1 by default. The block still stores DevOvlBack separately, and nothing in the field
  // access copies the front values over when this byte is set; code that relies on equal sides has
  // to look at it.
  BYTE bDevOvlSameSurface;
  // Defaults to 0 and is the last byte of the record, at 3454. The reserved byte at 3455 behind it
  // lets the SHORT nFormListPos2p start at an even offset.
  BYTE nDevOvlPages;
};

// Four bytes, one unsigned and three signed. It is used directly as MatchAll and again as the
// first part of each OemColorAdjustEach.
struct OemColorMatch {
  // The only unsigned field of this record, so its bytes read as 0 to 255. The byte C8 is 200 here
  // but -56 in nBrightness.
  BYTE nType;
  // Holds -128 to 127. In the table its kind is Signed, so the byte F6 reads as (0xF6 ^ 0x80) -
  // 0x80 = 118 - 128 = -10; as Unsigned it would become 246.
  int8_t nBrightness;
  int8_t nContrast;
  int8_t nSaturation;
};

// Four signed bytes in the order cyan, magenta, yellow, black. It follows the OemColorMatch part
// directly, so in EachText, which starts at 3493, it begins at 3497.
struct OemColorBalance {
  int8_t nCyan;
  int8_t nMagenta;
  int8_t nYellow;
  int8_t nBlack;
};

// Three bytes, not four like the match and balance parts. That makes the group 11 bytes, and the
// reserved byte behind most groups fills it up to 12.
struct OemColorOthers {
  // A signed byte, so pass it on through a signed type. Like the rest of this record it is 0 by
  // default in each place where the record is used.
  int8_t nPureBlack;
  int8_t nScreen;
  int8_t nSmoothing;
};

// Groups 4 + 4 + 3 = 11 bytes of adjustment for one kind of content. The order of the three parts
// is part of the layout: in EachPhoto they start at 3505, 3509 and 3513.
struct OemColorAdjustEach {
  OemColorMatch Match;
  OemColorBalance Balance;
  // Ends the group; there is no padding behind it in this type. The byte between two groups is a
  // reserved member of OemColorAdjustMFP, so an array of this type would not match the block.
  OemColorOthers Others;
};

// Only two bytes, unlike the full groups for text and photo. The full set of 11 fields for the
// same content is in EachEtcType2, right behind it.
struct OemColorAdjustEtc {
  // Defaults to 1, as does nScreenSmooth, while the fields of the other adjustment groups default
  // to 0.
  int8_t nMatchBalance;
  int8_t nScreenSmooth;
};

// nMatchSettings and nMatchType keep their settings-file keys among the
// record's PascalCase parts.
struct OemColorAdjustMFP {
  // Also the first byte of the record, at 3479. Its key is "ColorAdjustMFP.nMatchSettings"; the
  // part before the dot is needed, because the lookup compares the whole name.
  BYTE nMatchSettings;
  BYTE nMatchType;
  // With BalanceAll and OthersAll this has the same 11 bytes as an OemColorAdjustEach, but as
  // three separate members. The keys are therefore "ColorAdjustMFP.MatchAll.nContrast" and the
  // like, without a group name in between.
  OemColorMatch MatchAll;
  OemColorBalance BalanceAll;
  OemColorOthers OthersAll;
  // One unassigned byte at 3492, between the common values and EachText. It must stay a member:
  // under pack(1) the compiler adds no gap, and EachText would otherwise start one byte early.
  BYTE reserved3492[1];
  // Covers 3493 to 3503. Its fields have their own storage beside MatchAll, BalanceAll and
  // OthersAll, so setting the common values does not change these.
  OemColorAdjustEach EachText;
  BYTE reserved3504[1];
  // Starts 12 bytes behind EachText, at 3505: 11 bytes of fields and the reserved byte at 3504.
  OemColorAdjustEach EachPhoto;
  BYTE reserved3516[1];
  // Holds the short two-byte form, at 3517 and 3518. No reserved byte follows it, so EachEtcType2
  // starts directly at 3519.
  OemColorAdjustEtc EachEtc;
  // Ends the record at 3529, which makes 51 bytes in all: 3479 + 51 = 3530, the reserved byte that
  // follows in OEMDEV.
  OemColorAdjustEach EachEtcType2;
};

// Two bytes at 3535 and 3536. Their defaults are 1 and 2, so a zeroed record is not the built-in
// one.
struct OemColorICM {
  BYTE nMethod;
  BYTE nIntent;
};

// Used three times in a row, for ColorImage at 3565, ColorChar at 3569 and ColorGraphics at 3573.
// The defaults differ: 1, 1, 0, 0 for the first, 0, 0, 1, 0 for the second and 1, 2, 0, 0 for the
// third, so do not reset one from another.
struct OemColorObject {
  BYTE nColorChg;
  // An unsigned byte, whereas the field of the same name in OemColorOthers is signed. The two
  // records are not interchangeable even where their values look alike.
  BYTE nScreen;
  BYTE nMkBlack;
  BYTE nDestProfile;
};

// Takes 82 + 82 + 4 = 168 bytes and is used for eight members of OEMDEV. In the block each one is
// followed by a reserved span that is not part of this type, so the members cannot be walked as an
// array.
struct OemProfile {
  // At most 40 UTF-16 units and the NUL. Only CharRGBSc, ImageRGBSc and GraphRGBSc start with a
  // name, u"sRGB"; in the other five it is empty by default.
  WCHAR szProfileName[41];
  // Starts 82 bytes behind the profile name and has the same capacity. It is empty by default,
  // even in the three records whose profile name is filled.
  WCHAR szDownloadName[41];
  // Lies 164 bytes into the record, for example at 3580 + 164 = 3744 in SimProfile. The separate
  // member dwProfSrcType at 3928 is not part of any OemProfile.
  DWORD dwSrcType;
};

#pragma pack(pop)

// The layout, in block order. Each row gives the C++ type, the name (which is
// also the settings-file key), the byte offset, the kind, the built-in
// default and whether settings files carry the field:
//   F (type, name, offset, kind, default, carried)        a member of OEMDEV
//   FA(type, name, offset, count, kind, defaults, carried) an array member; keys name[i]
//   G (type, name, offset)                                 a member that is a record;
//                                                           its fields follow as N/NA rows
//   N (type, path, offset, kind, default, carried)        a field inside such a record
//   NA(type, array, member, offset, kind, defaults, carried)
//                                                           a field of every element of a
//                                                           record array; keys array[i]member
// Defaults are numbers, text literals (u"" for UTF-16; code page 932 texts
// as their bytes), byte strings of the field's full size for reserved spans
// with set bytes, or for arrays the name of a per-element table in
// oemdev.cpp. 0 means all zero. The head's defaults are the fixed values; the
// default block's checksum is 0.
#define VLM_OEMDEV_FIELDS(F, FA, G, N, NA) \
  F(  DWORD,      dwSize,                                        0,    Head,     7664,                           Internal) \
  F(  char[4],    signature,                                     4,    Head,     "SPLX",                         Internal) \
  F(  DWORD,      dwVersion,                                     8,    Head,     1,                              Internal) \
  F(  DWORD,      dwOEMDevSize,                                  12,   Unsigned, 7664,                           Internal) \
  F(  char[16],   szModelName,                                   16,   AnsiText, "QX380-2",                      Internal) \
  F(  char[16],   szPDLName,                                     32,   AnsiText, "PCLXL",                        Internal) \
  F(  BYTE[4],    reserved48,                                    48,   Reserved, 0,                              Internal) \
  F(  LONG,       bPassthruOff,                                  52,   Signed,   0,                              Carried)  \
  F(  BYTE[8],    reserved56,                                    56,   Reserved, 0,                              Internal) \
  F(  DWORD,      hPrinter,                                      64,   Unsigned, 0,                              Internal) \
  F(  BYTE[4],    reserved68,                                    68,   Reserved, 0,                              Internal) \
  F(  BYTE,       nOrientation,                                  72,   Unsigned, 1,                              Carried)  \
  F(  BYTE[1],    reserved73,                                    73,   Reserved, 0,                              Internal) \
  F(  SHORT,      nPaperSize,                                    74,   Signed,   9,                              Carried)  \
  G(  OemSizeS, sizPaper, 76)                                                                                              \
  N(  SHORT,      sizPaper.cx,                                   76,   Signed,   2100,                           Carried)  \
  N(  SHORT,      sizPaper.cy,                                   78,   Signed,   2970,                           Carried)  \
  G(  OemRectS, rcMargin, 80)                                                                                              \
  N(  SHORT,      rcMargin.left,                                 80,   Signed,   43,                             Carried)  \
  N(  SHORT,      rcMargin.top,                                  82,   Signed,   43,                             Carried)  \
  N(  SHORT,      rcMargin.right,                                84,   Signed,   43,                             Carried)  \
  N(  SHORT,      rcMargin.bottom,                               86,   Signed,   43,                             Carried)  \
  F(  BYTE,       byUnitInUserDefPaper,                          88,   Unsigned, 0,                              Carried)  \
  G(  OemSizeS, sizInUserDefPaperMM, 89)                                                                                   \
  N(  SHORT,      sizInUserDefPaperMM.cx,                        89,   Signed,   2100,                           Carried)  \
  N(  SHORT,      sizInUserDefPaperMM.cy,                        91,   Signed,   2970,                           Carried)  \
  F(  BYTE[3],    reserved93,                                    93,   Reserved, 0,                              Internal) \
  G(  OemSizeL, sizInUserDefPaperIN, 96)                                                                                   \
  N(  LONG,       sizInUserDefPaperIN.cx,                        96,   Signed,   827,                            Carried)  \
  N(  LONG,       sizInUserDefPaperIN.cy,                        100,  Signed,   1169,                           Carried)  \
  F(  SHORT,      nOutPaperSize,                                 104,  Signed,   357,                            Carried)  \
  G(  OemSizeS, sizOutPaper, 106)                                                                                          \
  N(  SHORT,      sizOutPaper.cx,                                106,  Signed,   2100,                           Carried)  \
  N(  SHORT,      sizOutPaper.cy,                                108,  Signed,   2970,                           Carried)  \
  F(  BYTE,       byUnitOutUserDefPaper,                         110,  Unsigned, 0,                              Carried)  \
  G(  OemSizeS, sizOutUserDefPaperMM, 111)                                                                                 \
  N(  SHORT,      sizOutUserDefPaperMM.cx,                       111,  Signed,   2100,                           Carried)  \
  N(  SHORT,      sizOutUserDefPaperMM.cy,                       113,  Signed,   2970,                           Carried)  \
  F(  BYTE[1],    reserved115,                                   115,  Reserved, 0,                              Internal) \
  G(  OemSizeL, sizOutUserDefPaperIN, 116)                                                                                 \
  N(  LONG,       sizOutUserDefPaperIN.cx,                       116,  Signed,   827,                            Carried)  \
  N(  LONG,       sizOutUserDefPaperIN.cy,                       120,  Signed,   1169,                           Carried)  \
  F(  BYTE,       bScaleAuto,                                    124,  Unsigned, 1,                              Carried)  \
  F(  BYTE[1],    reserved125,                                   125,  Reserved, 0,                              Internal) \
  F(  SHORT,      nScale,                                        126,  Signed,   100,                            Carried)  \
  F(  SHORT,      nDefaultSource,                                128,  Signed,   7,                              Carried)  \
  F(  SHORT,      nMediaType,                                    130,  Signed,   257,                            Carried)  \
  F(  BYTE[3],    reserved132,                                   132,  Reserved, 0,                              Internal) \
  G(  PTInfo, PTInfoAuto, 135)                                                                                             \
  N(  char[32],   PTInfoAuto.szKey,                              135,  AnsiText, 0,                              Carried)  \
  N(  LONG,       PTInfoAuto.nValue,                             167,  Signed,   0,                              Carried)  \
  N(  SHORT,      PTInfoAuto.nPaperType2,                        171,  Signed,   256,                            Carried)  \
  N(  SHORT,      PTInfoAuto.nPaperWeight,                       173,  Signed,   257,                            Carried)  \
  N(  BYTE[2],    PTInfoAuto.reserved,                           175,  Reserved, 0,                              Internal) \
  N(  SHORT,      PTInfoAuto.nPaperColor,                        177,  Signed,   257,                            Carried)  \
  N(  BYTE,       PTInfoAuto.nPaperPrePunched,                   179,  Unsigned, 0,                              Carried)  \
  G(  PTInfo[10], PTInfoEach, 180)                                                                                         \
  NA( char[32], PTInfoEach, .szKey, 180, AnsiText, 0, Carried)                                                             \
  NA( LONG, PTInfoEach, .nValue, 212, Signed, 0, Carried)                                                                  \
  NA( SHORT, PTInfoEach, .nPaperType2, 216, Signed, kPTInfoEachPaperType2, Carried)                                        \
  NA( SHORT, PTInfoEach, .nPaperWeight, 218, Signed, kPTInfoEachPaperWeight, Carried)                                      \
  NA( BYTE[2], PTInfoEach, .reserved, 220, Reserved, 0, Internal)                                                          \
  NA( SHORT, PTInfoEach, .nPaperColor, 222, Signed, kPTInfoEachPaperColor, Carried)                                        \
  NA( BYTE, PTInfoEach, .nPaperPrePunched, 224, Unsigned, 0, Carried)                                                      \
  F(  WORD,       nCopies,                                       630,  Unsigned, 1,                              Carried)  \
  F(  BYTE,       bCollate,                                      632,  Unsigned, 0,                              Carried)  \
  F(  BYTE,       bJobOffset,                                    633,  Unsigned, 0,                              Carried)  \
  F(  BYTE,       nPrintPosition,                                634,  Unsigned, 0,                              Carried)  \
  F(  BYTE,       nOutputMethod,                                 635,  Unsigned, 0,                              Carried)  \
  F(  BYTE,       nJobNameMode,                                  636,  Unsigned, 0,                              Internal) \
  F(  BYTE[1],    reserved637,                                   637,  Reserved, 0,                              Internal) \
  F(  WCHAR[65],  szJobName,                                     638,  WideText, 0,                              Internal) \
  F(  BYTE,       bHidePassword,                                 768,  Unsigned, 1,                              Internal) \
  F(  BYTE[73],   szJobPass,                                     769,  Bytes,    0,                              Internal) \
  F(  WORD,       wJobPassLen,                                   842,  Unsigned, 0,                              Internal) \
  F(  BYTE,       bPaperOption1,                                 844,  Unsigned, 0,                              Carried)  \
  F(  BYTE,       bPaperOption2,                                 845,  Unsigned, 0,                              Carried)  \
  F(  BYTE,       bUserAuth,                                     846,  Unsigned, 0,                              Carried)  \
  F(  BYTE,       nBoxHoldType,                                  847,  Unsigned, 0,                              Carried)  \
  F(  char[193],  szVLUserName,                                  848,  AnsiText, 0,                              Carried)  \
  F(  char[73],   szVLUserKey,                                   1041, AnsiText, 0,                              Carried)  \
  F(  BYTE,       bAccountTrack,                                 1114, Unsigned, 0,                              Carried)  \
  F(  char[9],    szVLSectionName,                               1115, AnsiText, 0,                              Carried)  \
  F(  char[17],   szVLSectionKey,                                1124, AnsiText, 0,                              Carried)  \
  F(  BYTE[1],    reserved1141,                                  1141, Reserved, 0,                              Internal) \
  F(  WORD,       nAuthServer,                                   1142, Unsigned, 1,                              Internal) \
  F(  WCHAR[81],  szAuthDomainName,                              1144, WideText, 0,                              Internal) \
  F(  WCHAR[9],   szExpenseCode,                                 1306, WideText, 0,                              Internal) \
  F(  BYTE[73],   szExpensePass,                                 1324, Bytes,    0,                              Internal) \
  F(  BYTE[1],    reserved1397,                                  1397, Reserved, 0,                              Internal) \
  F(  WORD,       wExpensePassLen,                               1398, Unsigned, 0,                              Internal) \
  F(  BYTE[3],    reserved1400,                                  1400, Reserved, 0,                              Internal) \
  F(  BYTE,       bNup,                                          1403, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nNup,                                          1404, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nPageLayout,                                   1405, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bNupBorder_ui,                                 1406, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bPageBorder,                                   1407, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nPosterMarginLine,                             1408, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bRotate180,                                    1409, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bStopBlankPaper,                               1410, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bChapterMode,                                  1411, Unsigned, 0,                              Carried)  \
  F(  WCHAR[512], szChapterPage,                                 1412, WideText, 0,                              Carried)  \
  F(  BYTE,       nDuplex,                                       2436, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bMusenToji,                                    2437, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nBookletOrder,                                 2438, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bBookletBorder,                                2439, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bPrintOrder,                                   2440, Unsigned, 1,                              Carried)  \
  F(  BYTE,       byNupPages,                                    2441, Unsigned, 1,                              Carried)  \
  F(  BYTE,       byNupOrder,                                    2442, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bNupBorder,                                    2443, Unsigned, 0,                              Carried)  \
  F(  BYTE,       byPosterPages,                                 2444, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bPosterBorder,                                 2445, Unsigned, 0,                              Carried)  \
  F(  BYTE,       byBookletOrder,                                2446, Unsigned, 1,                              Carried)  \
  F(  BYTE[1],    reserved2447,                                  2447, Reserved, 0,                              Internal) \
  F(  WORD,       wBookletSheets,                                2448, Unsigned, 0,                              Carried)  \
  F(  WORD,       wBookletMargin,                                2450, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bBinding,                                      2452, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nBinding,                                      2453, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bBindingSame,                                  2454, Unsigned, 1,                              Carried)  \
  F(  BYTE,       byBindingUnit,                                 2455, Unsigned, 0,                              Carried)  \
  F(  SHORT,      nBindingUp,                                    2456, Signed,   0,                              Carried)  \
  F(  SHORT,      nBindingDown,                                  2458, Signed,   0,                              Carried)  \
  F(  SHORT,      nBindingUp_Inch,                               2460, Signed,   0,                              Carried)  \
  F(  SHORT,      nBindingDown_Inch,                             2462, Signed,   0,                              Carried)  \
  F(  BYTE,       nBindingMode,                                  2464, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bImgShift,                                     2465, Unsigned, 0,                              Carried)  \
  F(  BYTE,       byImageShiftUnit,                              2466, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved2467,                                  2467, Reserved, 0,                              Internal) \
  F(  SHORT,      nFrontImgShiftX,                               2468, Signed,   0,                              Carried)  \
  F(  SHORT,      nFrontImgShiftY,                               2470, Signed,   0,                              Carried)  \
  F(  SHORT,      nBackImgShiftX,                                2472, Signed,   0,                              Carried)  \
  F(  SHORT,      nBackImgShiftY,                                2474, Signed,   0,                              Carried)  \
  F(  SHORT,      nFrontImgShiftX_Inch,                          2476, Signed,   0,                              Carried)  \
  F(  SHORT,      nFrontImgShiftY_Inch,                          2478, Signed,   0,                              Carried)  \
  F(  SHORT,      nBackImgShiftX_Inch,                           2480, Signed,   0,                              Carried)  \
  F(  SHORT,      nBackImgShiftY_Inch,                           2482, Signed,   0,                              Carried)  \
  F(  SHORT,      nFrontImgShiftGap,                             2484, Signed,   0,                              Carried)  \
  F(  SHORT,      nFrontImgShiftOutOfs,                          2486, Signed,   0,                              Carried)  \
  F(  SHORT,      nBackImgShiftGap,                              2488, Signed,   0,                              Carried)  \
  F(  SHORT,      nBackImgShiftOutOfs,                           2490, Signed,   0,                              Carried)  \
  F(  BYTE,       bStaple,                                       2492, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nStapleMode,                                   2493, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bPunch,                                        2494, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nPunchNum,                                     2495, Unsigned, 1,                              Carried)  \
  F(  SHORT,      nOutBin,                                       2496, Signed,   257,                            Carried)  \
  F(  BYTE,       nOutputMode,                                   2498, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bCenterStapleFold,                             2499, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bCenterErase,                                  2500, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bFolding,                                      2501, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nFoldingMode,                                  2502, Unsigned, 3,                              Carried)  \
  F(  BYTE,       bTrim,                                         2503, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bLayout,                                       2504, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nLayoutMode,                                   2505, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bPageLoop,                                     2506, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved2507,                                  2507, Reserved, 0,                              Internal) \
  F(  SHORT,      nPageLoopNum,                                  2508, Signed,   1,                              Carried)  \
  F(  BYTE[2],    reserved2510,                                  2510, Reserved, "\1\0",                         Internal) \
  F(  BYTE,       bPileMode,                                     2512, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bTandem,                                       2513, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bPerfectBinding,                               2514, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bTABImageShift,                                2515, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bPaperArrangement,                             2516, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nCoverMode,                                    2517, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nCoverTray,                                    2518, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bCoverDuplex,                                  2519, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bCoverTrim,                                    2520, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved2521,                                  2521, Reserved, 0,                              Internal) \
  F(  SHORT,      nSpinWidth_mm,                                 2522, Signed,   100,                            Carried)  \
  F(  SHORT,      nTABWidth_mm,                                  2524, Signed,   125,                            Carried)  \
  F(  BYTE,       bFrontCover,                                   2526, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nFrontCoverMode,                               2527, Unsigned, 1,                              Carried)  \
  F(  SHORT,      nFrontCoverTray,                               2528, Signed,   32767,                          Carried)  \
  F(  BYTE,       bBackCover,                                    2530, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nBackCoverMode,                                2531, Unsigned, 1,                              Carried)  \
  F(  SHORT,      nBackCoverTray,                                2532, Signed,   32767,                          Carried)  \
  F(  BYTE,       bOHP,                                          2534, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nOHPMode,                                      2535, Unsigned, 1,                              Carried)  \
  F(  SHORT,      nOHPTray,                                      2536, Signed,   257,                            Carried)  \
  G(  OemCoverPrinter, CoverPrinter, 2538)                                                                                 \
  N(  BYTE,       CoverPrinter.bSeparator,                       2538, Unsigned, 0,                              Carried)  \
  N(  BYTE,       CoverPrinter.nSeparatorMode,                   2539, Unsigned, 1,                              Carried)  \
  N(  SHORT,      CoverPrinter.nSeparatorTray,                   2540, Signed,   32767,                          Carried)  \
  N(  BYTE,       CoverPrinter.nSeparatorPageSource,             2542, Unsigned, 0,                              Carried)  \
  F(  BYTE[10],   reserved2543,                                  2543, Reserved, 0,                              Internal) \
  F(  BYTE,       bWmk,                                          2553, Unsigned, 0,                              Carried)  \
  F(  WORD,       wWmkListPos,                                   2554, Unsigned, 0,                              Carried)  \
  G(  OemWmkInfo, WmkInfo, 2556)                                                                                           \
  N(  char[32],   WmkInfo.szKey,                                 2556, AnsiText, 0,                              Carried)  \
  N(  WCHAR[32],  WmkInfo.szWmkTitle,                            2588, WideText, 0,                              Carried)  \
  N(  WCHAR[129], WmkInfo.szWmkStr,                              2652, WideText, 0,                              Carried)  \
  N(  WCHAR[32],  WmkInfo.szFontName,                            2910, WideText, 0,                              Carried)  \
  N(  SHORT,      WmkInfo.nStyle,                                2974, Signed,   1,                              Carried)  \
  N(  WORD,       WmkInfo.wSize,                                 2976, Unsigned, 72,                             Carried)  \
  N(  DWORD,      WmkInfo.crColor,                               2978, Unsigned, 255,                            Carried)  \
  N(  SHORT,      WmkInfo.nAngle,                                2982, Signed,   0,                              Carried)  \
  N(  LONG,       WmkInfo.ptWmkPos.x,                            2984, Signed,   0,                              Carried)  \
  N(  LONG,       WmkInfo.ptWmkPos.y,                            2988, Signed,   0,                              Carried)  \
  N(  LONG,       WmkInfo.ptStrPOS.x,                            2992, Signed,   0,                              Carried)  \
  N(  LONG,       WmkInfo.ptStrPOS.y,                            2996, Signed,   0,                              Carried)  \
  N(  WORD,       WmkInfo.wFrame,                                3000, Unsigned, 1,                              Carried)  \
  N(  BYTE,       WmkInfo.bBkGrnd,                               3002, Unsigned, 1,                              Carried)  \
  N(  BYTE,       WmkInfo.bFstPg,                                3003, Unsigned, 0,                              Carried)  \
  N(  BYTE,       WmkInfo.bMultiStamp,                           3004, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bHeadFooter,                                   3005, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bNumbering,                                    3006, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nNumberingType,                                3007, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nNumberingDensity,                             3008, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nNumberingColor,                               3009, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nNumberingMode,                                3010, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved3011,                                  3011, Reserved, 0,                              Internal) \
  F(  SHORT,      nNumberingStartNum,                            3012, Signed,   1,                              Carried)  \
  F(  BYTE,       bDateStamp,                                    3014, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nDateStampType,                                3015, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nDateStampMode,                                3016, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bPageStamp,                                    3017, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nPageStampMode,                                3018, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved3019,                                  3019, Reserved, 0,                              Internal) \
  F(  SHORT,      nPageStampStartPage,                           3020, Signed,   1,                              Carried)  \
  F(  SHORT,      nPageStampStartNum,                            3022, Signed,   1,                              Carried)  \
  F(  SHORT,      nHFE_DevSetting,                               3024, Signed,   1,                              Carried)  \
  F(  BYTE,       bHFE_PrintHeader,                              3026, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bHFE_PrintFooter,                              3027, Unsigned, 1,                              Carried)  \
  F(  DWORD,      dwHFE_StartNumber,                             3028, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bHFE_Digit,                                    3032, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nHFE_PagetoPrint,                              3033, Unsigned, 0,                              Carried)  \
  F(  SHORT,      nHFE_TextColor,                                3034, Signed,   1,                              Carried)  \
  F(  BYTE,       nHFE_HeaderPos,                                3036, Unsigned, 2,                              Carried)  \
  F(  BYTE,       nHFE_FooterPos,                                3037, Unsigned, 2,                              Carried)  \
  F(  BYTE,       bCopyProtect,                                  3038, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nCSE_CopyProtectOp,                            3039, Unsigned, 1,                              Carried)  \
  F(  BYTE[73],   szCopyPass,                                    3040, Bytes,    0,                              Internal) \
  F(  BYTE[1],    reserved3113,                                  3113, Reserved, 0,                              Internal) \
  F(  WORD,       wCopyPassLen,                                  3114, Unsigned, 0,                              Internal) \
  F(  BYTE,       bStamp,                                        3116, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nStampType,                                    3117, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nFixedStamp,                                   3118, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nRecordStamp,                                  3119, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bTimeDate,                                     3120, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nDateFormat,                                   3121, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nTimeFormat,                                   3122, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nPattern,                                      3123, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nPatternSize,                                  3124, Unsigned, 1,                              Carried)  \
  F(  BYTE[1],    reserved3125,                                  3125, Reserved, 0,                              Internal) \
  F(  SHORT,      nAngle,                                        3126, Signed,   1,                              Carried)  \
  F(  BYTE,       bSerialNo,                                     3128, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bDistributionNumber,                           3129, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bJobNumber,                                    3130, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bCompositeMethod,                              3131, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nCPE_CP_Placement,                             3132, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nCPE_SS_Placement,                             3133, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nBackPattern,                                  3134, Unsigned, 1,                              Carried)  \
  F(  BYTE[1],    reserved3135,                                  3135, Reserved, 0,                              Internal) \
  F(  SHORT,      nCPE_CP_Color,                                 3136, Signed,   1,                              Carried)  \
  F(  SHORT,      nCPE_CP_Density,                               3138, Signed,   0,                              Carried)  \
  F(  SHORT,      nCPE_CP_Contrast,                              3140, Signed,   0,                              Carried)  \
  F(  SHORT,      nCPE_SS_Color,                                 3142, Signed,   1,                              Carried)  \
  F(  SHORT,      nCPE_SS_Density,                               3144, Signed,   0,                              Carried)  \
  G(  OemDateTimePageNo, DateTimePageNo, 3146)                                                                             \
  N(  BYTE,       DateTimePageNo.bDateTime,                      3146, Unsigned, 0,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nDT_PagetoPrint,                3147, Signed,   1,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nDT_Color,                      3149, Signed,   1,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nDT_Position,                   3151, Signed,   1,                              Carried)  \
  N(  BYTE[2],    DateTimePageNo.reserved3153,                   3153, Reserved, "\1\1",                         Internal) \
  N(  BYTE,       DateTimePageNo.bPageNo,                        3155, Unsigned, 0,                              Carried)  \
  N(  LONG,       DateTimePageNo.nPN_StartPage,                  3156, Signed,   1,                              Carried)  \
  N(  LONG,       DateTimePageNo.nPN_StartNum,                   3160, Signed,   1,                              Carried)  \
  N(  LONG,       DateTimePageNo.nPN_ChapterNum,                 3164, Signed,   1,                              Carried)  \
  N(  BYTE,       DateTimePageNo.bPN_PageNumFormat,              3168, Unsigned, 0,                              Carried)  \
  N(  BYTE,       DateTimePageNo.bPN_PrintCoverCK,               3169, Unsigned, 1,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nPN_PrintCover,                 3170, Signed,   1,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nPN_PrintNumColor,              3172, Signed,   1,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nPN_PrintNumPos,                3174, Signed,   1,                              Carried)  \
  N(  BYTE[13],   DateTimePageNo.reserved3176,                   3176, Reserved, "\1\1\0\1\0\0\0\0\0\1\0\1\1",   Internal) \
  N(  BYTE,       DateTimePageNo.bNumberingPRN,                  3189, Unsigned, 0,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nNM_StartNumPRN,                3190, Signed,   1,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nNM_DensityPRN,                 3192, Signed,   1,                              Carried)  \
  N(  SHORT,      DateTimePageNo.nNM_TextSizePRN,                3194, Signed,   1,                              Carried)  \
  G(  OemDateTimeFormat, CP_DateTime, 3196)                                                                                \
  N(  WORD,       CP_DateTime.wDateFormat,                       3196, Unsigned, 0,                              Carried)  \
  N(  LONG,       CP_DateTime.bTimeFormat,                       3198, Signed,   0,                              Carried)  \
  N(  WORD,       CP_DateTime.wTimeFormat,                       3202, Unsigned, 1,                              Carried)  \
  G(  OemDateTimeFormat, DPE_DateTime, 3204)                                                                               \
  N(  WORD,       DPE_DateTime.wDateFormat,                      3204, Unsigned, 0,                              Carried)  \
  N(  LONG,       DPE_DateTime.bTimeFormat,                      3206, Signed,   0,                              Carried)  \
  N(  WORD,       DPE_DateTime.wTimeFormat,                      3210, Unsigned, 1,                              Carried)  \
  F(  DWORD,      dwStartNumber,                                 3212, Unsigned, 1,                              Carried)  \
  F(  LONG,       bDigit,                                        3216, Signed,   1,                              Carried)  \
  F(  WCHAR[32],  szCPText,                                      3220, WideText, 0,                              Carried)  \
  F(  WCHAR[32],  szCPFontName,                                  3284, WideText, 0,                              Carried)  \
  F(  BYTE,       bOverlay,                                      3348, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved3349,                                  3349, Reserved, 0,                              Internal) \
  F(  SHORT,      nFormListPos,                                  3350, Signed,   -1,                             Carried)  \
  F(  BYTE,       bCreateForm,                                   3352, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved3353,                                  3353, Reserved, 0,                              Internal) \
  F(  WCHAR[41],  szOvlFname_PS,                                 3354, WideText, 0,                              Carried)  \
  F(  DWORD,      dwOvlSrcType,                                  3436, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nOverlay,                                      3440, Unsigned, 2,                              Carried)  \
  F(  BYTE,       nFormLaying,                                   3441, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nOverlay_Switch_op,                            3442, Unsigned, 0,                              Carried)  \
  G(  OemDevOvlInfo, DevOvlInfo, 3443)                                                                                     \
  N(  BYTE,       DevOvlInfo.bDevOvlSurfacePrint,                3443, Unsigned, 1,                              Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlSurface.nDevOvlNo,            3444, Unsigned, 1,                              Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlSurface.nDevOvlColor,         3445, Unsigned, 0,                              Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlSurface.nDevOvlDensity,       3446, Unsigned, 100,                            Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlSurface.nDevOvlPlacement,     3447, Unsigned, 0,                              Carried)  \
  N(  BYTE,       DevOvlInfo.bDevOvlBackPrint,                   3448, Unsigned, 1,                              Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlBack.nDevOvlNo,               3449, Unsigned, 1,                              Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlBack.nDevOvlColor,            3450, Unsigned, 0,                              Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlBack.nDevOvlDensity,          3451, Unsigned, 100,                            Carried)  \
  N(  BYTE,       DevOvlInfo.DevOvlBack.nDevOvlPlacement,        3452, Unsigned, 0,                              Carried)  \
  N(  BYTE,       DevOvlInfo.bDevOvlSameSurface,                 3453, Unsigned, 1,                              Carried)  \
  N(  BYTE,       DevOvlInfo.nDevOvlPages,                       3454, Unsigned, 0,                              Carried)  \
  F(  BYTE[1],    reserved3455,                                  3455, Reserved, 0,                              Internal) \
  F(  SHORT,      nFormListPos2p,                                3456, Signed,   -1,                             Carried)  \
  F(  BYTE,       bEnable2p,                                     3458, Unsigned, 0,                              Carried)  \
  F(  BYTE[14],   reserved3459,                                  3459, Reserved, "\0\1\0\1\0\0\0\0\0\0\0\1\0\1", Internal) \
  F(  BYTE,       nColorMode,                                    3473, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nColorMatch,                                   3474, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved3475,                                  3475, Reserved, 0,                              Internal) \
  G(  OemColorAdjustMFP, ColorAdjustMFP, 3479)                                                                             \
  N(  BYTE,       ColorAdjustMFP.nMatchSettings,                 3479, Unsigned, 0,                              Carried)  \
  N(  BYTE,       ColorAdjustMFP.nMatchType,                     3480, Unsigned, 0,                              Carried)  \
  N(  BYTE,       ColorAdjustMFP.MatchAll.nType,                 3481, Unsigned, 0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.MatchAll.nBrightness,           3482, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.MatchAll.nContrast,             3483, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.MatchAll.nSaturation,           3484, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.BalanceAll.nCyan,               3485, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.BalanceAll.nMagenta,            3486, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.BalanceAll.nYellow,             3487, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.BalanceAll.nBlack,              3488, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.OthersAll.nPureBlack,           3489, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.OthersAll.nScreen,              3490, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.OthersAll.nSmoothing,           3491, Signed,   0,                              Carried)  \
  N(  BYTE[1],    ColorAdjustMFP.reserved3492,                   3492, Reserved, 0,                              Internal) \
  N(  BYTE,       ColorAdjustMFP.EachText.Match.nType,           3493, Unsigned, 0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Match.nBrightness,     3494, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Match.nContrast,       3495, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Match.nSaturation,     3496, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Balance.nCyan,         3497, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Balance.nMagenta,      3498, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Balance.nYellow,       3499, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Balance.nBlack,        3500, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Others.nPureBlack,     3501, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Others.nScreen,        3502, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachText.Others.nSmoothing,     3503, Signed,   0,                              Carried)  \
  N(  BYTE[1],    ColorAdjustMFP.reserved3504,                   3504, Reserved, 0,                              Internal) \
  N(  BYTE,       ColorAdjustMFP.EachPhoto.Match.nType,          3505, Unsigned, 0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Match.nBrightness,    3506, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Match.nContrast,      3507, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Match.nSaturation,    3508, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Balance.nCyan,        3509, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Balance.nMagenta,     3510, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Balance.nYellow,      3511, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Balance.nBlack,       3512, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Others.nPureBlack,    3513, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Others.nScreen,       3514, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachPhoto.Others.nSmoothing,    3515, Signed,   0,                              Carried)  \
  N(  BYTE[1],    ColorAdjustMFP.reserved3516,                   3516, Reserved, 0,                              Internal) \
  N(  int8_t,     ColorAdjustMFP.EachEtc.nMatchBalance,          3517, Signed,   1,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtc.nScreenSmooth,          3518, Signed,   1,                              Carried)  \
  N(  BYTE,       ColorAdjustMFP.EachEtcType2.Match.nType,       3519, Unsigned, 0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Match.nBrightness, 3520, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Match.nContrast,   3521, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Match.nSaturation, 3522, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Balance.nCyan,     3523, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Balance.nMagenta,  3524, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Balance.nYellow,   3525, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Balance.nBlack,    3526, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Others.nPureBlack, 3527, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Others.nScreen,    3528, Signed,   0,                              Carried)  \
  N(  int8_t,     ColorAdjustMFP.EachEtcType2.Others.nSmoothing, 3529, Signed,   0,                              Carried)  \
  F(  BYTE[1],    reserved3530,                                  3530, Reserved, 0,                              Internal) \
  F(  int8_t,     nMonoDensity,                                  3531, Signed,   0,                              Carried)  \
  F(  int8_t,     nMonoBrightness,                               3532, Signed,   0,                              Carried)  \
  F(  int8_t,     nMonoContrast,                                 3533, Signed,   0,                              Carried)  \
  F(  BYTE,       nSelectTwoColors,                              3534, Unsigned, 0,                              Carried)  \
  G(  OemColorICM, ColorICM, 3535)                                                                                         \
  N(  BYTE,       ColorICM.nMethod,                              3535, Unsigned, 1,                              Carried)  \
  N(  BYTE,       ColorICM.nIntent,                              3536, Unsigned, 2,                              Carried)  \
  F(  BYTE,       byResolution,                                  3537, Unsigned, 0,                              Carried)  \
  F(  SHORT,      nResoH,                                        3538, Signed,   600,                            Carried)  \
  F(  SHORT,      nResoV,                                        3540, Signed,   600,                            Carried)  \
  F(  SHORT,      nResoHV,                                       3542, Signed,   848,                            Carried)  \
  F(  SHORT,      nBitsPixel,                                    3544, Signed,   24,                             Carried)  \
  F(  BYTE,       nColorPattern,                                 3546, Unsigned, 1,                              Carried)  \
  F(  BYTE,       nCompressMode,                                 3547, Unsigned, 4,                              Carried)  \
  F(  BYTE,       bGlossyMode,                                   3548, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bTonerSave,                                    3549, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bPoint4Char,                                   3550, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bDiminBarcode,                                 3551, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bColorSeparation,                              3552, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bSmoothing,                                    3553, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nSmoothing,                                    3554, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bDraftPrint,                                   3555, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bThinning,                                     3556, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nThinning,                                     3557, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bPrintBlack,                                   3558, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nPrintBlack,                                   3559, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bEdgeType,                                     3560, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nEdgeType,                                     3561, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bAutoTrapping,                                 3562, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bBlackOverPrint,                               3563, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nBlackOverPrint,                               3564, Unsigned, 0,                              Carried)  \
  G(  OemColorObject, ColorImage, 3565)                                                                                    \
  N(  BYTE,       ColorImage.nColorChg,                          3565, Unsigned, 1,                              Carried)  \
  N(  BYTE,       ColorImage.nScreen,                            3566, Unsigned, 1,                              Carried)  \
  N(  BYTE,       ColorImage.nMkBlack,                           3567, Unsigned, 0,                              Carried)  \
  N(  BYTE,       ColorImage.nDestProfile,                       3568, Unsigned, 0,                              Carried)  \
  G(  OemColorObject, ColorChar, 3569)                                                                                     \
  N(  BYTE,       ColorChar.nColorChg,                           3569, Unsigned, 0,                              Carried)  \
  N(  BYTE,       ColorChar.nScreen,                             3570, Unsigned, 0,                              Carried)  \
  N(  BYTE,       ColorChar.nMkBlack,                            3571, Unsigned, 1,                              Carried)  \
  N(  BYTE,       ColorChar.nDestProfile,                        3572, Unsigned, 0,                              Carried)  \
  G(  OemColorObject, ColorGraphics, 3573)                                                                                 \
  N(  BYTE,       ColorGraphics.nColorChg,                       3573, Unsigned, 1,                              Carried)  \
  N(  BYTE,       ColorGraphics.nScreen,                         3574, Unsigned, 2,                              Carried)  \
  N(  BYTE,       ColorGraphics.nMkBlack,                        3575, Unsigned, 0,                              Carried)  \
  N(  BYTE,       ColorGraphics.nDestProfile,                    3576, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nColorGraphics,                                3577, Unsigned, 1,                              Carried)  \
  F(  SHORT,      nSimProfileMode,                               3578, Signed,   0,                              Carried)  \
  G(  OemProfile, SimProfile, 3580)                                                                                        \
  N(  WCHAR[41],  SimProfile.szProfileName,                      3580, WideText, 0,                              Carried)  \
  N(  WCHAR[41],  SimProfile.szDownloadName,                     3662, WideText, 0,                              Carried)  \
  N(  DWORD,      SimProfile.dwSrcType,                          3744, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved3748,                                  3748, Reserved, 0,                              Internal) \
  F(  SHORT,      nDestProfileMode,                              3752, Signed,   0,                              Carried)  \
  G(  OemProfile, DestProfile, 3754)                                                                                       \
  N(  WCHAR[41],  DestProfile.szProfileName,                     3754, WideText, 0,                              Carried)  \
  N(  WCHAR[41],  DestProfile.szDownloadName,                    3836, WideText, 0,                              Carried)  \
  N(  DWORD,      DestProfile.dwSrcType,                         3918, Unsigned, 0,                              Carried)  \
  F(  BYTE[6],    reserved3922,                                  3922, Reserved, 0,                              Internal) \
  F(  DWORD,      dwProfSrcType,                                 3928, Unsigned, 0,                              Carried)  \
  F(  SHORT,      nCommonRGBColor,                               3932, Signed,   1,                              Carried)  \
  F(  SHORT,      nImageRGBColor,                                3934, Signed,   1,                              Carried)  \
  F(  SHORT,      nCharRGBColor,                                 3936, Signed,   1,                              Carried)  \
  F(  SHORT,      nGraphicsRGBColor,                             3938, Signed,   1,                              Carried)  \
  G(  OemProfile, CharRGBSc, 3940)                                                                                         \
  N(  WCHAR[41],  CharRGBSc.szProfileName,                       3940, WideText, u"sRGB",                        Carried)  \
  N(  WCHAR[41],  CharRGBSc.szDownloadName,                      4022, WideText, 0,                              Carried)  \
  N(  DWORD,      CharRGBSc.dwSrcType,                           4104, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved4108,                                  4108, Reserved, 0,                              Internal) \
  G(  OemProfile, ImageRGBSc, 4112)                                                                                        \
  N(  WCHAR[41],  ImageRGBSc.szProfileName,                      4112, WideText, u"sRGB",                        Carried)  \
  N(  WCHAR[41],  ImageRGBSc.szDownloadName,                     4194, WideText, 0,                              Carried)  \
  N(  DWORD,      ImageRGBSc.dwSrcType,                          4276, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved4280,                                  4280, Reserved, 0,                              Internal) \
  G(  OemProfile, GraphRGBSc, 4284)                                                                                        \
  N(  WCHAR[41],  GraphRGBSc.szProfileName,                      4284, WideText, u"sRGB",                        Carried)  \
  N(  WCHAR[41],  GraphRGBSc.szDownloadName,                     4366, WideText, 0,                              Carried)  \
  N(  DWORD,      GraphRGBSc.dwSrcType,                          4448, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved4452,                                  4452, Reserved, 0,                              Internal) \
  F(  SHORT,      nCharDestColor,                                4456, Signed,   0,                              Carried)  \
  F(  SHORT,      nImageDestColor,                               4458, Signed,   0,                              Carried)  \
  F(  SHORT,      nGraphDestColor,                               4460, Signed,   0,                              Carried)  \
  G(  OemProfile, CharDestSc, 4462)                                                                                        \
  N(  WCHAR[41],  CharDestSc.szProfileName,                      4462, WideText, 0,                              Carried)  \
  N(  WCHAR[41],  CharDestSc.szDownloadName,                     4544, WideText, 0,                              Carried)  \
  N(  DWORD,      CharDestSc.dwSrcType,                          4626, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved4630,                                  4630, Reserved, 0,                              Internal) \
  G(  OemProfile, ImageDestSc, 4634)                                                                                       \
  N(  WCHAR[41],  ImageDestSc.szProfileName,                     4634, WideText, 0,                              Carried)  \
  N(  WCHAR[41],  ImageDestSc.szDownloadName,                    4716, WideText, 0,                              Carried)  \
  N(  DWORD,      ImageDestSc.dwSrcType,                         4798, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved4802,                                  4802, Reserved, 0,                              Internal) \
  G(  OemProfile, GraphDestSc, 4806)                                                                                       \
  N(  WCHAR[41],  GraphDestSc.szProfileName,                     4806, WideText, 0,                              Carried)  \
  N(  WCHAR[41],  GraphDestSc.szDownloadName,                    4888, WideText, 0,                              Carried)  \
  N(  DWORD,      GraphDestSc.dwSrcType,                         4970, Unsigned, 0,                              Carried)  \
  F(  BYTE[4],    reserved4974,                                  4974, Reserved, 0,                              Internal) \
  F(  BYTE,       bImageEdgeEnhance,                             4978, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bCharEdgeEnhance,                              4979, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bGraphEdgeEnhance,                             4980, Unsigned, 0,                              Carried)  \
  F(  BYTE,       bMatchPaperColor,                              4981, Unsigned, 0,                              Carried)  \
  F(  SHORT,      nSimCMYKGray,                                  4982, Signed,   0,                              Carried)  \
  F(  BYTE,       nJpegCompressRatio,                            4984, Unsigned, 95,                             Carried)  \
  F(  BYTE,       nJpegSamplingRate,                             4985, Unsigned, 2,                              Carried)  \
  F(  BYTE,       nTTFont,                                       4986, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nFontDownLoad,                                 4987, Unsigned, 1,                              Carried)  \
  FA( char[32], SubTTFontName, 4988, 27, AnsiText, kSubTTFontNameDefaults, Carried)                                        \
  FA( BYTE, bySubPrnFontIndex, 5852, 27, Unsigned, kSubPrnFontIndexDefaults, Carried)                                      \
  FA( char[32], SubPrnFontName, 5879, 27, AnsiText, kSubPrnFontNameDefaults, Carried)                                      \
  F(  BYTE[1],    reserved6743,                                  6743, Reserved, 0,                              Internal) \
  F(  WORD,       SubFontEntryNum,                               6744, Unsigned, 9,                              Carried)  \
  F(  BYTE[2],    reserved6746,                                  6746, Reserved, 0,                              Internal) \
  FA( LONG, SubTTFontNameNumber, 6748, 27, Signed, kSubTTFontNameNumberDefaults, Carried)                                  \
  F(  BYTE[4],    reserved6856,                                  6856, Reserved, 0,                              Internal) \
  F(  LONG,       bPPTRmvWhiteBkg,                               6860, Signed,   1,                              Carried)  \
  F(  BYTE,       bRectOutMode,                                  6864, Unsigned, 1,                              Carried)  \
  F(  BYTE,       b2ColorGradation,                              6865, Unsigned, 1,                              Carried)  \
  F(  BYTE,       bChkBlankRatio,                                6866, Unsigned, 0,                              Carried)  \
  F(  BYTE,       nChkBlankRatio,                                6867, Unsigned, 75,                             Carried)  \
  F(  BYTE[2],    reserved6868,                                  6868, Reserved, "\0\5",                         Internal) \
  F(  BYTE,       byUserAuthentication,                          6870, Unsigned, 0,                              Internal) \
  F(  BYTE,       byAccountTrack,                                6871, Unsigned, 0,                              Internal) \
  F(  BYTE,       byEmailNotify,                                 6872, Unsigned, 0,                              Internal) \
  F(  BYTE[1],    reserved6873,                                  6873, Reserved, 0,                              Internal) \
  F(  WCHAR[129], szEmailAddress,                                6874, WideText, 0,                              Internal) \
  F(  BYTE,       nUserType,                                     7132, Unsigned, 0,                              Internal) \
  F(  BYTE[1],    reserved7133,                                  7133, Reserved, 0,                              Internal) \
  F(  WCHAR[81],  szAuthUserName,                                7134, WideText, 0,                              Internal) \
  F(  BYTE[81],   szAuthUserPass,                                7296, Bytes,    0,                              Internal) \
  F(  BYTE[1],    reserved7377,                                  7377, Reserved, 0,                              Internal) \
  F(  WORD,       wAuthUserPassLen,                              7378, Unsigned, 0,                              Internal) \
  F(  WCHAR[13],  szDeptName,                                    7380, WideText, 0,                              Internal) \
  F(  BYTE[73],   szDeptPass,                                    7406, Bytes,    0,                              Internal) \
  F(  BYTE[1],    reserved7479,                                  7479, Reserved, 0,                              Internal) \
  F(  WORD,       wDeptPassLen,                                  7480, Unsigned, 0,                              Internal) \
  F(  char[5],    szAccessNumber,                                7482, AnsiText, 0,                              Internal) \
  F(  BYTE[1],    reserved7487,                                  7487, Reserved, 0,                              Internal) \
  F(  BYTE,       byAuthReserved,                                7488, Unsigned, 0,                              Internal) \
  F(  BYTE[1],    reserved7489,                                  7489, Reserved, 0,                              Internal) \
  F(  BYTE[40],   szAccessNumberSealed,                          7490, Bytes,    0,                              Internal) \
  F(  WORD,       wAccessNumberLen,                              7530, Unsigned, 0,                              Internal) \
  F(  BYTE[1],    reserved7532,                                  7532, Reserved, 0,                              Internal) \
  F(  BYTE,       nLowDensity,                                   7533, Unsigned, 0,                              Carried)  \
  G(  OemSizeS, sizServerPaper, 7534)                                                                                      \
  N(  SHORT,      sizServerPaper.cx,                             7534, Signed,   2100,                           Carried)  \
  N(  SHORT,      sizServerPaper.cy,                             7536, Signed,   2970,                           Carried)  \
  F(  BYTE,       bOrient270,                                    7538, Unsigned, 0,                              Internal) \
  F(  BYTE,       byDeviceFontCount,                             7539, Unsigned, 128,                            Internal) \
  F(  BYTE,       byEasySetKind,                                 7540, Unsigned, 0,                              Internal) \
  F(  BYTE[1],    reserved7541,                                  7541, Reserved, 0,                              Internal) \
  F(  WCHAR[32],  szEasySetEntryName,                            7542, WideText, 0,                              Internal) \
  F(  WCHAR[16],  szAppFileName,                                 7606, WideText, 0,                              Internal) \
  F(  BYTE[2],    reserved7638,                                  7638, Reserved, 0,                              Internal) \
  F(  DWORD,      dwAppMajorVersion,                             7640, Unsigned, 0,                              Internal) \
  F(  BYTE,       bGlyphModeApp,                                 7644, Unsigned, 0,                              Internal) \
  F(  BYTE,       bPrinterConnection,                            7645, Unsigned, 0,                              Internal) \
  F(  BYTE[2],    reserved7646,                                  7646, Reserved, 0,                              Internal) \
  F(  DWORD,      dwOSMajorVersion,                              7648, Unsigned, 0,                              Internal) \
  F(  DWORD,      dwOSMinorVersion,                              7652, Unsigned, 0,                              Internal) \
  F(  DWORD,      dwOSPlatformId,                                7656, Unsigned, 0,                              Internal) \
  F(  DWORD,      dwCheckSum,                                    7660, Head,     0,                              Internal) \

// Drops a row. It is variadic because the rows it replaces have 3, 6 or 7 arguments. Uses of the
// table that declare members pass it for rows inside records, and uses that work on single fields
// pass it for the record rows, so that no byte is handled twice.
#define VLM_OEMDEV_IGNORE(...)
// The type goes through std::type_identity_t because a row can name an array type: "char[4]
// signature;" is not a valid declaration, while the alias form is. The kind, default and carried
// arguments vanish here, so names such as Internal or kPTInfoEachPaperType2, which are defined
// only in oemdev.cpp, are not needed where this header is included.
#define VLM_OEMDEV_MEMBER(type, name, offset, kind, dflt, carried) std::type_identity_t<type> name;
// Declares count elements of the row's type. For char[32] with count 27 this gives char[27][32],
// that is 27 texts of 32 bytes and not the reverse, so SubTTFontName takes 864 bytes from 4988 up
// to 5852.
#define VLM_OEMDEV_ARRAY_MEMBER(type, name, offset, count, kind, dflt, carried) \
  std::type_identity_t<type> name[count];
// Declares a whole record, or an array of records as in PTInfo[10], as one member. The N and NA
// rows behind it describe bytes of this member, which is why they must declare nothing themselves.
#define VLM_OEMDEV_RECORD_MEMBER(type, name, offset) std::type_identity_t<type> name;

#pragma pack(push, 1)
// Has no hidden gaps: under pack(1) members follow each other directly, and each unassigned byte
// is a named reserved member. The order of the table rows alone sets the position, for the offset
// written in a row is not used for placing it. To give an unassigned byte a meaning, split its
// reserved row so that the sizes still add up.
struct OEMDEV {
  // The macros are passed in the order F, FA, G, N, NA. The last two are ignored because the
  // hand-written records already contain those fields, and a path such as sizPaper.cx could not be
  // declared as a member anyway.
  VLM_OEMDEV_FIELDS(VLM_OEMDEV_MEMBER, VLM_OEMDEV_ARRAY_MEMBER, VLM_OEMDEV_RECORD_MEMBER,
                    VLM_OEMDEV_IGNORE, VLM_OEMDEV_IGNORE)
};
#pragma pack(pop)

// Catches a wrong total, for example a missing row at the end of the table, where no later offset
// would shift. Loading the defaults copies kOemDevSize bytes over the struct, so a smaller struct
// would be overrun.
static_assert(sizeof(OEMDEV) == kOemDevSize);
// Lets the block lie at any address, such as in the middle of other bytes. It also makes the
// compiler use accesses that tolerate misaligned fields when they are read by value through the
// struct.
static_assert(alignof(OEMDEV) == 1);
// Standard layout is what makes the offsetof checks below well defined. Being trivially copyable
// allows the block to be filled and moved as plain bytes, so do not add constructors, virtual
// functions or members such as std::string to the records.
static_assert(std::is_standard_layout_v<OEMDEV> && std::is_trivially_copyable_v<OEMDEV>);
// Pins three hand-written records on their own, so a mistake is reported at its source and not
// only as a shifted offset further on. For PTInfo: 32 + 4 + 2 + 2 + 2 + 2 + 1 = 45.
static_assert(sizeof(PTInfo) == 45 && sizeof(OemWmkInfo) == 449 && sizeof(OemProfile) == 168);

// Every row's offset and type, checked against the struct.
#define VLM_OEMDEV_TYPE_OF(path) decltype(std::declval<OEMDEV&>().path)
// Makes two checks for a row, since neither is enough alone. Changing a SHORT to a WORD in a
// record keeps all offsets and is caught only by the type; a missing row keeps the types and is
// caught by the next offset. The path may contain dots, which offsetof accepts for nested members.
// The decltype of an unparenthesised member gives its declared type without a reference, so it
// compares directly with the type in the row.
#define VLM_OEMDEV_CHECK(type, path, offset, kind, dflt, carried)                       \
  static_assert(offsetof(OEMDEV, path) == (offset), "offset of " #path);                \
  static_assert(std::is_same_v<VLM_OEMDEV_TYPE_OF(path), std::type_identity_t<type>>,   \
                "type of " #path);
// Compares the complete array type, count included. For SubPrnFontName that is char[27][32]; a
// wrong count would be found here even if a reserved span behind it made up the difference.
#define VLM_OEMDEV_CHECK_ARRAY(type, name, offset, count, kind, dflt, carried)          \
  static_assert(offsetof(OEMDEV, name) == (offset), "offset of " #name);                \
  static_assert(std::is_same_v<VLM_OEMDEV_TYPE_OF(name), std::type_identity_t<type>[count]>, \
                "type of " #name);
// Checks the start of a record only. Its type needs no check here, because the member was declared
// from this same row, and its contents are checked by the N or NA rows that follow.
#define VLM_OEMDEV_CHECK_RECORD(type, name, offset) \
  static_assert(offsetof(OEMDEV, name) == (offset), "offset of " #name);
// Looks at element 0 only; the others follow at multiples of the element size. The member argument
// brings its own dot, so array[0] and .nValue simply stand next to each other and form
// PTInfoEach[0].nValue, at offset 212.
#define VLM_OEMDEV_CHECK_IN_ARRAY(type, array, member, offset, kind, dflt, carried)     \
  static_assert(offsetof(OEMDEV, array[0] member) == (offset), "offset of " #array #member); \
  static_assert(std::is_same_v<VLM_OEMDEV_TYPE_OF(array[0] member), std::type_identity_t<type>>, \
                "type of " #array #member);
// Expands to static assertions only, so it adds nothing to the program, and they are tested in
// each source file that includes this header. No row is ignored here: this is where the N and NA
// rows, which the struct skipped, are compared with the hand-written records.
VLM_OEMDEV_FIELDS(VLM_OEMDEV_CHECK, VLM_OEMDEV_CHECK_ARRAY, VLM_OEMDEV_CHECK_RECORD,
                  VLM_OEMDEV_CHECK, VLM_OEMDEV_CHECK_IN_ARRAY)

// ---- built-in defaults ------------------------------------------------------

// Copies the built-in default block (the document template before the model
// description adjusts it) into `block`. Its checksum field holds 0.
void OemDevLoadBuiltInDefaults(OEMDEV& block);

// Check value of a font substitution row: the sum of the 32 bytes of the
// TrueType face name, read as unsigned (the bytes behind the text are 0).
constexpr LONG OemDevFontNameCheck(const char* name) {
  // Cannot overflow, as 32 bytes of at most 255 add up to 8160. The order of the letters does not
  // count, so different names can share a value: "ab" and "ba" both give 195.
  LONG sum = 0;
  // The bound is tested before the byte is read, so a full field without a NUL is not read past
  // its end. The cast matters where char is signed: the lead byte 0x82 of the Japanese names must
  // count as 130, not as -126. For "Arial" the sum is 65 + 114 + 105 + 97 + 108 = 489.
  for (int i = 0; i < 32 && name[i] != '\0'; ++i) sum += static_cast<BYTE>(name[i]);
  // An empty name gives 0, the same value that unused rows of SubTTFontNameNumber hold. The name
  // must not be null; the code that builds the defaults skips null entries before calling. When a
  // face name in SubTTFontName is replaced, the number with the same index has to be stored anew.
  return sum;
}

// ---- head and checksum ------------------------------------------------------

// The wrapping sum of the first 1,915 little-endian words (bytes 0-7,659).
DWORD OemDevChecksum(const OEMDEV& block);
// Writes the sum into dwCheckSum, which lies at 7660, behind the summed bytes. The old value
// therefore has no influence, and calling it twice gives the same result. Any later change makes
// the stored value stale: raising nCopies at offset 630 from 1 to 2 adds 0x10000 to the sum,
// because the field is the upper half of its word.
void OemDevStoreChecksum(OEMDEV& block);
// Recomputes the sum and compares it, changing nothing. It says nothing about the head: a block of
// zeros has the sum 0 and the stored value 0 and so passes here, while OemDevCheckHead refuses it
// as BadSize.
bool OemDevChecksumValid(const OEMDEV& block);

// True when `bytes` starts with the head {7,664; "SPLX"; 1}. This is the test
// of the head search through the driver-private bytes of a DEVMODE; fewer than
// 12 bytes never hold a head.
bool OemDevHasHead(const void* bytes, size_t length);

// Tells a caller the first test that failed; later ones were then not made, so one value does not
// rule out further differences. Being a scoped enum it does not convert to bool, and a result has
// to be compared with Ok explicitly.
enum class OemDevHeadResult {
  // Covers the head, the second size and the two names. It does not mean that the checksum matches
  // or that the settings are within their ranges.
  Ok,
  // Tested first and for equality, so a longer block is refused just like a shorter one. The
  // function reads the field from a complete OEMDEV, so the caller must already have that many
  // bytes; OemDevHasHead is the test that takes a length.
  BadSize,        // bytes 0-3 are not 7,664
  // The comparison covers exactly four bytes and is case-sensitive. It comes after the size, so a
  // block with both wrong is reported as BadSize.
  BadSignature,   // bytes 4-7 are not "SPLX"
  // There is no conversion between versions here: a number other than kOemDevVersion ends the
  // check, and the names behind it are not looked at.
  BadVersion,     // bytes 8-11 are not 1
  // This copy of the size is outside the 12 bytes that OemDevHasHead looks at, so a block can be
  // found by the head search and still fail here.
  BadOEMDevSize,  // dwOEMDevSize is not 7,664
  // Also the answer when the model name passed in is null, or has 16 bytes or more and so cannot
  // fit the field with its NUL. For "QX380-2" the comparison covers 8 bytes, and whatever follows
  // the NUL is ignored.
  BadModelName,   // szModelName is not the running model's name
  // The last test, reached only when the model name matched. The comparison covers the five
  // letters and the NUL, so a longer name that merely begins with PCLXL is refused.
  BadPDLName,     // szPDLName is not "PCLXL"
};

// Checks the head and the fixed roles of a block, the first failure first.
// The names compare byte by byte, case-sensitive, up to and including the
// terminating NUL, which must lie inside the field. The checksum is checked
// apart (OemDevChecksumValid): the built-in template carries none.
OemDevHeadResult OemDevCheckHead(const OEMDEV& block, const char* modelName);

// ---- fields by settings-file key ----------------------------------------------

// One row of the layout table. Families (array rows) have count > 1: element
// i lies at offset + i * stride and its key is name + "[i]" + member.
struct OemDevFieldInfo {
  // Made from the spelling in the table, so renaming a row also changes its key in settings files.
  // It never contains a bracket, which the build checks, because the lookup cuts a key at its
  // first bracket. Rows of one family share the name: the fields of PTInfoEach all have
  // "PTInfoEach" here and are told apart by their member text.
  const char* name;    // the key, or a family's text in front of the index
  // Null and "" lead to different matches. A null row accepts only a key without a bracket; with
  // "" an index is required and nothing may follow it, so "SubTTFontName[26]" matches while
  // "SubTTFontName" alone does not. For record arrays the text includes the dot, as in ".szKey".
  const char* member;  // a family's text behind the index ("" for plain arrays); nullptr for single fields
  // A WORD is enough, since the highest offset is 7660. For a field inside a record it counts from
  // the start of the block and not of the record.
  WORD offset;         // of element 0
  // In bytes, also for UTF-16 text: 82 for WCHAR[41]. In a record array it is the size of the one
  // field, not of the record, so ".szKey" has 32 and ".nPaperType2" has 2.
  WORD size;           // of one element
  // The exclusive upper bound for the index. With 10 for PTInfoEach the keys run from [0] to [9],
  // and [10] is not found.
  WORD count;          // 1 for single fields
  // Equals the size for plain arrays but is larger for record arrays, where it is the size of the
  // record. PTInfoEach[3].nPaperType2 thus lies at 216 + 3 * 45 = 351. The 0 of single fields goes
  // with an index of 0, so one formula serves both.
  WORD stride;         // 0 for single fields
  // Decides which accessor applies. Head and Reserved rows are in the table too, so code that
  // walks it must skip them itself, whereas the lookup by key leaves them out.
  OemDevKind kind;
  // Information for the caller, not a filter: OemDevFindField also returns fields for which this
  // is false, such as szJobPass. Code that reads or writes settings files has to test it.
  bool carried;        // carried in settings files
};

// The table, in block order (head, reserved spans and trailer included).
const OemDevFieldInfo* OemDevFieldTable(size_t* count);

// A field found by its key.
struct OemDevField {
  // Points into the constant table, which lasts as long as the program, so it must not be freed
  // and stays usable after the key text is gone.
  const OemDevFieldInfo* info;
  // Already checked against the count when OemDevFindField fills it. Changing it afterwards does
  // not move the offset, which was computed at the same time; look up a new key instead.
  DWORD index;   // element index for families, else 0
  // Has the index worked in already, so do not add the stride again. The accessors use it without
  // comparing it with the block size, so pass them only descriptors that a successful lookup has
  // filled.
  DWORD offset;  // of this element in the block
  // The size of one element in bytes, widened from the table's WORD. For text it includes the room
  // for the NUL, so a copy must leave at least one character of it for the terminator.
  DWORD size;
  // A copy of the row's kind, so the integer accessors can choose between zero and sign extension
  // without following info.
  OemDevKind kind;
  // A copy of the row's flag. A successful lookup does not imply that it is set: "dwOEMDevSize" is
  // found with false here, "nCopies" with true.
  bool carried;
};

// Finds a field by its exact settings-file key ("nCopies", "WmkInfo.crColor",
// "PTInfoEach[3].szKey", "SubTTFontName[26]"). The index is plain decimal
// without sign or leading zeros and must lie inside the array. Head and
// reserved spans have no key. False when nothing matches.
bool OemDevFindField(const char* key, OemDevField* out);
// Copies the key to a narrow buffer and calls the overload above, so both accept exactly the same
// names. A unit above 0x7F or a key of more than 96 units gives false before the table is
// searched; it is not cut short, so a long key cannot match by its beginning. Either overload
// returns false for a null argument and leaves the result untouched when nothing is found.
bool OemDevFindField(const WCHAR* key, OemDevField* out);

// Access by descriptor, so that code that sets fields by name never adds
// offsets itself. Integers widen to 32 bits by their kind (unsigned fields
// with zeros, signed ones with their sign); writing stores the low bytes.
// The integer accessors take Unsigned and Signed fields only and answer 0 /
// do nothing for others.
LONG OemDevReadInt(const OEMDEV& block, const OemDevField& field);
// Does not check the range: 70000 written to the two-byte nCopies is stored as 70000 - 65536 =
// 4464. Bytes are stored one by one, lowest first, so an odd offset is no problem and neighbours
// are not touched; -1 in nFormListPos sets just 3350 and 3351 to FF. The checksum is left as it
// was.
void OemDevWriteInt(OEMDEV& block, const OemDevField& field, LONG value);
// Gives the address inside the block itself and not a copy, for texts and raw bytes that the
// integer accessors refuse. Stay within field.size bytes and end a text with its NUL inside the
// field. Copy wide text as bytes, since the address may be odd and must not be used as a WCHAR
// pointer.
BYTE* OemDevFieldBytes(OEMDEV& block, const OemDevField& field);
// The read-only form, which OemDevReadInt uses. The result is valid only as long as the block, so
// do not keep it when the block is a temporary. Limit any search for a NUL to field.size, because
// a block from outside may have a text field filled to its last byte.
const BYTE* OemDevFieldBytes(const OEMDEV& block, const OemDevField& field);
