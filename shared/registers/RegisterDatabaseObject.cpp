/*
 * Carries out the update, delete and odometer lookup that every register shares, each through a
 * CRegisterTable built per call from the stored columns, so a row and its reading change together.
 * UpdateColumns builds the column list that UpdateStoredRow turns into SQL. The empty-field rule
 * and the changed-column filter, set beforehand through the setters, shape that list.
 */
#include "shared/registers/RegisterDatabaseObject.h"

#include <utility>

#include "shared/data/SqlValue.h"
#include "shared/registers/RowValues.h"

namespace {

// Call-site numbers of the operations, as each register numbers them.
enum Line { kDelete = 300, kOdometerData = 400 };

}  // namespace

CRegisterDatabaseObject::CRegisterDatabaseObject(jv::db::Connection connection, const CRegisterTable::Columns& columns)
    : CDatabaseObject(std::move(connection)), m_columns(columns) {}

CRowColumns CRegisterDatabaseObject::UpdateColumns(const CRowValues& values, const std::optional<jv::DateTime>& date,
                                                   const std::string& VehicleID) const {
    CRowColumns columns(EmptyFieldsOnUpdate());
    // Only has to come before any Add, since it filters columns as they are added; here the date
    // and car below are dropped when the user did not change them.
    if (m_changedColumns) columns.Only(*m_changedColumns);
    if (values.IsValid()) {
        columns.Add(m_columns.date, sqlvalue::Date(*date));
        if (!VehicleID.empty()) columns.Add("VehicleID", sqlvalue::Quoted(VehicleID));
    }
    return columns;
}

bool CRegisterDatabaseObject::UpdateStoredRow(const std::string& rowID, const CRowColumns& columns,
                                              const std::string& method, int line) {
    const std::string key = m_columns.key;
    // Nothing the user changed to write: the row is only looked for, as an update would.
    const std::string sql = columns.IsEmpty() ? "Update " + std::string(m_columns.table) + " set " + key + "=" + key +
                                                    " where " + key + "=" + rowID
                                              : columns.Update(m_columns.table, key + "=" + rowID);
    return Table().UpdateRow(rowID, sql, method, line);
}

bool CRegisterDatabaseObject::DeleteRow(const std::string& rowID, const std::string& method) {
    // Refused here so that a non-id never reaches the delete statement, which pastes rowID in
    // unquoted.
    if (!sqlvalue::IsRecordId(rowID)) return false;
    return Table().DeleteRow(rowID, method, kDelete);
}

bool CRegisterDatabaseObject::GetRowOdometerData(const std::string& rowID, COdometerValue& value,
                                                 const std::string& method) {
    return Table().GetOdometerData(rowID, value, method, kOdometerData);
}
