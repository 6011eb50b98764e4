// The number field: its value to store comes from the host's numbering
// component for the record object, and a number another record holds fails
// validation with the message of the field's visibility.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/types.h"
#include "base/object/object_testing.h"
#include "host/numbering/numbering.h"

namespace {

using pavento::testing::Variant;

// A document whose numbers name no data of it.
class NumberedDoc : public CComPtxObjectWith<pavento::testing::FixtureDoc, IDaneNumeracjiPQV> {
 public:
  HRESULT GetNumberingValue(LONG, VARIANT*) override { return NUM_E_NOVALUE; }

 protected:
  // The added interface has to be answered here, since the base class does not list it. COM hands
  // out counted pointers, hence the AddRef before returning; other ids go on to FixtureDoc.
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
    if (riid == iid_of<IDaneNumeracjiPQV>()) {
      *ppv = static_cast<IDaneNumeracjiPQV*>(this);
      AddRef();
      return S_OK;
    }
    return FixtureDoc::QueryExtraInterface(riid, ppv);
  }
};

class NumberField : public pavento::testing::CompanyFixture {
 protected:
  // Puts a variant straight into the field's data, so a test decides the exact type held, such as
  // the text "20" against the integer 20.
  struct Number : CFactoryObjectNumberField {
    void Hold(Variant v) { data_.value = std::move(v); }
  };
  void SetUp() override {
    CompanyFixture::SetUp();
    cookie_ = host::numbering::register_numbering();
    // Format 20 is the id the tests hold as the field's value; its pattern turns the first number
    // drawn into NR/1.
    host_->write()->Execute(
        L"INSERT INTO host_FormatNumeracji (hfn_Id, hfn_Rodzaj, hfn_Nazwa, hfn_Wzorzec) VALUES (20, 0, N'Dokument', N'NR/{N}')");
    doc = com::ComPtr<NumberedDoc>(new NumberedDoc);
    ASSERT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
    field.SetColumn(L"td_Numer");
  }
  void TearDown() override { com::revoke_class(cookie_); }
  // Turns the exception of a refused validation into its HRESULT, so that a test can compare the
  // code and still read the column name, which is filled in before the throw.
  HRESULT validate(std::wstring& column) {
    try {
      field.Validate(doc->GetItem(), column);
      return S_OK;
    } catch (const com::com_error& e) {
      return e.hr();
    }
  }

  com::ComPtr<NumberedDoc> doc;
  Number field;

 private:
  DWORD cookie_ = 0;
};

TEST_F(NumberField, AFormatIdBecomesTheNextNumberOfTheRecord) {
  EXPECT_EQ(field.GetValueToStore(doc->GetItem()).vt, VT_NULL);  // no value yet
  field.Hold(Variant(int32_t{20}));
  // Without a record object no number is drawn: the next call still gets NR/1.
  EXPECT_EQ(field.GetValueToStore(nullptr).vt, VT_NULL);
  const Variant first = field.GetValueToStore(doc->GetItem());
  ASSERT_EQ(first.vt, VT_BSTR);
  EXPECT_EQ(first.to_wstring(), L"NR/1");
  // Each call draws a number, even though nothing was saved in between, so a second call for the
  // same record moves on to NR/2.
  EXPECT_EQ(field.GetValueToStore(doc->GetItem()).to_wstring(), L"NR/2");
  // The text "20" is not taken as format 20; the type of the held value decides, not what it reads
  // as.
  field.Hold(Variant(L"20"));
  EXPECT_EQ(field.GetValueToStore(doc->GetItem()).vt, VT_NULL);
  // A format the numbering component does not know is raised.
  field.Hold(Variant(int32_t{99}));
  EXPECT_THROW(field.GetValueToStore(doc->GetItem()), com::com_error);
}

TEST_F(NumberField, ANumberUsedElsewhereIsRefusedNamingTheColumn) {
  // Another record holds NR/1, so the document passes with NR/2 and is refused once it takes NR/1
  // itself.
  host_->write()->Execute(L"INSERT INTO tst_Dok (td_Id, td_Numer) VALUES (1, N'NR/1')");
  ASSERT_EQ(doc->PutFieldVariant(L"td_Numer", Variant(L"NR/2")), S_OK);
  std::wstring column;
  EXPECT_EQ(validate(column), S_OK);
  EXPECT_EQ(doc->GetErrorCount(), 0u);

  ASSERT_EQ(doc->PutFieldVariant(L"td_Numer", Variant(L"NR/1")), S_OK);
  EXPECT_EQ(validate(column), FO_E_NUMBER_USED);
  EXPECT_EQ(column, L"td_Numer");
  ASSERT_EQ(doc->GetErrorCount(), 1u);
  EXPECT_EQ(doc->GetErrorText(0), L"Podany numer jest już wykorzystywany.");

  // Errors add up on the document, so they are cleared for the count of 1 below to belong to the
  // second validation alone.
  doc->Errors().Clear();
  // The field's visibility switches the text from a number that was entered to one that was
  // assigned; the error code stays the same.
  field.SetVisibleOnTab(false);
  EXPECT_EQ(validate(column), FO_E_NUMBER_USED);
  ASSERT_EQ(doc->GetErrorCount(), 1u);
  EXPECT_EQ(doc->GetErrorText(0), L"Nadany numer jest już wykorzystywany.");
}

TEST_F(NumberField, AShownNumberMarksItsEditorsControlAndAHiddenOneNone) {
  host_->write()->Execute(L"INSERT INTO tst_Dok (td_Id, td_Numer) VALUES (1, N'NR/1')");
  ASSERT_EQ(doc->PutFieldVariant(L"td_Numer", Variant(L"NR/1")), S_OK);
  customtabs::testing::FieldWindow editor;  // answers the control id 1010
  field.SetWindow(editor.GetSafeHwnd());
  field.SetPageReference(3);
  std::wstring column;
  // The window and page are set in both rounds, so the control id can differ through visibility
  // alone: 1010 when shown, 0 when hidden.
  for (bool shown : {true, false}) {
    doc->Errors().Clear();
    field.SetVisibleOnTab(shown);
    EXPECT_EQ(validate(column), FO_E_NUMBER_USED);
    ASSERT_EQ(doc->GetErrorCount(), 1u);
    EXPECT_EQ(doc->Errors()[0].nCtrlId, shown ? 1010 : 0) << shown;
    EXPECT_EQ(doc->Errors()[0].hr, FO_E_NUMBER_USED);
  }
}

TEST_F(NumberField, TheValueToSaveIsANumberOnlyForAFormatId) {
  // A number already held as text is no format: it is not carried over.
  for (const Variant& v : {Variant(L"NR/5"), Variant::null(), Variant(), Variant(20.0)}) {
    // The double 20.0 equals the format id but is not an integer variant, so it gives NULL just as
    // text, null and empty do.
    field.Hold(v);
    EXPECT_EQ(field.GetValueToStore(doc->GetItem()).vt, VT_NULL);
  }
  field.Hold(Variant(int32_t{20}));
  // Getting NR/1 here also shows that the four refused values used up no number.
  EXPECT_EQ(field.GetValueToStore(doc->GetItem()).to_wstring(), L"NR/1");
}

}  // namespace
