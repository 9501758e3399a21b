/*
 * Loads, queries and writes the rows of the Vehicles table for CCarsDB, on the connection held by
 * its CDatabaseObject base. getCars reads each row through ReadCar into m_cars and gives each car
 * its daily rates; getCarName and getCurrentOdometers then work only on that loaded list. Writes
 * are built from CarColumns, the one list of columns with their SQL values: insertCar writes all
 * of them, while rewriteCar compares the lists of the car before and after editing and sets only
 * the columns that differ. addCar, updateCar and deleteCar run their statements inside
 * SaveInOneStep, and the private helpers are reached only from within such a step. Each operation
 * catches DbError itself, reports it with its own call-site number and returns its failure value.
 */
#include "shared/data/CarsDB.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/db/DbError.h"
#include "shared/core/TraceLog.h"
#include "shared/data/MaintenancePlanDatabaseObject.h"
#include "shared/data/OdometerValuesDatabaseObject.h"
#include "shared/data/RowReader.h"
#include "shared/data/SqlValue.h"
#include "shared/data/UserPreferences.h"

namespace {

// Every message of this file uses this wording except deleteCar's, which passes Capitalised.
constexpr auto kWording = QueryErrorWording::Lowercase;

// One generator for NewGuid and makeCustomStyleID, seeded once from std::random_device on its
// first call.
std::mt19937& Random() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// A new random (version 4) GUID in the text form VehicleIDs have always had.
std::string NewGuid() {
    std::uniform_int_distribution<unsigned> byte(0, 255);
    unsigned char bytes[16];
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(Random()));
    // The high nibble of byte 6 becomes 4 (the version) and the top two bits of byte 8 become 10
    // (the variant): 0xA7 in byte 6 becomes 0x47, and 0xF3 in byte 8 becomes 0xB3.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 hex digits and 4 hyphens make 36 characters, plus the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// True is stored as -1 and false as 0; ReadCar's yes() reads back only -1 as true, so any other
// non-zero value reads as false.
std::string YesNo(bool value) {
    return value ? "-1" : "0";
}

// Logs an id that IsVehicleId rejects under `method`; callers then return false without touching
// the database.
bool CheckVehicleId(const char* method, const std::string& VehicleID) {
    if (sqlvalue::IsVehicleId(VehicleID)) return true;
    TraceLog(method, TRACE_ERROR, "Invalid vehicle id - " + VehicleID);
    return false;
}

// The columns a car's row is written with, each with its SQL value: texts cut to their
// columns, dates as date literals (left out when not valid, so the column keeps what it holds).
std::vector<std::pair<const char*, std::string>> CarColumns(const CCar& car) {
    // VehicleID, MaintenancePlanID and Selected are not in this list: insertCar adds the first two
    // itself, and rewriteCar never writes them through it.
    std::vector<std::pair<const char*, std::string>> columns = {
        {"Name", sqlvalue::Quoted(car.Name, 30)},
        {"StyleID", sqlvalue::Quoted(car.StyleID)},
        {"MakeID", sqlvalue::Quoted(car.MakeID)},
        {"Make", sqlvalue::Quoted(car.Make, 30)},
        {"ModelID", sqlvalue::Quoted(car.ModelID)},
        {"Model", sqlvalue::Quoted(car.Model, 30)},
        {"Style", sqlvalue::Quoted(car.Style, 65)},
        {"StyleYear", std::to_string(car.StyleYear)},
        {"DriveType", sqlvalue::Quoted(car.DriveType, 50)},
        {"Engine", sqlvalue::Quoted(car.Engine, 50)},
        {"Transmission", sqlvalue::Quoted(car.Transmission, 50)},
        {"Region", sqlvalue::Quoted(car.Region, 50)},
        {"Custom", YesNo(car.Custom)},
        {"DrivingCondition", sqlvalue::Quoted(car.DrivingCondition, 1)},
        {"Notes", sqlvalue::Quoted(car.Notes)},
        {"VIN", sqlvalue::Quoted(car.VIN, 50)},
        {"Color", sqlvalue::Quoted(car.Color, 50)},
        {"PurchaseVendor", sqlvalue::Quoted(car.PurchaseVendor, 200)},
        {"PurchaseType", sqlvalue::Quoted(car.PurchaseType, 1)},
        {"PurchaseOrLease", sqlvalue::Quoted(car.PurchaseOrLease, 1)},
        {"PurchasePrice", sqlvalue::Number(car.PurchasePrice)},
        {"PurchaseOdometer", sqlvalue::Number(car.PurchaseOdometer)},
        {"Sold", YesNo(car.Sold)},
        {"SoldVendor", sqlvalue::Quoted(car.SoldVendor, 200)},
        {"SoldPrice", sqlvalue::Number(car.SoldPrice)},
        {"InsuranceProvider", sqlvalue::Quoted(car.InsuranceProvider, 50)},
        {"PolicyNumber", sqlvalue::Quoted(car.PolicyNumber, 30)},
        {"LicensePlate", sqlvalue::Quoted(car.LicensePlate, 20)},
    };
    if (car.PurchaseDate.IsValid()) columns.emplace_back("PurchaseDate", sqlvalue::Date(car.PurchaseDate));
    if (car.SoldDate.IsValid()) columns.emplace_back("SoldDate", sqlvalue::Date(car.SoldDate));
    return columns;
}

// Fills `car` from the current row. Fields read through text() and number() keep their value when
// the column is NULL, so a freshly built CCar keeps its defaults; Name and VehicleID become empty
// instead, and a NULL date becomes Null, so a valid date never carries over.
void ReadCar(const jv::db::Recordset& rs, CCar& car) {
    const auto text = [&rs](const char* name, std::string& field) {
        if (auto value = rs.GetText(name)) field = *value;
    };
    // The purchase and sale figures as stored, not rounded to a float.
    const auto number = [&rs](const char* name, double& field) {
        if (auto value = rs.GetDouble(name)) field = *value;
    };
    const auto date = [&rs](const char* name, jv::DateTime& field) {
        if (auto value = rs.GetDate(name)) {
            field = *value;
        } else {
            field = jv::DateTime::Null();
        }
    };
    // A NULL column counts as 0, so it reads as false.
    const auto yes = [&rs](const char* name) { return rs.GetInt(name).value_or(0) == -1; };

    car.Name = rs.GetText("Name").value_or("");
    car.Selected = yes("Selected");
    car.VehicleID = rs.GetText("vehicleid").value_or("");
    text("MakeID", car.MakeID);
    text("Make", car.Make);
    text("ModelID", car.ModelID);
    text("Model", car.Model);
    text("Style", car.Style);
    text("StyleID", car.StyleID);
    car.Custom = yes("Custom");
    date("PurchaseDate", car.PurchaseDate);
    text("Notes", car.Notes);
    text("DrivingCondition", car.DrivingCondition);
    car.StyleYear = rs.GetInt("StyleYear").value_or(0);
    text("DriveType", car.DriveType);
    text("Engine", car.Engine);
    text("Transmission", car.Transmission);
    text("Region", car.Region);
    text("VIN", car.VIN);
    text("Color", car.Color);
    text("PurchaseVendor", car.PurchaseVendor);
    text("PurchaseType", car.PurchaseType);
    text("PurchaseOrLease", car.PurchaseOrLease);
    number("PurchasePrice", car.PurchasePrice);
    number("PurchaseOdometer", car.PurchaseOdometer);
    car.Sold = yes("Sold");
    date("SoldDate", car.SoldDate);
    text("SoldVendor", car.SoldVendor);
    text("InsuranceProvider", car.InsuranceProvider);
    text("PolicyNumber", car.PolicyNumber);
    text("LicensePlate", car.LicensePlate);
    number("SoldPrice", car.SoldPrice);
    // The plan id is stored as an integer and kept on the car as its decimal text, which insertCar
    // and linkMaintenancePlan put into SQL unquoted; a NULL leaves the car's plan id as it was.
    if (auto plan = rs.GetInt("MaintenancePlanID")) car.MaintenancePlan.MaintenancePlanID = std::to_string(*plan);
}

}  // namespace

bool CCarsDB::getCars(std::string VehicleID, CUserPreferences& prefs) {
    constexpr const char* kMethod = "CCarsDB::getCars";
    // The id may be a LIKE pattern ("%" for all cars) and is spliced into the statement as it
    // stands, so it has to pass IsVehicleIdPattern first.
    if (!sqlvalue::IsVehicleIdPattern(VehicleID)) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid vehicle id - " + VehicleID);
        return false;
    }
    std::string sql =
        "SELECT name, vehicleid, MakeID, Make, ModelID, Model, Style, StyleID, StyleYear, DriveType, Engine, "
        "Transmission, Region, Custom, DrivingCondition, Notes, VIN, Color, PurchaseDate, PurchaseVendor, "
        "PurchaseType, PurchaseOrLease, PurchasePrice, PurchaseOdometer, Sold, SoldDate, SoldVendor, SoldPrice, "
        "InsuranceProvider, PolicyNumber, LicensePlate, MaintenancePlanID, Selected FROM vehicles Where VehicleID like "
        "'" +
        VehicleID + "'";
    // YesNo stores 0 for an unsold car, so this leaves out every car marked sold.
    if (!prefs.ShowSoldCars) sql += " and Sold=0";
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return false;
        // The list is cleared only once the query has opened, so a query that could not run leaves
        // the earlier cars. The rows are appended in the order the recordset gives them, as the
        // query has no ORDER BY.
        m_cars.clear();
        // One odometer object on the same connection serves every row.
        COdometerValuesDatabaseObject odometers(m_connection);
        ForEachRow(rs, {"Vehicles", "VehicleID"}, kMethod, "the car list", [&](const jv::db::Recordset& row) {
            // A fresh CCar for each row, so no field carries over from the car before; its daily
            // rates are worked out before it is copied into m_cars.
            CCar car;
            ReadCar(row, car);
            odometers.GetDailyRates(car, prefs);
            m_cars.push_back(car);
        });
        rs.Close();
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 345, sql, e, kWording);
        return false;
    }
}

// Searches only the cars the last getCars loaded, without a query; the first car with that id
// wins.
std::string CCarsDB::getCarName(const std::string& VehicleID) const {
    for (const CCar& car : m_cars) {
        if (car.VehicleID == VehicleID) return car.Name;
    }
    // "%" is the pattern getCars takes for all cars.
    return VehicleID == "%" ? "All Cars" : "";
}

bool CCarsDB::isCarNameUnique(std::string name) {
    // Names are stored cut to 30 characters, so that is what a new name must not repeat.
    const std::string sql = "SELECT vehicleid FROM vehicles Where Name = " + sqlvalue::Quoted(name, 30);
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        // A recordset that is not open (no connection) counts as unique, while a failed query
        // returns false below, so that case counts as not unique.
        if (!rs.IsOpen() || rs.IsEOF()) return true;
        rs.Close();
        return false;
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::isCarNameUnique", 830, sql, e, kWording);
        return false;
    }
}

// A count of 0 comes back for an empty table, a missing connection and a failed query alike.
int CCarsDB::getCarCount(bool includeSold) {
    std::string sql = "SELECT count(vehicleid) as carcount FROM vehicles";
    if (!includeSold) sql += " Where Sold=0";
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) return 0;
        const int count = rs.GetInt("carcount").value_or(0);
        rs.Close();
        return count;
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::getCarCount", 870, sql, e, kWording);
        return 0;
    }
}

bool CCarsDB::isCarStored(const std::string& VehicleID) {
    // An id that IsVehicleId rejects is answered false without a query.
    if (!sqlvalue::IsVehicleId(VehicleID)) return false;
    const std::string sql = "SELECT VehicleID FROM Vehicles WHERE VehicleID = " + sqlvalue::Quoted(VehicleID);
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        return rs.IsOpen() && !rs.IsEOF();
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::isCarStored", 875, sql, e, kWording);
        return true;
    }
}

// Picks a random "JV" id of six digits that no stored car uses; 417 gives "JV000417".
bool CCarsDB::makeCustomStyleID(CCar& car) {
    std::uniform_int_distribution<int> number(0, 32767);
    std::string sql;
    try {
        // There are 32,768 such ids; give up long before trying forever.
        for (int attempt = 0; attempt < 100000; ++attempt) {
            char styleID[16];
            std::snprintf(styleID, sizeof styleID, "JV%06d", number(Random()));
            sql = std::string("select StyleID from vehicles where StyleID='") + styleID + "'";
            jv::db::Recordset rs = ExecuteQuery(sql);
            // A recordset that is not open is turned into a DbError, so the catch below reports it
            // with its statement like any failed query.
            if (!rs.IsOpen()) throw jv::db::DbError("CCarsDB", "No recordset", "", sql);
            const bool taken = !rs.IsEOF();
            rs.Close();
            if (!taken) {
                car.StyleID = styleID;
                return true;
            }
        }
        // Logged under addCar, the operation this runs within.
        TraceLog("CCarsDB::addCar", TRACE_ERROR, "No free style id for a custom car");
        return false;
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::addCar", 87, sql, e, kWording);
        return false;
    }
}

bool CCarsDB::addCar(CCar& car) {
    // The car, its plan and the plan's items are stored together or not at all; the custom style
    // id is checked free within the same step, so the other program cannot take it meanwhile.
    return SaveInOneStep([&] { return insertCar(car); }, "CCarsDB::addCar", 197, kWording);
}

bool CCarsDB::insertCar(CCar& car) {
    CMaintenancePlanDatabaseObject plans(m_connection);
    // The plan is added first because the car's row needs the plan id that AddMaintenancePlan
    // sets; if any later step fails, SaveInOneStep undoes the plan as well.
    if (!plans.AddMaintenancePlan(car.MaintenancePlan)) return false;
    // Every call gives the car a new id, replacing any id it had.
    car.VehicleID = NewGuid();
    if (car.Custom && !makeCustomStyleID(car)) return false;

    std::string columns = "VehicleID, MaintenancePlanID";
    // Both lists start with the id and plan id, then take each column and its value from the same
    // pair, so they stay in the same order.
    std::string values = sqlvalue::Quoted(car.VehicleID) + ", " + car.MaintenancePlan.MaintenancePlanID;
    for (const auto& [column, value] : CarColumns(car)) {
        columns += ", ";
        columns += column;
        values += ", " + value;
    }

    const std::string sql = "INSERT into vehicles (" + columns + ") values(" + values + ")";
    try {
        // ExecuteCommand returns false only without a connection; a failed statement throws
        // instead.
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::addCar", 196, sql, e, kWording);
        return false;
    }
}

bool CCarsDB::updateCar(CCar& car, const CCar& before) {
    // The id is checked before SaveInOneStep, so an invalid id never opens a transaction.
    if (!CheckVehicleId("CCarsDB::updateCar", car.VehicleID)) return false;
    // The car's row and its plan change together or not at all.
    return SaveInOneStep([&] { return rewriteCar(car, before); }, "CCarsDB::updateCar", 265, kWording);
}

bool CCarsDB::rewriteCar(CCar& car, const CCar& before) {
    constexpr const char* kMethod = "CCarsDB::updateCar";
    // A column is written when its value as it would be stored differs from what the page read:
    // what the user left alone may have been changed by another program meanwhile, and stands.
    const auto read = CarColumns(before);
    // True when the page's list holds the same column with exactly the same SQL text. A Name
    // changed only after its 30th character cuts to the same literal, so it is not written. A date
    // left out of `before` (not valid then) counts as changed.
    const auto unchanged = [&read](const char* column, const std::string& value) {
        return std::any_of(read.begin(), read.end(),
                           [&](const auto& was) { return std::strcmp(was.first, column) == 0 && was.second == value; });
    };
    std::string sql = "UPDATE Vehicles set ";
    // Stays empty until a column is added, which then tells whether the UPDATE has anything to
    // set.
    const char* separator = "";
    for (const auto& [column, value] : CarColumns(car)) {
        if (unchanged(column, value)) continue;
        sql += separator;
        sql += column;
        sql += "=" + value;
        separator = ", ";
    }
    // The id has passed CheckVehicleId in updateCar, before the step began.
    sql += " where VehicleID=" + sqlvalue::Quoted(car.VehicleID);
    try {
        // Nothing changed in the row: only the plan is saved.
        if (*separator != '\0' && !ExecuteCommand(sql)) return false;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 264, sql, e, kWording);
        return false;
    }

    CMaintenancePlanDatabaseObject plans(m_connection);
    // A plan that has an id is saved in place, and the car's row keeps pointing at it.
    if (!car.MaintenancePlan.MaintenancePlanID.empty()) return plans.SaveMaintenancePlan(car.MaintenancePlan);
    // A plan fetched again for a stored car has no id yet: it replaces the car's plan. The old
    // plan and its items go, within the same step, so no plan is left that no car uses.
    std::string oldPlanID;
    // The old id has to be read before linkMaintenancePlan, since afterwards the row holds the new
    // one.
    if (!readMaintenancePlanID(car.VehicleID, oldPlanID)) return false;
    if (!plans.AddMaintenancePlan(car.MaintenancePlan) || !linkMaintenancePlan(car)) return false;
    // Nothing is deleted when the car had no plan or still has the same one; deleteMaintenancePlan
    // keeps the plan if another car still uses it.
    return oldPlanID.empty() || oldPlanID == car.MaintenancePlan.MaintenancePlanID || deleteMaintenancePlan(oldPlanID);
}

// Leaves planID as passed when the car has no row or a NULL plan id, and still returns true;
// rewriteCar passes it empty.
bool CCarsDB::readMaintenancePlanID(const std::string& VehicleID, std::string& planID) {
    const std::string sql = "SELECT MaintenancePlanID FROM Vehicles where VehicleID=" + sqlvalue::Quoted(VehicleID);
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return false;
        if (!rs.IsEOF()) {
            if (auto id = rs.GetInt("MaintenancePlanID")) planID = std::to_string(*id);
        }
        rs.Close();
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::updateCar", 288, sql, e, kWording);
        return false;
    }
}

bool CCarsDB::deleteMaintenancePlan(const std::string& planID) {
    std::string sql;
    try {
        // Another car still on the plan keeps it.
        sql = "SELECT count(*) as users FROM Vehicles where MaintenancePlanID=" + planID;
        jv::db::Recordset rs = ExecuteQuery(sql);
        // A recordset that is not open, or no row, counts as unused.
        const bool used = rs.IsOpen() && !rs.IsEOF() && rs.GetInt("users").value_or(0) > 0;
        rs.Close();
        if (used) return true;
        // The items go before their plan, so no item is left pointing at a plan that is gone.
        sql = "DELETE from MaintenancePlanItems where MaintenancePlanID=" + planID;
        if (!ExecuteCommand(sql)) return false;
        sql = "DELETE from MaintenancePlan where MaintenancePlanID=" + planID;
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::updateCar", 289, sql, e, kWording);
        return false;
    }
}

bool CCarsDB::linkMaintenancePlan(const CCar& car) {
    // The plan id is numeric text from AddMaintenancePlan and goes in unquoted.
    const std::string sql = "UPDATE Vehicles set MaintenancePlanID=" + car.MaintenancePlan.MaintenancePlanID +
                            " where VehicleID=" + sqlvalue::Quoted(car.VehicleID);
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError("CCarsDB::updateCar", 290, sql, e, kWording);
        return false;
    }
}

bool CCarsDB::soldCar(const std::string& VehicleID, const std::string& soldDate, const std::string& soldPrice,
                      const std::string& soldVendor) {
    constexpr const char* kMethod = "CCarsDB::soldCar";
    if (!CheckVehicleId(kMethod, VehicleID)) return false;
    // Each optional part ends with a comma because SoldVendor always follows. A date without a
    // price gives "UPDATE Vehicles set SoldDate=..., SoldVendor='...', Sold=-1 where
    // VehicleID='...'".
    std::string sql = "UPDATE Vehicles set";
    if (!soldDate.empty()) {
        const auto date = sqlvalue::ParseDate(soldDate);
        // Text that does not parse rejects the whole sale before anything is written; empty text
        // leaves the stored date as it is.
        if (!date) {
            TraceLog(kMethod, TRACE_ERROR, "Invalid date - " + soldDate);
            return false;
        }
        sql += " SoldDate=" + sqlvalue::Date(*date) + ",";
    }
    if (!soldPrice.empty()) {
        const auto price = sqlvalue::ParseSingle(soldPrice);
        if (!price) {
            TraceLog(kMethod, TRACE_ERROR, "Invalid price - " + soldPrice);
            return false;
        }
        sql += " SoldPrice=" + sqlvalue::Number(*price) + ",";
    }
    // Sold=-1 is the true value YesNo writes, and the vendor is cut to 200 characters as
    // CarColumns cuts it; an empty vendor is written too. The id has passed CheckVehicleId above.
    sql += " SoldVendor=" + sqlvalue::Quoted(soldVendor, 200) + ", Sold=-1 where VehicleID='" + VehicleID + "'";
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 598, sql, e, kWording);
        return false;
    }
}

bool CCarsDB::deleteCar(const std::string& VehicleID) {
    constexpr const char* kMethod = "CCarsDB::deleteCar";
    if (!CheckVehicleId(kMethod, VehicleID)) return false;
    // The order matters: ServiceItems go before Services, and the plan items and plans before
    // Vehicles, because their subqueries find the rows through the Services and Vehicles rows that
    // still exist; the car's own row goes last.
    static const char* const kStatements[] = {
        "DELETE from Accidents where VehicleID='",
        "DELETE from Expenses where VehicleID='",
        "DELETE from ServiceItems where ServiceID in (SELECT ServiceID from Services where VehicleID='",
        "DELETE from Services where VehicleID='",
        "DELETE from Trips where VehicleID='",
        "DELETE from MaintenancePlanItems where MaintenancePlanID in (SELECT MaintenancePlanID from Vehicles where "
        "VehicleID='",
        "DELETE from MaintenancePlan where MaintenancePlanID in (SELECT MaintenancePlanID from Vehicles where "
        "VehicleID='",
        "DELETE from FuelPurchases where VehicleID='",
        "DELETE from OdometerValues where VehicleID='",
        "DELETE from Vehicles where VehicleID='",
    };
    // The car and all its rows go in one write, or nothing does; a failure is told once the write
    // is undone.
    return SaveInOneStep(
        [&] {
            for (const char* statement : kStatements) {
                std::string sql = statement + VehicleID + "'";
                // The statements with a subquery need a closing parenthesis after the id: "...
                // where VehicleID='<id>')".
                if (std::strstr(statement, "(SELECT") != nullptr) sql += ")";
                // ExecuteCommand returns false only without a connection; a failed statement
                // throws, and SaveInOneStep reports it with the capitalised wording.
                if (!ExecuteCommand(sql)) return false;
            }
            return true;
        },
        kMethod, 799, QueryErrorWording::Capitalised);
}

bool CCarsDB::getOdometerAtDate(CCar& car, COdometerValue& value, CUserPreferences& /*prefs*/) {
    // A date that is not valid has no odometer; the span to it would read as 0 days.
    if (!value.OdometerDate.IsValid()) return false;
    COdometerValuesDatabaseObject odometers(m_connection);
    // The reading of that exact day comes first.
    if (odometers.GetOdometerValue(car.VehicleID, value.OdometerDate, value)) return true;
    COdometerValue last;
    // A car without any reading gets no estimate.
    if (!odometers.GetLastOdometerValue(car.VehicleID, last)) return false;
    return estimateFromLast(car, last, value);
}

bool CCarsDB::estimateFromLast(const CCar& car, const COdometerValue& last, COdometerValue& value) {
    // A forward rate of exactly 0 gives no estimate, so `value` is left as it was.
    if (car.ForwardRate == 0.0f) return false;
    const double days = COdometerValuesDatabaseObject::WholeDays(value.OdometerDate - last.OdometerDate);
    // Last reading 10,000, value date 30 days later and a rate of 40 give 11,200. A date before
    // the last reading counts back: 300 days earlier gives -2,000, stored as 0.
    const double odometer = last.OdometerValue + days * car.ForwardRate;
    value.OdometerValue = odometer > 0.0 ? static_cast<float>(odometer) : 0.0f;
    return true;
}

void CCarsDB::getCurrentOdometers(CUserPreferences& /*prefs*/) {
    // One moment for every car, so all estimates are carried to the same time.
    const jv::DateTime now = jv::CurrentClock().Now();
    COdometerValuesDatabaseObject odometers(m_connection);
    for (CCar& car : m_cars) {
        COdometerValue last;
        // A car without any reading keeps its CurrentOdometer and OdometerEstimated as they were.
        if (!odometers.GetLastOdometerValue(car.VehicleID, last)) continue;
        if (COdometerValuesDatabaseObject::WholeDays(now - last.OdometerDate) >= 1.0) {
            // No reading can be dated today, as the last one is a day old or more.
            COdometerValue estimate;
            estimate.OdometerDate = now;
            // With a forward rate of 0 no estimate is made, and the car keeps its earlier current
            // odometer.
            if (estimateFromLast(car, last, estimate)) {
                car.CurrentOdometer = estimate.OdometerValue;
                car.OdometerEstimated = true;
            }
        } else {
            car.CurrentOdometer = last.OdometerValue;
            car.OdometerEstimated = false;
        }
        // -1 marks an unknown purchase odometer; only a reading dated on the purchase date fills
        // it in, never an estimate.
        if (car.PurchaseOdometer == -1.0 && car.PurchaseDate.IsValid()) {
            COdometerValue purchase;
            if (odometers.GetOdometerValue(car.VehicleID, car.PurchaseDate, purchase)) {
                car.PurchaseOdometer = purchase.OdometerValue;
            }
        }
    }
}
