// vlmprint's drawing: each drawing command of a page becomes the GDI calls an
// application makes on its printer DC; the DC's graphics engine turns them
// into the driver's hooks.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "drawing.h"

namespace vlmprint {

// Draws pages on one printer DC, between StartPage and EndPage.
class PageDrawer {
 public:
  explicit PageDrawer(HDC dc) : dc_(dc) {}
  PageDrawer(const PageDrawer&) = delete;
  PageDrawer& operator=(const PageDrawer&) = delete;
  // The pages go to another DC from here on (the spooler's, which plays a
  // job spooled as EMF back).
  void DrawOn(HDC dc) { dc_ = dc; }

  // Takes the job's images. Each is decoded from its file when a page first
  // draws it (one whose rows are already there is drawn from them) and kept
  // for the pages after; images of one file share their rows. `images` must
  // outlive the drawer.
  bool Prepare(const std::vector<JobImage>& images, std::string* error);
  // Plays one page's commands; the drawing state (pen, brush, fill mode,
  // colours, path, clip) starts as GDI's defaults on each page and is put
  // back after it. False with "line N: what" when a call fails.
  bool DrawPage(const std::vector<DrawCommand>& commands, std::string* error);
  // An image of the job could not be decoded when a page first drew it (its
  // file is damaged or changed): bad input rather than a failed print. Not
  // set when the machine lacked the memory or a descriptor to decode it.
  bool ImageDamaged() const { return imageDamaged_; }

 private:
  // An image as the application hands it to the DC. Images of one file share
  // the rows of the first (their holder), which lie in the order the last
  // drawing of any of them asked for.
  struct Image {
    bool ready = false;
    int holder = -1;                // the image whose rows these are
    std::vector<COLORREF> colours;  // the colour table (1 and 8 bits per pixel)
    WORD bitCount = 0;
    LONG width = 0, height = 0, stride = 0;
    // Of a holder: its rows, and whether they lie bottom row first.
    BYTE* bits = nullptr;
    bool bottomUp = false;
    JobImage decoded;  // the rows decoded here, or copied when the job's own must be turned
  };
  struct State;

  bool Draw(const DrawCommand& c, State& s, std::string* error);
  // The image of a drawing command, decoded on first use, its holder's rows
  // in the order asked (`topDown`); null with "image NAME: what".
  const Image* ImageFor(int index, bool topDown, std::string* error);
  // A streamed image drawn into (x, y, w, h) a band of rows at a time, each
  // band's rows read from the file just before it is drawn. `tried` stays
  // false (and nothing is drawn) when the image must be drawn whole instead.
  bool DrawBands(const JobImage& from, LONG x, LONG y, LONG w, LONG h, DWORD rop, bool topDown, bool* tried,
                 std::string* error);
  // The bytes of a band's rows.
  static constexpr size_t kBandBytes = size_t(1) << 20;

  HDC dc_;
  const std::vector<JobImage>* source_ = nullptr;
  std::vector<Image> images_;
  bool imageDamaged_ = false;
};

// "WHAT failed (error N)" with the thread's last error, and the platform's
// description of its cause when it has one (a full disk or a busy database
// under the system root).
std::string CallFailed(const char* what);

}  // namespace vlmprint
