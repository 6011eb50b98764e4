// The columns of the custom-field data (pw_Dane) that a list window's grid
// offers after its own: pwd_TypObiektu, then pwd_Tekst01..10, pwd_Liczba,
// pwd_Data, pwd_Kwota, pwd_Fk and pwd_Flaga, ten of each, in that order.
#pragma once

#include <string>
#include <vector>

const std::vector<std::wstring>& CustomFieldColumnNames();
