// Column records of static grid tables written as the rows of a table: the
// fields a table gives per row, the rest 0 and the colours the system's
// default. The texts are the caller's constants; the records point to them.
#pragma once

#include <vector>

#include "varimo/grid_config.h"

namespace varimo {

struct ColumnRow {
  LONG id;                          // field 34
  const wchar_t* name;              // field 7
  const wchar_t* title = nullptr;   // field 8
  const wchar_t* header = nullptr;  // field 22
  LONG kind = bftText;              // field 6
  LONG width = 0;                   // field 13
  const wchar_t* format = nullptr;  // field 14
  const wchar_t* picture = nullptr; // field 15
  LONG pictureNo = 0;               // field 16
  LONG align = 0;                   // field 18
  LONG align2 = -1;                 // field 19; -1: as field 18
  bool sum = false;                 // field 20
  bool shown = false;               // field 21
  LONG table = 0;                   // field 33
  LONG role = 0;                    // field 5
  const char* flags = "00101";      // fields 0 to 4, one digit each
  const wchar_t* print = nullptr;   // field 32
  const wchar_t* sortTexts = nullptr;  // field 9: ORDER BY text, or a value-text table of sort keys
  const wchar_t* orderDesc = nullptr;  // field 10: ORDER BY text of the descending order
  const wchar_t* alias = nullptr;      // field 12, field 11 set with it
};

PAVENTO_API CBroColInfo MakeColumnRecord(const ColumnRow& row);

// The flag block's seven columns: the flag's picture (id first, shown), the
// time of its change and its user (ids first + 1 and + 2), then the comment,
// the flag id, its text and its id (technical, id 0). The tables of the flag
// values, the flags and the flags' user.
struct FlagTableIds {
  LONG values, flags, user;
};
PAVENTO_API void AppendFlagColumnRecords(std::vector<CBroColInfo>& out, LONG first, FlagTableIds tables);

// The 61 custom-field columns of pw_Dane from table `table`: pwd_TypObiektu
// (500), then ten each of pwd_Tekst (501), pwd_Liczba (511), pwd_Data (521,
// "%Y-%m-%d"), pwd_Kwota (531, two decimals), pwd_Fk (541, references) and
// pwd_Flaga (701, pictures 159 of " ", "Fałsz", "Prawda", centred, the
// second alignment field flagAlign2). All: class 1, flags 0 1 0 and 1 for
// the numbers and amounts, width 50, no title, not summed, not shown.
PAVENTO_API void AppendCustomFieldRecords(std::vector<CBroColInfo>& out, LONG table, LONG flagAlign2);

}  // namespace varimo

namespace varimo {

// A static grid: the records a window hands to CBaseCnt::SetConfig and the
// configuration name under which a user's layout is kept (null: none).
struct StaticGrid {
  const CBroListInfo* list;
  const CBroColInfo* columns;
  int columnCount;
  const CBroTableInfo* tables;
  int tableCount;
  const wchar_t* configName;
};

}  // namespace varimo
