// The custom-tab records of a business object through its life cycle, over
// the host's record data object: which rows are written, copied and
// deleted, and the validation messages of custom fields.
#include <gtest/gtest.h>

#include "base/customtabs/checks.h"
#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/dataset.h"
#include "base/customtabs/events.h"
#include "base/customtabs/grideditors.h"
#include "base/customtabs/page.h"
#include "base/customtabs/types.h"
#include "platform/ui/testing.h"

namespace {

using com::Variant;

// The same 901 is written out in the link row of SetUp, in the child set's filter and in the
// expected rows, so they have to change together.
constexpr LONG kDocType = 901;

// An item that only counts its references.
class RecordingDataItem final : public com::Object<IPtxItem> {
 public:
  // Every method refuses, so the page test can pass only if the page does no more than hold and
  // release the item.
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Load(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return E_NOTIMPL; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return E_NOTIMPL; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return E_NOTIMPL; }
  HRESULT CanDelete() override { return E_NOTIMPL; }
  HRESULT SetOwnTransaction(LONG) override { return E_NOTIMPL; }
  HRESULT SetFollowUpUpdates(LONG) override { return E_NOTIMPL; }
  HRESULT SetLoadOption(LONG) override { return E_NOTIMPL; }
  HRESULT GetState(LONG*) override { return E_NOTIMPL; }
  HRESULT GetKeptText(BSTR*) override { return E_NOTIMPL; }
};

// OnDataWritten reads the owner's id through the key of descriptor 0, which is td_Id here.
const PTX_TABLE_DESCRIPTOR kDocSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Dokument", L"tst_Dok", L"td_Id", nullptr, L"*", nullptr},
};

class Doc : public CComPtxObjectFO {
 public:
  Doc() {
    SetTableDescriptors(kDocSets, 1);
    SetObjectType(kDocType);
    SetObjectTypeValue(kDocType);
  }
};

// A business object with custom fields (pw_Dane) and custom tabs.
const PTX_TABLE_DESCRIPTOR kFieldDocSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Dokument", L"tst_Dok", L"td_Id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"PolaWlasne", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", L"*", L"pwd_TypObiektu = 901"},
};

// Has the same object type as Doc, so the same link row gives it the custom tab. What differs is
// the base class with custom fields and the child set that holds them.
class FieldsDoc : public CComPtxObjectPW {
 public:
  FieldsDoc() : CComPtxObjectPW(1, 2001, 301) {
    SetTableDescriptors(kFieldDocSets, 2);
    SetObjectType(kDocType);
    SetObjectTypeValue(kDocType);
  }
};

// Sets up one definition, DEF1, with the tab Dane and the fields Opis and Kwota, linked to
// documents of type 901. A record loads its definition when its document is opened, so tests
// change these rows first and make the document afterwards.
class CustomTabData : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    exec(L"CREATE TABLE tst_Dok (td_Id int PRIMARY KEY, td_Numer nvarchar(50))");
    // FindRow selects by the two fo_ObiektGlowny columns. No field uses d_W until a test adds one
    // on it.
    exec(L"CREATE TABLE fo_Dane1 (d_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" d_Opis nvarchar(100), d_Kwota money, d_W int)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
         L" VALUES (1, N'DEF1', N'fo_Dane1', N'd_Id')");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
         L" fop_WidocznoscZakladka) VALUES (1, 10, 1, 0, N'Opis', N'd_Opis', 1)");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
         L" fop_WidocznoscZakladka) VALUES (2, 10, 2, 2, N'Kwota', N'd_Kwota', 1)");
    exec(L"INSERT INTO fo_ZakladkaWlasnaPowiazanie VALUES (1, 901, 0)");
    // Without this entry GetCustomTabData returns null and the documents have no custom tabs at
    // all, as a test below shows.
    exec(L"INSERT INTO pd_ProduktProfil (ppr_Skladnik) VALUES (N'Konfiguracja.CoFactoryObject.1')");
    InstallCustomTabs();
  }
  // The tab data factory and the field checks are static, so they are emptied here to keep them
  // from reaching other tests in the process.
  void TearDown() override {
    CComPtxObjectFO::SetTabDataFactory({});
    SetFieldChecks({});
    Database::TearDown();
  }

  IUnknown* host() { return static_cast<IPtxInstance*>(instance.get()); }
  com::ComPtr<Doc> make() { return com::ComPtr<Doc>(new CPtxComObject<Doc>); }
  // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  com::ComPtr<Doc> new_doc(const wchar_t* number) {
    auto doc = make();
    EXPECT_EQ(doc->GetItem()->New(host(), Variant()), S_OK);
    EXPECT_EQ(doc->PutFieldVariant(L"td_Numer", Variant(number)), S_OK);
    return doc;
  }
  com::ComPtr<Doc> load(LONG id) {
    auto doc = make();
    EXPECT_EQ(doc->GetItem()->Load(host(), Variant(int32_t{id})), S_OK);
    return doc;
  }
  // The record's data and a field of its definition.
  static CFactoryObjectWithDef& record(CComPtxObjectFO& doc) {
    // Dereferences without a check, so it may be called only while the owner has custom-tab data
    // with at least one linked definition.
    return *dynamic_cast<CFactoryObjectWithDef*>(doc.GetCustomTabData()->GetRecord(0));
  }
  static HRESULT write(Doc& doc, const wchar_t* field, const Variant& value) {
    auto& r = record(doc);
    return r.GetDefinition().FindFieldByName(field)->WriteValue(r.GetData(), value);
  }
  // One line per row in the form row id, owner id, owner type, d_Opis, such as 1|7|901|uwagi, with
  // NULL written out. An empty string means that the table has no rows.
  std::wstring rows() {
    std::wstring out;
    auto rs = connection->Execute(
        L"SELECT d_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp, d_Opis FROM fo_Dane1 ORDER BY d_Id");
    for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
      for (LONG i = 0; i < 4; ++i) {
        const Variant v = rs->Fields()->Item(i)->Value();
        out += (v.is_empty_or_null() ? L"NULL" : v.to_wstring()) + (i < 3 ? L"|" : L"\n");
      }
    }
    return out;
  }
  static LONG state(Doc& doc) {
    // Starts at -1, so that a GetState call which fails without setting the state does not pass
    // for a state the item reported.
    LONG s = -1;
    record(doc).GetDataObject()->GetState(&s);
    return s;
  }
};

TEST_F(CustomTabData, ANewRecordIsWrittenOnlyWhenSomethingWasEntered) {
  auto untouched = new_doc(L"A/1");
  ASSERT_EQ(untouched->GetCustomTabData()->GetRecordCount(), 1u);
  EXPECT_EQ(state(*untouched), PTX_STATE_NEW);
  // The document itself is saved; only its custom row is left out, because the record is new,
  // empty and untouched.
  ASSERT_EQ(untouched->GetItem()->Save(), S_OK);
  EXPECT_EQ(rows(), L"");

  auto filled = new_doc(L"A/2");
  ASSERT_EQ(write(*filled, L"Opis", Variant(L"uwagi")), S_OK);
  ASSERT_EQ(filled->GetItem()->Save(), S_OK);
  const LONG id = filled->GetObjectIdLong();
  // The row id is 1 although this is the second document saved, since the first one wrote no row.
  EXPECT_EQ(rows(), L"1|" + std::to_wstring(id) + L"|901|uwagi\n");

  // Loaded again: the row is found and loaded; editing and saving updates it.
  auto again = load(id);
  EXPECT_EQ(state(*again), PTX_STATE_LOADED);
  EXPECT_EQ(record(*again).GetRowId(), 1);
  ASSERT_EQ(again->GetItem()->Edit(), S_OK);
  EXPECT_EQ(state(*again), PTX_STATE_EDIT);
  ASSERT_EQ(write(*again, L"Opis", Variant(L"zmienione")), S_OK);
  ASSERT_EQ(again->GetItem()->Save(), S_OK);
  // The row keeps id 1, which shows that the save updated it and did not insert another.
  EXPECT_EQ(rows(), L"1|" + std::to_wstring(id) + L"|901|zmienione\n");

  // The object without a row starts a new record, still not written.
  auto other = load(untouched->GetObjectIdLong());
  EXPECT_EQ(record(*other).GetRowId(), 0);
  EXPECT_EQ(state(*other), PTX_STATE_NEW);
}

TEST_F(CustomTabData, ACopyGetsANewRowAndADeleteTakesTheRowInTheOwnersTransaction) {
  auto doc = new_doc(L"B/1");
  ASSERT_EQ(write(*doc, L"Opis", Variant(L"źródło")), S_OK);
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  const LONG id = doc->GetObjectIdLong();

  auto copy = make();
  // Finds the source's row 1 and copies it as new, so the save below inserts row 2 for the copy
  // and leaves row 1 with the source.
  ASSERT_EQ(copy->GetItem()->CopyAsNew(host(), Variant(int32_t{id})), S_OK);
  ASSERT_EQ(copy->PutFieldVariant(L"td_Numer", Variant(L"B/2")), S_OK);
  ASSERT_EQ(copy->GetItem()->Save(), S_OK);
  const LONG copyId = copy->GetObjectIdLong();
  const std::wstring both =
      L"1|" + std::to_wstring(id) + L"|901|źródło\n2|" + std::to_wstring(copyId) + L"|901|źródło\n";
  EXPECT_EQ(rows(), both);

  // A delete rolled back with the caller's transaction leaves both rows.
  auto gone = load(copyId);
  auto c = CRtInstance::GetConnection();
  c->BeginTrans();
  // The delete must join the transaction begun above. If the record's item committed on its own,
  // row 2 would still be missing after the rollback.
  ASSERT_EQ(gone->GetItem()->Delete(host(), Variant(int32_t{copyId})), S_OK);
  c->RollbackTrans();
  EXPECT_EQ(rows(), both);
  // Loads the copy afresh, as the first object has already been through its delete.
  auto gone2 = load(copyId);
  ASSERT_EQ(gone2->GetItem()->Delete(host(), Variant(int32_t{copyId})), S_OK);
  EXPECT_EQ(rows(), L"1|" + std::to_wstring(id) + L"|901|źródło\n");
}

TEST_F(CustomTabData, TheRecordAnswersAFieldsValueAsSql) {
  auto doc = new_doc(L"A/3");
  ASSERT_EQ(write(*doc, L"Opis", Variant(L"it's")), S_OK);
  IFactoryObjectData* data = record(*doc).GetData();
  com::Bstr sql;
  ASSERT_EQ(data->GetFieldValueAsSql(com::Bstr(L"Opis"), sql.put()), S_OK);
  // The quote inside the value is doubled: it's becomes 'it''s'. A field that holds nothing gives
  // the bare word NULL, and a name that is no field gives E_INVALIDARG.
  EXPECT_EQ(sql.str(), L"'it''s'");
  ASSERT_EQ(data->GetFieldValueAsSql(com::Bstr(L"Kwota"), sql.put()), S_OK);
  EXPECT_EQ(sql.str(), L"NULL");
  EXPECT_EQ(data->GetFieldValueAsSql(com::Bstr(L"Brak"), sql.put()), E_INVALIDARG);
}

TEST_F(CustomTabData, AComputationRunsAfterTheDeclarationsOfAnOwnerWithCustomFields) {
  // W yields 1000 plus the user id when both the warehouse and the fiscal year are NULL, and the
  // user id alone otherwise. The single result therefore covers all three variables.
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
       L" fop_WidocznoscZakladka, fop_WyliczanieSql) VALUES (3, 10, 3, 1, N'W', N'd_W', 1,"
       L" N'SELECT CASE WHEN @MagazynId IS NULL AND @RokObrotowyId IS NULL THEN 1000 ELSE 0 END + @UzytkownikId')");
  // Recalculates W on the record's data and reads it back from there, so a computation that fails
  // shows as a value left unchanged.
  auto compute = [](CComPtxObjectFO& doc) {
    auto& r = record(doc);
    auto* w = dynamic_cast<CFactoryObjectFieldCommonBase*>(r.GetDefinition().FindFieldByName(L"W").get());
    w->RecalculateValue(r.GetData());
    Variant v;
    EXPECT_EQ(w->ReadValue(r.GetData(), &v), S_OK);
    return v;
  };

  com::ComPtr<FieldsDoc> fields(new CPtxComObject<FieldsDoc>);
  ASSERT_EQ(fields->GetItem()->New(host(), Variant()), S_OK);
  com::ComPtr<IPtxPolaWlasne> offered;
  EXPECT_EQ(record(*fields).GetData()->QueryInterface(IID_IPtxPolaWlasne, offered.put_void()), S_OK);
  // Warehouse and fiscal year are not given by the host; the user is 1.
  EXPECT_EQ(compute(*fields), Variant(int32_t{1001}));

  // Without custom fields the record has no declarations: the text fails and the value stays.
  auto plain = new_doc(L"P/1");
  EXPECT_EQ(record(*plain).GetData()->QueryInterface(IID_IPtxPolaWlasne, offered.put_void()), E_NOINTERFACE);
  EXPECT_TRUE(compute(*plain).is_empty_or_null());
}

TEST_F(CustomTabData, WithoutLinksOrTheProfileEntryThereIsNothingToDo) {
  exec(L"DELETE FROM fo_ZakladkaWlasnaPowiazanie");
  auto doc = new_doc(L"C/1");
  ASSERT_NE(doc->GetCustomTabData(), nullptr);
  // No links still gives a data set, only an empty one, so the loops of save, edit and cancel have
  // nothing to do and return S_OK.
  EXPECT_EQ(doc->GetCustomTabData()->GetRecordCount(), 0u);
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  ASSERT_EQ(doc->GetItem()->Edit(), S_OK);
  ASSERT_EQ(doc->GetItem()->CancelEdit(), S_OK);

  exec(L"DELETE FROM pd_ProduktProfil");
  auto plain = new_doc(L"C/2");
  // Here there is no data set at all, and the save has to work without one.
  EXPECT_EQ(plain->GetCustomTabData(), nullptr);
  ASSERT_EQ(plain->GetItem()->Save(), S_OK);
}

TEST_F(CustomTabData, ARequiredFieldNamesItselfByItsVisibility) {
  exec(L"UPDATE fo_Pole SET fop_Wymagane = 1 WHERE fop_Id = 1");
  auto doc = new_doc(L"D/1");
  // Opis is still NULL in the new record. The field is visible on its tab, so the message is the
  // one about this field.
  EXPECT_EQ(doc->GetItem()->Validate(), FO_E_REQUIRED);
  ASSERT_EQ(doc->GetErrorCount(), 1u);
  EXPECT_EQ(doc->GetErrorText(0), L"Pole jest wymagane");
  EXPECT_EQ(rows(), L"");

  exec(L"UPDATE fo_Pole SET fop_WidocznoscZakladka = 0 WHERE fop_Id = 1");
  // A second document is needed because the first keeps the definition it loaded while the field
  // was visible. A hidden field gets the general message, as the user could not see which one is
  // meant.
  auto hidden = new_doc(L"D/2");
  EXPECT_EQ(hidden->GetItem()->Validate(), FO_E_REQUIRED);
  ASSERT_EQ(hidden->GetErrorCount(), 1u);
  EXPECT_EQ(hidden->GetErrorText(0), L"Należy wypełnić wszystkie wymagane pola");

  ASSERT_EQ(write(*hidden, L"Opis", Variant(L"jest")), S_OK);
  EXPECT_EQ(hidden->GetItem()->Validate(), S_OK);
}

TEST_F(CustomTabData, AUniqueValueIsComparedByTheDatabaseLeavingTheOwnRowOut) {
  exec(L"UPDATE fo_Pole SET fop_Unikalne = 1 WHERE fop_Id = 2");
  auto first = new_doc(L"E/1");
  EXPECT_EQ(first->GetItem()->Validate(), S_OK);  // NULL is unique
  // CY counts ten-thousandths, so 50000 stands for 5.0000.
  ASSERT_EQ(write(*first, L"Kwota", Variant(CY{50000})), S_OK);
  ASSERT_EQ(first->GetItem()->Save(), S_OK);

  // The saved object holds the value in its own row only.
  auto same = load(first->GetObjectIdLong());
  ASSERT_EQ(same->GetItem()->Edit(), S_OK);
  // The only row with 5.0000 is the object's own, and the id condition leaves it out, so the count
  // is 0.
  EXPECT_EQ(same->GetItem()->Validate(), S_OK);

  // Another object with 5 given as an integer finds the money value 5.0000.
  auto second = new_doc(L"E/2");
  ASSERT_EQ(write(*second, L"Kwota", Variant(int32_t{5})), S_OK);
  // The new object has no row yet, so the first document's row counts as another one: the count is
  // 1 and the check fails.
  EXPECT_EQ(second->GetItem()->Validate(), FO_E_NOT_UNIQUE);
  ASSERT_EQ(second->GetErrorCount(), 1u);
  EXPECT_EQ(second->GetErrorText(0), L"Wartość pola musi być unikalna");
  ASSERT_EQ(write(*second, L"Kwota", Variant(int32_t{6})), S_OK);
  // No row holds 6, so the same object passes once its value is changed.
  EXPECT_EQ(second->GetItem()->Validate(), S_OK);
}

class Sheet : public CPtxObjectPropertyDlg {
 public:
  explicit Sheet(IUnknown* object)
      : CPtxObjectPropertyDlg(object, ui::testing::SheetTemplate(L"Dokument"), nullptr), own(object, Own()) {
    // Attached in the constructor's body, after the member has been built. It takes page index 0,
    // so the custom tabs follow from index 1.
    AttachPage(&own);
  }
  static ui::DialogTemplate Own() {
    ui::DialogTemplate t;
    t.caption = L"Ogólne";
    return t;
  }
  CPtxObjectPropertyPage own;
};

TEST_F(CustomTabData, EveryTabIsAPageCaptionedWithItsNameAndItsFieldsKnowTheirPage) {
  // The tab Druga gets no field and still has to become a page.
  exec(L"INSERT INTO fo_Zakladka VALUES (11, 1, N'Druga', 2)");
  exec(L"INSERT INTO fo_Zakladka VALUES (12, 1, N'Trzecia', 3)");
  // Moves Kwota from the first tab to the third, so that the two fields must report different
  // pages.
  exec(L"UPDATE fo_Pole SET fop_IdZakladki = 12 WHERE fop_Id = 2");
  auto doc = new_doc(L"F/1");
  Sheet sheet(doc->GetItem());
  CustomTabPages pages;
  ASSERT_EQ(AddCustomTabPages(sheet, pages), S_OK);
  ASSERT_EQ(pages.size(), 3u);
  const wchar_t* captions[] = {L"Dane", L"Druga", L"Trzecia"};
  for (size_t i = 0; i < pages.size(); ++i) {
    auto* page = dynamic_cast<CFactoryObjectCustomPage*>(pages[i].get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetCaption(), captions[i]);
    EXPECT_EQ(page->GetTabCaption(), captions[i]);
    EXPECT_EQ(page->GetTemplateName(), L"IDD_FACTORY_OBJ_PAGE");
    // The sheet's own page comes first, so pages[0] has index 1 and pages[2] has index 3.
    EXPECT_EQ(page->GetPageIndex(), static_cast<int>(i) + 1);
    EXPECT_EQ(page->GetHeldObject(), static_cast<IUnknown*>(record(*doc).GetDataObject().get()));
  }
  auto& definition = record(*doc).GetDefinition();
  // The reference equals the index of the page that shows the field: Opis on Dane gives 1 and
  // Kwota on Trzecia gives 3.
  EXPECT_EQ(FieldAs<IFieldDialogContext>(definition.FindFieldByName(L"Opis"))->GetPageReference(), 1);
  EXPECT_EQ(FieldAs<IFieldDialogContext>(definition.FindFieldByName(L"Kwota"))->GetPageReference(), 3);
}

TEST(CustomPage, AReplacedObjectIsReleasedOnceAndTheSameOneChangesNothing) {
  auto a = com::make<RecordingDataItem>();
  auto b = com::make<RecordingDataItem>();
  // AddRef returns the raised count, so subtracting 1 gives the count before this probe. The
  // Release that follows takes the probe's own reference back.
  const ULONG before = a->AddRef() - 1;
  a->Release();
  {
    CFactoryObjectCustomPage page(a.get());
    // Setting the object that is already held must neither add a reference nor drop one.
    page.SetObject(a.get());
    EXPECT_EQ(a->AddRef() - 1, before + 2);  // held by the page and its data-object part
    a->Release();
    page.SetObject(b.get());
    // The replacement gives up one of the two references. The other goes when the page is
    // destroyed at the end of the block, which brings the count back to its start.
    EXPECT_EQ(a->AddRef() - 1, before + 1);
    a->Release();
  }
  EXPECT_EQ(a->AddRef() - 1, before);
  a->Release();
  std::wstring key;
  GridConfigKey(L"KLUCZ", L"Pozycje", key);
  EXPECT_EQ(key, L"FO.Grid.KLUCZ.Pozycje");
}

TEST(ValidationMessages, ByCodeAndVisibility) {
  auto f = CreateFieldByType(kFieldText);
  struct Case {
    HRESULT hr;
    bool shown;
    const wchar_t* text;
  };
  // Visibility changes the text for a required field and for a used number, but not for a value
  // that is not unique. E_FAIL has no message.
  for (const Case& c : {Case{FO_E_REQUIRED, true, L"Pole jest wymagane"},
                        Case{FO_E_REQUIRED, false, L"Należy wypełnić wszystkie wymagane pola"},
                        Case{FO_E_NOT_UNIQUE, true, L"Wartość pola musi być unikalna"},
                        Case{FO_E_NOT_UNIQUE, false, L"Wartość pola musi być unikalna"},
                        Case{FO_E_NUMBER_USED, true, L"Podany numer jest już wykorzystywany."},
                        Case{FO_E_NUMBER_USED, false, L"Nadany numer jest już wykorzystywany."},
                        Case{E_FAIL, true, L"bez zmian"}}) {
    f->SetVisibleOnTab(c.shown);
    // Filled anew for each case, so that a text left alone can be told from one that was emptied
    // or carried over.
    std::wstring text = L"bez zmian";
    ValidationMessage(*f, c.hr, text);
    EXPECT_EQ(text, c.text);
  }
}

// A document whose own table's recordset is watched for the custom tabs.
class WatchedDoc : public Doc {
 public:
  // One watched table, which is why the test below expects exactly one sink.
  int GetEventTableCount() const override { return 1; }
  com::ComPtr<db::Recordset> GetEventRecordset(int) override { return GetRecordset(0); }
  std::wstring GetEventTableName(int) const override { return L"tst_Dok"; }
};

TEST_F(CustomTabData, InAnErpHostTheOwnersColumnChangesReachTheSelectFieldsWhileEnabled) {
  // The condition names tst_Dok.td_Numer in braces, and that ties this select field to changes of
  // the owner's column.
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna, fop_Sql,"
       L" fop_WarunekSql) VALUES (3, 10, 3, 4, N'Wybor', N'd_W', N'SELECT 1 WHERE {filtr}', N'{tst_Dok.td_Numer} IS NOT NULL')");
  // Makes a new document at each call, so that the sinks are set up under the edition flag in
  // force at that moment.
  auto watched = [&] {
    auto doc = com::ComPtr<WatchedDoc>(new CPtxComObject<WatchedDoc>);
    EXPECT_EQ(doc->GetItem()->New(host(), Variant()), S_OK);
    return doc;
  };
  // Outside the ERP edition there are no listeners.
  EXPECT_EQ(watched()->GetRecordsetSinkCount(), 0u);

  exec(L"UPDATE host_Produkt SET hpd_ERP = 1");
  auto doc = watched();
  ASSERT_EQ(doc->GetRecordsetSinkCount(), 1u);
  customtabs::testing::FieldWindow w;
  auto& r = *dynamic_cast<CFactoryObjectWithDef*>(doc->GetCustomTabData()->GetRecord(0));
  FieldAs<IFieldDialogContext>(r.GetDefinition().FindFieldByName(L"Wybor"))->SetWindow(w.GetSafeHwnd());
  // A sink starts disabled, yet this change already reaches the field, so the owner has enabled it
  // by now.
  ASSERT_EQ(doc->PutFieldVariant(L"td_Numer", Variant(L"A/1")), S_OK);
  // One column change gives exactly one message, 0x83EA with wParam 0.
  EXPECT_EQ(w.messages, (std::vector<std::pair<UINT, WPARAM>>{{0x83EA, 0}}));
  // A column the field does not name changes nothing; once the window is
  // done the listener is off.
  w.messages.clear();
  ASSERT_EQ(doc->PutFieldVariant(L"td_Id", Variant(int32_t{5})), S_OK);
  EXPECT_TRUE(w.messages.empty());
  // Switches the sink off. The next change is to td_Numer, the column that was reported before, so
  // silence now can only come from the sink.
  doc->OnAfterShowDialog();
  ASSERT_EQ(doc->PutFieldVariant(L"td_Numer", Variant(L"A/2")), S_OK);
  EXPECT_TRUE(w.messages.empty());
}

// Logs the fields that a FieldChangeComplete names.
class LoggingEvents : public CRecordsetEventsImpl {
 public:
  void OnFieldChanged(const std::wstring& name) override { log.push_back(name); }
  std::vector<std::wstring> log;
};

TEST(RecordsetSink, FieldChangeCompleteNamesTheFieldsInOrderOnlyWhenTheStatusIsOk) {
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->Fields()->Append(L"a", db::adInteger);
  rs->Fields()->Append(L"b", db::adInteger);
  rs->Open();
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  // The null in the middle stands for an element that holds no field object. It must be skipped
  // without ending the walk, so b and a are still reported in array order.
  const wchar_t* names[] = {L"b", nullptr, L"a"};
  for (LONG i = 0; i < 3; ++i) {
    Variant v;
    if (names[i]) {
      v.vt = VT_UNKNOWN;
      v.punkVal = rs->Fields()->Item(names[i]);
      // The variant needs a reference of its own, because clearing it releases the pointer it
      // holds.
      v.punkVal->AddRef();
    } else {
      v = Variant(L"no field");
    }
    // Stores a copy of the variant with its own reference, so v may go out of scope at the end of
    // each round.
    SafeArrayPutElement(array, &i, &v);
  }
  // A plain VARIANT does not free what it points to, so the array is destroyed just once, by the
  // call further down.
  VARIANT fields;
  fields.vt = VT_ARRAY | VT_VARIANT;
  fields.parray = array;

  LoggingEvents events;
  LONG status = db::adStatusErrorsOccurred;
  // With an error status no field is reported, but the handler still sets the status to OK.
  EXPECT_EQ(events.FieldChangeComplete(3, fields, nullptr, &status, rs.get()), S_OK);
  EXPECT_TRUE(events.log.empty());
  EXPECT_EQ(status, db::adStatusOK);
  // Needs no new status, since the call before left it at OK; this time the fields are reported.
  EXPECT_EQ(events.FieldChangeComplete(3, fields, nullptr, &status, rs.get()), S_OK);
  EXPECT_EQ(events.log, (std::vector<std::wstring>{L"b", L"a"}));
  status = db::adStatusCancel;
  // A cancel status that comes in is also turned back to OK, so the listener does not stop the
  // move.
  EXPECT_EQ(events.WillMove(0, &status, rs.get()), S_OK);
  EXPECT_EQ(status, db::adStatusOK);
  // Also releases the field references held by the elements, while the recordset is still alive.
  SafeArrayDestroy(array);

  // A listener without a recordset stays unconnected; one on a recordset connects.
  CRecordsetEvents none(nullptr);
  EXPECT_FALSE(none.IsConnected());
  CRecordsetEvents connected(rs.get());
  EXPECT_TRUE(connected.IsConnected());
}

}  // namespace
