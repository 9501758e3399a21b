/*
 * Stores a car's odometer readings, one date and one value per row of OdometerValues, and derives
 * estimates from them: distance rates, the odometer on a given date and the date a given odometer
 * is reached. Writes check their ids and text first and refuse a value that another reading of the
 * same car already has. Estimates look for the nearest readings up to and after a key, then
 * interpolate between them or extrapolate with the car's ForwardRate or BackwardRate, which
 * GetDailyRates sets. With m_keepReadings set, these bounds come from per-car data kept in this
 * object and in carchanges::KeptForCar (CarReadings, a sorted copy or a ReadingIndex) instead of
 * from fresh aggregate queries.
 */
#include "shared/data/OdometerValuesDatabaseObject.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/db/DbError.h"
#include "shared/core/TraceLog.h"
#include "shared/data/Car.h"
#include "shared/data/CarChanges.h"
#include "shared/data/RowReader.h"
#include "shared/data/SqlValue.h"
#include "shared/data/UserPreferences.h"

namespace {

// Shared by all ReportQueryError calls of this file, so their reports use one wording.
constexpr auto kWording = QueryErrorWording::Capitalised;
// WholeDays adds this away from zero before truncating, so a span that date arithmetic leaves a
// hair short of a whole day still counts as that day.
constexpr double kHalfSecond = 5.787037037037037e-06;  // of a day
// Beyond this many days a date would leave the range dates can hold.
constexpr double kLargestSpan = 3615897.0;

// Logs a malformed id under method's name and returns false. Called before VehicleID is quoted
// into a statement.
bool CheckVehicleId(const char* method, const std::string& VehicleID) {
    if (sqlvalue::IsVehicleId(VehicleID)) return true;
    TraceLog(method, TRACE_ERROR, "Invalid vehicle id - " + VehicleID);
    return false;
}

// The date a span of days away, or an invalid date when the span is not a usable number.
jv::DateTime AddSpan(const jv::DateTime& date, double span) {
    // E.g. a NaN span from 0/0, or a span of millions of years from a tiny rate, gives the invalid
    // date instead of one out of range.
    if (!std::isfinite(span) || std::fabs(span) > kLargestSpan) return jv::DateTime::Invalid();
    return date + span;
}

// One car's rows. A checked VehicleID holds no wildcard, so equality finds what "like" would,
// and lets the engine go straight to the car's rows through the index.
std::string WhereVehicle(const std::string& VehicleID) {
    return "WHERE VehicleID = '" + VehicleID + "'";
}

// Aggregates of one car's readings, each as a subquery of its own, so that each is one step
// into an index (dates: OdometerValuesByVehicle, values: OdometerValuesByValue) however many
// readings the car has; several aggregates in one SELECT would read every reading of the car.
std::string CarAggregates(const std::string& VehicleID,
                          std::initializer_list<std::pair<const char*, const char*>> aggregates) {
    // E.g. two pairs give one SELECT of two subqueries, each of the form (SELECT min(OdometerDate)
    // FROM OdometerValues WHERE VehicleID = '...') as FirstDate, which returns one row with one
    // column per pair.
    std::string sql = "SELECT ";
    for (const auto& [aggregate, name] : aggregates) {
        // Seven is the length of "SELECT ", so a comma goes before every subquery but the first.
        if (sql.size() > 7) sql += ", ";
        sql += std::string("(SELECT ") + aggregate + " FROM OdometerValues " + WhereVehicle(VehicleID) + ") as " + name;
    }
    return sql;
}

// Beyond this a whole number read as a double may not be the number stored.
constexpr double kLargestExactWhole = 9007199254740992.0;

}  // namespace

// Per-car result of ReadingsOf, shared through KeptForCar: ordered tells whether OrderedBound may
// answer for this car, and bounds holds the answers it has already worked out.
struct COdometerValuesDatabaseObject::CarReadings {
    bool ordered = false;
    // The bounds worked out so far, by (byDate, side, key).
    struct Bound {
        bool found = false;
        jv::DateTime date;
        float value = 0.0f;
    };
    // mutable because OrderedBound fills it through a const CarReadings. The same (byDate, side,
    // key) asked twice runs no statement the second time.
    mutable std::map<std::tuple<bool, Side, double>, Bound> bounds;
};

double COdometerValuesDatabaseObject::WholeDays(double span) {
    return std::trunc(span + (span < 0 ? -kHalfSecond : kHalfSecond));
}

// True when no other reading of this car has exactly this value. A non-empty odometerValueID is
// the reading being edited and is left out of the search. Unparsable text or a malformed id gives
// false; a recordset that does not open gives true.
bool COdometerValuesDatabaseObject::IsOdometerValueValid(const std::string& odometerValueID,
                                                         const std::string& VehicleID, const std::string& /*dateText*/,
                                                         const std::string& valueText) {
    const auto value = sqlvalue::ParseNumber(valueText);
    if (!value || !sqlvalue::IsVehicleId(VehicleID) ||
        (!odometerValueID.empty() && !sqlvalue::IsRecordId(odometerValueID))) {
        return false;
    }
    std::string sql = "SELECT OdometerDate FROM OdometerValues  " + WhereVehicle(VehicleID) +
                      " AND OdometerValue = " + sqlvalue::Number(*value);
    // Leaves out the reading being updated, so saving it again with its own value still passes.
    if (!odometerValueID.empty()) sql += " AND OdometerValueID <> " + odometerValueID;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen()) return true;
        // Any matching row means the value already belongs to another reading.
        const bool unique = rs.IsEOF();
        rs.Close();
        return unique;
    } catch (const jv::db::DbError& e) {
        ReportQueryError("COdometerValuesDatabaseObject::IsOdometerValueValid", 111, sql, e, kWording);
        return false;
    }
}

// Checks run in order: value, date, vehicle id, then the duplicate query; each failing step logs
// or returns false before anything is written. The value is parsed as a single for storing, while
// the duplicate check parses the same text as a number.
bool COdometerValuesDatabaseObject::AddOdometerValue(const std::string& VehicleID, const std::string& dateText,
                                                     const std::string& valueText) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::AddOdometerValue";
    const auto value = sqlvalue::ParseSingle(valueText);
    if (!value) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid odometer value - " + valueText);
        return false;
    }
    const auto date = sqlvalue::ParseDate(dateText);
    if (!date) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid date - " + dateText);
        return false;
    }
    if (!CheckVehicleId(kMethod, VehicleID)) return false;
    if (!IsOdometerValueValid("", VehicleID, dateText, valueText)) return false;
    const std::string sql = "Insert into OdometerValues (VehicleID, OdometerDate, OdometerValue) values('" + VehicleID +
                            "', " + sqlvalue::Date(*date) + ", " + sqlvalue::Number(*value) + ")";
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 76, sql, e, kWording);
        return false;
    }
}

// VehicleID is rewritten too, so the reading can be moved to another car; the duplicate check is
// made against the car given here.
bool COdometerValuesDatabaseObject::UpdateOdometerValue(const std::string& odometerValueID,
                                                        const std::string& VehicleID, const std::string& dateText,
                                                        const std::string& valueText) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::UpdateOdometerValue";
    const auto date = sqlvalue::ParseDate(dateText);
    if (!date) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid date - " + dateText);
        return false;
    }
    const auto value = sqlvalue::ParseSingle(valueText);
    if (!value) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid odometer value - " + valueText);
        return false;
    }
    if (!sqlvalue::IsRecordId(odometerValueID)) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid odometer value id - " + odometerValueID);
        return false;
    }
    if (!CheckVehicleId(kMethod, VehicleID)) return false;
    if (!IsOdometerValueValid(odometerValueID, VehicleID, dateText, valueText)) return false;
    const std::string sql = "Update OdometerValues set VehicleID='" + VehicleID +
                            "', OdometerDate=" + sqlvalue::Date(*date) + ", OdometerValue=" + sqlvalue::Number(*value) +
                            " Where OdometerValueID=" + odometerValueID;
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 174, sql, e, kWording);
        return false;
    }
}

// Deletes one reading by its id; the id goes in unquoted, hence the IsRecordId check first.
bool COdometerValuesDatabaseObject::DeleteOdometerValue(const std::string& odometerValueID) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::DeleteOdometerValue";
    if (!sqlvalue::IsRecordId(odometerValueID)) {
        TraceLog(kMethod, TRACE_ERROR, "Invalid odometer value id - " + odometerValueID);
        return false;
    }
    const std::string sql = "Delete from OdometerValues where OdometerValueID=" + odometerValueID;
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 488, sql, e, kWording);
        return false;
    }
}

// Parses dateText and hands over to the DateTime overload. An empty id or an empty date gives
// false with no trace.
bool COdometerValuesDatabaseObject::DeleteOdometerValue(const std::string& VehicleID, const std::string& dateText,
                                                        double value) {
    if (VehicleID.empty() || dateText.empty()) return false;
    const auto date = sqlvalue::ParseDate(dateText);
    if (!date) {
        TraceLog("COdometerValuesDatabaseObject::DeleteOdometerValue", TRACE_ERROR, "Invalid date - " + dateText);
        return false;
    }
    return DeleteOdometerValue(VehicleID, *date, value);
}

// Deletes the car's reading on exactly that date whose OdometerValue meets sqlvalue::WithinOne
// against value, rather than an exact equality on the number.
bool COdometerValuesDatabaseObject::DeleteOdometerValue(const std::string& VehicleID, const jv::DateTime& date,
                                                        double value) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::DeleteOdometerValue";
    if (VehicleID.empty() || !date.IsValid()) return false;
    if (!CheckVehicleId(kMethod, VehicleID)) return false;
    const std::string sql = "Delete from OdometerValues where VehicleID='" + VehicleID +
                            "' and OdometerDate=" + sqlvalue::Date(date) + " and " +
                            sqlvalue::WithinOne("OdometerValue", value);
    try {
        return ExecuteCommand(sql);
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 461, sql, e, kWording);
        return false;
    }
}

// Column list, table, alias, key, sort order and error-report details for CRegisterQuery, built
// once on the first call and reused afterwards.
const RegisterListing& COdometerValuesDatabaseObject::Listing() {
    static const RegisterListing listing{"OdometerValueID, OdometerDate, OdometerValue, ov.VehicleID",
                                         "OdometerValues",
                                         "ov",
                                         "OdometerValueID",
                                         "OdometerDate, OdometerValue",
                                         nullptr,
                                         "COdometerValuesDatabaseObject::GetOdometerValues",
                                         213,
                                         kWording};
    return listing;
}

// A null value reads as -1 and a null date leaves the default date, so rows with gaps are still
// listed.
COdometerValue COdometerValuesDatabaseObject::ReadEntry(const jv::db::Recordset& rs) {
    COdometerValue value;
    value.OdometerValueID = rs.GetInt("OdometerValueID").value_or(0);
    if (auto date = rs.GetDate("OdometerDate")) value.OdometerDate = *date;
    value.OdometerValue = rs.GetSingle("OdometerValue").value_or(-1.0f);
    value.VehicleID = rs.GetText("VehicleID").value_or("");
    return value;
}

// Every row CRegisterQuery returns for VehicleIDPattern is appended to values, in the order
// Listing sets; values is not cleared first.
bool COdometerValuesDatabaseObject::GetOdometerValues(const std::string& VehicleIDPattern,
                                                      std::vector<COdometerValue>& values,
                                                      const CUserPreferences& prefs) {
    return CRegisterQuery(GetConnection(), Listing(), VehicleIDPattern, prefs)
        .ReadAll([&values](const jv::db::Recordset& rs) { values.push_back(ReadEntry(rs)); });
}

// Finds the reading on exactly that date and takes the first row returned. A null value keeps
// value.OdometerValue as it was passed in.
bool COdometerValuesDatabaseObject::GetOdometerValue(const std::string& VehicleID, const jv::DateTime& date,
                                                     COdometerValue& value) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::GetOdometerValue";
    if (VehicleID.empty() || !date.IsValid()) return false;
    if (!CheckVehicleId(kMethod, VehicleID)) return false;
    const std::string sql = "SELECT OdometerValue FROM OdometerValues  " + WhereVehicle(VehicleID) +
                            " AND OdometerDate=" + sqlvalue::Date(date);
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) return false;
        value.OdometerValue = rs.GetSingle("OdometerValue").value_or(value.OdometerValue);
        value.OdometerDate = date;
        value.VehicleID = VehicleID;
        rs.Close();
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 409, sql, e, kWording);
        return false;
    }
}

// Runs a one-row query and copies its date and value into value only when both are non-null. A car
// with no readings gets nulls from min() and max(), so the result is false with value unchanged.
bool COdometerValuesDatabaseObject::ReadAggregate(const char* method, int line, const std::string& sql,
                                                  const char* dateColumn, const char* valueColumn,
                                                  const std::string& VehicleID, COdometerValue& value) {
    if (!CheckVehicleId(method, VehicleID)) return false;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) return false;
        const auto date = rs.GetDate(dateColumn);
        const auto odometer = rs.GetSingle(valueColumn);
        rs.Close();
        if (!date || !odometer) return false;
        value.OdometerValue = *odometer;
        value.OdometerDate = *date;
        value.VehicleID = VehicleID;
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e, kWording);
        return false;
    }
}

// The earliest date and the lowest value are found separately; they belong to the same reading
// only while values rise with dates.
bool COdometerValuesDatabaseObject::GetFirstOdometerValue(const std::string& VehicleID, COdometerValue& value) {
    return ReadAggregate(
        "COdometerValuesDatabaseObject::GetFirstOdometerValue", 257,
        CarAggregates(VehicleID, {{"min(OdometerDate)", "FirstDate"}, {"min(OdometerValue)", "FirstOdometer"}}),
        "FirstDate", "FirstOdometer", VehicleID, value);
}

// Latest date and highest value, each found on its own, as for the first reading.
bool COdometerValuesDatabaseObject::GetLastOdometerValue(const std::string& VehicleID, COdometerValue& value) {
    return ReadAggregate(
        "COdometerValuesDatabaseObject::GetLastOdometerValue", 304,
        CarAggregates(VehicleID, {{"max(OdometerDate)", "LastDate"}, {"max(OdometerValue)", "LastOdometer"}}),
        "LastDate", "LastOdometer", VehicleID, value);
}

// The purchase pair is read from the car's Vehicles row into a local first, so value changes only
// when a real reading is found.
bool COdometerValuesDatabaseObject::GetPurchaseOdometerValue(const std::string& VehicleID, COdometerValue& value) {
    COdometerValue purchase;
    if (!ReadAggregate("COdometerValuesDatabaseObject::GetPurchaseOdometerValue", 351,
                       "SELECT PurchaseOdometer, PurchaseDate FROM Vehicles " + WhereVehicle(VehicleID), "PurchaseDate",
                       "PurchaseOdometer", VehicleID, purchase)) {
        return false;
    }
    // -1 is how an unknown purchase odometer is stored: it is no reading.
    if (purchase.OdometerValue < 0.0f) return false;
    value = purchase;
    return true;
}

bool COdometerValuesDatabaseObject::GetOdometerValueFromModelYear(int modelYear, COdometerValue& value) {
    // Starts at 1 January of the model year; a year the date type cannot hold gives a trace and
    // false.
    jv::DateTime date(modelYear, 1, 1, 0, 0, 0);
    if (!date.IsValid()) {
        TraceLog("COdometerValuesDatabaseObject::GetOdometerValueFromModelYear", TRACE_ERROR,
                 "Error calculating date for original odometer.");
        return false;
    }
    while (date > jv::CurrentClock().Now()) date -= 180.0;
    value.OdometerDate = date;
    // The car is taken to have travelled nothing by that date.
    value.OdometerValue = 0.0f;
    return true;
}

// More than 180 whole days between the first and last reading dates counts as enough: 181 days
// passes and 180 does not. A car with no readings gives null dates and so false.
bool COdometerValuesDatabaseObject::ThereAreEnoughOdometerValues(const std::string& VehicleID) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::ThereAreEnoughOdometerValues";
    if (!CheckVehicleId(kMethod, VehicleID)) return false;
    const std::string sql =
        CarAggregates(VehicleID, {{"max(OdometerDate)", "DateMax"}, {"min(OdometerDate)", "DateMin"}});
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) return false;
        const auto dateMax = rs.GetDate("DateMax");
        const auto dateMin = rs.GetDate("DateMin");
        rs.Close();
        if (!dateMax || !dateMin) return false;
        return WholeDays(*dateMax - *dateMin) > 180.0;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 812, sql, e, kWording);
        return false;
    }
}

// Fills first, last, purchase and model year for DistanceRate with one aggregate query and one
// purchase lookup, so GetDailyRates computes both rates from a single read. Any null aggregate, as
// for a car with no readings, gives false.
bool COdometerValuesDatabaseObject::ReadRateInputs(const CCar& car, RateInputs& inputs) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::GetLastOdometerValue";
    if (!CheckVehicleId(kMethod, car.VehicleID)) return false;
    // First and last in one statement.
    const std::string sql = CarAggregates(car.VehicleID, {{"min(OdometerDate)", "FirstDate"},
                                                          {"min(OdometerValue)", "FirstOdometer"},
                                                          {"max(OdometerDate)", "LastDate"},
                                                          {"max(OdometerValue)", "LastOdometer"}});
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (!rs.IsOpen() || rs.IsEOF()) return false;
        const auto firstDate = rs.GetDate("FirstDate");
        const auto firstOdometer = rs.GetSingle("FirstOdometer");
        const auto lastDate = rs.GetDate("LastDate");
        const auto lastOdometer = rs.GetSingle("LastOdometer");
        rs.Close();
        if (!firstDate || !firstOdometer || !lastDate || !lastOdometer) return false;
        inputs.first.OdometerDate = *firstDate;
        inputs.first.OdometerValue = *firstOdometer;
        inputs.last.OdometerDate = *lastDate;
        inputs.last.OdometerValue = *lastOdometer;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(kMethod, 304, sql, e, kWording);
        return false;
    }
    // A missing purchase reading is no failure here; hasPurchase records it so DistanceRate can
    // skip that start.
    inputs.hasPurchase = GetPurchaseOdometerValue(car.VehicleID, inputs.purchase);
    inputs.modelYear = car.StyleYear;
    return true;
}

// Distance per unit between a start and the last reading. The start is the purchase reading when
// asked for and present, else the first reading, else 1 January of the model year at 0, taking the
// first candidate that passes.
float COdometerValuesDatabaseObject::DistanceRate(const RateInputs& inputs, const std::string& unit, bool usePurchase) {
    COdometerValue last = inputs.last;
    // The start is the first candidate that lies before the last reading in both date and value.
    const auto passes = [&last](const COdometerValue& start) {
        return last.OdometerValue > start.OdometerValue && start.OdometerDate < last.OdometerDate;
    };
    bool chosen = false;
    COdometerValue start, candidate;
    if (usePurchase && inputs.hasPurchase) {
        start = inputs.purchase;
        chosen = passes(start);
    }
    if (!chosen) {
        start = inputs.first;
        chosen = passes(start);
    }
    // The model-year start is tried only when neither earlier candidate passes; if it cannot be
    // made, start keeps the first reading.
    if (!chosen && GetOdometerValueFromModelYear(inputs.modelYear, candidate)) {
        start = candidate;
        chosen = passes(start);
    }
    if (!chosen) {
        // A car seen on one day only: take a day's travel to be 35.
        if (last.OdometerDate - start.OdometerDate != 0.0) return 0.0f;
        start.OdometerValue = 0.0f;
        last.OdometerValue = 35.0f;
        last.OdometerDate = start.OdometerDate + 1.0;
    }

    const float distance = last.OdometerValue - start.OdometerValue;
    // Whole days, so a span of 364.99999 days counts as 365.
    const double days = WholeDays(last.OdometerDate - start.OdometerDate);
    double divisor = 0.0;
    // Unit names must match exactly. E.g. 3000 over 365 days in Month: divisor 365 / 30.44 ≈
    // 11.99, rate ≈ 250. Any other unit leaves the divisor at 0.
    if (unit == "Year") {
        divisor = days / 365.25;
    } else if (unit == "Month") {
        divisor = days / 30.44;
    } else if (unit == "Week") {
        divisor = days / 7.0;
    } else if (unit == "Day") {
        divisor = days;
    }
    // Also covers a span that rounds to zero days, so no division by zero happens.
    if (divisor == 0.0) return 0.0f;
    return static_cast<float>(distance / divisor);
}

// Reads the inputs and computes one rate; 0 when the inputs cannot be read.
float COdometerValuesDatabaseObject::GetDistanceRate(CCar& car, const std::string& unit,
                                                     const CUserPreferences& /*prefs*/, bool usePurchase) {
    RateInputs inputs;
    if (!ReadRateInputs(car, inputs)) return 0.0f;
    return DistanceRate(inputs, unit, usePurchase);
}

// BackwardRate ignores the purchase reading and starts from the first reading; ForwardRate prefers
// the purchase reading. Both are set to 0 when the readings cannot be read.
void COdometerValuesDatabaseObject::GetDailyRates(CCar& car, const CUserPreferences& /*prefs*/) {
    RateInputs inputs;
    if (!ReadRateInputs(car, inputs)) {
        car.BackwardRate = 0.0f;
        car.ForwardRate = 0.0f;
        return;
    }
    car.BackwardRate = DistanceRate(inputs, "Day", false);
    car.ForwardRate = DistanceRate(inputs, "Day", true);
}

// Estimates when the car read zero. A first reading of 300 or less is the original itself.
// Otherwise, with over 180 days of readings, it extrapolates back from the first reading with
// BackwardRate. Failing that, 1 January of the model year at 0 is used.
bool COdometerValuesDatabaseObject::GetOriginalOdometer(CCar& car, COdometerValue& original,
                                                        const CUserPreferences& /*prefs*/) {
    COdometerValue first;
    if (GetFirstOdometerValue(car.VehicleID, first)) {
        if (first.OdometerValue <= 300.0f) {
            original = first;
            return true;
        }
        if (ThereAreEnoughOdometerValues(car.VehicleID)) {
            // A zero BackwardRate returns false at once instead of falling back to the model year.
            if (car.BackwardRate == 0.0f) return false;
            // E.g. a first reading of 12000 and a BackwardRate of 40 per day give a start 300 days
            // before the first reading, kept only if its year is not before the model year.
            const jv::DateTime start = AddSpan(first.OdometerDate, -(first.OdometerValue / car.BackwardRate));
            if (start.IsValid() && start.GetYear() >= car.StyleYear) {
                original.OdometerDate = start;
                original.OdometerValue = 0.0f;
                return true;
            }
        }
    }
    return GetOdometerValueFromModelYear(car.StyleYear, original);
}

// Unlike ReadAggregate, no row or a null column is no failure: it returns true with found false,
// and false only after a database error. A non-null column is copied into value even when the
// other one is null.
bool COdometerValuesDatabaseObject::ReadBound(const char* method, int line, const std::string& sql,
                                              const char* dateColumn, const char* valueColumn, COdometerValue& value,
                                              bool& found) {
    found = false;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        if (rs.IsOpen() && !rs.IsEOF()) {
            const auto date = rs.GetDate(dateColumn);
            const auto odometer = rs.GetSingle(valueColumn);
            if (date) value.OdometerDate = *date;
            if (odometer) value.OdometerValue = *odometer;
            found = date && odometer;
            rs.Close();
        }
        return true;
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e, kWording);
        return false;
    }
}

// Estimates the odometer on date from the car's readings around it, interpolating between both
// sides or extrapolating from one side with a rate. A non-finite result gives 0, and a negative
// one is raised to 0.
float COdometerValuesDatabaseObject::CalculateOdometerFromDate(CCar& car, const jv::DateTime& date,
                                                               const CUserPreferences& /*prefs*/) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::CalculateOdometerFromDate";
    if (!date.IsValid() || !CheckVehicleId(kMethod, car.VehicleID)) return 0.0f;
    const std::string fromCar = " FROM OdometerValues where VehicleID = '" + car.VehicleID + "'";

    COdometerValue before, after;
    bool hasBefore = false, hasAfter = false;
    if (m_keepReadings) {
        // The key is the date part only, as a linear day number, matching the linear days IndexOf
        // stores for each reading.
        const double day = jv::DateTime::ToLinear(date.DatePart().Days());
        if (!IndexedBound(kMethod, 885, car.VehicleID, true, Side::UpTo, day, before, hasBefore)) return 0.0f;
        // The reading after date is looked for only when date is in the past; for today or later,
        // the reading before plus ForwardRate gives the estimate.
        if (date < jv::CurrentClock().Now() &&
            !IndexedBound(kMethod, 928, car.VehicleID, true, Side::After, day, after, hasAfter)) {
            return 0.0f;
        }
    } else if (!ReadBound(kMethod, 885,
                          "SELECT max(OdometerDate) as DateBefore, max(OdometerValue) as OdomBefore" + fromCar +
                              " and OdometerDate <= " + sqlvalue::Date(date),
                          "DateBefore", "OdomBefore", before, hasBefore)) {
        return 0.0f;
    }
    // The statement path follows the same rule as the indexed path above: only past dates look for
    // a later reading.
    if (!m_keepReadings && date < jv::CurrentClock().Now() &&
        !ReadBound(kMethod, 928,
                   "SELECT min(OdometerDate) as DateAfter, min(OdometerValue) as OdomAfter" + fromCar +
                       " and OdometerDate > " + sqlvalue::Date(date),
                   "DateAfter", "OdomAfter", after, hasAfter)) {
        return 0.0f;
    }

    double odometer = 0.0;
    if (hasBefore && hasAfter) {
        // E.g. 10000 on day 0 and 11000 on day 100 give 10500 for day 50.
        odometer = before.OdometerValue + (after.OdometerValue - before.OdometerValue) * (date - before.OdometerDate) /
                                              (after.OdometerDate - before.OdometerDate);
    } else if (hasBefore) {
        // E.g. 10000 read thirty days before date, at a ForwardRate of 40, gives 11200.
        odometer = before.OdometerValue + (date - before.OdometerDate) * car.ForwardRate;
    } else if (hasAfter) {
        // E.g. 11000 read ten days after date, at a BackwardRate of 40, gives 10600; the result is
        // raised to 0 if it would be negative.
        odometer = after.OdometerValue - (after.OdometerDate - date) * car.BackwardRate;
    }
    if (!std::isfinite(odometer)) return 0.0f;
    return static_cast<float>(std::max(0.0, odometer));
}

// Estimates the date the car reaches odometer, the reverse of CalculateOdometerFromDate: it finds
// the readings around the value, then interpolates a date or extrapolates with ForwardRate or from
// GetOriginalOdometer.
jv::DateTime COdometerValuesDatabaseObject::CalculateDateFromOdometer(CCar& car, float odometer,
                                                                      const CUserPreferences& prefs) {
    constexpr const char* kMethod = "COdometerValuesDatabaseObject::CalculateDateFromOdometer";
    if (!std::isfinite(odometer) || !CheckVehicleId(kMethod, car.VehicleID)) return jv::DateTime::Invalid();
    const std::string fromCar = " FROM OdometerValues where VehicleID = '" + car.VehicleID + "'";
    // The value as SQL text; the statement path compares against it, and the indexed path parses
    // it back.
    const std::string x = sqlvalue::Number(odometer);

    COdometerValue before, after;
    bool hasBefore = false, hasAfter = false;
    if (m_keepReadings) {
        // The value as the statement would have written it.
        const double bound = sqlvalue::ParseNumber(x).value_or(odometer);
        if (!IndexedBound(kMethod, 1008, car.VehicleID, false, Side::UpTo, bound, before, hasBefore)) {
            return jv::DateTime::Invalid();
        }
        // A reading above odometer is looked for only while the car's CurrentOdometer is above it.
        if (car.CurrentOdometer > odometer &&
            !IndexedBound(kMethod, 1049, car.VehicleID, false, Side::After, bound, after, hasAfter)) {
            return jv::DateTime::Invalid();
        }
    } else if (!ReadBound(kMethod, 1008,
                          "SELECT max(OdometerDate) as DateBefore, max(OdometerValue) as OdomBefore" + fromCar +
                              " and OdometerValue <= " + x,
                          "DateBefore", "OdomBefore", before, hasBefore)) {
        return jv::DateTime::Invalid();
    }
    if (!m_keepReadings && car.CurrentOdometer > odometer &&
        !ReadBound(kMethod, 1049,
                   "SELECT min(OdometerDate) as DateAfter, min(OdometerValue) as OdomAfter" + fromCar +
                       " and OdometerValue > " + x,
                   "DateAfter", "OdomAfter", after, hasAfter)) {
        return jv::DateTime::Invalid();
    }

    // Each estimate is a start date plus a span of days; a span that cannot be computed (a
    // zero denominator) gives the invalid date.
    if (hasBefore && hasAfter) {
        // E.g. 10000 on day 0 and 11000 on day 100 give day 25 for odometer 10250.
        return AddSpan(before.OdometerDate, (odometer - before.OdometerValue) *
                                                (after.OdometerDate - before.OdometerDate) /
                                                static_cast<double>(after.OdometerValue - before.OdometerValue));
    }
    if (hasBefore) {
        // A ForwardRate that is zero, negative or NaN gives the invalid date.
        if (!(car.ForwardRate > 0.0f)) return jv::DateTime::Invalid();
        return AddSpan(before.OdometerDate, (odometer - before.OdometerValue) / car.ForwardRate);
    }
    // Only a reading above odometer: the estimate runs between the original odometer from
    // GetOriginalOdometer and that reading.
    if (hasAfter) {
        COdometerValue original;
        if (!GetOriginalOdometer(car, original, prefs)) return jv::DateTime::Invalid();
        const double rise = static_cast<double>(after.OdometerValue) - original.OdometerValue;
        if (rise == 0.0) return jv::DateTime::Invalid();
        return AddSpan(original.OdometerDate,
                       (odometer - original.OdometerValue) * (after.OdometerDate - original.OdometerDate) / rise);
    }
    return jv::DateTime::Invalid();
}

// Returns the car's ReadingIndex, looked for first in m_readingIndexes, then in KeptForCar, and
// otherwise built from one query. The index is owned by m_readingIndexes; nullptr follows a
// reported database error.
const COdometerValuesDatabaseObject::ReadingIndex* COdometerValuesDatabaseObject::IndexOf(
    const char* method, int line, const std::string& VehicleID) {
    auto found = m_readingIndexes.find(VehicleID);
    if (found != m_readingIndexes.end()) return found->second.get();
    const std::string name = "odometer readings in memory of " + VehicleID;
    carchanges::KeptForCar kept(m_connection, VehicleID, carchanges::Kind::Readings);
    if (auto known = kept.Find(name)) {
        auto index = std::static_pointer_cast<const ReadingIndex>(known);
        return m_readingIndexes.emplace(VehicleID, index).first->second.get();
    }
    const std::string sql =
        "SELECT OdometerValueID, OdometerDate, OdometerValue FROM OdometerValues where VehicleID = '" + VehicleID + "'";
    auto made = std::make_shared<ReadingIndex>();
    ReadingIndex& index = *made;
    try {
        jv::db::Recordset rs = ExecuteQuery(sql);
        const double none = std::nan("");
        ForEachRow(rs, {"OdometerValues", "OdometerValueID"}, method, "the odometer readings",
                   [&](const jv::db::Recordset& reading) {
                       const auto date = reading.GetDate("OdometerDate");
                       // Compared as stored, as the statements compare them; only the results are singles.
                       const auto odometer = reading.GetDouble("OdometerValue");
                       ReadingIndex::Row row;
                       // A null or invalid date, or a null value, becomes NaN. The row is then
                       // left out of the list sorted by that field but kept in the other.
                       row.date = date && date->IsValid() ? jv::DateTime::ToLinear(date->Days()) : none;
                       row.value = odometer ? *odometer : none;
                       if (!std::isnan(row.date)) index.byDate.push_back(row);
                       if (!std::isnan(row.value)) index.byValue.push_back(row);
                   });
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e, kWording);
        return nullptr;
    }
    // Both lists are sorted by their own key so that IndexedBound can binary-search them.
    std::sort(index.byDate.begin(), index.byDate.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    std::sort(index.byValue.begin(), index.byValue.end(),
              [](const auto& a, const auto& b) { return a.value < b.value; });
    // Running aggregates skip missing values, as max() and min() in SQL do (NaN never wins fmax/fmin).
    const auto running = [](const std::vector<ReadingIndex::Row>& rows, double ReadingIndex::Row::*field,
                            std::vector<double>& upTo, std::vector<double>& from) {
        const size_t n = rows.size();
        upTo.assign(n, std::nan(""));
        from.assign(n, std::nan(""));
        // maxValueUpTo[i] is the highest value among rows 0..i, and minValueFrom[i] the lowest
        // among rows i..end. E.g. values 5, NaN, 3 give upTo 5, 5, 5 and from 3, 3, 3.
        for (size_t i = 0; i < n; ++i) upTo[i] = std::fmax(i ? upTo[i - 1] : std::nan(""), rows[i].*field);
        for (size_t i = n; i-- > 0;) from[i] = std::fmin(i + 1 < n ? from[i + 1] : std::nan(""), rows[i].*field);
    };
    // By date these give the value half of a date bound; by value they give the date half of a
    // value bound.
    running(index.byDate, &ReadingIndex::Row::value, index.maxValueUpTo, index.minValueFrom);
    running(index.byValue, &ReadingIndex::Row::date, index.maxDateUpTo, index.minDateFrom);
    // Handed to KeptForCar under name, then stored in this object's map, whose pointer is
    // returned.
    kept.Keep(name, made);
    return m_readingIndexes.emplace(VehicleID, std::move(made)).first->second.get();
}

// Finds one bound for the car. It returns false only when the readings cannot be loaded, and true
// with found false when no reading lies on that side.
bool COdometerValuesDatabaseObject::IndexedBound(const char* method, int line, const std::string& VehicleID,
                                                 bool byDate, Side side, double key, COdometerValue& value,
                                                 bool& found) {
    found = false;
    const std::shared_ptr<const CarReadings> readings = ReadingsOf(method, line, VehicleID);
    if (!readings) return false;
    // Ordered readings are answered by OrderedBound; the ReadingIndex is built only for cars whose
    // readings are not ordered.
    if (readings->ordered) return OrderedBound(*readings, method, line, VehicleID, byDate, side, key, value, found);
    const ReadingIndex* index = IndexOf(method, line, VehicleID);
    if (index == nullptr) return false;
    const auto& rows = byDate ? index->byDate : index->byValue;
    const auto keyOf = [byDate](const ReadingIndex::Row& row) { return byDate ? row.date : row.value; };
    // First row whose key is past `key`: rows before it are "up to", the rest "after".
    const size_t split = static_cast<size_t>(
        std::upper_bound(rows.begin(), rows.end(), key, [&](double k, const auto& row) { return k < keyOf(row); }) -
        rows.begin());
    double date = std::nan("");
    double odometer = std::nan("");
    if (side == Side::UpTo) {
        if (split == 0) return true;
        // The key half is the last key up to key, and the other half is the running maximum over
        // the same rows, as max() on both columns in SQL would give.
        date = byDate ? rows[split - 1].date : index->maxDateUpTo[split - 1];
        odometer = byDate ? index->maxValueUpTo[split - 1] : rows[split - 1].value;
    } else {
        if (split == rows.size()) return true;
        date = byDate ? rows[split].date : index->minDateFrom[split];
        odometer = byDate ? index->minValueFrom[split] : rows[split].value;
    }
    // A NaN half, such as when every row on that side lacks a date, counts as not found, like a
    // null aggregate.
    if (std::isnan(date) || std::isnan(odometer)) return true;
    value.OdometerDate = jv::DateTime(jv::DateTime::FromLinear(date));
    value.OdometerValue = static_cast<float>(odometer);
    found = true;
    return true;
}

// Loads or reuses the car's CarReadings. The readings are read ordered by value, then by date, and
// count as ordered only when every column is real or an exactly representable integer and dates
// never drop as values rise. The pairs of an ordered car are kept in m_sorted.
std::shared_ptr<const COdometerValuesDatabaseObject::CarReadings> COdometerValuesDatabaseObject::ReadingsOf(
    const char* method, int line, const std::string& VehicleID) {
    // Read once for the life of this object (see KeepReadingsInMemory), even while the other
    // program writes: a reminders pass must not read a car's readings again after every save the
    // other program makes meanwhile.
    if (const auto found = m_carReadings.find(VehicleID); found != m_carReadings.end()) return found->second;
    const std::string name = "odometer readings of " + VehicleID;
    // Kept with the open file while the car's readings stay the same (whatever else changes), or,
    // where the file does not record which cars changed, while nothing in it changes.
    carchanges::KeptForCar kept(m_connection, VehicleID, carchanges::Kind::Readings);
    if (auto found = kept.Find(name)) {
        return m_carReadings[VehicleID] = std::static_pointer_cast<const CarReadings>(found);
    }

    // In the order of the index by value: every date must be at least the latest date of the
    // lower values. Readings without a number for either are left to the readings in memory.
    const std::string sql =
        "SELECT OdometerValue, OdometerDate FROM OdometerValues WHERE VehicleID = ? ORDER BY OdometerValue, "
        "OdometerDate";
    auto readings = std::make_shared<CarReadings>();
    // m_sorted holds one car's pairs at a time. It is cleared before a new read, and m_sortedCar
    // names the car they belong to, so SortedBound never answers from another car's pairs.
    m_sortedCar.clear();
    m_sorted.clear();
    try {
        bool ordered = true;
        double latestBelow = -std::numeric_limits<double>::infinity();
        double latestOfValue = latestBelow;
        double current = 0.0;
        bool first = true;
        jv::db::Rows rows = m_connection.Query(sql, {VehicleID});
        ForEachRow(rows, {"OdometerValues", ""}, method, "the ordered odometer readings", [&](const jv::db::Rows& row) {
            for (int column : {0, 1}) {
                const auto type = row.Type(column);
                // A null or text column, or an integer too large to be held exactly, marks the
                // readings unordered.
                ordered = ordered &&
                          (type == jv::db::Recordset::Real ||
                           (type == jv::db::Recordset::Integer && std::fabs(row.Number(column)) <= kLargestExactWhole));
            }
            if (!ordered) return false;
            const double odometer = row.Number(0);
            const double date = row.Number(1);
            // When the value changes, the latest date seen for the previous value joins
            // latestBelow, so rows that share a value are compared only with lower values. E.g.
            // (100, day 3), (100, day 5), (200, day 4): at 200 latestBelow is 5, and day 4 fails.
            if (first || odometer != current) {
                latestBelow = std::max(latestBelow, latestOfValue);
                latestOfValue = -std::numeric_limits<double>::infinity();
                current = odometer;
                first = false;
            }
            ordered = date >= latestBelow;
            latestOfValue = std::max(latestOfValue, date);
            m_sorted.emplace_back(odometer, date);
            return ordered;
        });
        readings->ordered = ordered;
        // m_sortedCar is set only for ordered readings, so OrderedBound uses m_sorted only then.
        if (ordered) {
            m_sortedCar = VehicleID;
        } else {
            m_sorted.clear();
        }
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, sql, e, kWording);
        return nullptr;
    }
    // Kept with the connection under name, then in this object's map, so later calls for the car
    // skip the query.
    kept.Keep(name, readings);
    m_carReadings[VehicleID] = readings;
    return readings;
}

// Answers from readings.bounds when the same bound was asked before. Otherwise it answers from
// m_sorted when that holds this car, or else with two parameterized queries: the key column's
// aggregate, then the other column's aggregate at that key. The result is cached in every case.
bool COdometerValuesDatabaseObject::OrderedBound(const CarReadings& readings, const char* method, int line,
                                                 const std::string& VehicleID, bool byDate, Side side, double key,
                                                 COdometerValue& value, bool& found) {
    const auto known = readings.bounds.find({byDate, side, key});
    if (known != readings.bounds.end()) {
        found = known->second.found;
        if (found) {
            value.OdometerDate = known->second.date;
            value.OdometerValue = known->second.value;
        }
        return true;
    }
    // Kept while the car's readings stay the same, over many home pages: a few for every plan
    // item is what they need.
    constexpr size_t kMostBounds = 4096;
    // When the cache is full, it is emptied completely rather than trimmed.
    if (readings.bounds.size() >= kMostBounds) readings.bounds.clear();

    // The bound's own key: the latest date (highest value) up to `key`, or the earliest date
    // (lowest value) after it. Its other half is the highest (lowest) among the readings at that
    // key: as the readings rise with their dates, no reading further away can beat them.
    if (VehicleID == m_sortedCar && SortedBound(byDate, side, key, value, found)) {
        readings.bounds.emplace(std::make_tuple(byDate, side, key),
                                CarReadings::Bound{found, value.OdometerDate, value.OdometerValue});
        return true;
    }
    const char* keyColumn = byDate ? "OdometerDate" : "OdometerValue";
    const char* otherColumn = byDate ? "OdometerValue" : "OdometerDate";
    const char* aggregate = side == Side::UpTo ? "max" : "min";
    const std::string keySql = std::string("SELECT ") + aggregate + "(" + keyColumn +
                               ") AS Found FROM OdometerValues WHERE VehicleID = ? AND " + keyColumn +
                               (side == Side::UpTo ? " <= ?" : " > ?");
    const std::string otherSql = std::string("SELECT ") + aggregate + "(" + otherColumn +
                                 ") AS Other FROM OdometerValues WHERE VehicleID = ? AND " + keyColumn + " = ?";
    CarReadings::Bound bound;
    // Points at the statement that is running, so an error report shows the right one.
    const std::string* running = &keySql;
    try {
        double foundKey = 0.0;
        bool hasKey = false;
        jv::db::Rows keyRows = m_connection.Query(keySql, {VehicleID, key});
        ForEachRow(keyRows, {"OdometerValues", ""}, method, "an odometer bound", [&](const jv::db::Rows& row) {
            const bool has = row.Type(0) != jv::db::Recordset::Null;
            if (has && byDate) bound.date = row.Row().GetDate("Found").value_or(bound.date);
            if (has && !byDate) bound.value = row.Row().GetSingle("Found").value_or(0.0f);
            hasKey = has;
            // The raw stored number is kept, so the second query matches the stored key exactly
            // rather than a converted date or single.
            foundKey = row.Number(0);
        });
        if (hasKey) {
            running = &otherSql;
            jv::db::Rows otherRows = m_connection.Query(otherSql, {VehicleID, foundKey});
            ForEachRow(otherRows, {"OdometerValues", ""}, method, "an odometer bound", [&](const jv::db::Rows& row) {
                // A null other half leaves bound.found false.
                if (row.Type(0) == jv::db::Recordset::Null) return false;
                // Both halves read before either is kept.
                const float otherValue = byDate ? row.Row().GetSingle("Other").value_or(0.0f) : bound.value;
                const jv::DateTime otherDate = byDate ? bound.date : row.Row().GetDate("Other").value_or(bound.date);
                bound.value = otherValue;
                bound.date = otherDate;
                bound.found = true;
                return true;
            });
        }
    } catch (const jv::db::DbError& e) {
        ReportQueryError(method, line, *running, e, kWording);
        return false;
    }
    // Answers that found nothing are cached too.
    readings.bounds.emplace(std::make_tuple(byDate, side, key), bound);
    found = bound.found;
    if (found) {
        value.OdometerDate = bound.date;
        value.OdometerValue = bound.value;
    }
    return true;
}

// Searches m_sorted by date or by value. E.g. values 100, 200, 300 with key 200: Side::UpTo gives
// the reading at 200, and Side::After gives the reading at 300.
bool COdometerValuesDatabaseObject::SortedBound(bool byDate, Side side, double key, COdometerValue& value,
                                                bool& found) const {
    // Values and dates both rise along m_sorted: the bound's reading is the last one up to `key`
    // or the first one after it, by either.
    const auto past = std::upper_bound(m_sorted.begin(), m_sorted.end(), key, [byDate](double k, const auto& reading) {
        return k < (byDate ? reading.second : reading.first);
    });
    found = false;
    if (side == Side::UpTo ? past == m_sorted.begin() : past == m_sorted.end()) return true;
    const std::pair<double, double>& reading = side == Side::UpTo ? *(past - 1) : *past;
    // A value a single cannot hold is reported by the statements, as it always was.
    if (std::fabs(reading.first) > std::numeric_limits<float>::max()) return false;
    value.OdometerDate = jv::DateTime(jv::DateTime::FromLinear(reading.second));
    value.OdometerValue = static_cast<float>(reading.first);
    found = true;
    return true;
}
