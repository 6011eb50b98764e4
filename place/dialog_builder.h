// A dialog template written control by control, in the order the controls
// stand (the UI model lays them out).
#pragma once

#include <string>
#include <utility>

#include "platform/ui/dialog.h"
#include "varimo/dialog.h"

namespace vedor {

struct DialogBuilder {
  ui::DialogTemplate t;
  explicit DialogBuilder(std::wstring caption) { t.caption = std::move(caption); }
  DialogBuilder& add(ui::Kind k, UINT id, std::wstring text = {}, DWORD style = 0, bool visible = true) {
    t.controls.emplace_back(k, id, std::move(text), style, RECT{}, visible);
    return *this;
  }
  DialogBuilder& label(std::wstring text, UINT id = IDC_STATIC, bool visible = true) {
    return add(ui::Kind::Static, id, std::move(text), 0, visible);
  }
  DialogBuilder& group(std::wstring text, UINT id = IDC_STATIC) {
    return add(ui::Kind::Button, id, std::move(text), BS_GROUPBOX);
  }
  // A rate control: shows the value, a press opens the service's editor.
  DialogBuilder& rate(std::wstring text, UINT id, bool visible = true) {
    label(std::move(text));
    return add(ui::Kind::Button, id, {}, BS_PUSHBUTTON | WS_TABSTOP, visible);
  }
  DialogBuilder& check(UINT id, std::wstring text) {
    return add(ui::Kind::Button, id, std::move(text), BS_AUTOCHECKBOX | WS_TABSTOP);
  }
  DialogBuilder& radio(UINT id, std::wstring text, bool first = false) {
    return add(ui::Kind::Button, id, std::move(text), BS_AUTORADIOBUTTON | WS_TABSTOP | (first ? WS_GROUP : 0));
  }
  DialogBuilder& combo(UINT id) { return add(ui::Kind::ComboBox, id, {}, CBS_DROPDOWNLIST | WS_TABSTOP); }
  DialogBuilder& currency(UINT id) { return add(ui::Kind::CurrencyEdit, id, {}, WS_TABSTOP); }
  DialogBuilder& edit(UINT id) { return add(ui::Kind::Edit, id, {}, WS_TABSTOP); }
  DialogBuilder& date(UINT id) { return add(ui::Kind::DateEdit, id, {}, WS_TABSTOP); }
  DialogBuilder& link(UINT id, std::wstring text) { return add(ui::Kind::Hyperlink, id, std::move(text), WS_TABSTOP); }
  // A date with its label and a "Pokaż" link.
  DialogBuilder& date_line(std::wstring text, UINT dateId, UINT showId) {
    label(std::move(text));
    date(dateId);
    return link(showId, L"Pokaż");
  }
  // OK, "Anuluj" and "Pomoc"; the template is done.
  ui::DialogTemplate buttons() {
    add(ui::Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP);
    add(ui::Kind::Button, IDCANCEL, L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP);
    add(ui::Kind::Button, ID_HELP, L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP);
    return std::move(t);
  }
};

}  // namespace vedor
