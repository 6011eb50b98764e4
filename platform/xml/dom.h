// The DOM: documents, nodes, node lists and parse errors.
//
// Nodes are reference counted and keep their document alive, so a node held
// after the document is released stays valid. One node of the tree has one
// object: asking twice for the same node gives the same pointer.
//
// Text going in (BSTR arguments) is read up to its terminating zero; a null
// BSTR is the empty text. Text holding a character that XML 1.0 does not
// allow (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, surrogates) is refused with XML_E_INVALIDCHAR; names that
// are not XML names are refused with XML_E_INVALIDNAME.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/xml/errors.h"

enum DOMNodeType : LONG {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument2;

struct IXMLDOMNode : IUnknown {
  // Element and attribute: the qualified name; text "#text", document
  // "#document", comment "#comment", CDATA "#cdata-section".
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // S_FALSE and null when there is none.
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  // A snapshot of the children at the time of the call.
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  // The attributes of an element, in document order; S_FALSE and null for
  // other nodes.
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  // Appends (or moves) a node of the same document as the last child.
  // XML_E_HIERARCHY for a node of another document, an ancestor of this
  // node, a second document element, or a child a node of this kind cannot
  // have.
  virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) = 0;
  // Takes a child out of the tree; the node stays usable and can be appended
  // again. E_INVALIDARG when it is not a child of this node.
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) = 0;
  virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
  virtual HRESULT get_ownerDocument(IXMLDOMDocument2** document) = 0;
  // Element and document: the text of all descendants; attribute: its value;
  // text, CDATA and comment: their content.
  virtual HRESULT get_text(BSTR* text) = 0;
  // Element: replaces all children by one text node (none for an empty
  // text); attribute: sets the value; text, CDATA, comment: the content.
  virtual HRESULT put_text(BSTR text) = 0;
  // The node as XML, without indentation.
  virtual HRESULT get_xml(BSTR* xml) = 0;
  // XPath 1.0 with this node as the context node. XML_E_XPATH for a bad
  // expression or one that does not give a node set.
  virtual HRESULT selectNodes(BSTR xpath, IXMLDOMNodeList** nodes) = 0;
  // The first node in document order; S_FALSE and null when none matches.
  virtual HRESULT selectSingleNode(BSTR xpath, IXMLDOMNode** node) = 0;
 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT get_tagName(BSTR* name) = 0;
  // VT_BSTR with the value; VT_NULL and S_FALSE when there is no such attribute.
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  // Adds the attribute or replaces its value.
  virtual HRESULT setAttribute(BSTR name, BSTR value) = 0;
  // S_FALSE when there was no such attribute.
  virtual HRESULT removeAttribute(BSTR name) = 0;
 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMNodeList : IUnknown {
  virtual HRESULT get_length(LONG* length) = 0;
  // S_FALSE and null outside 0 .. length - 1.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  // The next node of the list walk; S_FALSE and null at the end.
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;
 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : IUnknown {
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  // S_FALSE and null when there is no attribute of that name.
  virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) = 0;
 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

// The outcome of the last load or parse: errorCode S_OK when it succeeded.
struct IXMLDOMParseError : IUnknown {
  virtual HRESULT get_errorCode(HRESULT* code) = 0;
  // "line 3, column 7: <what is wrong>"; empty after a success.
  virtual HRESULT get_reason(BSTR* reason) = 0;
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* column) = 0;
 protected:
  ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  // S_FALSE and null when the document has no element.
  virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;
  // Makes the element the document element, replacing the old one.
  virtual HRESULT putref_documentElement(IXMLDOMElement* root) = 0;
  // A new element of this document, not yet in the tree.
  virtual HRESULT createElement(BSTR name, IXMLDOMElement** element) = 0;
  virtual HRESULT createTextNode(BSTR text, IXMLDOMNode** node) = 0;
  // Loads a file; the encoding comes from its declaration (UTF-8 without one).
  // On failure the document is empty, *ok is VARIANT_FALSE and the result is
  // XML_E_PARSE (XML_E_IO when the file cannot be read).
  virtual HRESULT load(BSTR path, VARIANT_BOOL* ok) = 0;
  // Loads a text; an encoding named in its declaration is ignored.
  virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* ok) = 0;
  // Saves to a file in UTF-8 with the XML declaration, indented.
  virtual HRESULT save(BSTR path) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  // Loading is always synchronous: VARIANT_TRUE is E_NOTIMPL.
  virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT put_async(VARIANT_BOOL async) = 0;
  // No validation and no DTD loading: VARIANT_TRUE is E_NOTIMPL.
  virtual HRESULT get_validateOnParse(VARIANT_BOOL* validate) = 0;
  virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
  // Off (the default): text nodes of white space only between elements are
  // dropped when a document is loaded.
  virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
 protected:
  ~IXMLDOMDocument() = default;
};

// Flags of saveXML and saveFile.
constexpr LONG XMLSAVE_INDENT = 0x1;       // one element a line, two spaces a level
constexpr LONG XMLSAVE_DECLARATION = 0x2;  // <?xml version="1.0" encoding="UTF-8"?>

struct IXMLDOMDocument2 : IXMLDOMDocument {
  // Loads UTF-8 bytes; an encoding named in the declaration is ignored.
  virtual HRESULT loadUTF8(const char* bytes, ULONG size, VARIANT_BOOL* ok) = 0;
  // The document as text. get_xml is saveXML(0).
  virtual HRESULT saveXML(LONG flags, BSTR* xml) = 0;
  // The document to a file in UTF-8.
  virtual HRESULT saveFile(BSTR path, LONG flags) = 0;
 protected:
  ~IXMLDOMDocument2() = default;
};

PAVENTO_IID(IXMLDOMNode, "{30287905-D591-4E9C-92FB-158A1D56E49D}");
PAVENTO_IID(IXMLDOMElement, "{84A38299-2369-4FE9-BB21-6AA25BD73CA4}");
PAVENTO_IID(IXMLDOMNodeList, "{41218E3B-6A41-4F28-B38F-26028DED48D8}");
PAVENTO_IID(IXMLDOMNamedNodeMap, "{0B7A880B-321A-4F1F-A49A-E9DD76BE9DAD}");
PAVENTO_IID(IXMLDOMParseError, "{95F708A0-B088-4402-BBF6-A9CC18F51ADE}");
PAVENTO_IID(IXMLDOMDocument, "{ADD0CCC5-05DC-41E2-8845-930424A73FE5}");
PAVENTO_IID(IXMLDOMDocument2, "{772D3F1C-5182-4FDE-860D-B1C319E9D90E}");

namespace xml {

// A new empty document.
PAVENTO_API HRESULT CreateDocument(IXMLDOMDocument2** document);

// An XPath 1.0 string literal that equals text: 'text', or "text" when the
// text holds an apostrophe, or concat('...', "'", '...') when it holds both
// quote kinds.
PAVENTO_API std::wstring xpath_literal(std::wstring_view text);

}  // namespace xml
