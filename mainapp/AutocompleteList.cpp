/*
 * Keeps a sorted set of vendor names and completes a typed prefix against it. Initialize fills the
 * set from the vendors saved with services, fuel purchases and expenses, and Add puts in each new
 * one. Lookup takes the first name at or after the prefix in the set's order, and accepts it only
 * when that name starts with the prefix, ignoring case.
 */
#include "mainapp/AutocompleteList.h"

#include "shared/core/ErrorReporting.h"
#include "shared/core/TraceLog.h"
#include "shared/data/RowReader.h"

CAutocompleteList::CAutocompleteList(jv::db::Connection connection) : CDatabaseObject(std::move(connection)) {}

void CAutocompleteList::Initialize() {
    // UNION drops names that appear in more than one table, and the set drops any duplicates left.
    const std::string sql = std::string("SELECT distinct Vendor") + " FROM services" + " UNION" +
                            " SELECT distinct  vendor" + " FROM fuelpurchases" + " UNION" + " SELECT distinct  vendor" +
                            " FROM expenses";
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        // When the recordset does not open, the list stays empty and nothing is reported.
        if (!rs.IsOpen()) return;
        ForEachRow(rs, {"Services, FuelPurchases, Expenses", ""}, "CAutocompleteList::Initialize", "the vendors",
                   [&](const jv::db::Recordset& row) {
                       // Rows saved without a vendor complete nothing.
                       const std::string vendor = row.GetText("Vendor").value_or("");
                       if (!vendor.empty()) m_items.insert(CAutocompleteItem(vendor));
                   });
    } catch (const jv::db::DbError& error) {
        // A failing query is reported, and any names inserted before the failure stay in the list.
        ReportQueryError("CAutocompleteList::Initialize", 45, sql, error);
    }
}

void CAutocompleteList::Add(const std::string& vendor) {
    // An empty name is skipped here, as it is in Initialize.
    if (vendor.empty()) return;
    m_items.insert(CAutocompleteItem(vendor));
}

bool CAutocompleteList::Lookup(const std::string& prefix, std::string& remainder, std::string& whole) const {
    if (prefix.empty()) return false;
    // For example, with the set {"Shell", "Texaco"} and prefix "sh", lower_bound gives "Shell".
    // Its first two letters match "sh" ignoring case, so remainder is "ell" and whole is "Shell".
    const auto found = m_items.lower_bound(CAutocompleteItem(prefix));
    // A name shorter than the prefix cannot start with it, and substr would only shorten it.
    if (found == m_items.end() || found->size() < prefix.size()) return false;
    if (CAutocompleteItem::CompareNoCase(found->substr(0, prefix.size()), prefix) != 0) return false;
    remainder = found->substr(prefix.size());
    whole = *found;
    return true;
}
