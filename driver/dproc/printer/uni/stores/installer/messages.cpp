// The text of an installer result code, from the model description's
// "DDFUM_ErrMsg" texts loaded at start-up.
#include "stores/installer/installer.h"
#include "stores/localize/localize.h"

LPCSTR SPRINST_GetErrorMsg(LONG code) {
  // A code without a text of its own takes the text for unknown codes.
  LPCSTR text = GetInstallerErrorMessage(code);
  if (code >= 0 && code <= 15 && (!text || !*text)) text = GetInstallerErrorMessage(-1);
  return text ? text : "";
}
