// The employee time component (contracts over time) and the work-calendar
// object (a calendar loaded by its id).
#include <memory>

#include "host/payroll/calendar.h"
#include "host/payroll/components.h"
#include "host/payroll/objects.h"
#include "platform/com/datetime.h"

namespace host::payroll {

namespace {

// Takes the length of the month from days_in_month, so 15 February 2024 gives 29 February 2024.
Day last_of_month(Day d) {
  com::DateParts p;
  com::parts_from_date(date_of(d), &p);
  return make_day(p.year, p.month, com::days_in_month(p.year, p.month));
}

Day first_of_month(Day d) {
  com::DateParts p;
  com::parts_from_date(date_of(d), &p);
  return make_day(p.year, p.month, 1);
}

// Open loads the employee's calendar and the other calls answer from it through cal(), so Open
// must come first. A null output pointer is refused inside the logged body.
class EmployeeTime : public com::Object<IEmployeeTime, com::SupportErrorInfo<IEmployeeTime>> {
 public:
  HRESULT Open(IUnknown* source, LONG employee) override {
    return call(7, arg(employee), [&](std::wstring&) -> HRESULT {
      // The new calendar is built before the old one is released, so if building it throws, the
      // component keeps the previous employee.
      cal_ = std::make_unique<EmployeeCalendar>(connection_of(source), employee);
      return S_OK;
    });
  }
  HRESULT RegisterCode(DATE day, VARIANT* code) override {
    return call(8, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!code) return E_POINTER;
      VariantInit(code);
      // A day without a contract answers VT_NULL with S_OK, which lets the caller tell "no
      // contract" from any calendar number.
      if (const Contract* k = cal().contract_on(day_of(day))) {
        code->vt = VT_I4;
        code->lVal = cal().terms(k->id, day_of(day)).calendar;
      } else {
        code->vt = VT_NULL;
      }
      answer(a, [&] { return arg(*code); });
      return S_OK;
    });
  }
  HRESULT NightPayFraction(DATE day, LONG* n, LONG* m) override {
    return call(10, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!n || !m) return E_POINTER;
      // Without a contract on the day, the values of a default-constructed Terms are returned,
      // still with S_OK.
      EmployeeCalendar::Terms t;
      if (const Contract* k = cal().contract_on(day_of(day))) t = cal().terms(k->id, day_of(day));
      *n = t.n;
      *m = t.d;
      answer(a, [&] { return args({arg(t.n), arg(t.d)}); });
      return S_OK;
    });
  }
  // The two chain calls give the same result and differ only in the slot they are logged under.
  HRESULT BaseContractChain(DATE day, BSTR* ids, VARIANT* from) override { return chain(11, day, ids, from); }
  HRESULT GrossBaseContractChain(DATE day, BSTR* ids, VARIANT* from) override { return chain(12, day, ids, from); }
  // The month enters when at least one day under a contract is free of the absence kinds 3, 4, 9
  // and 12. For a contract from the 21st, days 1 to 20 are passed over; if the rest are all of
  // kind 3 the answer is false, and a single day without absence makes it true.
  HRESULT SicknessBaseMonth(IUnknown*, DATE month, VARIANT_BOOL* enters) override {
    return call(13, arg(month), [&](std::wstring& a) -> HRESULT {
      if (!enters) return E_POINTER;
      const Day first = first_of_month(day_of(month)), last = last_of_month(day_of(month));
      bool covered = false, all_unpaid = true;
      for (Day d = first; d <= last; ++d) {
        const DayRecord& r = cal().day(d);
        if (!r.contract) continue;
        covered = true;
        // -1 marks a day without absence. It is none of the kinds tested next, so such a day
        // clears all_unpaid.
        const LONG kind = r.absence ? r.absence->kind : -1;
        if (kind != 3 && kind != 4 && kind != 9 && kind != 12) all_unpaid = false;
      }
      const bool yes = covered && !all_unpaid;
      *enters = yes ? VARIANT_TRUE : VARIANT_FALSE;
      answer(a, [&] { return yes ? L"true" : L"false"; });
      return S_OK;
    });
  }
  // Lists the contracts that began on or before the day. Ends are not looked at, so finished ones
  // stay in. With contract 4 from 1 January and 9 from 1 March, 15 February gives "(4)"; no
  // contract gives "()".
  HRESULT ContractIdList(DATE day, BSTR* list, VARIANT*) override {
    return call(14, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!list) return E_POINTER;
      std::wstring text = L"(";
      for (const Contract& k : cal().contracts()) {
        if (k.from > day_of(day)) continue;
        // A length of 1 is the bracket alone, so the first id gets no comma before it.
        if (text.size() > 1) text += L",";
        text += std::to_wstring(k.id);
      }
      text += L")";
      *list = com::Bstr(text).detach();
      answer(a, [&] { return text; });
      return S_OK;
    });
  }
  HRESULT ExtraBaseDay(DATE day, VARIANT_BOOL* extra, VARIANT* out1, VARIANT* out2, VARIANT* out3) override {
    return call(15, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!extra) return E_POINTER;
      // The three variants are optional. Those given are set to VT_EMPTY and get no value.
      for (VARIANT* v : {out1, out2, out3})
        if (v) VariantInit(v);
      const bool yes = cal().day(day_of(day)).extra_day_off;
      *extra = yes ? VARIANT_TRUE : VARIANT_FALSE;
      answer(a, [&] { return yes ? L"true" : L"false"; });
      return S_OK;
    });
  }
  // Counts from the start day to the end of its month, both included. A start on Friday 28 June
  // 2024 gives 3 days, and 1 working day if the calendar has Saturday and Sunday off.
  HRESULT ContractStartDays(DATE start, LONG* workingDays, LONG* days) override {
    return call(24, arg(start), [&](std::wstring& a) -> HRESULT {
      if (!workingDays || !days) return E_POINTER;
      const Day first = day_of(start), last = last_of_month(first);
      LONG n = 0;
      for (Day d = first; d <= last; ++d) {
        const DayRecord& r = cal().day(d);
        // A day of the working type with a norm of zero hours is not counted.
        if (r.type == kWorkingDay && r.norm > 0) ++n;
      }
      *workingDays = n;
      *days = static_cast<LONG>(last - first + 1);
      answer(a, [&] { return args({arg(n), arg(*days)}); });
      return S_OK;
    });
  }

 private:
  // Every use of the calendar goes through here, so a call before Open ends in E_UNEXPECTED and
  // not in a null dereference.
  EmployeeCalendar& cal() {
    if (!cal_) com::throw_error(E_UNEXPECTED, L"the employee time component is not opened");
    return *cal_;
  }
  HRESULT call(int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostEmployeeTime, IID_IEmployeeTime, slot, std::move(a), body);
  }
  HRESULT chain(int slot, DATE day, BSTR* ids, VARIANT* from) {
    return call(slot, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!ids || !from) return E_POINTER;
      VariantInit(from);
      *ids = nullptr;
      const Contract* k = cal().contract_on(day_of(day));
      if (!k) {
        from->vt = VT_NULL;
        *ids = com::Bstr(L"").detach();
        answer(a, [&] { return L"\"\", null"; });
        return S_OK;
      }
      // Holds the chain oldest first. If contract 3 starts on 1 July, 2 runs from 1 April to 30
      // June and 1 from 1 January to 31 March, the list grows from 3 to 2,3 to 1,2,3, and from
      // becomes 1 January.
      std::vector<const Contract*> links{k};
      for (bool more = true; more;) {
        more = false;
        // A predecessor must end exactly one day before the front contract starts, so a gap of a
        // single day breaks the chain, and a contract without an end date cannot precede another.
        // After each find the scan restarts, because the front has changed and the predecessor may
        // stand anywhere in the list.
        for (const Contract& p : cal().contracts())
          if (p.to && *p.to + 1 == links.front()->from) {
            links.insert(links.begin(), &p);
            more = true;
            break;
          }
      }
      std::wstring text;
      for (const Contract* p : links) text += (text.empty() ? L"" : L",") + std::to_wstring(p->id);
      *ids = com::Bstr(text).detach();
      from->vt = VT_DATE;
      from->date = date_of(links.front()->from);
      answer(a, [&] { return L"\"" + text + L"\", " + arg(from->date); });
      return S_OK;
    });
  }

  std::unique_ptr<EmployeeCalendar> cal_;
};

// The work-calendar object: data set 0 kal_Kalendarz, 1 its changed days.
class CalendarObject : public ReadOnlyObject<CalendarObject, IWorkCalendarDays> {
 public:
  static const CLSID& clsid() { return CLSID_HostCalendarObject; }
  static const wchar_t* what() { return L"work calendar"; }
  static std::wstring exists_sql(LONG id) { return L"SELECT kal_Id FROM kal_Kalendarz WHERE kal_Id = " + std::to_wstring(id); }
  // Any other set number gives an empty text in place of a query.
  static std::wstring data_set_sql(LONG set, LONG id) {
    switch (set) {
      case 0: return L"SELECT * FROM kal_Kalendarz WHERE kal_Id = " + std::to_wstring(id);
      case 1: return L"SELECT * FROM kal_Dzien WHERE kald_IdKalendarza = " + std::to_wstring(id) + L" ORDER BY kald_Data";
      default: return L"";
    }
  }

  HRESULT CountWorkingDays(DATE first, DATE last, LONG* count) override {
    return call(IID_IWorkCalendarDays, 15, args({arg(first), arg(last)}), [&](std::wstring& a) -> HRESULT {
      if (!count) return E_POINTER;
      // Equal dates pass and make a period of one day.
      if (day_of(last) < day_of(first)) com::throw_error(E_INVALIDARG, L"the period ends before it begins");
      *count = calendar().working_days(day_of(first), day_of(last));
      answer(a, [&] { return arg(*count); });
      return S_OK;
    });
  }
  HRESULT DayCovered(DATE day, LONG* flag) override {
    return call(IID_IWorkCalendarDays, 16, arg(day), [&](std::wstring& a) -> HRESULT {
      if (!flag) return E_POINTER;
      // The flag is 0 for a working day with hours. A working day with a zero norm is reported as
      // kFreeDay, and any other day by its own type.
      const CalendarDay cd = calendar().day(day_of(day));
      *flag = cd.type == kWorkingDay && cd.norm > 0 ? 0 : (cd.type == kWorkingDay ? kFreeDay : cd.type);
      answer(a, [&] { return arg(*flag); });
      return S_OK;
    });
  }

 private:
  const Calendar& calendar() {
    // The calendar is loaded at first use and kept until the object's id changes, so rows changed
    // in the database meanwhile are not seen.
    if (!calendar_ || calendar_->id() != id()) calendar_ = std::make_unique<Calendar>(Calendar::load(connection(), id()));
    return *calendar_;
  }
  std::unique_ptr<Calendar> calendar_;
};

}  // namespace

HRESULT create_employee_time(REFIID riid, void** ppv) { return com::create_instance<EmployeeTime>(nullptr, riid, ppv); }
HRESULT create_calendar_object(REFIID riid, void** ppv) {
  return com::create_instance<CalendarObject>(nullptr, riid, ppv);
}

}  // namespace host::payroll
