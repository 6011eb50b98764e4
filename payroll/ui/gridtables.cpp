#include "payroll/ui/gridtables.h"

#include <vector>

#include "varimo/grid_format.h"

namespace payroll::ui {

namespace {

using varimo::ColumnRow;

constexpr COLORREF kComponentGridColour = 0xFF000000;
const wchar_t* const kSignPicture = L"cx=15\ncy=15\nval=0\n1";

std::vector<CBroColInfo> ComponentRecords(const std::vector<ColumnRow>& rows) {
  std::vector<CBroColInfo> out;
  for (const ColumnRow& r : rows) out.push_back(varimo::MakeColumnRecord(r));
  return out;
}

// A column never shown (class 4), its name as its caption.
ColumnRow HiddenColumn(LONG id, const wchar_t* name, LONG table = 0) {
  return {.id = id, .name = name, .title = name, .table = table, .role = 4, .flags = "10001"};
}

ColumnRow SignColumn(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header) {
  return {.id = id, .name = name, .title = title, .header = header, .kind = bftStatus, .width = 15,
          .format = brel_lpszStatusBoolMinusPlus, .picture = kSignPicture, .pictureNo = 46, .align = 1, .shown = true,
          .flags = "11101"};
}

ColumnRow PlainColumn(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header, LONG width, bool shown) {
  return {.id = id, .name = name, .title = title, .header = header, .width = width, .shown = shown, .flags = "11101"};
}

ColumnRow DayColumn(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header) {
  return {.id = id, .name = name, .title = title, .header = header, .kind = bftDate, .width = 60,
          .format = szFormatDateLongYear, .shown = true, .flags = "11101"};
}

}  // namespace

const varimo::StaticGrid& ComponentDefinitionColumns() {
  static const CBroListInfo list{1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 18, 18, 15, L"SP", kComponentGridColour, kComponentGridColour,
                                 nullptr, nullptr, 1, L"", 1, nullptr, {0, 0, 0, 0, 0}};
  static const CBroTableInfo tables[] = {{0, 0, 0, L"D", L"D", L"spd_Id", nullptr, nullptr, 0, 0, nullptr}};
  static const std::vector<CBroColInfo> columns = ComponentRecords({
      HiddenColumn(1, L"spd_Id"),
      HiddenColumn(2, L"spd_IdSkladnika"),
      HiddenColumn(3, L"spd_IdSkladnikaNaUmowie"),
      HiddenColumn(4, L"spd_TypObiektu"),
      {.id = 5, .name = L"spd_DataOd", .title = L"Od", .kind = bftDate, .width = 150, .format = szFormatDateLongYear,
       .shown = true, .flags = "11100"},
      {.id = 6, .name = L"spd_DataDo", .title = L"Do", .kind = bftDate, .width = 150, .format = szFormatDateLongYear,
       .shown = true, .flags = "11100"},
      HiddenColumn(7, L"spd_Typ"),
      HiddenColumn(8, L"spd_Skrypt"),
      {.id = 9, .name = L"spd_Opis", .title = L"Wartość", .width = 150, .align = 2, .shown = true, .flags = "11100"},
      HiddenColumn(10, L"spd_Wartosc"),
  });
  static const varimo::StaticGrid grid{&list, columns.data(), static_cast<int>(columns.size()), tables, 1, nullptr};
  return grid;
}

const varimo::StaticGrid& PayComponentListColumns() {
  static const CBroListInfo list{0, 0, 0, 0, 1, 1, 1, 0, 1, 4, 1, 18, 18, 15, L"Słownik składników płacowych",
                                 kComponentGridColour, kComponentGridColour, L"", L"", 1, L"", 15, nullptr, {0, 0, 0, 0, 0}};
  static const CBroTableInfo tables[] = {
      {0, 0, 0, L"SP", L"vwPavSkladnikiPlacowe", L"sp_Id", nullptr, nullptr, 0, 0, nullptr},
      {5, 0, 0, L"FlagiWartosci", L"fl_Wartosc", L"flw_IdObiektu AND flw_IdGrupyFlag = 40", L"sp_Id", nullptr, 1, 0,
       nullptr},
      {7, 1, 5, L"FlagaUzytk", L"pd_Uzytkownik", L"uz_Id", L"flw_IdUzytkownika", nullptr, 1, 0, nullptr},
      {6, 1, 5, L"Flagi", L"fl__Flagi", L"flg_Id", L"flw_IdFlagi", nullptr, 1, 0, nullptr},
      {8, 2, 0, L"PwDane", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", nullptr, 0, 0, L"pwd_TypObiektu = -149"},
  };
  static const std::vector<CBroColInfo> columns = [] {
    std::vector<CBroColInfo> out = ComponentRecords({
        HiddenColumn(1, L"sp_Id"),
        {.id = 2, .name = L"sp_Aktywny", .title = L"Status aktywności", .header = L"S", .kind = bftStatus,
         .width = 15, .format = brel_lpszStatusAktywnosci, .picture = L"cx=15\ncy=15\nval=1\n0", .pictureNo = 66,
         .align = 1, .shown = true, .flags = "11101"},
        {.id = 3, .name = L"sp_Typ", .title = L"Typ składnika", .header = L"Typ", .kind = bftEnum, .width = 60,
         .format = brel_lpszEnumSPTypy, .flags = "11101", .sortTexts = brel_lpszEnumSPTypySortowanie},
        PlainColumn(4, L"sp_Nazwa", L"Nazwa składnika", L"Nazwa", 100, true),
        PlainColumn(5, L"sp_Opis", L"Opis", L"Opis", 150, false),
        {.id = 6, .name = L"sp_Rodzaj", .title = L"Rodzaj", .header = L"Rodzaj", .kind = bftStatus, .width = 15,
         .format = brel_lpszSpRodzaj, .picture = L"cx=15\ncy=15\nval=0\n1\n2", .pictureNo = 30001, .align = 1,
         .shown = true, .flags = "11101"},
        {.id = 7, .name = L"sp_PlatnyPrzez", .title = L"Płatny przez", .header = L"Płatny", .kind = bftEnum,
         .width = 60, .format = L"E0\tpracodawca\n1\tZUS\n", .shown = true, .flags = "11101"},
        SignColumn(8, L"sp_Opodatkowany", L"Wchodzi do podstawy podatku dochodowego", L"Podat."),
        SignColumn(9, L"sp_ZwolnienieZPodatku", L"Zwolnienie z podatku", L"Zwol."),
        SignColumn(10, L"sp_ZwolnienieZPodatkuDlaMlodych", L"Zwolnienie z podatku dla osób do 26 lat", L"ZwolM."),
        SignColumn(11, L"sp_DoPodstEmRe", L"Wchodzi do podstawy ubezpieczenia emerytalnego i rentowego", L"EmRe"),
        SignColumn(12, L"sp_DoPodstChWy", L"Wchodzi do podstawy ubezpieczenia chorobowego i wypadkowego", L"ChWy"),
        SignColumn(13, L"sp_DoPodstZdr", L"Wchodzi do podstawy ubezpieczenia zdrowotnego", L"Zdr"),
        DayColumn(14, L"spd_DataOd", L"Okres obowiązywania od", L"Okres od"),
        DayColumn(15, L"spd_DataDo", L"Okres obowiązywania do", L"Okres do"),
        PlainColumn(16, L"WARTOSC", L"Wartość", L"Wartość", 60, true),
        PlainColumn(17, L"adr_Nazwa", L"Instytucja", L"Instytucja", 100, false),
    });
    varimo::AppendFlagColumnRecords(out, 18, {.values = 5, .flags = 6, .user = 7});
    varimo::AppendCustomFieldRecords(out, 8, 0);
    return out;
  }();
  static const varimo::StaticGrid grid{&list,  columns.data(), static_cast<int>(columns.size()),
                                       tables, 5,              L"Pavenot.SkladnikiPlacowe"};
  return grid;
}

}  // namespace payroll::ui
