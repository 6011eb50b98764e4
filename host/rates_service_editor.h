// The rates service's editor of one rate: a dialog of the UI model listing
// the rate's dated values, where a value can be added, changed or removed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/rates_service.h"
#include "platform/ui/dialog.h"

namespace host {

struct RateEditorSetup {
  const rates::RateName* rate = nullptr;
  std::wstring caption;  // the dialog's caption; the name when empty
  std::wstring unit;
  LONG decimals = 2;
  std::vector<std::pair<LONG, std::wstring>> choices;  // value and text
};

// The text a value is shown with: amounts with the decimals and unit,
// "Tak"/"Nie", the text of a choice (else the number), texts as they are.
std::wstring rate_value_text(const RateEditorSetup& setup, const VARIANT& value);

// Runs the editor over values; on OK values holds the edited list and the
// result is true. The dialog's window is handed to shown while it runs.
bool edit_rate_values(const RateEditorSetup& setup, DatedValues& values, ui::CWnd* parent,
                      std::function<void(ui::CDialog*)> shown = {});

}  // namespace host
