/*
 * Works out the month to generate, ties a generator to its host and carries out the steps that
 * make payroll lists and payouts. AttachHost stores the instance and connection and then reads the
 * period, on which the month checks rest. ChooseExistingList and MakeList both set the current
 * list's id and number, the first from a stored list and the second from a new one. RunIntoList
 * sets the current source for each row and calls ReportedPayout, which records the outcome of
 * MakePayout. Failures travel as result codes with COM's per-thread error information, so several
 * steps take that information aside and put it back around other calls.
 */
#include "payroll/generators/core.h"

#include "base/object/connection.h"
#include "payroll/lists/faces.h"
#include "payroll/payout/faces.h"
#include "payroll/scripts/host.h"
#include "platform/com/datetime.h"
#include "platform/db/transaction.h"
#include "varimo/dates.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payroll::generators {

using com::ComPtr;
using com::Variant;

namespace {

DATE FirstOfMonth(DATE d) { return GetDateOnly(GDO_MONTH_FIRST, d); }
// Gives the last day, not the first: year 2024 and month 2 give 29 February 2024.
DATE MonthOf(LONG year, LONG month) {
  DATE d = 0;
  com::date_from_parts(static_cast<int>(year), static_cast<int>(month), 1, 0, 0, 0, &d);
  return MonthEnd(d);
}
// The argument must be a month's last day, since one day more has to land in the next month: 31
// January 2024 becomes 1 February and then 29 February. A day in mid-month would stay in its own
// month.
DATE NextMonthEnd(DATE monthEnd) { return MonthEnd(monthEnd + 1); }

}  // namespace

// Day 0 of the OLE calendar is 1899-12-30 and is used here for a missing date, so the range starts
// at 1. The upper bound is 10000-01-01 and is excluded, which still admits any time of day on
// 9999-12-31.
bool ValidDate(DATE d) {
  com::DateParts p;
  return d >= 1 && d < 2958466 && com::parts_from_date(d, &p);
}

DATE MonthEnd(DATE date) { return GetDateOnly(GDO_MONTH_LAST, date); }

// Looks at switch B alone, unlike PayrollMonth. For January 2024 with both switches on this gives
// 29 February, while PayrollMonth gives 31 January.
DATE DefaultMonth(const PayrollPeriod& p) {
  const DATE m = MonthOf(p.year, p.month);
  return p.switchB ? NextMonthEnd(m) : m;
}

// The period's own month stands unless switch A is off and switch B is on; only then do the next
// month and the further month come into play.
DATE PayrollMonth(const PayrollPeriod& p) {
  DATE reference = MonthOf(p.year, p.month);
  if (!p.switchA && p.switchB) {
    const DATE next = NextMonthEnd(reference);
    reference = next;
    if (p.flag) {
      const DATE second = NextMonthEnd(next);
      const DATE m2 = MonthOf(p.year2, p.month2);
      // The further month counts only from two months after the period on. For January 2024, a
      // further month of May gives 31 May, while a further month of February leaves the result at
      // 29 February.
      if (FirstOfMonth(m2) >= FirstOfMonth(second)) reference = m2;
    }
  }
  return reference;
}

bool IsCurrentPayrollMonth(const PayrollPeriod& p, DATE date) {
  const DATE reference = PayrollMonth(p);
  // Two missing dates match without MonthEnd being asked about a date of 0.
  if (date == 0 && reference == 0) return true;
  // Both sides are month ends, so any day of the month matches.
  return MonthEnd(date) == reference;
}

std::wstring NotPayrollMonthText(const PayrollPeriod& p, DATE month) {
  auto named = [](DATE d) {
    com::DateParts parts;
    // A missing or unreadable date shows as a question mark, so the message can still be built.
    if (d == 0 || !com::parts_from_date(d, &parts)) return std::wstring(L"?");
    return NazwaMiesiaca(parts.month) + L" " + std::to_wstring(parts.year);
  };
  return L"Miesiąc " + named(month) + L" nie jest miesiącem płacowym firmy (" + named(PayrollMonth(p)) +
         L"); miesiąc płacowy zmienia pavento company set --payroll-month.\n";
}

// DateDiff counts the month boundaries crossed, so days within a month do not matter. For March
// 2024 a start on 31 March and an end on 1 March both pass, while an end on 29 February gives 1
// and fails. The planned end and the termination must each pass when present; neither overrides
// the other.
std::wstring ActiveContractCondition(DATE month) {
  const std::wstring d = SqlOkDateW(FirstOfMonth(month));
  return L"DateDiff(month,up_DataOd," + d + L")>=0 and (up_DataDo is null OR DateDiff(month,up_DataDo," + d +
         L")<=0) and (up_DataRozwiazania is null OR DateDiff(month,up_DataRozwiazania," + d + L")<=0)";
}

// Each calendar month has a column of its own: a date in July gives upz_McWyplacania7=1, whatever
// the year.
std::wstring PaidInMonthCondition(DATE month) {
  com::DateParts p;
  com::parts_from_date(month, &p);
  return L"upz_McWyplacania" + std::to_wstring(p.month) + L"=1";
}

// ---- progress ----

RunProgress::RunProgress(IUnknown* instance, const wchar_t* caption, LONG maximum) {
  // Without an instance, or with one that offers no IPtxProgress, p_ stays empty and Step and
  // Close do nothing, so a run needs no window.
  if (instance) p_ = ComPtr<IUnknown>(instance).query<IPtxProgress>();
  if (!p_) return;
  p_->Open();
  p_->SetCaption(com::Bstr(caption).get(), 0);
  p_->SetRange(com::Bstr(L"").get(), 0, maximum);
}
RunProgress::~RunProgress() { Close(); }
void RunProgress::Step() {
  // The position is raised before it is shown, so the first step shows 1 and the last of maximum
  // steps fills the range.
  if (p_) p_->SetPosition(++position_);
}
void RunProgress::Close() {
  if (!p_) return;
  p_->EndFirst();
  p_->EndSecond();
  p_->EndLast();
  // Letting go of the window makes a second Close harmless, so a run can close it early and the
  // destructor can still call Close.
  p_.reset();
}

// ---- the shared state ----

GeneratorCore::~GeneratorCore() {
  // The runner and its DLL go together, with the generator; a runner handed
  // over is its owner's.
  if (ownRunner_) scripts::FinishScriptRunner(runner_.get(), runnerPath_);
}

HRESULT GeneratorCore::AttachHost(IUnknown* instance) {
  const HRESULT hr = AttachConnection(instance);
  // The period is asked of instance_, so the connection step has to come first. When only the
  // period fails, the instance and connection stay set.
  return FAILED(hr) ? hr : ReadPeriod();
}

HRESULT GeneratorCore::HandRunner(IUnknown* runner) {
  ComPtr<IScriptManager_Run> run;
  if (runner) {
    const HRESULT hr = runner->QueryInterface(iid_of<IScriptManager_Run>(), run.put_void());
    // An object without the interface counts as no runner. Any other failure returns here, before
    // the runner in use is touched.
    if (FAILED(hr) && hr != E_NOINTERFACE) return hr;
  }
  // The old runner is finished while its path is still known. Handing over null also drops the
  // held runner, and the next PrepareScripts may then make a new one.
  if (ownRunner_) scripts::FinishScriptRunner(runner_.get(), runnerPath_);
  ownRunner_ = false;
  runnerPath_.clear();
  runner_ = run;
  return S_OK;
}

HRESULT GeneratorCore::AttachConnection(IUnknown* instance) {
  instance_.reset();
  if (instance) instance_ = ComPtr<IUnknown>(instance).query<IPtxInstance>();
  // The former connection goes before the new one is sought, so a failed attach cannot leave work
  // running on the previous host's connection.
  connection_.reset();
  ComPtr<IPtxDataFactory> factory;
  if (!instance_ || FAILED(instance_->QueryInterface(iid_of<IPtxDataFactory>(), factory.put_void())) || !factory)
    return E_NOINTERFACE;
  ComPtr<IUnknown> unk;
  HRESULT hr = factory->GetConnection(unk.put());
  if (FAILED(hr)) return hr;
  connection_ = unk ? unk.query<db::Connection>() : ComPtr<db::Connection>();
  if (!connection_) return E_POINTER;
  return S_OK;
}

HRESULT GeneratorCore::ReadPeriod() {
  if (!instance_) return E_FAIL;
  HRESULT hr = S_OK;
  ComPtr<IPtxPayrollPeriod> period;
  if (FAILED(hr = instance_->QueryInterface(iid_of<IPtxPayrollPeriod>(), period.put_void()))) return hr;
  VARIANT_BOOL a = VARIANT_FALSE, b = VARIANT_FALSE, flag = VARIANT_FALSE;
  // The values are gathered in a local and stored only after both calls succeeded, so a failure
  // leaves the earlier period whole.
  PayrollPeriod p;
  if (FAILED(hr = period->GetFirstOpenMonth(&p.year, &p.month, &a, &b))) return hr;
  // Asks about the month that the call above has just delivered, so the two cannot be swapped.
  if (FAILED(hr = period->GetMonthInfo(p.year, p.month, &flag, &p.year2, &p.month2))) return hr;
  p.switchA = a != VARIANT_FALSE;
  p.switchB = b != VARIANT_FALSE;
  p.flag = flag != VARIANT_FALSE;
  period_ = p;
  return S_OK;
}

HRESULT GeneratorCore::GiveInstance(IUnknown** out) const {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!instance_) return E_POINTER;
  return instance_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}
HRESULT GeneratorCore::GiveListNumber(BSTR* out) const {
  // A list without a number gives a null BSTR, otherwise the caller gets a string to free.
  if (!out) return E_INVALIDARG;
  *out = hasListNumber_ ? SysAllocString(listNumber_.c_str()) : nullptr;
  return S_OK;
}
HRESULT GeneratorCore::GiveMonth(DATE* out) const {
  if (!out) return E_INVALIDARG;
  *out = month_;
  return S_OK;
}
HRESULT GeneratorCore::GiveTemplateId(VARIANT* out) const {
  if (!out) return E_INVALIDARG;
  // VariantCopy clears its destination first, so the caller's memory must hold a valid VARIANT
  // before the copy.
  VariantInit(out);
  return VariantCopy(out, &templateId_);
}
HRESULT GeneratorCore::GiveRunner(IUnknown** out) const {
  if (!out) return E_INVALIDARG;
  // Having no runner is a normal answer, S_OK with null, whereas GiveInstance fails when there is
  // no instance.
  if (runner_) return runner_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  *out = nullptr;
  return S_OK;
}
// The count is 1 with switch A on and 2 otherwise; switch B has no part in it.
HRESULT GeneratorCore::GiveMonths(LONG* year, LONG* month, LONG* count) const {
  if (!year || !month || !count) return E_INVALIDARG;
  *year = period_.year;
  *month = period_.month;
  *count = period_.switchA ? 1 : 2;
  return S_OK;
}
HRESULT GeneratorCore::GiveNextMonth(VARIANT_BOOL* present, LONG* year, LONG* month) const {
  if (!present || !year || !month) return E_INVALIDARG;
  *present = period_.flag ? VARIANT_TRUE : VARIANT_FALSE;
  *year = period_.year2;
  *month = period_.month2;
  return S_OK;
}

// ---- an existing list ----

HRESULT GeneratorCore::ChooseExistingList(LONG id) {
  listId_ = id;
  // A new choice clears the earlier refusal. An id of 0 or less means no list and ends here
  // without a refusal.
  refusal_ = S_OK;
  refusalText_.clear();
  if (id <= 0) return S_OK;
  const HRESULT hr = ReadExistingList();
  return FAILED(hr) ? KeepRefusal(hr) : hr;
}

HRESULT GeneratorCore::KeepRefusal(HRESULT hr) {
  refusal_ = hr;
  // The thread holds one error description, which later calls may replace, so the text is kept
  // here for ListRefusal to give again.
  refusalText_ = com::take_error_description();
  return com::set_error_info(hr, refusalText_);
}

HRESULT GeneratorCore::ListRefusal() const {
  return FAILED(refusal_) ? com::set_error_info(refusal_, refusalText_) : S_OK;
}

HRESULT GeneratorCore::ReadExistingList() {
  return com::guard([&]() -> HRESULT {
    if (!instance_) return E_FAIL;
    ComPtr<IPtxDataFactory> factory = instance_.query<IPtxDataFactory>();
    if (!factory) return E_NOINTERFACE;
    ComPtr<IUnknown> unk;
    HRESULT hr = factory->GetConnection(unk.put());
    if (FAILED(hr)) return hr;
    connection_ = unk ? unk.query<db::Connection>() : ComPtr<db::Connection>();
    if (!connection_) return E_POINTER;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    // ADO accepts a cursor location only before the recordset is opened.
    rs->CursorLocation(db::adUseClient);
    hr = OpenRS(connection_.get(), rs.get(),
                L"SELECT lp_Zatwierdzona, lp_Numer, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP from plb_listaplac "
                L"WHERE lp_Id=" + std::to_wstring(listId_));
    if (FAILED(hr)) return hr;
    if (rs->State() == db::adStateClosed || rs->EndOfFile())
      return com::set_error_info(E_INVALIDARG, L"Nie ma listy płac o identyfikatorze " + std::to_wstring(listId_) + L".");
    auto f = rs->Fields();
    const Variant approved = f->Item(L"lp_Zatwierdzona")->Value();
    // The test comes before the members are filled, so an approved list leaves the previous
    // number, month and template in place; only listId_ has changed by then.
    if (!approved.is_empty_or_null() && approved.to_long() != 0)
      return com::set_error_info(GEN_E_LISTAPPROVED, varimo::message_text(GEN_E_LISTAPPROVED));
    const Variant number = f->Item(L"lp_Numer")->Value();
    hasListNumber_ = !number.is_empty_or_null();
    listNumber_ = hasListNumber_ ? number.to_wstring() : L"";
    const Variant month = f->Item(L"lp_Miesiac")->Value();
    month_ = month.is_empty_or_null() ? 0 : month.to_date();
    templateId_ = f->Item(L"lp_IdDefinicjiLP")->Value();
    return CheckListMonth();
  });
}

HRESULT GeneratorCore::CheckListMonth() {
  // The period is read again, so the check goes by what the host says now and not by what it said
  // at Attach.
  HRESULT hr = ReadPeriod();
  if (FAILED(hr)) return hr;
  DATE first = 0;
  com::date_from_parts(static_cast<int>(period_.year), static_cast<int>(period_.month), 1, 0, 0, 0, &first);
  // With a period of March 2024, switch A off and switch B on, a February list is refused and a
  // March list is accepted. The March list still leaves currentMonth_ false, because PayrollMonth
  // then gives April or later.
  if (!period_.switchA && period_.switchB && MonthEnd(month_) < MonthEnd(first))
    return com::set_error_info(GEN_E_LISTBEFOREPERIOD, varimo::message_text(GEN_E_LISTBEFOREPERIOD));
  currentMonth_ = IsCurrentPayrollMonth(period_, month_);
  return S_OK;
}

// ---- the run's steps ----

HRESULT GeneratorCore::QueryReport(IUnknown* argument, ComPtr<IWyplatyGenRaport>& report) {
  report.reset();
  if (!argument) return S_OK;
  const HRESULT hr = argument->QueryInterface(iid_of<IWyplatyGenRaport>(), report.put_void());
  // A missing interface leaves the report empty and is no failure; RunIntoList later answers
  // E_POINTER for it.
  if (hr == E_NOINTERFACE) return S_OK;
  return hr;
}

HRESULT GeneratorCore::PrepareScripts() {
  bool exist = false;
  HRESULT hr = scriptsWithoutDotNetCheck_ ? scripts::QueryScriptDefinitionsExist(connection_.get(), &exist)
                                          : scripts::CheckScriptsRunnable(connection_.get(), &exist);
  if (FAILED(hr)) return hr;
  // A runner already held, whether prepared earlier or handed over, is used again.
  if (!exist || runner_) return S_OK;
  com::ComPtr<IScriptManager_Run> runner;
  std::wstring path;
  hr = scripts::PrepareScriptRunner(instance_.get(), runner, path);
  if (hr == S_FALSE && !runner) return S_OK;  // no .NET run time: no runner
  if (FAILED(hr) || !runner) {
    // The path may be set although the preparation failed. The members do not know of it yet, so
    // the destructor could not finish it later.
    if (!path.empty()) scripts::FinishScriptRunner(runner.get(), path);
    return FAILED(hr) ? hr : scripts::SKR_E_ASSEMBLY;
  }
  runner_ = runner;
  runnerPath_ = path;
  ownRunner_ = true;
  return S_OK;
}

HRESULT GeneratorCore::MakeList(const std::function<HRESULT(IUnknown* list)>& fill, bool strict) {
  // The old list is forgotten first, so after a failure listId_ is 0 and EndList has no list to
  // report on.
  listId_ = 0;
  listNumber_.clear();
  hasListNumber_ = false;
  ComPtr<IPtxItem> list;
  HRESULT hr = CoCreateInstance(lists::CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, list.put_void());
  if (FAILED(hr)) return hr;
  if (!list) return E_POINTER;
  list->SetOwnTransaction(0);
  // Clears older error information, so that what is read after a failure does not stem from
  // earlier work.
  SetErrorInfo(0, nullptr);
  const HRESULT made = list->New(instance_.get(), templateId_);
  hr = made;
  // In strict mode the result of fill is not looked at, and S_FALSE from New, Validate or Save
  // skips the remaining steps and becomes E_FAIL. In the other branch S_FALSE passes as success.
  if (strict) {
    fill(list.get());
    if (hr == S_OK) hr = list->Validate();
    if (hr == S_OK) hr = list->Save();
    if (hr == S_FALSE) hr = E_FAIL;
  } else {
    if (SUCCEEDED(hr)) hr = fill(list.get());
    if (SUCCEEDED(hr)) hr = list->Validate();
    if (SUCCEEDED(hr)) hr = list->Save();
  }
  // The list's number, also of a list that failed when it got one (the
  // failure's description kept for the report).
  ComPtr<IErrorInfo> info;
  // GetErrorInfo also removes the information from the thread, which is why it is set again before
  // the failure is returned.
  if (FAILED(hr)) GetErrorInfo(0, info.put());
  ComPtr<IListaPlacDane> dane = list.query<IListaPlacDane>();
  BSTR number = nullptr;
  if (dane && SUCCEEDED(dane->get_Numer(&number))) {
    com::Bstr held = com::Bstr::attach(number);
    // A failed list passes on its number only when that is not empty; a saved one passes on even
    // an empty number.
    if (SUCCEEDED(hr) || !held.view().empty()) {
      listNumber_ = std::wstring(held.view());
      hasListNumber_ = true;
    }
  }
  if (FAILED(hr)) {
    SetErrorInfo(0, info.get());
    return hr;
  }
  // the new list's id
  ComPtr<IPtxData> data = list.query<IPtxData>();
  Variant id;
  // If the id cannot be read, listId_ stays 0 although the list was saved.
  if (data && SUCCEEDED(data->GetId(&id)) && !id.is_empty_or_null()) listId_ = id.to_long();
  return hr;
}

HRESULT GeneratorCore::MakePayout(IUnknown* self, bool* saved, HRESULT* stop) {
  *saved = false;
  *stop = S_OK;
  ComPtr<IPtxItem> payout;
  HRESULT hr = CoCreateInstance(payout::CLSID_CoWyplataPQV, nullptr, CLSCTX_ALL, IID_IPtxItem, payout.put_void());
  if (FAILED(hr) || !payout) {
    *stop = E_FAIL;
    return E_FAIL;
  }
  payout->SetOwnTransaction(0);
  SetErrorInfo(0, nullptr);
  return com::guard([&]() -> HRESULT {
    // A savepoint of the payout's own inside the list's transaction.
    db::TransactionScope own(*connection_);
    VARIANT creation;
    // The variant borrows self without adding a reference, so it must not be cleared, and self has
    // to outlive the call to New.
    creation.vt = VT_UNKNOWN;
    creation.punkVal = self;
    HRESULT r = payout->New(instance_.get(), creation);
    if (r == S_OK) r = payout->Validate();
    if (r == S_OK) r = payout->Save();
    // Only S_OK leads from one step to the next, so S_FALSE from any of the three ends up here as
    // a failure.
    if (r == S_FALSE) r = E_FAIL;
    if (FAILED(r)) {
      // the failure's description stays for the report
      ComPtr<IErrorInfo> info;
      // Taken before the rollback, whose own calls could replace the description, and put back
      // after it.
      GetErrorInfo(0, info.put());
      own.Rollback();
      SetErrorInfo(0, info.get());
      // A payout refused for its month: the reason is the month.
      if (r == GEN_E_NOMAINPAYOUT && !currentMonth_) com::set_error_info(r, NotPayrollMonthText(period_, month_));
      return r;
    }
    own.Commit();
    *saved = true;
    return S_OK;
  });
}

HRESULT GeneratorCore::ReportedPayout(IUnknown* self, IWyplatyGenRaport* report, LONG* saved) {
  bool ok = false;
  HRESULT stop = S_OK;
  const HRESULT result = MakePayout(self, &ok, &stop);
  // Only a missing payout object stops the run here. A refused payout goes into the report and the
  // run goes on: of three sources with the second refused, saved ends at 2 and the report gets
  // three rows.
  if (FAILED(stop)) return stop;
  if (ok) ++*saved;
  return report->DodajWyplate(self, result);
}

HRESULT GeneratorCore::RunIntoList(IUnknown* self, db::Recordset& rows, const wchar_t* idField, LONG mode,
                                   HRESULT none, IUnknown* reportArgument) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IWyplatyGenRaport> report;
    HRESULT hr = QueryReport(reportArgument, report);
    if (FAILED(hr)) return hr;
    // The rows need a cursor that can count, since ADO answers -1 for one that cannot and the test
    // below takes that as empty.
    const LONG count = rows.RecordCount();
    if (count < 1) return com::set_error_info(none, varimo::message_text(none));
    if (!report) return E_POINTER;
    if (FAILED(hr = report->Inicjuj(instance_.get(), mode, month_))) return hr;
    rows.MoveFirst();
    if (FAILED(hr = PrepareScripts())) return hr;
    RunProgress progress(instance_.get(), L"Generowanie wypłat", count);
    // Each payout in a transaction of its own: what was saved stays.
    LONG saved = 0;
    for (; !rows.EndOfFile(); rows.MoveNext()) {
      // Set before the payout is made, because the payout is given self and can ask it for the
      // current source.
      sourceId_ = rows.Fields()->Item(idField)->Value().to_long();
      progress.Step();
      // Leaving early still closes the progress window, through the destructor.
      if (FAILED(hr = ReportedPayout(self, report.get(), &saved))) return hr;
    }
    progress.Close();
    return S_OK;
  });
}

HRESULT GeneratorCore::EndList(db::TransactionScope& scope, IWyplatyGenRaport* report, LONG saved) {
  // One saved payout is enough to keep the list: with one of ten saved, the list is committed with
  // that one.
  if (saved > 0) {
    scope.Commit();
    return S_OK;
  }
  scope.Rollback();
  // listId_ is above 0 only when a list was saved before the rollback; without one there is
  // nothing to tell the report.
  return listId_ > 0 ? report->WynikLP(VARIANT_FALSE) : S_OK;
}

}  // namespace payroll::generators
