// A custom tab with one field of every type, opened in a business object's
// tabbed window over a company database as `pavento init` makes it: the
// user fills every field, edits the edit grid's rows, adds a sub-row in the
// sub-row list through its window, types one into the sub-row edit grid and
// presses OK; the record, the grid's rows and the sub-rows are read back
// from the database.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/dataset.h"
#include "base/customtabs/editors.h"
#include "base/customtabs/grideditors.h"
#include "base/customtabs/navuto_editors.h"
#include "base/customtabs/page.h"
#include "base/service/custompages.h"
#include "host/customtabs/dictionary.h"
#include "host/customtabs/record.h"
#include "host/numbering/numbering.h"
#include "host/payroll/components.h"
#include "host/itf/payroll.h"
#include "platform/ui/testing.h"

namespace {

using com::Variant;

constexpr LONG kWindowDocType = 901;

const PTX_TABLE_DESCRIPTOR kWindowDocSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Dokument", L"tst_Dok", L"td_Id", nullptr, L"*", nullptr},
};

class WindowDoc : public CComPtxObjectFO {
 public:
  WindowDoc() {
    SetTableDescriptors(kWindowDocSets, 1);
    SetObjectType(kWindowDocType);
    SetObjectTypeValue(kWindowDocType);
  }
};

class Window : public CPtxObjectPropertyDlg {
 public:
  explicit Window(IUnknown* object)
      : CPtxObjectPropertyDlg(object, ui::testing::SheetTemplate(L"Dokument"), nullptr), own(object, Own()) {
    AttachPage(&own);
  }
  static ui::DialogTemplate Own() {
    ui::DialogTemplate t;
    t.caption = L"Ogólne";
    return t;
  }
  CPtxObjectPropertyPage own;
};

class CustomTabWindow : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    cookies_ = host::customtabs::register_dictionary_service();
    cookies_.push_back(host::numbering::register_numbering());
    cookies_.push_back(com::register_class(CLSID_HostEmployeeSearch, L"Test.PracownikSzukaj.1", L"Test.PracownikSzukaj",
                                           &host::payroll::create_employee_search));
    cookies_.push_back(com::register_class(CLSID_HostEmployeeSelection, L"Test.PracownikWybor.1",
                                           L"Test.PracownikWybor", &host::payroll::create_employee_selection));
    exec(L"CREATE TABLE tst_Dok (td_Id int PRIMARY KEY, td_Numer nvarchar(50))");
    exec(L"CREATE TABLE fo_Dane1 (d_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" d_Opis nvarchar(100), d_Ilosc int, d_Kwota money, d_Data datetime, d_Wybor int, d_Znacznik bit,"
         L" d_Numer nvarchar(30), d_Kh int, d_Tw int, d_Pk int, d_Pr int, d_Dok int, d_Sl int, d_Os int)");
    exec(L"CREATE TABLE tst_Wybor (w_Id int PRIMARY KEY, w_Nazwa nvarchar(20))");
    exec(L"INSERT INTO tst_Wybor VALUES (1, N'pierwszy'), (2, N'drugi')");
    exec(L"CREATE TABLE tst_Poz (p_Id int PRIMARY KEY, p_Nazwa nvarchar(20), p_Ilosc int, p_Termin datetime)");
    exec(L"INSERT INTO tst_Poz VALUES (1, N'śruba', 3, NULL), (2, N'nakrętka', 4, NULL)");
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (5, N'ALFA')");
    exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (6, N'GWÓŹDŹ')");
    exec(L"INSERT INTO pk_PlanKont (ko_Id, ko_Numer) VALUES (7, N'201-1')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (8, N'Anna', N'Nowak')");
    exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny) VALUES (9, 2, 0, N'FS 1/2026')");
    exec(L"INSERT INTO fo_Slownik VALUES (5, N'Kolory')");
    exec(L"INSERT INTO fo_SlownikPozycja VALUES (101, 5, N'czerwony'), (102, 5, N'zielony')");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId, fod_KluczKonfiguracji,"
         L" fod_Typ) VALUES (1, N'DEF1', N'fo_Dane1', N'd_Id', N'DOK', 701)");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
    // The two sub-types: the list's (a window per sub-row) and the edit grid's.
    exec(L"CREATE TABLE fo_PozA (pa_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" pa_Nazwa nvarchar(50), pa_Ilosc int)");
    exec(L"CREATE TABLE fo_PozB (pb_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" pb_Opis nvarchar(50), pb_Ile int)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId, fod_Nazwa)"
         L" VALUES (2, N'POZA', N'fo_PozA', N'pa_Id', N'Pozycja listy'), (3, N'POZB', N'fo_PozB', N'pb_Id', N'Pozycja')");
    exec(L"INSERT INTO fo_Zakladka VALUES (20, 2, N'Pozycja', 1)");
    exec(L"INSERT INTO fo_Zakladka VALUES (30, 3, N'Pozycja', 1)");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaOkno, fop_NazwaGrid,"
         L" fop_Kolumna, fop_WidocznoscZakladka) VALUES"
         L" (101, 20, 1, 0, N'Nazwa', N'Nazwa:', N'Nazwa', N'pa_Nazwa', 1),"
         L" (102, 20, 2, 1, N'Ilosc', N'Ilość:', N'Ilość', N'pa_Ilosc', 1),"
         L" (103, 30, 1, 0, N'Opis', N'Opis:', N'Opis', N'pb_Opis', 1),"
         L" (104, 30, 2, 1, N'Ile', N'Ile:', N'Ile', N'pb_Ile', 1)");
    struct F {
      LONG type;
      const wchar_t *name, *column, *extraColumns, *extraValues;
    };
    const F fields[] = {
        {0, L"Opis", L"d_Opis", L"", L""},
        {1, L"Ilosc", L"d_Ilosc", L"", L""},
        {2, L"Kwota", L"d_Kwota", L", fop_Rozmiar", L", 2"},
        {3, L"Data", L"d_Data", L"", L""},
        {4, L"Wybor", L"d_Wybor", L", fop_Sql", L", N'select w_Id, w_Nazwa from tst_Wybor where {filtr}'"},
        {5, L"Etykieta", nullptr, L", fop_Tekst", L", N'Dane dodatkowe'"},
        {6, L"Pusty", nullptr, L"", L""},
        {7, L"Znacznik", L"d_Znacznik", L"", L""},
        {8, L"Link", nullptr, L", fop_Sql", L", N'select 1'"},
        {9, L"Numer", L"d_Numer", L"", L""},
        {10, L"Kh", L"d_Kh", L", fop_Sql", L", N'SELECT kh_Id FROM kh__Kontrahent WHERE {filtr}'"},
        {11, L"Tw", L"d_Tw", L", fop_Sql", L", N'SELECT tw_Id FROM tw__Towar WHERE {filtr}'"},
        {12, L"Pk", L"d_Pk", L", fop_Sql", L", N'SELECT ko_Id FROM pk_PlanKont WHERE {filtr}'"},
        {13, L"Pr", L"d_Pr", L", fop_Sql", L", N'SELECT pr_Id FROM pr_Pracownik WHERE {filtr}'"},
        {14, L"Lista", nullptr, L", fop_Sql, fop_GridCfg",
         L", N'select w_Id, w_Nazwa from tst_Wybor where {filtr}', N'wybor'"},
        {15, L"Pozycje", nullptr, L", fop_Sql, fop_GridCfg",
         L", N'select p_Id, p_Nazwa, p_Ilosc, p_Termin from tst_Poz where {filtr}', N'poz'"},
        {16, L"PozLista", nullptr, L", fop_PozycjaIdent, fop_GridCfg", L", N'POZA', N'poza'"},
        {17, L"PozEdycja", nullptr, L", fop_PozycjaIdent, fop_GridCfg", L", N'POZB', N'pozb'"},
        {18, L"Dok", L"d_Dok", L", fop_Sql", L", N'SELECT dok_Id FROM dok__Dokument WHERE {filtr}'"},
        {19, L"Kolor", L"d_Sl", L", fop_Sql, fop_SlownikId",
         L", N'SELECT fsp_Id, fsp_Nazwa FROM fo_SlownikPozycja WHERE fsp_IdSlownika = 5 AND {filtr}', 5"},
        {20, L"Osoba", L"d_Os", L", fop_Sql", L", N'select hus_Id, hus_Nazwa from host_Uzytkownik where {filtr}'"},
    };
    LONG id = 0;
    for (const F& f : fields) {
      ++id;
      exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaOkno, fop_Kolumna,"
           L" fop_WidocznoscZakladka" + std::wstring(f.extraColumns) + L") VALUES (" + std::to_wstring(id) +
           L", 10, " + std::to_wstring(id) + L", " + std::to_wstring(f.type) + L", N'" + f.name + L"', N'" + f.name +
           L":', " + (f.column ? L"N'" + std::wstring(f.column) + L"'" : std::wstring(L"NULL")) + L", 1" +
           f.extraValues + L")");
    }
    exec(L"INSERT INTO fo_ZakladkaWlasnaPowiazanie VALUES (1, 901, 0)");
    exec(L"INSERT INTO pd_ProduktProfil (ppr_Skladnik) VALUES (N'Konfiguracja.CoFactoryObject.1')");
    InstallCustomTabs();
  }
  void TearDown() override {
    CComPtxObjectFO::SetTabDataFactory({});
    SetFieldChecks({});
    SetCustomTabPageMaker({});
    for (DWORD c : cookies_) com::revoke_class(c);
    Database::TearDown();
  }
  IUnknown* host() { return static_cast<IPtxInstance*>(instance.get()); }
  // The editor of the named field on the page.
  template <class T = CFactoryObjectFieldBaseDlg>
  static T& editor(CFactoryObjectPageBase& page, const wchar_t* name) {
    for (const auto& e : page.GetEditors())
      if (e->GetField()->GetName() == name) {
        auto* typed = dynamic_cast<T*>(e.get());
        if (!typed) throw std::runtime_error("another editor");
        return *typed;
      }
    throw std::runtime_error("no editor");
  }
  static void type(CFactoryObjectFieldBaseDlg& e, const wchar_t* text) {
    SCOPED_TRACE(ui::Utf8(e.GetField()->GetName()));
    try {
      ui::user::Type(e, IDC_FIELD_VALUE, text);
    } catch (...) {
      ADD_FAILURE() << ui::Utf8(e.GetField()->GetName());
      throw;
    }
  }
  std::vector<std::wstring> row(const std::wstring& sql) {
    std::vector<std::wstring> out;
    auto rs = connection->Execute(sql);
    if (!rs || rs->EndOfFile()) return out;
    for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
      const Variant v = rs->Fields()->Item(i)->Value();
      out.push_back(v.is_empty_or_null() ? L"NULL" : v.to_wstring());
    }
    return out;
  }

 private:
  std::vector<DWORD> cookies_;
};

TEST_F(CustomTabWindow, EveryFieldIsEditedInTheObjectsWindowAndSavedWithIt) {
  auto doc = com::ComPtr<WindowDoc>(new CPtxComObject<WindowDoc>);
  ASSERT_EQ(doc->GetItem()->New(host(), Variant()), S_OK);
  ASSERT_EQ(doc->PutFieldVariant(L"td_Id", Variant(int32_t{40})), S_OK);
  ASSERT_EQ(doc->PutFieldVariant(L"td_Numer", Variant(L"D/1")), S_OK);
  // The record's number takes a format of its own.
  exec(L"INSERT INTO host_FormatNumeracji (hfn_Id, hfn_Rodzaj, hfn_Nazwa, hfn_Wzorzec) VALUES (50, 3, N'Zakładka', N'Z/{N}')");
  auto* record = dynamic_cast<CFactoryObjectWithDef*>(doc->GetCustomTabData()->GetRecord(0));
  ASSERT_TRUE(record);
  host::customtabs::record_state(record->GetData())->numbering_format = 50;
  Window window(doc->GetItem());
  CustomTabPages pages;
  ASSERT_EQ(AddCustomTabPages(window, pages), S_OK);
  ASSERT_EQ(pages.size(), 1u);
  auto& page = dynamic_cast<CFactoryObjectPageBase&>(*pages[0]);

  ui::testing::ScriptedUser user;
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
      .Do(L"every field is filled",
          [&](ui::CDialog&) {
            ASSERT_EQ(page.GetEditors().size(), 21u) << "one editor per field";
            ASSERT_FALSE(window.GetReadOnly());
            ASSERT_FALSE(page.GetReadOnly());
            ASSERT_FALSE(editor(page, L"Opis").GetReadOnly());
            ASSERT_TRUE(editor(page, L"Opis").IsWindowEnabled());
            ASSERT_TRUE(editor(page, L"Opis").GetDlgItem(IDC_FIELD_VALUE)->IsWindowEnabled());
            type(editor(page, L"Opis"), L"Uwagi O'Briena");
            type(editor(page, L"Ilosc"), L"12");
            type(editor(page, L"Kwota"), L"1234,56");
            type(editor(page, L"Data"), L"2026-12-19");
            ui::user::Choose(editor(page, L"Wybor"), IDC_FIELD_VALUE, L"drugi");
            ui::user::Tick(editor(page, L"Znacznik"), IDC_FIELD_VALUE, 1);
            // A new record's number: proposed by the format, then typed over.
            ui::user::Choose(editor(page, L"Numer"), IDC_FIELD_CAPTION, L"automatycznie");
            type(editor(page, L"Numer"), L"N/7/2026");
            type(editor(page, L"Kh"), L"ALFA");
            type(editor(page, L"Tw"), L"GWÓŹDŹ");
            type(editor(page, L"Pk"), L"201-1");
            type(editor(page, L"Pr"), L"Nowak Anna");
            type(editor(page, L"Dok"), L"FS 1/2026");
            ui::user::Choose(editor(page, L"Kolor"), IDC_FIELD_VALUE, L"zielony");
            // The personnel field proposes the signed-in user.
            EXPECT_EQ(editor(page, L"Osoba").GetDlgItemText(IDC_FIELD_VALUE), L"Administrator");
            // The read-only list shows its rows; the edit grid takes two cells
            // and keeps a third one typed until the save.
            auto& list = editor<CFactoryObjectFieldGridDlg>(page, L"Lista");
            EXPECT_EQ(list.GetContainer().GetGrid()->GetDataRowCount(), 2);
            auto& grid = editor<CFactoryObjectFieldEditGridDlg>(page, L"Pozycje").GetEditGrid();
            ASSERT_EQ(grid.GetDataRowCount(), 2);
            EXPECT_EQ(grid.UserSetCell(0, 3, L"30"), S_OK);
            EXPECT_EQ(grid.UserSetCell(1, 4, L"19-12-2026"), S_OK);
            grid.TypeInCell(1, 2, L"podkładka");
            // A sub-row typed into the sub-row edit grid's append row.
            auto& edit = editor<CFactoryObjectFieldSubtypeEditGridDlg>(page, L"PozEdycja");
            auto* sub = dynamic_cast<CFactoryObjectSubtypeEditGrid*>(edit.GetSubRowGrid());
            ASSERT_TRUE(sub);
            ASSERT_EQ(sub->GetDataRowCount(), 0);
            EXPECT_EQ(sub->UserSetCell(0, 4, L"wkręt"), S_OK);
            EXPECT_EQ(sub->UserSetCell(0, 5, L"5"), S_OK);
            EXPECT_EQ(sub->GetDataRowCount(), 1);
            // A text still being typed into a cell is stored by the save.
            sub->SetCellControlText(0, 4, L"wkręt długi");
            // The list's add link opens the new sub-row's window.
            auto& list16 = editor<CFactoryObjectFieldSubtypeGridDlg>(page, L"PozLista");
            ASSERT_EQ(list16.GetSubRowGrid()->GetDataRowCount(), 0);
            list16.GetDlgItem(IDC_SUBROW_ADD)->NotifyParent(HLN_CLICKED);
            EXPECT_EQ(list16.GetSubRowGrid()->GetDataRowCount(), 1);
          })
      .Do(L"the sub-row's window",
          [&](ui::CDialog& d) {
            auto& sheet = dynamic_cast<CPtxObjectPropertyDlg&>(d);
            ASSERT_EQ(sheet.GetPropertyTab().GetPageCount(), 1);
            auto& own = dynamic_cast<CFactoryObjectPageBase&>(*sheet.GetPropertyTab().GetPage(0));
            ASSERT_EQ(own.GetEditors().size(), 2u);
            type(editor(own, L"Nazwa"), L"kołek");
            type(editor(own, L"Ilosc"), L"7");
          })
      .Press(IDOK)
      .Press(IDOK);
  EXPECT_EQ(window.DoModal(), IDOK);

  EXPECT_EQ(row(L"select td_Numer from tst_Dok where td_Id = 40"), (std::vector<std::wstring>{L"D/1"}));
  EXPECT_EQ(row(L"select fo_ObiektGlownyId, fo_ObiektGlownyTyp, d_Opis, d_Ilosc, d_Kwota, d_Data, d_Wybor,"
                L" d_Znacznik, d_Numer, d_Kh, d_Tw, d_Pk, d_Pr, d_Dok, d_Sl, d_Os from fo_Dane1"),
            (std::vector<std::wstring>{L"40", L"901", L"Uwagi O'Briena", L"12", L"1234.56", L"2026-12-19", L"2",
                                       L"-1", L"N/7/2026", L"5", L"6", L"7", L"8", L"9", L"102", L"1"}));
  EXPECT_EQ(row(L"select p_Nazwa, p_Ilosc, p_Termin from tst_Poz where p_Id = 1"),
            (std::vector<std::wstring>{L"śruba", L"30", L"NULL"}));
  EXPECT_EQ(row(L"select p_Nazwa, p_Ilosc, p_Termin from tst_Poz where p_Id = 2"),
            (std::vector<std::wstring>{L"podkładka", L"4", L"2026-12-19"}));
  // The sub-rows, each the record's.
  const std::wstring id = row(L"select d_Id from fo_Dane1").at(0);
  EXPECT_EQ(row(L"select pa_Nazwa, pa_Ilosc, fo_ObiektGlownyId, fo_ObiektGlownyTyp from fo_PozA"),
            (std::vector<std::wstring>{L"kołek", L"7", id, L"701"}));
  EXPECT_EQ(row(L"select count(*) from fo_PozA"), (std::vector<std::wstring>{L"1"}));
  EXPECT_EQ(row(L"select pb_Opis, pb_Ile, fo_ObiektGlownyId, fo_ObiektGlownyTyp from fo_PozB"),
            (std::vector<std::wstring>{L"wkręt długi", L"5", id, L"701"}));
  EXPECT_EQ(row(L"select count(*) from fo_PozB"), (std::vector<std::wstring>{L"1"}));
}

// Only a sub-row typed and a column widened: the new record is written all
// the same, with its sub-row; the page's save stores the grid's layout,
// which the next window over the object applies.
TEST_F(CustomTabWindow, ANewRecordWithOnlyAGridChangedIsWrittenAndTheGridLayoutIsStored) {
  auto doc = com::ComPtr<WindowDoc>(new CPtxComObject<WindowDoc>);
  ASSERT_EQ(doc->GetItem()->New(host(), Variant()), S_OK);
  ASSERT_EQ(doc->PutFieldVariant(L"td_Id", Variant(int32_t{41})), S_OK);
  {
    Window window(doc->GetItem());
    CustomTabPages pages;
    ASSERT_EQ(AddCustomTabPages(window, pages), S_OK);
    auto& page = dynamic_cast<CFactoryObjectPageBase&>(*pages[0]);
    ui::testing::ScriptedUser user;
    user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
        .Do(L"a sub-row and a column width",
            [&](ui::CDialog&) {
              auto& edit = editor<CFactoryObjectFieldSubtypeEditGridDlg>(page, L"PozEdycja");
              auto& sub = dynamic_cast<CFactoryObjectSubtypeEditGrid&>(*edit.GetSubRowGrid());
              EXPECT_EQ(sub.UserSetCell(0, 4, L"nit"), S_OK);
              auto& list = editor<CFactoryObjectFieldGridDlg>(page, L"Lista");
              ASSERT_EQ(list.GetContainer().SetColumnWidth(2, 240), S_OK);
            })
        .Press(IDOK);
    EXPECT_EQ(window.DoModal(), IDOK);
  }
  const auto record = row(L"select d_Id, fo_ObiektGlownyId, d_Opis from fo_Dane1");
  ASSERT_EQ(record.size(), 3u) << "the record is written";
  EXPECT_EQ(record[1], L"41");
  EXPECT_EQ(row(L"select pb_Opis, fo_ObiektGlownyId, fo_ObiektGlownyTyp from fo_PozB"),
            (std::vector<std::wstring>{L"nit", record[0], L"701"}));
  EXPECT_EQ(row(L"select count(*) from fo_Pole where fop_Nazwa = N'Lista' and fop_GridColumnsInfo is not null"),
            (std::vector<std::wstring>{L"1"}));
  EXPECT_EQ(row(L"select count(*) from fo_Pole where fop_GridColumnsInfo is not null"),
            (std::vector<std::wstring>{L"1"}))
      << "an unchanged layout is not stored";

  // The object again: its tab's definition read again, the layout applied.
  ASSERT_EQ(doc->GetItem()->Load(host(), Variant(int32_t{41})), S_OK);
  Window window(doc->GetItem());
  CustomTabPages pages;
  ASSERT_EQ(AddCustomTabPages(window, pages), S_OK);
  auto& page = dynamic_cast<CFactoryObjectPageBase&>(*pages[0]);
  ui::testing::ScriptedUser user;
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
      .Do(L"the layout and the sub-row shown",
          [&](ui::CDialog&) {
            auto& list = editor<CFactoryObjectFieldGridDlg>(page, L"Lista");
            const auto* column = list.GetContainer().GetLayout().Find(2);
            ASSERT_TRUE(column);
            EXPECT_EQ(column->width, 240);
            auto& edit = editor<CFactoryObjectFieldSubtypeEditGridDlg>(page, L"PozEdycja");
            EXPECT_EQ(edit.GetSubRowGrid()->GetDataRowCount(), 1);
          })
      .Press(IDCANCEL);
  window.DoModal();
}

// A saved sub-row edited through its window in the object's window: the
// record's save writes what was typed there.
TEST_F(CustomTabWindow, ASubRowEditedInItsWindowIsSavedWithTheRecord) {
  exec(L"INSERT INTO tst_Dok VALUES (43, N'D/3')");
  exec(L"INSERT INTO fo_Dane1 (d_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp) VALUES (5, 43, 901)");
  exec(L"INSERT INTO fo_PozA VALUES (1, 5, 701, N'kołek', 7)");
  auto doc = com::ComPtr<WindowDoc>(new CPtxComObject<WindowDoc>);
  ASSERT_EQ(doc->GetItem()->Load(host(), Variant(int32_t{43})), S_OK);
  ASSERT_EQ(doc->GetItem()->Edit(), S_OK);
  Window window(doc->GetItem());
  CustomTabPages pages;
  ASSERT_EQ(AddCustomTabPages(window, pages), S_OK);
  auto& page = dynamic_cast<CFactoryObjectPageBase&>(*pages[0]);
  ui::testing::ScriptedUser user;
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
      .Do(L"the sub-row's edit link",
          [&](ui::CDialog&) {
            auto& list = editor<CFactoryObjectFieldSubtypeGridDlg>(page, L"PozLista");
            ASSERT_EQ(list.GetSubRowGrid()->GetDataRowCount(), 1);
            list.GetSubRowGrid()->SetCurrentRow(0);
            list.GetDlgItem(IDC_SUBROW_EDIT)->NotifyParent(HLN_CLICKED);
          })
      .Do(L"the sub-row's window",
          [&](ui::CDialog& d) {
            auto& sheet = dynamic_cast<CPtxObjectPropertyDlg&>(d);
            auto& own = dynamic_cast<CFactoryObjectPageBase&>(*sheet.GetPropertyTab().GetPage(0));
            EXPECT_EQ(editor(own, L"Nazwa").GetDlgItemText(IDC_FIELD_VALUE), L"kołek");
            type(editor(own, L"Ilosc"), L"9");
          })
      .Press(IDOK)
      .Do(L"the grid shows it", [&](ui::CDialog&) {
        auto& list = editor<CFactoryObjectFieldSubtypeGridDlg>(page, L"PozLista");
        EXPECT_EQ(list.GetSubRows()->GetRows()->Fields()->Item(L"pa_Ilosc")->Value().to_long(), 9);
      })
      .Press(IDOK);
  EXPECT_EQ(window.DoModal(), IDOK);
  EXPECT_EQ(row(L"select pa_Nazwa, pa_Ilosc, fo_ObiektGlownyId, fo_ObiektGlownyTyp from fo_PozA"),
            (std::vector<std::wstring>{L"kołek", L"9", L"5", L"701"}));
}

// A new record nobody typed into is not written.
TEST_F(CustomTabWindow, AnUntouchedNewRecordIsNotWritten) {
  auto doc = com::ComPtr<WindowDoc>(new CPtxComObject<WindowDoc>);
  ASSERT_EQ(doc->GetItem()->New(host(), Variant()), S_OK);
  ASSERT_EQ(doc->PutFieldVariant(L"td_Id", Variant(int32_t{42})), S_OK);
  Window window(doc->GetItem());
  CustomTabPages pages;
  ASSERT_EQ(AddCustomTabPages(window, pages), S_OK);
  ui::testing::ScriptedUser user;
  user.Press(IDOK);
  EXPECT_EQ(window.DoModal(), IDOK);
  EXPECT_EQ(row(L"select count(*) from tst_Dok"), (std::vector<std::wstring>{L"1"}));
  EXPECT_EQ(row(L"select count(*) from fo_Dane1"), (std::vector<std::wstring>{L"0"}));
}

}  // namespace
