#include "host/tags/objects.h"

#include <span>

#include "host/payroll/objects.h"
#include "platform/com/classtable.h"

namespace host::tags {

namespace {

using host::payroll::open_rows;
using host::payroll::ReadOnlyObject;

std::wstring n(LONG id) { return std::to_wstring(id); }

// The address book's row of an object and address type.
std::wstring address_sql(LONG type, LONG id) {
  return L"SELECT * FROM adr__Ewid WHERE adr_TypAdresu = " + n(type) + L" AND adr_IdObiektu = " + n(id);
}

// The phone numbers of the object's address of a type, in id order.
std::wstring phones_sql(LONG type, LONG id) {
  return L"SELECT * FROM tel__Ewid WHERE tel_IdAdresu IN (SELECT adr_Id FROM adr__Ewid WHERE adr_TypAdresu = " +
         n(type) + L" AND adr_IdObiektu = " + n(id) + L") ORDER BY tel_Id";
}

// A data set that is the object's address of a type.
struct AddressSet {
  LONG set;
  LONG type;
};

// A data set that holds the phone numbers of the address of another set.
struct PhoneSet {
  LONG set = -1;
  LONG addressSet = -1;
};

// An object over its row of a table (data set 0) and its addresses. Derived
// gives clsid(), what(), table(), key() and addresses().
template <class Derived, class... Extra>
class TableObject : public ReadOnlyObject<Derived, Extra...> {
 public:
  static std::wstring exists_sql(LONG id) {
    return L"SELECT " + std::wstring(Derived::key()) + L" FROM " + Derived::table() + L" WHERE " + Derived::key() +
           L" = " + n(id);
  }
  static std::wstring data_set_sql(LONG set, LONG id) {
    if (set == 0)
      return L"SELECT * FROM " + std::wstring(Derived::table()) + L" WHERE " + Derived::key() + L" = " + n(id);
    for (const AddressSet& a : Derived::addresses())
      if (a.set == set) return address_sql(a.type, id);
    const PhoneSet p = Derived::phones();
    if (p.set >= 0 && p.set == set)
      for (const AddressSet& a : Derived::addresses())
        if (a.set == p.addressSet) return phones_sql(a.type, id);
    return L"";
  }
  static std::span<const AddressSet> addresses() { return {}; }
  static PhoneSet phones() { return {}; }
};

class ContactPerson : public TableObject<ContactPerson, IHostContactPerson> {
 public:
  static PhoneSet phones() { return {2, 1}; }
  static const CLSID& clsid() { return CLSID_HostContactPerson; }
  static const wchar_t* what() { return L"contact person"; }
  static const wchar_t* table() { return L"kh_Pracownik"; }
  static const wchar_t* key() { return L"pk_Id"; }
  static std::span<const AddressSet> addresses() {
    static constexpr AddressSet a[] = {{1, 12}, {4, 13}, {5, 14}};
    return a;
  }
};

class User : public TableObject<User, IHostUser> {
 public:
  static PhoneSet phones() { return {3, 2}; }
  static const CLSID& clsid() { return CLSID_HostUser; }
  static const wchar_t* what() { return L"user"; }
  static const wchar_t* table() { return L"pd_Uzytkownik"; }
  static const wchar_t* key() { return L"uz_Id"; }
  static std::span<const AddressSet> addresses() {
    static constexpr AddressSet a[] = {{2, 15}};
    return a;
  }
};

class Institution : public TableObject<Institution, IHostInstitutionParty> {
 public:
  static PhoneSet phones() { return {2, 1}; }
  static const CLSID& clsid() { return CLSID_HostPartyInstitution; }
  static const wchar_t* what() { return L"institution"; }
  static const wchar_t* table() { return L"is__Instytucja"; }
  static const wchar_t* key() { return L"is_Id"; }
  static std::span<const AddressSet> addresses() {
    static constexpr AddressSet a[] = {{1, 5}};
    return a;
  }
};

class Partner : public TableObject<Partner, IHostPartner> {
 public:
  static PhoneSet phones() { return {2, 1}; }
  static const CLSID& clsid() { return CLSID_HostPartner; }
  static const wchar_t* what() { return L"partner"; }
  static const wchar_t* table() { return L"pd_Wspolnik"; }
  static const wchar_t* key() { return L"pw_Id"; }
  static std::span<const AddressSet> addresses() {
    static constexpr AddressSet a[] = {{1, 6}};
    return a;
  }
};

// A task's data object over its row and its clients, read anew when asked for.
class TaskData final : public CrmTaskData {
 public:
  void Read(db::Connection& c, LONG id) {
    auto rs = open_rows(c, L"SELECT * FROM crm_Zadanie WHERE zd_Id = " + n(id));
    if (rs->EndOfFile()) com::throw_error(E_FAIL, L"CRM task " + n(id) + L" does not exist");
    using host::payroll::value;
    auto whole = [&](const wchar_t* col, LONG none) {
      const com::Variant v = value(rs, col);
      return v.is_empty_or_null() ? none : v.to_long();
    };
    auto day = [&](const wchar_t* col) {
      const com::Variant v = value(rs, col);
      return v.is_empty_or_null() ? DATE(0) : v.to_date();
    };
    auto words = [&](const wchar_t* col) { return host::payroll::text(rs, col); };
    kind_ = whole(L"zd_Rodzaj", 0);
    subtype_ = whole(L"zd_IdPodtypu", static_cast<LONG>(0x80000000u));
    start_ = day(L"zd_Start");
    end_ = day(L"zd_Koniec");
    subject_ = words(L"zd_Temat");
    description_ = words(L"zd_Opis");
    place_ = words(L"zd_Miejsce");
    note_ = words(L"zd_Notatka");
    person_ = whole(L"zd_IdOsobyAdres", 0);
    priority_ = whole(L"zd_Priorytet", 1);
    status_ = whole(L"zd_Status", 13);
    dates_ = whole(L"zd_MaDaty", 0) != 0;
    clients_.clear();
    auto k = open_rows(c, L"SELECT zdk_IdAdresu FROM crm_ZadanieKlient WHERE zdk_IdZadania = " + n(id) +
                              L" ORDER BY zdk_Lp");
    for (; !k->EndOfFile(); k->MoveNext()) clients_.push_back(host::payroll::integer(k, L"zdk_IdAdresu"));
  }
  LONG Kind() override { return kind_; }
  LONG SubtypeId() override { return subtype_; }
  DATE Start() override { return start_; }
  DATE End() override { return end_; }
  std::wstring Subject() override { return subject_; }
  const std::list<LONG>* ClientAddressIds() override { return &clients_; }
  LONG PersonAddressId() override { return person_; }
  std::wstring Description() override { return description_; }
  LONG Priority() override { return priority_; }
  std::wstring Place() override { return place_; }
  std::wstring Note() override { return note_; }
  LONG Status() override { return status_; }
  bool HasDates() override { return dates_; }

 private:
  LONG kind_ = 0, subtype_ = 0, person_ = 0, priority_ = 0, status_ = 0;
  DATE start_ = 0, end_ = 0;
  std::wstring subject_, description_, place_, note_;
  std::list<LONG> clients_;
  bool dates_ = false;
};

class CrmTask : public TableObject<CrmTask, IHostCrmTask> {
 public:
  static const CLSID& clsid() { return CLSID_HostCrmTask; }
  static const wchar_t* what() { return L"CRM task"; }
  static const wchar_t* table() { return L"crm_Zadanie"; }
  static const wchar_t* key() { return L"zd_Id"; }
  HRESULT GetTaskData(CrmTaskData** data) override {
    return call(iid_of<IHostCrmTask>(), 3, L"", [&](std::wstring&) -> HRESULT {
      if (!data) return E_POINTER;
      *data = nullptr;
      if (state() == PTX_STATE_NONE) com::throw_error(E_UNEXPECTED, L"CRM task is not loaded");
      data_.Read(connection(), id());
      *data = &data_;
      return S_OK;
    });
  }

 private:
  TaskData data_;
};

class Transaction : public TableObject<Transaction> {
 public:
  static const CLSID& clsid() { return CLSID_HostTransaction; }
  static const wchar_t* what() { return L"transaction"; }
  static const wchar_t* table() { return L"tr__Transakcja"; }
  static const wchar_t* key() { return L"tr_Id"; }
};

class Due : public TableObject<Due> {
 public:
  static const CLSID& clsid() { return CLSID_HostDue; }
  static const wchar_t* what() { return L"due"; }
  static const wchar_t* table() { return L"nz__Finanse"; }
  static const wchar_t* key() { return L"nzf_Id"; }
};

class Company : public TableObject<Company> {
 public:
  static const CLSID& clsid() { return CLSID_HostCompany; }
  static const wchar_t* what() { return L"company"; }
  static const wchar_t* table() { return L"pd__Podmiot"; }
  static const wchar_t* key() { return L"pd_Id"; }
  static std::span<const AddressSet> addresses() {
    static constexpr AddressSet a[] = {{1, 8}};  // the company's address as the host keeps it
    return a;
  }
};

// A dictionary entry whose text is its name.
template <class Derived>
class NamedEntry : public TableObject<Derived, IPtxText> {
 public:
  HRESULT GetText(LONG, BSTR* text) override {
    return this->call(IID_IPtxText, 3, L"", [&](std::wstring& answer) -> HRESULT {
      if (!text) return E_POINTER;
      *text = nullptr;
      if (this->state() == PTX_STATE_NONE) com::throw_error(E_UNEXPECTED, L"entry is not loaded");
      auto rs = open_rows(this->connection(), NamedEntry::data_set_sql(0, this->id()));
      if (rs->EndOfFile()) com::throw_error(E_FAIL, L"entry is gone");
      answer = host::payroll::text(rs, Derived::name());
      *text = SysAllocString(answer.c_str());
      return S_OK;
    });
  }
};

class Voivodeship : public NamedEntry<Voivodeship> {
 public:
  static const CLSID& clsid() { return CLSID_HostVoivodeship; }
  static const wchar_t* what() { return L"voivodeship"; }
  static const wchar_t* table() { return L"sl_Wojewodztwo"; }
  static const wchar_t* key() { return L"woj_Id"; }
  static const wchar_t* name() { return L"woj_Nazwa"; }
};

class Country : public NamedEntry<Country> {
 public:
  static const CLSID& clsid() { return CLSID_HostCountry; }
  static const wchar_t* what() { return L"country"; }
  static const wchar_t* table() { return L"sl_Panstwo"; }
  static const wchar_t* key() { return L"pa_Id"; }
  static const wchar_t* name() { return L"pa_Nazwa"; }
};

template <class T>
DWORD add() {
  return com::register_class(T::clsid(), L"", L"",
                             [](REFIID riid, void** ppv) { return com::create_instance<T>(nullptr, riid, ppv); });
}

}  // namespace

std::vector<DWORD> register_tag_objects() {
  return {add<ContactPerson>(), add<User>(),    add<Partner>(), add<CrmTask>(),     add<Transaction>(),
          add<Due>(),           add<Company>(), add<Voivodeship>(), add<Country>()};
}

DWORD register_party_institution() { return add<Institution>(); }

}  // namespace host::tags
