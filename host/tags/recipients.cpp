/*
 * Lets a user pick a recipient, look one up and add a phone number to one. A PartyList is set up
 * by Init, which takes the database connection and, for address-book entries, reads the type from
 * an AddressFilter; Search and TextOf then query through that connection and fail without it. The
 * two informators keep an id that ShowModal later records. PhoneEditor reads an owner's address
 * and phone data sets, asks for the number in a dialog and stores it in one of two ways. Calls
 * that go through run_call are recorded under a class id, an interface and a slot number.
 */
#include "host/tags/recipients.h"

#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/payroll/sql.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/dialog.h"
#include "schema/ids.h"
#include "varimo/rtinstance.h"

namespace host::tags {

namespace {

using com::ComPtr;
using com::Variant;
using host::payroll::arg;
using host::payroll::open_rows;
using host::payroll::run_call;

// What a list reads: the rows (id, Nazwa) of its records in text order.
struct ListKind {
  // PartyList hands this to run_call, so the recorded calls of one template show which list they
  // came from.
  const CLSID* clsid;
  const wchar_t* rows;   // "... ORDER BY ..."
  const wchar_t* one;    // the name of one id (its "?")
};

// The id at the end of ORDER BY settles ties: two contractors with the same symbol and ids 3 and 9
// come in the order 3, 9 in each search.
const ListKind kContractors{&CLSID_HostContractorList,
                            L"SELECT kh_Id AS Id, kh_Symbol AS Nazwa FROM kh__Kontrahent ORDER BY kh_Symbol, kh_Id",
                            L"SELECT kh_Symbol AS Nazwa FROM kh__Kontrahent WHERE kh_Id = ?"};
const ListKind kInstitutions{&CLSID_HostInstitutionList,
                             L"SELECT is_Id AS Id, is_Symbol AS Nazwa FROM is__Instytucja ORDER BY is_Symbol, is_Id",
                             L"SELECT is_Symbol AS Nazwa FROM is__Instytucja WHERE is_Id = ?"};
// Both queries build the name as surname, space, first name; keep the two expressions alike, or
// TextOf would show a chosen partner differently from the row the user picked.
const ListKind kPartners{&CLSID_HostPartnerList,
                         L"SELECT pw_Id AS Id, pw_Nazwisko + ' ' + pw_Imie AS Nazwa FROM pd_Wspolnik "
                         L"ORDER BY pw_Nazwisko, pw_Imie, pw_Id",
                         L"SELECT pw_Nazwisko + ' ' + pw_Imie AS Nazwa FROM pd_Wspolnik WHERE pw_Id = ?"};
// Address-book entries of the filter's address type; the ids are adr_Id.
const ListKind kAddressEntries{&CLSID_HostAddressEntryList,
                               L"SELECT adr_Id AS Id, adr_Nazwa AS Nazwa FROM adr__Ewid WHERE adr_TypAdresu = ? "
                               L"ORDER BY adr_Nazwa, adr_Id",
                               L"SELECT adr_Nazwa AS Nazwa FROM adr__Ewid WHERE adr_Id = ? AND adr_TypAdresu = ?"};

// Carries one number from the caller to the address-book list. Set the type before the list's
// Init, which reads it once; a later change here does not reach a list already set up.
class AddressFilter final : public com::Object<IHostAddressFilter> {
 public:
  HRESULT SetAddressType(LONG type) override {
    type_ = type;
    return S_OK;
  }
  HRESULT GetAddressType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = type_;
    return S_OK;
  }

 private:
  // Stays 0 until SetAddressType, and a list given such a filter asks for adr_TypAdresu = 0.
  LONG type_ = 0;
};

// One class for the four lists. K is a reference to a constant ListKind, so each kind makes a
// class of its own, and the address of K tells the kinds apart at run time.
template <const ListKind& K>
class PartyList final : public com::Object<IPtxSenseSearch, com::SupportErrorInfo<IPtxSenseSearch>> {
 public:
  // Must come before Search and TextOf, which answer E_UNEXPECTED while there is no connection. A
  // filter that is no object, or one without IHostAddressFilter, is passed over without an error
  // and type_ keeps its value.
  HRESULT Init(IUnknown* factory, LONG kind, VARIANT filter, IUnknown*) override {
    return call(3, arg(kind), [&](std::wstring&) -> HRESULT {
      connection_ = host::payroll::connection_of(factory);
      Variant f(filter);
      // Both kinds of pointer share the same place in the VARIANT, and IDispatch derives from
      // IUnknown, so punkVal serves for either.
      if (f.vt == VT_UNKNOWN || f.vt == VT_DISPATCH) {
        ComPtr<IHostAddressFilter> address;
        if (f.punkVal && SUCCEEDED(f.punkVal->QueryInterface(iid_of<IHostAddressFilter>(), address.put_void())))
          address->GetAddressType(&type_);
      }
      return S_OK;
    });
  }
  // Keeps none of its arguments; it only records them. The record lists the five class ids first
  // and the two variants after them, which is not the order of the parameters.
  HRESULT SetClassIds(REFCLSID c1, REFCLSID c2, VARIANT v3, REFCLSID c4, VARIANT v5, REFCLSID c6,
                      REFCLSID c7) override {
    std::wstring a;
    for (REFCLSID c : {c1, c2, c4, c6, c7}) a += (a.empty() ? L"" : L", ") + com::to_wstring(c);
    return call(4, a + L", " + arg(v3) + L", " + arg(v5), [](std::wstring&) { return S_OK; });
  }
  // The query uses neither typed nor max: it reads the kind's whole list in text order, and both
  // values go to search_result along with the rows. The result pointer is cleared first, so a
  // failure leaves null there.
  HRESULT Search(BSTR typed, LONG max, IUnknown** recordset) override {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    return com::guard([&]() -> HRESULT {
      if (!connection_) com::throw_error(E_UNEXPECTED, L"the list is not set up");
      auto rs = open_rows(*connection_, K.rows, params({}));
      auto out = host::payroll::search_result(rs.get(), L"Id", typed, max);
      *recordset = static_cast<IUnknown*>(out.detach());
      return S_OK;
    });
  }
  // Gives the name of one id. An id without a row gives an empty string and S_FALSE, so a caller
  // testing only for success still gets a valid BSTR. For address entries a row of another address
  // type also counts as missing.
  HRESULT TextOf(LONG id, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    return com::guard([&]() -> HRESULT {
      if (!connection_) com::throw_error(E_UNEXPECTED, L"the list is not set up");
      auto rs = open_rows(*connection_, K.one, params({Variant(int32_t{id})}));
      if (rs->EndOfFile()) {
        *name = SysAllocString(L"");
        return S_FALSE;
      }
      *name = com::Bstr(host::payroll::text(rs, L"Nazwa")).detach();
      return S_OK;
    });
  }

 private:
  // The address type follows the query's own values for the entries' list.
  std::vector<Variant> params(std::vector<Variant> first) const {
    // The values follow the order of the question marks. With type 12, Search binds {12} and
    // TextOf(7) binds {7, 12}. The other kinds' queries have no mark for a type, so they must not
    // get this value.
    if (&K == &kAddressEntries) first.push_back(Variant(int32_t{type_}));
    return first;
  }
  HRESULT call(int slot, std::wstring a, host::payroll::FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(*K.clsid, IID_IPtxSenseSearch, slot, std::move(a), body);
  }
  ComPtr<db::Connection> connection_;
  LONG type_ = 0;
};

// The information windows: they record the record they were asked to show.
class ContractorInformator final
    : public com::Object<IPtxView, IHostContractorInformator, com::SupportErrorInfo<IPtxView>> {
 public:
  // Clears the handle before refusing, so a caller that ignores the result does not use a stale
  // window; a null pointer is accepted.
  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd) *hwnd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT SetContractorId(LONG id) override {
    // Slots count from 3, as IUnknown takes 0 to 2. SetContractorId is the first method of its
    // interface, hence 3.
    return run_call(CLSID_HostContractorInformator, iid_of<IHostContractorInformator>(), 3, arg(id),
                    [&](std::wstring&) {
                      id_ = id;
                      return S_OK;
                    });
  }
  // Call SetContractorId first, as the record shows the id kept from it, or 0 if there was none.
  // Slot 5 follows the two methods of IOleWindow, GetWindow at 3 and ContextSensitiveHelp at 4.
  HRESULT ShowModal(IUnknown*, IUnknown* instance) override {
    return run_call(CLSID_HostContractorInformator, IID_IPtxView, 5,
                    arg(id_) + (instance ? L", instance" : L", no instance"), [](std::wstring&) { return S_OK; });
  }

 private:
  LONG id_ = 0;
};

class EmployeeInformator final
    : public com::Object<IHostEmployeeInformator, IPtxView, com::SupportErrorInfo<IPtxView>> {
 public:
  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd) *hwnd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT SetEmployeeId(LONG id) override {
    // Slot 4 and not 3, because the interface reserves slot 3 before this method.
    return run_call(CLSID_HostEmployeeInformator, iid_of<IHostEmployeeInformator>(), 4, arg(id), [&](std::wstring&) {
      id_ = id;
      return S_OK;
    });
  }
  HRESULT ShowModal(IUnknown*, IUnknown* instance) override {
    return run_call(CLSID_HostEmployeeInformator, IID_IPtxView, 5,
                    arg(id_) + (instance ? L", instance" : L", no instance"), [](std::wstring&) { return S_OK; });
  }

 private:
  LONG id_ = 0;
};

// Builds the dialog in memory. AddPhone finds the edit field and the check box by kPhoneNumberEdit
// and kPhoneSmsCheck, so those ids must match here and there.
ui::DialogTemplate PhoneDialog() {
  ui::DialogTemplate t;
  t.caption = L"Telefon";
  t.rect = {0, 0, 200, 60};
  t.controls = {{ui::Kind::Static, IDC_STATIC, L"Numer:", 0, RECT{7, 9, 40, 17}},
                {ui::Kind::Edit, kPhoneNumberEdit, L"", WS_TABSTOP, RECT{45, 7, 193, 19}},
                {ui::Kind::Button, kPhoneSmsCheck, L"SMS", BS_AUTOCHECKBOX | WS_TABSTOP, RECT{45, 22, 120, 32}},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON, RECT{90, 40, 140, 54}},
                {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, RECT{143, 40, 193, 54}}};
  return t;
}

// Returns data set n of a business object and throws instead of returning null, so callers need no
// check of their own but must run inside run_call. A null owner or one without IPtxData gives
// E_INVALIDARG; an error of GetRecordset keeps its own code.
ComPtr<db::Recordset> DataSet(IUnknown* owner, LONG n) {
  ComPtr<IPtxData> data;
  if (!owner || FAILED(owner->QueryInterface(IID_IPtxData, data.put_void())) || !data)
    com::throw_error(E_INVALIDARG, L"the owner is no business object");
  ComPtr<IUnknown> unk;
  com::throw_if_failed(data->GetRecordset(n, unk.put()));
  ComPtr<db::Recordset> rs = unk.query<db::Recordset>();
  if (!rs) com::throw_error(E_NOINTERFACE, L"data set " + std::to_wstring(n) + L" is no recordset");
  return rs;
}

// Adds the number to the owner's phone data set when that set takes new
// rows (it is then written by the owner's save), else writes it at once.
class PhoneEditor final : public com::Object<IHostPhoneEditor, com::SupportErrorInfo<IHostPhoneEditor>> {
 public:
  HRESULT AddPhone(IUnknown* owner, LONG addressSet, LONG phoneSet, LONG* phoneId) override {
    return call(3, arg(addressSet) + L", " + arg(phoneSet), [&](std::wstring& answer) -> HRESULT {
      if (!phoneId) return E_POINTER;
      // The address is checked and its id read before the dialog opens, so the user does not type
      // a number that has no address to belong to. If there are several rows, the first one is
      // used.
      auto address = DataSet(owner, addressSet);
      if (address->RecordCount() < 1) com::throw_error(E_FAIL, L"Odbiorca nie ma adresu.");
      address->MoveFirst();
      const LONG addressId = address->Fields()->Item(L"adr_Id")->Value().to_long();
      auto phones = DataSet(owner, phoneSet);
      ui::CDialog dlg(PhoneDialog());
      std::wstring number;
      bool sms = false;
      // The fields are read here, while the dialog's window still exists; after DoModal returns
      // there is nothing to read. An empty number leaves the dialog open.
      dlg.MapControl(IDOK, BN_CLICKED, [&] {
        number = dlg.GetDlgItemText(kPhoneNumberEdit);
        sms = dlg.IsDlgButtonChecked(kPhoneSmsCheck) != 0;
        if (!number.empty()) dlg.EndDialog(IDOK);
      });
      if (dlg.DoModal() != IDOK || number.empty()) return S_FALSE;
      // A set that takes new rows gets a provisional negative id. The first row gets -1 and the
      // counter falls to -2, so *phoneId is -2 + 1 = -1, the id just used.
      if (phones->LockType() != db::adLockReadOnly) {
        phones->AddNew();
        phones->Fields()->Item(L"tel_Id")->Value(Variant(int32_t{next_provisional_--}));
        phones->Fields()->Item(L"tel_IdAdresu")->Value(Variant(int32_t{addressId}));
        phones->Fields()->Item(L"tel_Numer")->Value(Variant(number));
        phones->Fields()->Item(L"tel_SMS")->Value(Variant(sms));
        phones->Update();
        *phoneId = next_provisional_ + 1;
      } else {
        // Written at once over the process's own connection, apart from any save of the owner. The
        // id is reserved beforehand because the INSERT supplies tel_Id itself.
        auto connection = CRtInstance::GetConnection();
        if (!connection) com::throw_error(E_UNEXPECTED, L"no database");
        const LONG id = db::reserve_ids(*connection, L"tel__Ewid", 1);
        connection->Execute(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS) VALUES (?, ?, ?, ?)",
                            {Variant(int32_t{id}), Variant(int32_t{addressId}), Variant(number),
                             Variant(sms)},
                            nullptr, db::adExecuteNoRecords);
        *phoneId = id;
      }
      answer = number;
      return S_OK;
    });
  }
  HRESULT EditPhone(IUnknown*, LONG addressSet, LONG phoneSet, LONG phoneId) override {
    return call(4, arg(addressSet) + L", " + arg(phoneSet) + L", " + arg(phoneId),
                [](std::wstring&) { return S_FALSE; });
  }
  HRESULT DeletePhone(IUnknown*, LONG addressSet, LONG phoneSet, LONG phoneId) override {
    return call(5, arg(addressSet) + L", " + arg(phoneSet) + L", " + arg(phoneId),
                [](std::wstring&) { return S_FALSE; });
  }
  HRESULT Prepare(LONG value) override { return call(6, arg(value), [](std::wstring&) { return S_OK; }); }

 private:
  HRESULT call(int slot, std::wstring a, host::payroll::FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostPhoneEditor, iid_of<IHostPhoneEditor>(), slot, std::move(a), body);
  }
  // Counts down from -1 and belongs to the editor object, so numbers added through one editor get
  // different ids.
  LONG next_provisional_ = -1;
};

template <class T>
DWORD add(const CLSID& clsid) {
  return com::register_class(clsid, L"", L"",
                             [](REFIID riid, void** ppv) { return com::create_instance<T>(nullptr, riid, ppv); });
}

}  // namespace

// The class id given to add must be the one in that list's ListKind; otherwise calls would be
// recorded under a class other than the one created. The cookies come back in the order written
// here.
std::vector<DWORD> register_recipient_components() {
  return {add<PartyList<kContractors>>(CLSID_HostContractorList),
          add<PartyList<kInstitutions>>(CLSID_HostInstitutionList),
          add<PartyList<kPartners>>(CLSID_HostPartnerList),
          add<PartyList<kAddressEntries>>(CLSID_HostAddressEntryList),
          add<AddressFilter>(CLSID_HostAddressFilter),
          add<ContractorInformator>(CLSID_HostContractorInformator),
          add<EmployeeInformator>(CLSID_HostEmployeeInformator),
          add<PhoneEditor>(CLSID_HostPhoneEditor)};
}

}  // namespace host::tags
