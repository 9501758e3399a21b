/*
 * Builds the odometer register page from the odometer listing handed to the base class: one
 * editable row pair for each stored reading, a blank pair for a new one, and a printout. SaveEntry
 * reads the entry's fields from the page and records which ones the user changed, then hands
 * everything to SaveOdometerValue. SaveOdometerValue checks the car, the number and the date, then
 * checks for a duplicate and writes inside a single SaveInOneStep callback. Every failed step ends
 * in Refuse or leaves the result false; only a completed write sets it to true.
 */
#include "mainapp/pages/WS_OdometerRegisterPage.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "mainapp/JorvaneDoc.h"
#include "mainapp/pages/RegisterFields.h"
#include "mainapp/pages/RegisterPrintout.h"
#include "mainapp/pages/RegisterRows.h"
#include "platform/ui/Document.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"
#include "shared/data/OdometerValuesDatabaseObject.h"
#include "shared/data/SqlValue.h"

using namespace registerrows;

namespace {

constexpr const char* kRegisterName = "Odometer Register";

}  // namespace

CWS_OdometerRegisterPage::CWS_OdometerRegisterPage(int resourceId, std::shared_ptr<jv::ui::Document> document)
    : CJVRegisterPageOf(resourceId, std::move(document), COdometerValuesDatabaseObject::Listing()) {}

void CWS_OdometerRegisterPage::ProcessDocument() {
    // Sets a date column of 170px and one right-aligned Odometer column with the id "last", which
    // the entry rows below also use for their value cell.
    ShowRegister("CWS_OdometerRegisterPage::ProcessDocument", kRegisterName, "<col width=\"170px\">",
                 {"<col width=\"170px\" align=\"right\">"}, {{"Odometer", "last", true}}, 68, 92);
}

void CWS_OdometerRegisterPage::FillEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, size_t index,
                                             const CCarsDB& cars, bool allCars) {
    // The reading comes from the base listing by position, so index must be within the listing
    // ShowRegister filled.
    const COdometerValue& reading = At(index);
    const std::string carName = cars.getCarName(reading.VehicleID);
    // AppendDateCells returns the cell for the car column, which AppendCarField fills below. With
    // no date or car given (as in FillNewEntryRows), the cells start blank.
    Element* carCell = AppendDateCells(*this, top, &reading.OdometerDate, allCars, &carName);
    Element* cell = nullptr;
    cell = Append(*this, top, "<td id=last>");
    // One decimal place; data-n=1 carries the same precision for the page's number handling.
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=odometer data-n=1 data-num>",
                NumberText(reading.OdometerValue, 1));
    AppendCarField(*this, carCell, cell, reading.VehicleID, nullptr);
    AppendFillerCell(*this, bottom, true);
    // The extra filler is added only when allCars is true, matching the car column that
    // AppendDateCells was told to add to the top row.
    if (allCars) AppendFillerCell(*this, bottom, false);
    AppendSubmitCell(*this, bottom, false);
}

void CWS_OdometerRegisterPage::FillNewEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, const CCarsDB& cars,
                                                bool allCars) {
    Element* carCell = AppendDateCells(*this, top, nullptr, allCars, nullptr);
    Element* cell = nullptr;
    cell = Append(*this, top, "<td id=last>");
    // The word "Odometer" shows as a tip in the value box. SaveOdometerValue passes the same word
    // to NumberForDatabase as the field's tip.
    Append(*this, cell, "<input class=registerValueBoxTip name=odometer value=Odometer data-n=1 data-num>");
    AppendCarField(*this, carCell, cell, SelectedCar(), &cars);
    AppendFillerCell(*this, bottom, true);
    if (allCars) AppendFillerCell(*this, bottom, false);
    AppendSubmitCell(*this, bottom, true);
}

void CWS_OdometerRegisterPage::Refuse(const std::string& message) {
    // Marks the save as failed before showing the message, so EntrySaved reports false.
    SetSaveResult(*this, false);
    ShowMessage(message + "<p>The odometer value was not saved.");
}

void CWS_OdometerRegisterPage::SaveOdometerValue(const std::string& key, const std::string& date,
                                                 const std::string& vehicleId, const std::string& odometer,
                                                 const std::string& typed) {
    static const char* const kNotSaved = "The odometer value was not saved.";
    // Starts out failed; only the last line sets it to true, so every early return counts as not
    // saved.
    SetSaveResult(*this, false);
    if (Doc() == nullptr) return;
    if (RefuseWithoutCar(*this, vehicleId, kNotSaved)) return;
    const SaveTarget target = TargetOf(key);
    const std::string& rowId = target.rowId;
    const auto value = registerfields::NumberForDatabase(odometer, "Odometer", jv::NumberFormat::User());
    if (!value) return Refuse("Invalid odometer value - \"" + EscapeHtmlQuotes(odometer) + "\" is not a number.");
    if (value->empty()) return Refuse("Please enter an odometer value.");
    if (jv::NumberFormat::Plain().Parse(*value) < 0) return Refuse("Invalid odometer value - it is below 0.");
    const COdometerValue* stored = StoredEntry(rowId);
    // An edited reading passes its stored date along; when the date can't be used, this returns
    // nullopt and the save stops.
    const auto dateText = EntryDateForDatabase(date, stored != nullptr ? &stored->OdometerDate : nullptr, kNotSaved);
    if (!dateText) return;
    // Changing a reading that is no longer there changes nothing, and says so nowhere else.
    if (!target.IsNew() && RefuseGoneEntry(rowId, kNotSaved)) return;
    const std::vector<std::string> typedFields = TypedFields(typed);
    // Field names match exactly as TypedFields split them, e.g. "odometer" from "date,odometer,".
    const auto wasTyped = [&typedFields](const char* name) {
        return std::find(typedFields.begin(), typedFields.end(), name) != typedFields.end();
    };
    // Checked and written under one write lock: no other program adds the same value in between.
    bool recorded = false;
    const bool saved = SaveInOneStep(
        target, vehicleId, kNotSaved,
        target.IsNew() ? "COdometerValuesDatabaseObject::AddOdometerValue"
                       : "COdometerValuesDatabaseObject::UpdateOdometerValue",
        [&](const jv::db::Connection& connection) {
            // A stored reading keeps what another program changed meanwhile in what the user left alone.
            std::string car = vehicleId;
            std::string day = *dateText;
            std::string reading = *value;
            if (!target.IsNew()) {
                // The row id goes into the query text, so the write fails unless the id passes
                // IsRecordId.
                if (!sqlvalue::IsRecordId(rowId)) return false;
                CDatabaseObject file(connection);
                jv::db::Recordset row = file.ExecuteQuery(
                    "SELECT VehicleID, OdometerDate, OdometerValue FROM OdometerValues WHERE OdometerValueID=" + rowId);
                if (!row.IsOpen() || row.IsEOF()) return false;
                // For example, if typed lists only "odometer", the car and the date come from the
                // stored row and only the value comes from the page.
                if (!wasTyped("carname_select")) car = row.GetText("VehicleID").value_or(car);
                const std::optional<jv::DateTime> storedDay = row.GetDate("OdometerDate");
                if (!wasTyped("date") && storedDay) day = storedDay->Format("%m/%d/%Y");
                const std::optional<double> storedValue = row.GetDouble("OdometerValue");
                // The stored double is turned back into database text so it is compared and
                // written the same way as a typed value.
                if (!wasTyped("odometer") && storedValue) reading = sqlvalue::Number(*storedValue);
                row.Close();
            }
            COdometerValuesDatabaseObject readings(connection);
            // A new reading passes an empty id, so no row is left out of the check. Setting
            // recorded tells this refusal apart from a failed write once the step returns.
            if (!readings.IsOdometerValueValid(target.IsNew() ? "" : rowId, car, day, reading)) {
                recorded = true;
                return false;
            }
            return target.IsNew() ? readings.AddOdometerValue(car, day, reading)
                                  : readings.UpdateOdometerValue(rowId, car, day, reading);
        });
    if (recorded) {
        return Refuse("The odometer value " + EscapeHtmlQuotes(NumberText(jv::NumberFormat::Plain().Parse(*value), 1)) +
                      " is already recorded for this car.");
    }
    if (!saved) {
        // A car that is gone has been told of already.
        if (!CarGone()) Refuse("Jorvane could not write to your Jorvane file.");
        return;
    }
    // The success flag is set only after the rows show what was saved.
    ShowSaved(target.Rows());
    SetSaveResult(*this, true);
}

bool CWS_OdometerRegisterPage::SaveEntry(const std::string& key) {
    // Without a top row for the key there is nothing to read, and the save reports false without a
    // message.
    Element* top = FindTopRow(*this, RowOfKey(key));
    if (top == nullptr) return false;
    // The reading may still have the cursor in it: as the page shows it once left.
    // What the user changed in the entry, as the page holds it.
    std::string typed;
    // Builds a comma list such as "date,odometer," from the fields that differ from what the row
    // showed.
    for (const char* name : {"date", "carname_select", "odometer"}) {
        if (EntryFieldChanged(top, name)) typed += std::string(name) + ",";
    }
    SaveOdometerValue(key, EntryValue(top, "date"), EntryValue(top, "carname_select"),
                      EntryValueAsLeft(top, "odometer"), typed);
    // Reports the result that SaveOdometerValue left through SetSaveResult.
    return EntrySaved(*this);
}

void CWS_OdometerRegisterPage::PrintPage() {
    // The callback writes one row per entry in AllEntries, in listing order.
    PrintRegister("Odometer", {"Odometer"}, [this](Printout& printout, const CCarsDB& cars, bool allCars) {
        for (const COdometerValue& reading : AllEntries()) {
            printout.Row();
            printout.Cell(DateText(reading.OdometerDate));
            // The car name appears only in the all-cars printout, matching the extra header
            // column.
            if (allCars) printout.Cell(cars.getCarName(reading.VehicleID));
            printout.Cell(NumberText(reading.OdometerValue, 1), "<td align=right>");
        }
    });
}
