// Tag values of the addressed party and the current user.
#include "base/object/sqlhelpers.h"
#include "host/itf/sync.h"
#include "host/itf/tags.h"
#include "nimbex/sms/templates/tagfiller.h"
#include "nimbex/sms/templates/tagvalues.h"
#include "varimo/money.h"
#include "varimo/rtinstance.h"

namespace nimbex::sms {

using namespace tagvalues;

namespace {

// A name by "SELECT ?=..." of the id: NULL id an empty text, an id that is no
// integer E_INVALIDARG, S_OK for a text, else E_FAIL.
HRESULT ScalarName(const std::wstring& format, const com::Variant& id, com::Variant& value) {
  // Set before any check, so a NULL or non-integer id leaves the caller an empty text rather than
  // an old value.
  value = com::Variant(L"");
  if (id.is_null()) return S_OK;
  if (id.vt != VT_I4) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    CSqlScalarQuery q(CRtInstance::GetConnection().get(), VT_BSTR, 50);
    value = q.Execute(WithId(format, id.lVal));
    // A result that is not text, such as a NULL name, stays in value while E_FAIL is returned.
    // Callers that drop the HRESULT still get a printable value, because Text turns NULL into an
    // empty string.
    return value.vt == VT_BSTR ? S_OK : E_FAIL;
  });
}

// Table and column names are pasted into the SQL, so they have to be literals from the code; just
// the id is filled in later. VoivodeshipName with id 7 becomes "SELECT ?=woj_Nazwa FROM
// sl_Wojewodztwo WHERE woj_Id=7".
HRESULT LookupDictionaryName(const wchar_t* table, const wchar_t* key, const wchar_t* name, const com::Variant& id,
                             com::Variant& value) {
  return ScalarName(L"SELECT ?=" + std::wstring(name) + L" FROM " + table + L" WHERE " + key + L"=%ld", id, value);
}
HRESULT VoivodeshipName(const com::Variant& id, com::Variant& v) {
  return LookupDictionaryName(L"sl_Wojewodztwo", L"woj_Id", L"woj_Nazwa", id, v);
}
HRESULT CountryName(const com::Variant& id, com::Variant& v) {
  return LookupDictionaryName(L"sl_Panstwo", L"pa_Id", L"pa_Nazwa", id, v);
}
HRESULT CrmRegionName(const com::Variant& id, com::Variant& v) {
  return LookupDictionaryName(L"sl_CrmRegion", L"reg_Id", L"reg_Nazwa", id, v);
}
HRESULT DiscountName(const com::Variant& id, com::Variant& v) {
  return LookupDictionaryName(L"sl_Rabat", L"rt_Id", L"rt_Nazwa", id, v);
}
// Contractor names come from the address register, not the contractor's own table: the row is
// picked by the object id together with address type 1. ContractorFullName reads another column of
// the same row.
HRESULT ContractorShortName(const com::Variant& id, com::Variant& v) {
  return ScalarName(L"SELECT ?=adr_Nazwa FROM adr__Ewid WHERE adr_IdObiektu = %ld AND adr_TypAdresu = 1", id, v);
}
HRESULT ContractorFullName(const com::Variant& id, com::Variant& v) {
  return ScalarName(L"SELECT ?=adr_NazwaPelna FROM adr__Ewid WHERE adr_IdObiektu = %ld AND adr_TypAdresu = 1", id, v);
}
HRESULT AddressNameOfType12(const com::Variant& id, com::Variant& v) {
  return ScalarName(L"SELECT ?=adr_Nazwa FROM adr__Ewid WHERE adr_IdObiektu = %ld AND adr_TypAdresu = 12", id, v);
}

// The account manager's name: a text result, else empty.
com::Variant ManagerName(const wchar_t* format, LONG id) {
  // A failed query and a NULL name both become an empty text here, so a client without a manager
  // yields a blank tag and not an error.
  com::Variant v;
  if (FAILED(QueryFirstValue(WithId(format, id), v)) || v.vt != VT_BSTR) return com::Variant(L"");
  return v;
}

// The NULL test has to come first: an unset flag column counts as "no" and is not converted.
bool Yes(const com::Variant& v) { return !v.is_empty_or_null() && v.to_bool(); }
com::Variant YesNo(bool yes) { return com::Variant(yes ? L"tak" : L"nie"); }

// Shown in place of a tag that has no meaning for the party. It differs from the empty text, which
// stands for a known tag without a value.
const com::Variant kUnknown(L"???");

template <class Itf>
bool Answers(IUnknown* object) {
  // Lets callers pass party_ or user_ without a null check of their own. The reference gained by
  // the query is released when p goes out of scope, so this is purely a test.
  if (!object) return false;
  com::ComPtr<Itf> p;
  return SUCCEEDED(object->QueryInterface(iid_of<Itf>(), p.put_void())) && p;
}

// The custom-field tags of a contractor: values 41, 43 ... 55, names 40 ... 54.
HRESULT CustomField(CrmTag tag, db::Recordset* row, com::Variant& v) {
  // Odd tags read the contractor's own row: 41 gives (41-39)/2 = 1, kh_Pole1, and 55 gives
  // kh_Pole8. The caller must keep tag within 40 to 55, or the column name built here will not
  // match a field.
  if (tag % 2) {
    v = Column(row, (L"kh_Pole" + std::to_wstring((tag - 39) / 2)).c_str());
    return S_OK;
  }
  // Even tags read the field's caption: 40 gives (40-38)/2 = 1, khp_Nazwa1, and 54 gives
  // khp_Nazwa8. The query has no contractor id, so the captions are the same for each contractor.
  return QueryFirstValue(L"SELECT khp_Nazwa" + std::to_wstring((tag - 38) / 2) + L" FROM kh_ParametrG", v);
}

}  // namespace

// Routes by party_type_, which must be set beforehand; an unlisted type fails with E_FAIL and
// leaves value untouched. The three contractor types share one handler.
HRESULT CSMSTagFiller::GetPartyTagValue(CrmTag tag, std::wstring& value) {
  switch (party_type_) {
    case kPartyContractor: case kPartyContractorA: case kPartyContractorB: return GetContractorTagValue(tag, value);
    case kPartyContactPerson: return GetContactPersonTagValue(tag, value);
    case kPartyUser: return GetUserTagValue(tag, value);
    case kPartyInstitution: return GetInstitutionTagValue(tag, value);
    case kPartyPartner: return GetPartnerTagValue(tag, value);
    case kPartyEmployee: return GetEmployeeTagValue(tag, value);
    default: return E_FAIL;
  }
}

// One reader for several groups of address tags. The tag chooses the column and dataSet chooses
// the address, so tags 9, 27, 34 and 59 all read adr_Adres but from whichever data set the caller
// names. The caller has to pair the two correctly.
HRESULT CSMSTagFiller::GetAddressTagValue(CrmTag tag, com::Variant& value, IUnknown* object, LONG dataSet,
                                          bool present) {
  value = com::Variant(L"");
  // An address the party does not have gives an empty text, and its data set is not opened.
  if (!present) return S_OK;
  auto rs = DataSet(object, dataSet);
  switch (tag) {
    case 1: case 26: case 33: value = Column(rs, L"adr_Nazwa"); break;
    case 2: value = Column(rs, L"adr_NazwaPelna"); break;
    case 15: value = Column(rs, L"adr_NIP"); break;
    case 9: case 27: case 34: case 59: value = Column(rs, L"adr_Adres"); break;
    case 10: case 28: case 35: case 60: value = Column(rs, L"adr_Kod"); break;
    case 11: case 29: case 36: case 61: value = Column(rs, L"adr_Miejscowosc"); break;
    // The address row holds just an id, so the name takes a second query. Its HRESULT is not
    // passed on: an address without a voivodeship prints as nothing and the method still returns
    // S_OK. The country below works the same way.
    case 12: case 30: case 37: case 62: VoivodeshipName(Column(rs, L"adr_IdWojewodztwo"), value); break;
    case 14: case 31: case 38: case 63: CountryName(Column(rs, L"adr_IdPanstwo"), value); break;
    case 21: case 67: value = Column(rs, L"adr_Telefon"); break;
    default: value = kUnknown; break;
  }
  return S_OK;
}

// What a contractor and a contact person share: their columns (kh_ or pk_),
// the data sets of their correspondence and delivery addresses and the
// account manager's query.
struct ClientKind {
  // Put before a bare column name, so "kh_" and "Imie" give kh_Imie. The columns read this way
  // must exist under both prefixes.
  const wchar_t* prefix;
  // Numbers of the party's data sets, handed to GetAddressTagValue as dataSet. They differ between
  // the two kinds, while the main address is data set 1 for both.
  LONG correspondence, delivery;
  const wchar_t* managerSql;
};

// The manager is found by joining the contractor's kh_IdOpiekun to the address row of type 15.
// Without a manager the join yields no row and ManagerName returns an empty text.
constexpr ClientKind kContractorKind{
    L"kh_", 6, 10,
    L"SELECT adr_Nazwa FROM adr__Ewid INNER JOIN kh__Kontrahent ON adr__Ewid.adr_IdObiektu=kh__Kontrahent.kh_IdOpiekun "
    L"AND adr__Ewid.adr_TypAdresu = 15 WHERE kh_Id=%ld"};
constexpr ClientKind kContactPersonKind{
    L"pk_", 4, 5,
    L"SELECT adr_Nazwa FROM adr__Ewid INNER JOIN kh_Pracownik ON adr__Ewid.adr_IdObiektu=kh_Pracownik.pk_IdOpiekun "
    L"AND adr__Ewid.adr_TypAdresu = 15 WHERE pk_Id=%ld"};

// Answers the tags that contractors and contact persons have in common and passes the remaining
// ones to own, which gets the party's main row and the value to fill. Both callers check the party
// first, since party_ is used here without a null test.
HRESULT CSMSTagFiller::GetClientTagValue(CrmTag tag, std::wstring& value, const ClientKind& kind,
                                         const std::function<HRESULT(CrmTag, db::Recordset*, com::Variant&)>& own) {
  return com::guard([&]() -> HRESULT {
    auto row = DataSet(party_.get(), 0);
    auto col = [&](const wchar_t* name) { return Column(row, (kind.prefix + std::wstring(name)).c_str()); };
    // Both flags are read for whatever tag is asked, as they serve two purposes: the yes/no tags
    // 25 and 32, and deciding whether the correspondence and delivery groups have an address to
    // read.
    const bool koresp = Yes(col(L"AdresKoresp"));
    const bool dostawa = Yes(col(L"AdresDostawy"));
    // Starts as an empty text so that own can return S_OK without touching it and the tag comes
    // out blank.
    com::Variant v(L"");
    HRESULT hr = S_OK;
    switch (tag) {
      case 1: case 2: case 9: case 10: case 11: case 12: case 14: case 15: case 21:
        hr = GetAddressTagValue(tag, v, party_.get(), 1, true);
        break;
      case 3: v = col(L"Imie"); break;
      case 4: v = col(L"Nazwisko"); break;
      case 13: hr = CrmRegionName(col(L"IdRegion"), v); break;
      case 18: v = col(L"GaduGadu"); break;
      case 19: v = col(L"Skype"); break;
      case 20: v = col(L"EMail"); break;
      case 23: v = col(L"Powitanie"); break;
      case 24: v = ManagerName(kind.managerSql, col(L"Id").to_long()); break;
      case 25: v = YesNo(koresp); break;
      case 32: v = YesNo(dostawa); break;
      case 39: v = kUnknown; break;
      default:
        // Tags 26 to 31 are the correspondence address and 33 to 38 the delivery address. The
        // numbers in front of each range, 25 and 32, are their yes/no flags and were handled
        // above.
        if (tag >= 26 && tag <= 31) hr = GetAddressTagValue(tag, v, party_.get(), kind.correspondence, koresp);
        else if (tag >= 33 && tag <= 38) hr = GetAddressTagValue(tag, v, party_.get(), kind.delivery, dostawa);
        else hr = own(tag, row.get(), v);
        break;
    }
    // Written even when hr is a failure, so the caller must look at the result and not judge by
    // the text. An exception skips this line and leaves value as it was.
    value = Text(v);
    return hr;
  });
}

// Requires a party object that answers IHostContractor and an id above zero; otherwise E_FAIL
// before any data is read.
HRESULT CSMSTagFiller::GetContractorTagValue(CrmTag tag, std::wstring& value) {
  com::ComPtr<IHostContractor> contractor;
  if (!party_ || FAILED(party_->QueryInterface(iid_of<IHostContractor>(), contractor.put_void())) || !contractor ||
      party_id_ <= 0)
    return E_FAIL;
  return GetClientTagValue(tag, value, kContractorKind, [&](CrmTag t, db::Recordset* row, com::Variant& v) -> HRESULT {
    switch (t) {
      case 5: v = Column(row, L"kh_Symbol"); return S_OK;
      case 6: {
        com::Variant id;
        // This id is asked of the contractor object, not read from its row. A NULL id passes
        // through ScalarName as an empty text, so a contractor without a contact person gives a
        // blank tag.
        HRESULT hr = contractor->GetContactPersonId(&id);
        return SUCCEEDED(hr) ? AddressNameOfType12(id, v) : hr;
      }
      case 16: v = Column(row, L"kh_Regon"); return S_OK;
      case 17: v = Column(row, L"kh_WWW"); return S_OK;
      case 22: return DiscountName(Column(row, L"kh_IdRabat"), v);
      default:
        if (t >= 40 && t <= 55) return CustomField(t, row, v);
        v = kUnknown;
        return S_OK;
    }
  });
}

HRESULT CSMSTagFiller::GetContactPersonTagValue(CrmTag tag, std::wstring& value) {
  if (!Answers<IHostContactPerson>(party_.get())) return E_FAIL;
  return GetClientTagValue(tag, value, kContactPersonKind, [](CrmTag t, db::Recordset* row, com::Variant& v) -> HRESULT {
    switch (t) {
      // The person's row holds the contractor's id in pk_IdKh, and the employer's names are looked
      // up through it.
      case 7: return ContractorShortName(Column(row, L"pk_IdKh"), v);
      case 8: return ContractorFullName(Column(row, L"pk_IdKh"), v);
      case 5: case 6: case 16: case 17: case 22: return S_OK;
      default:
        if (!(t >= 40 && t <= 55)) v = kUnknown;
        return S_OK;
    }
  });
}

// Reads party_, the user as addressee, while GetCurrentUserTagValue reads user_ under tags 57 to
// 67. The user's address is data set 2, where clients have theirs in data set 1.
HRESULT CSMSTagFiller::GetUserTagValue(CrmTag tag, std::wstring& value) {
  if (!Answers<IHostUser>(party_.get())) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    auto row = DataSet(party_.get(), 0);
    com::Variant v(L"");
    HRESULT hr = S_OK;
    switch (tag) {
      case 1: case 2: case 9: case 10: case 11: case 12: case 14: case 15: case 21:
        hr = GetAddressTagValue(tag, v, party_.get(), 2, true);
        break;
      case 3: v = Column(row, L"uz_Imie"); break;
      case 4: v = Column(row, L"uz_Nazwisko"); break;
      case 5: v = Column(row, L"uz_Identyfikator"); break;
      case 18: v = Column(row, L"uz_GaduGadu"); break;
      case 19: v = Column(row, L"uz_Skype"); break;
      case 20: v = Column(row, L"uz_EMail"); break;
      // Both flags are answered with a fixed "nie", and the address tags that belong to them fall
      // to the default and stay empty.
      case 25: case 32: v = YesNo(false); break;
      default:
        if (tag == 39 || tag < 1 || tag > 55) v = kUnknown;
        break;
    }
    value = Text(v);
    return hr;
  });
}

// Needs user_ alone, so it works whatever the addressed party is.
HRESULT CSMSTagFiller::GetCurrentUserTagValue(CrmTag tag, std::wstring& value) {
  if (!Answers<IHostUser>(user_.get())) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    auto row = DataSet(user_.get(), 0);
    com::Variant v(L"");
    HRESULT hr = S_OK;
    switch (tag) {
      case 57: v = Column(row, L"uz_Imie"); break;
      case 58: v = Column(row, L"uz_Nazwisko"); break;
      case 59: case 60: case 61: case 62: case 63: case 67: hr = GetAddressTagValue(tag, v, user_.get(), 2, true); break;
      case 64: v = Column(row, L"uz_GaduGadu"); break;
      case 65: v = Column(row, L"uz_Skype"); break;
      case 66: v = Column(row, L"uz_EMail"); break;
      default: v = kUnknown; break;
    }
    value = Text(v);
    return hr;
  });
}

namespace {

// One value of an institution, partner or employee: the common party tag
// (0 none) and the tag of its own group, the column and where it is read.
enum class Read { Row, Address, Date, Voivodeship, Country, Share };
// A row matches by either tag, so the same value can be reached from a template for all parties
// and from one for this group.
struct PersonField {
  CrmTag common;
  CrmTag own;
  // For Voivodeship and Country this column holds an id, which is turned into a name after
  // reading.
  const wchar_t* column;
  // Decides both the data set the column is taken from and how the value is formatted.
  Read read;
};

constexpr PersonField kInstitution[] = {
    {5, 185, L"is_Symbol", Read::Row},          {1, 186, L"adr_Nazwa", Read::Address},
    {2, 187, L"adr_NazwaPelna", Read::Address}, {9, 188, L"adr_Adres", Read::Address},
    {10, 189, L"adr_Kod", Read::Address},       {11, 190, L"adr_Miejscowosc", Read::Address},
    {12, 191, L"adr_IdWojewodztwo", Read::Voivodeship}, {14, 192, L"adr_IdPanstwo", Read::Country},
    {17, 193, L"is_WWW", Read::Row},            {20, 194, L"is_EMail", Read::Row},
    {21, 195, L"adr_Telefon", Read::Address},
};
// Rows with a common tag of 0 can be reached by their own tag alone, as with the birth date under
// 200.
constexpr PersonField kPartner[] = {
    {3, 197, L"pw_Imie", Read::Row},               {4, 198, L"pw_Nazwisko", Read::Row},
    {2, 199, L"adr_NazwaPelna", Read::Address},    {0, 200, L"pw_DataUrodzenia", Read::Date},
    {0, 201, L"pw_MiejsceUrodzenia", Read::Row},   {0, 202, L"pw_Pesel", Read::Row},
    {15, 203, L"pw_NIP", Read::Row},               {9, 204, L"adr_Adres", Read::Address},
    {10, 205, L"adr_Kod", Read::Address},          {0, 206, L"adr_Poczta", Read::Address},
    {11, 207, L"adr_Miejscowosc", Read::Address},  {12, 208, L"adr_IdWojewodztwo", Read::Voivodeship},
    {14, 209, L"adr_IdPanstwo", Read::Country},    {0, 210, L"pw_Udzial", Read::Share},
    {21, 211, L"adr_Telefon", Read::Address},
};
constexpr PersonField kEmployee[] = {
    {3, 213, L"pr_Imie", Read::Row},               {4, 214, L"pr_Nazwisko", Read::Row},
    {2, 215, L"adr_NazwaPelna", Read::Address},    {0, 216, L"pr_DataUrodzenia", Read::Date},
    {0, 217, L"pr_MiejsceUrodzenia", Read::Row},   {0, 218, L"pr_PESEL", Read::Row},
    {15, 219, L"pr_NIP", Read::Row},               {9, 220, L"adr_Adres", Read::Address},
    {10, 221, L"adr_Kod", Read::Address},          {0, 222, L"adr_Poczta", Read::Address},
    {11, 223, L"adr_Miejscowosc", Read::Address},  {12, 224, L"adr_IdWojewodztwo", Read::Voivodeship},
    {14, 225, L"adr_IdPanstwo", Read::Country},    {17, 226, L"pr_WWW", Read::Row},
    {20, 227, L"pr_EMail", Read::Row},             {21, 228, L"adr_Telefon", Read::Address},
};

}  // namespace

// Searches the table of the given kind for the first row whose own or common tag matches. A kind
// that is neither institution nor partner is read with the employee table, so a new kind needs a
// branch of its own here.
HRESULT CSMSTagFiller::GetPersonTagValue(CrmTag tag, std::wstring& value, LONG kind) {
  if (party_id_ <= 0 || !party_) return E_FAIL;
  std::span<const PersonField> fields = kind == kPartyInstitution ? std::span<const PersonField>(kInstitution)
                                        : kind == kPartyPartner   ? std::span<const PersonField>(kPartner)
                                                                  : std::span<const PersonField>(kEmployee);
  return com::guard([&]() -> HRESULT {
    for (const PersonField& f : fields) {
      // The test for 0 keeps a tag of 0 from matching the first row that has no common tag.
      if (tag != f.own && (f.common == 0 || tag != f.common)) continue;
      // Columns of the person's own record are in data set 0, and address columns, the two id
      // columns included, in data set 1. A new Read value falls to data set 1 unless it is added
      // to this condition.
      auto rs = DataSet(party_.get(), f.read == Read::Row || f.read == Read::Date || f.read == Read::Share ? 0 : 1);
      const com::Variant v = Column(rs, f.column);
      com::Variant name;
      switch (f.read) {
        case Read::Row: case Read::Address: value = Text(v); break;
        // A birth date of 5 March 1980 prints as 05.03.1980; a missing one gives an empty text.
        case Read::Date: value = v.vt == VT_DATE ? DateText(v, L"%d.%m.%Y") : std::wstring(); break;
        case Read::Voivodeship: VoivodeshipName(v, name); value = Text(name); break;
        case Read::Country: CountryName(v, name); value = Text(name); break;
        case Read::Share:
          // NULL is tested first so that a missing share prints nothing rather than a lone percent
          // sign.
          value = v.is_empty_or_null() ? std::wstring() : Wide(CurrencyFullFormat(v.to_cy(), ".", 4, "", 0)) + L"%";
          break;
      }
      return S_OK;
    }
    return S_OK;
  });
}

// The kind given here and in the two methods below selects the field table; the checks on the
// party are made in GetPersonTagValue.
HRESULT CSMSTagFiller::GetInstitutionTagValue(CrmTag tag, std::wstring& value) {
  return GetPersonTagValue(tag, value, kPartyInstitution);
}
HRESULT CSMSTagFiller::GetPartnerTagValue(CrmTag tag, std::wstring& value) {
  return GetPersonTagValue(tag, value, kPartyPartner);
}
HRESULT CSMSTagFiller::GetEmployeeTagValue(CrmTag tag, std::wstring& value) {
  return GetPersonTagValue(tag, value, kPartyEmployee);
}

}  // namespace nimbex::sms
