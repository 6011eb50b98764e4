// What the generators that make new payroll lists share: the host instance
// and its connection, the payroll period read at Attach and the month check,
// the month of generation, the current list, template and source, the
// script runner kept for later runs (with its temporary DLL, until the
// generator goes), and the steps of a run: the report, the script check,
// the progress window, a list made in its own transaction and each payout
// under a savepoint of its own.
#pragma once

#include <functional>
#include <string>

#include "host/itf/instance.h"
#include "host/itf/item.h"
#include "payroll/generators/faces.h"
#include "payroll/scripts/managers.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/db/transaction.h"

namespace payroll::generators {

struct PayrollPeriod {
  LONG year = 0, month = 0;
  bool switchA = false, switchB = false;
  bool flag = false;  // the further values of the period's month
  LONG year2 = 0, month2 = 0;
};

// The last day of the month the period designates for generation.
DATE PayrollMonth(const PayrollPeriod& period);
// Whether the date falls in the month the period designates for generation.
bool IsCurrentPayrollMonth(const PayrollPeriod& period, DATE date);
// What a payout of a month other than the payroll month is told: both
// months and how the payroll month is changed, ended by a line break.
std::wstring NotPayrollMonthText(const PayrollPeriod& period, DATE month);
// The month's last day of the period's month, or of the month after it when
// switch B is on.
DATE DefaultMonth(const PayrollPeriod& period);
// A date the calendar can hold (1899-12-31 to 9999-12-31).
bool ValidDate(DATE date);
// The last day of the month of a date.
DATE MonthEnd(DATE date);
// "DateDiff(month,up_DataOd,...)>=0 and ...": a contract active in the month.
std::wstring ActiveContractCondition(DATE month);
// "upz_McWyplacania<n>=1"
std::wstring PaidInMonthCondition(DATE month);

// The in-memory data sets' fields: updatable, may be null.
constexpr LONG kFieldAttributes = 0x44;
inline bool RsEmpty(db::Recordset& rs) { return rs.BOF() && rs.EndOfFile(); }
inline com::Variant RsValue(db::Recordset& rs, const wchar_t* field) { return rs.Fields()->Item(field)->Value(); }
inline LONG RsLong(db::Recordset& rs, const wchar_t* field) { return RsValue(rs, field).to_long(); }

// The host's progress window for a run; closed (slots 7, 9, 4) when it goes.
class RunProgress {
 public:
  RunProgress(IUnknown* instance, const wchar_t* caption, LONG maximum);
  ~RunProgress();
  void Step();
  void Close();

 private:
  com::ComPtr<IPtxProgress> p_;
  LONG position_ = 0;
};

class GeneratorCore {
 public:
  ~GeneratorCore();

 protected:
  // Steps 1 to 3 of Attach: instance, connection, payroll period.
  HRESULT AttachHost(IUnknown* instance);
  // Steps 1 and 2 alone.
  HRESULT AttachConnection(IUnknown* instance);
  // A prepared script runner handed over (IScriptManager_Run of the
  // argument; none for null or an object without it): no DLL of the
  // generator's own is written for it.
  HRESULT HandRunner(IUnknown* runner);
  // The payroll period read again from the instance.
  HRESULT ReadPeriod();
  HRESULT GiveInstance(IUnknown** out) const;
  HRESULT GiveListNumber(BSTR* out) const;
  HRESULT GiveMonth(DATE* out) const;
  HRESULT GiveTemplateId(VARIANT* out) const;
  HRESULT GiveRunner(IUnknown** out) const;
  HRESULT GiveMonths(LONG* year, LONG* month, LONG* count) const;
  HRESULT GiveNextMonth(VARIANT_BOOL* present, LONG* year, LONG* month) const;

  // An existing list chosen: its id kept whatever follows, its number,
  // month and template read, an approved list (GEN_E_LISTAPPROVED), an
  // unknown one, or one before the payroll period (GEN_E_LISTBEFOREPERIOD)
  // refused; the refusal is kept for the run (KeepRefusal for a later one).
  HRESULT ChooseExistingList(LONG id);
  HRESULT KeepRefusal(HRESULT hr);
  // The refusal of the list chosen, with its error information, or S_OK.
  HRESULT ListRefusal() const;

  // The report argument: empty when it has no IWyplatyGenRaport.
  static HRESULT QueryReport(IUnknown* argument, com::ComPtr<IWyplatyGenRaport>& report);
  // The script check and, when scripts exist and no runner is held, the runner.
  HRESULT PrepareScripts();
  // A new list of the template in hand: created, own transaction off, New
  // with the template id, filled, validated, saved; its id and number kept
  // (the number also of a list that failed, when it got one). With strict,
  // fill runs even when New failed and only S_OK goes on (S_FALSE of Save
  // fails); else each step only after the last succeeded. The list's result
  // code is returned.
  HRESULT MakeList(const std::function<HRESULT(IUnknown* list)>& fill, bool strict);
  // The payout of the source in hand under a savepoint; nothing of it stays
  // when New, Validate or Save fails. *stop is set with the code when the
  // payout object could not be made (the run stops).
  HRESULT MakePayout(IUnknown* self, bool* saved, HRESULT* stop);
  // MakePayout with its report row, one more saved counted; what stops the
  // run (no payout object, a failing report) is returned.
  HRESULT ReportedPayout(IUnknown* self, IWyplatyGenRaport* report, LONG* saved);
  // The run into the existing list: the report begun in the mode, scripts,
  // then for each row of rows (its idField the current source) a payout in
  // its own transaction with its report row. A run with no row answers none.
  HRESULT RunIntoList(IUnknown* self, db::Recordset& rows, const wchar_t* idField, LONG mode, HRESULT none,
                      IUnknown* reportArgument);
  // The list's transaction ended: committed when a payout was saved, else
  // rolled back and, for a list that was saved, the report told so.
  HRESULT EndList(db::TransactionScope& scope, IWyplatyGenRaport* report, LONG saved);

  com::ComPtr<IPtxInstance> instance_;
  com::ComPtr<db::Connection> connection_;
  PayrollPeriod period_;
  DATE month_ = 0;
  bool currentMonth_ = false;
  com::ComPtr<IScriptManager_Run> runner_;
  std::wstring runnerPath_;
  bool ownRunner_ = false;  // prepared here, not handed over
  // The generators of chosen components check that scripts exist only, not
  // the .NET run time; without it their payouts run no script.
  bool scriptsWithoutDotNetCheck_ = false;
  LONG listId_ = 0;
  std::wstring listNumber_;
  bool hasListNumber_ = false;
  com::Variant templateId_;
  LONG sourceId_ = 0;

 private:
  HRESULT ReadExistingList();
  HRESULT CheckListMonth();
  HRESULT refusal_ = S_OK;
  std::wstring refusalText_;
};

// A generator object over Itfs (IGeneratorWyplat_Base among them): the
// values every generator answers alike.
template <class... Itfs>
class GeneratorBaseObject : public com::Object<Itfs...>, public GeneratorCore {
 public:
  // IGeneratorWyplat_Base
  HRESULT GetInstance(IUnknown** out) override { return GiveInstance(out); }
  HRESULT get_IdBiezacegoObiektu(LONG* id) override {
    if (!id) return E_INVALIDARG;
    *id = sourceId_;
    return S_OK;
  }
  HRESULT get_ScriptsRunner(IUnknown** runner) override { return GiveRunner(runner); }
  HRESULT get_IdListyPlac(LONG* id) override {
    if (!id) return E_INVALIDARG;
    *id = listId_;
    return S_OK;
  }
  HRESULT put_IdListyPlac(LONG id) override {
    listId_ = id;
    return S_OK;
  }
  HRESULT GetMonth(DATE* month) override { return GiveMonth(month); }
  HRESULT GetTemplateId(VARIANT* id) override { return GiveTemplateId(id); }
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* on) override {
    if (!on) return E_INVALIDARG;
    *on = currentMonth_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

// The list-making generators: IGeneratorWyplat_LP among Itfs too.
template <class... Itfs>
class GeneratorObject : public GeneratorBaseObject<Itfs...> {
 public:
  // IGeneratorWyplat_LP
  HRESULT PodajDostepneMiesiace(LONG* y, LONG* m, LONG* n) override { return this->GiveMonths(y, m, n); }
  HRESULT PodajKolejnyMiesiacUP(VARIANT_BOOL* p, LONG* y, LONG* m) override {
    return this->GiveNextMonth(p, y, m);
  }
};

}  // namespace payroll::generators
