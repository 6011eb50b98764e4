// The tags of a custom field's SQL texts ("{...}") and the values they
// stand for. Each field owns one CDynamicCalcParameterSet: Parse turns the
// new tags of a text into parameters (once per tag as written), ApplyAll
// replaces each tag of a fresh copy of a text by its value before it runs.
//
// Kinds, the first matching rule of the name (the tag without braces,
// trimmed) wins:
//   - no "."                      a column of the record ({kh_Id});
//   - holds "OBIEKT_GLOWNY"       a column of the main record
//                                 ({OBIEKT_GLOWNY.pr_Id});
//   - no "[" or no "]"            the business object's own custom fields,
//                                 expanded by the object (IPtxPolaWlasne)
//                                 over the whole text ({Zakladka.Pole});
//   - otherwise                   a column of one row of a sub-row grid
//                                 ({Pozycje[2].tw_Cena}: the second row;
//                                 [ZAZNACZONA_POZYCJA]: the grid's selected
//                                 row; [] row -1).
// A value comes from the record context's position 21, which gives it as an
// SQL literal of its type (SqlLiteral): a value never enters the SQL as raw
// text. A tag whose record is missing stays in the text; a tag the text does
// not hold asks nothing; a failing call of the record context or the
// business object is raised out of ApplyAll.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/itf/customtabs.h"

class IFactoryObjectField;
class IFactoryObjectFieldSubtypeGrid;

class IDynamicCalcParameter {
 public:
  virtual ~IDynamicCalcParameter() = default;
  // Replaces the tag in sql for the record context. Raises.
  virtual void Apply(IFactoryObjectData* context, std::wstring& sql) const = 0;
};

class CDynamicCalcParameterBase : public IDynamicCalcParameter {
 public:
  CDynamicCalcParameterBase(std::wstring tag, std::wstring expression)
      : tag_(std::move(tag)), expression_(std::move(expression)) {}
  const std::wstring& GetTag() const { return tag_; }
  const std::wstring& GetExpression() const { return expression_; }

 protected:
  // Every occurrence of the tag becomes the context's value of the column
  // (nothing for an empty value). Raises the context's failure.
  void ReplaceTag(IFactoryObjectData* context, const std::wstring& column, std::wstring& sql) const;

 private:
  std::wstring tag_, expression_;
};

class CDynamicCalcParameterObjField final : public CDynamicCalcParameterBase {
 public:
  using CDynamicCalcParameterBase::CDynamicCalcParameterBase;
  void Apply(IFactoryObjectData* context, std::wstring& sql) const override;
};

class CDynamicCalcParameterParentField final : public CDynamicCalcParameterBase {
 public:
  // The column: the expression without "OBIEKT_GLOWNY" and without ".".
  CDynamicCalcParameterParentField(std::wstring tag, std::wstring expression);
  const std::wstring& GetColumn() const { return column_; }
  void Apply(IFactoryObjectData* context, std::wstring& sql) const override;

 private:
  std::wstring column_;
};

class CDynamicCalcParameterSubtypeField final : public CDynamicCalcParameterBase {
 public:
  // Set up from the expression; owner is the field whose definition holds
  // the grid a [ZAZNACZONA_POZYCJA] tag follows (may be null).
  CDynamicCalcParameterSubtypeField(std::wstring tag, std::wstring expression, const IFactoryObjectField* owner);
  const std::wstring& GetGridFieldName() const { return grid_name_; }
  const std::wstring& GetColumnName() const { return column_; }
  LONG GetFixedRow() const { return fixed_row_; }
  IFactoryObjectFieldSubtypeGrid* GetGridField() const { return grid_; }
  bool FollowsSelectedRow() const { return follows_selection_; }
  // The 0-based row the tag reads now.
  LONG CurrentRow() const;
  void Apply(IFactoryObjectData* context, std::wstring& sql) const override;

 private:
  IFactoryObjectFieldSubtypeGrid* grid_ = nullptr;  // not owned
  bool follows_selection_ = false;
  LONG fixed_row_ = -1;
  std::wstring grid_name_, column_;
};

class CDynamicCalcParameterMainObjField final : public CDynamicCalcParameterBase {
 public:
  using CDynamicCalcParameterBase::CDynamicCalcParameterBase;
  void Apply(IFactoryObjectData* context, std::wstring& sql) const override;
};

class CDynamicCalcParameterSet {
 public:
  explicit CDynamicCalcParameterSet(const IFactoryObjectField* owner = nullptr) : owner_(owner) {}
  CDynamicCalcParameterSet(const CDynamicCalcParameterSet&) = delete;
  CDynamicCalcParameterSet& operator=(const CDynamicCalcParameterSet&) = delete;

  // Adds a parameter for each tag of the text not seen before; a tag
  // without its "}" ends the scan, an empty name makes nothing.
  void Parse(const std::wstring& text);
  // Apply of every parameter in order on the same text. Raises.
  void ApplyAll(IFactoryObjectData* context, std::wstring& sql) const;

  const std::vector<std::shared_ptr<IDynamicCalcParameter>>& GetParameters() const { return parameters_; }
  const std::vector<std::wstring>& GetSeenTags() const { return seen_; }
  bool HasMainObjectTag() const { return main_object_; }

 private:
  const IFactoryObjectField* owner_;
  std::vector<std::shared_ptr<IDynamicCalcParameter>> parameters_;
  std::vector<std::wstring> seen_;
  bool main_object_ = false;
};

// A value as an SQL literal: "NULL"; text between apostrophes, each
// apostrophe doubled; numbers with "." and no grouping; a date (VT_DATE,
// and VT_R8 when asDate) as CAST('YYYYMMDD' AS DATETIME).
std::wstring SqlLiteral(const VARIANT& value, bool asDate);
