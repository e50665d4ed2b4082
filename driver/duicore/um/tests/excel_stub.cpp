// A stand-in for a spreadsheet program's executable: nothing but its version
// resource, which the settings road reads for the host's major version.
#include <vlmplat/base.h>

VLM_VERSION_RESOURCE(EXCEL_MAJOR_VERSION, 0, 4266, 1001, VFT_APP);
