/*
 * Lets automation clients read and change a bill through CQVARachunekUCP, which works on the bill
 * object that partner() gives. A plain column write goes through write(): the value and its guard
 * are checked, begin_write opens the edit, the column's lock is asked, and only then is the field
 * stored and, if wanted, the bill recalculated and its pages reloaded. Setters that change more
 * than one field, or no column, call begin_write themselves. Bodies that reach the bill run inside
 * qva::entry, since bill() throws when there is none. The dispatch table at the end ties the
 * member names to these methods.
 */
#include "payroll/bills/qvabill.h"

#include "base/automation/tabhandler.h"
#include "base/customtabs/dataset.h"
#include "host/payroll/objectlink.h"
#include "payroll/bills/billdlg.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace payroll::bills {

using com::ComPtr;
using com::Variant;

namespace {

// The bill's object kind, handed to the host's object link.
constexpr LONG kBillKind = 19;

}  // namespace

// A window that exists but is hidden counts as none here, whereas GetAutomationTabHandler needs
// only that it exists.
HWND CCoRachunekDoUmowyCPPQV::GetAutomationWindow() {
  CRachunekDlg* w = OpenWindow();
  return w && w->IsWindowVisible() ? w->GetSafeHwnd() : nullptr;
}

com::ComPtr<IUnknown> CCoRachunekDoUmowyCPPQV::GetAutomationTabHandler() {
  CRachunekDlg* w = OpenWindow();
  return w ? qva::MakeTabHandler(w->GetTabHandler()) : com::ComPtr<IUnknown>();
}

// Throws instead of returning null, so callers may use the reference unchecked but have to run
// inside qva::entry.
CCoRachunekDoUmowyCPPQV& CQVARachunekUCP::bill() {
  CCoRachunekDoUmowyCPPQV* b = partner();
  if (!b) com::throw_error(E_UNEXPECTED, L"The automation object has no bill.");
  return *b;
}

// Must succeed before anything on the bill is changed. Only a bill in PTX_STATE_LOADED is asked
// whether it can be edited; in any other state the call goes straight to BeginEdit.
HRESULT CQVARachunekUCP::begin_write() {
  CCoRachunekDoUmowyCPPQV& b = bill();
  if (b.GetState() == PTX_STATE_LOADED) {
    b.m_bAutomationCall = true;
    HRESULT hr = b.CanEdit();
    b.m_bAutomationCall = false;
    if (FAILED(hr)) return hr;
    // CanEdit can refuse with a success code such as S_FALSE. Passed on as it is, that would look
    // like a success to the callers, which test with FAILED, so it becomes an error here.
    if (hr != S_OK) {
      // The bill's own refusal, not another user's lock.
      bool approved = false;
      b.GetFieldBool(L"ru_Zatwierdzony", &approved);
      std::wstring text = b.m_strNoticeText.empty() ? L"Rachunku nie można edytować." : b.m_strNoticeText;
      // An approved bill has its own code, so a client can tell it from other refusals without
      // reading the text.
      return com::set_error_info(approved ? RU_E_APPROVED : PTX_E_CANEDITFAILED, text, qva_iid());
    }
  }
  return BeginEdit();
}

// Asks for the lock of one column, while begin_write asks for the bill as a whole; a write to a
// column needs both.
HRESULT CQVARachunekUCP::check_lock(const wchar_t* column) {
  if (bill().IsPropertyLocked(column) != 0) return ReportError(nullptr, qva::QVA_E_FIELDLOCKED);
  return S_OK;
}

// Checks the value alone, without the bill, so it can run before an edit is opened. A negative
// amount is refused only when it comes as VT_CY; zero passes.
HRESULT CQVARachunekUCP::refuse_value(const Variant& value, bool date) {
  if (date) {
    com::DateParts p{};
    // A value of another type counts as 0, which is 30 December 1899, and so fails the year check
    // below. The DATE 2, 1 January 1900, is the first whole day that passes.
    const DATE d = value.vt == VT_DATE ? value.date : value.vt == VT_R8 ? value.dblVal : 0;
    if (!com::parts_from_date(d, &p) || p.year < 1900 || p.year > 2100)
      return com::set_error_info(E_INVALIDARG, L"Data musi być z lat 1900-2100.", qva_iid());
  } else if (value.vt == VT_CY && value.cyVal.int64 < 0) {
    return com::set_error_info(E_INVALIDARG, L"Kwota nie może być ujemna.", qva_iid());
  }
  return S_OK;
}

// The steps are ordered so that a refused value or guard leaves the bill without an opened edit,
// and a locked column is left unwritten. Whatever fails first is returned and the later steps are
// skipped.
HRESULT CQVARachunekUCP::write(const wchar_t* column, const Variant& value, const Write& how) {
  return qva::entry(*this, [&]() -> HRESULT {
    CCoRachunekDoUmowyCPPQV& b = bill();
    if (HRESULT refused = refuse_value(value, how.date); FAILED(refused)) return refused;
    // Costs of a flat-rate bill cannot be written: the call ends with RU_E_FLATRATECOSTS before
    // the edit begins.
    if (how.guard == Guard::costs) {
      bool flat = false;
      HRESULT hr = b.GetFieldBool(L"ru_Ryczalt", &flat);
      if (FAILED(hr)) return hr;
      if (flat) return ReportError(nullptr, RU_E_FLATRATECOSTS);
    } else if (how.guard == Guard::split) {
      // The split is the contract's: loaded first for a loaded bill.
      ComPtr<ICivilContractData> contract;
      HRESULT hr = b.GetContract(contract.put());
      if (FAILED(hr)) return hr;
      LONG count = 0;
      hr = b.CountContractTransferSplits(&count);
      if (FAILED(hr)) return hr;
      // With no split or just one the write goes on; from two splits on it is refused.
      if (count > 1) return ReportError(nullptr, RU_E_SPLITACCOUNTS);
    }
    HRESULT hr = begin_write();
    if (FAILED(hr)) return hr;
    if (FAILED(hr = check_lock(column))) return hr;
    if (FAILED(hr = qva::PutFieldValue(qva_object(), 0, column, value))) return hr;
    // Notes which of a pair, percent or amount, was written. It has to be set before Recalculate,
    // which works from the bill's state.
    switch (how.sw) {
      case Switch::costsPercent: b.SetCostsFromPercent(true); break;
      case Switch::costsAmount: b.SetCostsFromPercent(false); break;
      case Switch::taxPercent: b.SetTaxFromPercent(true); break;
      case Switch::taxAmount: b.SetTaxFromPercent(false); break;
      case Switch::none: break;
    }
    // A negative stage means that the caller wants no recalculation, or does it itself as
    // put_DataWystawienia does. Stage 0 is the start.
    if (how.stage >= 0 && FAILED(hr = b.Recalculate(how.stage))) return hr;
    // Pages are reloaded from the stage that was recalculated, or from 0 when none was.
    if (how.refresh) b.ReloadPages(how.stage >= 0 ? how.stage : 0);
    return S_OK;
  });
}

// A number of exactly kBillNumberLength characters still passes. SysStringLen gives 0 for a null
// BSTR, so that passes this check too.
HRESULT CQVARachunekUCP::put_Numer(BSTR v) {
  return qva::entry(*this, [&]() -> HRESULT {
    // A number the column cannot hold is refused whole: nothing is cut.
    if (SysStringLen(v) > kBillNumberLength)
      return com::set_error_info(E_INVALIDARG,
                                 L"Numer rachunku może mieć najwyżej " + std::to_wstring(kBillNumberLength) +
                                     L" znaków.",
                                 qva_iid());
    return write(L"ru_Numer", Variant(com::Bstr(v).str()), {});
  });
}

// Changes the date and the fields that depend on it as one step: the old values are read, the date
// is written, the dependent fields follow, and one recalculation at the end decides whether all of
// it stands.
HRESULT CQVARachunekUCP::put_DataWystawienia(DATE v) {
  return qva::entry(*this, [&]() -> HRESULT {
    CCoRachunekDoUmowyCPPQV& b = bill();
    // Read before the write, since afterwards the former values could no longer be put back. A
    // further field that follows the date has to be added here and to the list in Restore.
    Variant before, year, percent, author;
    com::throw_if_failed(b.GetFieldVariant(L"ru_DataWystawienia", &before));
    com::throw_if_failed(b.GetFieldVariant(L"ru_RokPrzychodu", &year));
    com::throw_if_failed(b.GetFieldVariant(L"ru_PodatekProcent", &percent));
    com::throw_if_failed(b.GetFieldVariant(L"ru_KosztyAutorskie", &author));
    // Stage -1 keeps write from recalculating now, while the tax percent and the income year still
    // belong to the former date.
    HRESULT hr = write(L"ru_DataWystawienia", Variant(v), {-1, Guard::none, Switch::none, false, true});
    if (FAILED(hr)) return hr;
    // A date the bill cannot be calculated at (no rates, say) is refused:
    // the bill goes back to its former date with its error.
    struct Restore {
      CCoRachunekDoUmowyCPPQV& b;
      std::vector<std::pair<const wchar_t*, Variant>> kept;
      bool on = true;
      // Runs on every way out while on is true, an exception from throw_if_failed included. The
      // error text is taken first and set again last, because putting the fields back and
      // recalculating may replace it.
      ~Restore() {
        if (!on) return;
        const std::wstring text = com::take_error_description();
        for (auto& [column, value] : kept) b.PutFieldVariant(column, value);
        b.Recalculate(0);
        com::set_error_info(E_FAIL, text);
      }
    } restore{b, {{L"ru_DataWystawienia", before}, {L"ru_RokPrzychodu", year}, {L"ru_PodatekProcent", percent},
                  {L"ru_KosztyAutorskie", author}}};
    // A re-dated bill is a bill of its new date: a tax percent that followed
    // the contract takes the new date's, what was typed stays; its income
    // year follows unless another was set, and the calculator's context is
    // loaded anew from the start.
    if (before.vt == VT_DATE && FAILED(hr = b.FollowTaxPercent(before.date))) return hr;
    // The year follows only if it equalled the year of the former date. A bill of 2024-12-30 with
    // income year 2024, moved to 2025-01-10, gets 2025; with income year 2023 it keeps 2023.
    com::DateParts old{}, now{};
    if (before.vt == VT_DATE && com::parts_from_date(before.date, &old) && com::parts_from_date(v, &now) &&
        !year.is_empty_or_null() && year.to_long() == old.year)
      com::throw_if_failed(b.PutFieldLong(L"ru_RokPrzychodu", now.year));
    // Author-rights costs exist for bills from 2013 on.
    if (com::parts_from_date(v, &now) && now.year < 2013)
      com::throw_if_failed(b.PutFieldShort(L"ru_KosztyAutorskie", 0));
    // Runs after the dependent fields are set, so the calculation sees the date, year and percent
    // together.
    if (FAILED(hr = b.Recalculate(0))) return hr;
    // Only now does the new date stand; cleared any earlier, a failed recalculation would leave
    // the bill half changed.
    restore.on = false;
    b.ReloadPages(0);
    return S_OK;
  });
}

// Uses SetFlatRate and not write, and passes its result on, so a success code other than S_OK
// reaches the caller.
HRESULT CQVARachunekUCP::put_Ryczalt(VARIANT_BOOL v) {
  return qva::entry(*this, [&]() -> HRESULT {
    HRESULT hr = begin_write();
    if (FAILED(hr)) return hr;
    if (FAILED(hr = bill().SetFlatRate(v))) return hr;
    bill().ReloadPages(0);
    return hr;
  });
}

// Takes the amount the contractor is to receive and has the calculator find the bill amount for
// it. Zero is accepted, a negative target is not.
HRESULT CQVARachunekUCP::put_DoWyplaty(CY target) {
  return qva::entry(*this, [&]() -> HRESULT {
    if (HRESULT refused = refuse_value(Variant(target), false); FAILED(refused)) return refused;
    // The gross-up changes the bill amount: an edit and its lock as any write.
    HRESULT hr = begin_write();
    if (FAILED(hr)) return hr;
    // The lock asked is that of the bill amount, the field the gross-up changes, and not that of
    // the amount received.
    if (FAILED(hr = check_lock(L"ru_KwotaRachunku"))) return hr;
    hr = bill().Calculator().GrossUpToEmployeeReceives(target);
    if (FAILED(hr)) return ReportError(nullptr, hr);
    bill().ReloadPages(0);
    return hr;
  });
}

HRESULT CQVARachunekUCP::put_KosztyAutorskie(VARIANT_BOOL v) {
  Variant flag;
  flag.vt = VT_I2;
  // The column takes a short, so true is written as -1, the value of VARIANT_TRUE.
  flag.iVal = v == VARIANT_FALSE ? 0 : -1;
  return write(L"ru_KosztyAutorskie", flag, {-1, Guard::none, Switch::none, false});
}

// Writes a whole number or NULL. Empty, null and the LONG minimum -2147483648 all mean NULL;
// anything else is converted to VT_I4, so the text "12" is stored as 12, and what cannot be
// converted is refused before write is called.
HRESULT CQVARachunekUCP::put_nullable(const wchar_t* column, const VARIANT& value) {
  return qva::entry(*this, [&]() -> HRESULT {
    Variant v;
    // Scripts often pass variables by reference; VariantCopyInd follows the reference, so the type
    // tests below see the value itself.
    HRESULT hr = VariantCopyInd(&v, &value);
    if (FAILED(hr)) return hr;
    Variant stored = Variant::null();
    // The minimum counts as no value only when it comes as VT_I4, because the test runs before the
    // conversion.
    const bool none = v.vt == VT_EMPTY || v.vt == VT_NULL || (v.vt == VT_I4 && v.lVal == LONG(0x80000000));
    if (!none) {
      hr = VariantChangeType(&stored, &v, 0, VT_I4);
      if (FAILED(hr)) return hr;
    }
    return write(column, stored, {});
  });
}

HRESULT CQVARachunekUCP::get_date(const wchar_t* column, DATE* out) {
  if (!out) return E_INVALIDARG;
  return qva::entry(*this, [&]() -> HRESULT {
    Variant v;
    HRESULT hr = GetFieldValue(0, column, &v);
    if (FAILED(hr)) return hr;
    // A DATE has no way to say "no value", so a NULL column ends in an error and out stays
    // untouched.
    if (v.vt != VT_DATE) return E_UNEXPECTED;
    *out = v.date;
    return S_OK;
  });
}

// The caller must pass an initialised VARIANT, since its old content is freed. That happens only
// after the read has succeeded, so an error leaves it as it was; the new content then belongs to
// the caller.
HRESULT CQVARachunekUCP::get_variant(const wchar_t* column, VARIANT* out) {
  if (!out) return E_INVALIDARG;
  return qva::entry(*this, [&]() -> HRESULT {
    Variant v;
    HRESULT hr = GetFieldValue(0, column, &v);
    if (FAILED(hr)) return hr;
    VariantClear(out);
    *out = v.detach();
    return S_OK;
  });
}

HRESULT CQVARachunekUCP::get_RodzajPrzychodu(LONG* out) {
  if (!out) return E_INVALIDARG;
  return qva::entry(*this, [&]() -> HRESULT {
    Variant v, c;
    HRESULT hr = GetFieldValue(0, L"ru_RodzajPrzychodu", &v);
    if (FAILED(hr)) return hr;
    // Converted because the column need not hold a VT_I4. A NULL cannot be converted and gives an
    // error instead of 0.
    if (FAILED(hr = VariantChangeType(&c, &v, 0, VT_I4))) return hr;
    *out = c.lVal;
    return S_OK;
  });
}

// The total is asked of the calculator and not read from a column as in the getters above.
HRESULT CQVARachunekUCP::get_UbezpZdrowotneRazem(CY* out) {
  if (!out) return E_INVALIDARG;
  return qva::entry(*this, [&]() -> HRESULT {
    *out = bill().Calculator().GetHealthContribution();
    return S_OK;
  });
}

HRESULT CQVARachunekUCP::GetCustomField(BSTR name, VARIANT* out) {
  if (!out) return E_POINTER;
  return qva::entry(*this, [&]() -> HRESULT {
    Variant v;
    HRESULT hr = static_cast<IPtxPolaWlasne&>(bill()).GetCustomField(name, &v);
    if (FAILED(hr)) return qva::ReportOwn(qva_iid(), hr);
    VariantClear(out);
    *out = v.detach();
    return S_OK;
  });
}

// A custom field counts as a change of the bill, so the edit is opened first and a bill that
// refuses editing refuses this too.
HRESULT CQVARachunekUCP::SetCustomField(BSTR name, VARIANT v) {
  return qva::entry(*this, [&]() -> HRESULT {
    HRESULT hr = begin_write();
    if (FAILED(hr)) return hr;
    return qva::ReportOwn(qva_iid(), static_cast<IPtxPolaWlasne&>(bill()).SetCustomField(name, v));
  });
}

namespace {

// A flag call through the bill's automation support; bills have no flags
// without it.
template <class F>
HRESULT flag_call(CQVARachunekUCP& face, F&& call) {
  // obj lives until the call has returned, so the raw support pointer handed to the callable must
  // not be kept beyond it.
  qva::ObjectRef obj(face.qva_object());
  if (!obj.support) return face.ReportError(nullptr, E_NOTIMPL);
  HRESULT hr = call(obj.support.get());
  return FAILED(hr) ? face.ReportError(nullptr, hr) : hr;
}

}  // namespace

// The result is set to null before the call, so a failure leaves a null BSTR, which the caller may
// free without harm.
HRESULT CQVARachunekUCP::get_FlagName(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this, [&] { return flag_call(*this, [&](IQVAObjectSupport* s) { return s->GetFlagName(out); }); });
}
// Setting a flag needs the bill in edit, as a field does; reading it does not.
HRESULT CQVARachunekUCP::put_FlagName(BSTR v) {
  return qva::entry(*this, [&]() -> HRESULT {
    HRESULT hr = begin_write();
    if (FAILED(hr)) return hr;
    return flag_call(*this, [&](IQVAObjectSupport* s) { return s->SetFlagByName(v); });
  });
}
HRESULT CQVARachunekUCP::get_FlagComment(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this,
                    [&] { return flag_call(*this, [&](IQVAObjectSupport* s) { return s->GetFlagComment(out); }); });
}
HRESULT CQVARachunekUCP::put_FlagComment(BSTR v) {
  return qva::entry(*this, [&]() -> HRESULT {
    HRESULT hr = begin_write();
    if (FAILED(hr)) return hr;
    return flag_call(*this, [&](IQVAObjectSupport* s) { return s->SetFlagComment(v); });
  });
}

// Finds the field by name in the records of the bill's custom tabs and writes it there, past the
// bill's columns and without a recalculation. The read-only and value checks come before
// begin_write, so a refusal opens no edit.
HRESULT CQVARachunekUCP::put_PoleZakladki(BSTR name, VARIANT value) {
  return qva::entry(*this, [&]() -> HRESULT {
    const std::wstring field = com::Bstr(name).str();
    CCustomTabData* tabs = bill().GetCustomTabData();
    CFactoryObjectWithDef* record = nullptr;
    IFactoryObjectField* f = nullptr;
    // The loop stops at the first record that has the field, so record is then the one f belongs
    // to. Records without data are passed over, and a bill without custom tabs ends in the same
    // error as an unknown name.
    for (size_t i = 0; tabs && i < tabs->GetRecordCount() && !f; ++i) {
      record = dynamic_cast<CFactoryObjectWithDef*>(tabs->GetRecord(i));
      if (record && record->GetData()) f = record->GetDefinition().FindFieldByName(field).get();
    }
    if (!f)
      return com::set_error_info(RU_E_NOTABFIELD, L"Rachunek nie ma pola zakładki własnej \"" + field + L"\".",
                                 qva_iid());
    if (f->IsReadOnly())
      return com::set_error_info(qva::QVA_E_FIELDLOCKED,
                                 L"Pole zakładki własnej \"" + field + L"\" jest tylko do odczytu.", qva_iid());
    Variant v;
    HRESULT hr = VariantCopyInd(&v, &value);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = f->CheckValue(v))) {
      // Drops the field's own message, so that the client gets the one below, which names the
      // field.
      com::take_error_description();
      return com::set_error_info(hr, L"Wartość nie jest dozwolona w polu zakładki własnej \"" + field + L"\".",
                                 qva_iid());
    }
    if (FAILED(hr = begin_write())) return hr;
    // Kept so that a write that fails partway can be undone below.
    Variant before;
    if (FAILED(hr = f->ReadValue(record->GetData(), &before))) return hr;
    if (FAILED(hr = f->WriteValue(record->GetData(), v))) {
      f->WriteValue(record->GetData(), before);
      com::take_error_description();
      return com::set_error_info(hr, L"Nie można zapisać tej wartości w polu zakładki własnej \"" + field + L"\".",
                                 qva_iid());
    }
    return S_OK;
  });
}

// Searches as the setter does and returns the first match, but needs no edit. The caller's variant
// is cleared only after the value has been read.
HRESULT CQVARachunekUCP::get_PoleZakladki(BSTR name, VARIANT* out) {
  if (!out) return E_POINTER;
  return qva::entry(*this, [&]() -> HRESULT {
    const std::wstring field = com::Bstr(name).str();
    CCustomTabData* tabs = bill().GetCustomTabData();
    for (size_t i = 0; tabs && i < tabs->GetRecordCount(); ++i) {
      auto* record = dynamic_cast<CFactoryObjectWithDef*>(tabs->GetRecord(i));
      if (!record || !record->GetData()) continue;
      if (auto f = record->GetDefinition().FindFieldByName(field)) {
        Variant v;
        HRESULT hr = f->ReadValue(record->GetData(), &v);
        if (FAILED(hr)) return hr;
        VariantClear(out);
        *out = v.detach();
        return S_OK;
      }
    }
    return com::set_error_info(RU_E_NOTABFIELD, L"Rachunek nie ma pola zakładki własnej \"" + field + L"\".",
                               qva_iid());
  });
}

// Creates the host's link component, ties it to the bill's provider object and returns the
// component's linked-object interface. The order matters: the component is started with OleRun
// before it is used, and the interface is asked for only after Link has succeeded.
HRESULT CQVARachunekUCP::ObiektPowiazany(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this, [&]() -> HRESULT {
    ComPtr<IUnknown> component;
    HRESULT hr = CoCreateInstance(host::payroll::CLSID_HostObjectLink, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  component.put_void());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = OleRun(component.get()))) return hr;
    ComPtr<IHostObjectLink> link;
    hr = component->QueryInterface(iid_of<IHostObjectLink>(), link.put_void());
    if (hr == E_NOINTERFACE || !link) return E_POINTER;
    if (FAILED(hr)) return hr;
    ComPtr<IUnknown> provider = bill().GetProviderObject();
    if (FAILED(hr = link->Link(provider.get(), kBillKind))) return hr;
    // The caller receives its own reference, which keeps the component alive after the local
    // pointers are released.
    return component->QueryInterface(iid_of<IHostLinkedObject>(), reinterpret_cast<void**>(out));
  });
}

// The unnamed parameter only selects the overload for this interface; its value is not used.
const qva::Table<CQVARachunekUCP>& CQVARachunekUCP::dispatch_table(std::type_identity<QVA::RachunekUCP>) {
  using T = CQVARachunekUCP;
  using I = QVA::RachunekUCP;
// One name makes both the dispatch name and the method name, so Akord needs get_Akord and, with
// RU_GP, put_Akord. A property's get and put share the getter's number, and after an RU_GP entry
// the next number is two higher: KwotaRachunku has 29 and Akord 31, while the read-only BruttoDuze
// and BruttoMale have 35 and 36.
#define RU_G(name, slot) qva::member<T>(L## #name, slot, qva::get, &I::get_##name)
#define RU_P(name, slot) qva::member<T>(L## #name, slot, qva::put, &I::put_##name)
#define RU_GP(name, slot) RU_G(name, slot), RU_P(name, slot)
  // Built once, at the first call, and shared by all objects, so it may hold nothing that belongs
  // to a single bill.
  static const qva::Table<T> table{
      qva::ObiektMembers<T>(),
      {RU_G(IdUmowy, 22),
       RU_G(Numer, 23), qva::member<T>(L"Numer", 23, qva::put, &I::put_Numer),
       RU_G(DataWystawienia, 25), qva::member<T>(L"DataWystawienia", 25, qva::put, &I::put_DataWystawienia),
       RU_G(Ryczalt, 27), qva::member<T>(L"Ryczalt", 27, qva::put, &I::put_Ryczalt),
       RU_GP(KwotaRachunku, 29), RU_GP(Akord, 31), RU_GP(Prowizja, 33), RU_G(BruttoDuze, 35),
       RU_G(BruttoMale, 36), RU_GP(ZasilekChorobowy, 37), RU_GP(ZasilekMacierzynski, 39),
       RU_GP(ZasilekOpiekunczy, 41), RU_GP(SwiadczenieRehab, 43), RU_GP(KosztUzyskProcent, 45),
       RU_GP(KosztUzysk, 47), RU_G(PodstawaOpodatkowania, 49), RU_GP(PodatekProcent, 50), RU_GP(Podatek, 52),
       RU_GP(ZaliczkaNaPodatek, 54), RU_G(Netto, 56), RU_GP(ZasilekRodzinny, 57), RU_GP(DodatekRodzinny, 59),
       RU_GP(ZasilekPielegnacyjny, 61), RU_GP(DodatkiNieopodatkowane, 63), RU_GP(PotraceniaNetto, 65),
       RU_G(PracownikOtrzymuje, 67), RU_GP(Przelew, 68), RU_GP(DoReki, 70), RU_G(PodstUbEmerRent, 72),
       RU_G(PodstUbChorWyp, 73), RU_G(ZUSEmer1Prac, 74), RU_G(ZUSEmer2Prac, 75), RU_G(ZUSRentPrac, 76),
       RU_G(ZUSChorPrac, 77), RU_G(ZUSPrac, 78), RU_G(ZUSEmer1Firma, 79), RU_G(ZUSRentFirma, 80),
       RU_G(ZUSWypFirma, 81), RU_G(FEP, 82), RU_GP(FP, 83), RU_G(FGSP, 85), RU_G(ZUSFirma, 86), RU_G(ZUS, 87),
       RU_G(ZUSZasilki, 88), RU_G(ZUSRazem, 89), RU_GP(UbezpZdrowotne, 90), RU_GP(UbezpZdrowotne2, 92),
       RU_G(UbezpZdrowotneRazem, 94), RU_G(RozliczaAkordy, 95), RU_G(RozliczaProwizje, 96),
       RU_G(RozliczaECP, 97), RU_G(ECPMiesiac, 98), RU_GP(RodzajPrzychodu, 99), RU_GP(IdKategorii, 101),
       RU_GP(DataZaliczek, 103), RU_GP(DataSkladek, 105), RU_G(BudzetMacPodstEmRe, 107),
       RU_G(BudzetMacEmer, 108), RU_G(BudzetMacRent, 109), RU_G(NeRazem, 110), RU_G(ObciazeniePracodawcy, 111),
       qva::member<T>(L"PoleWlasne", 112, qva::method, &I::GetCustomField),
       qva::member<T>(L"UstawPoleWlasne", 113, qva::method, &I::SetCustomField), RU_GP(FlagName, 114),
       RU_GP(FlagComment, 116), RU_P(DoWyplaty, 118), RU_GP(IdTresciRachunku, 119),
       RU_P(KosztyAutorskie, 121), RU_G(KosztyAutorskie, 121), RU_G(PodstawaChorobowa, 123),
       RU_G(PodstUbWyp, 124), qva::member<T>(L"PoleZakladki", 125, qva::get, &I::get_PoleZakladki),
       qva::member<T>(L"PoleZakladki", 125, qva::put, &I::put_PoleZakladki),
       qva::member<T>(L"ObiektPowiazany", 126, qva::method, &I::ObiektPowiazany)}};
#undef RU_GP
#undef RU_P
#undef RU_G
  return table;
}

}  // namespace payroll::bills
