// SAX: the content handler and attributes interfaces, the streaming writer
// (IMXWriter with its attribute collection IMXAttributes) and the reader
// (ISAXXMLReader).
//
// Texts of the ISAX interfaces are (pointer, length) pairs; those of the
// IVBSAX interfaces are BSTRs.
#pragma once

#include "platform/com/com.h"
#include "platform/xml/dom.h"
#include "platform/xml/errors.h"

struct ISAXLocator : IUnknown {
  virtual HRESULT getColumnNumber(int* column) = 0;
  virtual HRESULT getLineNumber(int* line) = 0;
  virtual HRESULT getPublicId(const wchar_t** id) = 0;
  virtual HRESULT getSystemId(const wchar_t** id) = 0;
 protected:
  ~ISAXLocator() = default;
};

// Read access to the attributes of one element. Texts handed out stay valid
// while the object lives and is not changed. Lookups of a missing attribute
// and indexes out of range give E_INVALIDARG.
struct ISAXAttributes : IUnknown {
  virtual HRESULT getLength(int* length) = 0;
  virtual HRESULT getURI(int index, const wchar_t** uri, int* cchUri) = 0;
  virtual HRESULT getLocalName(int index, const wchar_t** local, int* cchLocal) = 0;
  virtual HRESULT getQName(int index, const wchar_t** qname, int* cchQName) = 0;
  virtual HRESULT getName(int index, const wchar_t** uri, int* cchUri, const wchar_t** local,
                          int* cchLocal, const wchar_t** qname, int* cchQName) = 0;
  virtual HRESULT getIndexFromName(const wchar_t* uri, int cchUri, const wchar_t* local,
                                   int cchLocal, int* index) = 0;
  virtual HRESULT getIndexFromQName(const wchar_t* qname, int cchQName, int* index) = 0;
  virtual HRESULT getType(int index, const wchar_t** type, int* cchType) = 0;
  virtual HRESULT getTypeFromName(const wchar_t* uri, int cchUri, const wchar_t* local,
                                  int cchLocal, const wchar_t** type, int* cchType) = 0;
  virtual HRESULT getTypeFromQName(const wchar_t* qname, int cchQName, const wchar_t** type,
                                   int* cchType) = 0;
  virtual HRESULT getValue(int index, const wchar_t** value, int* cchValue) = 0;
  virtual HRESULT getValueFromName(const wchar_t* uri, int cchUri, const wchar_t* local,
                                   int cchLocal, const wchar_t** value, int* cchValue) = 0;
  virtual HRESULT getValueFromQName(const wchar_t* qname, int cchQName, const wchar_t** value,
                                    int* cchValue) = 0;
 protected:
  ~ISAXAttributes() = default;
};

// The same access with BSTRs; texts handed out belong to the caller.
struct IVBSAXAttributes : IUnknown {
  virtual HRESULT get_length(int* length) = 0;
  virtual HRESULT getURI(int index, BSTR* uri) = 0;
  virtual HRESULT getLocalName(int index, BSTR* local) = 0;
  virtual HRESULT getQName(int index, BSTR* qname) = 0;
  virtual HRESULT getIndexFromName(BSTR uri, BSTR local, int* index) = 0;
  virtual HRESULT getIndexFromQName(BSTR qname, int* index) = 0;
  virtual HRESULT getType(int index, BSTR* type) = 0;
  virtual HRESULT getTypeFromName(BSTR uri, BSTR local, BSTR* type) = 0;
  virtual HRESULT getTypeFromQName(BSTR qname, BSTR* type) = 0;
  virtual HRESULT getValue(int index, BSTR* value) = 0;
  virtual HRESULT getValueFromName(BSTR uri, BSTR local, BSTR* value) = 0;
  virtual HRESULT getValueFromQName(BSTR qname, BSTR* value) = 0;
 protected:
  ~IVBSAXAttributes() = default;
};

// The attribute collection that a writer's startElement takes. The object
// answers IMXAttributes, ISAXAttributes and IVBSAXAttributes.
struct IMXAttributes : IUnknown {
  // Appends an attribute; the qualified name is the one written. A null
  // type is "CDATA".
  virtual HRESULT addAttribute(BSTR uri, BSTR local, BSTR qname, BSTR type, BSTR value) = 0;
  virtual HRESULT clear() = 0;
 protected:
  ~IMXAttributes() = default;
};

// Receives the events of a document. A failure returned by a method stops the
// reader; E_ABORT stops it as a success.
struct ISAXContentHandler : IUnknown {
  virtual HRESULT putDocumentLocator(ISAXLocator* locator) = 0;
  virtual HRESULT startDocument() = 0;
  virtual HRESULT endDocument() = 0;
  virtual HRESULT startPrefixMapping(const wchar_t* prefix, int cchPrefix, const wchar_t* uri,
                                     int cchUri) = 0;
  virtual HRESULT endPrefixMapping(const wchar_t* prefix, int cchPrefix) = 0;
  virtual HRESULT startElement(const wchar_t* uri, int cchUri, const wchar_t* local, int cchLocal,
                               const wchar_t* qname, int cchQName, ISAXAttributes* attributes) = 0;
  virtual HRESULT endElement(const wchar_t* uri, int cchUri, const wchar_t* local, int cchLocal,
                             const wchar_t* qname, int cchQName) = 0;
  virtual HRESULT characters(const wchar_t* chars, int cchChars) = 0;
  virtual HRESULT ignorableWhitespace(const wchar_t* chars, int cchChars) = 0;
  virtual HRESULT processingInstruction(const wchar_t* target, int cchTarget, const wchar_t* data,
                                        int cchData) = 0;
  virtual HRESULT skippedEntity(const wchar_t* name, int cchName) = 0;
 protected:
  ~ISAXContentHandler() = default;
};

// The same events with BSTRs (the BSTRs are only read).
struct IVBSAXContentHandler : IUnknown {
  virtual HRESULT putref_documentLocator(ISAXLocator* locator) = 0;
  virtual HRESULT startDocument() = 0;
  virtual HRESULT endDocument() = 0;
  virtual HRESULT startPrefixMapping(BSTR* prefix, BSTR* uri) = 0;
  virtual HRESULT endPrefixMapping(BSTR* prefix) = 0;
  virtual HRESULT startElement(BSTR* uri, BSTR* local, BSTR* qname, IVBSAXAttributes* attributes) = 0;
  virtual HRESULT endElement(BSTR* uri, BSTR* local, BSTR* qname) = 0;
  virtual HRESULT characters(BSTR* chars) = 0;
  virtual HRESULT ignorableWhitespace(BSTR* chars) = 0;
  virtual HRESULT processingInstruction(BSTR* target, BSTR* data) = 0;
  virtual HRESULT skippedEntity(BSTR* name) = 0;
 protected:
  ~IVBSAXContentHandler() = default;
};

// The streaming writer. The object answers IMXWriter, ISAXContentHandler and
// IVBSAXContentHandler; the events write the document:
// - startDocument writes the declaration <?xml version="1.0" encoding="UTF-8"?>
//   unless omitXMLDeclaration is on;
// - startElement writes the qualified name and the attributes in their order;
//   an element without content is written as <name/>;
// - characters and ignorableWhitespace write text;
// - endElement closes the innermost element; its name must match
//   (XML_E_WRITERSTATE otherwise, or when no element is open);
// - endDocument fails with XML_E_WRITERSTATE while an element is open, and
//   flushes a stream output.
// Escaping: & < > in text (a carriage return as &#13;); & < > " ' in attribute
// values (tab, line feed and carriage return as character references, so that
// they survive reading). A text or value holding a character that XML 1.0 does
// not allow is refused with XML_E_INVALIDCHAR and nothing is written; a bad
// element or attribute name gives XML_E_INVALIDNAME, an attribute given twice
// E_INVALIDARG.
// With indentation on, each element starts a new line indented two spaces a
// level, except inside an element that already has text (its content is kept
// as written). Processing instructions, prefix mappings and skipped entities
// are not written (E_NOTIMPL).
struct IMXWriter : IUnknown {
  // VT_EMPTY: output to a text (the default; the text written so far is
  // cleared). VT_UNKNOWN or VT_DISPATCH: an object answering
  // ISequentialStream, to which the document goes in UTF-8.
  virtual HRESULT put_output(VARIANT destination) = 0;
  // Text output: VT_BSTR with the text written so far. Stream output: the
  // stream as VT_UNKNOWN.
  virtual HRESULT get_output(VARIANT* destination) = 0;
  virtual HRESULT get_indent(VARIANT_BOOL* indent) = 0;
  virtual HRESULT put_indent(VARIANT_BOOL indent) = 0;
  virtual HRESULT get_omitXMLDeclaration(VARIANT_BOOL* omit) = 0;
  virtual HRESULT put_omitXMLDeclaration(VARIANT_BOOL omit) = 0;
  // Writes what is buffered to a stream output.
  virtual HRESULT flush() = 0;
 protected:
  ~IMXWriter() = default;
};

// The reader. parse reports the document to the content handler. Texts are
// reported once per run of character data (adjacent pieces, entities and
// CDATA sections are joined); references to entities that are not expanded go
// to skippedEntity. External entities and DTDs are never loaded.
// Results: S_OK after the whole document; S_FALSE when the handler stopped
// the parse with E_ABORT; another failure of the handler as it is;
// XML_E_PARSE for malformed input (the parse error tells line and column).
struct ISAXXMLReader : IUnknown {
  virtual HRESULT putContentHandler(ISAXContentHandler* handler) = 0;
  virtual HRESULT getContentHandler(ISAXContentHandler** handler) = 0;
  // VT_BSTR: the document text (an encoding named in its declaration is
  // ignored).
  virtual HRESULT parse(VARIANT input) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
 protected:
  ~ISAXXMLReader() = default;
};

PAVENTO_IID(ISAXLocator, "{0CEFDF3F-A6B0-40A0-A567-4E9647462DE3}");
PAVENTO_IID(ISAXAttributes, "{4B6D7748-CAB2-4C00-805C-72897094FA8C}");
PAVENTO_IID(IVBSAXAttributes, "{104A4109-6160-470E-BB87-5DBBD367B8FA}");
PAVENTO_IID(IMXAttributes, "{94C61C30-CB4E-4D1A-99DC-691F45F2AF0D}");
PAVENTO_IID(ISAXContentHandler, "{30E3433E-5A34-4A90-8F54-05EBBB2799C4}");
PAVENTO_IID(IVBSAXContentHandler, "{7BBCB7EA-129B-4354-B8A1-86779AB3FDBD}");
PAVENTO_IID(IMXWriter, "{3616C30C-4CB5-423D-AE8A-C6EA179E9927}");
PAVENTO_IID(ISAXXMLReader, "{71E0693B-3D2B-48F5-B8B1-78903589A243}");

namespace xml {

PAVENTO_API HRESULT CreateMXWriter(IMXWriter** writer);
PAVENTO_API HRESULT CreateSAXAttributes(IMXAttributes** attributes);
PAVENTO_API HRESULT CreateSAXReader(ISAXXMLReader** reader);

}  // namespace xml
