/*
 * Builds, saves and prints the fuel register page. ProcessDocument sets the unit labels and hands
 * the columns to ShowRegister, which fills two rows per purchase through FillEntryRows and two for
 * the blank entry through FillNewEntryRows. SaveEntry reads one entry's fields and the details
 * panel off the page, and builds the comma-separated list of fields the user changed, amounts last
 * in typed order. It passes that list to SaveFuelData, which checks the text, works out the
 * distance and the amounts inside one database step, and writes only the changed columns.
 * WorkOutDistance, WorkOutOdometer and SettleFuelAmounts answer the page's previews with the same
 * savechecks arithmetic the save uses.
 */
#include "mainapp/pages/WS_FuelRegisterPage.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mainapp/JorvaneDoc.h"
#include "mainapp/pages/RegisterFields.h"
#include "mainapp/pages/RegisterPrintout.h"
#include "mainapp/pages/RegisterRows.h"
#include "mainapp/pages/SaveChecks.h"
#include "platform/base/Clock.h"
#include "platform/base/NumberText.h"
#include "platform/ui/Document.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"
#include "shared/data/SqlValue.h"
#include "shared/registers/FuelRegisterDatabaseObject.h"

using namespace registerrows;

namespace {

// The typed amounts' names as the page lists them, the latest last.
std::vector<std::string> TypedOrder(const std::string& names) {
    std::vector<std::string> order;
    std::istringstream words(names);
    // Splits on any run of whitespace, so "volume  cost" gives {"volume", "cost"}; empty text
    // gives no names.
    for (std::string name; words >> name;) order.push_back(name);
    return order;
}

constexpr const char* kRegisterName = "Fuel Register";

// "C" and "H" are the only codes named; anything else, including the empty roads of a purchase
// stored without them, prints as "Mixed", as SaveEntry also reads empty stored roads as "M".
std::string RoadsName(const std::string& roads) {
    if (roads == "C") return "City";
    if (roads == "H") return "Highway";
    return "Mixed";
}

}  // namespace

CWS_FuelRegisterPage::CWS_FuelRegisterPage(int resourceId, std::shared_ptr<jv::ui::Document> document)
    : CJVRegisterPageOf(resourceId, std::move(document), CFuelRegisterDatabaseObject::Listing()) {}

void CWS_FuelRegisterPage::ProcessDocument() {
    CJorvaneDoc* doc = Doc();
    // Without a document the labels fall back to "Gallon" and "miles", so the headings can still
    // be built.
    const std::string volumeUnit = doc != nullptr ? doc->GetUserPreferences().GetVolumeUnitName(true, false) : "Gallon";
    const std::string distanceUnit =
        doc != nullptr ? doc->GetUserPreferences().GetDistanceUnitName(false, true) : "miles";
    ElementPtr span;
    // Each label is set only if the page has that element; a missing one is skipped without
    // affecting the other.
    if (GetElementById("VolumeUnit", span)) span->setTextContent(volumeUnit);
    if (GetElementById("DistanceUnit", span)) span->setTextContent(distanceUnit);

    // Wide enough for a date, an odometer of six figures, the heading of each column and the
    // Submit button.
    ShowRegister("CWS_FuelRegisterPage::ProcessDocument", kRegisterName, "<col width=\"150px\">",
                 {"<col width=\"90px\" align=\"right\">", "<col>", "<col width=\"50px\">",
                  "<col width=\"110px\" align=\"right\">", "<col width=\"120px\" align=\"right\">"},
                 {{"Odometer / Distance", "", true},
                  {"Vendor"},
                  {"Filled Tank"},
                  {"Cost Per " + volumeUnit + " / Volume", "", true},
                  {"Total Cost", "last", true}},
                 0, 0);
}

void CWS_FuelRegisterPage::AppendTopRow(jv::ui::Element* row, const CFuelPurchase& purchase, const CCarsDB& cars,
                                        bool allCars) {
    // The purchase id keys this row's vendor field, as "new" keys the blank entry's.
    const std::string id = std::to_string(purchase.GetFuelPurchaseID());
    const std::string carName = cars.getCarName(purchase.GetVehicleID());
    const jv::DateTime date = purchase.GetFuelPurchaseDate();
    // The car cell returned here is filled only after the vendor cell exists, because
    // AppendCarField takes both cells.
    Element* carCell = AppendDateCells(*this, row, &date, allCars, &carName);
    Element* cell = nullptr;
    cell = Append(*this, row, "td");
    // Odometer and distance are shown with one decimal, cost per unit with three and the total
    // with two.
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=Odometer data-num>",
                NumberText(purchase.GetOdometer(), 1, true));
    cell = Append(*this, row, "td");
    AppendVendorField(*this, cell, id, purchase.GetVendor());
    // A stored entry passes no car list and its own car; the blank entry passes the garage's cars
    // and the selected car.
    AppendCarField(*this, carCell, cell, purchase.GetVehicleID(), nullptr);
    cell = Append(*this, row, "td");
    Append(*this, cell,
           std::string("<input class=registerValueBoxNoBorder type=checkbox ") +
               (purchase.GetFillUp() ? "checked" : "") + " name=fillup value=yes>");
    cell = Append(*this, row, "td");
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=\"Cost Per\" data-num>",
                NumberText(purchase.GetCostPer(), 3, true));
    // The id "last" matches the "last" given to the Total Cost heading in ProcessDocument.
    cell = Append(*this, row, "<td id=last>");
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=\"Total Cost\" data-num>",
                NumberText(purchase.GetCost(), 2));
    // Octane, roads and notes are kept hidden in the row; SaveEntry compares the details panel
    // against these stored values to tell whether the user changed them.
    AppendInput(*this, cell, "<input type=hidden name=octane>", std::to_string(purchase.GetOctaneRating()));
    AppendInput(*this, cell, "<input type=hidden name=roads>", purchase.GetRoads());
    AppendText(*this, cell, "<textarea style=\"display:none;\" name=notes>", purchase.GetNotes());
}

void CWS_FuelRegisterPage::AppendBottomRow(jv::ui::Element* row, const CFuelPurchase& purchase, bool allCars) {
    // The bottom row lines up under the top row: a filler under the date, a second filler under
    // the car only when all cars are shown, the distance under the odometer, fillers under vendor
    // and fill-up, the volume under cost per, and Submit under the total.
    AppendFillerCell(*this, row, true);
    if (allCars) AppendFillerCell(*this, row, false);
    Element* cell = Append(*this, row, "td");
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=Distance data-num>",
                NumberText(purchase.GetDistance(), 1, true));
    AppendFillerCell(*this, row, false);
    AppendFillerCell(*this, row, false);
    cell = Append(*this, row, "td");
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=Volume data-num>",
                NumberText(purchase.GetVolume(), 3, true));
    AppendSubmitCell(*this, row, false);
}

void CWS_FuelRegisterPage::FillEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, size_t index,
                                         const CCarsDB& cars, bool allCars) {
    // At(index) is the index-th stored purchase; the same purchase fills both rows so they
    // describe one entry.
    AppendTopRow(top, At(index), cars, allCars);
    AppendBottomRow(bottom, At(index), allCars);
}

void CWS_FuelRegisterPage::FillNewEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, const CCarsDB& cars,
                                            bool allCars) {
    // The blank entry has no date and no car name to show.
    Element* carCell = AppendDateCells(*this, top, nullptr, allCars, nullptr);
    Element* cell = nullptr;
    cell = Append(*this, top, "td");
    // A blank field carries its own name as its value, shown as a tip; the save treats text still
    // equal to that tip as empty.
    Append(*this, cell, "<input class=registerValueBoxTip name=Odometer value=Odometer data-num>");
    cell = Append(*this, top, "td");
    AppendVendorField(*this, cell, "new", "");
    AppendCarField(*this, carCell, cell, SelectedCar(), &cars);
    cell = Append(*this, top, "td");
    // A new purchase starts as a filled tank.
    Append(*this, cell, "<input class=registerValueBoxNoBorder type=checkbox checked name=fillup value=yes>");
    cell = Append(*this, top, "td");
    Append(*this, cell, "<input class=registerValueBoxTip name=\"Cost Per\" value=\"Cost Per\" data-num>");
    cell = Append(*this, top, "<td id=last>");
    Append(*this, cell, "<input class=registerValueBoxTip name=\"Total Cost\" value=\"Total Cost\" data-num>");
    // The hidden fields exist empty here too, so SaveEntry finds the same names on the blank entry
    // as on stored ones.
    Append(*this, cell, "<input type=hidden name=octane>");
    Append(*this, cell, "<input type=hidden name=roads>");
    Append(*this, cell, "<textarea style=\"display:none;\" name=notes>");

    // Same column layout as AppendBottomRow, so blank and stored entries line up.
    AppendFillerCell(*this, bottom, true);
    if (allCars) AppendFillerCell(*this, bottom, false);
    cell = Append(*this, bottom, "td");
    Append(*this, cell, "<input class=registerValueBoxTip name=Distance value=Distance data-num>");
    AppendFillerCell(*this, bottom, false);
    AppendFillerCell(*this, bottom, false);
    cell = Append(*this, bottom, "td");
    Append(*this, cell, "<input class=registerValueBoxTip name=Volume value=Volume data-num>");
    AppendSubmitCell(*this, bottom, true);
}

void CWS_FuelRegisterPage::SaveFuelData(const std::string& key, const std::string& vehicleId, const std::string& date,
                                        const std::string& odometer, const std::string& distance,
                                        const std::string& vendor, bool fillUp, const std::string& volume,
                                        const std::string& costPer, const std::string& cost, const std::string& octane,
                                        const std::string& roads, const std::string& notes, const std::string& typed) {
    // The result starts as not saved, so every early return below reports failure; SaveEntry reads
    // it back through EntrySaved.
    SetSaveResult(*this, false);
    if (Doc() == nullptr) return;
    if (RefuseWithoutCar(*this, vehicleId)) return;
    // The key decides whether this adds a new purchase or updates the stored row it names.
    const SaveTarget target = TargetOf(key);
    const std::string& rowId = target.rowId;
    // Returns nothing when any field is refused. Otherwise the texts come back in the order given,
    // so index 0 is the odometer, 1 the distance, 2 the volume, 3 the cost per unit, 4 the total
    // and 5 the octane.
    const auto numbers = NumbersForDatabase(rowId, {{"Odometer", odometer, "Odometer"},
                                                    {"Distance", distance, "Distance"},
                                                    {"Volume", volume, "Volume"},
                                                    {"Cost Per", costPer, "Cost Per"},
                                                    {"Total Cost", cost, "Total Cost"},
                                                    {"Octane", octane, ""}});
    if (!numbers) return;
    const std::vector<std::string>& texts = *numbers;
    const CFuelPurchase* stored = StoredEntry(rowId);
    const jv::DateTime storedDate = stored != nullptr ? stored->GetFuelPurchaseDate() : jv::DateTime::Invalid();
    const auto dateText = EntryDateForDatabase(date, &storedDate);
    if (!dateText) return;
    // The octane rating is a whole number.
    const std::string octaneText = texts[5].empty() ? "" : std::to_string(std::atoi(texts[5].c_str()));
    // A vendor still showing the "Vendor" tip is saved as empty.
    const std::string vendorText = registerfields::WithoutTip(vendor, "Vendor");

    const std::vector<std::string> typedFields = TypedFields(typed);
    const auto wasTyped = [&typedFields](const char* name) {
        return std::find(typedFields.begin(), typedFields.end(), name) != typedFields.end();
    };
    // The amounts typed, the latest last: the one typed longest ago gives way when the three disagree.
    std::vector<std::string> typedAmounts;
    // Keeps the typed order while renaming for savechecks: "Odometer,Total Cost,Volume," gives
    // {"cost", "volume"}; fields other than the three amounts add nothing.
    for (const std::string& name : typedFields) {
        if (name == "Volume") typedAmounts.emplace_back("volume");
        if (name == "Cost Per") typedAmounts.emplace_back("costPer");
        if (name == "Total Cost") typedAmounts.emplace_back("cost");
    }
    // A stored entry writes only what the user changed, and what is worked out from it.
    const std::optional<CRowColumns::Names> changed = ChangedColumns(target, typedFields,
                                                                     {{"date", {"FuelPurchaseDate", "Distance"}},
                                                                      {"carname_select", {"VehicleID", "Distance"}},
                                                                      {"Odometer", {"Odometer", "Distance"}},
                                                                      {"Distance", {"Distance", "Odometer"}},
                                                                      {"Vendor", {"Vendor"}},
                                                                      {"fillup", {"Fillup"}},
                                                                      {"Volume", {"Volume", "CostPer", "Cost"}},
                                                                      {"Cost Per", {"Volume", "CostPer", "Cost"}},
                                                                      {"Total Cost", {"Volume", "CostPer", "Cost"}},
                                                                      {"octane", {"OctaneRating"}},
                                                                      {"roads", {"Roads"}},
                                                                      {"notes", {"Notes"}}});

    // An empty text reads as 0, so the arithmetic below can tell "not given" only through the
    // texts themselves.
    const auto number = [](const std::string& text) { return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr); };
    // The callback's return value becomes the save's outcome; the trace name shows which of the
    // two writes was attempted.
    const bool saved = SaveInOneStep(
        target, vehicleId, "The entry was not saved.",
        target.IsNew() ? "CFuelRegisterDatabaseObject::AddFuelData" : "CFuelRegisterDatabaseObject::UpdateFuelData",
        [&](const jv::db::Connection& connection) {
            // Worked out here, under the write lock, from the car, date and numbers being saved.
            const auto reading =
                savechecks::FuelReadingToStore({number(texts[0]), number(texts[1])}, wasTyped("Distance"),
                                               PreviousOdometer(target, vehicleId, *dateText, number(texts[0])));
            // The amounts not typed are derived from those that were, the latest typed winning a
            // disagreement.
            const auto amounts = savechecks::FuelAmountsWorkedOut(
                {number(texts[2]), number(texts[3]), number(texts[4])}, typedAmounts, !typedAmounts.empty());
            // Database text again; a number not given stays not given.
            const auto text = [](double value, const std::string& given) {
                // A zero with no text given stays empty ("not given"); a zero the user typed as
                // "0" is stored as 0; a derived nonzero value is stored even where the field was
                // empty.
                return value == 0 && given.empty() ? std::string() : sqlvalue::Number(value);
            };
            const std::string odometerText = text(reading.odometer, texts[0]);
            // No distance to store: none for a new entry, and 0 (shown empty) over a stored one.
            const std::string distanceText = text(reading.distance, target.IsNew() ? "" : "0");
            const std::string volumeText = text(amounts.volume, texts[2]);
            const std::string costPerText = text(amounts.costPer, texts[3]);
            const std::string costText = text(amounts.cost, texts[4]);

            CFuelRegisterDatabaseObject fuel(connection);
            // The entry's fields show all of it: what the user emptied is stored empty.
            fuel.SetEmptyFields(EmptyFields::Clear);
            // For a stored entry, only the columns that ChangedColumns listed from the typed
            // fields are written.
            fuel.SetChangedColumns(changed);
            if (target.IsNew()) {
                return fuel.AddFuelData(vehicleId, *dateText, odometerText, distanceText, vendorText, fillUp,
                                        volumeText, costPerText, costText, octaneText, roads, notes);
            }
            return fuel.UpdateFuelData(rowId, vehicleId, *dateText, odometerText, distanceText, vendorText, fillUp,
                                       volumeText, costPerText, costText, octaneText, roads, notes);
        });
    // A refused entry stays on the page as typed.
    if (!saved) {
        // A stored entry's failed update goes to RefuseGoneEntry unless its car is gone; a new
        // entry returns with the page left as typed.
        if (!target.IsNew() && !CarGone()) RefuseGoneEntry(rowId);
        return;
    }
    // The saved rows are shown again with the vendor as stored.
    ShowSavedWithVendor(target.Rows(), vendorText);
}

bool CWS_FuelRegisterPage::SaveEntry(const std::string& key) {
    // No row for the key means nothing is saved and false is returned.
    Element* top = FindTopRow(*this, RowOfKey(key));
    if (top == nullptr) return false;
    // The details below the register are the selected entry's.
    std::string roads = "M";
    for (int index = 0; index < 2; ++index) {
        ElementPtr radio;
        // Index 0 of the City_Hwy radios gives "C" and index 1 gives "H"; with neither checked the
        // roads stay "M" (mixed).
        if (GetDocumentItem("City_Hwy", radio, index) && radio->checked()) roads = index == 0 ? "C" : "H";
    }
    const std::string octane = PageValue(*this, "details_octane");
    const std::string notes = PageValue(*this, "details_notes");
    // What the user changed in the entry, as the page holds it; the amounts in the order the page
    // lists them as typed.
    std::string typed;
    for (const char* name : {"date", "carname_select", "Odometer", "Distance", "Vendor", "fillup"}) {
        // Each entry field the page marks as changed adds its name and a comma, as TypedFields
        // later splits it.
        if (EntryFieldChanged(top, name)) typed += std::string(name) + ",";
    }
    // A stored octane of 0 sits in the hidden field as "0" while the details panel shows it empty,
    // so empty against "0" is not a change. An empty panel over "0" adds nothing, while "89" over
    // "87" adds "octane,".
    if (octane != EntryValue(top, "octane") && !(octane.empty() && EntryValue(top, "octane") == "0"))
        typed += "octane,";
    // A purchase stored without roads shows them as mixed.
    const std::string storedRoads = EntryValue(top, "roads");
    // Mixed against an empty stored value is no change, because empty stored roads count as "M".
    if (roads != (storedRoads.empty() ? "M" : storedRoads)) typed += "roads,";
    if (notes != EntryValue(top, "notes")) typed += "notes,";
    ElementPtr amounts;
    if (GetElementById("TypedAmounts", amounts)) {
        for (const std::string& name : TypedOrder(amounts->textContent())) {
            // Amounts go last, in the page's typed order. With date and Vendor changed and
            // TypedAmounts "cost volume", typed becomes "date,Vendor,Total Cost,Volume,". Any name
            // other than volume or costPer counts as the total.
            typed += name == "volume" ? "Volume," : name == "costPer" ? "Cost Per," : "Total Cost,";
        }
    }
    SaveFuelData(key, EntryValue(top, "carname_select"), EntryValue(top, "date"), EntryValue(top, "Odometer"),
                 EntryValue(top, "Distance"), EntryValue(top, "Vendor"), EntryChecked(top, "fillup"),
                 EntryValue(top, "Volume"), EntryValue(top, "Cost Per"), EntryValue(top, "Total Cost"), octane, roads,
                 notes, typed);
    // Whether SaveFuelData got as far as a successful write.
    return EntrySaved(*this);
}

std::optional<double> CWS_FuelRegisterPage::PreviousOdometer(const SaveTarget& target, const std::string& vehicleId,
                                                             const std::string& dateText, double odometer) {
    RegisterPlace place;
    if (!target.IsNew()) {
        // A stored target whose id is not a record id cannot be placed, so there is no previous
        // reading.
        if (!sqlvalue::IsRecordId(target.rowId)) return std::nullopt;
        // The entry's own id is left out of the search, wherever its row is stored now.
        place.id = std::atoi(target.rowId.c_str());
    }
    // The entry stands where its date and odometer put it; a date the register would not take puts
    // it after every other.
    if (const auto day = sqlvalue::ParseDate(dateText)) {
        place.values.push_back(sqlvalue::Date(*day));
        // The odometer joins the date in placing the entry only when there is one; 0 means none.
        if (odometer > 0) place.values.push_back(sqlvalue::Number(odometer));
    }
    auto query = Query();
    // With no query available there is no previous reading, and the distance is then worked out
    // without one.
    if (!query) return std::nullopt;
    std::optional<double> previous;
    // Only purchases of the same car with a positive odometer count; if none lies before the
    // entry, previous stays empty.
    query->ReadLatestBefore(
        place, "fp.VehicleID = " + sqlvalue::Quoted(vehicleId) + " AND Odometer > 0",
        [&](const jv::db::Recordset& row) { previous = CFuelRegisterDatabaseObject::ReadEntry(row).GetOdometer(); });
    return previous;
}

std::optional<double> CWS_FuelRegisterPage::PreviewOdometer(const std::string& rowId, const std::string& vehicleId,
                                                            double odometer) {
    // The preview places the entry as the save will: by the date its row shows now.
    std::string dateText;
    if (Element* top = FindTopRow(*this, rowId)) {
        const auto date = registerfields::DateForDatabase(EntryValue(top, "date"), jv::CurrentClock().Now(), nullptr);
        // A date the field cannot turn into database text leaves dateText empty, as does a row not
        // found on the page.
        if (date.problem == registerfields::EntryDate::Problem::None) dateText = date.text;
    }
    return PreviousOdometer(TargetOf(rowId), vehicleId, dateText, odometer);
}

nlohmann::json CWS_FuelRegisterPage::WorkOutDistance(const std::string& rowId, const std::string& vehicleId,
                                                     double odometer, double distance) {
    const auto reading =
        savechecks::DistanceFromOdometer(odometer, distance, PreviewOdometer(rowId, vehicleId, odometer));
    // Page answer shape {outcome, value}, exactly as DistanceFromOdometer reports them.
    return {{"outcome", reading.outcome}, {"value", reading.value}};
}

nlohmann::json CWS_FuelRegisterPage::WorkOutOdometer(const std::string& rowId, const std::string& vehicleId,
                                                     double distance, double odometer) {
    const auto reading =
        savechecks::OdometerFromDistance(distance, odometer, PreviewOdometer(rowId, vehicleId, odometer));
    return {{"outcome", reading.outcome}, {"value", reading.value}};
}

nlohmann::json CWS_FuelRegisterPage::SettleFuelAmounts(double volume, double costPer, double cost,
                                                       const std::string& typed) {
    // The typed names arrive as the page's whitespace-separated list, the latest last, and are
    // split by TypedOrder.
    const auto settled = savechecks::FuelAmountsSettled({volume, costPer, cost}, TypedOrder(typed));
    return {{"volume", settled.amounts.volume},
            {"costPer", settled.amounts.costPer},
            {"cost", settled.amounts.cost},
            {"adjusted", settled.adjusted}};
}

void CWS_FuelRegisterPage::PrintPage() {
    CJorvaneDoc* doc = Doc();
    // Without a document nothing is printed.
    if (doc == nullptr) return;
    const std::string volumeUnit = doc->GetUserPreferences().GetVolumeUnitName(true, false);
    PrintRegister("Fuel",
                  {"Odometer", "Distance", "Vendor", "Filled Tank", "Octane", "Roads", "Notes", "Volume",
                   "Cost Per " + volumeUnit, "Total Cost"},
                  [this](Printout& printout, const CCarsDB& cars, bool allCars) {
                      // One printed row per stored purchase, with a car column only when all cars
                      // are shown.
                      for (const CFuelPurchase& purchase : AllEntries()) {
                          printout.Row();
                          printout.Cell(DateText(purchase.GetFuelPurchaseDate()), "<td id=first>");
                          if (allCars) printout.Cell(cars.getCarName(purchase.GetVehicleID()));
                          printout.Cell(NumberText(purchase.GetOdometer(), 1, true), "<td align=right>");
                          printout.Cell(NumberText(purchase.GetDistance(), 1, true), "<td align=right>");
                          printout.Cell(purchase.GetVendor());
                          printout.Cell(purchase.GetFillUp() ? "Yes" : "No");
                          // The octane prints as a whole number, 0 when none was stored.
                          printout.Cell(std::to_string(purchase.GetOctaneRating()), "<td align=right>");
                          printout.Cell(RoadsName(purchase.GetRoads()));
                          printout.Cell(purchase.GetNotes());
                          // Numbers in the user's format: volumes and money with two decimals, unit
                          // prices with three.
                          printout.Cell(NumberText(purchase.GetVolume(), 2, true), "<td align=right>");
                          printout.Cell(NumberText(purchase.GetCostPer(), 3, true), "<td align=right>");
                          printout.Cell(NumberText(purchase.GetCost(), 2), "<td id=last align=right>");
                      }
                  });
}
