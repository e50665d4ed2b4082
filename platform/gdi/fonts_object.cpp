// Font objects the engine hands to the driver's text hooks. Only objects made
// here are answered: a pointer the engine did not make reads as none.
#include <vlmplat/gdifont.h>

#include <mutex>
#include <new>
#include <set>

namespace {

struct EngineFont {
  FONTOBJ fo;  // first: the driver sees only this
  XFORMOBJ* xform;
  const IFIMETRICS* ifi;
};

std::mutex g_lock;
std::set<const FONTOBJ*>& Fonts() {
  static std::set<const FONTOBJ*> fonts;
  return fonts;
}

EngineFont* Known(FONTOBJ* font) {
  std::lock_guard<std::mutex> hold(g_lock);
  return Fonts().count(font) ? reinterpret_cast<EngineFont*>(font) : nullptr;
}

}  // namespace

FONTOBJ* VlmCreateFontObject(const VLM_FONTOBJ_DESC* desc) {
  if (!desc) return nullptr;
  auto* font = new (std::nothrow) EngineFont{};
  if (!font) return nullptr;
  font->fo.iFace = desc->iFace;
  font->fo.flFontType = desc->flFontType;
  font->fo.iUniq = desc->iUniq;
  font->ifi = desc->ifi;
  font->xform = VlmCreateXform(&desc->xform);
  if (!font->xform) {
    delete font;
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  Fonts().insert(&font->fo);
  return &font->fo;
}

void VlmDeleteFontObject(FONTOBJ* font) {
  EngineFont* f = Known(font);
  if (!f) return;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    Fonts().erase(font);
  }
  VlmDeleteXform(f->xform);
  delete f;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font) {
  EngineFont* f = Known(font);
  return f ? const_cast<IFIMETRICS*>(f->ifi) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font) {
  EngineFont* f = Known(font);
  return f ? f->xform : nullptr;
}
