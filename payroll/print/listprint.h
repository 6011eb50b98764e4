// Printing a payroll list through the host's print component (the list, its
// cash variant, the payslips of its payouts, a report for a period), printing
// it to a file with the extra report parameters, and the entry of the payout
// generation wizard.
#pragma once

#include "payroll/components/faces.h"
#include "payroll/lists/faces.h"
#include "platform/com/com.h"
#include "platform/com/ptr.h"

// The payout generation wizard, reached through its class id: Init hands it
// the host object, the mode (0 lists from contracts, 2 a free list, 9 without
// a template), the chosen template and pay set (empty when none) and the skin
// value; Show runs it modally.
struct IWyplatyGenWizard : IUnknown {
  virtual HRESULT Init(IUnknown* host, LONG mode, VARIANT templ, VARIANT paySet, LONG skin) = 0;
  virtual HRESULT Show(LONG* result) = 0;

 protected:
  ~IWyplatyGenWizard() = default;
};
PAVENTO_IID(IWyplatyGenWizard, "{D7C66AC1-5BD2-4A1B-B2DF-FC71475F12E2}");

// The choice of a payroll-list template (and, for a free list, of a pay
// set), reached through its class id: S_OK with the choice, S_FALSE when the
// user cancelled.
struct IPayrollTemplateChoice : IUnknown {
  virtual HRESULT Choose(IUnknown* host, VARIANT* templ, VARIANT* paySet) = 0;

 protected:
  ~IPayrollTemplateChoice() = default;
};
PAVENTO_IID(IPayrollTemplateChoice, "{2CFB1752-86BB-4992-9E04-2B1BB6AB2986}");

namespace payroll::print {

inline constexpr CLSID CLSID_WyplatyGenSheet = make_guid("{E7581CDA-23C1-4495-AB68-92AA9EACD997}");
// Template for lists from contracts; template and pay set for a free list.
inline constexpr CLSID CLSID_SzablonLpWybor = make_guid("{189DEC51-83CE-4C77-89FF-FBDF2E2FBD66}");
inline constexpr CLSID CLSID_SzablonLpZpWybor = make_guid("{99AAD8C5-92F6-47C6-AAD9-773487085AD5}");

// Print kinds.
inline constexpr LONG kPrintPayrollList = 513;
inline constexpr LONG kPrintCashPayrollList = 514;
inline constexpr LONG kPrintPayslips = 516;
inline constexpr LONG kPrintPeriodReport = 519;

// The list holds payouts of a wrong status and the parameters block the print.
inline constexpr HRESULT kPrintBlocked = static_cast<HRESULT>(0x800412C2);

inline constexpr wchar_t kWrongStatusQuestion[] =
    L"Lista płac zawiera wypłaty o nieprawidłowym statusie.\nCzy na pewno wydrukować?";

// The component made, given the host object and the kind, checked against
// the list's payout statuses and given the list's header parameters. S_OK
// with out set; S_FALSE when the user declined; kPrintBlocked; a failure.
HRESULT PreparePayrollListPrint(com::ComPtr<IHostPrintComponent>& out, IUnknown* host, LONG kind, LONG listId);

// Prepares, chooses the definition (0: the component's default) and prints.
HRESULT PrintPayrollList(IUnknown* host, LONG kind, LONG listId, LONG definitionId);

// Prints to the file with the parameters. A print that cannot run (declined,
// blocked) is a failure with its reason, never a success without the file.
HRESULT PrintPayrollListToFile(IUnknown* host, const ListaPlacWydrParams& params, const VARIANT& listId,
                               BSTR file);

// Starts the payout generation wizard in the mode (0, 2 or 9; others do
// nothing).
HRESULT RunPayoutGenerationWizard(IUnknown* host, LONG mode);

}  // namespace payroll::print
