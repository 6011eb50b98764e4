// The host's payroll components and business objects, as the extended
// payroll creates them by class id, with the interfaces it calls. Each
// interface is an abstract class whose methods stand in vtable slot order
// (IUnknown is slots 0 to 2); a comment gives each slot's number.
#pragma once

#include "host/itf/itf.h"
#include "platform/com/slots.h"

inline constexpr CLSID CLSID_HostEmployee = make_guid("{2481C238-368A-4D5A-82A7-224E72EFC341}");
inline constexpr CLSID CLSID_HostEmploymentContract = make_guid("{89AB8BF5-C796-4F1A-908D-521D27AF6446}");
inline constexpr CLSID CLSID_HostCivilContract = make_guid("{F5521A48-DB92-43B8-8A0E-CA16E86D7B41}");
inline constexpr CLSID CLSID_HostWorkCalendar = make_guid("{CC32EB9B-BB0F-44AF-8C00-FB7A9A6EABCB}");
inline constexpr CLSID CLSID_HostEmployeeTime = make_guid("{40DBD68D-F85B-472D-BD4B-733E8EC0DCB4}");
inline constexpr CLSID CLSID_HostCalendarObject = make_guid("{77F78E7A-39B2-44F8-B582-F4FF1EAAF3F6}");
inline constexpr CLSID CLSID_HostSettlementRecords = make_guid("{70F64E91-14B4-4DC0-BB6F-82A3E49C5F2F}");
inline constexpr CLSID CLSID_HostSettlementPosition = make_guid("{FF6C55D9-A662-4DF3-B5DC-AF0B56C14CF8}");
inline constexpr CLSID CLSID_HostSeniority = make_guid("{6660CF1C-5807-4B0F-A44F-387DB880EA02}");
// The pay-component template of the basic payroll: data set 0 its
// sl_WzorzecSkladnikaPlacowego row.
inline constexpr CLSID CLSID_HostPayTemplate = make_guid("{EB2C247D-195E-4276-8666-3BCCFB267ED3}");
// The employee search of the selection edits (IPtxSenseSearch, host/itf/lookup.h).
inline constexpr CLSID CLSID_HostEmployeeSearch = make_guid("{90106696-C275-4332-A8A5-243CE86EA5BB}");
// The employee selection list (IPtxLookup, IPtxView; host/itf/lookup.h).
inline constexpr CLSID CLSID_HostEmployeeSelection = make_guid("{7FAB6188-0E3C-4EC6-A6D4-4D8C4AB23333}");
// The employment-contract selection list (IPtxLookup, IPtxView); its result
// rows carry up_Id first.
inline constexpr CLSID CLSID_HostEmploymentContractSelection = make_guid("{6E14E02B-50DE-4E58-96BF-56EC8D7DBC9E}");

// The insurance titles of an employee: the civil-law contracts and the
// employment contracts in force on a day.
inline constexpr CLSID CLSID_HostInsuranceTitles = make_guid("{7CD86709-0D2A-4631-A3D0-F823765A696D}");
struct IInsuranceTitles : IUnknown {
  // 3: the host instance (or the data provider, or a db::Connection) and the
  // employee
  virtual HRESULT Prepare(IUnknown* instance, LONG employee) = 0;
  // 4: the earliest start of the employee's employment contracts (plb_Umowa)
  // in force on the day with sickness insurance; S_FALSE (and 0) for none
  virtual HRESULT EmploymentInsuredSince(DATE day, DATE* since) = 0;
  // 5: a new VT_I4 array of the ids (ucp_Id) of the employee's civil-law
  // contracts in force on the day, in id order; empty for none
  virtual HRESULT ContractsInForce(DATE day, SAFEARRAY** ids) = 0;
 protected:
  ~IInsuranceTitles() = default;
};
PAVENTO_IID(IInsuranceTitles, "{6250F7EF-D7B0-422E-8563-E8B4337C2045}");
inline constexpr IID IID_IInsuranceTitles = iid_of<IInsuranceTitles>();
// The civil-law contract selection list (IPtxLookup, IPtxView); its result
// rows carry ucp_Id first.
inline constexpr CLSID CLSID_HostCivilContractSelection = make_guid("{7E3B5A3C-485B-41EC-9D0E-D1C7683F981D}");

// The data of a loaded civil-law contract (a row of plb_UmowaCP), as its
// bills read it. Percents are currency values (20 is 20 %).
struct ICivilContractData : IUnknown {
  // 3: the contractor's employee id
  virtual HRESULT GetEmployeeId(LONG* employee) = 0;
  PAVENTO_RESERVED_SLOTS(4, 4)
  // 5: the numbering format of its bills' numbers (-1 for none)
  virtual HRESULT GetNumberingDefinition(LONG* format) = 0;
  PAVENTO_RESERVED_SLOTS(6, 6)
  // 7: the bill text (VT_I4 td_Id, or VT_NULL)
  virtual HRESULT GetBillText(VARIANT* text) = 0;
  // 8: the income kind (VT_I4, or VT_NULL)
  virtual HRESULT GetIncomeKind(VARIANT* kind) = 0;
  // 9: the contract date (its start)
  virtual HRESULT GetContractDate(DATE* date) = 0;
  PAVENTO_RESERVED_SLOTS(10, 10)
  // 11: its end date (0.0 for none)
  virtual HRESULT GetEndDate(DATE* date) = 0;
  PAVENTO_RESERVED_SLOTS(12, 14)
  // 15: the text of its bills' numbers (a new BSTR, empty for none)
  virtual HRESULT GetNumberingText(BSTR* text) = 0;
  PAVENTO_RESERVED_SLOTS(16, 24)
  // 25: the contract amount
  virtual HRESULT GetAmount(CY* amount) = 0;
  PAVENTO_RESERVED_SLOTS(26, 30)
  // 31: the income costs: kind 1 a percent, 2 a fixed amount; the amount,
  // the percent and whether they are author-rights costs
  virtual HRESULT GetCostSettings(LONG* kind, CY* amount, CY* percent, VARIANT_BOOL* authorRights) = 0;
  // 32: the tax percent; S_FALSE and the statutory rate at the day given
  // when the contract follows the law's rate
  virtual HRESULT GetTaxPercent(DATE at, CY* percent) = 0;
  PAVENTO_RESERVED_SLOTS(33, 33)
  // 34: the text of the bridging-pension fund (VT_BSTR, or VT_NULL)
  virtual HRESULT GetBridgingFundText(VARIANT* text) = 0;
  PAVENTO_RESERVED_SLOTS(35, 46)
  // 47: the switches: pension, disability, sickness, accident, health, FP,
  // FGŚP, FEP, no monthly cap of the sickness base, health cap on the
  // deductible part, health not deductible, a twelfth, FP only from the
  // minimum wage
  virtual HRESULT GetSwitches(VARIANT_BOOL* pension, VARIANT_BOOL* disability, VARIANT_BOOL* sickness,
                              VARIANT_BOOL* accident, VARIANT_BOOL* health, VARIANT_BOOL* fp, VARIANT_BOOL* fgsp,
                              VARIANT_BOOL* fep, VARIANT_BOOL* noSicknessCap, VARIANT_BOOL* healthCapDeductible,
                              VARIANT_BOOL* healthNotDeductible, VARIANT_BOOL* twelfth,
                              VARIANT_BOOL* fpFromMinimumWage) = 0;
  PAVENTO_RESERVED_SLOTS(48, 52)
  // 53: how what the contractor receives is split: mode 0 the percent of
  // it plus the amount by transfer, the rest in cash
  virtual HRESULT GetTransferSettings(LONG* mode, CY* amount, CY* percent) = 0;
  // 54: the category (VT_I4, or VT_NULL)
  virtual HRESULT GetCategory(VARIANT* category) = 0;
  PAVENTO_RESERVED_SLOTS(55, 55)
  // 56: the waiting days of sickness cover
  virtual HRESULT GetWaitingDays(LONG* days) = 0;
  PAVENTO_RESERVED_SLOTS(57, 57)
  // 58: the double-taxation avoidance value
  virtual HRESULT GetDoubleTaxation(SHORT* value) = 0;
  // 59: non-zero when the under-26 exemption is admitted
  virtual HRESULT GetYoungExemptionAdmitted(LONG* admitted) = 0;

 protected:
  ~ICivilContractData() = default;
};
PAVENTO_IID(ICivilContractData, "{3DDD0D19-AAEC-4A54-BD4C-99E4714A53A0}");

// The employee's capital plan at a date: rates are percentages as currency;
// a day without participation gives 0 rates and VARIANT_FALSE.
struct IEmployeePPK : IUnknown {
  // 3: the employer's additional rate
  virtual HRESULT GetEmployerAdditionalRate(DATE at, CY* rate) = 0;
  // 4: the employee's basic rate (the statutory one unless the employee has his own)
  virtual HRESULT GetEmployeeBasicRate(DATE at, CY* rate) = 0;
  // 5: the employee's additional rate
  virtual HRESULT GetEmployeeAdditionalRate(DATE at, CY* rate) = 0;
  // 6: whether the employee takes part
  virtual HRESULT IsParticipant(DATE at, VARIANT_BOOL* takesPart) = 0;
 protected:
  ~IEmployeePPK() = default;
};
PAVENTO_IID(IEmployeePPK, "{F231A219-C33D-4EDE-B86A-A992D3FC5FEA}");
inline constexpr IID IID_IEmployeePPK = iid_of<IEmployeePPK>();

// The income-tax exemption of the young: from 2019-08-01 up to and
// including the employee's 26th birthday.
struct IEmployeeYoungExemption : IUnknown {
  // 3: whether the exemption applies on the day
  virtual HRESULT IsExempt(DATE at, VARIANT_BOOL* exempt) = 0;
 protected:
  ~IEmployeeYoungExemption() = default;
};
PAVENTO_IID(IEmployeeYoungExemption, "{6A83E185-924D-46FB-965D-96DE471A3466}");
inline constexpr IID IID_IEmployeeYoungExemption = iid_of<IEmployeeYoungExemption>();

// The employee's data as the bill calculator asks for it.
struct IEmployeeData : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 45)
  // 46: non-zero when the income-tax exemption of the young applies on the day
  virtual HRESULT IsYoungExemptAt(DATE at, LONG* exempt) = 0;

 protected:
  ~IEmployeeData() = default;
};
PAVENTO_IID(IEmployeeData, "{0776155B-A12D-4C0B-8D69-6557C81A6BB1}");

// An employee's work calendar by day (see calendar.h for the day record).
// Minutes are int32; day types 0 working, 1 free, 2 Sunday or holiday;
// absence kinds 0 to 14 (ecp_Absencja). A day without an absence gives
// kind -1. The reversal twins answer as their normal slots do.
struct IWorkCalendar : IUnknown {
  // 3: the source (a db::Connection or the data provider), the employee and
  // the period the caller works on; days outside it may be asked too
  virtual HRESULT OpenMonth(IUnknown* source, LONG employee, DATE first, DATE last) = 0;
  // 4: the day's norm and night norm, scaled by the working-time fraction
  virtual HRESULT DayNorm(DATE day, LONG* norm, LONG* nightNorm) = 0;
  // 5: the day type
  virtual HRESULT DayType(DATE day, LONG* type) = 0;
  // 6: the day's work: worked, night worked, paid overtime, paid night
  // overtime, overtime to settle, absence to deduct and to settle (minutes),
  // whether time records changed the planned day, the hour attribute
  // (VT_I4, or VT_NULL) and the halving flag
  virtual HRESULT DayWork(DATE day, LONG* worked, LONG* nightWorked, LONG* paidOvertime, LONG* paidNightOvertime,
                          LONG* overtimeToSettle, LONG* absenceToDeduct, LONG* absenceToSettle,
                          VARIANT_BOOL* changed, VARIANT* attribute, VARIANT_BOOL* halving) = 0;
  // 7: the hour ranges: A the worked ones, B the planned ones; each a
  // VT_ARRAY|VT_I4 of packed words (bits 0-15 end minute, 16-30 start
  // minute, bit 31 set for day-time 06:00-22:00) with a VT_ARRAY|VT_CY of
  // factors in percent, and their count
  virtual HRESULT DayRanges(DATE day, VARIANT* rangesA, VARIANT* factorsA, LONG* countA, VARIANT* rangesB,
                            VARIANT* factorsB, LONG* countB) = 0;
  // 8: whether the day has an absence of the kind (-1: any)
  virtual HRESULT HasAbsence(DATE day, LONG kind, VARIANT_BOOL* has) = 0;
  // 9: the kind of the day's absence
  virtual HRESULT DayAbsence(DATE day, LONG* kind) = 0;
  // 10: how the holiday pay of the day's absence is reckoned: fixed part 0,
  // 3 or 12 months, variable part 3 or 12; the third value is 0
  virtual HRESULT AbsenceHolidayMode(DATE day, LONG* fixedPart, LONG* variablePart, LONG* third) = 0;
  // 11: S1 1 when a contract covers the day, S2 1 when time records name it
  virtual HRESULT DayStatus(DATE day, LONG* s1, LONG* s2) = 0;
  // 12: the kind of a second absence on the day
  virtual HRESULT SecondAbsence(DATE day, LONG* kind) = 0;
  // 13: the second absence: result 0 when there is one, its code and percentage
  virtual HRESULT SecondAbsenceDetails(DATE day, LONG* result, BSTR* code, CY* percentage) = 0;
  // 14: the holiday modes of the second absence
  virtual HRESULT SecondAbsenceHolidayMode(DATE day, LONG* fixedPart, LONG* variablePart, LONG* third) = 0;
  // 15: the working days (days with a norm) and the norm minutes of the days
  // from first to last
  virtual HRESULT NormOfRange(DATE first, DATE last, LONG* workingDays, LONG* minutes) = 0;
  // 16: 1 when a settling document (ecp_Blokada) covers the day
  virtual HRESULT DayFlag(DATE day, LONG* flag) = 0;
  PAVENTO_RESERVED_SLOTS(17, 46)
  // 47: a holiday-leave day (kinds 1, 14) in the period
  virtual HRESULT NeedsHolidayBases1(DATE first, DATE last, LONG a, LONG b, LONG c, VARIANT_BOOL* found) = 0;
  // 48: a paid absence other than holiday (kinds 5, 6, 7, 10, 11)
  virtual HRESULT NeedsHolidayBases3(DATE first, DATE last, LONG a, LONG b, VARIANT_BOOL* found) = 0;
  // 49: a holiday-leave day whose fixed part is reckoned from months (mode 3 or 12)
  virtual HRESULT NeedsHolidayBases2(DATE first, DATE last, VARIANT_BOOL* found) = 0;
  // 50: slot 49 of the reversal pass
  virtual HRESULT NeedsHolidayBases2Reversal(DATE first, DATE last, VARIANT_BOOL* found) = 0;
  PAVENTO_RESERVED_SLOTS(51, 54)
  // 55: the days of the absence covering the day, counted from its first day
  // up to the day (0 without one); other: its kind
  virtual HRESULT CoveringAbsenceLength(DATE day, LONG* days, LONG* other) = 0;
  PAVENTO_RESERVED_SLOTS(56, 57)
  // 58: the day's absence: result 0 when there is one (1 when not), its code,
  // three texts (the kind's name, the record's dates, empty), percentage,
  // occupational, rehabilitation flag, benefit percentage and maternity
  // flag; any output may be null
  virtual HRESULT AbsenceDetails(DATE day, LONG* result, BSTR* code, BSTR* text1, BSTR* text2, BSTR* text3,
                                 CY* percentage, VARIANT_BOOL* occupational, VARIANT_BOOL* flag, CY* amount,
                                 VARIANT_BOOL* maternity) = 0;
  PAVENTO_RESERVED_SLOTS(59, 60)
  // 61: whether the period of slot 3 holds any absence
  virtual HRESULT AnyAbsenceInPeriod(VARIANT_BOOL* found) = 0;
  // 62: the day's benefit: the absence's kind (-1 without one), its percent
  // paid, whether it is occupational (an accident at work), its benefit
  // code and the percent of a rehabilitation benefit (100.00 unless the
  // absence's rehabilitation switch gives its own); a day without an
  // absence leaves the outputs as the caller set them
  virtual HRESULT BenefitDay(DATE day, LONG* kind, LONG* percent, VARIANT_BOOL* flagged, BSTR* code, CY* factor) = 0;
  // 63: a sickness-type absence (kinds 0, 2, 8) in the period
  virtual HRESULT SicknessInPeriod(DATE first, DATE last, VARIANT_BOOL* found) = 0;
  // 64: slot 63 of the reversal pass
  virtual HRESULT SicknessInPeriodReversal(DATE first, DATE last, VARIANT_BOOL* found) = 0;
  // 65: the period's overtime to settle, absence to settle and time off
  // (minutes)
  virtual HRESULT SettlementPeriodMinutes(DATE first, DATE last, LONG* overtime, LONG* absence, LONG* timeOff) = 0;
  // 66: the norm minutes and working days of the period, under the calendar
  // and fraction of the contract in force on the reference date
  virtual HRESULT NormBetween(DATE first, DATE last, DATE contractDate, LONG* minutes, LONG* workingDays) = 0;
  PAVENTO_RESERVED_SLOTS(67, 67)
  // 68: the days of continuous absence from the first day up to the day
  virtual HRESULT ContinuousAbsenceDays(DATE from, DATE day, LONG* days, LONG* other) = 0;
  PAVENTO_RESERVED_SLOTS(69, 72)
  // 73: slot 47 of the reversal pass
  virtual HRESULT NeedsHolidayBases1Reversal(DATE first, DATE last, LONG a, LONG b, LONG c, VARIANT_BOOL* found) = 0;
  // 74: slot 48 of the reversal pass
  virtual HRESULT NeedsHolidayBases3Reversal(DATE first, DATE last, LONG a, LONG b, VARIANT_BOOL* found) = 0;
 protected:
  ~IWorkCalendar() = default;
};
PAVENTO_IID(IWorkCalendar, "{83D12DB1-E27C-440B-9BE0-494AB3920091}");
inline constexpr IID IID_IWorkCalendar = iid_of<IWorkCalendar>();

// Settling an employee's time records by a payout (same object as the work
// calendar).
struct ITimeRecordsSettlement : IUnknown {
  // 3: the data provider (or a db::Connection) and the employee
  virtual HRESULT Open(IUnknown* provider, LONG employee) = 0;
  // 4: a document of the kind (1 a bill) settles the period: an ecp_Blokada
  // row of the kind and document; the other values are those the bill
  // passes (0, 0, its text, 0 and four VT_NULL)
  virtual HRESULT SettleByDocument(DATE first, DATE last, LONG kind, LONG document, LONG a, LONG b, BSTR text, LONG c,
                                   VARIANT v1, VARIANT v2, VARIANT v3, VARIANT v4) = 0;
  // 5: the payout settles the period: an ecp_Blokada row, the period's
  // records and the corrections it settles marked with the payout
  virtual HRESULT Settle(DATE first, DATE last, LONG kind, LONG payout, LONG benefitDays, LONG firstBenefitDay,
                         LONG sickBaseValue, BSTR document, VARIANT_BOOL corrects, IUnknown* continuity) = 0;
  // 6: the settlement of the document of the kind (0 a payout, 1 a bill) is
  // undone; only a payout's marks the time records themselves
  virtual HRESULT Unsettle(LONG kind, LONG payout) = 0;
 protected:
  ~ITimeRecordsSettlement() = default;
};
PAVENTO_IID(ITimeRecordsSettlement, "{FECAEA4C-D1C8-46E0-86CA-FA74009C60B9}");
inline constexpr IID IID_ITimeRecordsSettlement = iid_of<ITimeRecordsSettlement>();

// An employee's contracts over time.
struct IEmployeeTime : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 6)
  // 7: the source (the data provider, the host instance or a db::Connection)
  // and the employee
  virtual HRESULT Open(IUnknown* source, LONG employee) = 0;
  // 8: the register code of the day: the work calendar (kal_Id) of the
  // contract in force (VT_I4), VT_NULL without one
  virtual HRESULT RegisterCode(DATE day, VARIANT* code) = 0;
  PAVENTO_RESERVED_SLOTS(9, 9)
  // 10: the working-time fraction n / m of the contract in force (1 / 1 without
  // one)
  virtual HRESULT NightPayFraction(DATE day, LONG* n, LONG* m) = 0;
  // 11: the chain of contracts that follow each other without a gap up to the
  // one in force on the day: their ids "1,2" and the chain's first day
  // (VT_DATE; VT_NULL and "" without a contract)
  virtual HRESULT BaseContractChain(DATE day, BSTR* ids, VARIANT* from) = 0;
  // 12: the same for the gross sick base
  virtual HRESULT GrossBaseContractChain(DATE day, BSTR* ids, VARIANT* from) = 0;
  // 13: whether the month may enter the sick base: a contract covers a day of
  // it and no unpaid absence (kinds 3, 4, 9, 12) fills the whole month
  virtual HRESULT SicknessBaseMonth(IUnknown* connection, DATE month, VARIANT_BOOL* enters) = 0;
  // 14: the ids of the contracts begun by the day, "(1,2)" ("()" for none)
  virtual HRESULT ContractIdList(DATE day, BSTR* list, VARIANT* unused) = 0;
  // 15: whether the day is a day off given for a holiday on a free day
  virtual HRESULT ExtraBaseDay(DATE day, VARIANT_BOOL* extra, VARIANT* out1, VARIANT* out2, VARIANT* out3) = 0;
  PAVENTO_RESERVED_SLOTS(16, 23)
  // 24: from a contract's first day to the end of its month: the working days
  // and the calendar days
  virtual HRESULT ContractStartDays(DATE start, LONG* workingDays, LONG* days) = 0;
 protected:
  ~IEmployeeTime() = default;
};
PAVENTO_IID(IEmployeeTime, "{A2573FEA-4267-4B6A-AE27-D8D1408ED96C}");
inline constexpr IID IID_IEmployeeTime = iid_of<IEmployeeTime>();

// A loaded work calendar (kal_Kalendarz, with Poland's holidays) by day.
struct IWorkCalendarDays : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 14)
  // 15: the working days from first to last
  virtual HRESULT CountWorkingDays(DATE first, DATE last, LONG* count) = 0;
  // 16: 0 for a working day, 1 for a free day, 2 for a Sunday or holiday
  virtual HRESULT DayCovered(DATE day, LONG* flag) = 0;
 protected:
  ~IWorkCalendarDays() = default;
};
PAVENTO_IID(IWorkCalendarDays, "{373BD143-BCFF-4E31-8EF5-7B96FBA4F9C5}");
inline constexpr IID IID_IWorkCalendarDays = iid_of<IWorkCalendarDays>();

// The employee's records a payout settles (kp_NaliczeniePotracenie: charges
// and deductions, piece-work, commissions; kp_KomornikPozyczkaDefinicja:
// bailiff attachments and loans). Enumerations answer S_OK while they give
// a record and S_FALSE at the end.
struct ISettlementRecords : IUnknown {
  // 3: takes the unsettled records of the contract's employee dated up to
  // last; mask bit 0 piece-work, 1 commissions, 2 charges and deductions
  virtual HRESULT Prepare(IUnknown* instance, LONG kind, LONG contract, DATE first, DATE last, LONG mask) = 0;
  // 4: the bailiff and loan deductions of the payout, within the net pay
  // less the amount free from deductions (free)
  virtual HRESULT PrepareDeductions(IUnknown* instance, LONG kind, LONG contract, DATE first, DATE last, LONG mask,
                                    CY net0, CY net0Again, CY free, CY net1, CY gross1, CY fraction) = 0;
  // 5: the prepared records are settled by the payout
  virtual HRESULT AfterAdd(LONG payout) = 0;
  PAVENTO_RESERVED_SLOTS(6, 6)
  // 7: the records settled by the payout are open again
  virtual HRESULT AfterDelete(IUnknown* provider, LONG kind, LONG payout) = 0;
  // 8: the piece-work amount prepared
  virtual HRESULT GetPieceWorkAmount(CY* amount) = 0;
  // 9: the commission amount prepared
  virtual HRESULT GetCommissionAmount(CY* amount) = 0;
  // 10: starts the charges and deductions: S_OK when there are some
  virtual HRESULT StartCharges() = 0;
  // 11: the next charge or deduction
  virtual HRESULT NextCharge(LONG* component, CY* amount) = 0;
  // 12: starts the bailiff and loan deductions of slot 4: S_OK when there are
  // some
  virtual HRESULT StartDeductions() = 0;
  // 13: the next one: the component, the amount deducted and the amount due
  virtual HRESULT NextDeduction(LONG* component, CY* amount, CY* due) = 0;
  // 14: starts the records of slot 4 for settlement positions
  virtual HRESULT StartPositions() = 0;
  // 15: the next: 0, the amount deducted, the amount due, what remains of the
  // definition after it, and the definition id
  virtual HRESULT NextPosition(LONG* unused, CY* deducted, CY* due, CY* remaining, LONG* definition) = 0;
 protected:
  ~ISettlementRecords() = default;
};
PAVENTO_IID(ISettlementRecords, "{93E06E2A-15C5-4860-8BA8-DA6432960B4A}");
inline constexpr IID IID_ISettlementRecords = iid_of<ISettlementRecords>();

// The columns of a settlement position (kp_PozycjaDefinicji).
struct ISettlementPositionData : IUnknown {
  // 3: marks the position as being removed (-1) or not (0)
  virtual HRESULT PutRemoving(LONG removing) = 0;
  // 4: the status the position keeps while it is removed
  virtual HRESULT PutRemovalStatus(LONG status) = 0;
  // 5: kpp_Data
  virtual HRESULT GetDate(DATE* date) = 0;
  // 6: kpp_Data
  virtual HRESULT PutDate(DATE date) = 0;
  // 7: kpp_Opis
  virtual HRESULT GetText(BSTR* text) = 0;
  // 8: kpp_Opis
  virtual HRESULT PutText(BSTR text) = 0;
  // 9: kpp_KwotaWyliczona
  virtual HRESULT GetComputed(CY* amount) = 0;
  // 10: kpp_KwotaWyliczona
  virtual HRESULT PutComputed(CY amount) = 0;
  // 11: kpp_KwotaPotracona
  virtual HRESULT GetDeducted(CY* amount) = 0;
  // 12: kpp_KwotaPotracona
  virtual HRESULT PutDeducted(CY amount) = 0;
  // 13: kpp_Status
  virtual HRESULT GetStatus(LONG* status) = 0;
  // 14: kpp_Status
  virtual HRESULT PutStatus(LONG status) = 0;
  // 15: kpp_Dokument
  virtual HRESULT GetDocument(BSTR* document) = 0;
  // 16: kpp_Dokument
  virtual HRESULT PutDocument(BSTR document) = 0;
  // 17: kpp_IdDokumentRozliczajacy (VT_I4, or VT_NULL)
  virtual HRESULT GetSettlingDocument(VARIANT* id) = 0;
  // 18: kpp_IdDokumentRozliczajacy
  virtual HRESULT PutSettlingDocument(VARIANT id) = 0;
  // 19: kpp_Dodatkowe
  virtual HRESULT GetExtra(CY* value) = 0;
  // 20: kpp_Dodatkowe
  virtual HRESULT PutExtra(CY value) = 0;
 protected:
  ~ISettlementPositionData() = default;
};
PAVENTO_IID(ISettlementPositionData, "{FB2B5BC0-AE26-4B75-AF1C-C7AB5C770574}");
inline constexpr IID IID_ISettlementPositionData = iid_of<ISettlementPositionData>();

// Years of employment from pr_Zatrudnienie.
struct ISeniority : IUnknown {
  // 3: the host instance (or a db::Connection) and the employee
  virtual HRESULT Init(IUnknown* instance, LONG employee) = 0;
  PAVENTO_RESERVED_SLOTS(4, 12)
  // 13: whole years up to the day: in this company (VARIANT_TRUE) or overall
  virtual HRESULT GetYears(DATE at, VARIANT_BOOL inCompany, LONG* years) = 0;
 protected:
  ~ISeniority() = default;
};
PAVENTO_IID(ISeniority, "{0E4D0633-44FE-45D1-88EA-3C52D043D6C4}");
inline constexpr IID IID_ISeniority = iid_of<ISeniority>();

// The employee informer: the window of everything the host knows of an
// employee. Slot 4 names the employee; its IPtxView (slot 5) shows it.
inline constexpr CLSID CLSID_HostEmployeeInformer = make_guid("{AE489E30-5318-4BC0-BA0C-A47EEABB89A8}");
struct IHostEmployeeInformer : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: the employee (pr_Id)
  virtual HRESULT SetEmployee(LONG employee) = 0;
 protected:
  ~IHostEmployeeInformer() = default;
};
PAVENTO_IID(IHostEmployeeInformer, "{DC188C92-8A73-47FF-9478-557E7391938F}");

// The registers of an employee's other incomes and of the author-rights
// costs of 50%: slot 3 ties the register to the host instance, the employee
// object, its id, 1 and the register kind (24 other incomes, 26 author-rights
// costs); slot 4 opens it.
inline constexpr CLSID CLSID_HostOtherIncomesRegister = make_guid("{C7050C27-27F4-4EF9-B7E9-BDA5140168EF}");
inline constexpr CLSID CLSID_HostAuthorCostsRegister = make_guid("{BB01DD99-EC1B-4C74-A429-5DD90D32AC9D}");
struct IHostOtherIncomesRegister : IUnknown {
  virtual HRESULT Init(IUnknown* instance, IUnknown* employee, VARIANT employeeId, LONG one, LONG kind) = 0;
  virtual HRESULT Open() = 0;
 protected:
  ~IHostOtherIncomesRegister() = default;
};
PAVENTO_IID(IHostOtherIncomesRegister, "{571155C0-1BF0-4421-9867-9A4A2D70E052}");
struct IHostAuthorCostsRegister : IUnknown {
  virtual HRESULT Init(IUnknown* instance, IUnknown* employee, VARIANT employeeId, LONG one, LONG kind) = 0;
  virtual HRESULT Open() = 0;
 protected:
  ~IHostAuthorCostsRegister() = default;
};
PAVENTO_IID(IHostAuthorCostsRegister, "{4E8076BE-251E-43BA-8722-FFFBEDB0FB4E}");

// The running instance's switch of its context (the record the host's
// windows show) to an employee: slot 8 with the employee's pr_Id.
struct IHostContextSwitch : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 7)
  // 8: the employee
  virtual HRESULT SwitchToEmployee(LONG employee) = 0;
 protected:
  ~IHostContextSwitch() = default;
};
PAVENTO_IID(IHostContextSwitch, "{D8B94573-254E-4AD9-9371-FE040FD3C5B2}");

// The host components the bills window opens for the employee of a row. Each
// is created by class id and started; the employee is its pr_Id.
//
// The window of the civil-law contract parameters: a parameter object
// (IPtxItem loads register 1, IPtxItemView opens the window).
inline constexpr CLSID CLSID_HostCivilContractParameters = make_guid("{CD7B2D36-0F48-43C3-A08E-DF4D09B3F175}");
// The window of the employment contract parameters, alike (the payouts window).
inline constexpr CLSID CLSID_HostContractParameters = make_guid("{3A2F6C1E-8B47-4D95-A0C3-7E51D9B2F648}");

// Address labels of employees: slot 3 once per employee, then the host
// instance, the label kind and the print.
inline constexpr CLSID CLSID_HostEmployeeLabels = make_guid("{993878AF-E8F5-4E01-AE8F-3538003060C7}");
struct IHostEmployeeLabels : IUnknown {
  // 3: an employee whose label is printed
  virtual HRESULT AddEmployee(LONG employee) = 0;
  // 4: the host instance
  virtual HRESULT SetInstance(IUnknown* instance) = 0;
  // 5: prints the labels of the employees added
  virtual HRESULT Print() = 0;
  // 6: the kind of label
  virtual HRESULT SetKind(LONG kind) = 0;
 protected:
  ~IHostEmployeeLabels() = default;
};
PAVENTO_IID(IHostEmployeeLabels, "{F6CBA7D9-54B3-465C-93EE-B7832B9E8849}");

// The holiday data of an employee (the host names no interface of it: this
// one is ours): slot 3 ties it to the host instance, the employee object
// and its id; slot 4 shows it.
inline constexpr CLSID CLSID_HostHolidayData = make_guid("{0F3ED33A-894D-4153-BCE7-807D9300EA40}");
struct IHostHolidayData : IUnknown {
  virtual HRESULT Init(IUnknown* instance, IUnknown* employee, VARIANT employeeId) = 0;
  virtual HRESULT Show() = 0;
 protected:
  ~IHostHolidayData() = default;
};
PAVENTO_IID(IHostHolidayData, "{6B2E0C71-94A3-4F58-8D1E-3C7A5B20E914}");

// The holiday equivalents of an employee: slot 3 the host instance, the
// host site and the employee id; slot 4 shows them.
inline constexpr CLSID CLSID_HostHolidayEquivalents = make_guid("{2DCE521D-4FB7-401C-BEF7-EFFEF21EC11E}");
struct IHostHolidayEquivalents : IUnknown {
  virtual HRESULT Init(IUnknown* instance, IUnknown* site, VARIANT employeeId) = 0;
  virtual HRESULT Show() = 0;
 protected:
  ~IHostHolidayEquivalents() = default;
};
PAVENTO_IID(IHostHolidayEquivalents, "{51605B5A-BCB6-45F2-A78C-7948E2FBB258}");

// The working hours of an employee's civil-law contract: slot 3 the host
// instance and the employee id, slot 6 the contract id, slot 7 shows the
// window over a parent window object.
inline constexpr CLSID CLSID_HostCivilWorkingHours = make_guid("{47CA3E05-3415-4C43-9126-ABE82A833EA4}");
struct IHostCivilWorkingHours : IUnknown {
  virtual HRESULT Init(IUnknown* instance, VARIANT employeeId) = 0;
  PAVENTO_RESERVED_SLOTS(4, 5)
  virtual HRESULT SetContract(VARIANT contractId) = 0;
  virtual HRESULT Show(IUnknown* parent) = 0;
 protected:
  ~IHostCivilWorkingHours() = default;
};
PAVENTO_IID(IHostCivilWorkingHours, "{5E453CDC-DA92-4D15-87CF-DB03EE2BE8B4}");

// The generator of the bills of the civil-law contracts' payment schedules.
inline constexpr CLSID CLSID_HostScheduleBillsGenerator = make_guid("{31CBE2D6-F719-46CD-B288-CC4074F78368}");
struct IHostScheduleBillsGenerator : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 4)
  // 5: makes the bills of the schedule rows that are due: the bills made,
  // the flat-rate bills not made because their amount passed the limit,
  // whether the bills made take a contract's flat-rate bills of a month past
  // the limit, the bills capped at their contract, a count the caller does
  // not use, the first and last month (DATE) of the passed limit, and an
  // array the caller releases
  virtual HRESULT Generate(IUnknown* instance, HWND window, LONG* created, LONG* refusedFlatRate,
                           VARIANT_BOOL* limitExceeded, LONG* capped, LONG* unused, DATE* firstMonth,
                           DATE* lastMonth, SAFEARRAY** details) = 0;
 protected:
  ~IHostScheduleBillsGenerator() = default;
};
PAVENTO_IID(IHostScheduleBillsGenerator, "{AB3C25E8-4C1D-4654-ACDB-ADD02BEF4BE7}");
