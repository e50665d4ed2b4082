// vlmprint's graphics engine for drawing: it turns a page's drawing commands
// into the drawing hooks the engine calls for an application's GDI calls,
// with the objects the engine passes (paths, clips, brushes realised through
// the driver's DrvRealizeBrush, translations, line attributes, transforms and
// the source bitmaps of images).
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "drawing.h"
#include "exports/vlmdrvxx.h"

namespace vlmprint {

// The drawing hooks of a driver's hook table (none where the table lacks one).
struct DrawHooks {
  vlmdrvxx::PFN_DrvRealizeBrush realizeBrush = nullptr;
  vlmdrvxx::PFN_DrvStrokePath strokePath = nullptr;
  vlmdrvxx::PFN_DrvFillPath fillPath = nullptr;
  vlmdrvxx::PFN_DrvStrokeAndFillPath strokeAndFillPath = nullptr;
  vlmdrvxx::PFN_DrvBitBlt bitBlt = nullptr;
  vlmdrvxx::PFN_DrvCopyBits copyBits = nullptr;
  vlmdrvxx::PFN_DrvStretchBlt stretchBlt = nullptr;
  vlmdrvxx::PFN_DrvStretchBltROP stretchBltROP = nullptr;
  vlmdrvxx::PFN_DrvGradientFill gradientFill = nullptr;
  vlmdrvxx::PFN_DrvTextOut textOut = nullptr;

  void Take(const DRVFN* table, ULONG count);
};

// Draws pages onto one device surface. The device palette is the driver's
// (DEVINFO.hpalDefault); colours and images are translated into it.
class PageDrawer {
 public:
  PageDrawer(const DrawHooks& hooks, SURFOBJ* target, HPALETTE devicePalette);
  ~PageDrawer();
  PageDrawer(const PageDrawer&) = delete;
  PageDrawer& operator=(const PageDrawer&) = delete;

  // Makes the engine bitmaps and translations of the job's images.
  bool Prepare(const std::vector<JobImage>& images, std::string* error);
  // Plays one page's commands; the drawing state (pen, brush, fill mode,
  // path, clip) starts as GDI's defaults on each page. False with
  // "line N: what" when the engine cannot build an object or a hook fails.
  bool DrawPage(const std::vector<DrawCommand>& commands, std::string* error);

 private:
  struct Image {
    HSURF surface = nullptr;
    SURFOBJ* surfobj = nullptr;
    XLATEOBJ* xlate = nullptr;
    LONG width = 0, height = 0;
  };
  struct State;

  ULONG DeviceColor(COLORREF rgb) const;
  bool Draw(const DrawCommand& c, State& s, std::string* error);
  BRUSHOBJ* MakeBrush(const BrushSpec& spec);
  CLIPOBJ* ClipFor(State& s, RECTL extent, bool* empty);

  DrawHooks hooks_;
  SURFOBJ* target_;
  VLM_PALETTE device_{};
  std::vector<ULONG> deviceColors_;
  XLATEOBJ* rgbToDevice_ = nullptr;
  XFORMOBJ* identity_ = nullptr;
  std::vector<Image> images_;
};

// "WHAT failed (error N)" with the thread's last error, and the platform's
// description of its cause when it has one (a full disk or a busy database
// under the system root).
std::string CallFailed(const char* what);

}  // namespace vlmprint
