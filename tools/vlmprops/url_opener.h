// Opening the addresses the driver hands the shell, for vlmprops --open-urls.
#pragma once

#include <vlmplat/windows.h>

// True for an http or https address with a host and no blank or control
// character: the only kind given to a browser.
bool IsWebAddress(const char* url);

// The shell opener of the platform (useract.h): starts `program` (a const
// char*, looked up on PATH) with the address as its one argument, through
// an argument vector and never a shell, and does not wait for it. FALSE for
// an address that is not a web address, or when the program cannot start.
BOOL OpenWebAddress(const char* url, void* program);
