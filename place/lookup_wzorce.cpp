#include "place/lookup_wzorce.h"

#include "platform/com/aggregated.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "varimo/grid_format.h"

namespace vedor {

namespace {

constexpr COLORREF kDefault = 0xFF000000;
constexpr const wchar_t* kCheckCell = L"cx=15\ncy=15\nval=0\n1";
constexpr LONG kCheckBoxControl = 46;
constexpr const wchar_t* kPaidByFormat = L"Pracodawca\nZUS\n";

CBroColInfo formatted(CBroColInfo c, const wchar_t* format) {
  c.lpszFormat = format;
  return c;
}

CBroColInfo column(LONG id, const wchar_t* expr, const wchar_t* caption, const wchar_t* header, LONG kind, LONG width,
                   bool checkBox) {
  CBroColInfo c{};
  c.bAvailable = id != 1;  // the key is loaded, never shown
  c.bReadOnly = 1;
  c.nKind = kind;
  c.lpszExpression = expr;
  c.lpszCaption = caption;
  c.lpszHeader = header;
  c.nWidth = width;
  c.bShown = c.bAvailable;
  c.nTableId = 0;
  c.nColumnId = id;
  if (checkBox) {
    c.lpszControl = kCheckCell;
    c.nControlId = kCheckBoxControl;
    c.nAlign = 1;
  }
  for (auto& clr : c.clrColors) clr = kDefault;
  return c;
}

const CBroColInfo kColumns[] = {
    column(1, L"wsp_Id", L"Identyfikator", nullptr, bftText, 0, false),
    column(2, L"wsp_Nazwa", L"Nazwa", nullptr, bftText, 150, false),
    column(3, L"wsp_PodstOpodatkowania", L"Opodatkowany", nullptr, bftStatus, 30, true),
    column(4, L"wsp_ZwolnienieZPodatku", L"Zwolniony z podatku", nullptr, bftStatus, 30, true),
    column(5, L"wsp_PodstSklUbEmerRent", L"Wchodzi do podstawy ubezpieczenia emerytalnego i rentowego", L"EmRe",
           bftStatus, 30, true),
    column(6, L"wsp_PodstSklUbChorWyp", L"Wchodzi do podstawy ubezpieczenia chorobowego i wypadkowego", L"ChWy",
           bftStatus, 30, true),
    column(7, L"wsp_PodstSklUbZdr", L"Wchodzi do podstawy ubezpieczenia zdrowotnego", L"Z", bftStatus, 30, true),
    formatted(column(8, L"wsp_Naliczany", L"Naliczany", nullptr, bftBool, 30, false), szFormatBoolPlusMinus),
    formatted(column(9, L"wsp_PlatnyPracodawca", L"Płatny", nullptr, bftBool, 50, false), kPaidByFormat),
};

const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 18, 18, 15, L"Wzorce składników płacowych", kDefault,
                         kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"WzorceSkladPlac", L"sl_WzorzecSkladnikaPlacowego", L"wsp_Id", nullptr, nullptr, 0, 0, nullptr}};

ui::DialogTemplate Template() {
  ui::DialogTemplate t;
  t.caption = L"Wzorce składników płacowych";
  t.controls = {{ui::Kind::Static, 16740},
                {ui::Kind::Grid, IDC_WZORCE_GRID},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {ui::Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

CWzorceSklPlacLookupDlg::CWzorceSklPlacLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent)
    : CPtxLookupDlg(lookup, Template(), parent) {
  SetGridControl(IDC_WZORCE_GRID);
  GetContainer().SetTitle(L"Wzorce składników płacowych");
  SetColorWindowBkgnd(16740);
  SetFlxProfileSection(L"CWzorceSklPlacLookupDlg");
}

void CWzorceSklPlacLookupDlg::SetupGrid() {
  com::ComPtr<IUnknown> instance = GetLookup() ? GetLookup()->GetInstance() : nullptr;
  com::throw_if_failed(GetContainer().SetConfig(&kList, kColumns, static_cast<int>(std::size(kColumns)), kTables, 1,
                                                instance.get(), kConfigKey));
}

std::span<const CBroColInfo> CWzorceSklPlacLookupDlg::Columns() { return kColumns; }

HRESULT CoWzSklPlacLookup::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == iid_of<IWzSklPlacLookup>()) {
    *ppv = static_cast<IWzSklPlacLookup*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxLookup::QueryInterface(riid, ppv);
}

int CoWzSklPlacLookup::ShowDialog(ui::CWnd* parent) {
  CWzorceSklPlacLookupDlg dlg(this, parent);
  dlg.SetInstance(GetInstance());
  return static_cast<int>(dlg.DoModal());
}

void CoWzSklPlacLookup::FillResultRow(db::Recordset* row) {
  SetResultName(row->Fields()->Item(L"wsp_Nazwa")->Value().to_wstring());
}

HRESULT CreateWzSklPlacLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_aggregatable<CoWzSklPlacLookup>(outer, riid, ppv);
}

void CWzorceSklPlacLookupDlg::AddFlexConstraints() {
  CPtxLookupDlg::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  flex_.Add(IDC_WZORCE_GRID, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace vedor
