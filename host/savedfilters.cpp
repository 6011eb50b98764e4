#include "host/savedfilters.h"

namespace host {

std::optional<std::wstring> saved_filter(db::Connection& connection, LONG user, std::wstring_view section,
                                         std::wstring_view name) {
  auto rs = connection.Execute(
      L"SELECT hfz_Sql FROM host_FiltrZapisany WHERE hfz_Sekcja = ? AND hfz_Uzytkownik = ? AND hfz_Nazwa = ?",
      {com::Variant(std::wstring(section)), com::Variant(user), com::Variant(std::wstring(name))});
  if (!rs || rs->EndOfFile()) return std::nullopt;
  return rs->Fields()->Item(LONG{0})->Value().to_wstring();
}

}  // namespace host
