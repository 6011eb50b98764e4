// The tags of a custom field's SQL texts ("{...}") and the values they
// stand for: a field of the same record ("{Name}"), a field of the parent
// record ("{OBIEKT_GLOWNY.Name}"), a column of the main business object
// ("{table.column}") and a cell of a sub-type grid ("{Grid[row].Name}").
// A value enters the SQL as a literal made from its VARIANT type.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/itf/customtabs.h"

// Fills one tag of a text.
class IDynamicCalcParameter {
 public:
  virtual ~IDynamicCalcParameter() = default;
  // Replaces the tag in sql by its value; a tag whose source is missing
  // stays. A failing call of the data or main object is raised.
  virtual void Fill(IFactoryObjectData* dataObject, std::wstring& sql) const = 0;
};

// The tags one field's texts hold, each collected once.
class CDynamicCalcTagSet {
 public:
  void AddTagsFrom(const std::wstring& text);
  // Every tag in the order of collection.
  void FillParameters(IFactoryObjectData* dataObject, std::wstring& sql) const;
  bool RefersToMainObject() const { return main_object_; }
  const std::vector<std::wstring>& GetTags() const { return tags_; }
  // The kind of each parameter, for tests: "field", "parent", "main", "cell".
  std::vector<std::string> GetKinds() const;

 private:
  std::vector<std::wstring> tags_;
  std::vector<std::shared_ptr<IDynamicCalcParameter>> parameters_;
  bool main_object_ = false;
};

// A value as an SQL literal: "NULL"; text between apostrophes, each
// apostrophe doubled; numbers with "." and no grouping; a date (VT_DATE,
// and VT_R8 when asDate) as CAST('YYYYMMDD' AS DATETIME).
std::wstring SqlLiteral(const VARIANT& value, bool asDate);
