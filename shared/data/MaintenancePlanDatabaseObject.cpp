/*
 * Reads and writes maintenance plans and their items through SQL statements built as text, and
 * turns any database error into a report with the failing statement and a false result.
 * ItemFromRow maps one row to an item; ReadItems runs an item query and collects its rows through
 * it, for stored, custom and generic items alike. AddMaintenancePlan and SaveMaintenancePlan run
 * InsertMaintenancePlan and RewriteMaintenancePlan inside SaveInOneStep. Rewriting reads the
 * stored plan, pairs stored rows with the edited items, and then deletes, updates or inserts rows
 * to match. New rows get their ids back from SELECT @@IDENTITY run straight after the insert.
 */
#include "shared/data/MaintenancePlanDatabaseObject.h"

#include "platform/db/DbError.h"
#include "shared/core/TraceLog.h"
#include "shared/data/RowReader.h"
#include "shared/data/SqlValue.h"

namespace {

// Passed to every ReportQueryError and SaveInOneStep call of this file, so all of its error
// reports share one wording.
constexpr auto kWording = QueryErrorWording::Capitalised;

// A one-letter flag as SQL text; a flag the item never got (a NUL) takes its default.
std::string Flag(char flag, char fallback) {
    // Quoted gets the width 1 here, as DrivingCondition and SEVERE_SERVICE_FLAG do elsewhere; e.g.
    // a severe_service_flag of '\0' with fallback 'S' is written as the quoted S, while 'N' stays
    // N.
    return sqlvalue::Quoted(std::string(1, flag == '\0' ? fallback : flag), 1);
}

// Whole numbers go into the statements unquoted and in plain decimal, e.g. 7500 is written as
// 7500.
std::string Int(int value) {
    return std::to_string(value);
}

}  // namespace

// Null columns become 0 or an empty string rather than failing the row. MaintenancePlanItemID is
// read only when the row has that column, because the custom items query does not select it; such
// items keep the id a fresh CMaintenancePlanItem has.
CMaintenancePlanItem CMaintenancePlanDatabaseObject::ItemFromRow(const jv::db::Recordset& rs) {
    CMaintenancePlanItem item;
    if (rs.HasField("MaintenancePlanItemID"))
        item.MaintenancePlanItemID = rs.GetInt("MaintenancePlanItemID").value_or(0);
    item.ACTION_DESCRIPTION = rs.GetText("ACTION_DESCRIPTION").value_or("");
    item.ITEM_DESCRIPTION = rs.GetText("ITEM_DESCRIPTION").value_or("");
    // Built only after both descriptions are set. RewriteMaintenancePlan pairs items with stored
    // rows by this text, and GetCustomMaintenanceItems filters on it.
    item.DisplayText = CMaintenancePlanItem::MakeDisplayText(item.ITEM_DESCRIPTION, item.ACTION_DESCRIPTION);
    item.INITIAL_MILEAGE = rs.GetInt("INITIAL_MILEAGE").value_or(0);
    item.INITIAL_MONTH = rs.GetInt("INITIAL_MONTH").value_or(0);
    item.INTERVAL_MILEAGE = rs.GetInt("INTERVAL_MILEAGE").value_or(0);
    item.INTERVAL_MONTH = rs.GetInt("INTERVAL_MONTH").value_or(0);
    return item;
}

// Only the four schedule numbers are written; the stored row's descriptions, flags and codes stay
// as they are. The row is chosen by MaintenancePlanItemID, so the item must already carry a stored
// row's id, which RewriteMaintenancePlan sets before calling.
bool CMaintenancePlanDatabaseObject::UpdateMaintenanceItem(CMaintenancePlanItem& item) {
    const std::string sql = "Update MaintenancePlanItems set INITIAL_MILEAGE=" + Int(item.INITIAL_MILEAGE) +
                            ", INITIAL_MONTH=" + Int(item.INITIAL_MONTH) +
                            ", INTERVAL_MILEAGE=" + Int(item.INTERVAL_MILEAGE) +
                            ", INTERVAL_MONTH=" + Int(item.INTERVAL_MONTH) +
                            " where MaintenancePlanItemID=" + Int(item.MaintenancePlanItemID);
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CMaintenancePlanDatabaseObject::UpdateMaintenanceItem", 252, sql, e, kWording);
        return false;
    }
}

// Adds a user-defined item to CustomMaintenancePlanItems, with a missing severe service flag
// stored as S. The new row's id is not read back, so item is left as it was passed in.
bool CMaintenancePlanDatabaseObject::InsertCustomMaintenanceItem(CMaintenancePlanItem& item) {
    const std::string sql =
        "INSERT into CustomMaintenancePlanItems ( INITIAL_MILEAGE, initial_month, INTERVAL_MILEAGE, interval_month, "
        "ACTION_DESCRIPTION, ITEM_DESCRIPTION, SEVERE_SERVICE_FLAG) values(" +
        Int(item.INITIAL_MILEAGE) + "," + Int(item.INITIAL_MONTH) + "," + Int(item.INTERVAL_MILEAGE) + "," +
        Int(item.INTERVAL_MONTH) + "," + sqlvalue::Quoted(item.ACTION_DESCRIPTION, 50) + "," +
        sqlvalue::Quoted(item.ITEM_DESCRIPTION, 100) + ", " + Flag(item.severe_service_flag, 'S') + ")";
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CMaintenancePlanDatabaseObject::InsertCustomMaintenanceItem", 699, sql, e, kWording);
        return false;
    }
}

// The plan id goes into the statement unquoted, so it is checked with IsRecordId first and refused
// with a trace otherwise. A missing severe service flag becomes S and a missing Service_Indicator
// becomes N; the three codes are quoted with no width given.
bool CMaintenancePlanDatabaseObject::InsertMaintenanceItem(const std::string& maintenancePlanID,
                                                           CMaintenancePlanItem& item) {
    constexpr const char* kMethod = "CMaintenancePlanDatabaseObject::InsertMaintenanceItem";
    if (!sqlvalue::IsRecordId(maintenancePlanID)) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid maintenance plan id - " + maintenancePlanID);
        return false;
    }
    std::string sql =
        "INSERT into MaintenancePlanItems (MaintenancePlanID, severe_service_flag, engine_code, transmission_code, "
        "drive_type_code, INITIAL_MILEAGE, initial_month, INTERVAL_MILEAGE, interval_month, ACTION_DESCRIPTION, "
        "ITEM_DESCRIPTION, MVC_Qualifiers, Non_MVC_Qualifiers, Service_Type, Service_Indicator) values(" +
        maintenancePlanID + "," + Flag(item.severe_service_flag, 'S') + "," + sqlvalue::Quoted(item.engine_code) + "," +
        sqlvalue::Quoted(item.transmission_code) + "," + sqlvalue::Quoted(item.drive_type_code) + "," +
        Int(item.INITIAL_MILEAGE) + "," + Int(item.INITIAL_MONTH) + "," + Int(item.INTERVAL_MILEAGE) + "," +
        Int(item.INTERVAL_MONTH) + "," + sqlvalue::Quoted(item.ACTION_DESCRIPTION, 50) + "," +
        sqlvalue::Quoted(item.ITEM_DESCRIPTION, 100) + "," + sqlvalue::Quoted(item.MVC_Qualifiers, 50) + "," +
        sqlvalue::Quoted(item.Non_MVC_Qualifiers, 50) + "," + sqlvalue::Quoted(item.Service_Type, 50) + "," +
        Flag(item.Service_Indicator, 'N') + ")";
    try {
        // When the insert reports failure, nothing more runs and the item keeps its old id.
        if (!ExecuteCommand(sql)) return false;
        // @@IDENTITY gives the last identity value created on this connection, so it has to run
        // right after the insert and before any other insert.
        sql = "SELECT @@IDENTITY as MaintenancePlanItemID ";
        jv::db::Recordset rs = ExecuteQuery(sql);
        // If no row comes back, the item keeps its previous id, and the call still returns true
        // because the row itself was written.
        if (rs.IsOpen() && !rs.IsEOF()) {
            item.MaintenancePlanItemID = rs.GetInt("MaintenancePlanItemID").value_or(0);
            rs.Close();
        }
        return true;
    } catch (const jv::db::DbError& e) {
        // sql holds whichever statement was running, the insert or the identity query, so the
        // report shows the one that failed.
        ReportQueryError(kMethod, 763, sql, e, kWording);
        return false;
    }
}

// Removes one item row by its id; the plan row and the plan's other items are not touched.
bool CMaintenancePlanDatabaseObject::DeleteMaintenanceItem(int maintenancePlanItemID) {
    const std::string sql =
        "Delete from MaintenancePlanItems where MaintenancePlanItemID=" + Int(maintenancePlanItemID);
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CMaintenancePlanDatabaseObject::DeleteMaintenanceItem", 875, sql, e, kWording);
        return false;
    }
}

// InsertMaintenancePlan does the work: plan receives its new MaintenancePlanID, and each item
// receives the id of its new row.
bool CMaintenancePlanDatabaseObject::AddMaintenancePlan(CMaintenancePlan& plan) {
    // The plan is stored with all its items or not at all.
    return SaveInOneStep([&] { return InsertMaintenancePlan(plan); },
                         "CMaintenancePlanDatabaseObject::AddMaintenancePlan", 335, kWording);
}

// Writes the plan row, reads its id back, then inserts every item under that id. The loop stops at
// the first item that fails.
bool CMaintenancePlanDatabaseObject::InsertMaintenancePlan(CMaintenancePlan& plan) {
    constexpr const char* kMethod = "CMaintenancePlanDatabaseObject::AddMaintenancePlan";
    // Any DrivingCondition other than N or n, the empty string included, is stored as S; e.g. x
    // becomes S and n stays n.
    if (!(plan.DrivingCondition == "N" || plan.DrivingCondition == "n")) plan.DrivingCondition = "S";
    std::string sql = "INSERT into MaintenancePlan (StyleID, Name, DrivingCondition) values(" +
                      sqlvalue::Quoted(plan.StyleID) + ", " + sqlvalue::Quoted(plan.Name, 50) + ", " +
                      sqlvalue::Quoted(plan.DrivingCondition, 1) + ")";
    // line is changed before the identity query, so a failure there is reported with a different
    // number than a failure of the insert.
    int line = 334;
    try {
        if (!ExecuteCommand(sql)) return false;
        line = 356;
        sql = "SELECT @@IDENTITY as MaintenancePlanID ";
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) {
            TraceLog(kMethod, TRACE_ERROR, "Failed to create MaintenancePlan");
            return false;
        }
        // Kept as text because InsertMaintenanceItem and GetMaintenancePlan take the plan id as a
        // string; a null id is stored as "0".
        plan.MaintenancePlanID = Int(rs.GetInt("MaintenancePlanID").value_or(0));
        rs.Close();
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, line, sql, e, kWording);
        return false;
    }
    // Items of a downloaded or generic plan carry the ids of the rows they were read from; here
    // they all become rows of the new plan and take those rows' ids.
    for (CMaintenancePlanItem& item : plan.Items) {
        // A failing item stops the loop at once. The plan row and the items written before it stay
        // in place unless the enclosing SaveInOneStep undoes them.
        if (!InsertMaintenanceItem(plan.MaintenancePlanID, item)) return false;
    }
    return true;
}

// Appends to items without clearing it, so rows already in the vector stay ahead of the new ones.
// A recordset that does not open gives false with nothing reported. ForEachRow gets the table, its
// key column, method and a description along with the per-row callback.
bool CMaintenancePlanDatabaseObject::ReadItems(const char* method, int line, const std::string& sql,
                                               std::vector<CMaintenancePlanItem>& items) {
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return false;
        ForEachRow(rs, {"MaintenancePlanItems", "MaintenancePlanItemID"}, method, "the maintenance plan",
                   [&](const jv::db::Recordset& row) { items.push_back(ItemFromRow(row)); });
        rs.Close();
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e, kWording);
        return false;
    }
}

// Fills Name and MaintenancePlanID from the plan row, then appends the plan's items. An empty id
// returns false with no trace, a malformed id returns false with a trace, and an id with no plan
// row returns false with plan unchanged.
bool CMaintenancePlanDatabaseObject::GetMaintenancePlan(const std::string& maintenancePlanID, CMaintenancePlan& plan,
                                                        bool orderByDescription) {
    constexpr const char* kMethod = "CMaintenancePlanDatabaseObject::GetMaintenancePlan";
    if (maintenancePlanID.empty()) return false;
    if (!sqlvalue::IsRecordId(maintenancePlanID)) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid maintenance plan id - " + maintenancePlanID);
        return false;
    }
    const std::string sql = "SELECT Name FROM MaintenancePlan WHERE MaintenancePlanID=" + maintenancePlanID;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) return false;
        plan.Name = rs.GetText("Name").value_or("");
        plan.MaintenancePlanID = maintenancePlanID;
        rs.Close();
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 459, sql, e, kWording);
        return false;
    }
    const std::string items =
        "SELECT MaintenancePlanItemID, ACTION_DESCRIPTION , ITEM_DESCRIPTION , INITIAL_MILEAGE , INITIAL_MONTH , "
        "INTERVAL_MILEAGE , INTERVAL_MONTH  FROM MaintenancePlanItems  WHERE MaintenancePlanID=" +
        maintenancePlanID +
        (orderByDescription ? " ORDER BY ITEM_DESCRIPTION, ACTION_DESCRIPTION"
                            : " ORDER BY IIf(INITIAL_MILEAGE=0, INTERVAL_MILEAGE, INITIAL_MILEAGE), "
                              "IIf(INITIAL_MONTH=0, INTERVAL_MONTH, INITIAL_MONTH)");
    return ReadItems(kMethod, 502, items, plan.Items);
}

// leaveOut may be null. Rows whose joined descriptions equal the DisplayText of any item in
// leaveOut are skipped. drivingCondition selects rows by SEVERE_SERVICE_FLAG, and ReadItems
// appends the results to items.
bool CMaintenancePlanDatabaseObject::GetCustomMaintenanceItems(const std::vector<CMaintenancePlanItem>* leaveOut,
                                                               const std::string& drivingCondition,
                                                               std::vector<CMaintenancePlanItem>& items) {
    std::string sql =
        "SELECT ACTION_DESCRIPTION, ITEM_DESCRIPTION, INITIAL_MILEAGE , INITIAL_MONTH , INTERVAL_MILEAGE , "
        "INTERVAL_MONTH  FROM CustomMaintenancePlanItems  WHERE SEVERE_SERVICE_FLAG=" +
        sqlvalue::Quoted(drivingCondition, 1);
    if (leaveOut != nullptr && !leaveOut->empty()) {
        // Like every other text comparison of the file, without regard to case.
        sql += " AND (ITEM_DESCRIPTION + ' - ' + ACTION_DESCRIPTION) COLLATE NOCASE not in (";
        // Each DisplayText in leaveOut is compared with the descriptions joined as item, " - ",
        // action, so the filter works only while MakeDisplayText builds that same form.
        for (size_t i = 0; i < leaveOut->size(); ++i) {
            // A comma goes before every value but the first; e.g. two items give a list of two
            // quoted texts separated by one comma.
            if (i > 0) sql += ", ";
            sql += sqlvalue::Quoted((*leaveOut)[i].DisplayText);
        }
        sql += ")";
    }
    sql += " ORDER BY ITEM_DESCRIPTION, ACTION_DESCRIPTION";
    return ReadItems("CMaintenancePlanDatabaseObject::GetCustomMaintenanceItems", 606, sql, items);
}

// Only plan.Items is filled; the plan's Name and MaintenancePlanID stay as they were. Each item
// carries the id of its GenericMaintenancePlanItems row, and InsertMaintenancePlan replaces those
// ids when it stores the plan.
bool CMaintenancePlanDatabaseObject::GetGenericMaintenancePlan(const std::string& drivingCondition,
                                                               CMaintenancePlan& plan) {
    const std::string sql =
        "SELECT MaintenancePlanItemID, ACTION_DESCRIPTION , ITEM_DESCRIPTION , INITIAL_MILEAGE , INITIAL_MONTH , "
        "INTERVAL_MILEAGE , INTERVAL_MONTH  FROM GenericMaintenancePlanItems  WHERE severe_service_flag=" +
        sqlvalue::Quoted(drivingCondition, 1) +
        " ORDER BY INITIAL_MILEAGE, INITIAL_MONTH, INTERVAL_MILEAGE, INTERVAL_MONTH";
    return ReadItems("CMaintenancePlanDatabaseObject::GetGenericMaintenancePlan", 797, sql, plan.Items);
}

// plan must already carry the MaintenancePlanID of a stored plan; otherwise GetMaintenancePlan
// fails and nothing is written.
bool CMaintenancePlanDatabaseObject::SaveMaintenancePlan(CMaintenancePlan& plan) {
    // A plan is saved whole or not at all: a step that fails undoes the others.
    return SaveInOneStep([&] { return RewriteMaintenancePlan(plan); },
                         "CMaintenancePlanDatabaseObject::SaveMaintenancePlan", 900, kWording);
}

// Brings the stored rows of plan.MaintenancePlanID in line with plan.Items. stored is read ordered
// by description, which sets which of several equal rows pass 1 hands out first.
bool CMaintenancePlanDatabaseObject::RewriteMaintenancePlan(CMaintenancePlan& plan) {
    CMaintenancePlan stored;
    if (!GetMaintenancePlan(plan.MaintenancePlanID, stored, true)) return false;

    // Each stored row serves one item at most: an item that carries the row's id is preferred,
    // then the first with the same DisplayText.
    std::vector<bool> rowUsed(stored.Items.size(), false);
    std::vector<int> rowOfItem(plan.Items.size(), -1);
    // Pass 0 pairs an item with a row only when both id and DisplayText agree; pass 1 pairs by
    // DisplayText alone among the rows still free. E.g. rows 10 and 11 both hold "Oil - Change",
    // and the items carry ids 11 and 0 with that same text: pass 0 gives the first item row 11,
    // and pass 1 gives the second item row 10.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < plan.Items.size(); ++i) {
            // Items paired in pass 0 are not paired again in pass 1.
            if (rowOfItem[i] >= 0) continue;
            for (size_t r = 0; r < stored.Items.size(); ++r) {
                const bool sameId = stored.Items[r].MaintenancePlanItemID == plan.Items[i].MaintenancePlanItemID;
                // DisplayText must agree in both passes, so an item whose descriptions were edited
                // never keeps its row: that row is deleted and the item is inserted as a new row.
                if (!rowUsed[r] && stored.Items[r].DisplayText == plan.Items[i].DisplayText && (pass == 1 || sameId)) {
                    rowUsed[r] = true;
                    rowOfItem[i] = static_cast<int>(r);
                    break;
                }
            }
        }
    }

    bool saved = true;
    // Unpaired stored rows are deleted, walking backwards. Each call is written before && saved,
    // so it still runs after an earlier failure and only turns the result false.
    for (size_t r = stored.Items.size(); r-- > 0;) {
        if (!rowUsed[r]) saved = DeleteMaintenanceItem(stored.Items[r].MaintenancePlanItemID) && saved;
    }
    for (size_t i = 0; i < plan.Items.size(); ++i) {
        CMaintenancePlanItem& item = plan.Items[i];
        if (rowOfItem[i] >= 0) {
            // The item takes the paired row's id, because pass 1 may pair it with a row other than
            // the one whose id it carried.
            item.MaintenancePlanItemID = stored.Items[static_cast<size_t>(rowOfItem[i])].MaintenancePlanItemID;
            saved = UpdateMaintenanceItem(item) && saved;
        } else {
            // Unpaired items become new rows under the plan's id and take the new ids from
            // InsertMaintenanceItem.
            saved = InsertMaintenanceItem(plan.MaintenancePlanID, item) && saved;
        }
    }
    return saved;
}
