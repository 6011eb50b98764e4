// The catalogue of tags (autotexts) that SMS templates may hold, and its tree.
//
// Every entry has a number (CrmTag, 0 to 334), a parent, a name and a display
// name. 334 is the root: the parent of the top-level groups and the answer of
// every walk step that has nowhere to go (no first child, no next entry, an
// unknown number). A group holds tags and may hold subgroups (the forwarded
// party blocks of dues and documents); a tag has no children. A tag's full
// text is "[Group::Field]" with the name of its top-level group and its own
// name, letters only; groups have an empty full text.
//
// The top-level groups, in catalogue order: 0 the addressed party, 56 the
// current user, 68 the company, 85 the transaction, 112 the CRM task, 128 the
// date and time, 131 the due, 184 the institution, 196 the partner, 212 the
// employee, 229 the document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/types.h"
#include "platform/ui/controls.h"

using CrmTag = LONG;

class PAVENTO_API CCrmTags {
 public:
  static constexpr CrmTag kRoot = 334;

  static CrmTag GetFirstTag();
  static bool HasChildren(CrmTag tag);
  static CrmTag GetFirstChild(CrmTag tag);
  static CrmTag GetNext(CrmTag tag);
  static CrmTag GetParent(CrmTag tag);
  // The top-level group of an entry (a group is its own); kRoot for the root
  // and unknown numbers.
  static CrmTag GetGroup(CrmTag tag);
  static bool IsTag(CrmTag tag);
  // "[Group::Field]" (narrow, ASCII); empty for groups, the root and unknown numbers.
  static std::string Tag2FullString(CrmTag tag);
  // The entry's own name ("Nazwa"), and the name shown in the tree.
  static std::string GetName(CrmTag tag);
  static std::wstring GetDisplayName(CrmTag tag);
  // The tag whose full text this is; kRoot when none.
  static CrmTag FindTag(std::string_view fullText);
};

// A node of the tag tree: the item data of its tree item.
class PAVENTO_API CCrmTagNode {
 public:
  explicit CCrmTagNode(CrmTag tag) : tag_(tag) {}
  CrmTag GetTag() const { return tag_; }
  bool IsTag() const { return CCrmTags::IsTag(tag_); }

 private:
  CrmTag tag_;
};

// The tag tree of a template's or message's object kind (0 any, 1 client, 2
// employee, 3 institution, 4 partner, 5 due, 6 document): the groups that kind
// offers with their tags. Every kind offers the current user, the company and
// the date; a kind outside 0 to 6 only those.
class PAVENTO_API CCrmTagsTreeCtrl : public ui::CTreeCtrl {
 public:
  // The groups the object kind offers, in catalogue order.
  static std::vector<CrmTag> AllowedGroups(LONG objectKind);

  // Fills the tree with the groups of the kind, each with its tags and
  // subgroups, in catalogue order; items carry CCrmTagNode pointers the tree
  // owns. kind 1 is the SMS tree, the only one there is (others fill alike).
  void FillTree(LONG kind, LONG objectKind);
  // The names of the groups the last FillTree offered.
  std::vector<std::string> GetAllowedParentNames() const;
  // The node of an item; null for none.
  const CCrmTagNode* GetNode(HTREEITEM item) const;

 private:
  void Add(CrmTag entry, HTREEITEM parent);
  std::vector<std::unique_ptr<CCrmTagNode>> nodes_;
  std::vector<CrmTag> groups_;
};
