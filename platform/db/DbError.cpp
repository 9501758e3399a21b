/*
 * Builds database errors and sorts them by the engine's result code kept in code(), so callers can
 * tell a lock held too long, a read-only file and a full disk apart.
 */
#include "platform/db/DbError.h"

#include <sqlite3.h>

#include <utility>

namespace jv::db {

DbError::DbError(std::string source, std::string description, std::string message, std::string statement, long code)
    : PlatformError(std::move(source), std::move(description), code),
      message_(std::move(message)),
      statement_(std::move(statement)) {}

UnreadableValue::UnreadableValue(std::string source, std::string description, std::string statement, std::string column,
                                 std::string text)
    : DbError(std::move(source), std::move(description), "", std::move(statement)),
      column_(std::move(column)),
      text_(std::move(text)) {}

// Extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517, masks to
// 5 and still counts as locked.
bool DbError::IsLocked() const {
    return (code() & 0xff) == SQLITE_BUSY;
}

bool DbError::IsReadOnly() const {
    return (code() & 0xff) == SQLITE_READONLY;
}

bool DbError::IsDiskFull() const {
    return (code() & 0xff) == SQLITE_FULL;
}

}  // namespace jv::db
