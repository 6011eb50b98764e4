/*
 * Checks that the objects made by the XML layer keep the COM rules for QueryInterface. Each test
 * creates or fetches an object, then hands it to check_interfaces with the ids it must answer and
 * one it must refuse. That helper compares identities and reference counts, so the count must be
 * back at its starting value after each id.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/xml/xml.h"

using com::Bstr;
using com::ComPtr;

namespace {

// The reference is given back at once, so the result serves only for comparing; it stays good
// because the caller still holds the object.
IUnknown* identity(IUnknown* object) {
  IUnknown* u = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u)), S_OK);
  if (u) u->Release();
  return u;
}

// object answers every id of `answers` with the same identity and one more
// reference, and refuses `refuses` with a null pointer.
void check_interfaces(IUnknown* object, std::initializer_list<IID> answers, IID refuses) {
  IUnknown* const self = identity(object);
  // A failed ASSERT leaves only this helper, so the calling test goes on with its next object.
  ASSERT_NE(self, nullptr);
  // AddRef returns the raised count, so one less is the count before the call.
  const ULONG held = object->AddRef() - 1;
  object->Release();
  for (const IID& iid : answers) {
    void* p = nullptr;
    ASSERT_EQ(object->QueryInterface(iid, &p), S_OK);
    ASSERT_NE(p, nullptr);
    auto* itf = static_cast<IUnknown*>(p);
    EXPECT_EQ(identity(itf), self);
    // With held at 1 the counts run 3, 2, 1, which leaves the next id the same start.
    EXPECT_EQ(itf->AddRef(), held + 2);  // the query's reference and this one
    EXPECT_EQ(itf->Release(), held + 1);
    EXPECT_EQ(itf->Release(), held);
  }
  // Starts non-null, so that the null check below proves the refusal itself cleared the pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(refuses, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(XmlObjects, SaxObjectsAnswerTheirInterfaces) {
  ComPtr<IMXWriter> writer;
  ASSERT_EQ(xml::CreateMXWriter(writer.put()), S_OK);
  check_interfaces(writer.get(),
                   {iid_of<IMXWriter>(), iid_of<ISAXContentHandler>(), iid_of<IVBSAXContentHandler>()},
                   iid_of<ISAXAttributes>());

  ComPtr<IMXAttributes> attributes;
  ASSERT_EQ(xml::CreateSAXAttributes(attributes.put()), S_OK);
  check_interfaces(attributes.get(),
                   {iid_of<IMXAttributes>(), iid_of<ISAXAttributes>(), iid_of<IVBSAXAttributes>()},
                   iid_of<IMXWriter>());

  ComPtr<ISAXXMLReader> reader;
  ASSERT_EQ(xml::CreateSAXReader(reader.put()), S_OK);
  check_interfaces(reader.get(), {iid_of<ISAXXMLReader>()}, iid_of<ISAXContentHandler>());
}

TEST(XmlObjects, DomObjectsAnswerTheirInterfaces) {
  ComPtr<IXMLDOMDocument2> doc;
  ASSERT_EQ(xml::CreateDocument(doc.put()), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // One small text supplies the root, child list and attribute map queried below.
  ASSERT_EQ(doc->loadXML(Bstr(L"<r a=\"1\"><c/></r>"), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  check_interfaces(doc.get(), {iid_of<IXMLDOMNode>(), iid_of<IXMLDOMDocument>(), iid_of<IXMLDOMDocument2>()},
                   iid_of<IXMLDOMElement>());

  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.put()), S_OK);
  check_interfaces(root.get(), {iid_of<IXMLDOMNode>(), iid_of<IXMLDOMElement>()}, iid_of<IXMLDOMDocument>());

  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(root->get_childNodes(children.put()), S_OK);
  check_interfaces(children.get(), {iid_of<IXMLDOMNodeList>()}, iid_of<IXMLDOMNode>());

  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(root->get_attributes(attributes.put()), S_OK);
  check_interfaces(attributes.get(), {iid_of<IXMLDOMNamedNodeMap>()}, iid_of<IXMLDOMNodeList>());

  ComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(doc->get_parseError(error.put()), S_OK);
  check_interfaces(error.get(), {iid_of<IXMLDOMParseError>()}, iid_of<IXMLDOMNode>());
}

}  // namespace
