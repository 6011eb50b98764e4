/*
 * Implements an employment contract as an object over two data sets: the contract row (0) and its
 * pay components (1). InitNew fills a new row with defaults, and Validate checks the row field by
 * field, then against payouts, other contracts and its own components. Rules do not stop each
 * other: each adds entries through Fail, and the gathered list gives the result. The order inside
 * Validate matters, because it first clears the termination of a contract that is not terminated,
 * and the later checks read the dates back from the row. FillContractText runs last and does not
 * affect the result.
 */
#include "place/payroll/contract.h"

#include <mutex>

#include "base/object/answers.h"
#include "base/object/errorlist.h"
#include "base/object/sqlhelpers.h"
#include "payroll/components/faces.h"
#include "place/payroll/contract_dlg.h"
#include "place/payroll/printing.h"
#include "place/payroll/tag_filler.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "schema/procedures.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"
#include "varimo/rs_stream.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

// The first number of each entry is the set number used by GetRecordset and Field. Set 1 hangs on
// set 0 through ups_IdUmowy.
const PTX_TABLE_DESCRIPTOR kContractSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Umowa", L"pl_UmowaOPrace", L"up_id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"Skl", L"pl_UmowaOPraceSkladnik", L"ups_Id", L"ups_IdUmowy", L"*", nullptr}};

// Runs from each constructor and each message lookup; call_once keeps the registration to a single
// run, also across threads.
void register_contract_messages() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const auto& m : kContractMessages) RegisterStringResource(m.id, m.text);
  });
}

std::wstring contract_message(UINT id) {
  register_contract_messages();
  return LoadStringResource(id);
}

// Looks at the stored type, not the value: NULL, the text "3" and a floating 3.0 are all refused.
// Callers use it as a guard before to_long.
bool contract_whole(const Variant& v) {
  switch (v.vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// A date: a value that reads as one (NULL and empty do not).
bool contract_date(const Variant& v, DATE* out = nullptr) {
  // Text is turned away before the conversion, because VariantChangeType would parse a string such
  // as "2025-01-01" by locale rules. out is written only on success, so callers must test the
  // result before using the date.
  if (v.is_empty_or_null() || v.vt == VT_BSTR) return false;
  Variant d;
  if (FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return false;
  if (out) *out = static_cast<const VARIANT&>(d).date;
  return true;
}

// NULL and empty count as false. A value that cannot be converted throws, whereas contract_date
// answers false.
bool contract_flag(const Variant& v) {
  if (v.is_empty_or_null()) return false;
  Variant b;
  com::throw_if_failed(VariantChangeType(&b, &v, 0, VT_BOOL));
  return static_cast<const VARIANT&>(b).boolVal != VARIANT_FALSE;
}

// An ADO command of a stored procedure on the connection.
class ContractProcedureCall {
 public:
  // In and Out return the call itself so that they can be chained, then Run executes it and Result
  // reads an output. ADO binds parameters by position unless NamedParameters is set, so the chain
  // must follow the procedure's own parameter order.
  ContractProcedureCall(db::Connection* c, const wchar_t* name) : cmd_(db::Command::Create()) {
    cmd_->ActiveConnection(c);
    cmd_->CommandText(name);
    cmd_->CommandType(db::adCmdStoredProc);
  }
  ContractProcedureCall& In(const wchar_t* name, LONG type, const Variant& value) {
    // Size 1 does for the fixed-length integer, date and boolean types passed here; a text
    // parameter would need its real length.
    cmd_->Parameters()->Append(cmd_->CreateParameter(name, type, db::adParamInput, 1, value).get());
    return *this;
  }
  ContractProcedureCall& Out(const wchar_t* name, LONG type) {
    cmd_->Parameters()->Append(cmd_->CreateParameter(name, type, db::adParamOutput, 1).get());
    return *this;
  }
  void Run() { cmd_->Execute(nullptr, db::adCmdStoredProc); }
  // Output values are there only after Run.
  Variant Result(const wchar_t* name) const { return cmd_->Parameters()->Item(name)->Value(); }

 private:
  ComPtr<db::Command> cmd_;
};

}  // namespace

CCoUmowaOPrace::CCoUmowaOPrace() {
  register_contract_messages();
  schema::register_procedures();
  // The 2 is the number of entries in kContractSets and must change with it.
  SetTableDescriptors(kContractSets, 2);
  pavento::set_type(*this, kContractObjectType);
  SetImageIds(4142, 4143, 4144, 1, 4145);
  SetOperationRightIds(4142, 4143, 4144, 1, 4145);
}

HRESULT CCoUmowaOPrace::GetClassId(CLSID* clsid) { return pavento::class_id(clsid, CLSID_CoUmowaOPrace); }

// The object's own interface is tried first. Only E_NOINTERFACE passes the question on to the
// base; any other result is final.
HRESULT CCoUmowaOPrace::QueryExtraInterface(REFIID riid, void** ppv) {
  const HRESULT hr = pavento::answer<IUmowaOPrace>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CComPtxObjectWith::QueryExtraInterface(riid, ppv) : hr;
}

// Throws when the column cannot be read, so a failed read is never mistaken for an empty field.
Variant CCoUmowaOPrace::Field(const wchar_t* column, LONG n) {
  Variant v;
  com::throw_if_failed(GetFieldVariant(column, &v, n));
  return v;
}

// Gives an empty text when the number is missing or unreadable, rather than throwing as Field
// does. The cast is needed because GetFieldVariant is not const.
std::wstring CCoUmowaOPrace::GetObjectText() const {
  Variant v;
  if (FAILED(const_cast<CCoUmowaOPrace*>(this)->GetFieldVariant(L"up_Numer", &v)) || v.is_empty_or_null()) return {};
  return v.to_wstring();
}

// Leaves the employee and the number unset, so a new contract does not pass Validate until both
// are given. An empty parameter table is an error, raised after the kind and start date have been
// written.
HRESULT CCoUmowaOPrace::InitNew(const VARIANT&) {
  HR_TRY
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> params = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), params.get(), L"select * from pl_ParametrUmowyOPrace"));
    // Kind 1 is the open-ended one, which Validate accepts without an end date.
    com::throw_if_failed(PutFieldLong(L"up_Rodzaj", 1));
    com::throw_if_failed(
        PutFieldVariant(L"up_DataOd", Variant::from_date(CBroOleDateTime::GetCurrentDate())));
    if (params->State() != db::adStateOpen || params->EndOfFile())
      com::throw_error(db::ADO_E_BOFEOF, L"Brak parametrów umów o pracę (pl_ParametrUmowyOPrace).");
    auto f = params->Fields();
    // Each pair is the contract's column and the parameter column it is copied from; the values go
    // over as variants, NULL included.
    for (const auto& [to, from] : {std::pair{L"up_GenerowanyRaport", L"pup_GenerowanyRaport"},
                                   std::pair{L"up_KosztyUzyskania", L"pup_KosztyUzyskania"},
                                   std::pair{L"up_PrzelewNaKonto", L"pup_PrzelewNaKonto"},
                                   std::pair{L"up_PrzelewKwota", L"pup_PrzelewKwota"}})
      com::throw_if_failed(PutFieldVariant(to, f->Item(from)->Value()));
    for (const wchar_t* on : {L"up_CzyOdliczacUlge", L"up_CzyNaliczacPodatek", L"up_CzyNaliczacFP", L"up_CzyNaliczacFGSP"})
      com::throw_if_failed(PutFieldBool(on, TRUE));
    com::throw_if_failed(PutFieldBool(L"up_Rozwiazana", FALSE));
    // The statements of the law of 2022 and 2023 as the law presumes them.
    com::throw_if_failed(PutFieldLong(L"up_KwotaZmniejszajacaCzesc", 12));
    com::throw_if_failed(PutFieldBool(L"up_UlgaKlasySredniej", TRUE));
    com::throw_if_failed(PutFieldBool(L"up_BezLimituZaliczki2021", FALSE));
    com::throw_if_failed(PutFieldString(L"up_TytulUbezp", L"0110"));
    // A working time of 1/1 lies within the ranges that Validate demands.
    com::throw_if_failed(PutFieldLong(L"up_EtatLicznik", 1));
    com::throw_if_failed(PutFieldLong(L"up_EtatMianownik", 1));
    return S_OK;
  HR_CATCH
}

HRESULT CCoUmowaOPrace::Validate() {
  HR_TRY
    if (!contract_whole(Field(L"up_IdPracownika"))) Fail(kPageBasic, kCtlEmployee, 16658);
    // Uniqueness is tested only for a number that is present, so an empty one gives one message,
    // not two. The working time below follows the same pattern.
    if (RequireField(L"up_Numer", kPageBasic, kCtlNumber, contract_message(16670)) == S_OK)
      RequireUnique(L"up_Numer", kPageBasic, kCtlNumber, contract_message(16675));
    if (!contract_date(Field(L"up_DataOd"))) Fail(kPageBasic, kCtlFrom, 16660);
    if (RequireField(L"up_EtatLicznik", kPageBasic, kCtlNumerator, contract_message(16676)) == S_OK)
      RequireRange(L"up_EtatLicznik", 0, 999, kPageBasic, kCtlNumerator, contract_message(16676));
    // The denominator starts at 1 while the numerator may be 0: 0/1 passes, 1/0 is refused.
    if (RequireField(L"up_EtatMianownik", kPageBasic, kCtlDenominator, contract_message(16676)) == S_OK)
      RequireRange(L"up_EtatMianownik", 1, 999, kPageBasic, kCtlDenominator, contract_message(16676));

    if (contract_flag(Field(L"up_Rozwiazana"))) {
      if (!contract_date(Field(L"up_DataRozwiazania"))) Fail(kPageBasic, kCtlTermination, 16671);
    } else {
      // A leftover termination date is removed from the row itself, not just ignored. This must
      // stay above the date checks, which treat any termination date found as real.
      com::throw_if_failed(PutFieldVariant(L"up_DataRozwiazania", Variant::null()));
      com::throw_if_failed(PutFieldString(L"up_PowodRozwiazania", L""));
    }

    DATE from = 0, to = 0, ended = 0;
    const bool hasFrom = contract_date(Field(L"up_DataOd"), &from), hasTo = contract_date(Field(L"up_DataDo"), &to),
               hasEnded = contract_date(Field(L"up_DataRozwiazania"), &ended);
    // Each comparison needs both dates, since a missing one is still 0 here. Equal days pass: a
    // contract from 2025-02-01 to 2025-02-01 gets no entry.
    if (hasTo && hasFrom && from > to) Fail(kPageBasic, kCtlTo, 16663);
    if (hasEnded && hasFrom && from > ended) Fail(kPageBasic, kCtlTermination, 16664);
    if (hasTo && hasEnded && ended > to) Fail(kPageBasic, kCtlTermination, 16667);

    // The kinds the contract window offers (1-6). An open-ended contract has
    // no end; kinds 2 and 3 need one; the others keep the end they were given.
    // An end date the user typed is never dropped.
    const Variant kind = Field(L"up_Rodzaj");
    // The type test comes first so that to_long is reached only for a whole number. With no end
    // date, kind 2 fails with 16661 while kinds 1 and 4 pass; with one, kind 1 fails with 16677.
    if (!contract_whole(kind) || kind.to_long() < 1 || kind.to_long() > 6) {
      Fail(kPageBasic, kCtlKind, 16659);
    } else if (kind.to_long() == 2 || kind.to_long() == 3) {
      if (!hasTo) Fail(kPageBasic, kCtlTo, 16661);
    } else if (kind.to_long() == 1 && hasTo) {
      Fail(kPageBasic, kCtlTo, 16677);
    }

    const Variant title = Field(L"up_TytulUbezp");
    if (title.is_empty_or_null() || title.to_wstring().empty()) Fail(kPageOther, kCtlTitle, 16662);

    CheckPayoutDates();
    CheckOtherContracts();
    CheckComponents();
    // A text that cannot be made now is tried at the next validation.
    FillContractText();
    // The result comes from the gathered entries alone; the HRESULT of FillContractText is
    // dropped, so a missing template does not block the contract.
    return Errors().Result();
  HR_CATCH
}

// Asks the database whether payouts lie before the start or after the end of the period. Without a
// valid start it returns quietly, as Validate has already reported that.
void CCoUmowaOPrace::CheckPayoutDates() {
  const Variant from = Field(L"up_DataOd");
  if (!contract_date(from)) return;
  const Variant ended = Field(L"up_DataRozwiazania");
  // Validate has cleared the date of a contract that is not terminated, so a value here means a
  // real termination. It then replaces the end date: with an end of 2025-12-31 and a termination
  // on 2025-06-30, 2025-06-30 is sent and a late payout is reported at the termination control.
  const bool byTermination = !ended.is_empty_or_null();
  ContractProcedureCall call(GetDataConnection().get(), L"spWzt_SprawdzDatyWyplat");
  call.In(L"idUmowy", db::adInteger, GetId())
      .In(L"dataOd", db::adDate, from)
      .In(L"dataDo", db::adDate, byTermination ? ended : Field(L"up_DataDo"))
      .Out(L"saWyplatyPrzed", db::adBoolean)
      .Out(L"saWyplatyPo", db::adBoolean);
  call.Run();
  if (contract_flag(call.Result(L"saWyplatyPrzed"))) Fail(kPageBasic, kCtlFrom, 16665);
  if (contract_flag(call.Result(L"saWyplatyPo"))) Fail(kPageBasic, byTermination ? kCtlTermination : kCtlTo, 16666);
}

// Looks for overlaps with the employee's other contracts, using one procedure for a closed period
// and another for one with no end. It returns without an entry when the dates, kind or employee it
// needs are missing.
void CCoUmowaOPrace::CheckOtherContracts() {
  const Variant from = Field(L"up_DataOd"), employee = Field(L"up_IdPracownika"), kind = Field(L"up_Rodzaj"),
                to = Field(L"up_DataDo"), ended = Field(L"up_DataRozwiazania");
  if (!contract_date(from) || !contract_whole(employee) || !contract_whole(kind)) return;
  const bool openEnded = kind.to_long() == 1;
  if (!openEnded && !contract_date(to)) return;
  ComPtr<db::Connection> c = GetDataConnection();
  // A terminated open-ended contract is compared as a closed period: from 2024-01-01 with a
  // termination on 2025-06-30, those two days are sent.
  if (!openEnded || contract_date(ended)) {
    ContractProcedureCall call(c.get(), L"spWzt_SprawdzInneUmowyOkr");
    call.In(L"idUmowy", db::adInteger, GetId())
        .In(L"dataOd", db::adDate, from)
        .In(L"dataDo", db::adDate, openEnded ? ended : to)
        .In(L"idPracownika", db::adInteger, employee)
        .Out(L"saUmowy", db::adBoolean);
    call.Run();
    // Page and control are 0 because the clash belongs to the contract as a whole, not to one
    // field.
    if (contract_flag(call.Result(L"saUmowy"))) Fail(0, 0, 16669);
    return;
  }
  ContractProcedureCall call(c.get(), L"spWzt_SprawdzInneUmowyNieokr");
  call.In(L"idUmowy", db::adInteger, GetId())
      .In(L"dataOd", db::adDate, from)
      .In(L"idPracownika", db::adInteger, employee)
      .Out(L"saUmowy", db::adInteger);
  call.Run();
  const Variant answer = call.Result(L"saUmowy");
  // This procedure answers with a number, not a flag: 1 gives message 16668, 2 gives 16669, and
  // anything else, NULL included, counts as no clash.
  const LONG a = contract_whole(answer) ? answer.to_long() : 0;
  if (a == 1) Fail(0, 0, 16668);
  else if (a == 2) Fail(0, 0, 16669);
}

void CCoUmowaOPrace::CheckComponents() {
  DATE from = 0, to = 0, ended = 0;
  if (!contract_date(Field(L"up_DataOd"), &from)) return;
  const bool hasTo = contract_date(Field(L"up_DataDo"), &to);
  const bool hasEnd = hasTo || contract_date(Field(L"up_DataRozwiazania"), &ended);
  // The end date goes before the termination date here, unlike in CheckPayoutDates. The value
  // means something only when hasEnd is true.
  const DATE end = hasTo ? to : ended;
  const bool terminated = contract_flag(Field(L"up_Rozwiazana"));
  ComPtr<db::Recordset> rows = GetRecordset(1);
  // BOF and EOF together mean an empty set, on which MoveFirst would fail. A contract without
  // components is accepted.
  if (!rows || (rows->BOF() && rows->EndOfFile())) return;
  // The loop moves the cursor of the contract's own data set, so keep is created before the first
  // move and lives until the method returns.
  CRecordsetBookmark keep(rows.get());
  auto f = rows->Fields();
  for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
    DATE rowFrom = 0, rowTo = 0;
    const bool hasRowFrom = contract_date(f->Item(L"ups_DataOd")->Value(), &rowFrom);
    const bool hasRowTo = contract_date(f->Item(L"ups_DataDo")->Value(), &rowTo);
    // A row must start within the period and not end before it starts. Its last day may pass the
    // contract's end only when the contract is terminated: with a termination on 2025-06-30 and no
    // end date, a row from 2025-05-01 to 2025-12-31 passes, but one starting on 2025-07-01 does
    // not.
    const bool wrong = !hasRowFrom || rowFrom < from || (hasEnd && rowFrom > end) || (hasRowTo && rowTo < from) ||
                       (!terminated && hasRowTo && hasEnd && rowTo > end) || (hasRowTo && rowTo < rowFrom);
    if (wrong) {
      Fail(kPageComponents, kCtlComponents, 16672);
      break;
    }
  }
}

// Works on a stream and writes up_Tresc as the last step, so a failure on the way leaves the field
// NULL and the next validation tries again. A text already present is never overwritten.
HRESULT CCoUmowaOPrace::FillContractText() {
  HR_TRY
    if (!Field(L"up_Tresc").is_empty_or_null()) return S_FALSE;
    const Variant kind = Field(L"up_Rodzaj"), employee = Field(L"up_IdPracownika");
    if (!contract_whole(kind)) return E_FAIL;
    ComPtr<db::Recordset> templ = db::Recordset::Create();
    // The kind is joined into the SQL as a number checked by contract_whole, so no text from the
    // row reaches the statement.
    HRESULT hr = OpenRS(GetDataConnection().get(), templ.get(),
                        L"SELECT TOP 1 sup_Tekst FROM sl_SzablonUmowyOPrace WHERE sup_Rodzaj = " +
                            std::to_wstring(kind.to_long()));
    if (FAILED(hr)) return hr;
    ComPtr<IStream> text;
    hr = StreamFromRs(templ.get(), L"sup_Tekst", text.put());
    // Success codes other than S_OK also mean that there is no text to use, so they become E_FAIL
    // instead of passing for success. The filler's result is treated the same way.
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;  // no template text
    ComPtr<db::Recordset> contract = GetRecordset(0), components = GetRecordset(1);
    // The filler works on the same stream that held the template, and that stream is then stored.
    // An employee not yet chosen is passed as 0.
    hr = FillEmploymentContractText(GetInstanceUnknown().get(), contract_whole(employee) ? employee.to_long() : 0, contract.get(),
                components.get(), text.get());
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    return StreamToRs(contract.get(), L"up_Tresc", text.get());
  HR_CATCH
}

// The base class decides first, and anything but S_OK from it is returned unchanged.
HRESULT CCoUmowaOPrace::CanDelete() {
  HRESULT hr = CComPtxObject::CanDelete();
  if (hr != S_OK) return hr;
  HR_TRY
    if (!IsStored()) return S_OK;
    CSqlScalarQuery q(GetDataConnection().get(), VT_I4);
    // One payout is enough to refuse, hence TOP 1. The id comes back through the ? marker, and
    // NULL means that none was found.
    const Variant payout = q.ExecuteFormat(L"SELECT TOP 1 ? = wyp_Id FROM pl_Wyplata WHERE wyp_IdUmowy=%ld",
                                           GetObjectIdLong());
    if (payout.is_empty_or_null()) return S_OK;
    return com::set_error_info(UP_E_HAS_PAYOUTS, L"Nie można usunąć umowy, do której są wypłaty.", IID_IPtxItem);
  HR_CATCH
}

// A null parent opens the window without an owner.
LONG CCoUmowaOPrace::ShowDialog(HWND parent) {
  return static_cast<LONG>(RunUmowaPracDlg(GetUnknown(), parent ? ui::CWnd::FromHandle(parent) : nullptr));
}

LONG CCoUmowaOPrace::Print(HWND) {
  return PrintWithHost(*this, kContractPrintout, [&](IHostPrintComponent& print) {
    // Only the contract's id is passed on, so the printout depends on the stored contract; the
    // first message below is for one that is not saved.
    com::throw_if_failed(print.SetParameter(com::Bstr(L"IdUmowy").get(), Variant(int32_t{GetObjectIdLong()})));
  }, L"Umowa nie jest zapisana, nie można jej wydrukować.", L"Nie udało się wydrukować umowy.");
}

HRESULT CreateUmowaOPrace(IUnknown* outer, REFIID riid, void** ppv) {
  return CPtxComObject<CCoUmowaOPrace>::CreateInstance(outer, riid, ppv);
}

}  // namespace vedor::payroll
