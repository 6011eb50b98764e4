// The detailed payslips of payouts, printed singly, as a series or e-mailed
// through the host's print component (definition 515), with the seven data
// sources of the payslip report views. The payouts window and the command
// line share these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "payroll/components/faces.h"
#include "platform/com/com.h"
#include "platform/com/ptr.h"
#include "platform/db/ado.h"

namespace payroll::print {

inline constexpr LONG kDefPayslip = 515, kDefListsSummary = 519, kDefSummaryPayslips = 566, kDefCashDocument = 132;

// How a series of documents went: done of total, and the payouts that failed
// with the reason of each.
struct SeriesOutcome {
  LONG done = 0, total = 0;
  std::vector<std::pair<LONG, std::wstring>> failed;
  // "Wydrukowano 2 z 3 odcinków wypłat.\nNie wydrukowano: wypłata 7 (reason)."
  // with verb "Wydrukowano"/"Wysłano"; empty when nothing failed.
  std::wstring Message(bool mailed) const;
};

// The rows of the text on the connection: client cursor, static, read-only.
com::ComPtr<db::Recordset> OpenReadOnly(db::Connection* c, const std::wstring& sql);

// The print component made (CLSID_HostPrint), given the data factory (39)
// and the definition (4); a negative answer of 4 is a failure.
HRESULT MakePrintComponent(IUnknown* dataFactory, LONG definition, com::ComPtr<IHostPrintComponent>* print);

// The seven sources of a payout's payslip, opened on the connection (client
// cursor, static, read-only) and handed to the component: document id (63),
// person (60, ID_PRACOWNIKA of the main source) and the sources (29) in the
// report's order. The main source is kept for the caller.
HRESULT FillPayslip(IHostPrintComponent* print, db::Connection* c, LONG payoutId,
                    com::ComPtr<db::Recordset>* main = nullptr);

// One payout: printed (40). Several: a series (15; any other answer prints
// nothing and is returned), each payout filled and printed (12); a payout
// that fails is noted and the series goes on.
HRESULT PrintPayslips(IUnknown* dataFactory, db::Connection* c, const std::vector<LONG>& ids, SeriesOutcome* out);

struct PayslipMail {
  std::wstring subject = L"Odcinek z wypłaty";
  std::wstring body;
  bool sendAutomatically = true, addDocumentNumber = true, addEmployeeName = true;
};

// The subject, then " " and each non-empty blank-separated part of the
// employee's name, then " " and the list number, as the options ask.
std::wstring PayslipSubject(const PayslipMail& mail, std::wstring_view employee, std::wstring_view listNumber);

// pr_EMail of each payout's employee; empty for none.
HRESULT ReadPayslipAddresses(db::Connection* c, const std::vector<LONG>& ids, std::vector<std::wstring>* addresses);

// Each payout filled as for printing and e-mailed (14) with its own subject;
// a payout that fails is noted and the others go on.
HRESULT EmailPayslips(IUnknown* dataFactory, db::Connection* c, const std::vector<LONG>& ids, const PayslipMail& mail,
                      SeriesOutcome* out);

inline constexpr wchar_t kNoAddressWarning[] =
    L"Pracownicy znajdujący się na wybranych dokumentach nie posiadają adresu email.\nNie można wysłać żadnego z "
    L"wybranych dokumentów.";

}  // namespace payroll::print
