// Checks a page's control map against its template (from the templates'
// cross-reference) and against the setting items of the constraint engine:
// every control of the template mapped with a fitting kind, whatever writes
// settings read-only, and every item of the page on a setting control that
// shows the item's field.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "records/oemdev.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/pagekit/page_def.h"
#include "state/state.h"

namespace pagetest {

// (control -> "class type flags") of one template.
inline std::map<int, std::string> TemplateControls(const char* xref, int dialog) {
  std::map<int, std::string> controls;
  std::ifstream in(xref);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, control, cls, type;
    std::getline(fields, id, '\t');
    std::getline(fields, control, '\t');
    std::getline(fields, cls, '\t');
    std::getline(fields, type, '\t');
    if (id == std::to_string(dialog)) controls[std::stoi(control)] = cls + " " + type;
  }
  return controls;
}

inline bool KindFits(ControlKind kind, const std::string& control) {
  auto has = [&](const char* text) { return control.find(text) != std::string::npos; };
  switch (kind) {
    case ControlKind::Label: return has("SS_LEFT");
    case ControlKind::Group: return has("BS_GROUPBOX");
    case ControlKind::Picture:
    case ControlKind::Icon: return has("BS_OWNERDRAW") || has("SS_OWNERDRAW");
    case ControlKind::Radio: return has("RADIO");
    case ControlKind::Check: return has("CHECKBOX");
    case ControlKind::Combo: return has("COMBOBOX");
    case ControlKind::Edit: return has("EDIT");
    case ControlKind::Spin: return has("updown");
    case ControlKind::Button: return has("BS_PUSHBUTTON");
    case ControlKind::Pane: return has("SS_OWNERDRAW") || has("EDIT");
    case ControlKind::List: return has("LISTBOX");
    case ControlKind::Foreign: return false;
  }
  return false;
}

inline void ExpectMapCoversTemplate(const char* xref, int dialog, const PageDef& def) {
  const std::map<int, std::string> controls = TemplateControls(xref, dialog);
  ASSERT_FALSE(controls.empty()) << dialog;
  std::set<int> mapped;
  for (const PageControl* row : PageControlRows(def)) {
    if (row->kind == ControlKind::Foreign) continue;
    mapped.insert(row->id);
    auto it = controls.find(row->id);
    ASSERT_NE(it, controls.end()) << row->id << " is not on template " << dialog;
    EXPECT_TRUE(KindFits(row->kind, it->second)) << row->id << ": " << it->second;
    if (row->flags & kCtlSetting) {
      EXPECT_TRUE(row->flags & kCtlReadOnly) << row->id << " writes settings but stays usable without permission";
    }
  }
  for (const auto& [id, control] : controls) EXPECT_TRUE(mapped.count(id)) << id << " " << control << " is not in the map";
}

// Every item of the page names a setting control of the map showing the
// item's field; returns how many items the page has.
inline int ExpectMapAgreesWithItems(const PageDef& def) {
  OEMDEV d;
  OemDevLoadBuiltInDefaults(d);
  BindItemsToSettings(nullptr, 0, GetSettingItemTable(), GetDeviceDescription(), &d, nullptr, nullptr, nullptr);
  int rows = 0;
  for (const SettingItem* item = GetSettingItemTable(); item && item->keyword[0]; ++item) {
    bool onPage = false;
    for (DWORD dialog : item->dialogIds) onPage |= dialog == def.dialogId;
    if (!onPage) continue;
    ++rows;
    const PageControl* control = FindPageControl(def, int(item->controlId));
    if (!control) {
      ADD_FAILURE() << "control " << item->controlId << " is not on the page";
      continue;
    }
    EXPECT_TRUE(control->flags & kCtlSetting) << item->controlId;
    if (item->boundField && item->controlKind != ITEM_KIND_PUSHBUTTON) {
      EXPECT_EQ(control->field.offset, static_cast<const BYTE*>(item->boundField) - reinterpret_cast<BYTE*>(&d))
          << item->controlId;
    }
    for (DWORD companion : item->companionIds) {
      if (!companion) break;
      EXPECT_NE(FindPageControl(def, int(companion)), nullptr) << item->controlId << " companion " << companion;
    }
    if (item->stopIconId) {
      const PageControl* icon = FindPageControl(def, int(item->stopIconId));
      EXPECT_TRUE(icon && icon->kind == ControlKind::Icon) << item->controlId << " icon " << item->stopIconId;
    }
  }
  return rows;
}

}  // namespace pagetest
