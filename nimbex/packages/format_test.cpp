// The package texts: golden XML of every kind, the factory's refusals, the
// header reader and payload limits.
#include <cstring>

#include "nimbex/packages/packages_testing.h"

namespace nimbex::testing {
namespace {

class FormatTest : public PackageTest {
 protected:
  std::wstring V() { return PackageVersion(); }
  static std::wstring wide(const ISyncPackage& p) { return com::from_cp1250(p.GetText()); }
};

TEST_F(FormatTest, ObjectPackageIsExactXmlWithoutDeclarationOrWhitespace) {
  auto item = new_contractor(L"KH-001");
  ASSERT_EQ(item->Edit(), S_OK);
  put(item, L"kh_Nazwa", Variant(L"Zażółć gęślą jaźń"));
  ASSERT_EQ(item->Save(), S_OK);
  auto change = FindSyncObjectChangeByObjectId(-12, 0, id_of(item));
  com::Bstr syncId, packageId;
  change->GetSyncId(syncId.put());
  change->GetPackageId(packageId.put());
  auto p = contractor_package(item);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetId(), packageId.str());
  const std::wstring id = std::to_wstring(id_of(item));
  EXPECT_EQ(wide(*p), L"<package type=\"0\" version=\"" + V() + L"\" id=\"" + packageId.str() +
                          L"\"><objectHeader><type dt=\"i4\">-12</type><typeEx dt=\"i4\">0</typeEx>"
                          L"<remoteId dt=\"i4\">" +
                          id + L"</remoteId><syncId>" + syncId.str() +
                          L"</syncId><changeType dt=\"i4\">0</changeType><changeDate dt=\"dateTime\">"
                          L"2026-03-05 10:15:00</changeDate></objectHeader><objectContext/><initNewContext/>"
                          L"<objectData><objectText>KH-001</objectText><kh_Symbol>KH-001</kh_Symbol>"
                          L"<kh_Nazwa>Zażółć gęślą jaźń</kh_Nazwa><kh_Nip dt=\"null\"/><kh_Typ dt=\"null\"/>"
                          L"<kh_Imie dt=\"null\"/><kh_Nazwisko dt=\"null\"/><kh_IdRegion dt=\"null\"/>"
                          L"<kh_Regon dt=\"null\"/><kh_WWW dt=\"null\"/><kh_GaduGadu dt=\"null\"/>"
                          L"<kh_Skype dt=\"null\"/><kh_EMail dt=\"null\"/><kh_IdRabat dt=\"null\"/>"
                          L"<kh_Powitanie dt=\"null\"/><kh_IdOpiekun dt=\"null\"/><kh_IdOsobaKontaktowa dt=\"null\"/>"
                          L"<kh_AdresKoresp dt=\"boolean\">0</kh_AdresKoresp><kh_AdresDostawy dt=\"boolean\">0"
                          L"</kh_AdresDostawy><kh_Pole1 dt=\"null\"/><kh_Pole2 dt=\"null\"/><kh_Pole3 dt=\"null\"/>"
                          L"<kh_Pole4 dt=\"null\"/><kh_Pole5 dt=\"null\"/><kh_Pole6 dt=\"null\"/><kh_Pole7 dt=\"null\"/>"
                          L"<kh_Pole8 dt=\"null\"/></objectData></package>");
  // Code page 1250 bytes, one per letter, and the terminating zero counted.
  EXPECT_EQ(p->GetTextSize(), std::strlen(p->GetText()) + 1);
  EXPECT_NE(std::string(p->GetText()).find("\xBF\xF3\xB3\xE6"), std::string::npos);  // żółć
}

TEST_F(FormatTest, DeletionCarriesTheHeaderOnlyAndReadsBack) {
  auto item = new_contractor(L"KH-002");
  const LONG id = id_of(item);
  ASSERT_EQ(item->Delete(instance->unknown(), Variant(int32_t{id})), S_OK);
  auto p = contractor_package(id);
  ASSERT_TRUE(p);
  const std::wstring text = wide(*p);
  EXPECT_NE(text.find(L"<changeType dt=\"i4\">1</changeType>"), std::wstring::npos);
  EXPECT_NE(text.find(L"</objectHeader></package>"), std::wstring::npos);
  EXPECT_EQ(text.find(L"objectData"), std::wstring::npos);
  auto back = receive(bytes_of(*p), 2);
  ASSERT_TRUE(back);
  auto* o = dynamic_cast<CSyncPtxObjectPackage*>(back.get());
  ASSERT_TRUE(o);
  EXPECT_EQ(o->ChangeType(), socDelete);
  EXPECT_EQ(o->ObjectId(), id);
  EXPECT_EQ(o->GetDivisionId(), 2);
}

TEST_F(FormatTest, OtherKindsGoldenAndRoundTrip) {
  auto conf = CreateConfirmationPackage(L"{P1}", 3, L"Błąd: 0x80004005, komunikat: brak");
  ASSERT_TRUE(conf);
  EXPECT_EQ(wide(*conf), L"<package type=\"1\" version=\"" + V() +
                             L"\" id=\"{P1}\"><confirmation><packageId>{P1}</packageId><status dt=\"i4\">3</status>"
                             L"<details>Błąd: 0x80004005, komunikat: brak</details></confirmation></package>");
  auto back = receive(bytes_of(*conf), 2);
  auto* c = dynamic_cast<CSyncConfirmationPackage*>(back.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->ConfirmedId(), L"{P1}");
  EXPECT_EQ(c->Status(), 3);
  EXPECT_EQ(c->Details(), L"Błąd: 0x80004005, komunikat: brak");

  auto resp = CreateCmdResponsePackage(L"{R}", L"QUJD");
  EXPECT_EQ(wide(*resp), L"<package type=\"3\" version=\"" + V() +
                             L"\" id=\"{R}\"><cmdResponse><response>QUJD</response></cmdResponse></package>");

  auto req = CreateCmdRequestPackage(1, L"select 1 where 'a' < 'b' & 1");
  ASSERT_TRUE(req);
  const std::wstring t = wide(*req);
  EXPECT_EQ(t.rfind(L"<package type=\"2\" version=\"" + V() + L"\" id=\"{", 0), 0u);
  EXPECT_NE(t.find(L"<cmdRequest><type dt=\"i4\">1</type><command>select 1 where 'a' &lt; 'b' &amp; 1</command>"
                   L"<utcDate dt=\"dateTime\">"),
            std::wstring::npos);
  auto r = receive(bytes_of(*req), 1);
  auto* rq = dynamic_cast<CSyncCmdRequestPackage*>(r.get());
  ASSERT_TRUE(rq);
  EXPECT_EQ(rq->Command(), L"select 1 where 'a' < 'b' & 1");
  EXPECT_EQ(rq->GetId(), req->GetId());
  // A new id: a GUID in registry form, kept.
  EXPECT_EQ(req->GetId().size(), 38u);
  EXPECT_EQ(t.find(L"\n"), std::wstring::npos);
  EXPECT_EQ(t.find(L"<?xml"), std::wstring::npos);
}

TEST_F(FormatTest, FactoryRefusals) {
  const std::wstring head = L"<package version=\"1\" id=\"{X}\" ";
  const std::wstring header =
      L"<objectHeader><type>-12</type><typeEx>0</typeEx><remoteId>5</remoteId>"
      L"<syncId>{S}</syncId><changeType>0</changeType><changeDate>2026-03-05 10:00:00"
      L"</changeDate></objectHeader>";
  struct Case {
    const char* what;
    std::wstring text;
    int kind;  // -1: no package
  } cases[] = {
      {"not XML", L"<package", -1},
      {"no type", L"<package version=\"1\" id=\"{X}\"><cmdResponse><response/></cmdResponse></package>", -1},
      {"type 7", head + L"type=\"7\"><cmdResponse><response/></cmdResponse></package>", -1},
      {"3abc is a response", head + L"type=\"3abc\"><cmdResponse><response>x</response></cmdResponse></package>", 3},
      {"no id", L"<package type=\"3\" version=\"1\"><cmdResponse><response/></cmdResponse></package>", -1},
      {"no version", L"<package type=\"3\" id=\"{X}\"><cmdResponse><response/></cmdResponse></package>", -1},
      {"response without body", head + L"type=\"3\"></package>", -1},
      {"confirmation without details",
       head + L"type=\"1\"><confirmation><packageId>{P}</packageId><status>2</status></confirmation></package>", -1},
      {"confirmation status 9",
       head + L"type=\"1\"><confirmation><packageId>{P}</packageId><status>9</status><details/></confirmation>"
              L"</package>",
       -1},
      {"request with a bad date",
       head + L"type=\"2\"><cmdRequest><type>1</type><command/><utcDate dt=\"dateTime\">jutro</utcDate>"
              L"</cmdRequest></package>",
       -1},
      {"update without objectData", head + L"type=\"0\">" + header + L"</package>", -1},
      {"update with objectData", head + L"type=\"0\">" + header + L"<objectData/></package>", 0},
      {"header without remoteId",
       head + L"type=\"0\"><objectHeader><type>-12</type><typeEx>0</typeEx><syncId>{S}</syncId><changeType>0"
              L"</changeType><changeDate>2026-03-05</changeDate></objectHeader><objectData/></package>",
       -1},
      {"change type 2",
       head + L"type=\"0\">" +
           [&] {
             std::wstring h = header;
             h.replace(h.find(L"<changeType>0"), 13, L"<changeType>2");
             return h;
           }() +
           L"<objectData/></package>",
       -1},
      {"unknown object type",
       head + L"type=\"0\">" +
           [&] {
             std::wstring h = header;
             h.replace(h.find(L"-12"), 3, L"-999");
             return h;
           }() +
           L"<objectData/></package>",
       -1},
  };
  for (const Case& c : cases) {
    auto p = receive(bytes_of(com::to_cp1250(c.text)), 2);
    if (c.kind < 0) {
      EXPECT_FALSE(p) << c.what;
    } else {
      ASSERT_TRUE(p) << c.what;
      EXPECT_EQ(p->GetType(), c.kind) << c.what;
    }
  }
}

TEST_F(FormatTest, PayloadWithoutItsZeroOrTooLargeIsRefusedBeforeParsing) {
  auto p = CreateCmdResponsePackage(L"{R}", L"x");
  std::string bytes = bytes_of(*p);
  EXPECT_TRUE(receive(bytes, 2));
  // Cut short: no terminating zero within the size given.
  EXPECT_FALSE(receive(bytes.substr(0, bytes.size() - 1), 2));
  EXPECT_FALSE(CreatePackageFromText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 5, 2));
  // Bytes after the zero are not read.
  EXPECT_TRUE(receive(bytes + "<garbage", 2));
  std::wstring text;
  EXPECT_FALSE(PayloadText(reinterpret_cast<const uint8_t*>(bytes.data()), kMaxPackageBytes + 1, text));
  EXPECT_FALSE(PayloadText(nullptr, 10, text));
  EXPECT_FALSE(PayloadText(reinterpret_cast<const uint8_t*>("\0"), 1, text));
  ReceivedPackageData d;
  EXPECT_EQ(ReadReceivedPackageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1, d), E_INVALIDARG);
}

TEST_F(FormatTest, DecimalConversionStopsAtTheFirstNonDigit) {
  struct {
    const wchar_t* text;
    LONG value;
  } cases[] = {{L"3abc", 3}, {L"abc", 0}, {L"-12", -12}, {L"", 0}, {L" 42", 42}, {L"99999999999", INT32_MAX}};
  for (auto& c : cases) EXPECT_EQ(DecimalPrefix(c.text), c.value) << c.text;
}

class HeaderReaderTest : public FormatTest {
 protected:
  HRESULT read(const std::wstring& text, ReceivedPackageData& d) {
    const std::string bytes = bytes_of(com::to_cp1250(text));
    return ReadReceivedPackageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d);
  }
};

TEST_F(HeaderReaderTest, TableOfKinds) {
  const std::wstring root = L"<package type=\"%\" version=\"1\" id=\"{P}\">";
  auto with = [&](const wchar_t* type, const std::wstring& body) {
    std::wstring r = root;
    r.replace(r.find(L'%'), 1, type);
    return r + body + L"</package>";
  };
  const std::wstring header =
      L"<objectHeader><type>-12</type><typeEx>3</typeEx><remoteId>5</remoteId>"
      L"<syncId>{S}</syncId><changeType>1</changeType><changeDate>x</changeDate>"
      L"</objectHeader>";
  ReceivedPackageData d;
  ASSERT_EQ(read(with(L"1", L"<confirmation><packageId>{Q}</packageId><status>2</status><details/></confirmation>"), d),
            S_OK);
  EXPECT_EQ(d.packageType, sptConfirmation);
  EXPECT_EQ(d.packageId, L"{P}");
  EXPECT_EQ(d.type, 0);
  EXPECT_EQ(d.syncId, L"");
  EXPECT_FALSE(d.internalText);

  ASSERT_EQ(read(with(L"4", header + L"<system/>"), d), S_OK);
  EXPECT_EQ(d.packageType, sptSystem);
  EXPECT_EQ(d.type, -197);
  EXPECT_EQ(d.typeEx, 3);
  EXPECT_EQ(d.changeType, socUpdate);
  EXPECT_EQ(d.syncId, L"{S}");

  ASSERT_EQ(read(with(L"0", header + L"<objectData><objectText>FV 1/2026 &amp; ż</objectText>"
                                     L"<DataMagazynowa>2026-02-01 08:30:00</DataMagazynowa></objectData>"),
                 d),
            S_OK);
  EXPECT_EQ(d.type, -12);
  EXPECT_EQ(d.typeEx, 3);
  EXPECT_EQ(d.changeType, socDelete);
  ASSERT_TRUE(d.internalText);
  EXPECT_EQ(*d.internalText, L"FV 1/2026 & ż");
  EXPECT_EQ(d.internalDate, at(2026, 2, 1, 8, 30, 0));

  // An unparsable date is no failure.
  ASSERT_EQ(read(with(L"0", header + L"<objectData><DataMagazynowa>wczoraj</DataMagazynowa></objectData>"), d), S_OK);
  EXPECT_EQ(d.internalDate, 0);
  EXPECT_FALSE(d.internalText);

  std::wstring two = header;
  two.replace(two.find(L"<changeType>1"), 13, L"<changeType>2");
  EXPECT_EQ(read(with(L"0", two + L"<objectData/>"), d), E_FAIL);
  EXPECT_EQ(read(with(L"0", L"<objectHeader><type>-12</type></objectHeader>"), d), E_FAIL);
  EXPECT_EQ(read(L"<package type=\"0\" version=\"1\"><objectData/></package>", d), E_FAIL);

  // A type under cmdRequest fills the value and is ignored for the kind.
  ASSERT_EQ(read(with(L"2", L"<cmdRequest><type>1</type><command>x</command><utcDate/></cmdRequest>"), d), S_OK);
  EXPECT_EQ(d.packageType, sptCmdRequest);
  EXPECT_EQ(d.type, 0);
}

TEST_F(HeaderReaderTest, StopsOnceSixValuesAreCollected) {
  // Six values, then content that is not even well-formed: the parse ends
  // before it.
  const std::wstring text =
      L"<package type=\"0\" version=\"1\" id=\"{P}\"><objectHeader><type>-12</type><typeEx>0"
      L"</typeEx><syncId>{S}</syncId><changeType>0</changeType></objectHeader><objectData>"
      L"<objectText>A</objectText><DataMagazynowa>2026-01-01</DataMagazynowa><broken></x>";
  ReceivedPackageData d;
  EXPECT_EQ(read(text, d), S_OK);
  EXPECT_EQ(*d.internalText, L"A");
  // Without objectText and DataMagazynowa it reads to the end, and finds the fault.
  const std::wstring five =
      L"<package type=\"0\" version=\"1\" id=\"{P}\"><objectHeader><type>-12</type><typeEx>0"
      L"</typeEx><syncId>{S}</syncId><changeType>0</changeType></objectHeader><objectData>"
      L"<broken></x>";
  EXPECT_TRUE(FAILED(read(five, d)));
}

TEST_F(HeaderReaderTest, ReadsWhatThePackageWrites) {
  auto item = new_contractor(L"KH-Ł1");
  auto p = contractor_package(item);
  ASSERT_TRUE(p);
  ReceivedPackageData d;
  const std::string bytes = bytes_of(*p);
  ASSERT_EQ(ReadReceivedPackageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d), S_OK);
  EXPECT_EQ(d.packageId, p->GetId());
  EXPECT_EQ(d.type, -12);
  EXPECT_EQ(*d.internalText, L"KH-Ł1");
}

}  // namespace
}  // namespace nimbex::testing

namespace nimbex::testing {
namespace {

TEST_F(FormatTest, ChangeRecordGivesOnePackagePerKind) {
  InstallPackages();
  auto item = new_contractor(L"KH-K");
  auto change = FindSyncObjectChangeByObjectId(-12, 0, id_of(item));
  com::Bstr packageId;
  change->GetPackageId(packageId.put());
  auto source = change.query<ISyncPackageSource>();
  ComPtr<IUnknown> object, again, confirmation;
  ASSERT_EQ(source->GetPackage(0, object.put()), S_OK);
  ASSERT_EQ(source->GetPackage(0, again.put()), S_OK);
  ASSERT_EQ(source->GetPackage(1, confirmation.put()), S_OK);
  EXPECT_EQ(object.get(), again.get());
  EXPECT_NE(object.get(), confirmation.get());
  auto text_of = [](IUnknown* unk) {
    SAFEARRAY* sa = nullptr;
    EXPECT_EQ(ComPtr<IUnknown>(unk).query<ISyncObjectPackage>()->GetData(102, &sa), S_OK);
    std::string bytes(static_cast<const char*>(sa->pvData), sa->rgsabound[0].cElements);
    SafeArrayDestroy(sa);
    return bytes;
  };
  auto o = receive(text_of(object.get()), 1);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->GetType(), sptPtxObject);
  EXPECT_EQ(o->GetId(), packageId.str());
  auto c = receive(text_of(confirmation.get()), 1);
  auto* conf = dynamic_cast<CSyncConfirmationPackage*>(c.get());
  ASSERT_TRUE(conf);
  EXPECT_EQ(conf->ConfirmedId(), packageId.str());
  EXPECT_EQ(conf->Status(), dcsConfirmationReceived);
  ComPtr<IUnknown> none;
  EXPECT_EQ(source->GetPackage(7, none.put()), E_INVALIDARG);
}

}  // namespace
}  // namespace nimbex::testing

namespace nimbex::testing {
namespace {

TEST_F(FormatTest, HostObjectsTakeAPresetIdAndRecordNothingInAccessModeTwo) {
  auto item = create_object(host::sync::CLSID_Kontrahent);
  ASSERT_EQ(item->New(instance->unknown(), Variant()), S_OK);
  ASSERT_EQ(item.query<IPtxDataSetup>()->SetPresetId(77), S_OK);
  ASSERT_EQ(item.query<IPtxSyncContext>()->SetAccessMode(2), S_OK);
  put(item, L"kh_Symbol", Variant(L"KH-77"));
  ASSERT_EQ(item->Save(), S_OK);
  EXPECT_EQ(id_of(item), 77);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 0);
  ASSERT_EQ(item.query<IPtxSyncContext>()->SetAccessMode(0), S_OK);
  ASSERT_EQ(item->Edit(), S_OK);
  put(item, L"kh_Nazwa", Variant(L"n"));
  ASSERT_EQ(item->Save(), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_ObjectId = 77"), 1);
}

}  // namespace
}  // namespace nimbex::testing
