/*
 * Carries a payroll list from its first defaults through validation, numbering and approval to its
 * deletion together with its payouts. The list's data stays in the object's data set and is
 * reached by column name; the members hold only switches and what the numbering needs. Validate
 * hands a new list to NumberFromTemplate, which passes this object to the numbering component, and
 * GetNumberingValue answers that component's questions. Approval and its cancellation work on a
 * second object loaded by id, so the fields of the object they are called on stay as they are.
 */
#include "payroll/lists/lista.h"

#include "payroll/lists/fields.h"

#include "base/object/answers.h"
#include "base/object/connection.h"
#include "base/object/importstate.h"
#include "base/object/rights.h"
#include "host/itf/accounting.h"
#include "payroll/components/probes.h"
#include "payroll/payout/faces.h"
#include "payroll/print/listprint.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/messages.h"

namespace payroll::lists {

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

// The only data set, so the index 0 in the calls below means this row of plb_ListaPlac.
const PTX_TABLE_DESCRIPTOR kListSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"LP", L"plb_ListaPlac", L"lp_Id", nullptr, L"*", nullptr, 0, 0},
};

constexpr wchar_t kMissing[] = L"Brak.";

// The wizard's modes of the creation letters.
constexpr LONG kWizardFromContracts = 0;
constexpr LONG kWizardFreeList = 2;
constexpr LONG kWizardCollective = 9;
constexpr LONG kCollectiveGenerationRight = 28;

// A null, empty or text value fails this test. Such a template id gets no numbering in Validate,
// and such a category is stored as given.
bool is_integer(const VARIANT& v) { return v.vt == VT_I4 || v.vt == VT_I2; }

// An own refusal with the message table's text.
HRESULT refusal(HRESULT code, REFIID iid = IID_IPtxItem) {
  // The result is handed straight back, so a caller can write "return refusal(...)".
  return com::set_error_info(code, varimo::message_text(code), iid);
}

}  // namespace

CCoListaPlacPQV::CCoListaPlacPQV() {
  // The count has to match the length of kListSets.
  SetTableDescriptors(kListSets, 1);
  SetObjectType(kListaPlacLockType);
  SetOperationRightIds(4122, 4123, 4124, 1, 4125);
}

HRESULT CCoListaPlacPQV::GetClassId(CLSID* clsid) { return pavento::class_id(clsid, CLSID_CoListaPlacPQV); }

HRESULT CCoListaPlacPQV::QueryExtraInterface(REFIID riid, void** ppv) {
  // Only E_NOINTERFACE passes the question on to the base class; any other answer, a failure
  // included, is final.
  const HRESULT hr = pavento::answer<IListaPlacPQV, IDaneNumeracjiPQV, IListaPlacDane, IDokImportowalny, IListaPlacKwota,
                                     IWartoscSkladnikaPlacowego, ILP_DaneKastela, IExListaPlacPQV_Kwoty>(this, riid, ppv);
  return hr != E_NOINTERFACE ? hr : CComPtxObject::QueryExtraInterface(riid, ppv);
}

std::wstring CCoListaPlacPQV::GetObjectText() const {
  // The field reader is not const, hence the cast; nothing is changed here. A number that is null
  // or cannot be read gives an empty text.
  auto* self = const_cast<CCoListaPlacPQV*>(this);
  Variant v;
  if (FAILED(self->GetFieldVariant(L"lp_Numer", &v)) || v.is_empty_or_null()) return {};
  return v.to_wstring();
}

// ---- New ----

HRESULT CCoListaPlacPQV::InitNew(const VARIANT& creation) {
  // A text never fills the fields. A null BSTR counts as an empty text, and a letter not listed
  // below runs no wizard but still ends in S_FALSE.
  if (creation.vt == VT_BSTR) {
    const std::wstring letter = creation.bstrVal ? creation.bstrVal : L"";
    IUnknown* host = GetProviderUnknown().get();
    // The wizard's own result is not looked at.
    if (letter == L"U") {
      payroll::print::RunPayoutGenerationWizard(host, kWizardFromContracts);
    } else if (letter == L"D") {
      payroll::print::RunPayoutGenerationWizard(host, kWizardFreeList);
    } else if (letter == L"W") {
      // The right is checked before the wizard starts, and a negative answer is a refusal.
      if (QueryOperationAllowed(host, kCollectiveGenerationRight) < 0)
        return com::set_error_info(LP_E_NOGENERATIONRIGHT, varimo::message_text(LP_E_NOGENERATIONRIGHT));
      payroll::print::RunPayoutGenerationWizard(host, kWizardCollective);
    }
    return S_FALSE;
  }
  const DATE today = GetDateOnly(GDO_DATE, com::local_now());
  // Cleared so that the first validation of this new list may number it, even if the object
  // numbered another one before.
  numbered_ = false;
  HRESULT hr = S_OK;
  // Keeps the first failure only. The argument is evaluated before the call, so later writes still
  // run: if the title fails and the number succeeds, both were tried and hr is the title's code.
  auto step = [&](HRESULT r) {
    if (SUCCEEDED(hr) && FAILED(r)) hr = r;
  };
  step(PutFieldVariant(L"lp_IdDefinicjiLP", creation));
  step(put_Automatyczna(-1));
  // These two texts also carry a new list past the "Brak." checks, which Validate makes before the
  // numbering replaces them. With empty fields the numbering would never be reached.
  step(PutFieldString(L"lp_Tytul", L"Tytul LP"));
  step(PutFieldString(L"lp_Numer", L"Numer LP"));
  // The month is its last day, as the Miesiac put stores it.
  step(PutDate(L"lp_Miesiac", GetDateOnly(GDO_MONTH_LAST, today)));
  for (const wchar_t* column : {L"lp_DataWyplaty", L"lp_DataSkladek", L"lp_DataZaliczek"})
    step(PutDate(column, today));
  // Status 0 matches none of the tests in CanEdit and read_statuses, so a new list counts as not
  // handed over.
  for (const wchar_t* column : {L"lp_StatusKsiegowyLP", L"lp_StatusKsiegowySkladki", L"lp_StatusKsiegowyZaliczki"})
    step(PutFieldLong(column, 0));
  step(PutFieldShort(L"lp_Zatwierdzona", 0));
  step(PutFieldVariant(L"lp_ZmianaDatyWyplatyData", Variant::null()));
  step(PutFieldVariant(L"lp_ZmianaDatyWyplatyKto", Variant::null()));
  step(PutFieldBool(L"lp_CzyPrzychodZaInnyRok", FALSE));
  step(PutFieldVariant(L"lp_RokPrzychodu", Variant::null()));
  return hr;
}

// ---- Validation ----

void CCoListaPlacPQV::RequireNameAndNumber() {
  RequireField(L"lp_Tytul", 0, kCtlName, L"Proszę podać nazwę listy płac.", 0, LP_E_NONAME);
  // Uniqueness is asked only of a number that is present, so an empty one yields a single error
  // and not two.
  if (RequireField(L"lp_Numer", 0, kCtlNumber, L"Proszę podać numer listy płac.", 0, LP_E_NONUMBER) == S_OK)
    RequireUnique(L"lp_Numer", 0, kCtlNumber, L"Proszę podać unikalny numer listy płac.", 0, LP_E_NUMBERNOTUNIQUE);
}

// Fails in two ways. A template or component that cannot be used comes back as the HRESULT, while
// a name or number that could not be assigned becomes an entry of the error list and the answer is
// still S_OK. The caller must therefore look at Errors() as well.
HRESULT CCoListaPlacPQV::NumberFromTemplate(const VARIANT& templateId) {
  ComPtr<IPtxItem> item;
  HRESULT hr = CoCreateInstance(CLSID_CoSzablonLP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void());
  if (FAILED(hr)) return hr;
  IUnknown* provider = GetProviderUnknown().get();
  if (FAILED(hr = item->Load(provider, templateId))) return hr;
  auto templ = item.query<ISzablonLP>();
  if (!templ) return E_NOINTERFACE;
  LONG numberFormat = 0, nameFormat = 0;
  Bstr text;
  if (FAILED(hr = templ->get_SzablonNumeruListyPlac(&numberFormat))) return hr;
  if (FAILED(hr = templ->get_SzablonNazwyListyPlac(&nameFormat))) return hr;
  if (FAILED(hr = templ->get_Tekst(text.put()))) return hr;
  // Stored before any AssignNumber call, because the component is given this object and may ask
  // GetNumberingValue for the text as kind 7.
  template_text_ = text.str();
  has_template_text_ = true;

  ComPtr<IUnknown> unk;
  if (FAILED(hr = CoCreateInstance(CLSID_PtxNumbering, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()))) return hr;
  if (FAILED(hr = OleRun(unk.get()))) return hr;
  auto numbering = unk.query<IPtxNumbering>();
  if (!numbering) return E_POINTER;
  // The class has several COM interfaces as bases, so the way to IUnknown has to be named; a plain
  // conversion would be ambiguous.
  IUnknown* self = static_cast<IListaPlacPQV*>(this);
  if (Errors().Count() == 0 && name_automatically_ == 1) {
    // The same component serves name and number, so the setting is made anew before each
    // assignment: 0 for the name, -1 for the number.
    hr = numbering->SetTakesNumber(0);
    if (SUCCEEDED(hr)) hr = numbering->AssignNumber(provider, self, Bstr(L"lp_Tytul").get(), nameFormat, 70, 0);
    if (FAILED(hr)) AddError(0, kCtlName, L"Nie udało się automatycznie nadać nazwy.", hr);
  }
  // A name that failed has left an entry in the error list, so in that case no number is taken.
  if (Errors().Count() == 0 && number_automatically_ == 1) {
    hr = numbering->SetTakesNumber(-1);
    if (SUCCEEDED(hr)) hr = numbering->AssignNumber(provider, self, Bstr(L"lp_Numer").get(), numberFormat, 70, 0);
    if (FAILED(hr)) AddError(0, kCtlNumber, L"Nie udało się automatycznie nadać numeru.", hr);
  }
  return S_OK;
}

HRESULT CCoListaPlacPQV::Validate() {
  RequireField(L"lp_Tytul", 0, kCtlName, kMissing);
  RequireField(L"lp_Numer", 0, kCtlNumber, kMissing);
  // A missing month is shown at the pay-date control, the same one that a missing pay date uses.
  RequireField(L"lp_Miesiac", 0, kCtlPayDate, kMissing);
  RequireField(L"lp_DataWyplaty", 0, kCtlPayDate, kMissing);
  RequireField(L"lp_DataSkladek", 0, kCtlContributionsDate, kMissing);
  RequireField(L"lp_DataZaliczek", 0, kCtlAdvancesDate, kMissing);
  Variant templateId;
  HRESULT hr = GetFieldVariant(L"lp_IdDefinicjiLP", &templateId);
  if (FAILED(hr)) return hr;

  // The income year, when given, is not after the year of the month; a
  // list without a month has its "Brak." already.
  Variant year, month;
  if (FAILED(hr = GetFieldVariant(L"lp_RokPrzychodu", &year))) return hr;
  if (FAILED(hr = GetFieldVariant(L"lp_Miesiac", &month))) return hr;
  if (!year.is_empty_or_null() && !month.is_empty_or_null()) {
    Variant y, m;
    // The conversions go into copies, so the stored values keep their types.
    if (FAILED(year.change_type(VT_I4, &y)) || FAILED(month.change_type(VT_DATE, &m))) return E_INVALIDARG;
    com::DateParts p{};
    if (!com::parts_from_date(m.date, &p)) return E_INVALIDARG;
    // With a month of 31 January 2024, the income years 2023 and 2024 pass, while 2025 is refused
    // because 2024 < 2025.
    if (p.year < y.lVal) {
      AddError(0, kCtlIncomeYear, varimo::message_text(LP_E_INCOMEYEAR), LP_E_INCOMEYEAR);
      // Returned directly, so this code wins over the result of any "Brak." entries already in the
      // list.
      return LP_E_INCOMEYEAR;
    }
  }
  // Stops here so that a list with missing fields does not use up a number.
  if (Errors().Count() > 0) return Errors().Result();

  // An edited list, one without an integer template id and one already numbered all take the other
  // branch, which checks the name and number as they stand.
  if (GetState() == PTX_STATE_NEW && is_integer(templateId) && !numbered_) {
    if (FAILED(hr = NumberFromTemplate(templateId))) return hr;
    // Set before the uniqueness check, so a number found to be taken is kept and checked again
    // next time, not replaced by a fresh one. With both switches off it stays false, and the next
    // validation reads the template again.
    numbered_ = Errors().Count() == 0 && (name_automatically_ == 1 || number_automatically_ == 1);
    // The numbered name and number are checked as a typed one is.
    if (Errors().Count() == 0) RequireNameAndNumber();
  } else {
    RequireNameAndNumber();
  }
  return Errors().Result();
}

// ---- Edit and delete guards ----

HRESULT CCoListaPlacPQV::CanEdit() {
  bool approved = false;
  HRESULT hr = GetFieldBool(L"lp_Zatwierdzona", &approved);
  if (FAILED(hr)) return hr;
  bool handed = false, posted = false, sent = false;
  // The three parts are gathered independently, so one list may be handed over, posted and sent at
  // once.
  for (const wchar_t* column : {L"lp_StatusKsiegowyLP", L"lp_StatusKsiegowySkladki", L"lp_StatusKsiegowyZaliczki"}) {
    LONG status = 0;
    if (FAILED(hr = GetFieldLong(column, &status))) return hr;
    handed = handed || status == 1 || status == 2;
    posted = posted || status == 3;
    sent = sent || status == 4;
  }
  // The first match wins: an approved list whose wages are also posted shows the approval text.
  const wchar_t* message = approved  ? L"Uwaga! Lista płac została zatwierdzona."
                           : handed  ? L"Uwaga! Lista płac została przekazana do księgowości."
                           : posted  ? L"Uwaga! Lista płac została zaksięgowana. Nie można jej edytować."
                           : sent    ? L"Uwaga! Lista płac została wysłana do księgowości."
                                     : nullptr;
  if (!message) return S_OK;
  m_strNoticeText = message;
  m_strNoticeCaption = L"Ostrzeżenie";
  m_nNoticeStyle = 48;
  // A list that is only sent keeps its notice but answers S_OK, so it can still be edited.
  return approved || handed || posted ? S_FALSE : S_OK;
}

// The statuses of the three accounting parts: any posted (3), any handed
// over (1, 2 or 4).
struct PartStatuses {
  bool posted = false, handed = false;
};
HRESULT read_statuses(db::Recordset& rs, PartStatuses* out) {
  // Recordset calls report failure by throwing; the guard turns that into an HRESULT.
  return com::guard([&] {
    for (const wchar_t* column : {L"lp_StatusKsiegowyLP", L"lp_StatusKsiegowySkladki", L"lp_StatusKsiegowyZaliczki"}) {
      const Variant v = rs.Fields()->Item(column)->Value();
      // A null status reads as 0, not handed over.
      const LONG status = v.is_empty_or_null() ? 0 : v.to_long();
      out->posted = out->posted || status == 3;
      // Status 4 counts as handed over here, whereas CanEdit keeps it apart because it does not
      // block editing.
      out->handed = out->handed || status == 1 || status == 2 || status == 4;
    }
    return S_OK;
  });
}

HRESULT CCoListaPlacPQV::CanDelete() {
  LONG payouts = 0;
  HRESULT hr = payroll::CountPayoutsOfList(GetDataConnection().get(), GetObjectIdLong(), &payouts);
  if (FAILED(hr)) return hr;
  // This refusal is a bare E_FAIL; no message is set here, unlike the ones below.
  if (payouts > 0 && !with_payouts_) return E_FAIL;
  // Approval is tested whenever the switch is on, even for a list without payouts.
  if (with_payouts_) {
    bool approved = false;
    if (FAILED(hr = GetFieldBool(L"lp_Zatwierdzona", &approved))) return hr;
    if (approved) return refusal(LP_E_APPROVEDDELETE);
  }
  PartStatuses st;
  ComPtr<db::Recordset> rs;
  if (FAILED(hr = TryGetRecordset(0, rs)) || FAILED(hr = read_statuses(*rs, &st))) return hr;
  // Posted is tested before handed over: if one part is posted and another handed over, the
  // deletion is refused without asking for the right.
  if (st.posted) return refusal(LP_E_POSTEDDELETE);
  if (st.handed) return AskOperationRight(GetProviderUnknown().get(), kHandedOverRight);
  return S_OK;
}

HRESULT CCoListaPlacPQV::OnDataDeleted() {
  return com::guard([&]() -> HRESULT {
    auto c = GetDataConnection();
    if (!c) com::throw_error(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
    auto rs = db::Recordset::Create();
    // A client-side static cursor holds its own copy of the ids, so deleting payouts during the
    // loop does not disturb it.
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT wyp_Id FROM plb_Wyplata WHERE wyp_IdListyPlac=" + std::to_wstring(GetObjectIdLong()) +
                 L" ORDER BY wyp_Id DESC",
             c.get(), db::adOpenStatic, db::adLockReadOnly);
    IUnknown* provider = GetProviderUnknown().get();
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const Variant id(int32_t{rs->Fields()->Item(LONG{0})->Value().to_long()});
      ComPtr<IPtxItem> payout;
      // Each payout goes through its own object and not through one SQL statement, so its own
      // deletion rules apply. The first failure ends the loop and is returned.
      HRESULT hr = CoCreateInstance(::payout::CLSID_CoWyplataPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, payout.put_void());
      if (FAILED(hr)) return hr;
      // Its deletion is part of the list's.
      payout->SetOwnTransaction(0);
      payout->SetLoadOption(0);
      if (FAILED(hr = payout->Load(provider, id))) return hr;
      hr = payout->Delete(provider, id);
      // Only a locked payout gets the list's own message; other failures pass through unchanged.
      if (hr == varimo::BRO_E_LOCKED)
        return refusal(LP_E_PAYOUTLOCKED);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

HRESULT CCoListaPlacPQV::OnAfterDelete() {
  HRESULT hr = DataCallbackNoOp();
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    // All three parts are reported in one call under the list's id, whatever their statuses were.
    static constexpr LONG kinds[] = {kDocPayrollWages, kDocPayrollContributions, kDocPayrollAdvances};
    return NotifyAccountingDeleted(GetDataConnection().get(), GetObjectIdLong(), kinds);
  });
}

// ---- IListaPlacPQV ----

namespace {

// The list of that id loaded into a second object, with its data set 0.
struct OtherList {
  ComPtr<IPtxItem> item;
  ComPtr<db::Recordset> row;
};
HRESULT load_other(IUnknown* host, LONG id, OtherList* out) {
  HRESULT hr = CoCreateInstance(CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, out->item.put_void());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = out->item->Load(host, Variant(int32_t{id})))) return hr;
  ComPtr<IUnknown> unk;
  // The data set comes as a plain IUnknown and is asked for its recordset face; without one the
  // load counts as failed.
  if (FAILED(hr = out->item.query<IPtxData>()->GetRecordset(0, unk.put()))) return hr;
  out->row = unk.query<db::Recordset>();
  return out->row ? S_OK : E_NOINTERFACE;
}

bool approved_in(db::Recordset& row) {
  const Variant v = row.Fields()->Item(L"lp_Zatwierdzona")->Value();
  // The flag may arrive as a boolean or as a number, so both are read: TRUE, -1 and 1 mean
  // approved; 0, null and empty do not.
  return v.vt == VT_BOOL ? v.boolVal != VARIANT_FALSE : !v.is_empty_or_null() && v.to_long() != 0;
}

// Edits the second object to the approval given, validates, saves and ends
// the edit; a failure leaves the stored list as it was.
HRESULT set_approval(OtherList& l, bool approved) {
  // Follow-up updates are off only while Edit runs and on again before the flag is written.
  l.item->SetFollowUpUpdates(0);
  HRESULT hr = l.item->Edit();
  if (FAILED(hr)) return hr;
  l.item->SetFollowUpUpdates(1);
  hr = com::guard([&] {
    l.row->Fields()->Item(L"lp_Zatwierdzona")->Value(Variant(int16_t{approved ? VARIANT_TRUE : VARIANT_FALSE}));
    return S_OK;
  });
  if (SUCCEEDED(hr)) hr = l.item->Validate();
  if (SUCCEEDED(hr)) hr = l.item->Save();
  // The cause of the failure is returned, not the result of CancelEdit.
  if (FAILED(hr)) {
    l.item->CancelEdit();
    return hr;
  }
  // After a successful save this call only ends the edit, and its result becomes the answer.
  return l.item->CancelEdit();
}

}  // namespace

HRESULT CCoListaPlacPQV::Zatwierdz(IUnknown* pDF, LONG lId) {
  return com::guard([&]() -> HRESULT {
    // The right and the payouts are checked first, so a refusal there costs no loading of the
    // list.
    HRESULT hr = AskOperationRight(pDF, kApproveRight);
    if (FAILED(hr)) return hr;
    auto c = pavento::RequireFactoryConnection(pDF);
    bool withStatus = false;
    if (FAILED(hr = payroll::ListHasPayoutsWithStatus(c.get(), lId, &withStatus))) return hr;
    // Passes this interface's id, as the default in refusal names IPtxItem.
    if (withStatus) return refusal(LP_E_PAYOUTSWITHSTATUS, iid_of<IListaPlacPQV>());
    OtherList l;
    if (FAILED(hr = load_other(pDF, lId, &l))) return hr;
    if (approved_in(*l.row)) return refusal(LP_E_APPROVED, iid_of<IListaPlacPQV>());
    return set_approval(l, true);
  });
}

HRESULT CCoListaPlacPQV::AnulujZatwierdzenie(IUnknown* pDF, LONG lId) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = AskOperationRight(pDF, kApproveRight);
    if (FAILED(hr)) return hr;
    OtherList l;
    if (FAILED(hr = load_other(pDF, lId, &l))) return hr;
    PartStatuses st;
    if (FAILED(hr = read_statuses(*l.row, &st))) return hr;
    // The order decides the message: a list that is posted and also not approved is refused as
    // posted.
    if (st.posted) return refusal(LP_E_POSTEDCANCEL, iid_of<IListaPlacPQV>());
    if (!approved_in(*l.row)) return refusal(LP_E_NOTAPPROVED, iid_of<IListaPlacPQV>());
    // The second right is asked last, only for a list that would otherwise be cancelled.
    if (st.handed && FAILED(hr = AskOperationRight(pDF, kHandedOverRight))) return hr;
    return set_approval(l, false);
  });
}

HRESULT CCoListaPlacPQV::DrukujDoPliku(VARIANT vId, BSTR bstrPlik, ListaPlacWydrParams params) {
  const Variant id(vId);
  com::ComPtr<IUnknown> host = GetProviderUnknown();
  // An object without a provider prints through the instance.
  if (!host) host = GetInstanceUnknown();
  return payroll::print::PrintPayrollListToFile(host.get(), params, id, bstrPlik);
}

HRESULT CCoListaPlacPQV::put_UsuwajZWyplatami(VARIANT_BOOL value) {
  // A switch of this object only, not a column. It has to be set before the deletion, because
  // CanDelete reads it.
  with_payouts_ = value != VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoListaPlacPQV::CzyDataWyplatyWDozwolonymOkresie(DATE* first, DATE* last) {
  // A date that is null in the row goes into the check as 0, as GetDate delivers it.
  DATE month = 0, pay = 0;
  HRESULT hr = GetDate(L"lp_Miesiac", &month);
  if (SUCCEEDED(hr)) hr = GetDate(L"lp_DataWyplaty", &pay);
  if (FAILED(hr)) return hr;
  return payroll::CheckPayDateInAllowedPeriod(month, pay, first, last);
}

// ---- IListaPlacDane ----

HRESULT CCoListaPlacPQV::GetDate(const wchar_t* column, DATE* value) {
  // A null date is delivered as 0, which as an OLE date is 30 December 1899, so the caller cannot
  // tell the two apart.
  if (!value) return E_INVALIDARG;
  Variant v;
  HRESULT hr = GetFieldVariant(column, &v);
  if (FAILED(hr)) return hr;
  return com::guard([&] {
    *value = v.is_empty_or_null() ? 0 : v.to_date();
    return S_OK;
  });
}

HRESULT CCoListaPlacPQV::PutDate(const wchar_t* column, DATE value) {
  return PutFieldVariant(column, Variant::from_date(value));
}

HRESULT CCoListaPlacPQV::get_Miesiac(DATE* value) { return GetDate(L"lp_Miesiac", value); }
HRESULT CCoListaPlacPQV::put_Miesiac(DATE value) {
  // Any day of the month may be given: 10 February 2024 is stored as 29 February 2024.
  return PutDate(L"lp_Miesiac", GetDateOnly(GDO_MONTH_LAST, value));
}
HRESULT CCoListaPlacPQV::get_DataWyplaty(DATE* value) { return GetDate(L"lp_DataWyplaty", value); }
HRESULT CCoListaPlacPQV::put_DataWyplaty(DATE value) { return PutDate(L"lp_DataWyplaty", value); }
HRESULT CCoListaPlacPQV::get_DataZaliczek(DATE* value) { return GetDate(L"lp_DataZaliczek", value); }
HRESULT CCoListaPlacPQV::put_DataZaliczek(DATE value) { return PutDate(L"lp_DataZaliczek", value); }
HRESULT CCoListaPlacPQV::get_DataSkladek(DATE* value) { return GetDate(L"lp_DataSkladek", value); }
HRESULT CCoListaPlacPQV::put_DataSkladek(DATE value) { return PutDate(L"lp_DataSkladek", value); }
HRESULT CCoListaPlacPQV::get_Tytul(BSTR* value) { return GetTextOrEmpty(*this, L"lp_Tytul", value); }
HRESULT CCoListaPlacPQV::put_Tytul(BSTR value) { return PutFieldString(L"lp_Tytul", value); }
// Not supported, and the caller's pointer is left untouched.
HRESULT CCoListaPlacPQV::get_TytulWgSzablonu(BSTR*) { return E_NOTIMPL; }
HRESULT CCoListaPlacPQV::get_Numer(BSTR* value) { return GetTextOrEmpty(*this, L"lp_Numer", value); }
HRESULT CCoListaPlacPQV::put_Numer(BSTR value) { return PutFieldString(L"lp_Numer", value); }
HRESULT CCoListaPlacPQV::get_NumerWgSzablonu(BSTR*) { return E_NOTIMPL; }

HRESULT CCoListaPlacPQV::get_IdDefinicjiLP(VARIANT* value) { return GetStored(*this, L"lp_IdDefinicjiLP", value); }
HRESULT CCoListaPlacPQV::put_IdDefinicjiLP(VARIANT value) { return PutFieldVariant(L"lp_IdDefinicjiLP", value); }

HRESULT CCoListaPlacPQV::get_Automatyczna(SHORT* value) {
  if (!value) return E_INVALIDARG;
  bool on = false;
  HRESULT hr = GetFieldBool(L"lp_Automatyczna", &on);
  // The caller's value is written only on success.
  if (SUCCEEDED(hr)) *value = on ? VARIANT_TRUE : VARIANT_FALSE;
  return hr;
}
HRESULT CCoListaPlacPQV::put_Automatyczna(SHORT value) {
  // Any nonzero value is stored as VARIANT_TRUE, so 1 goes in as -1.
  return PutFieldShort(L"lp_Automatyczna", value ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT CCoListaPlacPQV::get_IdKategorii(VARIANT* value) { return GetStored(*this, L"lp_IdKategorii", value); }
// "No category" is NULL in a list.
HRESULT CCoListaPlacPQV::put_IdKategorii(VARIANT value) {
  // The type is tested first, so that to_long is not tried on a null or a text.
  if (is_integer(value) && Variant(value).to_long() == kNoCategory)
    return PutFieldVariant(L"lp_IdKategorii", Variant::null());
  return PutFieldVariant(L"lp_IdKategorii", value);
}

HRESULT CCoListaPlacPQV::get_NumerujAutomatycznie(LONG* value) {
  if (!value) return E_INVALIDARG;
  *value = number_automatically_;
  return S_OK;
}
HRESULT CCoListaPlacPQV::put_NumerujAutomatycznie(LONG value) {
  // Stored as given, but NumberFromTemplate compares with 1: any other value, -1 included,
  // switches the numbering off.
  number_automatically_ = value;
  return S_OK;
}
HRESULT CCoListaPlacPQV::get_NazywajAutomatycznie(LONG* value) {
  if (!value) return E_INVALIDARG;
  *value = name_automatically_;
  return S_OK;
}
HRESULT CCoListaPlacPQV::put_NazywajAutomatycznie(LONG value) {
  // Here too only 1 switches the naming on.
  name_automatically_ = value;
  return S_OK;
}

HRESULT CCoListaPlacPQV::get_CzyPrzychodZaInnyRok(BOOL* value) {
  if (!value) return E_INVALIDARG;
  bool on = false;
  HRESULT hr = GetFieldBool(L"lp_CzyPrzychodZaInnyRok", &on);
  if (SUCCEEDED(hr)) *value = on ? 1 : 0;
  return hr;
}
HRESULT CCoListaPlacPQV::put_CzyPrzychodZaInnyRok(BOOL value) {
  return PutFieldBool(L"lp_CzyPrzychodZaInnyRok", value != 0);
}

HRESULT CCoListaPlacPQV::get_RokPrzychodu(VARIANT* value) { return GetStored(*this, L"lp_RokPrzychodu", value); }
HRESULT CCoListaPlacPQV::put_RokPrzychodu(VARIANT value) { return PutFieldVariant(L"lp_RokPrzychodu", value); }

// ---- IDaneNumeracjiPQV ----

HRESULT CCoListaPlacPQV::GetNumberingValue(LONG kind, VARIANT* value) {
  if (!value) return E_INVALIDARG;
  // Emptied first, so a failure leaves a valid empty variant. VariantInit frees nothing, so the
  // caller must not pass one that still owns a value.
  VariantInit(value);
  if (kind == 2 || kind == 3) return GetFieldVariant(L"lp_Miesiac", value);
  if (kind == 7) {
    value->vt = VT_BSTR;
    // The string is a new copy that the caller frees with the variant. Without a template text the
    // type is still VT_BSTR, with a null pointer.
    value->bstrVal = has_template_text_ ? SysAllocString(template_text_.c_str()) : nullptr;
    return S_OK;
  }
  // Any other kind has no value here, and the variant stays empty.
  return NUM_E_NOVALUE;
}

}  // namespace payroll::lists
