// The items of a list box or a combo box: text and item data, the sorted
// insertion and the searches both controls answer.
#pragma once

#include <string>
#include <vector>

#include "base/internal.h"
#include "user/window.h"

namespace vlmplat::user {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  UINT height = 0;
};

struct ItemList {
  std::vector<ListItem> items;
  int cur = -1;  // the selection (a multiple-selection list box: the caret)
  int top = 0;   // the first item shown

  int Count() const { return int(items.size()); }
  bool Valid(LONG_PTR i) const { return i >= 0 && i < LONG_PTR(items.size()); }

  // Inserts at `index` (-1: the end); returns the index or -1.
  int Insert(LONG_PTR index, ListItem item) {
    if (index == -1 || index == LONG_PTR(items.size())) index = LONG_PTR(items.size());
    if (index < 0 || index > LONG_PTR(items.size())) return -1;
    items.insert(items.begin() + index, std::move(item));
    return int(index);
  }

  // LB_ADDSTRING / CB_ADDSTRING and the INSERTSTRING forms: the text, or for
  // an owner-drawn list without strings the item data; the selection
  // follows its item. Returns the index or -1.
  int Add(bool hasStrings, LONG_PTR index, LPARAM lParam, bool sorted) {
    ListItem item;
    if (hasStrings) item.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
    else item.data = ULONG_PTR(lParam);
    if (sorted && hasStrings) index = SortedPlace(item.text);
    int at = Insert(index, std::move(item));
    if (at >= 0 && cur >= at) ++cur;
    return at;
  }

  // Deletes an item; the count left, or -1.
  int Delete(LONG_PTR i) {
    if (!Valid(i)) return -1;
    items.erase(items.begin() + i);
    if (cur == int(i)) cur = -1;
    else if (cur > int(i)) --cur;
    return Count();
  }

  void Clear() {
    items.clear();
    cur = -1;
    top = 0;
  }

  // The place of a new text in a sorted list (after equal texts).
  int SortedPlace(const std::u16string& text) const {
    std::u16string key = Fold(text);
    int i = 0;
    while (i < Count() && Fold(items[size_t(i)].text) <= key) ++i;
    return i;
  }

  // Searches from the item after `start` (-1: from the first) round to it;
  // `exact` whole text, otherwise a prefix; case-insensitive.
  int Find(LONG_PTR start, const std::u16string& text, bool exact) const {
    int n = Count();
    if (n == 0) return -1;
    int first = (start < 0 || start >= n) ? 0 : int(start) + 1;
    std::u16string key = Fold(text);
    for (int k = 0; k < n; ++k) {
      int i = (first + k) % n;
      std::u16string t = Fold(items[size_t(i)].text);
      if (exact ? t == key : t.compare(0, key.size(), key) == 0) return i;
    }
    return -1;
  }

  // Copies an item's text into `out` (the caller's buffer, as the messages
  // give it) and returns its length, or -1.
  LRESULT CopyText(LONG_PTR i, LPWSTR out) const {
    if (!Valid(i)) return -1;
    const std::u16string& t = items[size_t(i)].text;
    if (out) {
      std::copy(t.begin(), t.end(), out);
      out[t.size()] = 0;
    }
    return LRESULT(t.size());
  }
};

}  // namespace vlmplat::user
