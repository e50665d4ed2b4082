// Helpers the settings text and the INI line reader share: reading a whole
// file and splitting text into lines. A line ends at LF, a CR before the LF
// going with it, as the system's profile functions read a file: a file the
// driver wrote (CR LF) and one edited by a tool that writes a bare LF read
// alike, line by line. A lone CR stays in its line; text after the last line
// end is a last line.
#pragma once

#include <vlmplat/windows.h>

namespace setfile {

// The most bytes a settings file or an INI file the installer reads may hold:
// far more than the largest file the driver writes.
constexpr DWORD kMaxTextFileBytes = 16 << 20;

// The file's bytes in a zeroed global-heap block one byte longer than the
// file (GlobalFree it), or NULL with the last error: a FIFO or a device is
// refused before anything is read (ERROR_BAD_FILE_TYPE), and so is a file
// larger than kMaxTextFileBytes (ERROR_FILE_TOO_LARGE).
BYTE* ReadWholeFile(LPCWSTR path, DWORD* size);

// Calls line(start, length) for each line of text[0, end), without its line
// end; stops and returns false when a call does.
template <typename Line>
bool ForEachLine(LPCWSTR text, DWORD end, Line line) {
  DWORD start = 0;
  for (DWORD i = 0; i < end; ++i) {
    if (text[i] != u'\n') continue;
    const DWORD length = i > start && text[i - 1] == u'\r' ? i - 1 - start : i - start;
    if (!line(text + start, length)) return false;
    start = i + 1;
  }
  return start >= end || line(text + start, end - start);
}

}  // namespace setfile
