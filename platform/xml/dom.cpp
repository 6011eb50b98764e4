// The DOM over libxml2's tree.
//
// A Tree owns one xmlDoc and the nodes taken out of it (created and not yet
// appended, or removed). Each node object holds its Tree and its document
// object, and marks its xmlNode through _private, so that one node has one
// object and a detached subtree is freed once no object points into it.
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "platform/xml/detail.h"

namespace xml::detail {
namespace {

using com::ComPtr;

// Answered by node objects only: gives the object itself.
constexpr IID IID_NodeImpl = make_guid("{C584D396-03EF-4DBA-86B1-717100C5E86E}");

class DocImpl;

// Nodes with an object, or with a descendant or attribute that has one?
bool in_use(xmlNodePtr root) {
  std::vector<xmlNodePtr> stack{root};
  while (!stack.empty()) {
    xmlNodePtr n = stack.back();
    stack.pop_back();
    if (n->_private) return true;
    if (n->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (a->_private) return true;
    }
    // The children of an entity reference belong to the entity; a DTD's
    // declarations never get objects.
    if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE)
      for (xmlNodePtr c = n->children; c; c = c->next) stack.push_back(c);
  }
  return false;
}

// Shared by the document object and the node objects through TreePtr. Between calls a node is
// either linked under doc or lies in a subtree whose root is in orphans; a node in both places
// would be freed twice, and a node in neither would leak.
struct Tree {
  xmlDocPtr doc = nullptr;
  std::vector<xmlNodePtr> orphans;  // roots of detached subtrees
  DocImpl* owner = nullptr;         // the document object while this is its tree

  explicit Tree(xmlDocPtr d) : doc(d) {}
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    // Orphans first: their names may live in the document's dictionary.
    for (xmlNodePtr n : orphans) xmlFreeNode(n);
    xmlFreeDoc(doc);
  }

  // n has just been unlinked: free it unless an object still points into it.
  void discard(xmlNodePtr n) {
    // Freeing a node that has an object would leave that object's node_ dangling, so such a
    // subtree waits in orphans until released finds it unused or the Tree ends.
    if (in_use(n))
      orphans.push_back(n);
    else
      xmlFreeNode(n);
  }
  // An orphan about to be linked into a tree.
  void adopt(xmlNodePtr n) {
    // Whoever links the node into a tree must take it off the list, or the destructor would free
    // it here and again with its new parent.
    for (auto it = orphans.begin(); it != orphans.end(); ++it)
      if (*it == n) {
        orphans.erase(it);
        return;
      }
  }
  // The object of n is gone: a detached subtree nobody points into is freed.
  void released(xmlNodePtr n) {
    // The caller has already cleared the node's _private. A subtree under the document stays,
    // since the document owns it; a detached one is searched as a whole because an object may
    // point at another of its nodes.
    xmlNodePtr root = n;
    while (root->parent) root = root->parent;
    if (root->type == XML_DOCUMENT_NODE) return;
    for (auto it = orphans.begin(); it != orphans.end(); ++it)
      if (*it == root) {
        if (!in_use(root)) {
          orphans.erase(it);
          xmlFreeNode(root);
        }
        return;
      }
  }
};
using TreePtr = std::shared_ptr<Tree>;

std::wstring qualified_name(xmlNodePtr n) {
  // An element made by createElement("a:b") keeps the whole name and has no ns, while a parsed one
  // with a declared prefix has name b and ns prefix a; both come out as a:b.
  std::wstring name = from_xml(n->name);
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix)
    name = from_xml(n->ns->prefix) + L":" + name;
  return name;
}

xmlAttrPtr find_attr(xmlNodePtr element, std::wstring_view name) {
  // Names match as written, prefix included, not by namespace URI. libxml2 keeps parsed xmlns
  // declarations in nsDef and not in properties, so they are not found here.
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (qualified_name(reinterpret_cast<xmlNodePtr>(a)) == name) return a;
  return nullptr;
}

std::wstring content_of(xmlNodePtr n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::wstring r = from_xml(c);
  xmlFree(c);
  return r;
}

// Appends child as the last child of parent without merging text nodes
// (xmlAddChild may free a text node it merges, which an object may hold).
void link_last(xmlNodePtr parent, xmlNodePtr child) {
  // The child must be unlinked already and belong to the same xmlDoc: old neighbours and
  // child->doc are not touched here.
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last)
    parent->last->next = child;
  else
    parent->children = child;
  parent->last = child;
}

// Serialises a document or a node in UTF-8.
HRESULT serialize(xmlNodePtr node, int options, std::string* out) {
  ErrorSink sink;
  ErrorScope scope(&sink);
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return E_OUTOFMEMORY;
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", options);
  if (!ctx) {
    xmlBufferFree(buf);
    return E_OUTOFMEMORY;
  }
  long rc = node->type == XML_DOCUMENT_NODE ? xmlSaveDoc(ctx, reinterpret_cast<xmlDocPtr>(node))
                                            : xmlSaveTree(ctx, node);
  // Closing flushes what is still pending into buf, so the buffer is read only afterwards.
  xmlSaveClose(ctx);
  if (rc < 0 || sink.failed) {
    xmlBufferFree(buf);
    return fail(E_FAIL, L"The XML could not be written: " + sink.reason());
  }
  out->assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return S_OK;
}

int save_options(LONG flags) {
  int o = 0;
  if (flags & XMLSAVE_INDENT) o |= XML_SAVE_FORMAT;
  // The sense is turned round here: libxml2 writes the declaration unless told not to.
  // XMLSAVE_INDENT alone therefore gives XML_SAVE_FORMAT with XML_SAVE_NO_DECL.
  if (!(flags & XMLSAVE_DECLARATION)) o |= XML_SAVE_NO_DECL;
  return o;
}

// A parsed document, or the reason it did not parse.
struct ParseResult {
  // After parse this is set exactly when sink.failed is false. Nothing here frees it, so the
  // receiver must hand it to a Tree.
  xmlDocPtr doc = nullptr;
  ErrorSink sink;
};

void parser_error(void* ctx, xmlErrorPtr error) {
  // For a SAX handler libxml2 passes the parser context, not the sink, so parse leaves the sink in
  // _private for this function to find.
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  if (ctxt && ctxt->_private) static_cast<ErrorSink*>(ctxt->_private)->add(error);
}

// Never validates, never loads a DTD or an external entity, never uses the
// network. utf8: the bytes are UTF-8 whatever the declaration says.
void parse(const char* data, size_t size, const char* url, bool utf8, bool keep_blanks, ParseResult* r) {
  init_libxml();
  ErrorScope scope(&r->sink);
  // xmlCtxtReadMemory takes the size as an int. Failures found before parsing fill the sink by
  // hand, so that a missing document comes with a reason.
  if (size > static_cast<size_t>(INT_MAX)) {
    r->sink.failed = true;
    r->sink.message = L"The document is too large.";
    return;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    r->sink.failed = true;
    r->sink.message = L"Out of memory.";
    return;
  }
  ctxt->_private = &r->sink;
  ctxt->sax->serror = parser_error;
  int options = XML_PARSE_NONET;
  if (!keep_blanks) options |= XML_PARSE_NOBLANKS;
  // loadXML has already turned its wide text into UTF-8, so a declaration such as
  // encoding="UTF-16" no longer describes the bytes and is ignored.
  if (utf8) options |= XML_PARSE_IGNORE_ENC;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data, static_cast<int>(size), url, utf8 ? "UTF-8" : nullptr, options);
  // wellFormed alone is not enough: an undeclared namespace prefix is reported as an error but
  // leaves it set, and the sink then refuses the document.
  bool ok = doc && ctxt->wellFormed && !r->sink.failed;
  xmlFreeParserCtxt(ctxt);
  if (!ok) {
    if (doc) xmlFreeDoc(doc);
    if (!r->sink.failed) {
      r->sink.failed = true;
      r->sink.message = L"The document is not well formed.";
    }
    return;
  }
  r->doc = doc;
}

// A collection of nodes answering Itf, by index.
template <class Itf>
class Nodes : public Counted<Itf> {
 public:
  // The collection holds references taken when it was made. It does not follow later changes to
  // the tree, and its nodes stay valid when they are removed from the tree.
  std::vector<ComPtr<IXMLDOMNode>> items;

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return this->template query<Itf>(riid, ppv); }
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(items.size());
    return S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return S_FALSE;
    return give(items[static_cast<size_t>(index)].get(), node);
  }
};

class NodeList final : public Nodes<IXMLDOMNodeList> {
 public:
  HRESULT nextNode(IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    // The cursor belongs to the list object, so holders of the same list share it; get_item does
    // not move it.
    if (cursor_ >= items.size()) return S_FALSE;
    return give(items[cursor_++].get(), node);
  }
  HRESULT reset() override {
    cursor_ = 0;
    return S_OK;
  }

 private:
  size_t cursor_ = 0;
};

class AttributeMap final : public Nodes<IXMLDOMNamedNodeMap> {
 public:
  std::vector<std::wstring> names;

  HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == in(name)) return give(items[i].get(), node);
    return S_FALSE;
  }
};

class NodeImpl;
ComPtr<IXMLDOMNode> wrap(DocImpl* doc, const TreePtr& tree, xmlNodePtr n);
ComPtr<NodeImpl> impl_of(IXMLDOMNode* node);

// The IXMLDOMNode methods, shared by nodes and the document. Self gives
// node(), tree() and doc().
template <class Base, class Self>
class NodeMethods : public Base {
 protected:
  Self& self() { return static_cast<Self&>(*this); }
  HRESULT give_node(xmlNodePtr n, IXMLDOMNode** out) {
    if (!out) return E_POINTER;
    *out = wrap(self().doc(), self().tree(), n).detach();
    return *out ? S_OK : S_FALSE;
  }
  bool has_children_kind() {
    // libxml2 also hangs children on attributes (their value text) and entity references (the
    // entity); these are kept out of the child methods.
    auto t = self().node()->type;
    return t == XML_ELEMENT_NODE || t == XML_DOCUMENT_NODE;
  }

 public:
  HRESULT get_nodeName(BSTR* name) override {
    xmlNodePtr n = self().node();
    switch (n->type) {
      case XML_TEXT_NODE: return out(name, L"#text");
      case XML_CDATA_SECTION_NODE: return out(name, L"#cdata-section");
      case XML_COMMENT_NODE: return out(name, L"#comment");
      case XML_DOCUMENT_NODE: return out(name, L"#document");
      case XML_DOCUMENT_FRAG_NODE: return out(name, L"#document-fragment");
      default: return out(name, qualified_name(n));
    }
  }
  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    // libxml2 numbers its node types 1 to 12 as the DOM does, so the value is passed on. A parsed
    // DTD is the exception: it has type 14 there and must become NODE_DOCUMENT_TYPE.
    auto t = self().node()->type;
    *type = t == XML_DTD_NODE ? NODE_DOCUMENT_TYPE
          : t >= XML_ELEMENT_NODE && t <= XML_NOTATION_NODE ? static_cast<DOMNodeType>(t)
          : NODE_INVALID;
    return S_OK;
  }
  HRESULT get_parentNode(IXMLDOMNode** parent) override {
    xmlNodePtr n = self().node();
    // libxml2 stores the owning element in an attribute's parent, but in the DOM an attribute has
    // no parent.
    return give_node(n->type == XML_ATTRIBUTE_NODE ? nullptr : n->parent, parent);
  }
  HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    if (!children) return E_POINTER;
    auto list = ComPtr<NodeList>::attach(new NodeList);
    if (has_children_kind())
      for (xmlNodePtr c = self().node()->children; c; c = c->next)
        if (auto w = wrap(self().doc(), self().tree(), c)) list->items.push_back(std::move(w));
    *children = list.detach();
    return S_OK;
  }
  HRESULT get_firstChild(IXMLDOMNode** child) override {
    return give_node(has_children_kind() ? self().node()->children : nullptr, child);
  }
  HRESULT get_lastChild(IXMLDOMNode** child) override {
    return give_node(has_children_kind() ? self().node()->last : nullptr, child);
  }
  HRESULT get_previousSibling(IXMLDOMNode** sibling) override {
    xmlNodePtr n = self().node();
    return give_node(n->type == XML_ATTRIBUTE_NODE || !n->parent ? nullptr : n->prev, sibling);
  }
  HRESULT get_nextSibling(IXMLDOMNode** sibling) override {
    xmlNodePtr n = self().node();
    return give_node(n->type == XML_ATTRIBUTE_NODE || !n->parent ? nullptr : n->next, sibling);
  }
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    if (!attributes) return E_POINTER;
    *attributes = nullptr;
    xmlNodePtr n = self().node();
    if (n->type != XML_ELEMENT_NODE) return S_FALSE;
    auto map = ComPtr<AttributeMap>::attach(new AttributeMap);
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      auto an = reinterpret_cast<xmlNodePtr>(a);
      map->items.push_back(wrap(self().doc(), self().tree(), an));
      map->names.push_back(qualified_name(an));
    }
    *attributes = map.detach();
    return S_OK;
  }
  HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) override {
    if (appended) *appended = nullptr;
    if (!child) return E_INVALIDARG;
    // The checks come before the first change, so a refused call leaves the tree as it was. c
    // keeps the child's object alive throughout.
    ComPtr<NodeImpl> c = impl_of(child);
    if (!c) return fail(XML_E_HIERARCHY, L"A document cannot be appended to a node.");
    xmlNodePtr parent = self().node();
    xmlNodePtr cn = node_of(c.get());
    // Loading gives the document a new Tree, so the document also refuses its own nodes obtained
    // before a load.
    if (tree_of(c.get()) != self().tree())
      return fail(XML_E_HIERARCHY, L"The node belongs to another document.");
    auto ct = cn->type;
    bool allowed = false;
    if (parent->type == XML_ELEMENT_NODE)
      allowed = ct == XML_ELEMENT_NODE || ct == XML_TEXT_NODE || ct == XML_CDATA_SECTION_NODE ||
                ct == XML_COMMENT_NODE || ct == XML_PI_NODE || ct == XML_ENTITY_REF_NODE;
    else if (parent->type == XML_DOCUMENT_NODE)
      allowed = ct == XML_ELEMENT_NODE || ct == XML_COMMENT_NODE || ct == XML_PI_NODE;
    if (!allowed) return fail(XML_E_HIERARCHY, L"This node cannot be a child of that node.");
    // Climbs from the new parent to the root. Meeting cn on the way means that linking would close
    // a loop: appending a to c in a/b/c passes c and b and finds a.
    for (xmlNodePtr p = parent; p; p = p->parent)
      if (p == cn) return fail(XML_E_HIERARCHY, L"A node cannot be appended to itself or to its descendant.");
    if (parent->type == XML_DOCUMENT_NODE && ct == XML_ELEMENT_NODE) {
      xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent));
      if (root && root != cn) return fail(XML_E_HIERARCHY, L"The document already has a document element.");
    }
    // No parent means that the node is the root of an orphan.
    if (cn->parent)
      xmlUnlinkNode(cn);
    else
      self().tree()->adopt(cn);
    link_last(parent, cn);
    if (appended) *appended = wrap(self().doc(), self().tree(), cn).detach();
    return S_OK;
  }
  HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) override {
    if (removed) *removed = nullptr;
    ComPtr<NodeImpl> c = child ? impl_of(child) : nullptr;
    if (!c) return fail(E_INVALIDARG, L"The node is not a child of this node.");
    xmlNodePtr cn = node_of(c.get());
    // An attribute's parent is its element too, so the parent test alone would let an attribute be
    // removed as a child.
    if (cn->type == XML_ATTRIBUTE_NODE || cn->parent != self().node())
      return fail(E_INVALIDARG, L"The node is not a child of this node.");
    xmlUnlinkNode(cn);
    self().tree()->orphans.push_back(cn);  // its object is alive
    if (removed) *removed = wrap(self().doc(), self().tree(), cn).detach();
    return S_OK;
  }
  HRESULT hasChildNodes(VARIANT_BOOL* has) override {
    if (!has) return E_POINTER;
    *has = has_children_kind() && self().node()->children ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_ownerDocument(IXMLDOMDocument2** document) override;
  HRESULT get_text(BSTR* text) override {
    xmlNodePtr n = self().node();
    if (n->type == XML_DTD_NODE) return out(text, L"");
    return out(text, content_of(n));
  }
  HRESULT put_text(BSTR text) override {
    std::wstring_view t = in(text);
    // Checked first, because the old content is gone once the branches below start.
    if (HRESULT hr = check_text(t); FAILED(hr)) return hr;
    xmlNodePtr n = self().node();
    std::string v = to_utf8(t);
    switch (n->type) {
      case XML_ELEMENT_NODE: {
        // Unlinking moves n->children on to the next child, which ends the loop. Children that
        // objects point into survive as orphans with their text.
        while (xmlNodePtr c = n->children) {
          xmlUnlinkNode(c);
          self().tree()->discard(c);
        }
        if (!v.empty()) {
          // The text goes in literally: xmlNodeSetContent on an element would read & as the start
          // of an entity reference, and xmlNewDocText does not. Empty text leaves the element
          // without children.
          xmlNodePtr tn = xmlNewDocText(n->doc, xc(v));
          if (!tn) return E_OUTOFMEMORY;
          link_last(n, tn);
        }
        return S_OK;
      }
      case XML_ATTRIBUTE_NODE: {
        auto a = reinterpret_cast<xmlAttrPtr>(n);
        if (a->parent) {
          // The existing attribute is found by namespace and local name and gets a new value in
          // place, so n and its object stay valid.
          if (!xmlSetNsProp(a->parent, a->ns, a->name, xc(v))) return E_OUTOFMEMORY;
        } else {
          // After removeAttribute an attribute has no element for xmlSetNsProp to work on, so its
          // value nodes are replaced by hand. The pointers are cleared before the allocation so
          // that a failure leaves no pointer to freed nodes.
          xmlFreeNodeList(a->children);
          a->children = a->last = nullptr;
          xmlNodePtr tn = xmlNewDocText(a->doc, xc(v));
          if (!tn) return E_OUTOFMEMORY;
          link_last(n, tn);
        }
        return S_OK;
      }
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
        xmlNodeSetContent(n, xc(v));
        return S_OK;
      default:
        return fail(E_INVALIDARG, L"The text of this node cannot be set.");
    }
  }
  HRESULT get_xml(BSTR* xml) override {
    if (!xml) return E_POINTER;
    std::string s;
    if (HRESULT hr = serialize(self().node(), XML_SAVE_NO_DECL, &s); FAILED(hr)) return hr;
    if (self().node()->type == XML_DOCUMENT_NODE)
      while (!s.empty() && s.back() == '\n') s.pop_back();
    if (self().node()->type == XML_ATTRIBUTE_NODE && !s.empty() && s.front() == ' ') s.erase(0, 1);
    return out(xml, from_utf8(s));
  }
  HRESULT selectNodes(BSTR xpath, IXMLDOMNodeList** nodes) override {
    if (!nodes) return E_POINTER;
    *nodes = nullptr;
    auto list = ComPtr<NodeList>::attach(new NodeList);
    if (HRESULT hr = select(in(xpath), false, &list->items); FAILED(hr)) return hr;
    *nodes = list.detach();
    return S_OK;
  }
  HRESULT selectSingleNode(BSTR xpath, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    std::vector<ComPtr<IXMLDOMNode>> found;
    // The whole expression is still evaluated; true just stops after one node has been wrapped.
    // detach then gives the vector's reference to the caller.
    if (HRESULT hr = select(in(xpath), true, &found); FAILED(hr)) return hr;
    if (found.empty()) return S_FALSE;
    *node = found.front().detach();
    return S_OK;
  }

 private:
  static xmlNodePtr node_of(NodeImpl* n);
  static const TreePtr& tree_of(NodeImpl* n);

  HRESULT select(std::wstring_view xpath, bool first_only, std::vector<ComPtr<IXMLDOMNode>>* found) {
    init_libxml();
    ErrorSink sink;
    ErrorScope scope(&sink);
    // The context is tied to the document, so a path starting with '/' begins there even when this
    // node lies in a detached subtree. Relative paths begin at ctx->node.
    xmlXPathContextPtr ctx = xmlXPathNewContext(self().tree()->doc);
    if (!ctx) return E_OUTOFMEMORY;
    ctx->node = self().node();
    ctx->error = sink_error;
    ctx->userData = &sink;
    std::string expr = to_utf8(xpath);
    xmlXPathObjectPtr res = xmlXPathEvalExpression(xc(expr), ctx);
    HRESULT hr = S_OK;
    if (!res || sink.failed) {
      hr = fail(XML_E_XPATH, L"Invalid XPath expression \"" + std::wstring(xpath) + L"\": " +
                                 (sink.failed ? sink.message : L"it cannot be evaluated"));
    } else if (res->type != XPATH_NODESET) {
      hr = fail(XML_E_XPATH, L"The XPath expression \"" + std::wstring(xpath) + L"\" does not select nodes.");
    } else if (xmlNodeSetPtr set = res->nodesetval) {
      // nodesetval may be null for an empty result; found then stays empty and hr is S_OK.
      for (int i = 0; i < set->nodeNr; ++i) {
        xmlNodePtr n = set->nodeTab[i];
        // The set may hold xmlNs records, as namespace::* selects; they are not xmlNode structures
        // and are skipped without counting as the first node.
        if (!n || n->type == XML_NAMESPACE_DECL) continue;
        found->push_back(wrap(self().doc(), self().tree(), n));
        if (first_only) break;
      }
    }
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return hr;
  }
};

// Holds both the document object and the Tree: after another load the document has a new Tree, and
// the old one lives on while node objects hold it. The document keeps no references to node
// objects, so no cycle arises.
class NodeImpl final : public Counted<NodeMethods<IXMLDOMElement, NodeImpl>> {
 public:
  NodeImpl(DocImpl* doc, TreePtr tree, xmlNodePtr node);
  ~NodeImpl() override {
    // Cleared first, or in_use would still see this object and a detached subtree would stay in
    // orphans until the Tree ends. released may free node_, so nothing may use it afterwards.
    node_->_private = nullptr;
    tree_->released(node_);
  }

  xmlNodePtr node() const { return node_; }
  const TreePtr& tree() const { return tree_; }
  DocImpl* doc() const;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The class implements IXMLDOMElement whatever node it stands for, but admits to it only for
    // elements, so element methods are not offered on text or attributes.
    if (riid == IID_IUnknown || riid == iid_of<IXMLDOMNode>() ||
        (riid == iid_of<IXMLDOMElement>() && node_->type == XML_ELEMENT_NODE)) {
      *ppv = static_cast<IXMLDOMElement*>(this);
    } else if (riid == IID_NodeImpl) {
      *ppv = this;
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  HRESULT get_tagName(BSTR* name) override { return out(name, qualified_name(node_)); }
  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    xmlAttrPtr a = find_attr(node_, in(name));
    if (!a) {
      // VT_NULL with S_FALSE marks a missing attribute; an empty one gives VT_BSTR with a string
      // of length zero and S_OK.
      value->vt = VT_NULL;
      return S_FALSE;
    }
    value->vt = VT_BSTR;
    return out(&value->bstrVal, content_of(reinterpret_cast<xmlNodePtr>(a)));
  }
  HRESULT setAttribute(BSTR name, BSTR value) override {
    if (HRESULT hr = check_name(in(name)); FAILED(hr)) return hr;
    if (HRESULT hr = check_text(in(value)); FAILED(hr)) return hr;
    std::string n = to_utf8(in(name)), v = to_utf8(in(value));
    // An existing attribute keeps its namespace: p:id is found by its full name and then set by ns
    // and the local name id. A new one goes through xmlSetProp, which looks up the prefix among
    // the namespaces in scope and keeps an unknown prefix as part of the name.
    if (xmlAttrPtr a = find_attr(node_, in(name)))
      return xmlSetNsProp(node_, a->ns, a->name, xc(v)) ? S_OK : E_OUTOFMEMORY;
    return xmlSetProp(node_, xc(n), xc(v)) ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT removeAttribute(BSTR name) override {
    xmlAttrPtr a = find_attr(node_, in(name));
    if (!a) return S_FALSE;
    auto an = reinterpret_cast<xmlNodePtr>(a);
    xmlUnlinkNode(an);
    tree_->discard(an);
    return S_OK;
  }

 private:
  ComPtr<IXMLDOMDocument2> doc_;
  TreePtr tree_;
  xmlNodePtr node_;
};

template <class Base, class Self>
xmlNodePtr NodeMethods<Base, Self>::node_of(NodeImpl* n) { return n->node(); }
template <class Base, class Self>
const TreePtr& NodeMethods<Base, Self>::tree_of(NodeImpl* n) { return n->tree(); }

ComPtr<NodeImpl> impl_of(IXMLDOMNode* node) {
  void* p = nullptr;
  // Documents do not answer this IID, so they come back as null. node itself must not be null.
  // attach takes over the reference that QueryInterface added.
  if (FAILED(node->QueryInterface(IID_NodeImpl, &p))) return nullptr;
  return ComPtr<NodeImpl>::attach(static_cast<NodeImpl*>(p));
}

class DocImpl final : public Counted<NodeMethods<IXMLDOMDocument2, DocImpl>> {
 public:
  DocImpl() { reset_tree(xmlNewDoc(BAD_CAST "1.0")); }
  ~DocImpl() override { tree_->owner = nullptr; }

  xmlNodePtr node() const { return reinterpret_cast<xmlNodePtr>(tree_->doc); }
  const TreePtr& tree() const { return tree_; }
  DocImpl* doc() { return this; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // One vtable answers all three: IXMLDOMDocument2 extends the other two.
    return query<IXMLDOMDocument2, IXMLDOMDocument, IXMLDOMNode>(riid, ppv);
  }

  HRESULT get_documentElement(IXMLDOMElement** root) override {
    if (!root) return E_POINTER;
    *root = nullptr;
    xmlNodePtr r = xmlDocGetRootElement(tree_->doc);
    if (!r) return S_FALSE;
    // The temporary from wrap lives to the end of the statement, by when QueryInterface has added
    // the caller's own reference.
    return wrap(this, tree_, r)->QueryInterface(iid_of<IXMLDOMElement>(), reinterpret_cast<void**>(root));
  }
  HRESULT putref_documentElement(IXMLDOMElement* root) override {
    ComPtr<NodeImpl> r = root ? impl_of(root) : nullptr;
    if (!r || r->node()->type != XML_ELEMENT_NODE || r->tree() != tree_)
      return fail(XML_E_HIERARCHY, L"The document element must be an element of this document.");
    xmlNodePtr nr = r->node();
    xmlNodePtr old = xmlDocGetRootElement(tree_->doc);
    // Otherwise the current root would be unlinked and then discarded as the old one.
    if (old == nr) return S_OK;
    // nr may lie inside the old root; unlinking it first keeps it out of what discard frees below.
    if (nr->parent)
      xmlUnlinkNode(nr);
    else
      tree_->adopt(nr);
    if (old) {
      xmlReplaceNode(old, nr);
      tree_->discard(old);
    } else {
      link_last(node(), nr);
    }
    return S_OK;
  }
  HRESULT createElement(BSTR name, IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    if (HRESULT hr = check_name(in(name)); FAILED(hr)) return hr;
    std::string n = to_utf8(in(name));
    xmlNodePtr e = xmlNewDocNode(tree_->doc, nullptr, xc(n), nullptr);
    if (!e) return E_OUTOFMEMORY;
    // Entered before wrap, because released looks for the root in orphans when the object goes
    // away; a node that was created and dropped unused is freed then.
    tree_->orphans.push_back(e);
    return wrap(this, tree_, e)->QueryInterface(iid_of<IXMLDOMElement>(), reinterpret_cast<void**>(element));
  }
  HRESULT createTextNode(BSTR text, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    if (HRESULT hr = check_text(in(text)); FAILED(hr)) return hr;
    std::string t = to_utf8(in(text));
    xmlNodePtr n = xmlNewDocText(tree_->doc, xc(t));
    if (!n) return E_OUTOFMEMORY;
    tree_->orphans.push_back(n);
    *node = wrap(this, tree_, n).detach();
    return S_OK;
  }
  HRESULT load(BSTR path, VARIANT_BOOL* ok) override {
    if (ok) *ok = VARIANT_FALSE;
    std::string p = to_utf8(in(path));
    std::ifstream f(p, std::ios::binary);
    std::string bytes;
    if (f) bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (!f.is_open() || f.bad()) {
      // A file that cannot be read leaves an empty document, as a failed parse does, and not the
      // earlier content. The parse error object and the thread's error information get the same
      // reason.
      reset_tree(xmlNewDoc(BAD_CAST "1.0"));
      std::wstring reason = L"The file \"" + std::wstring(in(path)) + L"\" cannot be read.";
      parse_error_ = make_parse_error(XML_E_IO, reason, 0, 0);
      return fail(XML_E_IO, reason);
    }
    return take(bytes.data(), bytes.size(), p.c_str(), false, ok);
  }
  HRESULT loadXML(BSTR text, VARIANT_BOOL* ok) override {
    std::string bytes = to_utf8(in(text));
    return take(bytes.data(), bytes.size(), nullptr, true, ok);
  }
  HRESULT loadUTF8(const char* bytes, ULONG size, VARIANT_BOOL* ok) override {
    if (!bytes && size) return E_POINTER;
    return take(bytes ? bytes : "", size, nullptr, true, ok);
  }
  HRESULT save(BSTR path) override { return saveFile(path, XMLSAVE_INDENT | XMLSAVE_DECLARATION); }
  HRESULT saveXML(LONG flags, BSTR* xml) override {
    if (!xml) return E_POINTER;
    std::string s;
    if (HRESULT hr = serialize(node(), save_options(flags), &s); FAILED(hr)) return hr;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return out(xml, from_utf8(s));
  }
  HRESULT saveFile(BSTR path, LONG flags) override {
    std::string s;
    // Serialised before the file is opened, because opening with trunc empties it: a failure here
    // leaves the old file alone.
    if (HRESULT hr = serialize(node(), save_options(flags), &s); FAILED(hr)) return hr;
    std::ofstream f(to_utf8(in(path)), std::ios::binary | std::ios::trunc);
    if (f) f.write(s.data(), static_cast<std::streamsize>(s.size()));
    // Closing writes out what is still buffered, so a full disk may show only now; the test of f
    // therefore comes after it.
    if (f) f.close();
    if (!f) return fail(XML_E_IO, L"The file \"" + std::wstring(in(path)) + L"\" cannot be written.");
    return S_OK;
  }
  HRESULT get_parseError(IXMLDOMParseError** error) override {
    if (!error) return E_POINTER;
    return give(parse_error_.get(), error);
  }
  HRESULT get_async(VARIANT_BOOL* async) override {
    if (!async) return E_POINTER;
    *async = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_async(VARIANT_BOOL async) override {
    return async ? fail(E_NOTIMPL, L"Documents load synchronously only.") : S_OK;
  }
  HRESULT get_validateOnParse(VARIANT_BOOL* validate) override {
    if (!validate) return E_POINTER;
    *validate = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_validateOnParse(VARIANT_BOOL validate) override {
    return validate ? fail(E_NOTIMPL, L"Documents are not validated.") : S_OK;
  }
  HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) override {
    if (!preserve) return E_POINTER;
    *preserve = preserve_ws_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) override {
    // Takes effect at the next load; whitespace already dropped from the present tree does not
    // come back. A non-zero value other than VARIANT_TRUE also counts as true.
    preserve_ws_ = preserve != VARIANT_FALSE;
    return S_OK;
  }

 private:
  void reset_tree(xmlDocPtr d) {
    // Old nodes may still hold the previous Tree. With its owner cleared, wrap no longer takes
    // that tree's document node for this object, which by then stands for the new one.
    if (tree_) tree_->owner = nullptr;
    tree_ = std::make_shared<Tree>(d);
    tree_->owner = this;
  }

  HRESULT take(const char* data, size_t size, const char* url, bool utf8, VARIANT_BOOL* ok) {
    if (ok) *ok = VARIANT_FALSE;
    ParseResult r;
    parse(data, size, url, utf8, preserve_ws_, &r);
    if (!r.doc) {
      reset_tree(xmlNewDoc(BAD_CAST "1.0"));
      parse_error_ = make_parse_error(XML_E_PARSE, r.sink.reason(), r.sink.line, r.sink.column);
      return fail(XML_E_PARSE, L"The XML is not valid: " + r.sink.reason());
    }
    reset_tree(r.doc);
    parse_error_ = make_parse_error(S_OK, L"", 0, 0);
    if (ok) *ok = VARIANT_TRUE;
    return S_OK;
  }

  TreePtr tree_;
  bool preserve_ws_ = false;
  ComPtr<IXMLDOMParseError> parse_error_ = make_parse_error(S_OK, L"", 0, 0);
};

NodeImpl::NodeImpl(DocImpl* doc, TreePtr tree, xmlNodePtr node)
    : doc_(static_cast<IXMLDOMDocument2*>(doc)), tree_(std::move(tree)), node_(node) {
  node_->_private = this;
}

DocImpl* NodeImpl::doc() const { return static_cast<DocImpl*>(doc_.get()); }

template <class Base, class Self>
HRESULT NodeMethods<Base, Self>::get_ownerDocument(IXMLDOMDocument2** document) {
  if (!document) return E_POINTER;
  // The document answers with itself, not with null.
  return give(static_cast<IXMLDOMDocument2*>(self().doc()), document);
}

ComPtr<IXMLDOMNode> wrap(DocImpl* doc, const TreePtr& tree, xmlNodePtr n) {
  // The type must be tested before _private is read: an xmlNs has its type at the same offset but
  // its next pointer where a node has _private.
  if (!n || n->type == XML_NAMESPACE_DECL) return nullptr;
  // After a reload the old tree has no owner, so its document node falls through and gets a
  // NodeImpl of its own.
  if (n->type == XML_DOCUMENT_NODE && tree->owner == doc) return static_cast<IXMLDOMDocument2*>(doc);
  if (n->_private) return static_cast<IXMLDOMElement*>(static_cast<NodeImpl*>(n->_private));
  return ComPtr<IXMLDOMNode>::attach(static_cast<IXMLDOMElement*>(new NodeImpl(doc, tree, n)));
}

}  // namespace
}  // namespace xml::detail

namespace xml {

HRESULT CreateDocument(IXMLDOMDocument2** document) {
  if (!document) return E_POINTER;
  // Must come before the DocImpl constructor, which already calls xmlNewDoc. The caller receives
  // the object's first reference.
  detail::init_libxml();
  *document = new detail::DocImpl;
  return S_OK;
}

}  // namespace xml
