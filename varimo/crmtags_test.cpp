/*
 * Checks the numbering, the tag texts and the tree's contents through the public calls. A
 * recursive walk from the first tag gives the actual sequence of entries, which is compared with
 * the plain count from 0 to 333; fixed ranges then pin where each group starts and ends. The tree
 * tests fill a control for an object kind and compare its groups, nodes and item count with the
 * catalogue.
 */
#include "varimo/crmtags.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// "[Letters::Letters]", the form the template editor checks.
bool has_tag_form(const std::string& s) {
  const size_t colons = s.find("::");
  auto letters = [&](size_t from, size_t to) {
    // An empty half fails, so [::Cd] does not have the form. A second pair of colons fails too,
    // since a colon is no letter.
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
      if (!std::isalpha(static_cast<unsigned char>(s[i]))) return false;
    return true;
  };
  return s.size() > 5 && s.front() == '[' && s.back() == ']' && colons != std::string::npos &&
         letters(1, colons) && letters(colons + 2, s.size() - 1);
}

// Every entry met by the walk, groups included, in catalogue order.
std::vector<CrmTag> walk() {
  std::vector<CrmTag> out;
  // The lambda calls itself through the std::function it captures by reference. Children come
  // before the next sibling, just as the catalogue numbers a header before its members.
  std::function<void(CrmTag)> chain = [&](CrmTag t) {
    for (; t != CCrmTags::kRoot; t = CCrmTags::GetNext(t)) {
      out.push_back(t);
      if (CCrmTags::HasChildren(t)) chain(CCrmTags::GetFirstChild(t));
    }
  };
  chain(CCrmTags::GetFirstTag());
  return out;
}

TEST(CrmTags, TheWalkMeetsEveryNumberOnceInOrder) {
  const std::vector<CrmTag> all = walk();
  ASSERT_EQ(all.size(), 334u);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], static_cast<CrmTag>(i));
}

TEST(CrmTags, GroupsAndTheirTags) {
  struct Range {
    CrmTag group, first, last;
  };
  // Each range starts right after its group's number and ends right before the next group, so
  // together they cover 0 to 333 without a gap.
  for (const Range& r : {Range{0, 1, 55}, Range{56, 57, 67}, Range{68, 69, 84}, Range{85, 86, 111},
                         Range{112, 113, 127}, Range{128, 129, 130}, Range{131, 132, 183}, Range{184, 185, 195},
                         Range{196, 197, 211}, Range{212, 213, 228}, Range{229, 230, 333}}) {
    EXPECT_EQ(CCrmTags::GetParent(r.group), CCrmTags::kRoot) << r.group;
    EXPECT_FALSE(CCrmTags::IsTag(r.group));
    EXPECT_EQ(CCrmTags::Tag2FullString(r.group), "");
    for (CrmTag t = r.first; t <= r.last; ++t) EXPECT_EQ(CCrmTags::GetGroup(t), r.group) << t;
  }
  // The forwarded blocks are subgroups; their numbers are no tags.
  for (CrmTag sub : {144, 167, 254, 277, 294, 317}) {
    EXPECT_TRUE(CCrmTags::HasChildren(sub)) << sub;
    EXPECT_FALSE(CCrmTags::IsTag(sub)) << sub;
  }
  EXPECT_EQ(CCrmTags::GetParent(145), 144);
  // GetNext steps to the subgroup beside the last own field, and from the last entry of a list it
  // does not climb back to the parent's level.
  EXPECT_EQ(CCrmTags::GetNext(143), 144);
  EXPECT_EQ(CCrmTags::GetNext(183), CCrmTags::kRoot);
  EXPECT_EQ(CCrmTags::GetNext(229), CCrmTags::kRoot);
  EXPECT_EQ(CCrmTags::GetFirstChild(129), CCrmTags::kRoot);
  for (CrmTag odd : {CCrmTags::kRoot, 335, -1}) {
    EXPECT_EQ(CCrmTags::GetGroup(odd), CCrmTags::kRoot);
    EXPECT_EQ(CCrmTags::GetNext(odd), CCrmTags::kRoot);
    EXPECT_EQ(CCrmTags::Tag2FullString(odd), "");
  }
}

TEST(CrmTags, FullTextsHaveTheTagFormAndAreUnique) {
  std::set<std::string> seen;
  int tags = 0;
  for (CrmTag t = 0; t < CCrmTags::kRoot; ++t) {
    if (!CCrmTags::IsTag(t)) continue;
    ++tags;
    const std::string full = CCrmTags::Tag2FullString(t);
    EXPECT_TRUE(has_tag_form(full)) << full;
    EXPECT_TRUE(seen.insert(full).second) << full;
    EXPECT_EQ(CCrmTags::FindTag(full), t);
    EXPECT_FALSE(CCrmTags::GetDisplayName(t).empty()) << t;
  }
  // Of the 334 numbers, 11 are top-level groups and 6 are subgroup headers, which leaves 317 tags.
  EXPECT_EQ(tags, 334 - 11 - 6);
  EXPECT_EQ(CCrmTags::Tag2FullString(1), "[Adresat::Nazwa]");
  EXPECT_EQ(CCrmTags::Tag2FullString(129), "[Teraz::Data]");
  EXPECT_EQ(CCrmTags::Tag2FullString(295), "[Dokument::OdbiorcaNazwa]");
  EXPECT_EQ(CCrmTags::FindTag("[Ab::Cd]"), CCrmTags::kRoot);
}

TEST(CrmTagsTree, EachKindOffersItsGroups) {
  struct Kind {
    LONG kind;
    std::vector<std::string> names;
  };
  // The names follow the group numbers: Adresat, 0, comes first, and the other own groups come
  // after Teraz, 128. Kind 9 takes the default branch and has no own group.
  for (const Kind& k : {Kind{0, {"Adresat", "Uzytkownik", "Firma", "Teraz"}},
                        Kind{1, {"Adresat", "Uzytkownik", "Firma", "Teraz"}},
                        Kind{2, {"Uzytkownik", "Firma", "Teraz", "Pracownik"}},
                        Kind{3, {"Uzytkownik", "Firma", "Teraz", "Instytucja"}},
                        Kind{4, {"Uzytkownik", "Firma", "Teraz", "Wspolnik"}},
                        Kind{5, {"Adresat", "Uzytkownik", "Firma", "Teraz", "Naleznosc"}},
                        Kind{6, {"Adresat", "Uzytkownik", "Firma", "Teraz", "Dokument"}},
                        Kind{9, {"Uzytkownik", "Firma", "Teraz"}}}) {
    CCrmTagsTreeCtrl tree;
    tree.FillTree(1, k.kind);
    EXPECT_EQ(tree.GetAllowedParentNames(), k.names) << k.kind;
  }
}

TEST(CrmTagsTree, NodesAreTheTreesItems) {
  CCrmTagsTreeCtrl tree;
  tree.FillTree(1, 5);
  tree.FillTree(1, 5);  // filled anew, not twice
  HTREEITEM due = tree.FindItem(L"Należność");
  ASSERT_NE(due, nullptr);
  const CCrmTagNode* group = tree.GetNode(due);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetTag(), 131);
  EXPECT_FALSE(group->IsTag());
  HTREEITEM first = tree.GetChildItem(due);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(tree.GetNode(first)->IsTag());
  EXPECT_EQ(CCrmTags::Tag2FullString(tree.GetNode(first)->GetTag()), "[Naleznosc::Data]");
  // Kind 5 offers 56 + 12 + 17 + 3 + 53 = 141 entries, groups included. Items left over from the
  // first fill would push the tree's count above that.
  UINT expected = 0;
  for (CrmTag g : CCrmTagsTreeCtrl::AllowedGroups(5)) {
    std::function<void(CrmTag)> count = [&](CrmTag t) {
      ++expected;
      for (CrmTag c = CCrmTags::GetFirstChild(t); c != CCrmTags::kRoot; c = CCrmTags::GetNext(c)) count(c);
    };
    count(g);
  }
  EXPECT_EQ(tree.GetCount(), expected);
  EXPECT_EQ(tree.GetNode(nullptr), nullptr);
}

}  // namespace
