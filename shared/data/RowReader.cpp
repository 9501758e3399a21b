/*
 * Words the trace log line for a row the row reader leaves out, and makes that logging the
 * callback every ForEachRow gets.
 */
#include "shared/data/RowReader.h"

#include "shared/core/TraceLog.h"
#include "shared/data/DatabaseObject.h"

namespace {

// As much of a value the trace log quotes.
constexpr size_t kQuoted = 80;

}  // namespace

// For id "17", text "soon": "FuelPurchases row 17 left out of the fuel register: its
// FuelPurchaseDate "soon" cannot be read (the row's FuelPurchaseID is 17)."
std::string LeftOutMessage(const jv::db::LeftOutRow& row, const std::string& what) {
    std::string message = row.table + " row ";
    if (!row.id.empty()) message += CutToWidth(row.id, kQuoted) + " ";
    message +=
        "left out of " + what + ": its " + row.column + " \"" + CutToWidth(row.text, kQuoted) + "\" cannot be read";
    if (!row.key.empty()) message += " (the row's " + row.key + (row.id.empty() ? " is empty)" : " is " + row.id + ")");
    return message + ".";
}

jv::db::LeaveOut LogLeftOutRow(std::string method, std::string what) {
    return [method = std::move(method), what = std::move(what)](const jv::db::LeftOutRow& row) {
        TraceLog(method, TRACE_WARNING, LeftOutMessage(row, what));
    };
}
