// The one check of a watermark record. Every way a record enters the
// driver's stores (typed in Watermark Setting, read from a settings file or
// a preset) and every reading of the stored lists for a sheet or a job goes
// through it: a record it refuses is neither stored, nor offered, nor printed.
#pragma once

#include <vlmplat/wintypes.h>

#include "records/watermark.h"

// The ranges Watermark Setting offers for a watermark's numbers, and the ids
// of its style list (regular, italic, bold, bold italic) and frame list
// (none, circle, box).
constexpr LONG kWatermarkMinSize = 7, kWatermarkMaxSize = 600;
constexpr LONG kWatermarkMinAngle = -180, kWatermarkMaxAngle = 180;
constexpr LONG kWatermarkMinPos = -100, kWatermarkMaxPos = 100;
constexpr LONG kWatermarkFirstStyle = 1, kWatermarkLastStyle = 4;
constexpr LONG kWatermarkFirstFrame = 1, kWatermarkLastFrame = 3;

// A format or direction mark that shows nothing where it stands yet changes
// how the text around it reads: the zero-width space, joiners and
// non-joiner, the direction marks, embeddings, overrides and isolates, the
// line and paragraph separators, the invisible operators, the byte-order
// mark and the interlinear annotation marks. One rule for every place that
// refuses or shows such characters.
bool IsInvisibleFormatChar(WCHAR c);
// A character a watermark cannot print: the C0 and C1 controls, DEL, and
// the invisible format and direction marks.
bool IsUnprintableWatermarkChar(WCHAR c);
// Drops such characters from a text (to its terminator); how many went.
DWORD DropUnprintableWatermarkChars(WCHAR* text);

// The first field of a record that Watermark Setting would not take: a key
// that is not printable ASCII or fills its field, a name, text or face that
// is empty, unterminated or holds a character a watermark cannot print, a
// number out of its range, a style or frame outside its list, a switch other
// than 0 or 1. None for a sound record.
enum class WatermarkFault { None, Key, Name, Text, Font, Style, Size, Angle, Frame, Position, Switch };
WatermarkFault CheckWatermarkRecord(const WatermarkRecord& record);
// The field's name as a note says it ("text", "size", ...).
const char* WatermarkFaultName(WatermarkFault fault);
// Tells a debugger (OutputDebugStringW) that watermark `what` fails the check
// and what came of it: "<what> is damaged (<field>) and <outcome>.".
void NoteWatermarkFault(LPCWSTR what, WatermarkFault fault, LPCWSTR outcome);
