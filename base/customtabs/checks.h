// The required and unique checks of custom fields on the record object (the
// business object whose data set 0 is the record's row). The checks add the
// owner's error entry at the field's page and control (its dialog's error
// control while it is visible on its tab) and return the code;
// InstallFieldChecks makes them the checks of every field's Validate. The
// messages of their codes are ValidationMessage's (field.h).
#pragma once

#include <string>

#include "base/customtabs/field.h"

// S_OK when the owner's column of the field holds a value; else the entry
// and FO_E_REQUIRED. E_POINTER for an owner that is no business object.
HRESULT CheckRequiredField(IUnknown* owner, IFactoryObjectField& field);
// S_OK when no other row of the definition's data table (the owner's own
// row, by the id column, left out) holds the owner's value of the column,
// compared by the database with the value bound (NULL is always unique);
// else the entry (only for a field visible on its tab) and FO_E_NOT_UNIQUE.
HRESULT CheckUniqueField(IUnknown* owner, IFactoryObjectField& field);

void InstallFieldChecks();
