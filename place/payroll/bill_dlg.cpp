/*
 * Shows and edits the bill of a civil-law contract in a main window and three modal pages, all
 * working on one bill object through a shared CBillEditing. Leaving an amount field stores its
 * column and recalculates from that field's stage; the issue date and the flat rate start again
 * from stage 0. The windows show what the bill holds, so the main window reloads after such a
 * restart and after a page closes. CBillEditing remembers whether the last calculation failed, and
 * the main window refuses to save while it did.
 */
#include "place/payroll/bill_dlg.h"

#include <algorithm>
#include <initializer_list>

#include "base/object/connection.h"
#include "base/object/rights.h"
#include "host/itf/constants.h"
#include "host/itf/dictionaries.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/page_base.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dates.h"
#include "varimo/dlg_exchange.h"
#include "varimo/dlg_tips.h"
#include "varimo/fillers.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"
#include "varimo/stock.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;
using ui::Kind;
using namespace bill_ids;

namespace {

constexpr UINT kBackground = 16572;
// The income year's range (spin and save).
constexpr LONG kFirstYear = 1900, kLastYear = 2100;

// The window's columns: control, column, stage its input feeds (-1 shown only).
struct WindowColumn {
  UINT id;
  const wchar_t* label;
  const wchar_t* column;
  LONG stage;
};
// The stage decides two things: -1 makes the box read-only in window_template and leaves it
// without a kill-focus handler in the CRachunekDlg constructor. Only kAmount (stage 1) and
// kTransfer (stage 7) take input.
const WindowColumn kWindowAmounts[] = {
    {kAmount, L"&Kwota na umowie:", L"ru_Kwota", 1},
    {kExempt, L"Kwota &zwolniona z podatku (do 26 lat): ", L"ru_PrzychodObjetyZwolnieniemZPIT", -1},
    {16668, L"", L"ru_ZUSPrac", -1},
    {16675, L"", L"ru_ZUSFirma", -1},
    {16678, L"Razem składki ZUS:", L"ru_ZUSRazem", -1},
    {16669, L"Wynagrodzenie brutto (małe):", L"ru_KwotaBrutto", -1},
    {16655, L"", L"ru_ZaliczkaNaPodatek", -1},
    {16671, L"Wynagrodzenie netto:", L"ru_KwotaNetto", -1},
    {16585, L"", L"ru_UbezpZdrowotne2", -1},
    {16673, L"Pracownik otrzymuje:", L"ru_PracownikOtrzymuje", -1},
    {kTransfer, L"Kwota &przelewana na rachunek:", L"ru_Przelew", 7},
    {16681, L"Całkowite obciążenie:", L"ru_ObciazeniePracodawcy", -1},
};

ui::DialogTemplate window_template() {
  ui::DialogTemplate t;
  t.caption = L"Rachunek do umowy cywilnoprawnej";
  auto add = [&](Kind k, UINT id, std::wstring text = {}, DWORD style = 0) {
    t.controls.emplace_back(k, id, std::move(text), style);
  };
  add(Kind::Static, IDC_STATIC, L"Pracownik:");
  add(Kind::Static, kEmployee);
  add(Kind::Static, IDC_STATIC, L"Umowa:");
  add(Kind::Static, kContract);
  add(Kind::Static, IDC_STATIC, L"&Data wystawienia:");
  add(Kind::DateEdit, kIssueDate, {}, WS_TABSTOP);
  add(Kind::Static, IDC_STATIC, L"&Numer rachunku:");
  add(Kind::Edit, kNumber, {}, WS_TABSTOP);
  add(Kind::Button, kFlatRate, L"R&yczałt", BS_AUTOCHECKBOX | WS_TABSTOP);
  add(Kind::Hyperlink, kLinkEmployeeZus, L"Składki ZUS pracownika:");
  add(Kind::Hyperlink, kLinkEmployerZus, L"Składki ZUS pracodawcy:");
  add(Kind::Hyperlink, kLinkTax, L"Zaliczka na podatek:");
  add(Kind::Hyperlink, kLinkNet, L"Dodatki - potrącenia:");
  for (const WindowColumn& c : kWindowAmounts) {
    // A label goes directly before its box, since the & key of a static moves the focus to the
    // next control that can take it. Rows with an empty label get no static.
    if (*c.label) add(Kind::Static, IDC_STATIC, c.label);
    add(Kind::CurrencyEdit, c.id, {}, WS_TABSTOP | (c.stage < 0 ? ES_READONLY : 0));
  }
  add(Kind::Static, IDC_STATIC, L"K&ategoria:");
  add(Kind::ComboBox, kCategory, {}, CBS_DROPDOWNLIST | WS_TABSTOP);
  add(Kind::Button, kAddCategory, L"+", BS_PUSHBUTTON);
  add(Kind::Static, kYearLabel, L"P&rzychód należny za rok:");
  add(Kind::Edit, kYear, {}, WS_TABSTOP);
  // UDS_AUTOBUDDY pairs the spin with the control just before it, so it has to follow kYear
  // without anything in between.
  add(Kind::Spin, kYearSpin, {}, UDS_AUTOBUDDY | UDS_SETBUDDYINT);
  add(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
  add(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  add(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

// The template of a page: its column heads, each field with its label, the
// buttons.
ui::DialogTemplate page_template(const wchar_t* caption, std::span<const CRachunekPageDlg::Field> fields,
                                 std::initializer_list<const wchar_t*> heads) {
  ui::DialogTemplate t;
  t.caption = caption;
  for (const wchar_t* head : heads) t.controls.emplace_back(Kind::Static, IDC_STATIC, head);
  for (const auto& f : fields) {
    if (*f.label) t.controls.emplace_back(Kind::Static, IDC_STATIC, f.label);
    t.controls.emplace_back(Kind::CurrencyEdit, f.id, L"", WS_TABSTOP | (f.stage < 0 ? ES_READONLY : 0));
  }
  t.controls.emplace_back(Kind::Button, kPageClose, L"Zamknij", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

// An entry with an empty label is the second box of the row before it. All the boxes open to input
// feed stage 2, so a change to any one of them recalculates from the same point.
const CRachunekPageDlg::Field kContributionFields[] = {
    {16683, L"Podstawa wymiaru składki em-re:", L"ru_PodstUbEmerRent", -1},
    {16684, L"Podstawa wymiaru składki chor-wyp:", L"ru_Kwota", -1},
    {16686, L"&Emerytalny I:", L"ru_ZUSEmer1Prac", 2},
    {16687, L"", L"ru_ZUSEmer1Firma", 2},
    {16688, L"E&merytalny II:", L"ru_ZUSEmer2Prac", 2},
    {16689, L"&Rentowy:", L"ru_ZUSRentPrac", 2},
    {16690, L"", L"ru_ZUSRentFirma", 2},
    {16748, L"&Chorobowy:", L"ru_ZUSChorPrac", 2},
    {16749, L"&Wypadkowy:", L"ru_ZUSWypFirma", 2},
    {16752, L"&FP i FS:", L"ru_FP", 2},
    {16753, L"F&GŚP:", L"ru_FGSP", 2},
    {16693, L"R A Z E M :", L"ru_ZUSPrac", -1},
    {16694, L"", L"ru_ZUSFirma", -1}};

// 16758 and the cost labels are the page's own: see its load.
const CRachunekPageDlg::Field kTaxFields[] = {
    {16757, L"Podstawa wymiaru składki zdr:", L"ru_PodstUbZdr", -1},
    {16693, L"Brutto:", L"ru_KwotaBrutto", -1},
    {CRachunek_PodatekDlg::kCostPercent, L"", L"ru_KosztUzyskProcent", 3},
    {CRachunek_PodatekDlg::kCosts, L"", L"ru_KosztUzysk", -1},
    {16755, L"Podstawa opodatkowania:", L"ru_PodstawaOpodatkowania", -1},
    {16723, L"&Podatek (%):", L"ru_PodatekProcent", 4},
    {16655, L"Podatek:", L"ru_Podatek", -1},
    {16750, L"&Zdrowotne odliczane od podatku:", L"ru_UbezpZdrowotne", 5},
    {16670, L"Z&aliczka na podatek:", L"ru_ZaliczkaNaPodatek", 6},
    {16671, L"Netto:", L"ru_KwotaNetto", -1}};

// The health contribution here feeds stage 6, as the tax advance does on the tax page: a change to
// either recalculates from the same point.
const CRachunekPageDlg::Field kNetFields[] = {
    {16757, L"Podstawa wymiaru składki zdr:", L"ru_PodstUbZdr", -1},
    {16671, L"Netto:", L"ru_KwotaNetto", -1},
    {16751, L"&Zdrowotne nieodliczane od podatku:", L"ru_UbezpZdrowotne2", 6},
    {16673, L"Pracownik otrzymuje:", L"ru_PracownikOtrzymuje", -1}};

ui::DialogTemplate contributions_template() {
  return page_template(L"Składki", kContributionFields, {L"F u n d u s z", L"P r a c o w n i k", L"P r a c o d a w c a"});
}

ui::DialogTemplate tax_template() {
  ui::DialogTemplate t = page_template(L"Podatek", kTaxFields, {});
  using P = CRachunek_PodatekDlg;
  // With no heads, and a label on the first field, page_template puts that field's label and box
  // at 0 and 1, so position 2 is right below the first row. A head added to this page, or an empty
  // first label, would shift the place.
  t.controls.insert(t.controls.begin() + 2,
                    {{Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki zdr. z kwoty opodatkowanej:"},
                     {Kind::CurrencyEdit, P::kTaxableHealthBase, L"", ES_READONLY}});
  // Searches anew for each insertion, because inserting into the vector invalidates the iterators
  // taken before.
  auto at = [&](UINT id) {
    return std::find_if(t.controls.begin(), t.controls.end(), [id](const ui::DialogItem& c) { return c.id == id; });
  };
  // The two cost fields have empty labels in kTaxFields, so page_template made no static for them.
  // They get statics with ids of their own here, which lets OnLoadData disable them together with
  // their boxes.
  t.controls.insert(at(P::kCostPercent), {Kind::Static, P::kCostPercentLabel, L"&Koszty uzyskania (%):"});
  t.controls.insert(at(P::kCosts), {Kind::Static, P::kCostsLabel, L"Koszty uzyskania:"});
  return t;
}

ui::DialogTemplate net_template() { return page_template(L"Netto", kNetFields, {}); }

// Raises on a failed read, so callers use the value without checking an HRESULT.
Variant bill_field(CCoRachunekDoUmowyCP* bill, const wchar_t* column) {
  Variant v;
  com::throw_if_failed(bill->GetFieldVariant(column, &v));
  return v;
}

}  // namespace

// ---- shared editing

CBillEditing::CBillEditing(IUnknown* bill) : keep_(bill) {
  if (bill) {
    ComPtr<IRachunekDoUmowyCP> face;
    // The cast holds only while the class behind this interface is CCoRachunekDoUmowyCP. face
    // gives up its reference at the end of the block; keep_ stays for the bare pointer. A null
    // bill or one without the interface leaves bill_ unset, and then Editable says no.
    if (SUCCEEDED(bill->QueryInterface(iid_of<IRachunekDoUmowyCP>(), face.put_void())) && face)
      bill_ = static_cast<CCoRachunekDoUmowyCP*>(face.get());
  }
  // The function captures this, so it works only for this very object: a copy of it carried
  // elsewhere would still calculate through the first one. Without a bill it answers E_POINTER,
  // which counts as a failed calculation.
  calculate_ = [this](LONG stage) { return bill_ ? bill_->Calculate(stage) : E_POINTER; };
}

// The gate for every write made when a field is left: a bill that is neither new nor in edit can
// be looked through, but its columns stay as they are.
bool CBillEditing::Editable() const {
  if (!bill_) return false;
  const LONG state = bill_->GetObjectState();
  return state == PTX_STATE_NEW || state == PTX_STATE_EDIT;
}

// failed_ tells of the latest run alone, so a successful recalculation after a correction opens
// saving again. It shows no message of its own.
HRESULT CBillEditing::Calculate(LONG stage) {
  const HRESULT hr = calculate_(stage);
  failed_ = FAILED(hr);
  return hr;
}

// Adds the message to Calculate, for handlers that go on without looking at the result, such as
// those of the issue date and the flat rate.
HRESULT CBillEditing::Recalculate(LONG stage, ui::CWnd* owner) {
  const HRESULT hr = Calculate(stage);
  if (FAILED(hr) && bill_) TellCalculationFailure(*bill_, hr, owner, kBillCalcErrorCaption);
  return hr;
}

// Hands over this class's Calculate instead of the bill's, so a failure set off by leaving a field
// is also remembered for BeforeUpdate.
void CBillEditing::ExchangeCurrency(CPtxDialog& dlg, UINT id, const wchar_t* column, LONG stage) {
  if (!Editable()) return;
  ExchangeBillCurrencyField(bill_, &dlg, id, column, stage, FALSE, [this](LONG first) { return Calculate(first); });
}

// ---- pages

CRachunekPageDlg::CRachunekPageDlg(CBillEditing& editing, UINT templateId, std::span<const Field> fields,
                                   ui::CWnd* owner)
    : CPlaceUtDlg(editing.Bill(), templateId, owner), editing_(editing), templateId_(templateId), fields_(fields) {
  SetColorWindowBkgnd(kBackground);
  for (const Field& f : fields_) {
    if (f.stage < 0) continue;
    // The handler keeps a pointer into the array behind fields_, so that array must outlive the
    // page. The pages pass the constant tables above; a span over a temporary would not do.
    const Field* field = &f;
    MapControl(f.id, EN_KILLFOCUS,
               [this, field] { editing_.ExchangeCurrency(*this, field->id, field->column, field->stage); });
  }
}

void CRachunekPageDlg::OnLoadData(CPtxDataExchange& dx) {
  for (const Field& f : fields_) DLX_Text(dx, f.id, bill_field(editing_.Bill(), f.column));
}

CRachunek_SkladkiDlg::CRachunek_SkladkiDlg(CBillEditing& editing, ui::CWnd* owner)
    : CRachunekPageDlg(editing, RegisteredTemplate(kDialog, contributions_template), kContributionFields, owner) {}

CRachunek_PodatekDlg::CRachunek_PodatekDlg(CBillEditing& editing, ui::CWnd* owner)
    : CRachunekPageDlg(editing, RegisteredTemplate(kDialog, tax_template), kTaxFields, owner) {}

void CRachunek_PodatekDlg::OnLoadData(CPtxDataExchange& dx) {
  CRachunekPageDlg::OnLoadData(dx);
  const Variant base = bill_field(editing_.Bill(), L"ru_PodstUbZdr");
  const Variant exempt = bill_field(editing_.Bill(), L"ru_PodstUbZdrZeZwolnionych");
  // A NULL in either column is not VT_CY and raises as well, before the subtraction could use a
  // member of the VARIANT that is not set.
  if (base.vt != VT_CY || exempt.vt != VT_CY)
    com::throw_error(E_INVALIDARG, L"Podstawa składki zdrowotnej nie jest kwotą.");
  // Subtracted as whole ten-thousandths, so nothing is rounded: 1000.00 less 300.00 is 10000000 -
  // 3000000 = 7000000, which is 700.00.
  CY taxable{static_cast<const VARIANT&>(base).cyVal.int64 - static_cast<const VARIANT&>(exempt).cyVal.int64};
  DLX_Text(dx, kTaxableHealthBase, taxable);
  bool flat = false;
  editing_.Bill()->GetFieldBool(L"ru_Ryczalt", &flat);
  // Set either way at each load, so the cost controls follow the flat rate in force when the page
  // loads.
  for (UINT id : {kCostPercent, kCosts, kCostPercentLabel, kCostsLabel})
    if (ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(flat ? FALSE : TRUE);
}

CRachunek_NettoDlg::CRachunek_NettoDlg(CBillEditing& editing, ui::CWnd* owner)
    : CRachunekPageDlg(editing, RegisteredTemplate(kDialog, net_template), kNetFields, owner) {}

// ---- the window

CRachunekDlg::CRachunekDlg(IUnknown* bill, ui::CWnd* parent)
    : CPtxObjectDlg(bill, window_template(), parent), editing_(bill) {
  SetColorWindowBkgnd(kBackground);
  SetCtrlIdsForModified({{kNumber, EN_CHANGE}, {kCategory, CBN_SELCHANGE}});
  MapControl(kIssueDate, EN_KILLFOCUS, [this] { OnIssueDateLeft(); });
  MapControl(kNumber, EN_KILLFOCUS, [this] { OnNumberLeft(); });
  MapCommand(kFlatRate, [this] { OnFlatRateClicked(); });
  MapControl(kCategory, CBN_SELCHANGE, [this] { OnCategoryChosen(); });
  for (const WindowColumn& c : kWindowAmounts) {
    if (c.stage < 0) continue;
    MapControl(c.id, EN_KILLFOCUS, [this, c] { editing_.ExchangeCurrency(*this, c.id, c.column, c.stage); });
  }
  for (UINT link : {kLinkEmployeeZus, kLinkEmployerZus, kLinkTax, kLinkNet})
    MapControl(link, HLN_CLICKED, [this, link] { OpenPage(link); });
  // OpenPage runs its pages through this function alone, so another one put in its place changes
  // how all three are run.
  runPage_ = [](CRachunekPageDlg& page) { return page.DoModal(); };
}

void CRachunekDlg::SubclassControls() {
  CPtxObjectDlg::SubclassControls();
  // The button must be attached before OnInitDialog sends it BRO_ADDBTN_BIND.
  addCategory_.SubclassDlgItem(kAddCategory, this);
}

BOOL CRachunekDlg::OnInitDialog() {
  const BOOL ok = CPtxObjectDlg::OnInitDialog();
  CHookSupp::SetVisualStyle(this, kVisualStyleBase);
  CCoRachunekDoUmowyCP* bill = editing_.Bill();
  if (!bill) return ok;
  {
    BRO_ADDBTN_INFO info;
    info.hwndCombo = GetDlgItem(kCategory)->GetSafeHwnd();
    info.clsid = CLSID_HostCategories;
    info.creation = Variant(int32_t{0}).detach();
    // info carries a bare pointer to the host, so this reference has to last through the
    // SendMessage below. That call returns only when the button has handled the message.
    ComPtr<IPtxInstance> host = CRtInstance::GetInstance();
    info.provider = host.get();
    addCategory_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
    // detach gave the VARIANT to info, which does not clear it by itself.
    VariantClear(&info.creation);
  }
  // The employee and the contract.
  com::guard([&]() -> HRESULT {
    // These texts are for display: the result of the guarded block is not used, so a missing
    // connection or a failed query leaves them unfilled and the window still opens.
    ComPtr<db::Connection> c = bill->GetDataConnection();
    if (!c) return E_POINTER;
    const LONG contract = bill_field(bill, L"ru_IdUmowy").to_long();
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(
        c.get(), rs.get(),
        L"SELECT pr_Nazwisko+' '+pr_Imie AS Pracownik, ucp_Numer AS Numer, ucp_Kwota AS Kwota FROM pl_UmowaCP INNER "
        L"JOIN pr_Pracownik ON pl_UmowaCP.ucp_IdPracownika = pr_Pracownik.pr_Id WHERE ucp_Id=" +
            std::to_wstring(contract)));
    if (rs->EndOfFile()) return S_FALSE;
    SetDlgItemText(kEmployee, rs->Fields()->Item(L"Pracownik")->Value().to_wstring());
    const std::wstring number = rs->Fields()->Item(L"Numer")->Value().to_wstring();
    Variant amount = rs->Fields()->Item(L"Kwota")->Value(), cy;
    // An amount of another type is converted. NULL, or a value that will not convert, stays as it
    // was and leads to the branch that shows the contract number alone.
    if (amount.vt != VT_CY && amount.vt != VT_NULL && SUCCEEDED(VariantChangeType(&cy, &amount, 0, VT_CY))) amount = cy;
    if (amount.vt == VT_CY) {
      // Locale 1033: a decimal point.
      const int64_t v = static_cast<const VARIANT&>(amount).cyVal.int64;
      const int64_t units = v / CY_SCALE, rest = (v < 0 ? -v : v) % CY_SCALE;
      std::wstring text = std::to_wstring(units);
      if (rest) {
        std::wstring frac = std::to_wstring(rest);
        // Zeros in front keep the place value, zeros at the end are dropped: 12.05 is 120500, so
        // units is 12 and rest 500, padded to 0500 and trimmed to 05, which gives 12.05. A whole
        // amount has no rest and gets no point.
        frac.insert(0, 4 - frac.size(), L'0');
        while (!frac.empty() && frac.back() == L'0') frac.pop_back();
        text += L"." + frac;
      }
      SetDlgItemText(kContract, number + L" (na kwotę " + text + L" zł)");
    } else {
      SetDlgItemText(kContract, number);
    }
    return S_OK;
  });
  // The block's result is dropped, so an error description it may have left is taken off too.
  com::take_error_description();
  if (auto* spin = GetDlgItemAs<ui::CSpinButtonCtrl>(kYearSpin)) spin->SetRange32(kFirstYear, kLastYear);
  // A read-only window keeps them as its rule left them.
  if (!GetReadOnly())
    for (UINT id : {kYearLabel, kYear, kYearSpin}) GetDlgItem(id)->EnableWindow(TRUE);
  if (ui::CWnd* e = GetDlgItem(kExempt)) e->SetReadOnly(TRUE);
  return ok;
}

void CRachunekDlg::OnLoadData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCP* bill = editing_.Bill();
  if (!bill) return;
  // The list is filled before DLX_CBIdent below picks the bill's category, which needs the entries
  // to be there.
  if (ComPtr<db::Connection> c = bill->GetDataConnection())
    CB_FillKategoria(c.get(), dx, kCategory, 1, FALSE);
  DLX_Text(dx, kIssueDate, bill_field(bill, L"ru_DataWystawienia"));
  DLX_Text(dx, kNumber, bill_field(bill, L"ru_Numer"));
  for (const WindowColumn& c : kWindowAmounts) DLX_Text(dx, c.id, bill_field(bill, c.column));
  DLX_Check(dx, kFlatRate, bill_field(bill, L"ru_Ryczalt"));
  std::wstring refusal;
  ui::CWnd* flat = GetDlgItem(kFlatRate);
  // A negative answer closes the box and shows the refusal beside it. Loading runs again after
  // recalculations, so the other branch takes away an icon left by an earlier load.
  if (AskOperationRight(CRtInstance::GetInstance().get(), kRightFlatRate, &refusal) < 0) {
    flat->EnableWindow(FALSE);
    ::ShowInfoIcon(flat, L"Uwaga!", refusal);
  } else {
    ::HideInfoIcon(flat);
  }
  DLX_CBIdent(dx, kCategory, bill_field(bill, L"ru_IdKategorii"));
  if (auto* year = GetDlgItemAs<ui::CEdit>(kYear)) year->SetLimitText(4);
  DLX_Text(dx, kYear, bill_field(bill, L"ru_RokPrzychodu"));
}

// The contract amount is not stored here: ExchangeCurrency puts it into the bill when its box is
// left, along with the recalculation it needs. A DSX call that returns false leaves its column
// alone.
void CRachunekDlg::OnSaveData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCP* bill = editing_.Bill();
  if (!bill) return;
  DATE issued = 0;
  if (DSX_Text(dx, kIssueDate, issued)) bill->PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(issued));
  std::wstring number;
  if (DSX_Text(dx, kNumber, number)) bill->PutFieldString(L"ru_Numer", number.c_str());
  bool flat = false;
  if (DSX_Check(dx, kFlatRate, flat)) bill->PutFieldShort(L"ru_Ryczalt", flat ? 1 : 0);
  CY transfer{};
  // A negative transfer is stored as 0: an entry of -5.00 gives 0.00.
  if (DSX_Text(dx, kTransfer, transfer)) bill->PutFieldCurrency(L"ru_Przelew", transfer.int64 < 0 ? CY{0} : transfer);
  auto* categories = GetDlgItemAs<ui::CItemListWnd>(kCategory);
  const int sel = categories ? categories->GetCurSel() : -1;
  // No selection and an entry carrying PTX_NO_IDENT come to the same: the column is set to NULL.
  const LONG category = sel < 0 ? PTX_NO_IDENT : static_cast<LONG>(categories->GetItemData(sel));
  bill->PutFieldVariant(L"ru_IdKategorii", category == PTX_NO_IDENT ? Variant::null() : Variant(int32_t{category}));
  const std::wstring yearText = GetDlgItemText(kYear);
  // A box that is empty or holds only spaces is caught before DSX_Text, so it gets the message
  // that the year is required. The columns above are already in the bill by then; only the year is
  // left out.
  if (yearText.find_first_not_of(L' ') == std::wstring::npos) {
    dx.AddError(kYear, kYearRequired);
    return;
  }
  LONG year = 0;
  if (!DSX_Text(dx, kYear, year) || !DV_MinMaxLong(dx, kYear, kFirstYear, kLastYear)) return;
  bill->PutFieldLong(L"ru_RokPrzychodu", year);
}

BOOL CRachunekDlg::BeforeUpdate() {
  // The flag follows the latest calculation, so the way out is a correction that recalculates
  // without failure.
  if (editing_.LastFailed()) {
    ui::ShowMessageBox(this, L"Rachunek nie został przeliczony. Popraw dane i przelicz go ponownie.", kBillCalcCaption,
                       MB_OK | MB_ICONERROR);
    return FALSE;
  }
  return CPtxObjectDlg::BeforeUpdate();
}

BOOL CRachunekDlg::OnSetCtrlsReadOnly(ui::CWnd* ctrl, BOOL readOnly) {
  // The links are answered here without the base's handling, since they only open pages. With a
  // bill that is not open for editing, ExchangeCurrency stores nothing from those pages.
  if (ctrl) switch (ctrl->GetDlgCtrlID()) {
      case kLinkEmployeeZus:
      case kLinkEmployerZus:
      case kLinkTax:
      case kLinkNet: return FALSE;
      default: break;
    }
  return CPtxObjectDlg::OnSetCtrlsReadOnly(ctrl, readOnly);
}

void CRachunekDlg::OnIssueDateLeft() {
  CCoRachunekDoUmowyCP* bill = editing_.Bill();
  auto* box = GetDlgItemAs<ui::CDateEdit>(kIssueDate);
  if (!bill || !box || !editing_.Editable()) return;
  DATE date = 0;
  // The year is looked at only for a box that is filled and gives a date. Years up to 1899 count
  // as mistakes, so 15 March 1024 is refused.
  const bool valid = !box->IsNull() && box->GetDate(date) && CBroOleDateTime(date).GetYear() > 1899;
  if (!valid) {
    // The same day in 1900; an unreadable entry leaves no date.
    const CBroOleDateTime typed = box->IsNull() ? CBroOleDateTime() : CBroOleDateTime(date);
    if (typed.IsValid()) {
      int day = typed.GetDay();
      // 1900 was no leap year: 29 February 1896 becomes 28 February 1900, because the 29th would
      // not be a date.
      if (typed.GetMonth() == 2 && day == 29) day = 28;
      box->SetDate(CBroOleDateTime(1900, typed.GetMonth(), day).m_dt);
    } else {
      box->SetNull();
    }
    // The corrected date stays in the box alone: the bill keeps its former one and nothing is
    // recalculated.
    ShowBaloonWithInfo(box, kBadDateTitle, kBadDateText, IDI_HAND);
    return;
  }
  const Variant stored = bill_field(bill, L"ru_DataWystawienia");
  // Passing through the box without a change must not set off a recalculation from stage 0.
  if (stored.vt == VT_DATE && static_cast<const VARIANT&>(stored).date == date) return;
  com::throw_if_failed(bill->PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(date)));
  // Calculate receives only a stage and works on the bill's own columns, so the date has to be
  // stored first. LoadData follows even after a failure, to show what the bill now holds.
  editing_.Recalculate(0, this);
  LoadData();
}

// The number is stored without a recalculation, and text equal to the stored one is not written
// again.
void CRachunekDlg::OnNumberLeft() {
  CCoRachunekDoUmowyCP* bill = editing_.Bill();
  if (!bill || !editing_.Editable()) return;
  const std::wstring text = GetDlgItemText(kNumber);
  const Variant stored = bill_field(bill, L"ru_Numer");
  if (stored.vt == VT_BSTR && stored.to_wstring() == text) return;
  com::throw_if_failed(bill->PutFieldString(L"ru_Numer", text.c_str()));
}

void CRachunekDlg::OnFlatRateClicked() {
  CCoRachunekDoUmowyCP* bill = editing_.Bill();
  if (!bill || !editing_.Editable()) return;
  const bool on = IsDlgButtonChecked(kFlatRate) == BST_CHECKED;
  // Stored before the recalculation for the same reason as the issue date.
  com::throw_if_failed(bill->PutFieldShort(L"ru_Ryczalt", on ? 1 : 0));
  editing_.Recalculate(0, this);
  LoadData();
}

void CRachunekDlg::OnCategoryChosen() {
  CCoRachunekDoUmowyCP* bill = editing_.Bill();
  auto* categories = GetDlgItemAs<ui::CItemListWnd>(kCategory);
  if (!bill || !categories || !editing_.Editable()) return;
  const int sel = categories->GetCurSel();
  // Without a selection the column keeps its value here, while OnSaveData sets it to NULL.
  if (sel < 0) return;
  const LONG id = static_cast<LONG>(categories->GetItemData(sel));
  bill->PutFieldVariant(L"ru_IdKategorii", id == PTX_NO_IDENT ? Variant::null() : Variant(int32_t{id}));
}

// Both contribution links open the same page. An id that is none of the links returns IDCANCEL at
// once, without a reload.
INT_PTR CRachunekDlg::OpenPage(UINT link) {
  INT_PTR result = IDCANCEL;
  switch (link) {
    case kLinkEmployeeZus:
    case kLinkEmployerZus: {
      CRachunek_SkladkiDlg page(editing_, this);
      result = runPage_(page);
      break;
    }
    case kLinkTax: {
      CRachunek_PodatekDlg page(editing_, this);
      result = runPage_(page);
      break;
    }
    case kLinkNet: {
      CRachunek_NettoDlg page(editing_, this);
      result = runPage_(page);
      break;
    }
    default: return IDCANCEL;
  }
  // Runs whatever the page returned: its fields go into the bill as they are left, so closing it
  // with Cancel does not take them back.
  LoadData();
  return result;
}

INT_PTR RunRachunekDlg(IUnknown* bill, ui::CWnd* parent) {
  CRachunekDlg dlg(bill, parent);
  return dlg.DoModal();
}

// Stands here with the window it opens. A null parent is passed on as no owner window.
LONG CCoRachunekDoUmowyCP::ShowDialog(HWND parent) {
  return static_cast<LONG>(RunRachunekDlg(GetUnknown(), parent ? ui::CWnd::FromHandle(parent) : nullptr));
}

}  // namespace vedor::payroll
