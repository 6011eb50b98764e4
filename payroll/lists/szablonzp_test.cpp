// The pay-set template: its components with their names, the setters,
// validation, the copy's name, printing and a template whose component was
// deleted since.
#include "payroll/lists/lists_testing.h"
#include "payroll/lists/szablonzp.h"
#include "payroll/components/faces.h"

namespace payroll::lists::testing {
namespace {

// The host's print component as a record of what it was handed.
class PrintRecord final : public com::Object<IHostPrintComponent> {
 public:
  // What one AddDataSource call handed over, copied while the call runs, so a test can check it
  // after the template and its recordsets are gone.
  struct Source {
    std::wstring name;
    LONG rows;
    bool connected;
    std::wstring firstKey;  // the first column of the first row
  };
  // The records are static because the template creates the component through its class id, so a
  // test never holds the instance. They therefore outlive a test, and SetUp has to clear them.
  static inline std::vector<Source> sources;
  static inline std::vector<LONG> kinds;
  static inline int runs = 0;
  static inline bool factory = false;
  static void clear() {
    sources.clear();
    kinds.clear();
    runs = 0;
    factory = false;
  }
  HRESULT SelectDefinition(LONG kind) override {
    kinds.push_back(kind);
    return S_OK;
  }
  // The recordset is read here and not kept. An object that is no recordset is recorded with -1
  // rows, which tells it apart from an empty one with 0.
  HRESULT AddDataSource(IUnknown* recordset, BSTR name, BSTR) override {
    auto rs = ComPtr<IUnknown>(recordset).query<db::Recordset>();
    Source s{Bstr(name).str(), rs ? rs->RecordCount() : -1, rs && rs->ActiveConnection(), L""};
    // MoveFirst fails on an ADO recordset without rows, so the key stays empty then.
    if (rs && s.rows > 0) {
      rs->MoveFirst();
      s.firstKey = Variant(rs->Fields()->Item(LONG{0})->Value()).to_wstring();
    }
    sources.push_back(s);
    return S_OK;
  }
  HRESULT SetDataFactory(IUnknown* f) override {
    factory = f != nullptr;
    return S_OK;
  }
  HRESULT Run() override {
    ++runs;
    return S_OK;
  }
  HRESULT IsPayComponentUsed(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
};

class PaySetTemplate : public ListFixture {
 protected:
  // The base fixture comes first because the inserts need its database. The three components give
  // the tests known ids, with 999 left free as an id that has no component.
  void SetUp() override {
    ListFixture::SetUp();
    PrintRecord::clear();
    print = com::register_class(components::CLSID_HostPrint, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<PrintRecord>(nullptr, r, p);
    });
    for (auto [id, name] : {std::pair{501, L"Stawka A"}, std::pair{502, L"Stawka B"}, std::pair{503, L"Stawka C"}})
      exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa) VALUES (?, ?)", {Variant(int32_t{id}), Variant(name)});
  }
  // The class is revoked before the base fixture is taken down, so the next SetUp can register it
  // afresh.
  void TearDown() override {
    com::revoke_class(print);
    ListFixture::TearDown();
  }

  ComPtr<CCoSzablonZP> zp() { return ComPtr<CCoSzablonZP>(new CPtxComObject<CCoSzablonZP>()); }
  // A null name leaves the name unset, which the validation test needs; an empty string would go
  // through UstawNazwe instead.
  ComPtr<CCoSzablonZP> fresh(const wchar_t* name) {
    auto t = zp();
    EXPECT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    if (name) EXPECT_EQ(t->UstawNazwe(Bstr(name).get(), Bstr(L"").get()), S_OK);
    return t;
  }
  // A stored template of the name with the components, its id.
  LONG stored(const wchar_t* name, std::initializer_list<LONG> components = {}) {
    // Goes the way a user's template does: New, name, components, Save, and then reads the id that
    // saving gave it. The components are added in the order of the list, which the tests later
    // expect back.
    auto t = fresh(name);
    for (LONG c : components) EXPECT_EQ(t->DodajSkladnik(c), S_OK);
    EXPECT_EQ(t->GetItem()->Save(), S_OK) << t->Errors().Text();
    return t->GetObjectIdLong();
  }
  // The result is loaded but not in edit state; a test that changes it calls Edit first.
  ComPtr<CCoSzablonZP> loaded(LONG id) {
    auto t = zp();
    EXPECT_EQ(t->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    return t;
  }
  // The component rows of the object: "id:name" in data-set order.
  static std::vector<std::wstring> rows(CCoSzablonZP& t) {
    std::vector<std::wstring> out;
    // A clone has its own cursor, so walking it does not move the template's current row.
    auto rs = t.GetRecordset(1)->Clone();
    if (rs->RecordCount() == 0) return out;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      // A component without a name gives an empty part after the colon, as in "502:", so a row
      // whose component is gone still shows up in the comparison.
      const Variant name = rs->Fields()->Item(L"Skladnik")->Value();
      out.push_back(rs->Fields()->Item(L"szsk_IdSkladnika")->Value().to_wstring() + L":" +
                    (name.is_empty_or_null() ? L"" : name.to_wstring()));
    }
    return out;
  }
  // Finds the id of the row that links a template to a component. It differs in kind from the
  // component id, and it is the one UsunSkladnik wants.
  LONG row_id(LONG templ, LONG component) {
    return scalar(L"SELECT szsk_Id FROM plb_SzablonZPSkladnik WHERE szsk_IdSzablonu = " + std::to_wstring(templ) +
                  L" AND szsk_IdSkladnika = " + std::to_wstring(component))
        .to_long();
  }
  LONG count(const std::wstring& sql) { return scalar(L"SELECT COUNT(*) FROM " + sql).to_long(); }

  DWORD print = 0;
};

using Rows = std::vector<std::wstring>;

// Adding 502, 501 and 502 again must leave two rows in the order they were added, not in id order.
// The duplicate and the unknown id 999 give different codes, E_FAIL and E_INVALIDARG, so a caller
// can tell them apart.
TEST_F(PaySetTemplate, AComponentIsAddedOnceAndAnIdWithoutAComponentAddsNothing) {
  auto t = fresh(L"Zestaw");
  EXPECT_EQ(t->DodajSkladnik(502), S_OK);
  EXPECT_EQ(t->DodajSkladnik(501), S_OK);
  EXPECT_EQ(t->DodajSkladnik(502), E_FAIL);
  EXPECT_EQ(t->DodajSkladnik(999), E_INVALIDARG);
  EXPECT_EQ(rows(*t), (Rows{L"502:Stawka B", L"501:Stawka A"}));
  ASSERT_EQ(t->GetItem()->Save(), S_OK) << t->Errors().Text();
  const LONG id = t->GetObjectIdLong();
  EXPECT_EQ(count(L"plb_SzablonZPSkladnik"), 2);
  // Checked in the table too, since a refused id could still have left a row in the data set that
  // Save would write.
  EXPECT_EQ(count(L"plb_SzablonZPSkladnik WHERE szsk_IdSkladnika = 999"), 0);
  // loaded again: the names filled, the order kept
  auto again = loaded(id);
  EXPECT_EQ(rows(*again), (Rows{L"502:Stawka B", L"501:Stawka A"}));
  // a loaded template edited and saved keeps its rows and adds the new one
  ASSERT_EQ(again->GetItem()->Edit(), S_OK);
  // The new row must come last, after the two loaded ones, which also shows that saving does not
  // write the old rows a second time.
  EXPECT_EQ(again->DodajSkladnik(503), S_OK);
  ASSERT_EQ(again->GetItem()->Save(), S_OK) << again->Errors().Text();
  EXPECT_EQ(rows(*loaded(id)), (Rows{L"502:Stawka B", L"501:Stawka A", L"503:Stawka C"}));
}

TEST_F(PaySetTemplate, RemovingMatchesTheRowIdNotTheComponentId) {
  const LONG id = stored(L"Zestaw", {501, 502});
  const LONG premia = row_id(id, 502);
  ASSERT_NE(premia, 0);
  // Guards the test itself: if the row of component 501 happened to have the id 501, the removal
  // below would rightly succeed and prove nothing.
  ASSERT_NE(row_id(id, 501), 501);
  auto t = loaded(id);
  ASSERT_EQ(t->GetItem()->Edit(), S_OK);
  EXPECT_EQ(t->UsunSkladnik(501), E_FAIL);  // a component id that is no row id
  EXPECT_EQ(rows(*t).size(), 2u);
  EXPECT_EQ(t->UsunSkladnik(premia), S_OK);
  EXPECT_EQ(rows(*t), (Rows{L"501:Stawka A"}));
  ASSERT_EQ(t->GetItem()->Save(), S_OK);
  // The removal is made in the data set and reaches the table with Save, so the table is counted
  // after it. The row of 501 must be the one that is left.
  EXPECT_EQ(count(L"plb_SzablonZPSkladnik WHERE szsk_IdSzablonu = " + std::to_wstring(id)), 1);
  EXPECT_EQ(row_id(id, 501) != 0, true);
}

TEST_F(PaySetTemplate, SettersWriteTheSwitchesTheListTemplateAndTheMonths) {
  struct Case {
    VARIANT_BOOL ecp, overtime, pkzp;
    int storedOvertime;
  };
  const VARIANT_BOOL T = VARIANT_TRUE, F = VARIANT_FALSE;
  // Overtime is stored only together with time records: asked for with ECP off it becomes 0, with
  // ECP on it is kept as 1, and not asked for it stays 0. The pkzp value varies as well, while the
  // bailiff switch stays 1 and the minimum-wage switch 0 in all three cases, so neither follows
  // it.
  for (const Case& c : {Case{F, T, T, 0}, Case{T, T, F, 1}, Case{T, F, T, 0}}) {
    // Every case saves under the same name, which validation would refuse while the row of the
    // case before is still there. It also leaves one row for the SELECT below.
    exec(L"DELETE FROM plb_SzablonZP");
    auto t = fresh(L"Zestaw");
    ASSERT_EQ(t->UstawNazwe(Bstr(L"Zestaw").get(), Bstr(L"Opis").get()), S_OK);
    ASSERT_EQ(t->UstawZnacznikiRozliczen(c.ecp, c.overtime, T, F, T, c.pkzp, T), S_OK);
    ASSERT_EQ(t->UstawListePlac(7), S_OK);
    ASSERT_EQ(t->UstawMiesiaceObowiazywania(T, F, F, F, F, F, F, F, F, F, F, T), S_OK);
    ASSERT_EQ(t->GetItem()->Save(), S_OK) << t->Errors().Text();
    auto rs = connection->Execute(L"SELECT * FROM plb_SzablonZP");
    // bits read as VT_BOOL: the stored 0 or 1
    auto f = [&](const wchar_t* column) {
      // VARIANT_TRUE is -1, so a boolean is turned into 1 or 0 before it is compared with the
      // expected numbers.
      const Variant v = rs->Fields()->Item(column)->Value();
      return v.vt == VT_BOOL ? (v.boolVal ? 1 : 0) : v.to_long();
    };
    const int ecp = c.ecp ? 1 : 0;
    EXPECT_EQ(f(L"zpl_RozliczacECP"), ecp);
    EXPECT_EQ(f(L"zpl_RozliczacNadgodziny"), c.storedOvertime) << ecp;
    EXPECT_EQ(f(L"zpl_RozliczacAkordy"), 1);
    EXPECT_EQ(f(L"zpl_RozliczacProwizje"), 0);
    EXPECT_EQ(f(L"zpl_RozliczacNaliczeniaPotracenia"), 1);
    EXPECT_EQ(f(L"zpl_RozliczacPotraceniaKomornicze"), 1);
    EXPECT_EQ(f(L"zpl_UzupelniacDoMinimalnej"), 0);
    EXPECT_EQ(f(L"zpl_IdSzablonuListPlac"), 7);
    std::wstring months;
    // Joins the twelve month columns into one string of digits. The setter got true for the first
    // and the last month, hence a 1 at both ends and ten zeros between; a shifted month would show
    // at once.
    for (int m = 1; m <= 12; ++m) months += std::to_wstring(f((L"zpl_McWyplacania" + std::to_wstring(m)).c_str()));
    EXPECT_EQ(months, L"100000000001");
    EXPECT_EQ(rs->Fields()->Item(L"zpl_Opis")->Value().to_wstring(), L"Opis");
  }
}

// Validation is tried in three states: no name, a name another template has, and the template's
// own stored name. In the first two Save must refuse as well, so calling Validate beforehand is
// not a condition for the check.
TEST_F(PaySetTemplate, ValidationFailsOnAMissingOrTakenNameAndPassesOnItsOwn) {
  auto none = fresh(nullptr);
  EXPECT_EQ(none->GetItem()->Validate(), E_FAIL);
  ASSERT_EQ(none->GetErrorCount(), 1u);
  EXPECT_EQ(none->Errors()[0].strMessage, L"Nie podano nazwy");
  EXPECT_EQ(none->Errors()[0].nCtrlId, kSzablonZPNameControl);
  EXPECT_NE(none->GetItem()->Save(), S_OK);

  // The apostrophe matters: put unescaped into an SQL text it would end the literal, and the
  // search for the same name would break.
  const LONG id = stored(L"Zestaw O'Brien");
  auto taken = fresh(L"Zestaw O'Brien");
  EXPECT_EQ(taken->GetItem()->Validate(), E_FAIL);
  ASSERT_EQ(taken->GetErrorCount(), 1u);
  EXPECT_EQ(taken->Errors()[0].strMessage, L"Istnieje już definicja o nazwie: Zestaw O'Brien");
  EXPECT_NE(taken->GetItem()->Save(), S_OK);
  EXPECT_EQ(count(L"plb_SzablonZP"), 1);
  // the stored template under its own unchanged name
  auto own = loaded(id);
  ASSERT_EQ(own->GetItem()->Edit(), S_OK);
  // The name is found in the table, but in the template's own row, which must not count as taken.
  EXPECT_EQ(own->GetItem()->Validate(), S_OK);
  EXPECT_EQ(own->GetItem()->Save(), S_OK);
}

TEST_F(PaySetTemplate, ACopyTakesTheComponentsAndTheNameCutTo46Characters) {
  const std::wstring fortySix(46, L'a'), fifty(50, L'b');
  struct Case {
    std::wstring name, copy;
  };
  // A name of 46 characters is kept whole and one of 50 loses its last 4; with "(1)" both copies
  // have 49. The two cases use different letters, so the templates left from the first do not
  // clash with those of the second.
  for (const Case& c : {Case{fortySix, fortySix + L"(1)"}, Case{fifty, fifty.substr(0, 46) + L"(1)"}}) {
    const LONG id = stored(c.name.c_str(), {503, 501});
    auto copy = zp();
    ASSERT_EQ(copy->GetItem()->CopyAsNew(provider(), Variant(int32_t{id})), S_OK);
    Bstr name;
    ASSERT_EQ(copy->GetText(0, name.put()), S_OK);
    EXPECT_EQ(name.str(), c.copy);
    ASSERT_EQ(copy->GetItem()->Save(), S_OK) << copy->Errors().Text();
    EXPECT_EQ(rows(*loaded(copy->GetObjectIdLong())), (Rows{L"503:Stawka C", L"501:Stawka A"}));
    // The source must keep its own two components: copying adds rows for the new template and does
    // not move the old ones.
    EXPECT_EQ(rows(*loaded(id)).size(), 2u);
  }
  EXPECT_EQ(zp()->GetText(0, nullptr), E_INVALIDARG);
}

// Print answers 1 when the report ran and 2 when nothing was printed. An unsaved template has to
// stop before the print component receives a data source.
TEST_F(PaySetTemplate, OnlyASavedTemplatePrintsWithItsTwoReportViews) {
  auto unsaved = fresh(L"Nowy");
  ASSERT_EQ(unsaved->DodajSkladnik(501), S_OK);
  EXPECT_EQ(unsaved->Print(HWND{}), 2);
  EXPECT_TRUE(PrintRecord::sources.empty());
  EXPECT_EQ(PrintRecord::runs, 0);

  const LONG id = stored(L"Zestaw", {501, 502});
  // A second stored template with a component of its own: if the views were not limited to the
  // printed id, the row counts below would be 2 and 3 instead of 1 and 2.
  stored(L"Inny", {503});
  EXPECT_EQ(loaded(id)->Print(HWND{}), 1);
  ASSERT_EQ(PrintRecord::sources.size(), 2u);
  EXPECT_EQ(PrintRecord::sources[0].name, L"ZestawPlacowy");
  EXPECT_EQ(PrintRecord::sources[0].rows, 1);
  EXPECT_EQ(PrintRecord::sources[0].firstKey, std::to_wstring(id));
  EXPECT_EQ(PrintRecord::sources[1].name, L"ZestawPlacowySkladniki");
  EXPECT_EQ(PrintRecord::sources[1].rows, 2);
  EXPECT_EQ(PrintRecord::sources[1].firstKey, std::to_wstring(id));
  // Both views must arrive without an active connection, so the report works on rows already read.
  EXPECT_FALSE(PrintRecord::sources[0].connected || PrintRecord::sources[1].connected);
  EXPECT_EQ(PrintRecord::kinds, std::vector<LONG>{kSzablonZPPrintKind});
  EXPECT_EQ(PrintRecord::runs, 1);
  EXPECT_TRUE(PrintRecord::factory);

  // without the print component nothing is printed
  com::revoke_class(print);
  // Cleared so that TearDown does not pass the spent cookie to revoke_class again.
  print = 0;
  EXPECT_EQ(loaded(id)->Print(HWND{}), 2);
}

TEST_F(PaySetTemplate, ATemplateWhoseComponentWasDeletedLoadsPrintsAndDeletes) {
  const LONG id = stored(L"Zestaw", {501, 502});
  // Deleted behind the template's back, so its row for 502 points at nothing. The row must stay,
  // with an empty name, and not drop out of the load or the printed view.
  exec(L"DELETE FROM plb_Skladnik WHERE sp_Id = 502");
  auto t = loaded(id);
  EXPECT_EQ(rows(*t), (Rows{L"501:Stawka A", L"502:"}));
  EXPECT_EQ(t->Print(HWND{}), 1);
  ASSERT_EQ(PrintRecord::sources.size(), 2u);
  EXPECT_EQ(PrintRecord::sources[1].rows, 2);
  EXPECT_EQ(zp()->GetItem()->Delete(provider(), Variant(int32_t{id})), S_OK);
  EXPECT_EQ(count(L"plb_SzablonZP"), 0);
  // Deleting the template takes its component rows along, the one without a component included.
  EXPECT_EQ(count(L"plb_SzablonZPSkladnik"), 0);
}

TEST_F(PaySetTemplate, ALoadWithoutComponentsDoesNotReadThePayComponents) {
  const LONG empty = stored(L"Pusty");
  const LONG full = stored(L"Pełny", {501});
  // The missing table serves as a probe: a load that reads the pay components must fail. The
  // template without components loads, the one with 501 does not.
  exec(L"DROP TABLE plb_Skladnik");
  EXPECT_EQ(rows(*loaded(empty)).size(), 0u);
  EXPECT_TRUE(FAILED(zp()->GetItem()->Load(provider(), Variant(int32_t{full}))));
}

TEST_F(PaySetTemplate, TheClassAnswersItsInterfaceAndTheBaseFaces) {
  ComPtr<IUnknown> unk;
  // Created through its class id like any outside caller would, which also checks that the class
  // is registered.
  ASSERT_EQ(CoCreateInstance(CLSID_CoSzablonZP, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
  EXPECT_TRUE(unk.query<ISzablonZP>());
  EXPECT_TRUE(unk.query<IPtxItem>());
  EXPECT_TRUE(unk.query<IPtxDataSet>());
  EXPECT_TRUE(unk.query<ISupportErrorInfo>());
  CLSID clsid{};
  ASSERT_EQ(unk.query<IPersist>()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoSzablonZP);
}

}  // namespace
}  // namespace payroll::lists::testing
