// The content of a separator sheet (its title, user and host names, access
// and sheet numbers) belongs to the page-decoration services. Until they are
// linked in, a separator sheet keeps only its frame: this stand-in draws
// nothing. The decoration services' definition takes this file's place.
#include "jobctl/jobctl_internal.h"

BOOL Decor_DrawSeparatorPage(CorePDEV*, LONG, LONG, LONG, LONG, BOOL) { return FALSE; }
