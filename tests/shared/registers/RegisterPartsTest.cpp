// The parts of a register a page reads (the latest entries, those it scrolls to beside an entry it
// shows, those it keeps after a save) are the entries the whole register holds there, for every
// register, one car or all, sold cars shown or not, with entries that tie on date and odometer.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/data/OdometerValuesDatabaseObject.h"
#include "shared/data/RegisterQuery.h"
#include "shared/data/SqlValue.h"
#include "shared/registers/ExpenseRegisterDatabaseObject.h"
#include "shared/registers/FuelRegisterDatabaseObject.h"
#include "shared/registers/ServiceRegisterDatabaseObject.h"
#include "tests/shared/registers/CostsFixture.h"

namespace {

constexpr const char* kSoldCar = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
constexpr int kPerCar = 120;

class RegisterParts : public CostsTest {
protected:
    RegisterParts() {
        AddCar(kCar, "Blue");
        AddCar(kOtherCar, "Red");
        AddCar(kSoldCar, "Gone", true);
        for (const char* car : {kCar, kOtherCar, kSoldCar}) {
            // Three entries a day; every fifth day two of them on the same odometer, and the cars'
            // days overlap, so that only the ids tell some entries apart.
            const std::string rows = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                     std::to_string(kPerCar - 1) + ") ";
            const std::string day = "45000 + i / 3";
            const std::string odometer = "CASE WHEN i % 15 = 1 THEN (i - 1) * 10.0 ELSE i * 10.0 END";
            Exec(rows + "INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Vendor) SELECT '" + car +
                 "', " + day + ", " + odometer + ", 'Fuel ' || i FROM n");
            Exec(rows + "INSERT INTO Expenses (VehicleID, ExpenseDate, Odometer, Vendor) SELECT '" + car + "', " + day +
                 ", " + odometer + ", 'Shop ' || i FROM n");
            Exec(rows + "INSERT INTO Services (VehicleID, ServiceDate, Odometer, Vendor, Skipped) SELECT '" + car +
                 "', " + day + ", " + odometer + ", 'Garage ' || i, CASE WHEN i % 7 = 3 THEN -1 ELSE 0 END FROM n");
            Exec(rows + "INSERT INTO OdometerValues (VehicleID, OdometerDate, OdometerValue) SELECT '" + car + "', " +
                 day + ", i * 10.0 FROM n");
        }
    }

    void Exec(const std::string& sql) { db_.Execute(sql); }

    // The ids of the whole register in its order.
    std::vector<int> Whole(const RegisterListing& listing, const std::string& pattern) {
        std::vector<int> ids;
        EXPECT_TRUE(CRegisterQuery(db_, listing, pattern, prefs_).ReadAll([&](const jv::db::Recordset& rs) {
            ids.push_back(static_cast<int>(rs.GetInt(listing.key).value_or(0)));
        }));
        return ids;
    }

    // The ids of a part by position.
    std::map<size_t, int> Part(const RegisterListing& listing, const std::string& pattern, const RegisterPart& part) {
        std::map<size_t, int> ids;
        CRegisterQuery(db_, listing, pattern, prefs_).ReadPart(part, [&](const jv::db::Recordset& rs, size_t at) {
            EXPECT_TRUE(ids.emplace(at, static_cast<int>(rs.GetInt(listing.key).value_or(0))).second) << at;
        });
        return ids;
    }

    // The ids of a run, the nearest its entry first.
    std::vector<int> Run(const RegisterListing& listing, const std::string& pattern, const RegisterRun& run) {
        std::vector<int> ids;
        CRegisterQuery(db_, listing, pattern, prefs_).ReadRun(run, [&](const jv::db::Recordset& rs) {
            ids.push_back(static_cast<int>(rs.GetInt(listing.key).value_or(0)));
        });
        return ids;
    }

    // What the run should read of the whole register (in its order).
    static std::vector<int> Expected(const std::vector<int>& whole, const RegisterRun& run) {
        long at = run.side == Side::After ? -1 : static_cast<long>(whole.size());
        if (run.id != 0) {
            const auto found = std::find(whole.begin(), whole.end(), run.id);
            if (found == whole.end()) return {};
            at = found - whole.begin();
        }
        std::vector<int> ids;
        const long step = run.side == Side::After ? 1 : -1;
        for (long i = at + step * static_cast<long>(run.skip + 1), n = 0;
             i >= 0 && i < static_cast<long>(whole.size()) && n < static_cast<long>(run.count); i += step, ++n)
            ids.push_back(whole[static_cast<size_t>(i)]);
        return ids;
    }
};
struct Register {
    const char* name;
    const RegisterListing& listing;
};

const Register kRegisters[] = {{"fuel", CFuelRegisterDatabaseObject::Listing()},
                               {"expenses", CExpenseRegisterDatabaseObject::Listing()},
                               {"services", CServiceRegisterDatabaseObject::Listing()},
                               {"odometer", COdometerValuesDatabaseObject::Listing()}};

TEST_F(RegisterParts, EveryPartIsTheWholeRegisterAtItsPositions) {
    for (const Register& reg : kRegisters) {
        for (const bool showSold : {false, true}) {
            prefs_.ShowSoldCars = showSold;
            for (const std::string& pattern : {std::string(kCar), std::string("%"), std::string(kSoldCar)}) {
                SCOPED_TRACE(std::string(reg.name) + " " + pattern + (showSold ? " sold shown" : ""));
                const std::vector<int> whole = Whole(reg.listing, pattern);
                const size_t total = whole.size();
                EXPECT_EQ(CRegisterQuery(db_, reg.listing, pattern, prefs_).Count(), total);
                if (pattern == kSoldCar && !showSold) {
                    EXPECT_EQ(total, 0u);
                    continue;
                }
                ASSERT_GT(total, 60u);
                // Beside no entry (from either end), the oldest, one in the middle, the latest, one
                // that ties with the entry before it; on either side, next to it or further on, past
                // either end.
                for (const int beside : {0, whole[0], whole[total / 2], whole[total - 1], whole[2]}) {
                    for (const Side side : {Side::After, Side::Before}) {
                        for (const auto& [skip, count] : std::vector<std::pair<size_t, size_t>>{
                                 {0, 30}, {0, 1}, {7, 12}, {total - 5, 30}, {0, 0}}) {
                            const RegisterRun run{beside, side, skip, count};
                            SCOPED_TRACE(std::to_string(beside) + (side == Side::After ? " after " : " before ") +
                                         std::to_string(skip) + "+" + std::to_string(count));
                            EXPECT_EQ(Run(reg.listing, pattern, run), Expected(whole, run));
                        }
                    }
                }
                // By id, wherever they stand, with the newest.
                const std::vector<int> ids = {whole[total - 1], whole[3], whole[total / 2]};
                std::map<size_t, int> expected = {
                    {total - 1, whole[total - 1]}, {3, whole[3]}, {total / 2, whole[total / 2]}};
                EXPECT_EQ(Part(reg.listing, pattern, RegisterPart{ids, false}), expected);
                int newest = 0;
                for (int id : whole) newest = std::max(newest, id);
                const auto at = static_cast<size_t>(std::find(whole.begin(), whole.end(), newest) - whole.begin());
                expected = {{3, whole[3]}, {at, newest}};
                EXPECT_EQ(Part(reg.listing, pattern, RegisterPart{{whole[3]}, true}), expected);
            }
        }
    }
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(RegisterParts, ARunBesideAnEntryStaysWhateverAnotherProgramChangesElsewhere) {
    const RegisterListing& listing = CFuelRegisterDatabaseObject::Listing();
    const std::vector<int> before = Whole(listing, kCar);
    const int shown = before[60];
    const std::vector<int> next = Run(listing, kCar, RegisterRun{shown, Side::After, 0, 10});
    const std::vector<int> previous = Run(listing, kCar, RegisterRun{shown, Side::Before, 0, 10});
    // Older entries added and deleted, one without a date, one whose date is text (after the day
    // numbers), and one on the entry's own day and odometer (after it: stored later).
    Exec(std::string("DELETE FROM FuelPurchases WHERE FuelPurchaseID IN (") + std::to_string(before[3]) + ", " +
         std::to_string(before[4]) + ")");
    Exec(std::string("INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Vendor) VALUES ('") + kCar +
         "', 44000, 1.0, 'Older'), ('" + kCar + "', NULL, 2.0, 'No date'), ('" + kCar + "', 'soon', 3.0, 'Text')");
    EXPECT_EQ(Run(listing, kCar, RegisterRun{shown, Side::After, 0, 10}), next);
    EXPECT_EQ(Run(listing, kCar, RegisterRun{shown, Side::Before, 0, 10}), previous);
    // Every run is the whole register's, those odd entries among them.
    const std::vector<int> whole = Whole(listing, kCar);
    ASSERT_EQ(whole.size(), before.size() + 1);
    for (const int beside : {0, whole[0], whole[1], whole[whole.size() - 1], shown}) {
        for (const Side side : {Side::After, Side::Before}) {
            const RegisterRun run{beside, side, 1, whole.size()};
            SCOPED_TRACE(std::to_string(beside) + (side == Side::After ? " after" : " before"));
            EXPECT_EQ(Run(listing, kCar, run), Expected(whole, run));
        }
    }
    // Parts read by id stand where the whole register puts them: the odd entries, the first and
    // the last, ties, and parts that reach from one end to the other.
    const size_t n = whole.size();
    for (const std::vector<size_t>& at : std::vector<std::vector<size_t>>{
             {0}, {1}, {2}, {n - 1}, {0, n - 1}, {2, 3, 4, 5, 6}, {n - 3, n - 2, n - 1}, {1, n / 2, n - 2}}) {
        std::vector<int> ids;
        std::map<size_t, int> expected;
        for (size_t i : at) {
            ids.push_back(whole[i]);
            expected[i] = whole[i];
        }
        // One that is gone reads nothing.
        ids.push_back(before[3]);
        EXPECT_EQ(Part(listing, kCar, RegisterPart{ids, false}), expected) << at.front() << "..." << at.back();
    }
    // Beside an entry that is gone: nothing, not the whole register.
    Exec("DELETE FROM FuelPurchases WHERE FuelPurchaseID = " + std::to_string(shown));
    EXPECT_TRUE(Run(listing, kCar, RegisterRun{shown, Side::After, 0, 10}).empty());
    EXPECT_TRUE(Run(listing, kCar, RegisterRun{shown, Side::Before, 0, 10}).empty());
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

// The fill-up before an entry, found by where the entry stands as stored now: by date, then
// odometer, then id, the entry itself left out, after another program deleted or added entries.
class LatestBefore : public RegisterParts {
public:
    const RegisterListing& listing_ = CFuelRegisterDatabaseObject::Listing();

    std::optional<int> Found(const RegisterPlace& place, const char* car) {
        std::optional<int> found;
        CRegisterQuery(db_, listing_, "%", prefs_)
            .ReadLatestBefore(place, std::string("fp.VehicleID = '") + car + "' AND Odometer > 0",
                              [&](const jv::db::Recordset& rs) {
                                  EXPECT_FALSE(found) << "more than one";
                                  found = static_cast<int>(rs.GetInt("FuelPurchaseID").value_or(0));
                              });
        return found;
    }
    // The latest entry of the car with an odometer before `id` in the whole register.
    std::optional<int> Expected(int id, const char* car) {
        std::optional<int> expected;
        bool reached = false;
        CRegisterQuery(db_, listing_, "%", prefs_).ReadAll([&](const jv::db::Recordset& rs) {
            const int entry = static_cast<int>(rs.GetInt("FuelPurchaseID").value_or(0));
            reached = reached || entry == id;
            if (!reached && rs.GetText("VehicleID").value_or("") == car && rs.GetDouble("Odometer").value_or(0) > 0)
                expected = entry;
        });
        return expected;
    }
    int IdOf(const char* car, int vendor) {
        return std::stoi(Text(std::string("SELECT FuelPurchaseID FROM FuelPurchases WHERE VehicleID = '") + car +
                              "' AND Vendor = 'Fuel " + std::to_string(vendor) + "'"));
    }
};

TEST_F(LatestBefore, AStoredEntryComesAfterWhatTheRegisterOrdersBeforeIt) {
    // Every entry of either car: the first ones (no odometer before them), those on one day,
    // those that tie on date and odometer with the one before or after.
    for (const char* car : {kCar, kOtherCar}) {
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE(std::string(car) + " Fuel " + std::to_string(i));
            const int id = IdOf(car, i);
            EXPECT_EQ(Found(RegisterPlace{id, {}}, car), Expected(id, car));
        }
    }
    // 'Fuel 16' ties with 'Fuel 15' on day and odometer: the one stored first comes first.
    EXPECT_EQ(Found(RegisterPlace{IdOf(kCar, 16), {}}, kCar), IdOf(kCar, 15));
    EXPECT_EQ(Found(RegisterPlace{IdOf(kCar, 15), {}}, kCar), IdOf(kCar, 14));
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

// A stored entry being saved with a new date or odometer stands where those put it, never before
// itself, whatever its stored place.
TEST_F(LatestBefore, AStoredEntryBeingSavedStandsWhereItsNewValuesPutIt) {
    const auto valuesOf = [&](int id) {
        const std::string row = " FROM FuelPurchases WHERE FuelPurchaseID = " + std::to_string(id) + ")";
        return std::vector<std::string>{"(SELECT FuelPurchaseDate" + row, "(SELECT Odometer" + row};
    };
    // At the values it has: where it is stored.
    for (const int i : {0, 1, 15, 16, 30, 39}) {
        SCOPED_TRACE("Fuel " + std::to_string(i));
        const int id = IdOf(kCar, i);
        EXPECT_EQ(Found(RegisterPlace{id, valuesOf(id)}, kCar), Found(RegisterPlace{id, {}}, kCar));
    }
    // Moved on past later entries: after the one before its new place, not after its old neighbour.
    const int moved = IdOf(kCar, 10);
    EXPECT_EQ(Found(RegisterPlace{moved, valuesOf(IdOf(kCar, 30))}, kCar), Expected(IdOf(kCar, 30), kCar));
    EXPECT_NE(Found(RegisterPlace{moved, valuesOf(IdOf(kCar, 30))}, kCar), moved);
    // Moved back before every entry: none before it.
    EXPECT_EQ(Found(RegisterPlace{IdOf(kCar, 30), {"0"}}, kCar), std::nullopt);
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(LatestBefore, AnotherProgramDeletesOrAddsEntriesMeanwhile) {
    const int entry = IdOf(kCar, 50);
    const RegisterPlace place{entry, {}};
    ASSERT_EQ(Found(place, kCar), IdOf(kCar, 49));
    const std::string car = std::string("VehicleID = '") + kCar + "'";
    const struct {
        const char* what;
        std::string sql;
        std::function<std::optional<int>()> expected;
    } changes[] = {
        {"the one before deleted", "DELETE FROM FuelPurchases WHERE Vendor = 'Fuel 49' AND " + car,
         [&]() -> std::optional<int> { return IdOf(kCar, 48); }},
        {"entries long before deleted", "DELETE FROM FuelPurchases WHERE Vendor IN ('Fuel 3', 'Fuel 4', 'Fuel 5')",
         [&]() -> std::optional<int> { return IdOf(kCar, 48); }},
        {"one added on its day, below its odometer",
         "INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Vendor) SELECT VehicleID, "
         "FuelPurchaseDate, "
         "Odometer - 1, 'Added' FROM FuelPurchases WHERE Vendor = 'Fuel 50' AND " +
             car,
         [&]() -> std::optional<int> { return std::stoi(LastId()); }},
        {"one added on its day and odometer: stored later, it comes after",
         "INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer, Vendor) SELECT VehicleID, "
         "FuelPurchaseDate, "
         "Odometer, 'Tie' FROM FuelPurchases WHERE Vendor = 'Fuel 50' AND " +
             car,
         [&]() -> std::optional<int> {
             return std::stoi(Text("SELECT FuelPurchaseID FROM FuelPurchases WHERE Vendor = 'Added'"));
         }},
        {"the entry itself moved to an earlier day",
         "UPDATE FuelPurchases SET FuelPurchaseDate = FuelPurchaseDate - 10 WHERE FuelPurchaseID = " +
             std::to_string(entry),
         [&]() -> std::optional<int> { return Expected(entry, kCar); }},
        {"the entry itself deleted", "DELETE FROM FuelPurchases WHERE FuelPurchaseID = " + std::to_string(entry),
         [&]() -> std::optional<int> { return std::nullopt; }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        Exec(change.sql);
        EXPECT_EQ(Found(place, kCar), change.expected());
    }
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(LatestBefore, ANewEntryStandsWhereItsDateAndOdometerPutIt) {
    // 'Fuel 30' to 'Fuel 32' are of day 45010, at 300, 300 and 320.
    const jv::DateTime day = jv::DateTime(45010.0);
    const jv::DateTime dayBefore = jv::DateTime(45009.0);
    const struct {
        const char* what;
        std::vector<std::string> values;
        int expected;  // the vendor number; -1: the latest of all
    } cases[] = {
        {"no date: after every entry", {}, -1},
        {"its day, no odometer: after the day's entries", {sqlvalue::Date(day)}, 32},
        {"the day before", {sqlvalue::Date(dayBefore)}, 29},
        {"its day, between odometers", {sqlvalue::Date(day), "315"}, 31},
        {"its day, on an odometer: after the entries it ties with", {sqlvalue::Date(day), "300"}, 31},
        {"its day, below every odometer", {sqlvalue::Date(day), "1"}, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int expected = c.expected >= 0 ? IdOf(kCar, c.expected) : IdOf(kCar, kPerCar - 1);
        EXPECT_EQ(Found(RegisterPlace{0, c.values}, kCar), expected);
    }
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(LatestBefore, TheIndexByCarAndDateFindsItInARegisterOf10000) {
    Exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) INSERT INTO FuelPurchases "
        "(VehicleID, FuelPurchaseDate, Odometer) SELECT '" +
        std::string(kCar) + "', 30000 + i, i * 10.0 FROM n");
    Exec("ANALYZE");
    const int id = std::stoi(Text("SELECT MIN(FuelPurchaseID) FROM FuelPurchases WHERE FuelPurchaseDate = 35000"));
    const jv::DateTime day(35000.0);
    for (const char* pattern : {kCar, "%"}) {
        for (const RegisterPlace& place : {RegisterPlace{id, {}}, RegisterPlace{0, {sqlvalue::Date(day), "70"}}}) {
            SCOPED_TRACE(std::string(pattern) + (place.id > 0 ? " stored" : " new"));
            const std::string jet =
                CRegisterQuery(db_, listing_, pattern, prefs_)
                    .LatestBefore(place, std::string("fp.VehicleID = '") + kCar + "' AND Odometer > 0");
            // The statement as the program runs it, planned by the engine itself.
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open_v2(db_.path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = "EXPLAIN QUERY PLAN " + jv::db::Connection::Translate(jet);
            ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
            std::string plan;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + std::string("\n");
            sqlite3_finalize(stmt);
            sqlite3_close(raw);
            // From the entry's date back, by the index: no scan of the car's rows, no sort of them.
            EXPECT_NE(plan.find("USING INDEX FuelPurchasesByVehicle (VehicleID=? AND FuelPurchaseDate<?)"),
                      std::string::npos)
                << plan;
            EXPECT_EQ(plan.find("SCAN fp"), std::string::npos) << plan;
        }
    }
}

TEST_F(RegisterParts, APatternThatIsNoCarReadsNothing) {
    const RegisterListing& listing = CFuelRegisterDatabaseObject::Listing();
    CRegisterQuery query(db_, listing, "x' OR '1'='1", prefs_);
    EXPECT_EQ(query.Count(), 0u);
    EXPECT_FALSE(query.ReadAll([](const jv::db::Recordset&) { ADD_FAILURE(); }));
    EXPECT_NE(Log().find("Invalid vehicle id"), std::string::npos) << Log();
}

}  // namespace
