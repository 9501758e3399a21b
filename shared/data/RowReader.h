#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "platform/db/RowReader.h"

// How the program reads the rows of a query: one at a time, through jv::db::ForEachReadableRow. A
// row another program wrote with a value that cannot be read (a date that is the text "soon") is
// left out of `what` ("the fuel register") and named in the trace log under `method`, with its
// table, key, column and value; the rows after it are read on. A failed statement still throws
// DbError for the caller to report.
//
//     ForEachRow(rs, {"FuelPurchases", "FuelPurchaseID"}, kMethod, "the fuel register",
//                [&](const jv::db::Recordset& row) { purchases.push_back(ReadEntry(row)); });
//
// `read` reads every value it needs before it keeps anything of the row.
jv::db::LeaveOut LogLeftOutRow(std::string method, std::string what);

// The line the trace log gets for a row left out of `what`.
std::string LeftOutMessage(const jv::db::LeftOutRow& row, const std::string& what);

template <class Source, class Read>
size_t ForEachRow(Source& rows, const jv::db::RowSource& source, std::string method, std::string what, Read&& read) {
    return jv::db::ForEachReadableRow(rows, source, std::forward<Read>(read),
                                      LogLeftOutRow(std::move(method), std::move(what)));
}
