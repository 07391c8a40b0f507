#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dao/status.h"

namespace wl::dao {

class Connection;
class Recordset;

// Record set types, with DAO's numbers.
enum RecordsetType : int {
  kOpenTable = 1,
  kOpenDynaset = 2,
  kOpenSnapshot = 4,
  kOpenForwardOnly = 8,
};

// A temporary query definition made by Database::CreateQueryDef.
class QueryDef {
 public:
  QueryDef(std::shared_ptr<Connection> connection, std::string sql);

  const std::string& Sql() const { return sql_; }

  // Opens a dynaset for adding rows. The query must select the columns of one table, as
  // "select * from T" (an "order by" is allowed); Fields().Item(i) is then the table's column
  // at ordinal i. Only kOpenDynaset is supported (else kInvalidArgument). The query is
  // checked but not run, so opening costs the same on a full table as on an empty one.
  // Failures: kTableNotFound, kTooFewParameters (an unknown column), kSyntaxError,
  // kReadOnly (the result is not one table's columns, or the database is read-only).
  Result<std::shared_ptr<Recordset>> OpenRecordset(int type = kOpenDynaset);

 private:
  std::shared_ptr<Connection> connection_;
  std::string sql_;
};

}  // namespace wl::dao
