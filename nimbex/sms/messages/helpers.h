// Helpers the SMS objects and windows share: the clean-up of a phone number,
// whether the CRM product is available to the user (which decides whether
// staff can be recipients), the one-time SMS tutorial and the entry to the
// account-state command.
#pragma once

#include <functional>
#include <string>

#include "platform/com/types.h"

namespace nimbex {

// A leading "+" stays; every other character that is not a digit goes.
std::wstring NormalizePhoneNumber(const std::wstring& text);

// The sender-name state a state text of the account window stands for:
// "Zaakceptowana" 4, "Oczekiwanie na dodatkowe informacje" 3, "Odrzucona" 5,
// "Przesłana do akceptacji" 1 (exact texts); 0 for any other text.
LONG SenderNameStatusFromText(const std::wstring& text);

// Whether the SMS category exists and is active. Raises a com_error on a
// database error.
bool OnSmsCategorySelected(LONG categoryId);

// The company's CRM flag (pd_CRM of its row in pd__Podmiot); false without
// an instance or the row. Raises a com_error on a database error.
bool IsCrmEnabled();
// In an ERP host the host's CRM feature (16), else the company's CRM flag.
bool IsCrmAvailable();

// Outside an ERP host, shows the SMS tutorial modally to a user whose
// uz_ShowTutorialSMS is set (a user without a row never sees it); a ticked
// "Nie pokazuj ponownie" writes the flag 0. S_OK, or a COM error's HRESULT
// (the flag then stays as it was).
HRESULT ShowSmsTutorialIfEnabled();

// Runs the component of the host operation 'Stan_konta_SMS' (its IErpAppCmd
// slot 3 with 0, 0 and an empty value) and answers its result; E_NOTIMPL
// when ui_Operacja has no single such row, the failure of turning its
// ProgID into a class id; a COM error while making or running it is raised.
HRESULT ShowSmsAccountState();

}  // namespace nimbex
