/*
 * Checks CCarsDB against the fixture's database: adding, loading, updating, selling and deleting
 * cars, and the count and name queries. Each test writes through CCarsDB and then reads the
 * columns directly with the fixture's Scalar, Count and Exec. This checks storage types, cut text,
 * quoting and columns left alone, not only round trips. ReportWatch stands in for the
 * problem-report dialog to see whether a failure is shown while a transaction still holds the
 * file. The later tests check that updateCar writes only the columns that differ from its before
 * copy, and that a car and its maintenance plan are stored together or not at all.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "shared/core/ErrorReporting.h"
#include "shared/data/CarsDB.h"
#include "shared/data/MaintenancePlanDatabaseObject.h"
#include "tests/platform/db/SqliteFixture.h"
#include "tests/shared/data/CarsTestDatabase.h"

namespace {

using jv::DateTime;

// Stands in for the person in front of the problem-report dialog: declines every report, and notes
// whether the file was held by a transaction while one was shown.
class ReportWatch : public IErrorReportDialog {
public:
    // The constructor installs this object as the report dialog and the destructor removes it, so
    // the watch must not outlive its scope. The connection is kept only to ask InTransaction.
    explicit ReportWatch(jv::db::Connection connection) : connection_(std::move(connection)) {
        CErrorReporting::InstallDialog(this);
    }
    ~ReportWatch() override { CErrorReporting::InstallDialog(nullptr); }
    // Declines by returning result 0. heldWhileShown stays true once any shown report found a
    // transaction open.
    ErrorReportDialogResult Show(const std::string&) override {
        ++shown;
        heldWhileShown = heldWhileShown || connection_.InTransaction();
        ErrorReportDialogResult result;
        result.result = 0;
        return result;
    }
    int shown = 0;
    bool heldWhileShown = false;

private:
    jv::db::Connection connection_;
};

// The connection, file and prefs come from CarsTestDatabase. With the prefs as the fixture leaves
// them, sold cars are hidden until a test sets ShowSoldCars.
class Cars : public CarsTestDatabase {
protected:
    // The cars as getCars loads them for a pattern.
    std::vector<CCar> Load(const std::string& pattern = "%") {
        // A fresh CCarsDB on each call reads the stored rows rather than a list already in memory.
        CCarsDB cars(connection);
        EXPECT_TRUE(cars.getCars(pattern, prefs));
        return cars.m_cars;
    }

    // The vehicle id is passed as the pattern. An empty result returns a default CCar, so later
    // checks fail instead of indexing an empty vector.
    CCar LoadOne(const std::string& vehicleID) {
        const auto cars = Load(vehicleID);
        EXPECT_EQ(cars.size(), 1u);
        return cars.empty() ? CCar() : cars[0];
    }

    // A car with every field set and a one-item plan. SoldDate is Null because the car is unsold.
    static CCar FullCar() {
        CCar car;
        car.Name = "Family wagon";
        car.MakeID = "12";
        car.Make = "Volvo";
        car.ModelID = "345";
        car.Model = "V70";
        car.StyleYear = 2004;
        car.Style = "2.4 Wagon";
        car.StyleID = "100234";
        car.DriveType = "FWD";
        car.Engine = "2.4L I5";
        car.Transmission = "Automatic";
        car.Region = "US";
        car.Notes = "Bought from O'Brien's";
        car.DrivingCondition = "N";
        car.VIN = "YV1SW61R041234567";
        car.Color = "Silver";
        car.PurchaseDate = DateTime(2019, 8, 17);
        car.PurchasePrice = 8500.0f;
        car.PurchaseVendor = "Lakeside Motors";
        car.PurchaseType = "U";
        car.PurchaseOrLease = "P";
        car.PurchaseOdometer = 98000.0f;
        car.SoldDate = DateTime::Null();
        car.InsuranceProvider = "Mutual";
        car.PolicyNumber = "P-778";
        car.LicensePlate = "ABC 123";
        CMaintenancePlanItem oil;
        oil.ITEM_DESCRIPTION = "Engine oil";
        oil.ACTION_DESCRIPTION = "Replace";
        oil.DisplayText = "Engine oil - Replace";
        oil.INTERVAL_MILEAGE = 5000;
        oil.INTERVAL_MONTH = 6;
        car.MaintenancePlan.Name = "Volvo plan";
        car.MaintenancePlan.DrivingCondition = "N";
        car.MaintenancePlan.Items.push_back(oil);
        return car;
    }
};

// addCar fills in a lowercase hexadecimal VehicleID in 8-4-4-4-12 form and a plan id. The loaded
// car carries the plan id but no items; the items are read separately through
// CMaintenancePlanDatabaseObject with true. An unsold car loads Sold false and SoldPrice -1. With
// no readings stored, CurrentOdometer is 0.
TEST_F(Cars, AddedAndLoadedBack) {
    CCar car = FullCar();
    CCarsDB cars(connection);
    ASSERT_TRUE(cars.addCar(car));
    EXPECT_TRUE(
        std::regex_match(car.VehicleID, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << car.VehicleID;
    EXPECT_FALSE(car.MaintenancePlan.MaintenancePlanID.empty());

    const CCar loaded = LoadOne(car.VehicleID);
    EXPECT_EQ(loaded.Name, car.Name);
    EXPECT_EQ(loaded.MakeID, "12");
    EXPECT_EQ(loaded.Make, "Volvo");
    EXPECT_EQ(loaded.ModelID, "345");
    EXPECT_EQ(loaded.Model, "V70");
    EXPECT_EQ(loaded.StyleYear, 2004);
    EXPECT_EQ(loaded.Style, "2.4 Wagon");
    EXPECT_EQ(loaded.StyleID, "100234");
    EXPECT_EQ(loaded.DriveType, "FWD");
    EXPECT_EQ(loaded.Engine, "2.4L I5");
    EXPECT_EQ(loaded.Transmission, "Automatic");
    EXPECT_EQ(loaded.Region, "US");
    EXPECT_FALSE(loaded.Custom);
    EXPECT_EQ(loaded.Notes, "Bought from O'Brien's");
    EXPECT_EQ(loaded.DrivingCondition, "N");
    EXPECT_EQ(loaded.VIN, car.VIN);
    EXPECT_EQ(loaded.Color, "Silver");
    EXPECT_EQ(loaded.PurchaseDate, DateTime(2019, 8, 17));
    EXPECT_FLOAT_EQ(loaded.PurchasePrice, 8500.0f);
    EXPECT_EQ(loaded.PurchaseVendor, "Lakeside Motors");
    EXPECT_EQ(loaded.PurchaseType, "U");
    EXPECT_EQ(loaded.PurchaseOrLease, "P");
    EXPECT_FLOAT_EQ(loaded.PurchaseOdometer, 98000.0f);
    EXPECT_FALSE(loaded.Sold);
    EXPECT_EQ(loaded.SoldDate.GetStatus(), DateTime::Status::Null);
    EXPECT_FLOAT_EQ(loaded.SoldPrice, -1.0f);
    EXPECT_EQ(loaded.InsuranceProvider, "Mutual");
    EXPECT_EQ(loaded.PolicyNumber, "P-778");
    EXPECT_EQ(loaded.LicensePlate, "ABC 123");
    EXPECT_EQ(loaded.MaintenancePlan.MaintenancePlanID, car.MaintenancePlan.MaintenancePlanID);
    EXPECT_TRUE(loaded.MaintenancePlan.Items.empty());
    EXPECT_FLOAT_EQ(loaded.CurrentOdometer, 0.0f);

    // The purchase date is stored as a date, not as text.
    EXPECT_EQ(Scalar("SELECT typeof(PurchaseDate) FROM Vehicles WHERE VehicleID='" + car.VehicleID + "'"), "real");

    CMaintenancePlan plan;
    CMaintenancePlanDatabaseObject plans(connection);
    ASSERT_TRUE(plans.GetMaintenancePlan(car.MaintenancePlan.MaintenancePlanID, plan, true));
    ASSERT_EQ(plan.Items.size(), 1u);
    EXPECT_EQ(plan.Items[0].DisplayText, "Engine oil - Replace");
}

// What the user typed is stored and read back as typed, through an add and an update: a price or a
// reading never goes through single precision (54321.7 would become 54321.699219).
TEST_F(Cars, PurchaseOdometerAndPricesKeepTheirDecimals) {
    // Each value is stored as a double and read back equal. The update changes only Color, so the
    // three number columns must still read as SQLite's own text of the value.
    for (const double value : {54321.7, 12345.6, 999999.9, 1234567.89, 0.01}) {
        SCOPED_TRACE(value);
        CCar car = FullCar();
        car.Name = "Car " + std::to_string(value);
        car.PurchaseOdometer = value;
        car.PurchasePrice = value;
        car.SoldPrice = value;
        CCarsDB cars(connection);
        ASSERT_TRUE(cars.addCar(car));
        CCar loaded = LoadOne(car.VehicleID);
        EXPECT_EQ(loaded.PurchaseOdometer, value);
        EXPECT_EQ(loaded.PurchasePrice, value);
        EXPECT_EQ(loaded.SoldPrice, value);
        // Saved again unchanged, as a save of another field does.
        const CCar before = loaded;
        loaded.Color = "Blue";
        ASSERT_TRUE(cars.updateCar(loaded, before));
        const std::string stored = Scalar(
            "SELECT PurchaseOdometer || '|' || PurchasePrice || '|' || SoldPrice FROM "
            "Vehicles WHERE VehicleID='" +
            car.VehicleID + "'");
        // SQLite's CAST gives the expected text, for example "54321.7", where std::to_string would
        // give "54321.700000".
        const std::string text = Scalar("SELECT CAST(" + std::to_string(value) + " AS TEXT)");
        EXPECT_EQ(stored, text + "|" + text + "|" + text);
    }
}

// Thirty-nine 'n' characters and a quote are cut to 30 'n' characters, so the quote is lost with
// the cut. The other quotes, including an SQL-like MakeID, are stored as typed and add no extra
// row.
TEST_F(Cars, TextIsCutToItsColumnAndQuotesSurvive) {
    CCar car;
    car.Name = std::string(39, 'n') + "'";
    car.Make = "Ma'ke";
    car.MakeID = "1' OR '1'='1";
    car.PurchaseType = "'";
    CCarsDB cars(connection);
    ASSERT_TRUE(cars.addCar(car));
    const CCar loaded = LoadOne(car.VehicleID);
    EXPECT_EQ(loaded.Name, std::string(30, 'n'));
    EXPECT_EQ(loaded.Make, "Ma'ke");
    EXPECT_EQ(loaded.MakeID, "1' OR '1'='1");
    EXPECT_EQ(loaded.PurchaseType, "'");
    EXPECT_EQ(Count("SELECT count(*) FROM Vehicles"), 1);
}

// For a custom car the given StyleID is replaced by "JV" and six digits. Five adds give five
// different ids, and Custom loads back true.
TEST_F(Cars, CustomCarGetsAStyleIdOfItsOwn) {
    CCarsDB cars(connection);
    std::set<std::string> styles;
    for (int i = 0; i < 5; ++i) {
        CCar car;
        car.Name = "Custom " + std::to_string(i);
        car.Custom = true;
        car.StyleID = "ignored";
        ASSERT_TRUE(cars.addCar(car));
        EXPECT_TRUE(std::regex_match(car.StyleID, std::regex("JV[0-9]{6}"))) << car.StyleID;
        styles.insert(car.StyleID);
        EXPECT_TRUE(LoadOne(car.VehicleID).Custom);
    }
    EXPECT_EQ(styles.size(), 5u);
}

// A default CCar marks unset numbers with -1 but holds a valid zero-day PurchaseDate rather than
// Null. A row holding only VehicleID and Name loads its NULL columns as -1, Null dates, StyleYear
// 0 and an empty plan id.
TEST_F(Cars, UntouchedRecordAndNullColumns) {
    const CCar fresh;
    EXPECT_FLOAT_EQ(fresh.PurchaseOdometer, -1.0f);
    EXPECT_FLOAT_EQ(fresh.PurchasePrice, -1.0f);
    EXPECT_FLOAT_EQ(fresh.SoldPrice, -1.0f);
    EXPECT_FLOAT_EQ(fresh.CurrentOdometer, 0.0f);
    EXPECT_TRUE(fresh.PurchaseDate.IsValid());
    EXPECT_DOUBLE_EQ(fresh.PurchaseDate.Days(), 0.0);

    Exec("INSERT INTO Vehicles (VehicleID, Name) VALUES ('0f0e0d0c-0000-4000-8000-000000000001', 'Bare')");
    const CCar bare = LoadOne("0f0e0d0c-0000-4000-8000-000000000001");
    EXPECT_EQ(bare.Name, "Bare");
    EXPECT_FLOAT_EQ(bare.PurchaseOdometer, -1.0f);
    EXPECT_FLOAT_EQ(bare.PurchasePrice, -1.0f);
    EXPECT_FLOAT_EQ(bare.SoldPrice, -1.0f);
    EXPECT_EQ(bare.PurchaseDate.GetStatus(), DateTime::Status::Null);
    EXPECT_EQ(bare.SoldDate.GetStatus(), DateTime::Status::Null);
    EXPECT_EQ(bare.StyleYear, 0);
    EXPECT_TRUE(bare.MaintenancePlan.MaintenancePlanID.empty());
}

// An empty MakeID and a price of -1 are stored. An Invalid PurchaseDate keeps the stored
// 2019-08-17. The changed plan item's mileage reaches MaintenancePlanItems.
TEST_F(Cars, Updated) {
    CCar car = FullCar();
    CCarsDB cars(connection);
    ASSERT_TRUE(cars.addCar(car));
    const CCar before = car;

    car.Name = "Old wagon";
    car.Color = "Rust";
    car.MakeID = "";
    car.PurchasePrice = -1.0f;
    car.PurchaseDate = DateTime::Invalid();  // keeps the stored date
    car.MaintenancePlan.Items[0].INTERVAL_MILEAGE = 7500;
    ASSERT_TRUE(cars.updateCar(car, before));

    const CCar loaded = LoadOne(car.VehicleID);
    EXPECT_EQ(loaded.Name, "Old wagon");
    EXPECT_EQ(loaded.Color, "Rust");
    EXPECT_EQ(loaded.MakeID, "");
    EXPECT_FLOAT_EQ(loaded.PurchasePrice, -1.0f);
    EXPECT_EQ(loaded.PurchaseDate, DateTime(2019, 8, 17));
    // The plan id is joined into the SQL unquoted, as a number.
    EXPECT_EQ(Scalar("SELECT INTERVAL_MILEAGE FROM MaintenancePlanItems WHERE MaintenancePlanID=" +
                     car.MaintenancePlan.MaintenancePlanID),
              "7500");

    // An id that is not a stored VehicleID, here shaped like an SQL condition, makes updateCar
    // fail and changes no row.
    CCar stranger = car;
    stranger.VehicleID = "x' OR ''='";
    EXPECT_FALSE(cars.updateCar(stranger, before));
    EXPECT_EQ(LoadOne(car.VehicleID).Name, "Old wagon");
}

// The page's save of a stored car writes what the user changed and nothing else: another
// program's change to any other column, made while the page was open, stands.
TEST_F(Cars, AnEditWritesOnlyTheColumnsTheUserChanged) {
    // After each add, another writer changes seven columns. The before copy still holds the values
    // as added, and updateCar writes only the fields where the car differs from before. For "the
    // colour", only Color becomes Blue. Name stays "Other name" even though the car's own name
    // differs from the row, because it equals before.Name.
    const std::string otherProgram =
        "Color='Green', Notes='other', PurchaseOdometer=111, PurchaseDate=40000, Sold=-1, VIN='OTHER', "
        "Name='Other name'";
    const std::string columns =
        "Name || '|' || Color || '|' || Notes || '|' || PurchaseOdometer || '|' || "
        "PurchaseDate || '|' || Sold || '|' || VIN";
    struct Case {
        const char* what;
        void (*change)(CCar&);
        const char* stored;
    };
    // 2019-08-18 is stored as the day count 43695.0. Sold keeps -1 from the other writer in every
    // case.
    const Case cases[] = {
        {"nothing", [](CCar&) {}, "Other name|Green|other|111.0|40000.0|-1|OTHER"},
        {"the colour", [](CCar& car) { car.Color = "Blue"; }, "Other name|Blue|other|111.0|40000.0|-1|OTHER"},
        {"the purchase odometer", [](CCar& car) { car.PurchaseOdometer = 98500.0; },
         "Other name|Green|other|98500.0|40000.0|-1|OTHER"},
        {"the purchase date", [](CCar& car) { car.PurchaseDate = DateTime(2019, 8, 18); },
         "Other name|Green|other|111.0|43695.0|-1|OTHER"},
        {"a date emptied, which keeps the stored one", [](CCar& car) { car.PurchaseDate = DateTime::Invalid(); },
         "Other name|Green|other|111.0|40000.0|-1|OTHER"},
        {"the name and notes", [](CCar& car) { car.Name = "Wagon", car.Notes = "mine"; },
         "Wagon|Green|mine|111.0|40000.0|-1|OTHER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCar car = FullCar();
        car.Name = std::string("Car of ") + c.what;
        CCarsDB cars(connection);
        ASSERT_TRUE(cars.addCar(car));
        const CCar before = car;
        // The other writer's change is made between the before copy and the edit, so updateCar
        // cannot have seen it.
        Exec("UPDATE Vehicles SET " + otherProgram + " WHERE VehicleID='" + car.VehicleID + "'");
        c.change(car);
        ASSERT_TRUE(cars.updateCar(car, before));
        EXPECT_EQ(Scalar("SELECT " + columns + " FROM Vehicles WHERE VehicleID='" + car.VehicleID + "'"), c.stored);
    }
}

// A car added with an empty plan still gets a plan id. Replacing the plan with one that has no id
// makes updateCar store a new plan, link it to the car and set the new id on the passed car.
TEST_F(Cars, UpdateLinksANewPlanToTheCar) {
    CCar car = FullCar();
    car.MaintenancePlan = CMaintenancePlan();
    CCarsDB cars(connection);
    ASSERT_TRUE(cars.addCar(car));
    const std::string emptyPlan = car.MaintenancePlan.MaintenancePlanID;

    // A plan fetched again from the web service comes without an id.
    const CCar before = car;
    car.MaintenancePlan = FullCar().MaintenancePlan;
    ASSERT_TRUE(cars.updateCar(car, before));
    ASSERT_FALSE(car.MaintenancePlan.MaintenancePlanID.empty());
    EXPECT_NE(car.MaintenancePlan.MaintenancePlanID, emptyPlan);

    const CCar loaded = LoadOne(car.VehicleID);
    EXPECT_EQ(loaded.MaintenancePlan.MaintenancePlanID, car.MaintenancePlan.MaintenancePlanID);
    CMaintenancePlan plan;
    CMaintenancePlanDatabaseObject plans(connection);
    ASSERT_TRUE(plans.GetMaintenancePlan(loaded.MaintenancePlan.MaintenancePlanID, plan, false));
    ASSERT_EQ(plan.Items.size(), 1u);
    EXPECT_EQ(plan.Items[0].DisplayText, "Engine oil - Replace");
}

// soldCar refuses three inputs: a price that is not a number, a date with '#', and a price too
// large for a single column. After all three the car is still unsold. An accepted sale stores
// price and date as real.
TEST_F(Cars, Sold) {
    CCar car = FullCar();
    CCarsDB cars(connection);
    ASSERT_TRUE(cars.addCar(car));

    EXPECT_FALSE(cars.soldCar(car.VehicleID, "05/20/2024", "1'; DELETE FROM Vehicles; --", "Buyer"));
    EXPECT_FALSE(cars.soldCar(car.VehicleID, "05/20/2024#", "1500", "Buyer"));
    // A price no "single" column holds would make every later loading of the cars fail.
    EXPECT_FALSE(cars.soldCar(car.VehicleID, "05/20/2024", "1000000000000000000000000000000000000000", "Buyer"));
    EXPECT_FALSE(LoadOne(car.VehicleID).Sold);

    ASSERT_TRUE(cars.soldCar(car.VehicleID, "05/20/2024", "1500.50", "Jo's Autos"));
    const std::string where = " FROM Vehicles WHERE VehicleID='" + car.VehicleID + "'";
    EXPECT_EQ(Scalar("SELECT typeof(SoldPrice)" + where), "real");
    EXPECT_EQ(Scalar("SELECT typeof(SoldDate)" + where), "real");

    // Hidden while sold cars are not shown, also when asked for by its own id.
    CCarsDB hidden(connection);
    ASSERT_TRUE(hidden.getCars(car.VehicleID, prefs));
    EXPECT_TRUE(hidden.m_cars.empty());

    prefs.ShowSoldCars = true;
    const CCar sold = LoadOne(car.VehicleID);
    EXPECT_TRUE(sold.Sold);
    EXPECT_EQ(sold.SoldDate, DateTime(2024, 5, 20));
    // 1500.50 loads as the float 1500.5.
    EXPECT_FLOAT_EQ(sold.SoldPrice, 1500.5f);
    EXPECT_EQ(sold.SoldVendor, "Jo's Autos");
}

// Both cars get one row in each related table. rowsOf counts the seven tables keyed by VehicleID,
// the car's ServiceItems, ServiceItems left without a service, and the plan and its items: 7 + 1 +
// 0 + 1 + 1 = 10.
TEST_F(Cars, DeletedWithEveryRowThatBelongsToIt) {
    CCarsDB cars(connection);
    CCar doomed = FullCar();
    CCar kept = FullCar();
    kept.Name = "Kept";
    ASSERT_TRUE(cars.addCar(doomed));
    ASSERT_TRUE(cars.addCar(kept));
    for (const CCar* car : {&doomed, &kept}) {
        const std::string id = "'" + car->VehicleID + "'";
        Exec("INSERT INTO Accidents (VehicleID) VALUES (" + id + ")");
        Exec("INSERT INTO Expenses (VehicleID, ExpenseDate, Cost) VALUES (" + id + ", #01/02/2024#, 10)");
        Exec("INSERT INTO Services (VehicleID, ServiceDate, Odometer) VALUES (" + id + ", #01/03/2024#, 100)");
        // max(ServiceID) ties the item to the service just inserted for this car.
        Exec("INSERT INTO ServiceItems (ServiceID, MaintenancePlanItemID) SELECT max(ServiceID), 1 FROM Services");
        Exec("INSERT INTO Trips (VehicleID, StartOdometer, EndOdometer, Distance) VALUES (" + id + ", 1, 2, 1)");
        Exec("INSERT INTO FuelPurchases (VehicleID, FuelPurchaseDate, Odometer) VALUES (" + id +
             ", #01/04/2024#, 150)");
        AddReading(car->VehicleID, DateTime(2024, 1, 5), 200);
    }
    const auto rowsOf = [this](const CCar& car) {
        const std::string id = "'" + car.VehicleID + "'";
        const std::string plan = car.MaintenancePlan.MaintenancePlanID;
        int rows = 0;
        for (const char* table :
             {"Accidents", "Expenses", "Services", "Trips", "FuelPurchases", "OdometerValues", "Vehicles"}) {
            rows += Count(std::string("SELECT count(*) FROM ") + table + " WHERE VehicleID=" + id);
        }
        rows += Count(
            "SELECT count(*) FROM ServiceItems WHERE ServiceID IN (SELECT ServiceID FROM Services WHERE "
            "VehicleID=" +
            id + ")");
        rows += Count("SELECT count(*) FROM ServiceItems WHERE ServiceID NOT IN (SELECT ServiceID FROM Services)");
        rows += Count("SELECT count(*) FROM MaintenancePlan WHERE MaintenancePlanID=" + plan);
        rows += Count("SELECT count(*) FROM MaintenancePlanItems WHERE MaintenancePlanID=" + plan);
        return rows;
    };
    ASSERT_EQ(rowsOf(doomed), 10);

    // A step that fails undoes the steps before it, and only then is the failure shown.
    Exec("ALTER TABLE Trips RENAME TO TripsAway");
    {
        ReportWatch report(connection);
        EXPECT_FALSE(cars.deleteCar(doomed.VehicleID));
        EXPECT_EQ(report.shown, 1);
        EXPECT_FALSE(report.heldWhileShown);
    }
    EXPECT_NE(Trace().find("Error Executing query DELETE from Trips"), std::string::npos);
    Exec("ALTER TABLE TripsAway RENAME TO Trips");
    EXPECT_EQ(rowsOf(doomed), 10);

    // "%" and an id followed by an SQL condition delete nothing.
    EXPECT_FALSE(cars.deleteCar("%"));
    EXPECT_FALSE(cars.deleteCar(doomed.VehicleID + "' OR ''='"));
    EXPECT_EQ(rowsOf(doomed), 10);

    // Only the chosen car's ten rows go; the other car keeps all of its own.
    ASSERT_TRUE(cars.deleteCar(doomed.VehicleID));
    EXPECT_EQ(rowsOf(doomed), 0);
    EXPECT_EQ(rowsOf(kept), 10);
}

// soldCar accepts an empty date and price. getCarCount(true) includes sold cars. isCarNameUnique
// ignores case and handles quotes. getCarName returns "All Cars" for "%" and "" for an unknown id.
TEST_F(Cars, Questions) {
    CCarsDB cars(connection);
    CCar first = FullCar();
    CCar second = FullCar();
    second.Name = "Run'about";
    ASSERT_TRUE(cars.addCar(first));
    ASSERT_TRUE(cars.addCar(second));
    ASSERT_TRUE(cars.soldCar(second.VehicleID, "", "", "Buyer"));

    EXPECT_EQ(cars.getCarCount(true), 2);
    EXPECT_EQ(cars.getCarCount(false), 1);

    EXPECT_FALSE(cars.isCarNameUnique("Family wagon"));
    EXPECT_FALSE(cars.isCarNameUnique("family WAGON"));
    EXPECT_FALSE(cars.isCarNameUnique("Run'about"));
    EXPECT_TRUE(cars.isCarNameUnique("Runabout"));
    // A name is stored cut to 30 characters, so a longer one that begins alike is taken.
    CCar longName;
    longName.Name = std::string(30, 'L');
    ASSERT_TRUE(cars.addCar(longName));
    // Forty 'L' characters match the stored thirty.
    EXPECT_FALSE(cars.isCarNameUnique(std::string(40, 'L')));

    prefs.ShowSoldCars = true;
    ASSERT_TRUE(cars.getCars("%", prefs));
    EXPECT_EQ(cars.m_cars.size(), 3u);
    EXPECT_EQ(cars.getCarName(second.VehicleID), "Run'about");
    EXPECT_EQ(cars.getCarName("%"), "All Cars");
    EXPECT_EQ(cars.getCarName("00000000-0000-0000-0000-000000000000"), "");

    // A pattern that is not a VehicleID runs nothing and keeps the loaded cars.
    EXPECT_FALSE(cars.getCars("%' OR ''='", prefs));
    EXPECT_EQ(cars.m_cars.size(), 3u);
}

}  // namespace

// A trigger makes the file refuse any plan item described as 'Refused'. An add containing one
// stores no vehicle and leaves the plan and item counts as they were. An update containing one
// leaves the name and the stored plan unchanged and ends with no transaction open.
TEST_F(Cars, ACarIsAddedAndUpdatedWithItsPlanOrNotAtAll) {
    // A plan item the file refuses, as a full disk or the other program's failure midway would.
    jv::test::SqliteFile(file.path())
        .Run(
            "CREATE TRIGGER RefuseItem BEFORE INSERT ON MaintenancePlanItems WHEN NEW.ITEM_DESCRIPTION = 'Refused'"
            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CMaintenancePlanItem refused;
    refused.ITEM_DESCRIPTION = "Refused";
    refused.ACTION_DESCRIPTION = "Check";
    refused.DisplayText = "Refused - Check";
    // The counts are taken first because the fixture's database may already hold plans.
    const int plans = Count("SELECT count(*) FROM MaintenancePlan");
    const int items = Count("SELECT count(*) FROM MaintenancePlanItems");
    CCarsDB cars(connection);

    CCar broken = FullCar();
    broken.MaintenancePlan.Items.push_back(refused);
    EXPECT_FALSE(cars.addCar(broken));
    EXPECT_EQ(Count("SELECT count(*) FROM Vehicles"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM MaintenancePlan"), plans);
    EXPECT_EQ(Count("SELECT count(*) FROM MaintenancePlanItems"), items);

    CCar car = FullCar();
    ASSERT_TRUE(cars.addCar(car));
    const CCar before = car;
    car.Name = "Renamed wagon";
    car.MaintenancePlan.Items.push_back(refused);
    EXPECT_FALSE(cars.updateCar(car, before));
    EXPECT_EQ(LoadOne(car.VehicleID).Name, "Family wagon");
    CMaintenancePlan stored;
    ASSERT_TRUE(CMaintenancePlanDatabaseObject(connection)
                    .GetMaintenancePlan(car.MaintenancePlan.MaintenancePlanID, stored, false));
    ASSERT_EQ(stored.Items.size(), 1u);
    EXPECT_EQ(stored.Items[0].DisplayText, "Engine oil - Replace");
    EXPECT_FALSE(connection.InTransaction());
}
