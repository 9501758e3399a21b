/*
 * Runs a register's own statements and keeps OdometerValues in step with them, each write wrapped
 * in SaveInOneStep. A write reads the row's car, date and odometer through ReadRow before or after
 * its statement, or both. Record then adds a reading unless the car already has one of that value.
 * Remove drops or redates the readings a vanished or changed row stood for, after RowStandingFor
 * says whether a row of any of the three registers still holds that value. Statement failures go
 * to ReportQueryError at the caller's line plus a Site offset, while a missing row or car is only
 * a warning.
 */
#include "shared/registers/RegisterTable.h"

#include <strings.h>

#include <utility>
#include <vector>

#include "platform/db/DbError.h"
#include "shared/core/TraceLog.h"
#include "shared/data/OdometerValue.h"
#include "shared/data/OdometerValuesDatabaseObject.h"
#include "shared/data/RowReader.h"
#include "shared/data/SqlValue.h"
#include "shared/registers/ServiceRegisterDatabaseObject.h"

// Call sites of the handlers below are the register operation's line plus these offsets, so that
// every handler reports its own number.
namespace {
enum Site {
    kStatement = 0,
    kReadBefore = 1,
    kReadAfter = 2,
    kHoldsValue = 3,
    kStandsFor = 4,
    kStep = CRegisterTable::kStepSite,
    kReadings = 7,
    kNoCar = 8
};
}

namespace {

// The times of one day on a date column: from its midnight up to the next one. The last day dates
// can hold has no next midnight to write.
std::string OnDay(const std::string& column, const jv::DateTime& day) {
    std::string sql = column + " >= " + sqlvalue::Date(day);
    const jv::DateTime next = day + 1.0;
    // The upper bound is strict, so a reading stamped exactly at the next midnight counts for the
    // following day only.
    if (!next.Format("%Y").empty()) sql += " AND " + column + " < " + sqlvalue::Date(next);
    return sql;
}

}  // namespace

// Times within the day are ignored, so moving a row from morning to evening with the same car, in
// any case, and the same odometer leaves its reading untouched.
bool RowReading::SameAs(const RowReading& other) const {
    return strcasecmp(VehicleID.c_str(), other.VehicleID.c_str()) == 0 && Date.DatePart() == other.Date.DatePart() &&
           Odometer == other.Odometer;
}

CRegisterTable::CRegisterTable(jv::db::Connection connection, const Columns& columns)
    : CDatabaseObject(std::move(connection)), m_columns(columns) {}

bool CRegisterTable::Run(const std::string& sql, const std::string& method, int line) {
    try {
        // ExecuteCommand's own false is passed through unreported; only a DbError is reported, at
        // the line plus kStatement, and turned into false so the step fails.
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line + kStatement, sql, e);
        return false;
    }
}

bool CRegisterTable::InsertRow(const std::string& sql, const RowReading& row, const std::string& method, int line) {
    return SaveInOneStep(
        [&] { return IsCar(row.VehicleID, method, line) && Run(sql, method, line) && Record(row, method, line); },
        method, line + kStep);
}

bool CRegisterTable::UpdateRow(const std::string& rowID, const std::string& sql, const std::string& method, int line) {
    return SaveInOneStep(
        [&] {
            bool failed = false;
            // Read first so that the reading the old row stood for is still known after the
            // statement has changed it; a failed read ends the step before anything is written.
            const std::optional<RowReading> before = ReadRow(rowID, method, line + kReadBefore, failed);
            if (failed) return false;
            // The statement runs before Remove so that the updated row no longer counts, in
            // RowStandingFor, as standing for its old reading.
            if (!Run(sql, method, line)) return false;
            // The row is read back rather than taken from the SQL, so columns the statement left
            // alone are seen as stored.
            const std::optional<RowReading> after = ReadRow(rowID, method, line + kReadAfter, failed);
            if (failed) return false;
            if (!after) {
                TraceLog(method, TRACE_WARNING, "No row " + rowID + " in " + m_columns.table + " to update.");
                return false;
            }
            if (!IsCar(after->VehicleID, method, line)) return false;
            // Worked example: before is car A on day D at 1000, after is car A on D at 1200; they
            // differ, so Remove drops or redates the 1000 reading and Record adds 1200. With
            // nothing changed Remove is skipped and Record finds the value already held.
            if (before && !before->SameAs(*after) && !Remove(*before, method, line)) return false;
            return Record(*after, method, line);
        },
        method, line + kStep);
}

bool CRegisterTable::DeleteRow(const std::string& rowID, const std::string& method, int line) {
    return SaveInOneStep(
        [&] {
            bool failed = false;
            const std::optional<RowReading> before = ReadRow(rowID, method, line + kReadBefore, failed);
            if (failed) return false;
            const std::string sql =
                std::string("Delete from ") + m_columns.table + " where " + m_columns.key + "=" + rowID;
            // The row goes before its reading, so that RowStandingFor, asked by Remove, no longer
            // finds this row standing for it.
            if (!Run(sql, method, line)) return false;
            // A row that was not there stood for no reading, so the step still succeeds.
            return !before || Remove(*before, method, line);
        },
        method, line + kStep);
}

bool CRegisterTable::IsCar(const std::string& vehicleID, const std::string& method, int line) {
    const std::string sql = "SELECT VehicleID FROM Vehicles WHERE VehicleID=" + sqlvalue::Quoted(vehicleID);
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        // A recordset that did not open gives false with no log line; only an open, empty result
        // is logged as a missing car.
        if (!rs.IsOpen()) return false;
        if (!rs.IsEOF()) return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line + kNoCar, sql, e);
        return false;
    }
    // A car another program deleted (or an id that names none) is no fault: the row is refused
    // and the log says why.
    TraceLog(method, TRACE_WARNING, "Invalid vehicle id - " + vehicleID + ": no such car in the user's file.");
    return false;
}

bool CRegisterTable::RecordRow(const std::string& rowID, const std::string& method, int line) {
    bool failed = false;
    const std::optional<RowReading> row = ReadRow(rowID, method, line + kReadAfter, failed);
    // A failed read and a missing row both give false; the failure was already reported by
    // ReadRow.
    return row && Record(*row, method, line);
}

bool CRegisterTable::GetOdometerData(const std::string& rowID, COdometerValue& value, const std::string& method,
                                     int line) {
    // Checked here as well because ReadRow refuses a bad id silently, and this call has to log it.
    if (!sqlvalue::IsRecordId(rowID)) {
        TraceLog(method, TRACE_WARNING, "Bad RowID in GetOdometerData(): " + rowID);
        return false;
    }
    bool failed = false;
    const std::optional<RowReading> row = ReadRow(rowID, method, line, failed);
    // A failed read also ends here as false; `failed` is not looked at since either way there is
    // no data.
    if (!row) return false;
    value.OdometerDate = row->Date;
    value.VehicleID = row->VehicleID;
    // A row without an odometer, or one the reading condition excludes, yields 0; the value is
    // narrowed to float.
    value.OdometerValue = static_cast<float>(row->Odometer.value_or(0.0));
    return true;
}

std::optional<RowReading> CRegisterTable::ReadRow(const std::string& rowID, const std::string& method, int line,
                                                  bool& failed) {
    failed = false;
    // The register operations have checked the id; nothing else may reach the statement.
    if (!sqlvalue::IsRecordId(rowID)) return std::nullopt;
    // A row that does not meet the reading condition reads as a row without an odometer.
    const std::string odometer =
        m_columns.readingCondition ? std::string("IIf(") + m_columns.readingCondition + ", Odometer, Null) AS Odometer"
                                   : std::string("Odometer");
    const std::string sql = std::string("SELECT VehicleID, ") + m_columns.date + ", " + odometer + " FROM " +
                            m_columns.table + " WHERE " + m_columns.key + "=" + rowID;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) return std::nullopt;
        RowReading row;
        row.VehicleID = rs.GetText("VehicleID").value_or("");
        // A missing car or date becomes empty text or an invalid date rather than failing the
        // read.
        row.Date = rs.GetDate(m_columns.date).value_or(jv::DateTime::Invalid());
        row.Odometer = rs.GetDouble("Odometer");
        rs.Close();
        return row;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e);
        failed = true;
        return std::nullopt;
    }
}

bool CRegisterTable::Record(const RowReading& row, const std::string& method, int line) {
    if (!row.Odometer) return true;
    bool holds = false;
    if (!CarHoldsValue(row, method, line + kHoldsValue, holds)) return false;
    // Worked example: a fuel purchase at 5000 for a car that already has a 5000 reading from a
    // service adds nothing; that one reading serves both rows.
    if (holds) return true;
    COdometerValuesDatabaseObject readings(GetConnection());
    return readings.AddOdometerValue(row.VehicleID, row.Date.Format("%m/%d/%Y"), sqlvalue::Number(*row.Odometer));
}

bool CRegisterTable::Remove(const RowReading& row, const std::string& method, int line) {
    if (!row.Odometer) return true;
    // The readings of the car that day within one of the row's odometer, as the program has
    // always matched a row's reading. Each goes unless a row still stands for it: a row of the
    // same day keeps it as it is; a row of another day only (the car stood still) takes it to its
    // own day.
    const jv::DateTime day = row.Date.DatePart();
    const std::string sql =
        "SELECT OdometerValueID, OdometerValue FROM OdometerValues WHERE VehicleID=" + sqlvalue::Quoted(row.VehicleID) +
        " AND " + OnDay("OdometerDate", day) + " AND " + sqlvalue::WithinOne("OdometerValue", *row.Odometer);
    // Readings are collected first and the recordset is left behind before any is deleted or
    // updated, so the loop below never changes rows of a query still open.
    std::vector<std::pair<std::string, double>> readings;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return false;
        ForEachRow(rs, {"OdometerValues", "OdometerValueID"}, method, "the readings of a row",
                   [&](const jv::db::Recordset& reading) {
                       const double value = reading.GetDouble("OdometerValue").value_or(0.0);
                       readings.emplace_back(std::to_string(reading.GetInt("OdometerValueID").value_or(0)), value);
                   });
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line + kReadings, sql, e);
        return false;
    }
    COdometerValuesDatabaseObject odometers(GetConnection());
    // Worked example: a row on day D at 1000 is deleted while an expense of the same car at 1000
    // stands on a later day E; the reading is moved to E. Had the expense been on D, the reading
    // would stay as it is.
    for (const auto& [readingID, value] : readings) {
        std::optional<jv::DateTime> standing;
        if (!RowStandingFor(row.VehicleID, readingID, day, method, line + kStandsFor, standing)) return false;
        if (!standing) {
            if (!odometers.DeleteOdometerValue(readingID)) return false;
        } else if (standing->DatePart() != day) {
            // The stored value is written back as read, so only its date changes.
            if (!odometers.UpdateOdometerValue(readingID, row.VehicleID, standing->Format("%m/%d/%Y"),
                                               sqlvalue::Number(value))) {
                return false;
            }
        }
    }
    return true;
}

bool CRegisterTable::CarHoldsValue(const RowReading& row, const std::string& method, int line, bool& holds) {
    const std::string sql =
        "SELECT OdometerValueID FROM OdometerValues WHERE VehicleID=" + sqlvalue::Quoted(row.VehicleID) +
        " AND OdometerValue = " + sqlvalue::Number(*row.Odometer);
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        holds = rs.IsOpen() && !rs.IsEOF();
        // An unopened recordset gives false with holds false, which Record treats as a failed
        // step.
        return rs.IsOpen();
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e);
        return false;
    }
}

bool CRegisterTable::RowStandingFor(const std::string& vehicleID, const std::string& readingID, const jv::DateTime& day,
                                    const std::string& method, int line, std::optional<jv::DateTime>& standing) {
    // Compared with the stored reading itself, so that no value is rounded on its way.
    const std::string car = sqlvalue::Quoted(vehicleID);
    const std::string value = "(SELECT OdometerValue FROM OdometerValues WHERE OdometerValueID=" + readingID + ")";
    auto rows = [&](const char* table, const char* dateColumn) {
        return std::string("SELECT ") + dateColumn + " AS RowDate FROM " + table + " WHERE VehicleID=" + car +
               " AND Odometer = " + value;
    };
    const std::string sql = rows("FuelPurchases", "FuelPurchaseDate") + " UNION ALL " +
                            rows("Expenses", "ExpenseDate") + " UNION ALL " + rows("Services", "ServiceDate") +
                            " AND " + CServiceRegisterDatabaseObject::kReadingCondition + " ORDER BY RowDate";
    // Cleared first so that a failed query leaves no day behind.
    standing.reset();
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return false;
        ForEachRow(rs, {"FuelPurchases, Expenses, Services", ""}, method, "the rows standing for a reading",
                   [&](const jv::db::Recordset& row) {
                       const std::optional<jv::DateTime> date = row.GetDate("RowDate");
                       if (!date) return true;
                       // Rows come oldest first, so the first dated row is kept as the earliest; a
                       // row on `day` replaces it, and the callback returns false once such a row
                       // is taken.
                       if (!standing || date->DatePart() == day) standing = *date;
                       return date->DatePart() != day;
                   });
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e);
        return false;
    }
}
