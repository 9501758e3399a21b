#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/Rows.h"

namespace jv::db {

// Where the rows of a query come from: the table, and the column that names each row (empty for
// rows that stand for no one row, such as a sum).
struct RowSource {
    std::string_view table;
    std::string_view key;
};

// A row left out because one of its values cannot be read: its table, the key column and its
// value in the row (empty when the row has none), the column whose value cannot be read and that
// value as stored.
struct LeftOutRow {
    std::string table;
    std::string key;
    std::string id;
    std::string column;
    std::string text;
};
using LeaveOut = std::function<void(const LeftOutRow&)>;

namespace detail {

// Reads a row; false when the reader asks to stop.
template <class Read, class Row>
bool ReadOn(Read& read, const Row& row) {
    if constexpr (std::is_same_v<std::invoke_result_t<Read&, const Row&>, bool>) {
        return read(row);
    } else {
        read(row);
        return true;
    }
}

}  // namespace detail

// What names a row left out of `source` for `error`.
LeftOutRow DescribeLeftOut(const Recordset& row, const RowSource& source, const UnreadableValue& error);

// Reads the rows one at a time: `read(row)` for each. A row that another program wrote with a value
// that cannot be read as `read` asks (UnreadableValue) is left out, handed to `leaveOut`, and the
// rows after it are read on. `read` must read every value it needs before it keeps anything of the
// row, so that a row left out leaves nothing behind; a `read` that gives a bool stops the reading by
// giving false. A failed statement throws DbError as ever. Gives how many rows were left out.
template <class Read>
size_t ForEachReadableRow(Recordset& rows, const RowSource& source, Read&& read, const LeaveOut& leaveOut) {
    size_t leftOut = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        try {
            if (!detail::ReadOn(read, static_cast<const Recordset&>(rows))) break;
        } catch (const UnreadableValue& error) {
            ++leftOut;
            leaveOut(DescribeLeftOut(rows, source, error));
        }
    }
    return leftOut;
}

// The same for rows read as the engine steps to them: `read(rows)` for each row.
template <class Read>
size_t ForEachReadableRow(Rows& rows, const RowSource& source, Read&& read, const LeaveOut& leaveOut) {
    size_t leftOut = 0;
    while (rows.Next()) {
        try {
            if (!detail::ReadOn(read, static_cast<const Rows&>(rows))) break;
        } catch (const UnreadableValue& error) {
            ++leftOut;
            leaveOut(DescribeLeftOut(rows.Row(), source, error));
        }
    }
    return leftOut;
}

}  // namespace jv::db
