// User flags of objects: fl__Flagi (the flags of a group) and fl_Wartosc (the
// flag an object carries in a group), written by the stored procedures
// spFlaguj and spZdejmijFlage of the data layer.
//
//   spFlaguj (@IdGrupy, @TypObiektu, @IdObiektu, @IdFlagi, @IdUzytkownika,
//             @Komentarz): sets the object's flag of the group, with the user,
//             the time and the comment; the flag must be one of the group.
//   spZdejmijFlage (@IdGrupy, @TypObiektu, @IdObiektu): removes it.
// Parameters are taken in this order (their names are not looked at).
#pragma once

#include <string>

#include "platform/db/ado.h"

namespace pavento::flags {

// Registers the two procedures for every connection of the process (once).
void register_procedures();

struct Value {
  LONG flag = 0;  // 0: no flag
  std::wstring text;
  std::wstring comment;
};
Value read_value(db::Connection& c, LONG group, LONG objectType, LONG objectId);
// The flag of the group whose text is exactly that text; 0 when none.
LONG find_flag(db::Connection& c, LONG group, std::wstring_view text);
std::wstring flag_text(db::Connection& c, LONG flagId);

// Through the procedures.
void set_flag(db::Connection& c, LONG group, LONG objectType, LONG objectId, LONG flagId, LONG userId,
              std::wstring_view comment);
void remove_flag(db::Connection& c, LONG group, LONG objectType, LONG objectId);

}  // namespace pavento::flags
