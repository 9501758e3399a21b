#include "platform/db/RowReader.h"

namespace jv::db {

LeftOutRow DescribeLeftOut(const Recordset& row, const RowSource& source, const UnreadableValue& error) {
    LeftOutRow left{std::string(source.table), std::string(source.key), {}, error.column(), error.text()};
    // The key names the row as stored (a number or text, never converted): it reads as it is.
    if (!source.key.empty() && row.HasField(source.key) && !row.IsEOF()) {
        try {
            left.id = row.GetText(source.key).value_or("");
        } catch (const DbError&) {
            // A row whose key cannot be read either is named by its column and value alone.
        }
    }
    return left;
}

}  // namespace jv::db
