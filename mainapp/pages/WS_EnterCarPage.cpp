/*
 * Runs the page where a car is added or edited: it fills the year, make, model and style lists
 * from the car-styles service (`m_carStyles`), shows and edits the car's maintenance plan in the
 * "serviceitems" table, and stores the car. ProcessDocument picks between a new car and an edit by
 * the URL's query; an edit loads the stored car into both `m_car` (what the page is working on)
 * and `m_storedCar` (what the file holds, used for the name check, the purchase reading and kept
 * dates). A change in one list clears every choice below it and refetches those lists in top-down
 * order, since each fetch reads the ids the step before kept. Plan rows carry keys from
 * `m_planRowKeys` that stay with an item while other rows come and go, and `m_storedItemIds` says
 * which plan items are already in the file. AddCar runs the save checks in a fixed order, reads
 * the fields into `m_car`, and stores a copy in one database step, adopting it only when that step
 * succeeds.
 */
#include "mainapp/pages/WS_EnterCarPage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>

#include "mainapp/JorvaneDoc.h"
#include "mainapp/JorvaneView.h"
#include "mainapp/dialogs/CarDialog.h"
#include "mainapp/dialogs/GenericDlg.h"
#include "mainapp/dialogs/NoInternetDlg.h"
#include "mainapp/dialogs/PrintPreviewDlg.h"
#include "mainapp/dialogs/TypedValue.h"
#include "mainapp/dialogs/WS_EnterCar_AddServiceItemsDlg.h"
#include "mainapp/dialogs/WS_EnterCar_CarNameDlg.h"
#include "mainapp/dialogs/WS_Home_Reminders_ChangeScheduleDlg2.h"
#include "mainapp/pages/PlanSchedule.h"
#include "mainapp/pages/RegisterFields.h"
#include "mainapp/pages/SaveChecks.h"
#include "platform/base/Clock.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/Profile.h"
#include "platform/ui/BrowserHost.h"
#include "platform/ui/Dialog.h"
#include "shared/core/NumberUtils.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"
#include "shared/data/MaintenancePlanDatabaseObject.h"
#include "shared/data/OdometerValuesDatabaseObject.h"
#include "shared/registers/ServiceRegisterDatabaseObject.h"

namespace {

// Put in as HTML by ShowEmptyPlan in place of the plan table once the car's plan has been given
// up.
constexpr const char* kNoPlanHeading =
    "<br/>You don't have a maintenance plan yet. Choose a Year/Make/Model/Style first (on the Car tab) and then "
    "click on the \"Download Plan\" button below.<br/>";
// Shown by ShowPlanWarning only when the car has a plan id; without a plan only the flag is set.
constexpr const char* kPlanMayNotMatch =
    "<ul><li>The current maintenance plan may no longer match the selected car style.</li></ul>";

CJorvaneDoc* Doc() {
    return CJorvaneDoc::GetDoc();
}

// With no document the preferences come from a default-built object that lives for the whole run,
// so a caller always gets a reference; anything written to it reaches no document.
CUserPreferences& Prefs() {
    static CUserPreferences fallback;
    return Doc() ? Doc()->GetUserPreferences() : fallback;
}

// Both helpers treat a missing document as "not connected" and "not a new database", which sends
// the page to its offline and non-QuickStart paths.
bool Connected() {
    return Doc() != nullptr && Doc()->IsConnected();
}

bool NewDatabase() {
    return Doc() != nullptr && Doc()->IsNewDatabase();
}

// A date that is not valid shows as an empty field; a valid one shows as month/day/year.
std::string FormatDate(const jv::DateTime& date) {
    return date.IsValid() ? date.Format("%m/%d/%Y") : std::string();
}

// The general parser is tried first and the ISO one only when it fails; a date that parses keeps
// only its date part, and empty or unreadable text gives an invalid date.
jv::DateTime ParseDate(const std::string& text) {
    jv::DateTime date = jv::DateTime::Invalid();
    if (text.empty()) return date;
    if (!date.ParseDateTime(text)) date.ParseIsoDate(text);
    return date.IsValid() ? date.DatePart() : date;
}

// Only spaces, tabs, carriage returns and line feeds are cut; text made only of those becomes
// empty.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The distance or price a field holds; -1 (unknown) when it is empty.
double FieldNumber(const std::string& text) {
    // The trimmed text only decides emptiness; the untouched text goes to the parser. The -1 is
    // the same "unknown" marker the car's prices and purchase odometer are tested against when the
    // page is filled.
    return Trim(text).empty() ? -1.0 : LocaleStringToDouble(text);
}

// A stored number as the user typed it: at least `fewestDecimals` decimals (two for a price), and
// as many more as it takes to read back as the stored value, so that a save of another field
// stores it again unchanged.
std::string StoredNumber(double value, int fewestDecimals) {
    // Each attempt writes its text into `out`, so the text returned is the one that read back.
    // Example with two fewest decimals: 12.5 gives "12.50" at once; 1.2345 fails at 2 and 3
    // decimals and returns "1.2345" at 4; a value none of 2 to 5 decimals reproduces is written
    // with 6.
    std::string out;
    for (int decimals = fewestDecimals; decimals < 6; ++decimals) {
        if (LocaleStringToDouble(DoubleToLocaleString(out, value, decimals)) == value) return out;
    }
    return DoubleToLocaleString(out, value, 6);
}

// Unlike StoredNumber this ignores the user's number format: %f always writes six decimals, so
// 12345.5 becomes "12345.500000". Used for the odometer readings StoreCar and
// RecordPurchaseReading add.
std::string PlainNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// An item's first due distance is its initial mileage when that is not 0, else its interval:
// initial 0 and interval 5000 give 5000. The months work the same way below; both only order the
// plan in SortPlanByFirstDue.
int FirstDueDistance(const CMaintenancePlanItem& item) {
    return item.INITIAL_MILEAGE != 0 ? item.INITIAL_MILEAGE : item.INTERVAL_MILEAGE;
}

int FirstDueMonths(const CMaintenancePlanItem& item) {
    return item.INITIAL_MONTH != 0 ? item.INITIAL_MONTH : item.INTERVAL_MONTH;
}

}  // namespace

// A new car starts with driving condition "S", region "USA" and no purchase or sale date; the
// styles service is connected at once so the lists can be fetched as the page opens.
CWS_EnterCarPage::CWS_EnterCarPage(int resourceId, std::shared_ptr<jv::ui::Document> document)
    : CJVPage(resourceId, std::move(document)) {
    m_car.DrivingCondition = "S";
    m_car.Region = "USA";
    m_car.PurchaseDate = jv::DateTime::Null();
    m_car.SoldDate = jv::DateTime::Null();
    m_carStyles.connect();
}

CWS_EnterCarPage::~CWS_EnterCarPage() = default;

// TakeTypedPlanRows reads the key back from the fifth character of this id on, so the "item"
// prefix and the key's digits must stay as they are.
std::string CWS_EnterCarPage::RowId(size_t rowKey) {
    return "item" + std::to_string(rowKey);
}

// The name a plan item's row key is filed under: its text, a line break and how many earlier items
// have the same text. Three items called "Oil change" get "Oil change\n0", "\n1" and "\n2". The
// count is positional, so deleting the first of two like items hands its name, and so its key, to
// the second.
std::string CWS_EnterCarPage::PlanItemName(size_t index) const {
    const auto& items = m_car.MaintenancePlan.Items;
    // Items of one text (the user may make one like an item the plan has) are told apart by their
    // order among those.
    size_t before = 0;
    for (size_t i = 0; i < index; ++i)
        if (items[i].DisplayText == items[index].DisplayText) ++before;
    return items[index].DisplayText + '\n' + std::to_string(before);
}

// Finds the key filed under the item's name, or files the next unused key under it; keys are not
// handed out again until ShowEmptyPlan starts them from 1.
int CWS_EnterCarPage::PlanRowKey(size_t index) {
    const auto [at, added] = m_planRowKeys.emplace(PlanItemName(index), m_nextPlanRowKey);
    if (added) ++m_nextPlanRowKey;
    return at->second;
}

// Walks the current items and returns the first whose name is filed under the key; a key whose
// item has since gone (deleted, or its name taken by another) finds nothing and callers then do
// nothing.
std::optional<size_t> CWS_EnterCarPage::PlanItemOfRow(int rowKey) const {
    const auto& items = m_car.MaintenancePlan.Items;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto key = m_planRowKeys.find(PlanItemName(i));
        if (key != m_planRowKeys.end() && key->second == rowKey) return i;
    }
    return std::nullopt;
}

// --- opening the page -----------------------------------------------------------------------

void CWS_EnterCarPage::ProcessDocument() {
    ElementPtr unit;
    // The unit label is set first; ShowPlanSchedule later reads it from this element to write the
    // plan rows.
    if (GetElementById("DistanceUnit", unit)) unit->setInnerText(Prefs().GetDistanceUnitName(false, true));
    const std::string& url = m_pDocument->URL();
    const auto mark = url.find('?');
    const std::string query = mark == std::string::npos ? std::string() : url.substr(mark);
    // No '?' or nothing after it opens the page for a new car; otherwise the query, '?' included,
    // goes to the edit path, with `m_editing` set first since the style handler and the save read
    // it.
    if (query.size() <= 1) {
        ProcessDocumentNew();
    } else {
        m_editing = true;
        ProcessDocumentEdit(query);
    }
}

// Returns true when a connection was tried again, false when the user declined, which ends the
// retry loop in ProcessDocumentNew.
bool CWS_EnterCarPage::AskForConnection() {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr) return false;
    const CUserPreferences& prefs = doc->GetUserPreferences();
    // Once the user has allowed it here, a connection that still fails is told as a failure.
    const bool refused =
        !m_connectionAllowed && (prefs.Internet == 1 || (prefs.Internet == 0 && prefs.InternetAnswer == 1));
    // When the preferences hold the combination tested above and the user has not allowed a
    // connection on this page, a Yes/No question is asked; otherwise CNoInternetDlg is shown and
    // only its result 1 retries. GetConnection's second argument is true until the user has said
    // Yes here.
    if (refused) {
        CGenericDlg dialog;
        dialog.SetMessage(
            "Jorvane needs to connect to the Internet to collect vehicle and maintenance plan information.<p/>Will "
            "you allow Jorvane to connect?");
        dialog.SetOKLabel("Yes");
        dialog.SetCancelLabel("No");
        dialog.ShowCancelButton();
        dialog.SetSize(300, 300);
        // Any result other than 0 (the Yes button) declines, and the page goes on with what it
        // has.
        if (dialog.DoModal() != 0) return false;
        m_connectionAllowed = true;
        doc->GetConnection("", false);
    } else {
        CNoInternetDlg dialog;
        if (dialog.DoModal() != 1) return false;
        doc->GetConnection("", !m_connectionAllowed);
    }
    // Reconnected after every retry so the lists fetched next use the new connection.
    m_carStyles.connect();
    return true;
}

void CWS_EnterCarPage::ProcessDocumentNew() {
    // The years are fetched once before asking, since the list may answer even when the page
    // counts as not connected.
    std::vector<std::string> years;
    m_carStyles.getAllYears(years);
    // Each Retry asks again while the service stays out of reach; the user ends it with OK.
    bool connected = Connected();
    while (!connected && AskForConnection()) {
        years.clear();
        m_carStyles.getAllYears(years);
        connected = Connected();
    }

    ElementPtr select;
    if (GetElementById("CarYear", select)) {
        RemoveAllChildren(select.get());
        // Every list opens with a placeholder of value "", which is why FillPlainList counts entry
        // i as option i + 1.
        AddSelectOption(select.get(), "Choose Year", "", false, false);
        for (const std::string& year : years) AddSelectOption(select.get(), Trim(year), Trim(year), false, false);
    }
    if (GetElementById("CarMake", select)) {
        RemoveAllChildren(select.get());
        AddSelectOption(select.get(), "Choose Make", "", false, false);
        std::vector<CMake> makes;
        // Without a connection the make list keeps only its placeholder.
        if (connected) m_carStyles.getAllMakes(makes);
        for (const CMake& make : makes) AddSelectOption(select.get(), make.Make, make.MakeID, false, false);
        select->setSelectedIndex(0);
    }

    // No car is current while a new one is entered, and the view adds a row for it.
    if (CJorvaneView* view = CJorvaneView::GetView()) {
        view->SetCurrentCar("");
        view->AddNewCarRow();
    }
    // On a new database (QuickStart) the radios are left as the page has them and the condition
    // stays at the constructor's "S".
    if (!NewDatabase()) {
        CheckById("CarDriving", 0);
        // The page shows "Normal", so a plan fetched now is the normal one.
        m_car.DrivingCondition = "N";
    }
    // Without the service the user can only type a custom car, so its layout is shown at once.
    if (!connected) SetCustomLayout(true);
}

// The query takes three forms: "ID", "ID&Plan" (open on the Plan tab) and "ID&Plan=N" (also open
// item N). Example "?42&Plan=7": the '?' goes, '&' is at 2, "Plan" at 3, so the car is "42" and
// item 7 is opened.
void CWS_EnterCarPage::ProcessDocumentEdit(std::string query) {
    constexpr const char* kMethod = "CWS_EnterCarPage::ProcessDocumentEdit";
    CJorvaneView* view = CJorvaneView::GetView();
    m_vehicleID = view ? view->GetSelectedCar() : std::string();
    // Every leading '?' is dropped; a query of only '?' becomes empty and the selected car is used
    // below.
    query.erase(0, query.find_first_not_of('?'));

    bool showPlan = false;
    int openItem = -1;
    const auto amp = query.find('&');
    const auto plan = query.find("Plan");
    if (amp != std::string::npos && plan != std::string::npos) {
        showPlan = true;
        m_vehicleID = query.substr(0, amp);
        // "&Plan=" followed by an item id opens that item, with its car selected in the list.
        if (query.compare(plan, 5, "Plan=") == 0 && plan + 5 < query.size()) {
            openItem = std::atoi(query.c_str() + plan + 5);
            if (view) {
                view->SelectCarByID(m_vehicleID);
                view->RefreshNavCarList();
            }
        }
    } else {
        m_vehicleID = query;
    }
    // An empty id from the query falls back to the car selected in the view.
    if (m_vehicleID.empty() && view) m_vehicleID = view->GetSelectedCar();

    CCarsDB cars(Doc()->GetDatabaseConnection());
    // The car the page is opened for, sold or not: a sold car's page (Back to it, with sold cars
    // hidden) shows its sale, and saving it keeps the sale.
    CUserPreferences prefs = Prefs();
    prefs.ShowSoldCars = true;
    // A query that fails leaves the page as it was and only logs; a query that finds no car is
    // handled below by going Home.
    if (!cars.getCars(m_vehicleID, prefs)) {
        TraceLog(kMethod, TRACE_ERROR, "Couldn't find selected car in Edit Car page. VehicleID = " + m_vehicleID);
        return;
    }
    // The edit controls are set before the empty-result check, which leaves the page for Home
    // anyway.
    ElementPtr element;
    if (GetElementById("AddEdit", element)) element->setInnerText("Edit Vehicle");
    EnableAddServiceItems(true);
    EnableSaveVehicle(true);
    EnableDownloadPlan(true);
    if (GetElementById("SaveVehicle", element)) element->setInnerText("Save Changes");
    if (cars.m_cars.empty()) {
        // The car was deleted since its page was last shown (Back to it): there is nothing to edit,
        // and the Home page shows instead, as it does when the open car is deleted.
        TraceLog(kMethod, TRACE_WARNING, "The car " + m_vehicleID + " is no longer stored: the Home page shows");
        if (view) view->Navigate(CJorvaneView::kFrameset, CJorvaneView::kHomePage);
        return;
    }

    // `m_storedCar` is copied before the plan is loaded into `m_car`; `m_year` mirrors the stored
    // model year as text, as the year list holds it.
    m_car = cars.m_cars.front();
    m_storedCar = m_car;
    m_year = std::to_string(m_car.StyleYear);
    {
        CMaintenancePlanDatabaseObject plans(Doc()->GetDatabaseConnection());
        m_car.MaintenancePlan.Items.clear();
        plans.GetMaintenancePlan(m_car.MaintenancePlan.MaintenancePlanID, m_car.MaintenancePlan, false);
        m_car.MaintenancePlan.StyleID = m_car.StyleID;
        m_car.MaintenancePlan.DrivingCondition = m_car.DrivingCondition;
        for (const auto& item : m_car.MaintenancePlan.Items) m_storedItemIds.insert(item.MaintenancePlanItemID);
    }
    DisplayMaintenancePlan();
    ShowElement("CarNameRow");
    cars.getCurrentOdometers(Prefs());
    // Before the custom layout, which offers a plan only with the driving condition chosen.
    CheckById("CarDriving", m_car.DrivingCondition == "N" ? 0 : 1);

    // A custom car's typed fields go back into the custom inputs, and the custom layout then
    // enables the driving radios only when year, make, model and style are all filled.
    if (m_car.Custom) {
        SetInputValue("CustomCarMake", m_car.Make);
        SetInputValue("CustomCarYear", std::to_string(m_car.StyleYear));
        SetInputValue("CustomCarModel", m_car.Model);
        SetInputValue("CustomCarStyle", m_car.Style);
        SetInputValue("CustomCarDriveType", m_car.DriveType);
        SetInputValue("CustomCarEngine", m_car.Engine);
        SetInputValue("CustomCarTransmission", m_car.Transmission);
        SetCheckedById("CustomStyle", true);
        SetCustomLayout(true);
    } else {
        // Editing a listed car asks the service for nothing: each list holds only the car's stored
        // choice, selected and shown.
        const auto single = [this](const char* id, const std::string& text, const std::string& value) {
            ElementPtr select;
            if (!GetElementById(id, select)) return;
            RemoveAllChildren(select.get());
            AddSelectOption(select.get(), text, value, true, true);
            select->setSelectedIndex(0);
            select->setStyle("display", "");
        };
        single("CarYear", m_year, m_year);
        single("CarMake", m_car.Make, m_car.MakeID);
        single("CarModel", m_car.Model, m_car.ModelID);
        single("CarStyle", m_car.Style, m_car.StyleID);
        single("CarDriveType", m_car.DriveType, m_car.DriveType);
        single("CarEngine", m_car.Engine, m_car.Engine);
        single("CarTransmission", m_car.Transmission, m_car.Transmission);
    }

    SetInputValue("CarName", m_car.Name);
    SetInputValue("CarPurchaseDate", FormatDate(m_car.PurchaseDate));
    // -1 marks an unknown price, so an unknown price stays an empty field and FieldNumber reads it
    // back as -1 on the next save.
    if (m_car.PurchasePrice != -1.0) SetInputValue("PurchasePrice", StoredNumber(m_car.PurchasePrice, 2));
    // The stored purchase odometer, not the one getCurrentOdometers may have filled in from the
    // readings: an unknown one stays unknown when the car is saved again.
    if (m_storedCar.PurchaseOdometer != -1.0)
        SetInputValue("CarInitialOdometer", StoredNumber(m_storedCar.PurchaseOdometer, 0));
    // The current odometer is taken only for a new car (StoreCar records it only when adding, and
    // only a new car's odometer is checked), so an edit hides its row.
    HideElement("CarCurrentOdometerRow");
    SetTextAreaValue("CarNotes", m_car.Notes);
    SetTextAreaValue("PurchasedFrom", m_car.PurchaseVendor);
    // The radios are left at their first choice unless the car is leased ("L") or used ("U").
    if (m_car.PurchaseOrLease == "L") CheckById("PurchaseOrLease", 1);
    if (m_car.PurchaseType == "U") CheckById("NewOrUsed", 1);
    SetInputValue("VIN", m_car.VIN);
    SetInputValue("Color", m_car.Color);
    SetInputValue("InsuranceProvider", m_car.InsuranceProvider);
    SetInputValue("PolicyNumber", m_car.PolicyNumber);
    SetInputValue("LicensePlate", m_car.LicensePlate);
    SetCheckedById("SoldCarCheckBox", m_car.Sold);
    SetInputValue("CarSoldDate", FormatDate(m_car.SoldDate));
    if (m_car.SoldPrice != -1.0) SetInputValue("SalePrice", StoredNumber(m_car.SoldPrice, 2));
    SetTextAreaValue("SoldTo", m_car.SoldVendor);

    // The tab and the open row come last, since OpenPlanRow finds the rows DisplayMaintenancePlan
    // wrote above.
    if (showPlan) ShowTab("Plan");
    if (openItem >= 0) OpenPlanRow(openItem);
}

// --- lists ----------------------------------------------------------------------------------

void CWS_EnterCarPage::ResetList(const char* select, const char* firstOption, const char* label) {
    ElementPtr element;
    if (!GetElementById(select, element)) return;
    RemoveAllChildren(element.get());
    if (label == nullptr) {
        AddSelectOption(element.get(), firstOption, "", false, false);
        return;
    }
    ElementPtr labelElement;
    if (GetElementById(label, labelElement)) {
        labelElement->setInnerText("");
        labelElement->setStyle("display", "");
    }
    element->setStyle("display", "none");
}

// The entries follow the placeholder ResetList left. A stored value among them is selected and
// kept; otherwise the placeholder is selected, the stored value and its text are cleared and
// Download, Add Items and Save are disabled. Example: a make id the new year's makes lack leaves
// MakeID and Make empty.
void CWS_EnterCarPage::FillPlainList(const char* select, const char* /*first*/, const std::vector<ListEntry>& entries,
                                     std::string& stored, std::string* storedText) {
    ElementPtr element;
    if (!GetElementById(select, element)) return;
    for (const ListEntry& entry : entries) AddSelectOption(element.get(), entry.text, entry.value, false, false);
    if (!stored.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].value == stored) {
                element->setSelectedIndex(static_cast<int>(i) + 1);
                return;
            }
        }
    }
    element->setSelectedIndex(0);
    stored.clear();
    if (storedText) storedText->clear();
    EnableDownloadPlan(false);
    EnableAddServiceItems(false);
    EnableSaveVehicle(false);
}

// The placeholder is chosen by the select's id, so a select not in `kFirst` gets none and its
// entries start at option 0.
void CWS_EnterCarPage::FillLabelledList(const char* select, const char* label, const std::vector<ListEntry>& entries,
                                        std::string& stored, void (CWS_EnterCarPage::*choose)(const std::string&)) {
    ElementPtr element, labelElement;
    if (!GetElementById(select, element) || !GetElementById(label, labelElement)) return;
    static const std::pair<const char*, const char*> kFirst[] = {{"CarStyle", "Choose Style"},
                                                                 {"CarDriveType", "Choose Drive Type"},
                                                                 {"CarEngine", "Choose Engine"},
                                                                 {"CarTransmission", "Choose Transmission"}};
    for (const auto& [id, text] : kFirst) {
        if (std::string(id) == select) AddSelectOption(element.get(), text, "", false, false);
    }
    for (const ListEntry& entry : entries) AddSelectOption(element.get(), entry.text, entry.value, false, false);
    bool found = false;
    if (!stored.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].value == stored) {
                element->setSelectedIndex(static_cast<int>(i) + 1);
                found = true;
                break;
            }
        }
    }
    // A stored value not offered is cleared and the buttons disabled; the placeholder is selected
    // only when the user has two or more entries to pick from.
    if (!found) {
        if (entries.size() >= 2) element->setSelectedIndex(0);
        stored.clear();
        EnableDownloadPlan(false);
        EnableAddServiceItems(false);
        EnableSaveVehicle(false);
    }
    // Two or more entries show the select; one entry shows as the label's text and is chosen for
    // the user; none leave the emptied label shown and the select hidden.
    if (entries.size() >= 2) {
        labelElement->setStyle("display", "none");
        element->setStyle("display", "");
        return;
    }
    if (entries.size() == 1) {
        labelElement->setInnerText(entries[0].text);
        element->setSelectedIndex(1);
        (this->*choose)(entries[0].value);
    }
    labelElement->setStyle("display", "");
    element->setStyle("display", "none");
}

void CWS_EnterCarPage::KeepStoredChoice(const char* select, const char* label, const std::string& text,
                                        const std::string& value) {
    // Without the service the list keeps the car's own choice instead of losing it.
    ElementPtr element, labelElement;
    // Nothing is kept for an empty value. ResetList has hidden the select and shown the label, so
    // the choice shows as the label's text while the select still holds its value for the save.
    if (value.empty() || !GetElementById(select, element) || !GetElementById(label, labelElement)) return;
    AddSelectOption(element.get(), text, value, true, true);
    element->setSelectedIndex(0);
    labelElement->setInnerText(text);
}

void CWS_EnterCarPage::KeepStoredListChoice(const char* select, const std::string& text, std::string& value) {
    // Without the list the car keeps its own choice instead of losing it (and with it the save).
    if (!value.empty()) FillPlainList(select, nullptr, {{text, value}}, value, nullptr);
}

void CWS_EnterCarPage::UpdateYearList() {
    ResetList("CarYear", "Choose Year", nullptr);
    // `m_year` is restored from the car's model year when a list change has emptied it.
    if (m_year.empty() && m_car.StyleYear > 0) m_year = std::to_string(m_car.StyleYear);
    std::vector<std::string> years;
    // A make id of "0" is a custom car's (ReadCarFields sets it), so only a real make narrows the
    // years; otherwise all years are fetched.
    const bool fetched =
        Connected() && (!m_car.MakeID.empty() && m_car.MakeID != "0" ? m_carStyles.getYears(years, m_car.MakeID)
                                                                     : m_carStyles.getAllYears(years));
    if (!fetched) {
        KeepStoredListChoice("CarYear", m_year, m_year);
        return;
    }
    std::vector<ListEntry> entries;
    for (const std::string& year : years) entries.push_back({Trim(year), Trim(year)});
    const bool had = !m_year.empty();
    FillPlainList("CarYear", nullptr, entries, m_year, nullptr);
    // A year the make does not offer is cleared from `m_year` by FillPlainList, and the model year
    // follows it to 0 so the two agree.
    if (had && m_year.empty()) m_car.StyleYear = 0;
}

void CWS_EnterCarPage::UpdateMakeList() {
    ResetList("CarMake", "Choose Make", nullptr);
    std::vector<CMake> makes;
    // The makes of the chosen year, or all makes when no year is chosen.
    const bool fetched =
        Connected() && (!m_year.empty() ? m_carStyles.getMakesByYear(makes, m_year) : m_carStyles.getAllMakes(makes));
    if (!fetched) {
        KeepStoredListChoice("CarMake", m_car.Make, m_car.MakeID);
        return;
    }
    std::vector<ListEntry> entries;
    for (const CMake& make : makes) entries.push_back({Trim(make.Make), Trim(make.MakeID)});
    FillPlainList("CarMake", nullptr, entries, m_car.MakeID, &m_car.Make);
}

void CWS_EnterCarPage::UpdateModelList() {
    ResetList("CarModel", "Choose Model", nullptr);
    // Models need both a make and a year; without either the list keeps only its placeholder.
    if (m_car.MakeID.empty() || m_year.empty()) return;
    std::vector<CModel> models;
    if (!Connected() || !m_carStyles.getModels(models, m_year, m_car.MakeID)) {
        KeepStoredListChoice("CarModel", m_car.Model, m_car.ModelID);
        return;
    }
    std::vector<ListEntry> entries;
    for (const CModel& model : models) entries.push_back({Trim(model.Model), Trim(model.ModelID)});
    FillPlainList("CarModel", nullptr, entries, m_car.ModelID, &m_car.Model);
}

void CWS_EnterCarPage::UpdateStyleList() {
    ResetList("CarStyle", nullptr, "CarStyleLabel");
    // Offline the stored style shows before the return below, so a car being edited without the
    // service still has its style.
    if (!Connected()) KeepStoredChoice("CarStyle", "CarStyleLabel", m_car.Style, m_car.StyleID);
    if (m_car.ModelID.empty() || !Connected()) return;
    std::vector<CCarStylesNet::TextPair> styles;
    if (!m_carStyles.getStyles(styles, m_year, m_car.MakeID, m_car.ModelID)) {
        // The list could not be fetched: the car keeps its stored choice.
        KeepStoredChoice("CarStyle", "CarStyleLabel", m_car.Style, m_car.StyleID);
        return;
    }
    std::vector<ListEntry> entries;
    for (const auto& [style, id] : styles) {
        const std::string name = Trim(style);
        // A style with no name is listed as "Base style" so its option is not blank.
        entries.push_back({name.empty() ? "Base style" : name, Trim(id)});
    }
    FillLabelledList("CarStyle", "CarStyleLabel", entries, m_car.StyleID, &CWS_EnterCarPage::OnStyleChanged);
    // FillLabelledList clears only the id, so the name is cleared here to match.
    if (m_car.StyleID.empty()) m_car.Style.clear();
}

void CWS_EnterCarPage::UpdateDriveTypeList() {
    ResetList("CarDriveType", nullptr, "CarDriveTypeLabel");
    // A drive type is held as its own text, so the same string is the list's text and value; these
    // lists depend only on the style id.
    if (!Connected()) KeepStoredChoice("CarDriveType", "CarDriveTypeLabel", m_car.DriveType, m_car.DriveType);
    if (m_car.StyleID.empty() || !Connected()) return;
    std::vector<CCarStylesNet::TextPair> list;
    if (!m_carStyles.getDriveTypes(list, m_car.StyleID)) {
        TraceLog("CWS_EnterCarPage::UpdateDriveTypeList", TRACE_INFO,
                 "Failed to retrieve any drive types for StyleID " + m_car.StyleID + ".");
        // The list could not be fetched: the car keeps its stored choice.
        KeepStoredChoice("CarDriveType", "CarDriveTypeLabel", m_car.DriveType, m_car.DriveType);
        return;
    }
    std::vector<ListEntry> entries;
    for (const auto& pair : list) entries.push_back({Trim(pair.first), Trim(pair.second)});
    FillLabelledList("CarDriveType", "CarDriveTypeLabel", entries, m_car.DriveType, &CWS_EnterCarPage::SetDriveType);
}

void CWS_EnterCarPage::UpdateEngineList() {
    ResetList("CarEngine", nullptr, "CarEngineLabel");
    if (!Connected()) KeepStoredChoice("CarEngine", "CarEngineLabel", m_car.Engine, m_car.Engine);
    if (m_car.StyleID.empty() || !Connected()) return;
    std::vector<CCarStylesNet::TextPair> list;
    if (!m_carStyles.getEngines(list, m_car.StyleID)) {
        TraceLog("CWS_EnterCarPage::UpdateEngineList", TRACE_INFO,
                 "Failed to retrieve any engines for StyleID " + m_car.StyleID + ".");
        // The list could not be fetched: the car keeps its stored choice.
        KeepStoredChoice("CarEngine", "CarEngineLabel", m_car.Engine, m_car.Engine);
        return;
    }
    std::vector<ListEntry> entries;
    for (const auto& pair : list) entries.push_back({Trim(pair.first), Trim(pair.second)});
    FillLabelledList("CarEngine", "CarEngineLabel", entries, m_car.Engine, &CWS_EnterCarPage::SetEngine);
}

void CWS_EnterCarPage::UpdateTransmissionList() {
    ResetList("CarTransmission", nullptr, "CarTransmissionLabel");
    if (!Connected())
        KeepStoredChoice("CarTransmission", "CarTransmissionLabel", m_car.Transmission, m_car.Transmission);
    if (m_car.StyleID.empty() || !Connected()) return;
    std::vector<CCarStylesNet::TextPair> list;
    if (!m_carStyles.getTransmissions(list, m_car.StyleID)) {
        TraceLog("CWS_EnterCarPage::UpdateTransmissionList", TRACE_INFO,
                 "Failed to retrieve any transmissions for StyleID " + m_car.StyleID + ".");
        // The list could not be fetched: the car keeps its stored choice.
        KeepStoredChoice("CarTransmission", "CarTransmissionLabel", m_car.Transmission, m_car.Transmission);
        return;
    }
    std::vector<ListEntry> entries;
    for (const auto& pair : list) entries.push_back({Trim(pair.first), Trim(pair.second)});
    FillLabelledList("CarTransmission", "CarTransmissionLabel", entries, m_car.Transmission,
                     &CWS_EnterCarPage::SetTransmission);
}

// --- the selection cascade ------------------------------------------------------------------

void CWS_EnterCarPage::EnterCarSelect(const std::string& name, const std::string& value) {
    // The page script reports each list's change by the select's name; a name not listed here is
    // ignored. "CarDriving" is the driving radios, not a list.
    if (name == "CarYear")
        OnYearChanged(value);
    else if (name == "CarMake")
        OnMakeChanged(value);
    else if (name == "CarModel")
        OnModelChanged(value);
    else if (name == "CarStyle")
        OnStyleChanged(value);
    else if (name == "CarDriveType")
        SetDriveType(value);
    else if (name == "CarEngine")
        SetEngine(value);
    else if (name == "CarTransmission")
        SetTransmission(value);
    else if (name == "CarDriving")
        SetDrivingCondition(value);
}

void CWS_EnterCarPage::ClearOptions() {
    // These three depend on the style, so any change at or above the style clears them before
    // their lists are refetched.
    m_car.DriveType.clear();
    m_car.Engine.clear();
    m_car.Transmission.clear();
}

void CWS_EnterCarPage::OnYearChanged(const std::string& value) {
    // A year already chosen does nothing, so repeated reports from the script do not clear the
    // choices below.
    if (value == m_year) return;
    m_year = value;
    m_car.StyleYear = std::atoi(value.c_str());
    m_car.ModelID.clear();
    m_car.Model.clear();
    m_car.StyleID.clear();
    m_car.Style.clear();
    ClearOptions();
    // Each list is refetched top-down: the make list for the new year keeps the make if it is
    // offered, the model list then uses that make, and so on. Any change marks the plan as
    // possibly not matching.
    UpdateMakeList();
    UpdateModelList();
    UpdateStyleList();
    UpdateDriveTypeList();
    UpdateEngineList();
    UpdateTransmissionList();
    ShowPlanWarning(true);
}

void CWS_EnterCarPage::OnMakeChanged(const std::string& value) {
    if (value == m_car.MakeID) return;
    m_car.MakeID = value;
    // The make's name is the option text the user picked; an empty id (the placeholder) leaves no
    // name.
    m_car.Make = value.empty() ? std::string() : GetSelectedOptionText("CarMake");
    m_car.ModelID.clear();
    m_car.Model.clear();
    m_car.StyleID.clear();
    m_car.Style.clear();
    ClearOptions();
    // The year list is refetched for the new make; a year it lacks is cleared (and the model year
    // set to 0) before the models are fetched with it.
    UpdateYearList();
    UpdateModelList();
    UpdateStyleList();
    UpdateDriveTypeList();
    UpdateEngineList();
    UpdateTransmissionList();
    ShowPlanWarning(true);
}

void CWS_EnterCarPage::OnModelChanged(const std::string& value) {
    if (value == m_car.ModelID) return;
    // "Choose Model" (and the old "-1") is no model.
    const bool none = value.empty() || value == "-1";
    m_car.ModelID = none ? std::string() : value;
    m_car.Model = none ? std::string() : GetSelectedOptionText("CarModel");
    m_car.StyleID.clear();
    m_car.Style.clear();
    ClearOptions();
    UpdateYearList();
    UpdateStyleList();
    UpdateDriveTypeList();
    UpdateEngineList();
    UpdateTransmissionList();
    ShowPlanWarning(true);
}

void CWS_EnterCarPage::OnStyleChanged(const std::string& value) {
    // Only a non-empty style already chosen returns; an empty one always goes on, so the buttons
    // are disabled again.
    if (value == m_car.StyleID && !value.empty()) return;
    // Download waits for drive type, engine and transmission (EnableDownloadForOptions).
    EnableDownloadPlan(false);
    if (!value.empty()) {
        m_car.StyleID = value;
        m_car.Style = GetSelectedOptionText("CarStyle");
        // When the list shows its placeholder (a lone style chosen for the user shows in the
        // label) the name comes from the label.
        if (m_car.Style.empty() || m_car.Style == "Choose Style") {
            ElementPtr label;
            if (GetElementById("CarStyleLabel", label)) m_car.Style = label->innerText();
        }
        // An edited car can be saved at once; a new car's Save and Add Items are enabled only once
        // a plan is fetched, by GetMaintenancePlan.
        if (m_editing) {
            EnableAddServiceItems(true);
            EnableSaveVehicle(true);
        }
    } else {
        m_car.StyleID.clear();
        m_car.Style.clear();
        EnableAddServiceItems(false);
        EnableSaveVehicle(false);
    }
    ClearOptions();
    UpdateYearList();
    UpdateDriveTypeList();
    UpdateEngineList();
    UpdateTransmissionList();
    ShowPlanWarning(true);
}

void CWS_EnterCarPage::EnableDownloadForOptions() {
    // All three options must be chosen before a plan can be downloaded.
    EnableDownloadPlan(!m_car.DriveType.empty() && !m_car.Engine.empty() && !m_car.Transmission.empty());
}

void CWS_EnterCarPage::SetDriveType(const std::string& value) {
    if (value == m_car.DriveType) return;
    m_car.DriveType = value;
    EnableDownloadForOptions();
    ShowPlanWarning(true);
}

void CWS_EnterCarPage::SetEngine(const std::string& value) {
    if (value == m_car.Engine) return;
    m_car.Engine = value;
    EnableDownloadForOptions();
    ShowPlanWarning(true);
}

void CWS_EnterCarPage::SetTransmission(const std::string& value) {
    if (value == m_car.Transmission) return;
    m_car.Transmission = value;
    EnableDownloadForOptions();
    ShowPlanWarning(true);
}

void CWS_EnterCarPage::SetDrivingCondition(const std::string& value) {
    // Any value is kept as given; ReadCarFields later reduces the radio's value to "N" or "S".
    m_car.DrivingCondition = value;
    // The page's script enables the buttons for a custom car as soon as it is typed in, before the
    // program does; the browser's report of a button the program still has disabled is not taken,
    // so the choice the script hands over is the one the page keeps.
    if (value == "N" || value == "S") CheckById("CarDriving", value == "N" ? 0 : 1);
    ShowPlanWarning(true);
}

// --- page state -----------------------------------------------------------------------------

bool CWS_EnterCarPage::IsDirty() const {
    // A missing flag element counts as not dirty; only the trimmed text "true" counts as dirty.
    ElementPtr flag;
    return GetElementById("DirtyFlag", flag) && Trim(flag->innerText()) == "true";
}

void CWS_EnterCarPage::SetDirtyFlag(bool dirty) {
    ElementPtr flag;
    if (GetElementById("DirtyFlag", flag)) flag->setInnerText(dirty ? "true" : "false");
}

void CWS_EnterCarPage::SetDisabled(const std::string& id, bool disabled, int index) {
    ElementPtr element;
    // `index` picks one of several elements sharing the id, as with the two CarDriving radios.
    if (!GetElementById(id, element, index)) return;
    // The page's script switches some of these itself, so the program's copy may be out of date:
    // setting the other state first makes sure the browser hears the state asked for.
    element->setDisabled(!disabled);
    element->setDisabled(disabled);
}

void CWS_EnterCarPage::EnableDownloadPlan(bool enable) {
    // The driving radios go with the Download button: a plan is fetched for the condition they
    // choose.
    SetDisabled("DownloadPlan", !enable);
    SetDisabled("CarDriving", !enable, 0);
    SetDisabled("CarDriving", !enable, 1);
}

void CWS_EnterCarPage::EnableSaveVehicle(bool enable) {
    SetDisabled("SaveVehicle", !enable);
}

void CWS_EnterCarPage::EnableAddServiceItems(bool enable) {
    SetDisabled("AddServiceItems", !enable);
}

void CWS_EnterCarPage::SetQuickStartMode(const std::string& mode) {
    ElementPtr span;
    if (GetElementById("QuickStartEnabled", span)) span->setInnerText(mode);
    // Cancel stays usable only for mode "0"; any other mode disables it.
    SetDisabled("Cancel", mode != "0");
}

void CWS_EnterCarPage::SetCustomLayout(bool custom) {
    SetCheckedById("CustomStyle", custom);
    ElementPtr table;
    if (!GetElementById("TableCar", table)) return;
    // Set to the other class first, as SetDisabled does with the state, so the browser sees the
    // class asked for.
    table->setClassName(custom ? "cartable" : "cartable custom");
    table->setClassName(custom ? "cartable custom" : "cartable");
    // In the custom layout the radios need year, make, model and style typed, and Download also
    // needs a condition checked; the listed layout leaves the buttons as they are.
    if (custom) {
        const bool typed = !GetInputValue("CustomCarYear").empty() && !GetInputValue("CustomCarMake").empty() &&
                           !GetInputValue("CustomCarModel").empty() && !GetInputValue("CustomCarStyle").empty();
        SetDisabled("CarDriving", !typed, 0);
        SetDisabled("CarDriving", !typed, 1);
        SetDisabled("DownloadPlan", !(typed && !GetCheckedRadioValue("CarDriving").empty()));
    }
}

void CWS_EnterCarPage::ShowTab(const std::string& name) {
    jv::ui::Element* body = m_pDocument->body();
    if (body == nullptr) return;
    // The attribute is first set to another tab ("Plan" when "Car" is asked for, "Car" for
    // anything else), so the browser always sees a change.
    body->setAttribute("data-tab", name == "Car" ? "Plan" : "Car");
    body->setAttribute("data-tab", name);
}

// --- the plan -------------------------------------------------------------------------------

void CWS_EnterCarPage::ShowPlanWarning(bool show) {
    ElementPtr warning;
    if (show) {
        if (!m_car.MaintenancePlan.MaintenancePlanID.empty() && GetElementById("Warning", warning)) {
            warning->setInnerHTML(kPlanMayNotMatch);
            warning->setStyle("display", "");
        }
        m_planMayNotMatch = true;
    } else {
        if (GetElementById("Warning", warning)) {
            warning->setInnerHTML("");
            warning->setStyle("display", "none");
        }
        m_planMayNotMatch = false;
    }
}

void CWS_EnterCarPage::ShowEmptyPlan() {
    // The plan id goes too, so a later ShowPlanWarning shows no message and DeleteServiceItem
    // deletes nothing from the file.
    m_car.MaintenancePlan.MaintenancePlanID.clear();
    m_car.MaintenancePlan.Items.clear();
    // The rows of the plan given up go with it: a new plan's rows are keyed from 1 again.
    m_planRowKeys.clear();
    m_nextPlanRowKey = 1;
    ElementPtr table;
    // Rows are deleted from the last one up to the first, which is the header and stays.
    if (GetTableById("serviceitems", table)) {
        while (table->rows().size() > 1) table->deleteRow(static_cast<int>(table->rows().size()) - 1);
    }
    ElementPtr heading;
    if (GetElementById("MaintenancePlanHeading", heading)) heading->setInnerHTML(kNoPlanHeading);
}

void CWS_EnterCarPage::GetMaintenancePlan() {
    // While editing, anything but OK (0) keeps the current plan untouched.
    if (m_editing && MessageBox("Downloading a new maintenance plan will replace any changes you have made to your "
                                "existing plan.  Select OK to continue.",
                                "", "Cancel", -1, -1) != 0) {
        return;
    }
    ShowEmptyPlan();
    HideElement("serviceitems");
    // The plan the car had is given up: what follows is a new plan for the car.
    m_storedItemIds.clear();

    // A custom car is fetched by its typed fields; a listed one by the choices `m_car` holds.
    std::string make, model, year, style, driveType, engine, transmission;
    if (GetCheckedById("CustomStyle")) {
        make = Trim(GetInputValue("CustomCarMake"));
        model = Trim(GetInputValue("CustomCarModel"));
        year = Trim(GetInputValue("CustomCarYear"));
        style = Trim(GetInputValue("CustomCarStyle"));
        driveType = Trim(GetInputValue("CustomCarDriveType"));
        engine = Trim(GetInputValue("CustomCarEngine"));
        transmission = Trim(GetInputValue("CustomCarTransmission"));
    } else {
        make = m_car.Make;
        model = m_car.Model;
        year = m_year;
        style = m_car.Style;
        driveType = m_car.DriveType;
        engine = m_car.Engine;
        transmission = m_car.Transmission;
    }
    // The radios may have been answered before the program heard of it.
    const std::string checked = GetCheckedRadioValue("CarDriving");
    // "N" or "n" is normal; any other checked value counts as "S"; nothing checked keeps the
    // condition the car has.
    if (!checked.empty()) m_car.DrivingCondition = checked == "N" || checked == "n" ? "N" : "S";

    // The service is asked only with a connection; without it, or when it finds no plan, the
    // generic plan for the condition comes from the database.
    m_manufacturerPlan =
        Connected() && m_carStyles.getMaintenancePlan(make, model, year, style, driveType, engine, transmission,
                                                      m_car.DrivingCondition, m_car.Region, m_car.MaintenancePlan);
    if (!m_manufacturerPlan) {
        m_car.MaintenancePlan.Items.clear();
        CMaintenancePlanDatabaseObject plans(Doc()->GetDatabaseConnection());
        plans.GetGenericMaintenancePlan(m_car.DrivingCondition, m_car.MaintenancePlan);
    }
    // QuickStart (a new database) gets no message here.
    if (!NewDatabase()) {
        std::string message =
            m_manufacturerPlan
                ? "Congratulations! We searched our database of thousands of plans and found one that's based on the "
                  "manufacturer's recommended plan for your vehicle!"
                : "Congratulations! Jorvane has a maintenance plan that we believe is appropriate for your car.  "
                  "Unfortunately, we were not able to find a manufacturer's plan to base our plan on, but instead "
                  "built one based on industry standards.";
        message +=
            "<p>We highly recommend that you take the time to review Jorvane's recommended plan and compare it to the "
            "plan outlined in your vehicle's owner's manual.</p>";
        MessageBox(message, "", "", 350, 350);
    }
    // The fetched plan is shown, the mismatch warning cleared, and Save and Add Items enabled,
    // which a new car waits for.
    DisplayMaintenancePlan();
    ShowPlanWarning(false);
    EnableAddServiceItems(true);
    EnableSaveVehicle(true);
}

// The button's version also opens the Plan tab and marks the page changed, so leaving asks about
// the new plan.
void CWS_EnterCarPage::DownloadPlanAsButton() {
    GetMaintenancePlan();
    ShowTab("Plan");
    SetDirtyFlag(true);
}

// Every row below the header is rebuilt from `m_car`'s items in their order; rows alternate two
// classes, each row's id comes from its item's key and `data-item` holds the item's id for the
// script.
void CWS_EnterCarPage::DisplayMaintenancePlan() {
    HideElement("MaintenancePlanHeading");
    ShowElement("serviceitems");
    ElementPtr table;
    if (!GetTableById("serviceitems", table)) return;
    while (table->rows().size() > 1) table->deleteRow(static_cast<int>(table->rows().size()) - 1);

    const auto& items = m_car.MaintenancePlan.Items;
    for (size_t i = 0; i < items.size(); ++i) {
        const CMaintenancePlanItem& item = items[i];
        ElementPtr row;
        // A row that cannot be inserted ends the rebuild; the rows after it are not shown.
        if (!InsertTableRow(table.get(), row)) return;
        row->setClassName(i % 2 == 0 ? "registerrowtop" : "registerrowbottom");
        row->setId(RowId(PlanRowKey(i)));
        row->setAttribute("data-item", std::to_string(item.MaintenancePlanItemID));
        ElementPtr cell;
        InsertRowCell(row.get(), "<td width=295></td>", cell);
        cell->setInnerText(item.DisplayText);
        InsertRowCell(row.get(), "<td width=250></td>", cell);
        ShowPlanSchedule(*row, item);
    }
}

// The schedule is written in display units; the row's `data-schedule` keeps the four shown numbers
// joined by spaces, e.g. "3000 3 5000 6".
void CWS_EnterCarPage::ShowPlanSchedule(jv::ui::Element& row, const CMaintenancePlanItem& item) {
    const CUserPreferences& prefs = Prefs();
    const std::string initialDistance = std::to_string(CPlanSchedule::DisplayDistance(item.INITIAL_MILEAGE, prefs));
    const std::string intervalDistance = std::to_string(CPlanSchedule::DisplayDistance(item.INTERVAL_MILEAGE, prefs));
    const std::string initialMonths = std::to_string(item.INITIAL_MONTH);
    const std::string intervalMonths = std::to_string(item.INTERVAL_MONTH);
    // A row that shows the schedule already is left alone, with whatever the user has open in it.
    const std::string shown = initialDistance + " " + initialMonths + " " + intervalDistance + " " + intervalMonths;
    const auto cells = row.cells();
    // A row already showing the same four numbers is not rewritten, so an edit box the user has
    // open keeps its typed text.
    if (cells.size() < 2 || row.getAttribute("data-schedule") == shown) return;
    row.setAttribute("data-schedule", shown);

    ElementPtr unitElement;
    // The unit the page shows (set by ProcessDocument) is preferred to the preference's name, and
    // it is escaped since it goes into HTML twice.
    const std::string unit = GetElementById("DistanceUnit", unitElement) ? Trim(unitElement->innerText())
                                                                         : prefs.GetDistanceUnitName(false, true);
    const std::string safeUnit = EscapeHtmlQuotes(unit);
    std::string html = "<span class=\"schedule\">" +
                       CPlanSchedule::ScheduleText(item, prefs, safeUnit, jv::NumberFormat::User()) + "</span>";
    // The hidden spans hold the numbers as shown; TakeTypedPlanRows compares the inputs with them
    // to tell rows the user changed.
    html += "<span class=\"OrigInitialDistance\" style=\"display:none;\">" + initialDistance + "</span>";
    html += "<span class=\"OrigInitialMonths\" style=\"display:none;\">" + initialMonths + "</span>";
    html += "<span class=\"OrigIntervalDistance\" style=\"display:none;\">" + intervalDistance + "</span>";
    html += "<span class=\"OrigIntervalMonths\" style=\"display:none;\">" + intervalMonths + "</span>";
    // The edit box starts hidden with the same numbers in its inputs; OpenPlanRow or the row's
    // script reveals it.
    html +=
        "<span class=\"editbox\" style=\"display:none;\">at <input name=\"InputInitialDistance\" size=\"6\" "
        "value=\"" +
        initialDistance + "\"> " + safeUnit + " or <input name=\"InputInitialTime\" size=\"3\" value=\"" +
        initialMonths + "\"> months<br/>and then every <input name=\"InputIntervalDistance\" size=\"6\" value=\"" +
        intervalDistance + "\"> " + safeUnit + " or <input name=\"InputIntervalTime\" size=\"3\" value=\"" +
        intervalMonths + "\"> months <button type=\"button\" class=\"ItemSubmit\">Submit</button></span>";
    cells[1]->setInnerHTML(html);
}

void CWS_EnterCarPage::OpenPlanRow(int itemId) {
    const auto& items = m_car.MaintenancePlan.Items;
    for (size_t i = 0; i < items.size(); ++i) {
        // The first item with the id is opened; an id no item has opens nothing.
        if (items[i].MaintenancePlanItemID != itemId) continue;
        ElementPtr row;
        if (!GetElementById(RowId(PlanRowKey(i)), row)) return;
        row->setClassName("registerrowcurrent");
        // Only the second cell's spans are switched: the schedule hidden and the edit box shown.
        for (jv::ui::Element* span :
             row->cells().size() > 1 ? row->cells()[1]->children() : std::vector<jv::ui::Element*>{}) {
            if (span->className() == "schedule") span->setStyle("display", "none");
            if (span->className() == "editbox") span->setStyle("display", "");
        }
        return;
    }
}

void CWS_EnterCarPage::UpdateMaintenancePlanItem(int rowKey, const std::string& initialDistance,
                                                 const std::string& initialMonths, const std::string& intervalDistance,
                                                 const std::string& intervalMonths) {
    ElementPtr refused;
    // The refusal flag is emptied first and set to "true" only on a refusal, so the script can
    // read how the Submit went; an unknown row key leaves it empty.
    if (GetElementById("PlanRowRefused", refused)) refused->setInnerText("");
    const std::optional<size_t> index = PlanItemOfRow(rowKey);
    if (!index) return;
    const std::string* texts[] = {&initialDistance, &initialMonths, &intervalDistance, &intervalMonths};
    std::array<int, 4> values{};
    // The first text that is not a count refuses the whole row and changes nothing.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::optional<int> count = CTypedValue::Count(*texts[i]);
        if (!count) {
            RefusePlanSchedule(m_car.MaintenancePlan.Items[*index], *texts[i], false);
            if (refused) refused->setInnerText("true");
            return;
        }
        values[i] = *count;
    }
    ChangePlanSchedule(rowKey, values[0], values[1], values[2], values[3]);
}

void CWS_EnterCarPage::RefusePlanSchedule(const CMaintenancePlanItem& item, const std::string& typed, bool saving) {
    std::string message = "\"" + EscapeHtmlQuotes(typed) +
                          "\" is not a number. Please enter the distances and months of " +
                          EscapeHtmlQuotes(item.DisplayText) + " as numbers.";
    // A refusal met during a save also says the car was not stored.
    if (saving) message += "<p>Your car was not saved.</p>";
    MessageBox(message, "", "", -1, -1);
}

void CWS_EnterCarPage::ChangePlanSchedule(int rowKey, int initialDistance, int initialMonths, int intervalDistance,
                                          int intervalMonths) {
    auto& items = m_car.MaintenancePlan.Items;
    const std::optional<size_t> index = PlanItemOfRow(rowKey);
    if (!index) return;
    CMaintenancePlanItem& item = items[*index];
    const CUserPreferences& prefs = Prefs();
    // The typed distances are turned into the stored miles, with the stored mileage given
    // alongside.
    const int initialMiles = CPlanSchedule::ToMiles(initialDistance, item.INITIAL_MILEAGE, prefs);
    const int intervalMiles = CPlanSchedule::ToMiles(intervalDistance, item.INTERVAL_MILEAGE, prefs);
    // A schedule equal in stored terms changes nothing: the page stays clean and no other items
    // are offered.
    if (initialMiles == item.INITIAL_MILEAGE && initialMonths == item.INITIAL_MONTH &&
        intervalMiles == item.INTERVAL_MILEAGE && intervalMonths == item.INTERVAL_MONTH) {
        return;
    }
    SetDirtyFlag(true);
    // The old values are kept in display units for the dialog, which shows them beside the new
    // ones.
    const int oldInitial = CPlanSchedule::DisplayDistance(item.INITIAL_MILEAGE, prefs);
    const int oldInterval = CPlanSchedule::DisplayDistance(item.INTERVAL_MILEAGE, prefs);
    const int oldInitialMonths = item.INITIAL_MONTH;
    const int oldIntervalMonths = item.INTERVAL_MONTH;
    item.INITIAL_MILEAGE = initialMiles;
    item.INITIAL_MONTH = initialMonths;
    item.INTERVAL_MILEAGE = intervalMiles;
    item.INTERVAL_MONTH = intervalMonths;
    // The item already holds its new schedule when the dialog sees the items.
    OfferScheduleChange(static_cast<int>(*index), oldInitial, initialDistance, oldInterval, intervalDistance,
                        oldInitialMonths, initialMonths, oldIntervalMonths, intervalMonths);
    // The rows stay where they are, each one changed in place (the box may have changed others
    // like it): a row the user clicks meanwhile is still the row the page's script opens.
    for (size_t i = 0; i < items.size(); ++i) {
        ElementPtr row;
        if (GetElementById(RowId(PlanRowKey(i)), row)) ShowPlanSchedule(*row, items[i]);
    }
}

// Takes rows whose edit boxes the user changed without pressing Submit, as the page's own Save
// does first. Returns false only when a changed row holds something that is not a count; no row is
// changed until every row has been checked.
bool CWS_EnterCarPage::TakeTypedPlanRows() {
    ElementPtr table;
    if (!GetTableById("serviceitems", table)) return true;
    // Each row's inputs beside the hidden spans of its schedule as shown, in the order the row's
    // Submit hands them over.
    static const std::pair<const char*, const char*> kFields[] = {{"InputInitialDistance", "OrigInitialDistance"},
                                                                  {"InputInitialTime", "OrigInitialMonths"},
                                                                  {"InputIntervalDistance", "OrigIntervalDistance"},
                                                                  {"InputIntervalTime", "OrigIntervalMonths"}};
    std::vector<std::pair<int, std::array<int, 4>>> typed;
    for (const jv::ui::Element* row : table->rows()) {
        const auto cells = row->cells();
        const std::string id = row->id();
        // The header and any row without the "item" prefix are skipped.
        if (cells.size() < 2 || id.rfind("item", 0) != 0) continue;
        std::map<std::string, std::string> texts;
        for (jv::ui::Element* span : cells[1]->children()) {
            if (span->className() != "editbox") {
                // Each hidden span is filed under its class, each input under its name, so a row's
                // shown and typed numbers meet in one map.
                texts[span->className()] = Trim(span->innerText());
                continue;
            }
            for (jv::ui::Element* input : span->children())
                if (input->is("input")) texts[input->name()] = Trim(input->value());
        }
        // As the page weighs a row: an empty value counts as 0.
        const auto shown = [&texts](const char* name) {
            const std::string& text = texts[name];
            return text.empty() ? std::string("0") : text;
        };
        std::array<int, 4> values{};
        bool changed = false;
        const std::string* notANumber = nullptr;
        for (size_t i = 0; i < std::size(kFields); ++i) {
            // A row counts as changed when any input differs from its shown value: "" against "0"
            // is no change, "5000" against "3000" is.
            changed = changed || shown(kFields[i].first) != shown(kFields[i].second);
            const std::string& text = texts[kFields[i].first];
            const std::optional<int> count = CTypedValue::Count(text);
            // Only the first text that is not a count is kept for the message; the others take 0.
            if (!count && notANumber == nullptr) notANumber = &text;
            values[i] = count.value_or(0);
        }
        // Unchanged rows are skipped whatever their inputs hold.
        if (!changed) continue;
        const int rowKey = std::atoi(id.c_str() + 4);
        const std::optional<size_t> index = PlanItemOfRow(rowKey);
        // A bad value in a row whose key maps to no item is not refused; its zeros go on and
        // ChangePlanSchedule ignores the key.
        if (notANumber != nullptr && index) {
            RefusePlanSchedule(m_car.MaintenancePlan.Items[*index], *notANumber, true);
            return false;
        }
        typed.emplace_back(rowKey, values);
    }
    // Applied only now, so a refusal above leaves every row as it was.
    for (const auto& [rowKey, values] : typed) ChangePlanSchedule(rowKey, values[0], values[1], values[2], values[3]);
    return true;
}

void CWS_EnterCarPage::SortPlanByFirstDue() {
    // Stable, so items with equal first-due distance and months keep their order. Example: A
    // (initial 0, interval 5000) and B (initial 3000) give 5000 against 3000, so B comes first.
    std::stable_sort(m_car.MaintenancePlan.Items.begin(), m_car.MaintenancePlan.Items.end(),
                     [](const CMaintenancePlanItem& a, const CMaintenancePlanItem& b) {
                         if (FirstDueDistance(a) != FirstDueDistance(b))
                             return FirstDueDistance(a) < FirstDueDistance(b);
                         return FirstDueMonths(a) < FirstDueMonths(b);
                     });
}

void CWS_EnterCarPage::ShowAddServiceItemsDlg() {
    auto& plan = m_car.MaintenancePlan.Items;
    CMaintenancePlanDatabaseObject plans(Doc()->GetDatabaseConnection());
    // The custom items offered to the dialog are fetched against the current plan.
    m_customItems.clear();
    plans.GetCustomMaintenanceItems(&plan, m_car.DrivingCondition, m_customItems);

    std::vector<CMaintenancePlanItem> working;
    // The dialog's list is the plan ordered by text; inserting before the first greater text keeps
    // like texts in plan order.
    for (const CMaintenancePlanItem& item : plan) {
        auto at = std::find_if(working.begin(), working.end(),
                               [&](const CMaintenancePlanItem& kept) { return kept.DisplayText > item.DisplayText; });
        working.insert(at, item);
    }
    // A dialog not accepted changes nothing.
    if (!EditPlanItems(m_customItems, working)) return;

    // Items are matched by text alone, so items of one text count as one here.
    const auto inList = [](const std::vector<CMaintenancePlanItem>& list, const std::string& text) {
        return std::any_of(list.begin(), list.end(),
                           [&](const CMaintenancePlanItem& i) { return i.DisplayText == text; });
    };
    // Walked from the end so erasing an item does not shift the ones still to be checked.
    for (size_t i = plan.size(); i-- > 0;) {
        if (!inList(working, plan[i].DisplayText)) {
            plan.erase(plan.begin() + static_cast<long>(i));
            SetDirtyFlag(true);
        }
    }
    std::vector<CMaintenancePlanItem> stored;
    // Fetched again after the removals, against the trimmed plan, to tell which new items are
    // stored already.
    plans.GetCustomMaintenanceItems(&plan, m_car.DrivingCondition, stored);
    for (size_t i = working.size(); i-- > 0;) {
        CMaintenancePlanItem& item = working[i];
        if (inList(plan, item.DisplayText)) continue;
        SetDirtyFlag(true);
        // A chosen item not yet stored as a custom item is added to the database, flagged with the
        // first letter of the driving condition ("S" when none).
        if (!inList(stored, item.DisplayText)) {
            item.severe_service_flag = m_car.DrivingCondition.empty() ? 'S' : m_car.DrivingCondition[0];
            plans.InsertCustomMaintenanceItem(item);
        }
    }
    // The dialog's list becomes the plan, ordered by first due and redrawn.
    plan = working;
    SortPlanByFirstDue();
    DisplayMaintenancePlan();
}

void CWS_EnterCarPage::DeleteServiceItem(int rowKey) {
    auto& items = m_car.MaintenancePlan.Items;
    const std::optional<size_t> index = PlanItemOfRow(rowKey);
    if (!index) return;
    const CMaintenancePlanItem& item = items[*index];
    // Only a row of the car's stored plan is deleted from the file; downloaded and new items
    // carry numbers that may equal another plan's row ids.
    if (!m_car.MaintenancePlan.MaintenancePlanID.empty() && m_storedItemIds.count(item.MaintenancePlanItemID) > 0) {
        CMaintenancePlanDatabaseObject plans(Doc()->GetDatabaseConnection());
        plans.DeleteMaintenanceItem(item.MaintenancePlanItemID);
        m_storedItemIds.erase(item.MaintenancePlanItemID);
    }
    // The rows are rebuilt; keys follow the items' names, so the rows left keep theirs unless a
    // like item shifted.
    items.erase(items.begin() + static_cast<long>(*index));
    DisplayMaintenancePlan();
}

std::string CWS_EnterCarPage::PrintContent() const {
    // The name is escaped since the print is HTML.
    std::string html = "<H2>" + EscapeHtmlQuotes(m_car.Name) + "</H2>";
    ElementPtr element;
    if (GetElementById("TableCar", element)) html += element->outerHTML();
    html += "<br/><br/><H4>Maintenance Plan</H4>";
    if (GetElementById("serviceitems", element)) {
        std::string table = element->outerHTML();
        const std::string expression = "TOP: expression(document.getElementById('DivPlan').scrollTop)";
        // Every occurrence of the style expression is cut from the printed copy; the page itself
        // is unchanged.
        for (auto at = table.find(expression); at != std::string::npos; at = table.find(expression))
            table.erase(at, expression.size());
        html += table;
    }
    return html;
}

void CWS_EnterCarPage::PrintPage() {
    CPrintPreviewDlg::Print(PrintContent());
}

// --- saving ---------------------------------------------------------------------------------

bool CWS_EnterCarPage::ChooseCarName(std::string& name) {
    CCarsDB cars(Doc()->GetDatabaseConnection());
    // Checked in this order: an edited car's unchanged non-empty name passes without asking, then
    // any name the file does not hold yet.
    name = Trim(GetInputValue("CarName"));
    if (m_editing && !name.empty() && name == m_storedCar.Name) return true;
    if (!name.empty() && cars.isCarNameUnique(name)) return true;
    for (;;) {
        // An empty name opens the name dialog without a message; a taken one is told first.
        if (!name.empty() && !(m_editing && name == m_storedCar.Name)) {
            MessageBox("I'm sorry, that vehicle name has already been used.  Please try a different name.", "", "", -1,
                       -1);
        }
        // Cancelling the dialog ends the save with nothing stored.
        if (!AskCarName(name)) return false;
        name = Trim(name);
        if (m_editing && name == m_storedCar.Name && !name.empty()) return true;
        if (!name.empty() && cars.isCarNameUnique(name)) return true;
    }
}

void CWS_EnterCarPage::ReadCarFields() {
    // Reads the page into `m_car`; AddCar sets the name first, since the plan is named after it
    // below.
    m_car.VehicleID = m_vehicleID;
    m_car.Custom = GetCheckedById("CustomStyle");
    if (m_car.Custom) {
        m_car.StyleYear = std::atoi(GetInputValue("CustomCarYear").c_str());
        // "0" marks a custom car's make and model; UpdateYearList treats a make id of "0" as no
        // make.
        m_car.MakeID = "0";
        m_car.ModelID = "0";
        // addCar gives a new custom car its own style id; a stored one keeps it.
        if (!m_editing || !m_storedCar.Custom) m_car.StyleID = "0";
        m_car.Make = Trim(GetInputValue("CustomCarMake"));
        m_car.Model = Trim(GetInputValue("CustomCarModel"));
        m_car.Style = Trim(GetInputValue("CustomCarStyle"));
        m_car.DriveType = Trim(GetInputValue("CustomCarDriveType"));
        m_car.Engine = Trim(GetInputValue("CustomCarEngine"));
        m_car.Transmission = Trim(GetInputValue("CustomCarTransmission"));
    } else {
        // A listed car stores each list's value and, for make, model and style, the option text as
        // its name.
        m_car.StyleYear = std::atoi(GetSelectValue("CarYear").c_str());
        m_car.MakeID = GetSelectValue("CarMake");
        m_car.ModelID = GetSelectValue("CarModel");
        m_car.StyleID = GetSelectValue("CarStyle");
        m_car.Make = GetSelectedOptionText("CarMake");
        m_car.Model = GetSelectedOptionText("CarModel");
        m_car.Style = GetSelectedOptionText("CarStyle");
        m_car.DriveType = GetSelectValue("CarDriveType");
        m_car.Engine = GetSelectValue("CarEngine");
        m_car.Transmission = GetSelectValue("CarTransmission");
    }
    const std::string driving = GetCheckedRadioValue("CarDriving");
    // Anything but "N" or "n", nothing checked included, is stored as "S".
    m_car.DrivingCondition = (driving == "N" || driving == "n") ? "N" : "S";
    m_car.Notes = GetTextAreaValue("CarNotes");
    m_car.CurrentOdometer = static_cast<float>(LocaleStringToDouble(GetInputValue("CarCurrentOdometer")));
    // An empty field gives -1, the unknown marker RecordPurchaseReading tests.
    m_car.PurchaseOdometer = FieldNumber(GetInputValue("CarInitialOdometer"));
    // A stored car keeps its purchase date when the field is emptied (the database is given none),
    // and the purchase's reading stays with it.
    const std::string purchaseDate = TypedDate("CarPurchaseDate", m_storedCar.PurchaseDate).text;
    m_car.PurchaseDate = !purchaseDate.empty() ? ParseDate(purchaseDate)
                         : m_editing           ? m_storedCar.PurchaseDate
                                               : jv::DateTime::Null();
    m_car.MaintenancePlan.Name = "plan for " + m_car.Name;
    m_car.MaintenancePlan.StyleID = m_car.StyleID;
    m_car.MaintenancePlan.DrivingCondition = m_car.DrivingCondition;
    m_car.VIN = GetInputValue("VIN");
    m_car.Color = GetInputValue("Color");
    m_car.PurchaseVendor = GetTextAreaValue("PurchasedFrom");
    m_car.PurchaseOrLease = GetCheckedRadioValue("PurchaseOrLease");
    m_car.PurchaseType = GetCheckedRadioValue("NewOrUsed");
    m_car.PurchasePrice = FieldNumber(GetInputValue("PurchasePrice"));
    m_car.Sold = GetCheckedById("SoldCarCheckBox");
    const std::string soldDate = TypedDate("CarSoldDate", m_storedCar.SoldDate).text;
    // Unlike the purchase date, an emptied sale date leaves the car with none.
    m_car.SoldDate = soldDate.empty() ? jv::DateTime::Null() : ParseDate(soldDate);
    m_car.SoldVendor = GetTextAreaValue("SoldTo");
    m_car.SoldPrice = FieldNumber(GetInputValue("SalePrice"));
    m_car.InsuranceProvider = GetInputValue("InsuranceProvider");
    m_car.PolicyNumber = GetInputValue("PolicyNumber");
    m_car.LicensePlate = GetInputValue("LicensePlate");
}

registerfields::EntryDate CWS_EnterCarPage::TypedDate(const char* field, const jv::DateTime& stored) const {
    // A stored date is passed only when editing, so a new car has no date to keep.
    return registerfields::DateForDatabase(GetInputValue(field), jv::CurrentClock().Now(),
                                           m_editing ? &stored : nullptr);
}

void CWS_EnterCarPage::RecordPurchaseReading(COdometerValuesDatabaseObject& odometers, const CCar& car,
                                             const CCar& before) {
    // A reading exists only with a valid date and a known odometer. Example: the odometer changes
    // from 12000 to 12500 on the same date: `moved` holds, the 12000 reading is deleted and the
    // 12500 one added; an odometer emptied to -1 deletes the old reading and adds none.
    const bool hadReading = before.PurchaseDate.IsValid() && before.PurchaseOdometer != -1.0;
    const bool hasReading = car.PurchaseDate.IsValid() && car.PurchaseOdometer != -1.0;
    const bool moved =
        !hasReading || before.PurchaseDate != car.PurchaseDate || before.PurchaseOdometer != car.PurchaseOdometer;
    // The reading the old purchase details made goes with them.
    if (hadReading && moved) odometers.DeleteOdometerValue(car.VehicleID, before.PurchaseDate, before.PurchaseOdometer);
    // Unchanged purchase details add nothing, so the reading is not doubled.
    if (hasReading && (!hadReading || moved)) {
        odometers.AddOdometerValue(car.VehicleID, car.PurchaseDate.Format("%m/%d/%Y"),
                                   PlainNumber(car.PurchaseOdometer));
    }
}

bool CWS_EnterCarPage::StoreCar(CCar& car, const std::string& currentOdometer) {
    const jv::db::Connection connection = Doc()->GetDatabaseConnection();
    CCarsDB cars(connection);
    COdometerValuesDatabaseObject odometers(connection);
    // A reading the file already has (the purchase's, say) is refused without a word and is no
    // failure of the save; a statement that fails is, whatever the step that ran it returned.
    const unsigned failuresBefore = CDatabaseObject::QueryFailures();
    bool gone = false;
    const auto store = [&] {
        if (m_editing) {
            // Found within the write: a car another program deletes while the save waits for the
            // file gets no reading without a car.
            gone = !cars.isCarStored(car.VehicleID);
            // An update compares the car with `m_storedCar`; a car found gone stores nothing and
            // is told after the step.
            if (gone || !cars.updateCar(car, m_storedCar)) return false;
            RecordPurchaseReading(odometers, car, m_storedCar);
        } else {
            if (!cars.addCar(car)) return false;
            RecordPurchaseReading(odometers, car, CCar{});
            // A new car's current odometer is recorded, dated today, only when it was typed and
            // read as known.
            if (!currentOdometer.empty() && car.CurrentOdometer != -1.0f) {
                // The reading as typed, not as the car's float holds it.
                odometers.AddOdometerValue(car.VehicleID, jv::CurrentClock().Now().Format("%m/%d/%Y"),
                                           PlainNumber(FieldNumber(currentOdometer)));
            }
            // The rates and the automatic service entries are worked out from the car as just
            // added, inside the same step.
            car.BackwardRate = odometers.GetDistanceRate(car, "Day", Prefs(), false);
            car.ForwardRate = odometers.GetDistanceRate(car, "Day", Prefs(), true);
            CServiceRegisterDatabaseObject services(connection);
            services.AddAutomaticEntries(car, car.CurrentOdometer, Prefs());
        }
        return CDatabaseObject::QueryFailures() == failuresBefore;
    };
    // The whole store runs as one step; its result is the save's.
    const bool saved = cars.SaveInOneStep(store, "CWS_EnterCarPage::AddCar", 1290);
    if (gone) CCarDialog::TellCarGone(car.VehicleID, "its page saved nothing");
    return saved;
}

savechecks::CarFields CWS_EnterCarPage::TypedCarFields() const {
    // In the order of CarFields' members: custom, new car (not editing), the four custom fields,
    // then the current odometer as typed.
    return {GetCheckedById("CustomStyle"),      !m_editing,
            GetInputValue("CustomCarYear"),     GetInputValue("CustomCarMake"),
            GetInputValue("CustomCarModel"),    GetInputValue("CustomCarStyle"),
            GetInputValue("CarCurrentOdometer")};
}

nlohmann::json CWS_EnterCarPage::CheckCustomYear(const std::string& year) {
    // The latest model year taken is next year; an empty refusal means the year is accepted.
    const int nextYear = jv::CurrentClock().Now().GetYear() + 1;
    return {{"refusal", savechecks::CustomYearAccepted(year, nextYear) ? "" : savechecks::YearRefusal(nextYear)}};
}

nlohmann::json CWS_EnterCarPage::CheckCar() {
    const savechecks::CarFields fields = TypedCarFields();
    const savechecks::Refusal custom = savechecks::CustomCarRefusal(fields, jv::CurrentClock().Now().GetYear() + 1);
    const savechecks::Refusal odometer = savechecks::OdometerRefusal(fields);
    ElementPtr label;
    // The style counts here when the list has a value or its label shows text; AddCar counts only
    // the list's value.
    const bool styleChosen =
        !GetSelectValue("CarStyle").empty() || (GetElementById("CarStyleLabel", label) && !label->innerText().empty());
    // Handed to the page script: the custom-car refusal and its field, a style refusal for a
    // listed car only, and the odometer refusal and its field.
    return {{"refusal", custom.message},
            {"field", custom.field},
            {"styleRefusal", fields.custom || styleChosen ? "" : savechecks::StyleRefusal()},
            {"odometerRefusal", odometer.message},
            {"odometerField", odometer.field}};
}

bool CWS_EnterCarPage::AddCar() {
    const bool custom = GetCheckedById("CustomStyle");
    // The car this page edits was deleted meanwhile (Go To > Delete Car, or another program): nothing
    // is left to save.
    if (CarDeleted()) {
        CCarDialog::TellCarGone(m_vehicleID, "its page saved nothing");
        return false;
    }
    // What the page's own Save does first, for the saves it does not start (the program ending).
    if (!TakeTypedPlanRows()) return false;
    const int nextYear = jv::CurrentClock().Now().GetYear() + 1;
    if (custom && !savechecks::CustomYearAccepted(GetInputValue("CustomCarYear"), nextYear)) {
        // As the page does with a year it does not take: emptied, with its message. The car then
        // lacks its year and is not saved; the year is why.
        ElementPtr year;
        if (GetElementById("CustomCarYear", year)) year->setValue("");
        MessageBox(savechecks::YearRefusal(nextYear), "", "", -1, -1);
        return false;
    }
    // The refusal text goes into HTML, so it is escaped.
    const std::string refusal = savechecks::CarRefusal(TypedCarFields(), nextYear).message;
    if (!refusal.empty()) {
        MessageBox(EscapeHtmlQuotes(refusal), "", "", -1, -1);
        return false;
    }
    const bool styleChosen =
        custom ? !Trim(GetInputValue("CustomCarStyle")).empty() : !GetSelectValue("CarStyle").empty();
    if (!styleChosen) {
        MessageBox(savechecks::StyleRefusal(), "", "", -1, -1);
        ElementPtr field;
        if (GetElementById(custom ? "CustomCarStyle" : "CarStyle", field)) field->focus();
        return false;
    }
    // While the plan may not match, only OK (0) goes on.
    if (m_planMayNotMatch && MessageBox("Your Service Plan no longer matches your car.  Hit OK to save anyway.", "",
                                        "Cancel", -1, -1) != 0) {
        return false;
    }
    // Numbers typed that are not numbers are refused before anything is asked or stored.
    for (const auto& [field, label] :
         {std::pair{"CarInitialOdometer", "purchase odometer"}, std::pair{"PurchasePrice", "purchase price"},
          std::pair{"SalePrice", "sale price"}}) {
        const std::string typed = GetInputValue(field);
        // A field is refused only when NumberForDatabase gives nothing for its text.
        if (registerfields::NumberForDatabase(typed, "", jv::NumberFormat::User())) continue;
        MessageBox(std::string("The ") + label + " \"" + EscapeHtmlQuotes(typed) +
                       "\" is not a number.<p>Your car was not saved.",
                   "", "", -1, -1);
        ElementPtr input;
        if (GetElementById(field, input)) input->focus();
        return false;
    }
    // Dates as the registers take them: none that is no date, none after today or before 1900. A
    // date the page shows as stored is kept as it is; an empty one leaves the stored date.
    for (const auto& [field, label, stored] :
         {std::tuple{"CarPurchaseDate", "purchase date", &m_storedCar.PurchaseDate},
          std::tuple{"CarSoldDate", "sale date", &m_storedCar.SoldDate}}) {
        const std::string typed = Trim(GetInputValue(field));
        const registerfields::EntryDate date = TypedDate(field, *stored);
        // An empty date is not checked: the purchase date then keeps the stored one and the sale
        // date becomes none.
        if (typed.empty() || date.problem == registerfields::EntryDate::Problem::None) continue;
        MessageBox(std::string("The ") + label + " \"" + EscapeHtmlQuotes(typed) + "\" " +
                       registerfields::DateRefusal(date.problem) + ".<p>Your car was not saved.",
                   "", "", -1, -1);
        ElementPtr input;
        if (GetElementById(field, input)) input->focus();
        return false;
    }
    std::string name;
    if (!ChooseCarName(name)) return false;
    m_car.Name = name;
    // The fields are read only after every check has passed and the name is chosen.
    ReadCarFields();

    CJorvaneView* view = CJorvaneView::GetView();
    const bool quickStart = NewDatabase();
    const bool wasEditing = m_editing;
    // The car is stored from a copy: a save that failed leaves the page's car as it was, without
    // the ids the undone rows were given, so that saving again stores it whole.
    CCar saving = m_car;
    const bool saved = StoreCar(saving, Trim(GetInputValue("CarCurrentOdometer")));
    if (saved) {
        // Only a stored copy is adopted, with the id the store gave it.
        m_car = saving;
        m_vehicleID = m_car.VehicleID;
        SetDirtyFlag(false);
        // An emptied purchase date shows the date the car keeps.
        if (wasEditing && Trim(GetInputValue("CarPurchaseDate")).empty())
            SetInputValue("CarPurchaseDate", FormatDate(m_car.PurchaseDate));
        // Every item of the saved plan is now in the file, so a later delete removes it there too.
        for (const auto& item : m_car.MaintenancePlan.Items) m_storedItemIds.insert(item.MaintenancePlanItemID);
        if (!wasEditing && view) {
            view->GetProfile().WriteProfileString("Settings", "NewCar", "1");
            view->GetProfile().WriteProfileString("Settings", "LastCar", m_car.VehicleID);
        }
        // From now on the page edits the car it stored, as stored.
        m_editing = true;
        // The page now edits what it stored, so the next save is an update compared against this
        // copy.
        m_storedCar = m_car;
        // While QuickStart runs, its own next step follows the save.
        if (wasEditing && !quickStart) {
            const int answer = MessageBox("Jorvane has saved your changes.<p>Click OK to go to the Home page.", "",
                                          "Make More Changes", 350, 250);
            // Going Home returns at once, before the car list refresh and the warning clearing
            // below.
            if (answer == 0) {
                if (view) view->Navigate(CJorvaneView::kFrameset, CJorvaneView::kHomePage);
                return true;
            }
        }
    }
    if (view) view->RefreshNavCarList();
    // A save that failed asks nothing more: the page keeps the user's work and its dirty flag.
    if (!saved) return true;
    // Saved, so the plan no longer counts as not matching.
    ShowPlanWarning(false);
    if (!wasEditing && !quickStart) {
        CGenericDlg dialog;
        dialog.SetMessage("Would you like to add another car?");
        dialog.SetOKLabel("Yes");
        dialog.SetCancelLabel("No");
        dialog.ShowCancelButton();
        // Yes (0) opens the page afresh for another car; any other answer goes Home.
        const int answer = dialog.DoModal();
        if (view) {
            view->Navigate(CJorvaneView::kFrameset,
                           answer == 0 ? CJorvaneView::kEnterCarPage : CJorvaneView::kHomePage);
        }
    }
    return true;
}

bool CWS_EnterCarPage::StillStored() const {
    // True only when the car's id can be read back from the file, sold cars included; a new car
    // with no id yet is never stored.
    CCar stored;
    return ReadStoredCar(stored);
}

bool CWS_EnterCarPage::ReadStoredCar(CCar& car) const {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr || m_vehicleID.empty()) return false;
    CUserPreferences prefs = doc->GetUserPreferences();
    // Sold cars are always read, whatever the user hides.
    prefs.ShowSoldCars = true;
    CCarsDB cars(doc->GetDatabaseConnection());
    if (!cars.getCars(m_vehicleID, prefs) || cars.m_cars.empty()) return false;
    car = cars.m_cars.front();
    return true;
}

void CWS_EnterCarPage::ShowStoredSale() {
    CCar stored;
    // Only an edited car still in the file has a sale to show.
    if (!m_editing || !ReadStoredCar(stored)) return;
    // Both copies take the sale, so the next update compares against it rather than against the
    // old sale; every other field keeps what the user typed.
    for (CCar* car : {&m_car, &m_storedCar}) {
        car->Sold = stored.Sold;
        car->SoldDate = stored.SoldDate;
        car->SoldPrice = stored.SoldPrice;
        car->SoldVendor = stored.SoldVendor;
    }
    SetCheckedById("SoldCarCheckBox", stored.Sold);
    SetInputValue("CarSoldDate", FormatDate(stored.SoldDate));
    // An unknown sale price (-1) shows as an empty field.
    SetInputValue("SalePrice", stored.SoldPrice != -1.0 ? StoredNumber(stored.SoldPrice, 2) : std::string());
    SetTextAreaValue("SoldTo", stored.SoldVendor);
}

// --- dialogs --------------------------------------------------------------------------------

int CWS_EnterCarPage::MessageBox(const std::string& message, const std::string& ok, const std::string& cancel,
                                 int width, int height) {
    CGenericDlg dialog;
    dialog.SetMessage(message);
    if (!ok.empty()) dialog.SetOKLabel(ok);
    if (!cancel.empty()) {
        dialog.SetCancelLabel(cancel);
        dialog.ShowCancelButton();
    }
    if (width != -1) dialog.SetSize(width, height);
    return dialog.DoModal();
}

bool CWS_EnterCarPage::AskCarName(std::string& name) {
    CWS_EnterCar_CarNameDlg dialog;
    dialog.SetCarName(name);
    // Only result 1 takes the name; otherwise `name` is left as it was and the caller ends the
    // save.
    if (dialog.DoModal() != 1) return false;
    name = dialog.GetCarName();
    return true;
}

bool CWS_EnterCarPage::EditPlanItems(std::vector<CMaintenancePlanItem>& available,
                                     std::vector<CMaintenancePlanItem>& selected) {
    CWS_EnterCar_AddServiceItemsDlg dialog;
    dialog.SetAvailableItems(&available);
    dialog.SetSelectedItems(&selected);
    // The dialog works on both lists through pointers; only result 1 counts as accepted.
    return dialog.DoModal() == 1;
}

void CWS_EnterCarPage::OfferScheduleChange(int itemIndex, int oldInitialDistance, int newInitialDistance,
                                           int oldIntervalDistance, int newIntervalDistance, int oldInitialMonths,
                                           int newInitialMonths, int oldIntervalMonths, int newIntervalMonths) {
    auto& items = m_car.MaintenancePlan.Items;
    CWS_Home_Reminders_ChangeScheduleDlg2 dialog;
    // The dialog gets the old and new values, every item and the changed item's index, and may
    // change like items through the pointer, which is why ChangePlanSchedule redraws every row
    // afterwards.
    dialog.SetSchedule(items[static_cast<size_t>(itemIndex)].MaintenancePlanItemID, oldInitialDistance,
                       newInitialDistance, oldIntervalDistance, newIntervalDistance, oldInitialMonths, newInitialMonths,
                       oldIntervalMonths, newIntervalMonths);
    dialog.SetItems(&items);
    dialog.SetChangedIndex(itemIndex);
    // No other item has a schedule like the old one: nothing to offer.
    if (!dialog.HasSimilarItems(Prefs())) return;
    dialog.DoModal();
}
