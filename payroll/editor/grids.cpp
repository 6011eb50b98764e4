/*
 * Describes the columns, tables and list settings for grids of payout components. Column turns a
 * display kind into a grid column, the constant arrays collect those columns, and the accessors
 * hand out views of them. Those views point at static data, so callers own nothing. List records
 * are instead built on demand, one for each title, and kept in a map.
 */
#include "payroll/editor/grids.h"

#include <map>
#include <string>

#include "varimo/grid_format.h"

namespace payroll::editor {

namespace {

constexpr COLORREF kDefaultColour = 0xFF000000;
const wchar_t* const kKindIcons = L"cx=15\ncy=15\nval=0\n1\n2";
const wchar_t* const kYesNoIcons = L"cx=15\ncy=15\nval=0\n1";

enum class Show { Hidden, Text, Currency, KindIcon, YesNoIcon };

// Both icon kinds become Status cells and differ only in their value texts, icon list and final
// number. Hidden columns can leave out caption, header and width, which then default to null, null
// and 0.
CBroColInfo Column(LONG id, const wchar_t* field, Show show, const wchar_t* caption = nullptr,
                   const wchar_t* header = nullptr, LONG width = 0) {
  using varimo::FieldCell;
  switch (show) {
    case Show::Hidden: return varimo::FieldColumn(id, field, FieldCell::Hidden, caption, header, width);
    case Show::Text: return varimo::FieldColumn(id, field, FieldCell::Text, caption, header, width);
    case Show::Currency: return varimo::FieldColumn(id, field, FieldCell::Currency, caption, header, width);
    case Show::KindIcon:
      return varimo::FieldColumn(id, field, FieldCell::Status, caption, header, width, brel_lpszSpRodzaj, kKindIcons,
                                 30001);
    case Show::YesNoIcon:
      return varimo::FieldColumn(id, field, FieldCell::Status, caption, header, width, brel_lpszStatusBoolNieTak,
                                 kYesNoIcons, 46);
  }
  return {};
}

const CBroColInfo kComponent[] = {
    Column(1, L"wyps_Id", Show::Hidden),
    Column(2, L"wyps_IdSkladnika", Show::Hidden),
    Column(3, L"wyps_IdWyplaty", Show::Hidden),
    Column(4, L"wyps_Nazwa", Show::Text, L"Nazwa", nullptr, 150),
    Column(5, L"wyps_WartoscNom", Show::Currency, L"Wartość nominalna", nullptr, 40),
    Column(6, L"wyps_WartoscFin", Show::Currency, L"Wartość", nullptr, 40),
    Column(7, L"wyps_Opodatkowany", Show::Hidden),
    Column(8, L"wyps_Typ", Show::KindIcon, L"Rodzaj", nullptr, 15),
    Column(9, L"wyps_KwotaDoChor", Show::Hidden),
    Column(10, L"wyps_KwotaDoUrl", Show::Hidden),
    Column(11, L"wyps_KwotaEmRe", Show::Hidden),
    Column(12, L"wyps_KwotaChWy", Show::Hidden),
    Column(13, L"wyps_KwotaZdr", Show::Hidden),
    Column(14, L"wyps_BylKWPrzelewWydruk", Show::Hidden),
    Column(15, L"wyps_CzyPotracenieKomornicze", Show::Hidden),
    Column(16, L"wyps_KwotaFEP", Show::Hidden),
    Column(17, L"wyps_ZwolnienieZPodatku", Show::YesNoIcon, L"Zwolnienie", L"Z", 15),
};

// The first seven entries are copies of kComponent, so that array must stay above this one to be
// filled first, and a reordering of its leading rows changes this grid too. wyps_Typ is declared
// again with the same id 8 because here it is hidden.
const CBroColInfo kParametric[] = {
    kComponent[0], kComponent[1], kComponent[2], kComponent[3], kComponent[4], kComponent[5], kComponent[6],
    Column(8, L"wyps_Typ", Show::Hidden),
};

// Ids are numbered separately from kComponent: wyps_Typ is 5 here but 8 there, so an id is
// meaningful only together with its own column set.
const CBroColInfo kSpecialAdd[] = {
    Column(1, L"wyps_IdSkladnika", Show::Hidden),
    Column(2, L"wyps_Nazwa", Show::Text, L"Nazwa", nullptr, 150),
    Column(3, L"wyps_WartoscNom", Show::Currency, L"Wartość nominalna", nullptr, 40),
    Column(4, L"wyps_WartoscFin", Show::Currency, L"Wartość", nullptr, 40),
    Column(5, L"wyps_Typ", Show::KindIcon, L"Rodzaj", nullptr, 15),
    Column(6, L"wyps_ZwolnienieZPodatku", Show::YesNoIcon, L"Zwolnienie", L"Z", 15),
};

const CBroTableInfo kComponentTable{0, 0, 0, L"WS", L"plb_WyplataSkladnik", L"wyps_Id", nullptr, nullptr, 0, 0, nullptr};
// The key is wyps_IdSkladnika because this column set has no wyps_Id.
const CBroTableInfo kSpecialAddTable{0, 0, 0, L"LS", L"LS", L"wyps_IdSkladnika", nullptr, nullptr, 0, 0, nullptr};

}  // namespace

std::span<const CBroColInfo> ComponentColumns() { return kComponent; }
std::span<const CBroColInfo> ParametricColumns() { return kParametric; }
std::span<const CBroColInfo> SpecialAddColumns() { return kSpecialAdd; }
const CBroTableInfo& ComponentTable() { return kComponentTable; }
const CBroTableInfo& SpecialAddTable() { return kSpecialAddTable; }

// Titles are compared by text, so equal strings at different addresses share one record. The title
// must not be null, as it is converted to a std::wstring key.
const CBroListInfo& ComponentList(const wchar_t* title) {
  // One record per title, kept for the containers' lifetime.
  static std::map<std::wstring, CBroListInfo> lists;
  auto [it, added] = lists.try_emplace(title);
  // Filled once, on first insertion. The record's title points into the map's own key, not at the
  // caller's buffer, so the caller may free its string afterwards. Map nodes do not move when
  // others are added, which keeps both that pointer and the returned reference valid.
  if (added)
    it->second = CBroListInfo{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, it->first.c_str(), kDefaultColour,
                              kDefaultColour, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
  return it->second;
}

}  // namespace payroll::editor
