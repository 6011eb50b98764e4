#include "host/savedfilters.h"

namespace host {

std::optional<std::wstring> saved_filter(db::Connection& connection, LONG user, std::wstring_view section,
                                         std::wstring_view name) {
  auto rs = connection.Execute(
      L"SELECT hfz_Sql FROM host_FiltrZapisany WHERE hfz_Sekcja = ? AND hfz_Uzytkownik = ? AND hfz_Nazwa = ?",
      {com::Variant(std::wstring(section)), com::Variant(user), com::Variant(std::wstring(name))});
  if (rs && !rs->EndOfFile()) return rs->Fields()->Item(LONG{0})->Value().to_wstring();
  // A named filter that a grid tab of that key registered.
  rs = connection.Execute(L"SELECT f.grf_Wartosc FROM fo_SiatkaFiltr f JOIN fo_SiatkaDefinicja d ON d.fsd_Id = "
                          L"f.grf_IdDefinicji WHERE d.fsd_Klucz = ? AND f.grf_Nazwa = ?",
                          {com::Variant(std::wstring(section)), com::Variant(std::wstring(name))});
  if (!rs || rs->EndOfFile()) return std::nullopt;
  return rs->Fields()->Item(LONG{0})->Value().to_wstring();
}

}  // namespace host
