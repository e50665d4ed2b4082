// Clearing memory that held keys or passwords, in a way the compiler may not
// drop as a dead store.
#pragma once

#include <string.h>

inline void SecureZero(void* p, size_t n) {
  if (p && n) explicit_bzero(p, n);
}
