/*
 * Tests the car dialogs and the parsers for typed values by playing the user's part through a fake
 * host. Before DoModal, a test registers an answer for a page ID with AnswerDialog. When that page
 * opens, the answer chooses, types or clicks, and saves what the page showed into locals that the
 * expectations check afterwards. Each case is a row in a table of structs run in a loop, and the
 * row's name is streamed into every expectation so a failure names its row. The TypedValue tests
 * need no fixture and call the static parsers directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "mainapp/dialogs/DeleteCarDlg.h"
#include "mainapp/dialogs/GenericDlg.h"
#include "mainapp/dialogs/SelectCarDlg.h"
#include "mainapp/dialogs/TypedValue.h"
#include "mainapp/dialogs/WS_CarsOverview_SoldCarDlg.h"
#include "mainapp/dialogs/WS_Home_UpdateOdometerDlg.h"
#include "platform/base/Clock.h"
#include "shared/data/CarsDB.h"
#include "tests/mainapp/dialogs/MainAppUiTest.h"

using jv::ui::FakeHost;

namespace {

// Adds nothing to MainAppUiTest; it only gives these tests a suite name of their own.
class CarDialogsTest : public MainAppUiTest {};

// The chooser returns 1 only when a car is chosen and accepted, and then gives that car's ID. OK
// or Enter with nothing chosen counts as a cancel and returns 0. Escape returns 2, so callers can
// tell it apart from the Cancel button's 0.
TEST_F(CarDialogsTest, TheChooserListsTheCarsAndGivesTheChosenOneOnlyWhenOneIsChosen) {
    const CCar first = AddCar("Family <Van>");
    const CCar second = AddCar("Truck");
    CCarsDB cars(document.GetDatabaseConnection());
    // Every case expects both cars in the list, so a failed load stops the test here instead of
    // failing each row against an empty list.
    ASSERT_TRUE(cars.getCars("%", document.GetUserPreferences()));

    const struct {
        const char* name;
        std::string choose;  // empty: nothing chosen
        enum { OK, Enter, Cancel, Escape } action;
        int result;
        std::string vehicleId;
    } cases[] = {
        {"OK with a car", second.VehicleID, decltype(cases[0].action)::OK, 1, second.VehicleID},
        {"Enter with a car", first.VehicleID, decltype(cases[0].action)::Enter, 1, first.VehicleID},
        {"OK without a car is a cancel", "", decltype(cases[0].action)::OK, 0, ""},
        {"Enter without a car is a cancel", "", decltype(cases[0].action)::Enter, 0, ""},
        {"Cancel", first.VehicleID, decltype(cases[0].action)::Cancel, 0, ""},
        {"Escape", first.VehicleID, decltype(cases[0].action)::Escape, 2, ""},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each row keeps one row's choice out of the next; the shared cars
        // object is only read.
        CSelectCarDlg dialog;
        dialog.SetCars(&cars);
        std::string listed;
        // The answer captures listed and c by reference, which stay alive because DoModal runs the
        // answer before this iteration ends.
        ui.host.AnswerDialog(CSelectCarDlg::kPageID, [&](FakeHost::User& user) {
            listed = BrowserText(user, "CarList");
            // Rows with an empty choose leave the list unselected; these are the rows where OK and
            // Enter must act as a cancel.
            if (!c.choose.empty()) user.Choose("CarList", c.choose);
            switch (c.action) {
                case decltype(c.action)::OK:
                    user.Click("ButtonOK");
                    break;
                case decltype(c.action)::Enter:
                    user.PressEnter();
                    break;
                case decltype(c.action)::Cancel:
                    user.Click("ButtonCancel");
                    break;
                case decltype(c.action)::Escape:
                    user.PressEscape();
                    break;
            }
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_EQ(dialog.GetVehicleID(), c.vehicleId) << c.name;
        // Options keep the order the cars were added, use the vehicle ID as their value, and
        // escape the name: "Family <Van>" becomes "Family &lt;Van&gt;".
        EXPECT_EQ(listed, "<option value=\"" + first.VehicleID + "\">Family &lt;Van&gt;</option><option value=\"" +
                              second.VehicleID + "\">Truck</option>")
            << c.name;
    }
}

// Only OK deletes and only the sell link reports a sale; Cancel, Escape and the close box all keep
// the car.
TEST_F(CarDialogsTest, TheDeletionQuestionAnswersDeleteKeepOrSold) {
    const CCar car = AddCar("Van");
    const struct {
        const char* action;
        int result;
    } cases[] = {{"ButtonOK", CDeleteCarDlg::kDelete},
                 {"ButtonCancel", CDeleteCarDlg::kKeep},
                 {"SellLink", CDeleteCarDlg::kSold},
                 {"Escape", CDeleteCarDlg::kKeep},
                 {"Close", CDeleteCarDlg::kKeep}};
    for (const auto& c : cases) {
        CDeleteCarDlg dialog;
        dialog.SetVehicleID(car.VehicleID);
        std::string caption;
        ui.host.AnswerDialog(CDeleteCarDlg::kPageID, [&](FakeHost::User& user) {
            // The caption is read while the box is open, because the answer runs inside DoModal.
            caption = ui.host.Caption(*user.dialog());
            const std::string action = c.action;
            if (action == "Escape")
                user.PressEscape();
            else if (action == "Close")
                user.CloseBox();
            else
                user.Click(action);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.action;
        EXPECT_EQ(caption, "Delete Car");
    }
}

// A number must use up all the text, apart from spaces at either end. In the US format "12,500.50"
// reads as 12500.5, and in the German format "12.500,5" gives the same value. A separator with no
// digit on one side, a second decimal point, a sign, an exponent or a value too large for the
// parser all give nullopt.
TEST(TypedValue, NumbersAndDatesAreReadWhollyInTheUsersFormat) {
    const jv::NumberFormat us = jv::NumberFormat::UnitedStates();
    const jv::NumberFormat de = jv::NumberFormat::German();
    const struct {
        const char* text;
        const jv::NumberFormat& format;
        std::optional<double> value;
    } numbers[] = {
        {"12500", us, 12500},       {" 12,500.50 ", us, 12500.5}, {"12.500,5", de, 12500.5},   {"0.5", us, 0.5},
        {"", us, std::nullopt},     {"12a", us, std::nullopt},    {"1.2.3", us, std::nullopt}, {",5", us, std::nullopt},
        {"5,", us, std::nullopt},   {"-3", us, std::nullopt},     {"1e5", us, std::nullopt},   {"12,5", de, 12.5},
        {"1e40", us, std::nullopt},
    };
    for (const auto& c : numbers) EXPECT_EQ(CTypedValue::Number(c.text, c.format), c.value) << c.text;

    // Dates are month/day/year or year-month-day. A two-digit year lands in 2026 for "26", and
    // impossible days such as 2/30 or a day-first "15/3/26" are refused.
    const struct {
        const char* text;
        const char* date;  // "" when not a date
    } dates[] = {{"3/15/26", "03/15/2026"},
                 {" 12/31/1999 ", "12/31/1999"},
                 {"2026-03-15", "03/15/2026"},
                 {"2/30/26", ""},
                 {"15/3/26", ""},
                 {"tomorrow", ""},
                 {"", ""}};
    for (const auto& c : dates) {
        const auto parsed = CTypedValue::Date(c.text);
        // Formatting the parsed date back into text lets each row compare as a string, with ""
        // standing for a refusal.
        EXPECT_EQ(parsed ? parsed->Format("%m/%d/%Y") : "", c.date) << c.text;
    }
}

// A date problem equal to the one the page already shows is dropped from the message together with
// its <br/>, and any later problems remain. A different date problem stays whole, and an empty
// shown text leaves the message unchanged.
TEST(TypedValue, ADateProblemThePageShowsIsNotSaidAgain) {
    const char* date = "Please enter a date that is not after today.";
    const struct {
        const char* message;
        const char* shown;
        const char* said;
    } cases[] = {
        {"Please enter a date that is not after today.<br/>", date, ""},
        {"Please enter a date that is not after today.<br/>Please enter a number for Selling Price.", date,
         "Please enter a number for Selling Price."},
        {"Please enter a date in 1900 or later.<br/>", date, "Please enter a date in 1900 or later.<br/>"},
        {"Please enter a value for Selling Price.", "", "Please enter a value for Selling Price."},
    };
    for (const auto& c : cases) EXPECT_EQ(CTypedValue::WithoutDateShown(c.message, c.shown), c.said) << c.message;
}

// Blank text counts as 0 rather than a failure, and a fraction is cut off, so "15.9" gives 15. In
// the German format the dot groups digits, so "45.67" gives 4567. The largest int, 2147483647, is
// accepted, while one more is refused, as are signs, units and a second decimal comma.
TEST(TypedValue, PlanCountsAreWholeNumbersInTheUsersFormat) {
    const jv::NumberFormat us = jv::NumberFormat::UnitedStates();
    const jv::NumberFormat de = jv::NumberFormat::German();
    const struct {
        const char* text;
        const jv::NumberFormat& format;
        std::optional<int> count;
    } counts[] = {
        {"15,000", us, 15000},
        {"15.000", de, 15000},
        {"15000", de, 15000},
        {"", us, 0},
        {"  ", de, 0},
        {"15.9", us, 15},
        {"15,9", de, 15},
        {"45.67", de, 4567},
        {"2,147,483,647", us, 2147483647},
        {"15 km", de, std::nullopt},
        {"1-2", us, std::nullopt},
        {"-5", us, std::nullopt},
        {"15,000,5", de, std::nullopt},
        {"2147483648", us, std::nullopt},
        {"abc", us, std::nullopt},
    };
    for (const auto& c : counts) EXPECT_EQ(CTypedValue::Count(c.text, c.format), c.count) << c.text;
}

// A page may ask for a box of a car another program deleted after the page showed it.
TEST_F(CarDialogsTest, ABoxForACarNoLongerInTheFileSaysSoInsteadOfOpening) {
    const CCar kept = AddCar("Van");
    const CCar gone = AddCar("Truck");
    // Deleting the row directly, outside the dialogs, stands for the other program.
    Exec("DELETE FROM Vehicles WHERE VehicleID = '" + gone.VehicleID + "'");
    const auto deletion = [](const std::string& id) {
        CDeleteCarDlg dialog;
        dialog.SetVehicleID(id);
        return dialog.DoModal();
    };
    const auto sale = [](const std::string& id) {
        CWS_CarsOverview_SoldCarDlg dialog;
        dialog.SetVehicleID(id);
        return dialog.DoModal();
    };
    const auto reading = [](const std::string& id) {
        CWS_Home_UpdateOdometerDlg dialog;
        dialog.SetValues(id, "12/01/2026", "1000");
        return dialog.DoModal();
    };
    const struct {
        const char* what;
        // std::function lets the three lambdas, each of a different type, share one table.
        std::function<int(const std::string&)> open;
        int page;
    } boxes[] = {
        {"deletion", deletion, static_cast<int>(CDeleteCarDlg::kPageID)},
        {"sale", sale, static_cast<int>(CWS_CarsOverview_SoldCarDlg::kPageID)},
        {"reading", reading, static_cast<int>(CWS_Home_UpdateOdometerDlg::kPageID)},
    };
    // A deleted ID, an ID never added, an empty ID and a non-numeric one must all be met the same
    // way.
    const std::string ids[] = {gone.VehicleID, "987654", "", "not an id"};
    for (const auto& box : boxes) {
        for (const std::string& id : ids) {
            std::string message;
            // The missing car is reported in the generic message page; Enter dismisses it.
            ui.host.AnswerDialog(CGenericDlg::kPageID, [&](FakeHost::User& user) {
                message = user.document().getElementById("message")->innerText();
                user.PressEnter();
            });
            // Counting opened dialogs before and after proves that only the message opened and the
            // car's box did not.
            const size_t opened = ui.host.openedDialogs().size();
            EXPECT_EQ(box.open(id), CCarDialog::kCarGone) << box.what << " " << id;
            EXPECT_EQ(message, "This vehicle is no longer in your Jorvane file: another program may have deleted it.")
                << box.what << " " << id;
            EXPECT_EQ(ui.host.openedDialogs().size(), opened + 1) << box.what << " " << id << ": only the message";
        }
        // The car in the file: its box opens.
        ui.host.AnswerDialog(box.page, [](FakeHost::User& user) { user.Click("ButtonCancel"); });
        EXPECT_EQ(box.open(kept.VehicleID), 0) << box.what;
        EXPECT_EQ(ui.host.openedDialogs().back(), box.page) << box.what;
    }
    // No box wrote anything: only the kept car remains and the reading box added no odometer
    // value. The trace records the gone car's ID.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Vehicles"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM OdometerValues"), 0);
    EXPECT_NE(trace.Text().find("The car " + gone.VehicleID + " is no longer in the file"), std::string::npos);
}

TEST_F(CarDialogsTest, TheSaleIsRecordedOnlyWithADateAndAPriceThatReadAsSuch) {
    // Today is fixed at 12/10/2026 so the rows with "not after today" stay true whenever the test
    // runs.
    jv::FixedClock today(jv::DateTime(2026, 12, 10, 9, 30, 0));
    jv::ScopedClock clock(today);
    const CCar car = AddCar("Sedan");
    // A date as the registers take it, in their words.
    const struct {
        const char* date;
        const char* price;
        // Each problem found adds its own line, date first and price second, and date problems end
        // in <br>. "2/29/2027" is refused because 2027 is not a leap year, and 12/11/2026 is
        // refused because it is one day after the fixed today.
        const char* message;  // empty: recorded
    } cases[] = {
        {"", "", "Please enter a value for Selling Date.<br>Please enter a value for Selling Price."},
        {"13/45/26", "1500", "Please enter a valid date (month/day/year).<br>"},
        {"3/15/26", "15OO", "Please enter a number for Selling Price."},
        {"3/15/26'; DROP TABLE Vehicles; --", "1", "Please enter a valid date (month/day/year).<br>"},
        {"", "2,500", "Please enter a value for Selling Date.<br>"},
        {"12/11/2026", "1500", "Please enter a date that is not after today.<br>"},
        {"12/31/2099", "1500", "Please enter a date that is not after today.<br>"},
        {"1/1/1850", "1500", "Please enter a date in 1900 or later.<br>"},
        {"2/29/2027", "x", "Please enter a valid date (month/day/year).<br>Please enter a number for Selling Price."},
    };
    for (const auto& c : cases) {
        CWS_CarsOverview_SoldCarDlg dialog;
        dialog.SetVehicleID(car.VehicleID);
        std::string shown;
        bool stayedOpen = false;
        ui.host.AnswerDialog(CWS_CarsOverview_SoldCarDlg::kPageID, [&](FakeHost::User& user) {
            user.Type("SoldDate", c.date);
            user.Type("SoldPrice", c.price);
            user.Click("ButtonOK");
            // A refused OK keeps the box open with the message shown; Cancel then closes it, so
            // DoModal returns 0.
            stayedOpen = user.IsOpen();
            shown = BrowserText(user, "message");
            user.Click("ButtonCancel");
        });
        EXPECT_EQ(dialog.DoModal(), 0) << c.date;
        EXPECT_TRUE(stayedOpen) << c.date;
        EXPECT_EQ(shown, c.message) << c.date;
        // After every refused row, no car may be marked sold.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Vehicles WHERE Sold<>0"), 0) << c.date;
    }

    CWS_CarsOverview_SoldCarDlg dialog;
    dialog.SetVehicleID(car.VehicleID);
    ui.host.AnswerDialog(CWS_CarsOverview_SoldCarDlg::kPageID, [&](FakeHost::User& user) {
        user.Type("SoldDate", "3/15/26");
        user.Type("SoldPrice", "12,500.50");
        user.Type("SoldVendor", "O'Brien's Cars");
        // Enter accepts like OK. The price is read in the US format, and the vendor's apostrophes
        // must be stored as typed.
        user.PressEnter();
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(Scalar("SELECT SoldPrice FROM Vehicles"), "12500.5");
    EXPECT_EQ(Scalar("SELECT SoldVendor FROM Vehicles"), "O'Brien's Cars");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Vehicles WHERE Sold<>0"), 1);
    // The date is stored as month/day/year with a four-digit year and no leading zero, so
    // "3/15/26" becomes "3/15/2026".
    EXPECT_EQ(Scalar("SELECT SoldDate FROM Vehicles"), "3/15/2026");

    // Today itself is taken.
    CWS_CarsOverview_SoldCarDlg again;
    again.SetVehicleID(car.VehicleID);
    // A date equal to the fixed today is accepted, and selling the same car again replaces the
    // stored SoldDate.
    ui.host.AnswerDialog(CWS_CarsOverview_SoldCarDlg::kPageID, [&](FakeHost::User& user) {
        user.Type("SoldDate", "12/10/26");
        user.Type("SoldPrice", "12000");
        user.PressEnter();
    });
    EXPECT_EQ(again.DoModal(), 1);
    EXPECT_EQ(Scalar("SELECT SoldDate FROM Vehicles"), "12/10/2026");
}

}  // namespace
