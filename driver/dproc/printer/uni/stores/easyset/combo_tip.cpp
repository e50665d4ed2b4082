// The comments of the favourites combo that the sheet's favourites list keeps.
#include "stores/easyset/easyset.h"

void ComboTip_Init(ComboTip* tip) {
  if (!tip) return;
  *tip = ComboTip{};
  tip->lastIndex = -1;
}

void ComboTip_Clear(ComboTip* tip) {
  if (!tip) return;
  while (tip->head) {
    ComboTipNode* next = tip->head->next;
    LocalFree(tip->head);
    tip->head = next;
  }
  if (tip->timer && tip->dialog) KillTimer(tip->dialog, tip->timer);
  if (tip->tooltip && IsWindow(tip->tooltip)) DestroyWindow(tip->tooltip);
  ComboTip_Init(tip);
}

LPWSTR ComboTip_AddText(ComboTip* tip, LONG index, DWORD length) {
  if (!tip) return nullptr;
  auto* node = static_cast<ComboTipNode*>(LocalAlloc(LPTR, sizeof(ComboTipNode) + (SIZE_T(length) + 1) * sizeof(WCHAR)));
  if (!node) return nullptr;
  node->index = index;
  node->text = reinterpret_cast<LPWSTR>(node + 1);
  node->next = tip->head;
  tip->head = node;
  return node->text;
}
