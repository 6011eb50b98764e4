#include <functional>
#include <string>
#include <tuple>

#include "payroll/components/components_testing.h"

namespace payroll::components::testing {
namespace {

using Entry = std::tuple<LONG, LONG, std::wstring>;  // page, control, message

std::vector<Entry> entries(CCoSkladnikPlacowyPQV& o) {
  std::vector<Entry> r;
  for (size_t i = 0; i < o.Errors().Count(); ++i)
    r.emplace_back(o.Errors()[i].nTemplateId, o.Errors()[i].nCtrlId, o.Errors()[i].strMessage);
  return r;
}

bool flag(CCoSkladnikPlacowyPQV& o, const wchar_t* column, LONG set = kSetSkladnik) {
  Variant v = o.GetRecordset(set)->Fields()->Item(column)->Value();
  return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
}
LONG number(CCoSkladnikPlacowyPQV& o, const wchar_t* column, LONG set = kSetSkladnik) {
  Variant v = o.GetRecordset(set)->Fields()->Item(column)->Value();
  return v.is_empty_or_null() ? -99 : v.to_long();
}
void put(CCoSkladnikPlacowyPQV& o, const wchar_t* column, const Variant& v, LONG set = kSetSkladnik) {
  o.GetRecordset(set)->Fields()->Item(column)->Value(v);
}
// Each absence row's five switches as a text of 0 and 1, by absence type.
std::vector<std::string> absences(CCoSkladnikPlacowyPQV& o) {
  std::vector<std::string> r(15);
  auto rs = o.GetRecordset(kSetAbsencje)->Clone();
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    std::string s;
    for (const wchar_t* c : {L"spa_Pomniejszaj", L"spa_UwzglPodstEmRe", L"spa_UwzglPodstChWy", L"spa_UwzglKwotaChor",
                             L"spa_UwzglPodstZdr"}) {
      Variant v = rs->Fields()->Item(c)->Value();
      s += v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE ? '1' : '0';
    }
    r.at(static_cast<size_t>(rs->Fields()->Item(L"spa_TypAbsencji")->Value().to_long())) = s;
  }
  return r;
}

using ComponentObject = ComponentFixture;

TEST_F(ComponentObject, ANewComponentHasItsDefaultsFifteenAbsenceRowsAndOneOpenAmountDefinition) {
  auto o = fresh();
  EXPECT_EQ(o->GetState(), PTX_STATE_NEW);
  EXPECT_TRUE(flag(*o, L"sp_Aktywny"));
  EXPECT_TRUE(flag(*o, L"sp_Opodatkowany"));
  EXPECT_FALSE(flag(*o, L"sp_ZwolnienieZPodatku"));
  EXPECT_EQ(number(*o, L"sp_KWWspolczynnik"), 1);
  EXPECT_EQ(number(*o, L"sp_KWMPK"), -99);  // NULL
  EXPECT_EQ(number(*o, L"sp_Typ"), 0);
  EXPECT_EQ(absences(*o), std::vector<std::string>(15, "11101"));
  auto defs = o->GetRecordset(kSetDefinicje);
  ASSERT_EQ(defs->RecordCount(), 1);
  EXPECT_EQ(number(*o, L"spd_Typ", kSetDefinicje), 0);
  EXPECT_TRUE(defs->Fields()->Item(L"spd_DataOd")->Value().is_empty_or_null());
  EXPECT_TRUE(defs->Fields()->Item(L"spd_DataDo")->Value().is_empty_or_null());
  EXPECT_EQ(defs->Fields()->Item(L"spd_Opis")->Value().to_wstring(), L"0 zł");
  EXPECT_EQ(o->CheckDefinitionChain(), S_OK);
  EXPECT_EQ(o->TypeAtLoad(), 0);

  ASSERT_EQ(o->GetItem()->Save(), S_OK) << o->Errors().Text();
  const LONG id = o->GetObjectIdLong();
  EXPECT_GT(id, 50);  // after the standard components
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SkladnikAbsencja WHERE spa_IdSkladnika = " + std::to_wstring(id)), 15);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SkladnikDefinicja WHERE spd_TypObiektu = 0 AND spd_IdSkladnika = " +
                   std::to_wstring(id)),
            1);
  auto again = load(id);
  EXPECT_EQ(again->GetRecordset(kSetAbsencje)->RecordCount(), 15);
  EXPECT_EQ(again->ScriptLanguage(), 0);
}

TEST_F(ComponentObject, ValidationGivesEachMessageWithItsPageAndControl) {
  const Entry noName{0, 2004, L"Proszę podać nazwę składnika."};
  const Entry notUnique{0, 2004, L"Proszę podać unikalną nazwę składnika."};
  const Entry noPrint{2002, 2005, L"Proszę podać nazwę na wydruku."};
  const Entry noType{0, 2242, L"Proszę podać typ składnika."};
  const Entry badType{0, 2242, L"Nieprawidłowy typ składnika."};
  const Entry noAbs{2004, 2007, L"Brak definicji absencji."};
  const Entry noDefs{16628, 2027, L"Brak definicji składnika."};
  const Entry chain{16628, 2027, L"Brak ciągłości definicji składnika."};
  struct Case {
    const char* what;
    std::function<void(CCoSkladnikPlacowyPQV&)> change;
    std::vector<Entry> want;
  };
  const Case cases[] = {
      {"valid", [](auto&) {}, {}},
      {"no name", [](auto& o) { put(o, L"sp_Nazwa", Variant(L"")); }, {noName}},
      {"a name another component holds", [](auto& o) { put(o, L"sp_Nazwa", Variant(L"Premia")); }, {notUnique}},
      {"no print name", [](auto& o) { put(o, L"sp_NazwaNaWydruku", Variant::null()); }, {noPrint}},
      {"no type", [](auto& o) { put(o, L"sp_Typ", Variant::null()); }, {noType}},
      {"type 27", [](auto& o) { put(o, L"sp_Typ", Variant(int32_t{27})); }, {badType}},
      {"type -1", [](auto& o) { put(o, L"sp_Typ", Variant(int32_t{-1})); }, {badType}},
      {"type 27 without print name",
       [](auto& o) {
         put(o, L"sp_Typ", Variant(int32_t{27}));
         put(o, L"sp_NazwaNaWydruku", Variant(L""));
       },
       {noPrint}},
      {"no payer, kind, cycle, variability",
       [](auto& o) {
         for (const wchar_t* c : {L"sp_PlatnyPrzez", L"sp_Rodzaj", L"sp_Cykl", L"sp_Zmiennosc"}) put(o, c, Variant::null());
       },
       {{2002, 2029, L"Proszę podać kto wypłaca składnik."},
        {2002, 2246, L"Proszę podać rodzaj składnika."},
        {2002, 2024, L"Proszę podać cykl składnika."},
        {2002, 2027, L"Proszę podać rodzaj zmienności składnika."}}},
      {"an absence row missing", [](auto& o) {
         auto rs = o.GetRecordset(kSetAbsencje);
         rs->MoveFirst();
         rs->Delete();
         rs->MoveFirst();
       }, {noAbs}},
      {"no definition", [](auto& o) { o.DeleteDataSetRows(kSetDefinicje); }, {noDefs}},
      {"a first definition with a start", [](auto& o) {
         put(o, L"spd_DataOd", Variant::from_date(45000), kSetDefinicje);
       }, {chain}},
      {"no definition on a type that takes none", [](auto& o) {
         o.put_Typ(12);
         o.DeleteDataSetRows(kSetDefinicje);
       }, {}},
  };
  for (const Case& c : cases) {
    auto o = fresh(L"Nowy");
    c.change(*o);
    HRESULT hr = o->GetItem()->Validate();
    EXPECT_EQ(entries(*o), c.want) << c.what;
    EXPECT_EQ(hr, c.want.empty() ? S_OK : E_FAIL) << c.what;
  }
}

TEST_F(ComponentObject, TheCostCardCoefficientIsCheckedOnlyOnAHostWithTheFeature) {
  const Entry bad{30120, 2030, L"Wybrano nieprawidłowy współczynnik."};
  struct Case {
    bool feature;
    LONG kind, coefficient;
    HRESULT want;
  };
  for (const Case& c : {Case{false, 1, 11, S_OK}, Case{true, 1, 11, E_FAIL}, Case{true, 1, 0, E_FAIL},
                        Case{true, 1, 10, S_OK}, Case{true, 0, 11, S_OK}}) {
    instance->offer_rights_bypass(c.feature);
    auto o = fresh();
    put(*o, L"sp_KWTyp", Variant(int32_t{c.kind}));
    put(*o, L"sp_KWWspolczynnik", Variant(int32_t{c.coefficient}));
    EXPECT_EQ(o->GetItem()->Validate(), c.want) << c.feature << c.kind << c.coefficient;
    EXPECT_EQ(entries(*o), c.want == S_OK ? std::vector<Entry>{} : std::vector<Entry>{bad});
  }
  auto o = fresh();
  put(*o, L"sp_KWTyp", Variant::null());
  EXPECT_EQ(o->GetItem()->Validate(), E_INVALIDARG);
}

TEST_F(ComponentObject, AUsedComponentMayNotBecomeARecordOnlyOne) {
  const LONG used = stored(L"Używany"), free = stored(L"Wolny");
  pay(used, L"2024-05-01");
  const Entry refusal{2000, 2242,
                      L"Nie można zmienić typu składnika na naliczenie/potrącenie ewidencyjne. Dany składnik jest "
                      L"używany w wypłacie/umowie."};
  struct Case {
    LONG id, type;
    bool refused;
  };
  for (const Case& c : {Case{used, 22, true}, Case{free, 22, false}, Case{used, 17, false}}) {
    auto o = load(c.id);
    ASSERT_EQ(o->GetItem()->Edit(), S_OK);
    put(*o, L"sp_Typ", Variant(int32_t{c.type}));
    o->GetItem()->Validate();
    EXPECT_EQ(entries(*o), c.refused ? std::vector<Entry>{refusal} : std::vector<Entry>{}) << c.id << " " << c.type;
  }
  auto n = fresh(L"Nowy");
  put(*n, L"sp_Typ", Variant(int32_t{22}));
  EXPECT_EQ(n->GetItem()->Validate(), S_OK);
}

TEST_F(ComponentObject, PuttingATypeLoadsItsDefaultsWithTheKindsSideEffects) {
  const wchar_t* bases[] = {L"sp_DoPodstEmRe", L"sp_DoPodstChWy", L"sp_DoPodstZdr",
                            L"sp_DoKwotyChor", L"sp_DoKwotyUrl",  L"sp_DoPodstJub"};
  struct Case {
    LONG type, kind, payer, variability;
    bool taxable, ignoreDay;
    const char* bases;  // the six switches above
    const char* absence;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true, false, "111111", "00000"},
      {7, 2, 0, 0, false, false, "000000", "00000"},  // the kind's side effects come first
      {12, 0, 0, 1, true, false, "111111", "00000"},
      {13, 0, 1, 1, true, false, "111111", "00000"},
      {22, 0, 0, 0, false, false, "000000", "00000"},
      {24, 1, 0, 0, false, false, "000000", "00000"},
  };
  for (const Case& c : cases) {
    auto o = fresh();
    for (const wchar_t* k : {L"sp_UwzgledniajAtrybutyDniGodzin", L"sp_NieUwzglDoMinimalnej", L"sp_NieUwzglWSprGUS"})
      put(*o, k, Variant(true));
    put(*o, L"sp_UwzglNocne", Variant(true));
    ASSERT_EQ(o->put_Typ(c.type), S_OK);
    EXPECT_EQ(number(*o, L"sp_Typ"), c.type);
    EXPECT_EQ(number(*o, L"sp_Rodzaj"), c.kind) << c.type;
    EXPECT_EQ(number(*o, L"sp_PlatnyPrzez"), c.payer) << c.type;
    EXPECT_EQ(number(*o, L"sp_Zmiennosc"), c.variability) << c.type;
    EXPECT_EQ(flag(*o, L"sp_Opodatkowany"), c.taxable) << c.type;
    EXPECT_EQ(flag(*o, L"sp_IgnorujDzienDatUmowy"), c.ignoreDay) << c.type;
    std::string got;
    for (const wchar_t* b : bases) got += flag(*o, b) ? '1' : '0';
    EXPECT_EQ(got, c.bases) << c.type;
    EXPECT_FALSE(flag(*o, L"sp_UwzglNocne")) << c.type;
    EXPECT_EQ(absences(*o), std::vector<std::string>(15, c.absence)) << c.type;
    for (const wchar_t* k : {L"sp_UwzgledniajAtrybutyDniGodzin", L"sp_NieUwzglDoMinimalnej", L"sp_NieUwzglWSprGUS"})
      EXPECT_TRUE(flag(*o, k)) << c.type;
    VARIANT_BOOL definable = VARIANT_FALSE;
    o->get_MoznaDefiniowac(&definable);
    EXPECT_EQ(definable != 0, c.type == 0 || c.type == 7) << c.type;
  }
  auto o = fresh();
  EXPECT_EQ(o->put_Typ(27), E_INVALIDARG);
  EXPECT_EQ(o->put_Typ(-1), E_INVALIDARG);
  EXPECT_EQ(number(*o, L"sp_Typ"), 0);
}

TEST_F(ComponentObject, KindTaxableAndPayerClearTheSwitchesThatNoLongerApply) {
  {  // a deduction of a taxable, exempt component
    auto o = fresh();
    o->put_ZwolnienieZPodatku(VARIANT_TRUE);
    o->put_NieOgrSklZdr(VARIANT_TRUE);
    EXPECT_TRUE(flag(*o, L"sp_NieOgrSklZdr"));
    ASSERT_EQ(o->put_Rodzaj(1), S_OK);
    EXPECT_FALSE(flag(*o, L"sp_Opodatkowany"));
    EXPECT_FALSE(flag(*o, L"sp_ZwolnienieZPodatku"));
    EXPECT_FALSE(flag(*o, L"sp_NieOgrSklZdr"));
    EXPECT_FALSE(flag(*o, L"sp_DoPodstZdr"));
    EXPECT_EQ(absences(*o), std::vector<std::string>(15, "10001"));
  }
  {  // a parameter
    auto o = fresh();
    o->put_Opodatkowany(VARIANT_FALSE);
    ASSERT_EQ(o->put_Rodzaj(2), S_OK);
    EXPECT_TRUE(flag(*o, L"sp_Opodatkowany"));
    EXPECT_TRUE(flag(*o, L"sp_IgnorujDzienDatUmowy"));
    EXPECT_EQ(absences(*o), std::vector<std::string>(15, "00000"));
    EXPECT_EQ(o->GetRecordset(kSetDefinicje)->Fields()->Item(L"spd_Opis")->Value().to_wstring(), L"0");
    ASSERT_EQ(o->put_Rodzaj(0), S_OK);
    EXPECT_EQ(o->GetRecordset(kSetDefinicje)->Fields()->Item(L"spd_Opis")->Value().to_wstring(), L"0 zł");
  }
  {  // exemptions only on a taxable component
    auto o = fresh();
    o->put_Opodatkowany(VARIANT_FALSE);
    EXPECT_EQ(o->put_ZwolnienieZPodatku(VARIANT_TRUE), S_OK);
    EXPECT_EQ(o->put_ZwolnienieZPodatkuDlaMlodych(VARIANT_TRUE), S_OK);
    EXPECT_FALSE(flag(*o, L"sp_ZwolnienieZPodatku"));
    EXPECT_FALSE(flag(*o, L"sp_ZwolnienieZPodatkuDlaMlodych"));
    o->put_Opodatkowany(VARIANT_TRUE);
    o->put_NieOgrSklZdr(VARIANT_TRUE);  // not exempt: no effect
    EXPECT_FALSE(flag(*o, L"sp_NieOgrSklZdr"));
  }
  {  // paid by the insurer: no contribution bases
    auto o = fresh();
    o->put_AutoPotracenie(VARIANT_TRUE);
    ASSERT_EQ(o->put_PlatnyPrzez(1), S_OK);
    for (const wchar_t* c : {L"sp_DoPodstEmRe", L"sp_DoPodstChWy", L"sp_DoPodstZdr", L"sp_AutoPotracenie"})
      EXPECT_FALSE(flag(*o, c)) << c;
    EXPECT_TRUE(flag(*o, L"sp_DoKwotyChor"));
  }
  {  // overtime
    auto o = fresh();
    o->put_NieNaliczacDodatekZaNadgodziny(VARIANT_TRUE);
    o->put_UwzglNadgodziny(VARIANT_TRUE);
    EXPECT_TRUE(flag(*o, L"sp_NieNaliczacDodatekNadgodziny"));
    o->put_UwzglNadgodziny(VARIANT_FALSE);
    EXPECT_FALSE(flag(*o, L"sp_NieNaliczacDodatekNadgodziny"));
  }
}

TEST_F(ComponentObject, AbsenceSettingsAreFoundByTypeAndKeepTheCurrentRow) {
  auto o = fresh();
  auto rs = o->GetRecordset(kSetAbsencje);
  rs->MoveFirst();
  rs->Move(4);
  const LONG before = rs->Fields()->Item(L"spa_TypAbsencji")->Value().to_long();
  ASSERT_EQ(o->put_AbsUwzglKwotaChor(9, VARIANT_TRUE), S_OK);
  VARIANT_BOOL v = VARIANT_FALSE;
  EXPECT_EQ(o->get_AbsUwzglKwotaChor(9, &v), S_OK);
  EXPECT_EQ(v, VARIANT_TRUE);
  EXPECT_EQ(o->get_AbsUwzglKwotaChor(8, &v), S_OK);
  EXPECT_EQ(v, VARIANT_FALSE);
  EXPECT_TRUE(FAILED(o->get_AbsPomniejszaj(15, &v)));
  EXPECT_TRUE(FAILED(o->put_AbsPomniejszaj(15, VARIANT_FALSE)));
  EXPECT_EQ(o->get_AbsPomniejszaj(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(rs->Fields()->Item(L"spa_TypAbsencji")->Value().to_long(), before);
}

// The refusal of each use, for a name with an apostrophe and a per cent sign.
TEST_F(ComponentObject, TheDeleteGuardRefusesEveryUse) {
  const std::wstring name = L"Premia 10% za 'wyniki'";
  const LONG other = stored(L"Inny");
  auto script_of_other = [&](const std::wstring& text) {
    exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ, spd_Skrypt) "
         L"VALUES (900, ?, 0, 2, ?)",
         {Variant(int32_t{other}), Variant(text)});
  };
  auto block_of_other = [&](LONG type, const std::wstring& param) {
    exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ) VALUES (901, ?, 0, 1)",
         {Variant(int32_t{other})});
    exec(L"INSERT INTO plb_SkladnikDefinicjaKlocek (spdk_Id, spdk_IdDefinicji, spdk_Typ, spdk_ParamStr) VALUES "
         L"(901, 901, ?, ?)",
         {Variant(int32_t{type}), Variant(param)});
  };
  struct Case {
    const char* what;
    std::function<void(LONG id)> use;
    HRESULT want;
  };
  const Case cases[] = {
      {"nothing", [](LONG) {}, S_OK},
      {"a script's final value",
       [&](LONG) { script_of_other(L"retValue = ctx.WartoscSkladnika(\"" + name + L"\") * 2M;"); }, SP_E_USEDBYCOMPONENT},
      {"a script's nominal value",
       [&](LONG) { script_of_other(L"retValue = ctx.WartoscSkladnikaNom(\"" + name + L"\");"); }, SP_E_USEDBYCOMPONENT},
      {"a script naming it another way", [&](LONG) { script_of_other(L"// " + name + L" WartoscSkladnika(x)"); }, S_OK},
      {"a wildcard that is no use", [&](LONG) { script_of_other(L"ctx.WartoscSkladnika(\"Premia 10X za 'wyniki'\")"); },
       S_OK},
      {"a final-value block", [&](LONG) { block_of_other(0, name); }, SP_E_USEDBYCOMPONENT},
      {"a nominal-value block", [&](LONG) { block_of_other(4, name); }, SP_E_USEDBYCOMPONENT},
      {"a payout", [&](LONG id) { pay(id, L"2024-01-01"); }, SP_E_USEDINPAYOUT},
      {"a contract",
       [&](LONG id) { exec(L"INSERT INTO plb_UmowaSkladnik VALUES (1, 1, ?)", {Variant(int32_t{id})}); },
       SP_E_USEDINCONTRACT},
      {"a pay-set template",
       [&](LONG id) { exec(L"INSERT INTO plb_SzablonZPSkladnik (szsk_Id, szsk_IdSzablonu, szsk_IdSkladnika) VALUES (1, 1, ?)",
                             {Variant(int32_t{id})}); },
       SP_E_USEDINTEMPLATE},
      {"a deduction",
       [&](LONG id) { exec(L"INSERT INTO kp_NaliczeniePotracenie (nalp_Id, nalp_IdPracownika, nalp_IdSkladnika, nalp_Data) "
                 L"VALUES (1, 1, ?, '2024-05-01')",
                 {Variant(int32_t{id})}); },
       SP_E_USEDINDEDUCTION},
      {"the host", [&](LONG id) { FakePrint::used.insert(id); }, SP_E_USEDBYHOST},
  };
  for (const Case& c : cases) {
    const LONG id = stored(name.c_str());
    c.use(id);
    auto o = make();
    EXPECT_EQ(o->GetItem()->Delete(provider(), Variant(int32_t{id})), c.want) << c.what;
    EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_Skladnik WHERE sp_Id = " + std::to_wstring(id)), c.want == S_OK ? 0 : 1)
        << c.what;
    for (const wchar_t* t : {L"plb_SkladnikDefinicjaKlocek", L"plb_SkladnikDefinicja", L"plb_UmowaSkladnik",
                             L"plb_SzablonZPSkladnik", L"kp_NaliczeniePotracenie", L"plb_WyplataSkladnik"})
      exec(std::wstring(L"DELETE FROM ") + t + (std::wstring(t) == L"plb_SkladnikDefinicja" ? L" WHERE spd_Id >= 900" : L""));
    exec(L"DELETE FROM plb_Skladnik WHERE sp_Id = " + std::to_wstring(id));
    FakePrint::used.clear();
  }
  // Types the table does not let go, and a host that cannot answer.
  auto sick = make();
  EXPECT_EQ(sick->GetItem()->Delete(provider(), Variant(int32_t{6})), SP_E_TYPENODELETE);
  FakePrint::usage_failure = E_ACCESSDENIED;
  const LONG id = stored(L"Ostatni");
  EXPECT_EQ(make()->GetItem()->Delete(provider(), Variant(int32_t{id})), E_ACCESSDENIED);
}

TEST_F(ComponentObject, ACopyIsNamedAfterItsSourceAndTypesThatMayNotBeCopiedAreRefused) {
  const std::wstring fifty(50, L'x');
  struct Case {
    std::wstring name, want;
  };
  for (const Case& c : {Case{L"Premia2", L"Premia2(1)"}, Case{fifty, fifty}, Case{fifty.substr(0, 48), fifty.substr(0, 48) + L"(1"}}) {
    const LONG id = stored(c.name.c_str());
    auto o = make();
    ASSERT_EQ(o->GetItem()->CopyAsNew(provider(), Variant(int32_t{id})), S_OK);
    com::Bstr name, print;
    o->get_Nazwa(name.put());
    o->get_NazwaNaWydruku(print.put());
    EXPECT_EQ(name.str(), c.want);
    EXPECT_EQ(print.str(), c.want);
    EXPECT_EQ(o->GetRecordset(kSetAbsencje)->RecordCount(), 15);
    EXPECT_FALSE(o->RecompileNeeded());
  }
  EXPECT_EQ(make()->GetItem()->CopyAsNew(provider(), Variant(int32_t{6})), SP_E_TYPENOCOPY);
  // A copy holding a script definition is compiled after its save.
  auto s = fresh(L"Skryptowy");
  LONG def = 0;
  s->DodajDefinicje(2, &def);
  s->UsunDefinicje(s->GetRecordset(kSetDefinicje)->Clone()->Fields()->Item(L"spd_Id")->Value().to_long());
  ASSERT_EQ(s->GetItem()->Save(), S_OK) << s->Errors().Text();
  auto copy = make();
  ASSERT_EQ(copy->GetItem()->CopyAsNew(provider(), Variant(int32_t{s->GetObjectIdLong()})), S_OK);
  EXPECT_TRUE(copy->RecompileNeeded());
}

TEST_F(ComponentObject, SavingDropsDefinitionsOfATypeWithoutThemAndCompilesRaisedScripts) {
  auto o = fresh(L"Chorobowe bis");
  o->put_Typ(12);
  ASSERT_EQ(o->GetItem()->Save(), S_OK) << o->Errors().Text();
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SkladnikDefinicja WHERE spd_IdSkladnika = " +
                   std::to_wstring(o->GetObjectIdLong())),
            0);
  EXPECT_EQ(FakeScripts::compiled, 0);

  auto s = fresh(L"Ze skryptem");
  s->put_RecompileNeeded(VARIANT_TRUE);
  ASSERT_EQ(s->GetItem()->Save(), S_OK) << s->Errors().Text();
  EXPECT_EQ(FakeScripts::compiled, 1);

  FakeScripts::failure = PAVENTO_HR(0x800412E7);
  auto f = fresh(L"Nie kompiluje się");
  f->put_RecompileNeeded(VARIANT_TRUE);
  EXPECT_EQ(f->GetItem()->Save(), PAVENTO_HR(0x800412E7));
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_Skladnik WHERE sp_Nazwa = N'Nie kompiluje się'"), 0);
}

TEST_F(ComponentObject, PrintingANewComponentDoesNothing) {
  auto o = fresh();
  EXPECT_EQ(o->Print(HWND{}), 2);
  EXPECT_TRUE(FakePrint::calls.empty());
}

// A field of the current row as text; NULL as "<null>".
std::wstring text(db::Recordset* rs, const wchar_t* field) {
  Variant v = rs->Fields()->Item(field)->Value();
  return v.is_empty_or_null() ? L"<null>" : v.to_wstring();
}

TEST_F(ComponentObject, TheCardPrintsTheComponentItsInstitutionAbsencesAndOwnDefinitions) {
  // Institution 7 with its address; an employee's address under the same id is not its.
  exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol, is_Rodzaj, is_NazwaPelna, is_NIP, is_Telefon, is_Faks, "
       L"is_Email, is_WWW) VALUES (7, N'PZU', 3, N'Powszechny Zakład Ubezpieczeń SA', N'5260251049', N'22 582 22 22', "
       L"NULL, N'kontakt@pzu.pl', N'www.pzu.pl'), (8, N'US', 1, NULL, NULL, NULL, NULL, NULL, NULL)");
  exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_Nazwa, adr_Ulica, adr_NrDomu, adr_NrLokalu, "
       L"adr_Kod, adr_Miejscowosc, adr_Gmina, adr_Powiat) VALUES (900, 7, 5, N'PZU', N'al. Jana Pawła II', N'24', "
       L"N'3', N'00-133', N'Warszawa', N'Warszawa', N'Warszawa'), (901, 7, 1, N'Jan Kowalski', N'Polna', N'1', NULL, "
       L"NULL, NULL, NULL, NULL), (902, 8, 5, N'Urząd Skarbowy', N'Długa', N'5', NULL, NULL, N'Kraków', NULL, NULL)");
  auto o = fresh(L"Składka na ubezpieczenie grupowe");
  ASSERT_EQ(o->put_IdInstytucji(7), S_OK);
  ASSERT_EQ(o->GetItem()->Save(), S_OK) << o->Errors().Text();
  const LONG id = o->GetObjectIdLong();
  // A contract's own definition of the component is not the component's.
  exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_IdSkladnikaNaUmowie, spd_Typ, "
       L"spd_Wartosc) VALUES (9000, " + std::to_wstring(id) + L", 1, 1, 10, 99)");

  auto printed = load(id);
  EXPECT_EQ(printed->Print(HWND{}), 1);
  EXPECT_EQ(FakePrint::calls, (std::vector<std::wstring>{L"factory", L"source SkladnikPlacowy/",
                                                         L"source PotraceniaPrzyAbsencjach/SubAbsencje",
                                                         L"source SkladnikPlacowyDefinicje/SubDefinicje",
                                                         L"definition 508", L"run"}));
  ASSERT_EQ(FakePrint::sources.size(), 3u);
  db::Recordset* card = FakePrint::sources[0].get();
  ASSERT_TRUE(card);
  ASSERT_EQ(card->RecordCount(), 1);
  EXPECT_EQ(text(card, L"sp_Nazwa"), L"Składka na ubezpieczenie grupowe");
  const std::pair<const wchar_t*, const wchar_t*> institution[] = {
      {L"INSTYTUCJA_ID", L"7"},
      {L"INSTYTUCJA_SYMBOL", L"PZU"},
      {L"INSTYTUCJA_RODZAJ", L"3"},
      {L"INSTYTUCJA_WWW", L"www.pzu.pl"},
      {L"INSTYTUCJA_EMAIL", L"kontakt@pzu.pl"},
      {L"INSTYTUCJA_NAZWA", L"PZU"},
      {L"INSTYTUCJA_NAZWAPELNA", L"Powszechny Zakład Ubezpieczeń SA"},
      {L"INSTYTUCJA_TELEFON", L"22 582 22 22"},
      {L"INSTYTUCJA_FAKS", L"<null>"},
      {L"INSTYTUCJA_ADRES", L"al. Jana Pawła II 24/3"},
      {L"INSTYTUCJA_KOD", L"00-133"},
      {L"INSTYTUCJA_MIEJSCOWOSC", L"Warszawa"},
      {L"INSTYTUCJA_GMINA", L"Warszawa"},
      {L"INSTYTUCJA_POWIAT", L"Warszawa"},
      {L"INSTYTUCJA_NIP", L"5260251049"},
  };
  for (const auto& [field, value] : institution) EXPECT_EQ(text(card, field), value) << com::to_utf8(field);
  EXPECT_EQ(FakePrint::sources[1]->RecordCount(), 15);
  db::Recordset* defs = FakePrint::sources[2].get();
  ASSERT_EQ(defs->RecordCount(), 1);
  EXPECT_EQ(text(defs, L"ID_SP"), std::to_wstring(id));
  EXPECT_EQ(text(defs, L"TYP"), L"0");
  EXPECT_EQ(text(defs, L"RODZAJ"), L"0");
  EXPECT_EQ(defs->Fields()->Item(L"WARTOSC")->Value().vt, VT_CY);
  EXPECT_EQ(text(defs, L"DATA_OD"), L"<null>");
  EXPECT_EQ(text(defs, L"DATA_DO"), L"<null>");

  // Another institution: an address without a flat; no institution: one row all the same.
  ASSERT_EQ(printed->GetItem()->Edit(), S_OK);
  ASSERT_EQ(printed->put_IdInstytucji(8), S_OK);
  ASSERT_EQ(printed->GetItem()->Save(), S_OK) << printed->Errors().Text();
  FakePrint::sources.clear();
  EXPECT_EQ(printed->Print(HWND{}), 1);
  EXPECT_EQ(text(FakePrint::sources.at(0).get(), L"INSTYTUCJA_ADRES"), L"Długa 5");
  EXPECT_EQ(text(FakePrint::sources.at(0).get(), L"INSTYTUCJA_NAZWA"), L"Urząd Skarbowy");
  FakePrint::sources.clear();
  auto bare = load(stored(L"Bez instytucji"));
  EXPECT_EQ(bare->Print(HWND{}), 1);
  ASSERT_EQ(FakePrint::sources.at(0)->RecordCount(), 1);
  EXPECT_EQ(text(FakePrint::sources[0].get(), L"INSTYTUCJA_SYMBOL"), L"<null>");
}

TEST_F(ComponentObject, TheCardIsNotPrintedWithoutThePrintComponentOrADataSource) {
  const LONG id = stored(L"Premia kwartalna");
  {
    // The host without its print component.
    com::revoke_class(cookies.at(0));
    struct Restore {
      ~Restore() {
        cookies[0] = com::register_class(CLSID_HostPrint, L"Host.Print.1", L"Host.Print", [](REFIID r, void** p) {
          return com::create_instance<FakePrint>(nullptr, r, p);
        });
      }
    } restore;
    EXPECT_EQ(load(id)->Print(HWND{}), 2);
  }
  EXPECT_EQ(load(id)->Print(HWND{}), 1);
  FakePrint::calls.clear();
  exec(L"DROP VIEW vwPavCRSkladnikPlacowyDefinicje");
  EXPECT_EQ(load(id)->Print(HWND{}), 2);
  EXPECT_TRUE(FakePrint::calls.empty());
}

TEST_F(ComponentObject, TheStandardComponentsAreThereWithTheirLegalAttributes) {
  struct Case {
    LONG id, type;
    bool taxable, pension, health, sickBase;
    LONG payer;
  };
  for (const Case& c : {Case{1, 0, true, true, true, true, 0}, Case{6, 12, true, false, true, false, 0},
                        Case{7, 13, true, false, false, false, 1}, Case{8, 16, true, true, true, true, 0},
                        Case{50, 26, false, false, false, false, 1}}) {
    auto o = load(c.id);
    EXPECT_EQ(number(*o, L"sp_Typ"), c.type) << c.id;
    EXPECT_EQ(flag(*o, L"sp_Opodatkowany"), c.taxable) << c.id;
    EXPECT_EQ(flag(*o, L"sp_DoPodstEmRe"), c.pension) << c.id;
    EXPECT_EQ(flag(*o, L"sp_DoPodstZdr"), c.health) << c.id;
    EXPECT_EQ(flag(*o, L"sp_DoKwotyChor"), c.sickBase) << c.id;
    EXPECT_EQ(number(*o, L"sp_PlatnyPrzez"), c.payer) << c.id;
    ASSERT_EQ(o->GetItem()->Edit(), S_OK);
    EXPECT_EQ(o->GetItem()->Validate(), S_OK) << c.id << " " << o->Errors().Text();
  }
}

}  // namespace
}  // namespace payroll::components::testing
