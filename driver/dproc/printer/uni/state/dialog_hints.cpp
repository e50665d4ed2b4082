// The dialogs that can show constraint hints, each with the two blocks the
// constraint engine fills and the hint pane reads.
#include "state/state.h"

#define HINT_ROW(id) {id, 0, nullptr, 0, nullptr}

HintRow DialogHintTable[DIALOG_HINT_ROWS + 1] = {
    HINT_ROW(200),  HINT_ROW(201), HINT_ROW(202), HINT_ROW(203), HINT_ROW(204), HINT_ROW(205),
    HINT_ROW(206),  HINT_ROW(207), HINT_ROW(208), HINT_ROW(100), HINT_ROW(101), HINT_ROW(110),
    HINT_ROW(112),  HINT_ROW(104), HINT_ROW(2531), HINT_ROW(161), HINT_ROW(102), HINT_ROW(107),
    HINT_ROW(131),  HINT_ROW(2171), HINT_ROW(163), HINT_ROW(127), HINT_ROW(158), HINT_ROW(160),
    HINT_ROW(159),  HINT_ROW(115), HINT_ROW(168), HINT_ROW(187), HINT_ROW(151),
    HINT_ROW(0),
};

void AllocDialogHintBlocks() {
  for (HintRow* row = DialogHintTable; row->dialogId != 0; ++row) {
    if (!row->messageBlock) row->messageBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DIALOG_HINT_MESSAGE_BLOCK_BYTES);
    if (!row->extraBlock) row->extraBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DIALOG_HINT_EXTRA_BLOCK_BYTES);
  }
}

void FreeDialogHintBlocks() {
  for (HintRow* row = DialogHintTable; row->dialogId != 0; ++row) {
    if (row->messageBlock) GlobalFree(row->messageBlock);
    if (row->extraBlock) GlobalFree(row->extraBlock);
    row->messageBlock = nullptr;
    row->extraBlock = nullptr;
    // The count and the pane state describe the freed blocks.
    row->messageCount = 0;
    row->paneState = 0;
  }
}
