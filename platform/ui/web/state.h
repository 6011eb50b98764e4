// The window tree as the page shows it: one generic writer of every window
// and control kind of the UI model, as JSON.
#pragma once

#include <string>

#include "platform/com/variant.h"
#include "platform/ui/web/json.h"
#include "platform/ui/wnd.h"

namespace ui {
class CMenu;
struct MessageBoxInfo;
class CProgressWnd;
}  // namespace ui

namespace ui::web {

// A cell's or value's text in the user's form: dates DD.MM.YYYY, amounts
// with a decimal comma and spaces between thousands, yes/no as "Tak"/"Nie".
std::wstring DisplayText(const VARIANT& value);

// The window's own members ("kind", "title", "rect", its menu when it has
// one) and "controls": its child windows, each with "ctl" (its id), "kind"
// and its state, nested as the model nests them.
void WriteWindow(JsonWriter& out, const CWnd& wnd);
// One control and its children.
void WriteControl(JsonWriter& out, const CWnd& wnd);
// A menu's items: "cmd", "text", "enabled", "checked", "separator", "items" of a popup.
void WriteMenu(JsonWriter& out, const CMenu& menu, CWnd* target);
void WriteMessageBox(JsonWriter& out, const MessageBoxInfo& box);
void WriteProgress(JsonWriter& out, const CProgressWnd& progress);

}  // namespace ui::web
