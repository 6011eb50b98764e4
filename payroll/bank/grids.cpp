/*
 * Builds the column tables of two grids, the positions grid and the merged-rows preview, from a
 * single list, so ids, field names and their order stay the same in both. Column turns a short
 * cell kind into the arguments that varimo::FieldColumn takes, and Columns varies widths and
 * visibility by its preview flag. Both tables are made once, when the program's static objects are
 * initialized, and the two functions at the end hand out spans over them. A caller therefore holds
 * a view of shared constant data and must not ask for it from another file's static initializer.
 */
#include <array>

#include "payroll/bank/positions.h"
#include "varimo/grid_format.h"

namespace payroll::bank {

namespace {

const wchar_t* const kCheckBox = L"cx=15\ncy=15\nval=0\n1";

enum class Cell { Hidden, Text, Currency, Chosen, YesNo };

CBroColInfo Column(LONG id, const wchar_t* field, Cell cell, const wchar_t* caption = nullptr,
                   const wchar_t* header = nullptr, LONG width = 0) {
  using varimo::FieldCell;
  // Hidden passes no width on, so a width given with that kind has no effect. Chosen and YesNo
  // share the check box description and the 46 and differ only in their format string.
  switch (cell) {
    case Cell::Hidden: return varimo::FieldColumn(id, field, FieldCell::Hidden, caption, header);
    case Cell::Text: return varimo::FieldColumn(id, field, FieldCell::Text, caption, header, width);
    case Cell::Currency: return varimo::FieldColumn(id, field, FieldCell::Currency, caption, header, width);
    case Cell::Chosen:
      return varimo::FieldColumn(id, field, FieldCell::Status, caption, header, width, brel_lpszStatusZatwListyPlac,
                                 kCheckBox, 46);
    case Cell::YesNo:
      return varimo::FieldColumn(id, field, FieldCell::Status, caption, header, width, szFormatBoolYesNo, kCheckBox, 46);
  }
  // Reached only by a value outside the enumeration; the column is then value-initialized.
  return {};
}

// The columns of both grids; the preview changes some widths, hides the
// account number and the merged flag.
std::array<CBroColInfo, 18> Columns(bool preview) {
  // Shared by the columns 14 to 16, which are 20 wide in the preview and 10 in the main grid.
  // Column 18 sets its own width.
  const LONG flagWidth = preview ? 20 : 10;
  return {
      Column(1, L"pr_Id", Cell::Hidden),
      Column(2, L"Wybrany", Cell::Chosen, L"Wybrany", L"Wybrany", 15),
      Column(3, L"Pracownik", Cell::Text, L"Dla", L"Dla", preview ? 100 : 70),
      Column(4, L"Kwota", Cell::Currency, L"Kwota", L"Kwota", 40),
      Column(5, L"Tytulem", Cell::Text, L"Tytułem", L"Tytułem", preview ? 60 : 45),
      Column(6, L"adr_Id", Cell::Hidden),
      Column(7, L"adrh_Id", Cell::Hidden),
      Column(8, L"rb_Id", Cell::Hidden),
      Column(9, L"rbh_Id", Cell::Hidden),
      Column(10, L"IdPozycji", Cell::Hidden),
      Column(11, L"Typ", Cell::Hidden),
      Column(12, L"Status", Cell::Text, L"Status", preview ? L"Status" : L"S", preview ? 60 : 25),
      preview ? Column(13, L"rb_Numer", Cell::Hidden, L"Numer rachunku bankowego pracownika", L"Numer rachunku")
              : Column(13, L"rb_Numer", Cell::Text, L"Numer rachunku bankowego pracownika", L"Numer rachunku", 180),
      Column(14, L"BylOperBank", Cell::YesNo, L"Status wygenerowania operacji bankowej", L"B", flagWidth),
      Column(15, L"BylKW", Cell::YesNo, L"Status wygenerowania dokumentu kasowego", L"KW", flagWidth),
      Column(16, L"BylDrukPrzelewu", Cell::YesNo, L"Status wydrukowania przelewu", L"P", flagWidth),
      Column(17, L"IdGrupy", Cell::Hidden),
      preview ? Column(18, L"Scalone", Cell::Hidden, L"Scalone", L"Scalone")
              : Column(18, L"Scalone", Cell::YesNo, L"Scalone", L"Scalone", 10),
  };
}

const std::array<CBroColInfo, 18> kPositions = Columns(false);
const std::array<CBroColInfo, 18> kPreview = Columns(true);

}  // namespace

std::span<const CBroColInfo> PositionsGridColumns() { return kPositions; }
std::span<const CBroColInfo> MergedPreviewGridColumns() { return kPreview; }

}  // namespace payroll::bank
