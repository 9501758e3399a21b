/*
 * Adds, changes, deletes and reads the rows of the Expenses table, with the base register class
 * doing the shared work. Insert and update check each value through CRowValues, then gather the
 * SQL of the columns in CRowColumns, the optional ones through AddValues, and pass the statement
 * on; nothing is written once a value is refused. The static listing drives the reads of the whole
 * register, ReadEntry turning each row into a CExpense, and GetExpense fills an expense from the
 * vendor's latest stored one.
 */
#include "shared/registers/ExpenseRegisterDatabaseObject.h"

#include <utility>

#include "platform/db/DbError.h"
#include "shared/core/TraceLog.h"
#include "shared/data/OdometerValue.h"
#include "shared/data/RowReader.h"
#include "shared/data/SqlValue.h"
#include "shared/registers/RegisterTable.h"
#include "shared/registers/RowColumns.h"
#include "shared/registers/RowValues.h"

namespace {

// The table, key and date columns the base class builds its shared statements on.
const CRegisterTable::Columns kExpenses{"Expenses", "ExpenseID", "ExpenseDate"};

// Call-site numbers of the operations; each handler adds its own offset below 10.
enum Line { kAdd = 100, kUpdate = 200, kRegister = 500, kExpense = 600, kCategories = 700, kRefused = 9 };

// The optional columns an insert and an update share, in their order. False when a value was
// refused.
bool AddValues(CRowValues& values, CRowColumns& columns, const std::string& Odometer, const std::string& Vendor,
               const std::string& ExpenseMemo, const std::string& CategoryID, const std::string& Cost,
               const std::string& Notes, std::optional<double>& odometer) {
    // All three are parsed before the validity check, so one check covers every value, the car and
    // date included, and no column is added once any is refused.
    odometer = values.Number("odometer value", Odometer);
    const std::optional<int> category = values.Integer("category", CategoryID);
    const std::optional<double> cost = values.Number("cost", Cost);
    if (!values.IsValid()) return false;
    const size_t width = CExpenseRegisterDatabaseObject::kTextWidth;
    columns.AddOdometer(Odometer, odometer);
    // Vendor and memo are cut to kTextWidth before quoting; GetExpense cuts a vendor the same way
    // to match its stored rows.
    columns.AddText("Vendor", Vendor, sqlvalue::Quoted(Vendor, width));
    columns.AddText("ExpenseMemo", ExpenseMemo, sqlvalue::Quoted(ExpenseMemo, width));
    if (category) columns.Add("CategoryID", std::to_string(*category));
    if (cost) columns.Add("Cost", sqlvalue::Number(*cost));
    columns.AddText("Notes", Notes, sqlvalue::Quoted(Notes));
    return true;
}

}  // namespace

CExpenseRegisterDatabaseObject::CExpenseRegisterDatabaseObject(jv::db::Connection connection)
    : CRegisterDatabaseObject(std::move(connection), kExpenses) {}

bool CExpenseRegisterDatabaseObject::AddExpense(const std::string& VehicleID, const std::string& dateText,
                                                const std::string& Odometer, const std::string& Vendor,
                                                const std::string& ExpenseMemo, const std::string& CategoryID,
                                                const std::string& Cost, const std::string& Notes) {
    const std::string method = "CExpenseRegisterDatabaseObject::AddExpense";
    // Refused values are reported under 109, kAdd + kRefused.
    CRowValues values(method, kAdd + kRefused);
    values.VehicleID(VehicleID);
    const std::optional<jv::DateTime> date = values.Date(dateText);
    CRowColumns columns;
    // The car and date go in only when both were accepted, since *date is read here; after a
    // refusal AddValues still runs and returns false, so the insert below is reached only with a
    // date.
    if (values.IsValid()) {
        columns.Add("VehicleID", sqlvalue::Quoted(VehicleID));
        columns.Add("ExpenseDate", sqlvalue::Date(*date));
    }
    std::optional<double> odometer;
    if (!AddValues(values, columns, Odometer, Vendor, ExpenseMemo, CategoryID, Cost, Notes, odometer)) return false;

    return Table().InsertRow(columns.Insert("Expenses"), RowReading{VehicleID, *date, odometer}, method, kAdd);
}

bool CExpenseRegisterDatabaseObject::UpdateExpense(const std::string& rowID, const std::string& dateText,
                                                   const std::string& VehicleID, const std::string& Odometer,
                                                   const std::string& Vendor, const std::string& ExpenseMemo,
                                                   const std::string& CategoryID, const std::string& Cost,
                                                   const std::string& Notes) {
    const std::string method = "CExpenseRegisterDatabaseObject::UpdateExpense";
    CRowValues values(method, kUpdate + kRefused);
    values.RowID(rowID);
    const std::optional<jv::DateTime> date = values.Date(dateText);
    values.VehicleID(VehicleID, true);
    // UpdateColumns starts the column list from the checked row id, date and car; AddValues
    // appends the shared columns after them.
    CRowColumns columns = UpdateColumns(values, date, VehicleID);
    std::optional<double> odometer;
    if (!AddValues(values, columns, Odometer, Vendor, ExpenseMemo, CategoryID, Cost, Notes, odometer)) return false;

    return UpdateStoredRow(rowID, columns, method, kUpdate);
}

bool CExpenseRegisterDatabaseObject::DeleteExpense(const std::string& rowID) {
    return DeleteRow(rowID, "CExpenseRegisterDatabaseObject::DeleteExpense");
}

bool CExpenseRegisterDatabaseObject::GetOdometerData(const std::string& rowID, COdometerValue& value) {
    return GetRowOdometerData(rowID, value, "CExpenseRegisterDatabaseObject::GetOdometerData");
}

const RegisterListing& CExpenseRegisterDatabaseObject::Listing() {
    // Built once and returned by reference, since a CRegisterQuery keeps a reference to its
    // listing; rows are ordered by date, then odometer, with ExpenseID breaking ties, and no extra
    // condition.
    static const RegisterListing listing{
        "ExpenseID, ExpenseDate, e.VehicleID, Odometer, Vendor, ExpenseMemo, CategoryID, Cost, e.Notes",
        "Expenses",
        "e",
        "ExpenseID",
        "ExpenseDate, Odometer",
        nullptr,
        "CExpenseRegisterDatabaseObject::GetExpenseRegister",
        kRegister};
    return listing;
}

CExpense CExpenseRegisterDatabaseObject::ReadEntry(const jv::db::Recordset& rs) {
    CExpense expense;
    // Missing values read as defaults: a missing CategoryID gives -1, a missing id or number 0.
    expense.ExpenseID = rs.GetInt("ExpenseID").value_or(0);
    expense.VehicleID = rs.GetText("VehicleID").value_or("");
    expense.ExpenseDate = rs.GetDate("ExpenseDate").value_or(jv::DateTime::Invalid());
    expense.Odometer = rs.GetSingle("Odometer").value_or(0.0f);
    expense.Vendor = rs.GetText("Vendor").value_or("");
    expense.ExpenseMemo = rs.GetText("ExpenseMemo").value_or("");
    expense.CategoryID = rs.GetInt("CategoryID").value_or(-1);
    expense.Cost = rs.GetSingle("Cost").value_or(0.0f);
    expense.Notes = rs.GetText("Notes").value_or("");
    return expense;
}

void CExpenseRegisterDatabaseObject::GetExpenseRegister(std::string VehicleIDPattern, std::vector<CExpense>& expenses,
                                                        const CUserPreferences& prefs) {
    ReadRegister(Listing(), VehicleIDPattern, prefs, &ReadEntry, expenses);
}

bool CExpenseRegisterDatabaseObject::GetExpense(CExpense& expense) {
    const std::string method = "CExpenseRegisterDatabaseObject::GetExpense";
    // An empty VehicleID skips the car and searches every car; any other must be a VehicleID or
    // "%".
    if (!expense.VehicleID.empty() && !sqlvalue::IsVehicleIdPattern(expense.VehicleID)) {
        TraceLog(method, TRACE_ERROR, "Invalid vehicle id - " + expense.VehicleID);
        return false;
    }
    // The vendor as it was stored: cut to its width like every vendor written here.
    const std::string select = "SELECT ExpenseID, Vendor, ExpenseMemo, CategoryID, Cost, Notes FROM Expenses";
    // A vendor longer than kTextWidth is cut as AddValues cut it on saving, so it still matches
    // the rows stored for it.
    const std::string vendor = " Vendor = " + sqlvalue::Quoted(expense.Vendor, kTextWidth);
    // The latest expense of the vendor is the one whose values the user most likely repeats.
    const std::string latest = " ORDER BY ExpenseDate DESC, ExpenseID DESC";
    std::string sql;
    // The latest expense of the vendor that can be read: one another program wrote with a value
    // that cannot be read is left out, and the one before it taken.
    const auto latestReadable = [&](const std::string& statement) {
        // Kept in sql before the query runs, so the catch below reports the statement that failed,
        // the car's or the fallback.
        sql = statement;
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return false;
        bool found = false;
        ForEachRow(rs, {"Expenses", "ExpenseID"}, method, "the vendor's latest expense", [&](const jv::db::Recordset& row) {
            // Values go into a copy that is moved in only once all were read, so a row left out
            // midway leaves the expense as it was; ExpenseID and Vendor stay as the caller gave
            // them.
            CExpense read = expense;
            read.ExpenseMemo = row.GetText("ExpenseMemo").value_or("");
            read.CategoryID = row.GetInt("CategoryID").value_or(-1);
            read.Cost = row.GetSingle("Cost").value_or(0.0f);
            read.Notes = row.GetText("Notes").value_or("");
            expense = std::move(read);
            found = true;
            // The callback returns false once a row is copied, and the rows come latest first by
            // date, then id.
            return false;
        });
        return found;
    };
    try {
        // The expense's car first, its id put into LIKE as it passed the check above, so "%"
        // matches every car; with no readable row there, the vendor's latest expense of any car.
        if (!expense.VehicleID.empty() &&
            latestReadable(select + " WHERE VehicleID like '" + expense.VehicleID + "' AND" + vendor + latest))
            return true;
        return latestReadable(select + " WHERE" + vendor + latest);
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, kExpense, sql, e);
        return false;
    }
}

void CExpenseRegisterDatabaseObject::GetCategories(std::vector<CExpenseCategory>& categories) {
    // The categories come sorted by name, each with its id.
    const std::string sql = "SELECT CategoryID, Name FROM ExpenseCategories ORDER BY Name";
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return;
        ForEachRow(rs, {"ExpenseCategories", "CategoryID"}, "CExpenseRegisterDatabaseObject::GetCategories",
                   "the expense categories", [&](const jv::db::Recordset& row) {
                       const int id = row.GetInt("CategoryID").value_or(0);
                       categories.push_back({id, row.GetText("Name").value_or("")});
                   });
        rs.Close();
    } catch (const jv::db::DbError& e) {
        // A failure is only reported; the categories read before it stay in the vector.
        ReportQueryError("CExpenseRegisterDatabaseObject::GetCategories", kCategories, sql, e);
    }
}
