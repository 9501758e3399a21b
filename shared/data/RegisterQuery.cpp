#include "shared/data/RegisterQuery.h"

#include <algorithm>
#include <optional>
#include <set>

#include "shared/core/TraceLog.h"
#include "shared/data/RowReader.h"
#include "shared/data/SqlValue.h"
#include "shared/data/UserPreferences.h"

CRegisterQuery::CRegisterQuery(jv::db::Connection connection, const RegisterListing& listing,
                               const std::string& pattern, const CUserPreferences& prefs)
    : CDatabaseObject(std::move(connection)),
      m_listing(listing),
      m_pattern(pattern),
      m_valid(sqlvalue::IsVehicleIdPattern(pattern)),
      m_showSold(prefs.ShowSoldCars) {
    if (!m_valid) TraceLog(m_listing.method, TRACE_ERROR, "Invalid vehicle id - " + pattern);
}

std::string CRegisterQuery::Rows(bool byKey) const {
    const std::string alias = m_listing.alias;
    // One car's rows are found by equality, which the index by car and date answers in order; the
    // comparison ignores case as the pattern's does.
    const char* match = m_pattern == "%" ? " like '" : " = '";
    std::string sql = std::string(m_listing.table) + " " + alias + (byKey ? " NOT INDEXED" : "") +
                      ", Vehicles v WHERE " + alias + ".VehicleID" + match + m_pattern + "' AND " + alias +
                      ".VehicleID = v.VehicleID";
    if (!m_showSold) sql += " AND v.Sold = 0";
    if (m_listing.condition != nullptr) sql += std::string(" AND ") + m_listing.condition;
    return sql;
}

std::vector<std::string> CRegisterQuery::OrderColumns() const {
    std::vector<std::string> columns;
    std::string_view order = m_listing.order;
    while (!order.empty()) {
        const size_t comma = order.find(',');
        std::string_view column = order.substr(0, comma);
        while (!column.empty() && column.front() == ' ') column.remove_prefix(1);
        columns.emplace_back(column);
        order = comma == std::string_view::npos ? std::string_view() : order.substr(comma + 1);
    }
    return columns;
}

std::string CRegisterQuery::Order(bool descending) const {
    const char* direction = descending ? " DESC" : "";
    std::string order;
    for (const std::string& column : OrderColumns()) order += column + direction + ", ";
    return order + m_listing.alias + "." + m_listing.key + direction;
}

bool CRegisterQuery::Run(const std::string& sql, const std::function<void(const jv::db::Recordset&)>& read) {
    if (!m_valid) return false;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return false;
        ForEachRow(rs, {m_listing.table, m_listing.key}, m_listing.method, "the register", read);
        rs.Close();
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(m_listing.method, m_listing.line, sql, e, m_listing.wording);
        return false;
    }
}

size_t CRegisterQuery::Count() {
    size_t count = 0;
    Run("SELECT COUNT(*) AS Entries FROM " + Rows(),
        [&](const jv::db::Recordset& rs) { count = static_cast<size_t>(rs.GetInt("Entries").value_or(0)); });
    return count;
}

bool CRegisterQuery::IsStored(int id) {
    bool stored = false;
    Run(std::string("SELECT ") + m_listing.key + " FROM " + m_listing.table + " WHERE " + m_listing.key + " = " +
            std::to_string(id),
        [&](const jv::db::Recordset&) { stored = true; });
    return stored;
}

std::string CRegisterQuery::SelectAll(const std::string& columns) const {
    return "SELECT " + columns + " FROM " + Rows() + " ORDER BY " + Order(false) + ";";
}

bool CRegisterQuery::ReadAll(const Read& read) {
    return Run(SelectAll(m_listing.columns), read);
}

void CRegisterQuery::ReadPart(const RegisterPart& part, const ReadAt& read) {
    if (part.ids.empty() && !part.newest) return;
    const std::string key = std::string(m_listing.alias) + "." + m_listing.key;
    std::set<int> wanted(part.ids.begin(), part.ids.end());
    // Found by the ids, from the newest back, not by going through the car's entries.
    const std::string byKey = Rows(true);
    if (part.newest) {
        Run("SELECT " + key + " AS Newest FROM " + byKey + " ORDER BY " + key + " DESC LIMIT 1",
            [&](const jv::db::Recordset& rs) { wanted.insert(static_cast<int>(rs.GetInt("Newest").value_or(0))); });
    }
    if (wanted.empty()) return;
    // The first of them that the register holds, in its order.
    std::string ids;
    for (int id : wanted) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    int first = 0;
    bool undated = false;
    const std::string firstColumn = OrderColumns().front();
    Run(std::string("SELECT ") + key + " AS EntryKey, " + firstColumn + " IS NULL AS Undated FROM " + byKey + " AND " +
            key + " IN (" + ids + ") ORDER BY " + Order(false) + " LIMIT 1",
        [&](const jv::db::Recordset& rs) {
            first = static_cast<int>(rs.GetInt("EntryKey").value_or(0));
            undated = rs.GetInt("Undated").value_or(0) != 0;
        });
    if (first == 0) return;
    // The entries from the latest back to the first of them, each standing one before the one read
    // before it: what is read is what lies between the part and the end of the register (a page's
    // entries near the end of a long one cost what they are), with the count of all of them in the
    // same statement, so that the places agree with what the statement reads. An entry with a
    // date is where the index by date finds it.
    const std::string from = undated ? std::string()
                                     : firstColumn + " >= (SELECT " + firstColumn + " FROM " + m_listing.table +
                                           " WHERE " + m_listing.key + " = " + std::to_string(first) + ") AND ";
    std::optional<size_t> next;
    Run(std::string("SELECT ") + m_listing.columns + ", (SELECT COUNT(*) FROM " + Rows() + ") AS EntriesInAll FROM " +
            Rows() + " AND " + from + "(" + key + " = " + std::to_string(first) + " OR " +
            Beside(RegisterPlace{first, {}}, Side::After, false) + ") ORDER BY " + Order(true) + ";",
        [&](const jv::db::Recordset& rs) {
            // Counted before the row is read: a row whose values cannot be read keeps its place.
            if (!next) next = static_cast<size_t>(rs.GetInt("EntriesInAll").value_or(0));
            if (*next == 0) return;
            const size_t position = --*next;
            if (wanted.count(static_cast<int>(rs.GetInt(m_listing.key).value_or(0))) != 0) read(rs, position);
        });
}

std::string CRegisterQuery::RunStatement(const RegisterRun& run) const {
    std::string sql = std::string("SELECT ") + m_listing.columns + " FROM " + Rows();
    if (run.id > 0) {
        // A run beside an entry that is gone has nowhere to stand: it reads nothing.
        sql += std::string(" AND EXISTS (SELECT 1 FROM ") + m_listing.table + " WHERE " + m_listing.key + " = " +
               std::to_string(run.id) + ") AND " + Beside(RegisterPlace{run.id, {}}, run.side, false);
    }
    return sql + " ORDER BY " + Order(run.side == Side::Before) + " LIMIT " + std::to_string(run.count) + " OFFSET " +
           std::to_string(run.skip) + ";";
}

void CRegisterQuery::ReadRun(const RegisterRun& run, const Read& read) {
    if (run.count > 0) Run(RunStatement(run), read);
}

void CRegisterQuery::ReadLatestBefore(const RegisterPlace& place, const std::string& condition, const Read& read) {
    const std::string sql = LatestBefore(place, condition);
    if (!sql.empty()) Run(sql, read);
}

std::string CRegisterQuery::LatestBefore(const RegisterPlace& place, const std::string& condition) const {
    std::string before = Beside(place, Side::Before, true);
    if (before.empty()) return {};
    // A stored entry placed by the values given is not before itself, wherever it is stored now.
    if (place.id > 0 && !place.values.empty())
        before += std::string(" AND ") + m_listing.alias + "." + m_listing.key + " <> " + std::to_string(place.id);
    return std::string("SELECT ") + m_listing.columns + " FROM " + Rows() + " AND " + before + " AND " + condition +
           " ORDER BY " + Order(true) + " LIMIT 1;";
}

std::string CRegisterQuery::Beside(const RegisterPlace& place, Side side, bool dated) const {
    const std::string key = std::string(m_listing.alias) + "." + m_listing.key;
    const std::vector<std::string> columns = OrderColumns();
    // The values the entry is ordered by: those given (what is being saved), otherwise a stored
    // entry's as they are stored now (none when it is gone, and then no entry comes before it);
    // an entry not stored yet without any stands after every entry.
    std::vector<std::string> values = place.values;
    if (place.id > 0 && values.empty()) {
        values.clear();
        for (const std::string& column : columns) {
            values.push_back("(SELECT " + column + " FROM " + m_listing.table + " " + m_listing.alias + " WHERE " +
                             key + " = " + std::to_string(place.id) + ")");
        }
    }
    if (values.size() > columns.size()) return {};
    // Empty values come first. Before the place: below it on the first column it differs on; on a
    // tie on every value, a stored entry's lower id (an entry not stored yet comes after every
    // tie). After it likewise, the other way.
    const bool before = side == Side::Before;
    std::string beside;
    if (place.id > 0)
        beside = key + (before ? " < " : " > ") + std::to_string(place.id);
    else
        beside = before ? "1 = 1" : "1 = 0";
    for (size_t i = values.size(); i-- > 0;) {
        const std::string& column = columns[i];
        const std::string& value = values[i];
        const std::string& lower = before ? column : value;
        const std::string& higher = before ? value : column;
        beside = "(" + lower + " < " + higher + " OR (" + lower + " IS NULL AND " + higher + " IS NOT NULL) OR (" +
                 column + " IS " + value + " AND " + beside + "))";
    }
    if (values.empty()) return beside;
    // The bound on the first column (the date) lets the index by car and date start at the entry
    // and go on from there.
    if (dated) return columns[0] + " <= " + values[0] + " AND " + beside;
    if (before) return "(" + columns[0] + " <= " + values[0] + " OR " + columns[0] + " IS NULL) AND " + beside;
    return "(" + columns[0] + " >= " + values[0] + " OR " + values[0] + " IS NULL) AND " + beside;
}
