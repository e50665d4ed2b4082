// Binding an export of another library by name, as the export's own function
// type. Every library's exports header names each export once, together with
// its type, so a caller cannot pair a name with the wrong signature.
#pragma once

#include <vlmplat/base.h>

#include <type_traits>

// The name of one export of a library and, in its type, the export's
// function-pointer type.
template <typename Pfn>
struct ExportName {
  static_assert(std::is_pointer_v<Pfn> && std::is_function_v<std::remove_pointer_t<Pfn>>,
                "an export is bound as a function pointer");
  const char* text;
};

// The export `name` of `module` as `Pfn`; null when the module is null or
// lacks the export.
template <typename Pfn>
Pfn BindExport(HMODULE module, const char* name) {
  static_assert(std::is_pointer_v<Pfn> && std::is_function_v<std::remove_pointer_t<Pfn>>,
                "an export is bound as a function pointer");
  if (module == nullptr) return nullptr;
  // GetProcAddress hands out a generic function pointer; the exports header
  // of the library gives the real type.
  return reinterpret_cast<Pfn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <typename Pfn>
Pfn BindExport(HMODULE module, ExportName<Pfn> name) {
  return BindExport<Pfn>(module, name.text);
}

// For a library's exports header: the name constant k<name> of export <name>,
// typed PFN_<name>.
#define VLM_EXPORT_NAME(name) inline constexpr ExportName<PFN_##name> k##name{#name};

// For a library's exports header: declares export <name> as its own library
// defines it, from PFN_<name> in namespace `ns`. Only the defining library
// compiles these declarations, so a definition whose signature drifts from the
// header is a conflicting declaration of a C function and does not compile.
#define VLM_DECLARE_EXPORT(ns, name) VLM_EXPORT std::remove_pointer_t<ns::PFN_##name> name;
