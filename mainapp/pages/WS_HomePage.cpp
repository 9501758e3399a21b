/*
 * Builds the home page of cars, reminders and a cost graph, and answers its buttons.
 * ProcessDocument first places the reminders beside or below the car table by window width, then
 * may show the new-car notice and leave for the service register; otherwise it lists each car with
 * its overview figures and the reminders due by the typed date, and sets up the graph. m_cars
 * holds the cars in table order and m_reminders the listed reminders, and the reminder actions
 * take an index into m_reminders, so they act on what the last build listed. m_overview keeps
 * per-car figure lists in the order of m_cars, which the select handlers write back one column at
 * a time. Several actions rebuild the page after changing data.
 */
#include "mainapp/pages/WS_HomePage.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

#include "mainapp/JorvaneDoc.h"
#include "mainapp/JorvaneView.h"
#include "mainapp/dialogs/GenericDlg.h"
#include "mainapp/dialogs/PrintPreviewDlg.h"
#include "mainapp/dialogs/WS_Home_UpdateOdometerDlg.h"
#include "mainapp/pages/CostGraphSeries.h"
#include "mainapp/pages/HomePageMarkup.h"
#include "mainapp/pages/HtmlGraph.h"
#include "platform/base/Clock.h"
#include "platform/base/NumberText.h"
#include "platform/base/Profile.h"
#include "platform/ui/Document.h"
#include "shared/core/NumberUtils.h"
#include "shared/core/TraceLog.h"
#include "shared/data/MaintenancePlanDatabaseObject.h"
#include "shared/registers/RemindersDatabaseObject.h"
#include "shared/registers/ServiceRegisterDatabaseObject.h"

namespace {

// How far ahead the second reminder query looks for each car's next service.
constexpr double kNextServiceDays = 365.0;
// The graph type values; GraphList's index is the type minus one.
constexpr int kGraphTotalCost = 1;
constexpr int kGraphFuelEconomy = 2;

// Shown once, when the NewCar setting is "1" (see ShowNewCarNotice).
constexpr const char* kNewCarMessage =
    "As part of the Add Car process, Jorvane assumes that you have followed your service schedule. To reflect "
    "this, Jorvane may automatically create one or more entries on the Service Register.<p>Jorvane's entries are "
    "estimates based on the service schedule for your car. You can change these to better reflect your actual "
    "service history, if you choose.<p>You can review Jorvane's automatic entries by going to the Service Register "
    "by clicking on the Go To Service Register button below. To instead go to Jorvane's Homepage, click on the Go "
    "To Homepage button.";

// What DrawGraph shows for type 0 or when there is no document.
constexpr const char* kSampleGraph =
    "<p style=\"width:500px;\">Jorvane needs more data for your car(s) so we can replace this sample with real "
    "data.  Once you've entered more information (at least three entries) in the Fuel, Service and/or "
    "Miscellaneous Expense Registers, we can make graphs for your car(s).</p><img alt=\"Sample Graph\" src=257 >";

jv::db::Connection DocumentConnection() {
    CJorvaneDoc* document = CJorvaneDoc::GetDoc();
    // With no document the connection is default-constructed.
    return document != nullptr ? document->GetDatabaseConnection() : jv::db::Connection();
}

// Earlier due dates first; reminders without a valid due date last.
void SortByDueDate(std::vector<CReminder>& reminders) {
    const auto key = [](const CReminder& reminder) {
        // A reminder with no valid due date sorts as infinitely far away. Due in 10 days, invalid,
        // and due in 3 days sort as 3, 10, invalid; stable_sort keeps equal dates in the order the
        // database gave them.
        return reminder.DueDate.IsValid() ? reminder.DueDate.Days() : std::numeric_limits<double>::infinity();
    };
    std::stable_sort(reminders.begin(), reminders.end(),
                     [&key](const CReminder& a, const CReminder& b) { return key(a) < key(b); });
}

std::string MonthDayYear(const jv::DateTime& date) {
    char text[32];
    // Month and day are zero-padded: month 3, day 5 gives "03/05/" followed by the full year.
    std::snprintf(text, sizeof text, "%02d/%02d/%d", date.GetMonth(), date.GetDay(), date.GetYear());
    return text;
}

// "MPG", "MPL", "KPG" or "KPL".
std::string EconomyUnit(const CUserPreferences& prefs) {
    const std::string distance = prefs.GetDistanceUnitName(true, true);
    const std::string volume = prefs.GetVolumeUnitName(true, true);
    // Takes the first letter of each unit name: "Kilometers" and "Liters" give "KPL".
    return distance.substr(0, 1) + "P" + volume.substr(0, 1);
}

}  // namespace

CWS_HomePage::CWS_HomePage(int resourceId, std::shared_ptr<jv::ui::Document> document)
    : CJVPage(resourceId, std::move(document)), m_cars(DocumentConnection()), m_overview(DocumentConnection()) {}

CWS_HomePage::~CWS_HomePage() = default;

CJorvaneView* CWS_HomePage::View() const {
    return CJorvaneView::GetView();
}

const CReminder* CWS_HomePage::ReminderAt(int reminderId) const {
    // Reminder ids are indexes into m_reminders as last listed; an id outside it is logged and
    // yields null, so the callers do nothing.
    if (!CHomePageMarkup::IsReminderId(reminderId, m_reminders.size())) {
        TraceLog("CWS_HomePage", TRACE_WARNING, "No reminder " + std::to_string(reminderId) + " on the page.");
        return nullptr;
    }
    return &m_reminders[static_cast<size_t>(reminderId)];
}

const CCar* CWS_HomePage::CarWithId(const std::string& vehicleId) const {
    // Linear search of the cars last listed; a car not on the page gives null.
    for (const CCar& car : m_cars.m_cars)
        if (car.VehicleID == vehicleId) return &car;
    return nullptr;
}

void CWS_HomePage::ProcessDocument() {
    // The layout is settled before the notice, and a notice that leaves for the service register
    // skips building the rest.
    UpdateLayout();
    if (ShowNewCarNotice()) return;
    BuildCarList();
    SetupGraphControls();
}

bool CWS_HomePage::ShowNewCarNotice() {
    CJorvaneView* view = View();
    if (view == nullptr) return false;
    jv::Profile& profile = view->GetProfile();
    // Only the NewCar setting "1" shows the notice.
    if (profile.GetProfileString("Settings", "NewCar") != "1") return false;
    CGenericDlg dialog;
    dialog.SetSize(480, 400);
    dialog.SetMessage(kNewCarMessage);
    dialog.SetOKLabel("Go To Homepage");
    dialog.SetCancelLabel("Go To Service Register");
    dialog.ShowCancelButton();
    const int result = dialog.DoModal();
    // The setting is cleared whatever was chosen, so the notice appears once.
    profile.WriteProfileString("Settings", "NewCar", "0");
    // A result of 1 selects the last car and opens the service register; any other result lets the
    // home page build normally.
    if (result != 1) return false;
    view->SelectCarByID(profile.GetProfileString("Settings", "LastCar"));
    view->Navigate(CJorvaneView::kFrameset, CJorvaneView::kServiceRegisterPage);
    return true;
}

void CWS_HomePage::UpdateLayout() {
    CJorvaneView* view = View();
    if (view == nullptr) return;
    const int width = view->GetClientWidth();
    if (width <= 0) return;  // not known yet
    // All cars ("%") and one car have different widths below which the layout turns narrow; 1 is
    // narrow, 2 wide.
    const int threshold = view->GetSelectedCar() == "%" ? kNarrowWidthAllCars : kNarrowWidthOneCar;
    const int layout = width < threshold ? 1 : 2;
    // The page is changed only when the layout changes, so repeated builds at the same width leave
    // it alone.
    if (layout == m_nLayout) return;
    m_nLayout = layout;

    ElementPtr reminders;
    ElementPtr table;
    if (!GetElementById("ServiceRemindersDiv", reminders) || !GetTableById("HomeTable", table)) return;
    // The reminders block is moved by copying its markup into a new cell and deleting the old one.
    const std::string html = reminders->outerHTML();
    jv::ui::Element* holder = reminders->parentElement();
    jv::ui::Element* holderRow = holder != nullptr ? holder->parentElement() : nullptr;
    // Narrow: a top-aligned cell in a new row at index 1 gets the copy, and the old holder's
    // second cell is removed. Wide: a cell appended to row 0 gets it, and row 1 is removed.
    if (layout == 1) {
        ElementPtr row;
        ElementPtr cell;
        if (!InsertTableRow(table.get(), row, 1) || !InsertRowCell(row.get(), "<td valign=\"top\"></td>", cell)) return;
        cell->setInnerHTML(html);
        if (holderRow != nullptr) holderRow->deleteCell(1);
    } else {
        ElementPtr first;
        ElementPtr cell;
        if (!GetTableRow(table.get(), 0, first) || !InsertRowCell(first.get(), "<td></td>", cell)) return;
        cell->setInnerHTML(html);
        table->deleteRow(1);
    }
}

void CWS_HomePage::BuildCarList() {
    CJorvaneDoc* document = CJorvaneDoc::GetDoc();
    CJorvaneView* view = View();
    if (document == nullptr) return;
    CUserPreferences& prefs = document->GetUserPreferences();
    // No view or an empty selection both mean all cars ("%").
    std::string selected = view != nullptr ? view->GetSelectedCar() : "%";
    if (selected.empty()) selected = "%";

    // The list is emptied first so a rebuild does not keep the previous build's cars.
    m_cars.m_cars.clear();
    m_cars.getCars(selected, prefs);
    m_cars.getCurrentOdometers(prefs);

    CRemindersDatabaseObject remindersDB(document->GetDatabaseConnection());
    m_reminders.clear();
    if (view != nullptr) view->ClearPendingReminder();

    ElementPtr dueBy;
    // Without the due-date field, neither the reminders nor the car table is built.
    if (!GetElementById("ReminderDate", dueBy)) return;
    const jv::DateTime now = CRemindersDatabaseObject::Now();
    std::string typed = GetInputValue("ReminderDate");
    // Trims spaces and tabs at both ends. All-blank text becomes empty because find_first_not_of
    // gives npos and erase(0, npos) clears it; the second erase then starts at npos + 1, which is
    // 0.
    typed.erase(0, typed.find_first_not_of(" \t"));
    typed.erase(typed.find_last_not_of(" \t") + 1);
    jv::DateTime to;
    if (typed.empty()) {
        // An empty field defaults to the upcoming window and writes that date back, so the field
        // shows what was used.
        to = now + CRemindersDatabaseObject::kUpcomingDays;
        SetInputValue("ReminderDate", MonthDayYear(to));
    } else if (!CHomePageMarkup::ParseDueBy(typed, to)) {
        to = jv::DateTime::Invalid();
    }
    // A date that cannot be read lists nothing and says so at the field.
    dueBy->setClassName(to.IsValid() ? "duedate" : "duedate invalid");
    dueBy->setAttribute(
        "title", to.IsValid() ? "Services due by this date (month/day/year)" : "Type the date as month/day/year");

    // An unreadable date lists no reminders and leaves m_reminders empty.
    if (to.IsValid()) remindersDB.GetReminders(selected, jv::DateTime::Null(), to, m_reminders, prefs);
    SortByDueDate(m_reminders);

    ElementPtr element;
    if (GetElementById("DistanceUnit", element)) element->setInnerText(prefs.GetDistanceUnitName(true, true));
    if (GetElementById("CostUnit", element)) {
        bool hasDistance = false;
        // The Distance option is added only once, however often the page is rebuilt.
        for (jv::ui::Element* option : element->options()) hasDistance = hasDistance || option->value() == "Distance";
        if (!hasDistance)
            AddSelectOption(element.get(), prefs.GetDistanceUnitName(true, false), "Distance", false, false);
    }
    if (GetElementById("Efficiency", element)) element->setInnerText(EconomyUnit(prefs));

    ElementPtr table;
    if (!GetTableById("carlist", table)) return;
    // The first two rows are the headings; rows are deleted from the bottom so the remaining
    // indexes stay valid.
    for (int i = static_cast<int>(table->rows().size()) - 1; i >= 2; --i) table->deleteRow(i);

    std::vector<CCar>& cars = m_cars.m_cars;
    // Each figure list is filled in car order; the distance and cost figures are worked out only
    // when their select is on the page.
    if (GetElementById("TimeSpan", element)) m_overview.getDistancePerTime(cars, GetSelectValue("TimeSpan"), prefs);
    if (GetElementById("CostUnit", element)) m_overview.getCostPerUnit(cars, GetSelectValue("CostUnit"));
    m_overview.getFuelEconomy(cars);

    // When the next service is due for the cars with nothing due in the window: one look a year
    // ahead for all of them.
    std::map<std::string, int> dueCounts;
    // Counts the reminders in the window per car, so only cars with none need the year-ahead look.
    for (const CReminder& reminder : m_reminders) ++dueCounts[reminder.VehicleID];
    std::map<std::string, jv::DateTime> nextDue;
    bool anyIdle = false;
    for (const CCar& car : cars) anyIdle = anyIdle || dueCounts[car.VehicleID] == 0;
    // One query covers every idle car; for each car, nextDue keeps the earliest valid due date
    // found.
    if (anyIdle) {
        std::vector<CReminder> later;
        remindersDB.GetReminders(selected, jv::DateTime::Null(), now + kNextServiceDays, later, prefs);
        for (const CReminder& reminder : later) {
            if (!reminder.DueDate.IsValid()) continue;
            auto found = nextDue.find(reminder.VehicleID);
            if (found == nextDue.end() || reminder.DueDate < found->second)
                nextDue[reminder.VehicleID] = reminder.DueDate;
        }
    }

    const auto entry = [](const std::vector<std::string>& list, size_t i) {
        // A car with no figure at its index shows "0".
        return i < list.size() ? list[i] : std::string("0");
    };
    const jv::NumberFormat& format = jv::NumberFormat::User();
    for (size_t i = 0; i < cars.size(); ++i) {
        const CCar& car = cars[i];
        ElementPtr row;
        if (!InsertTableRow(table.get(), row)) continue;
        row->setClassName("listrow");
        // The row id is the car's vehicle id.
        row->setId(car.VehicleID);
        CHomePageMarkup::Figures figures{entry(m_overview.GetDistancePerTime(), i),
                                         entry(m_overview.GetCostPerUnit(), i), entry(m_overview.GetFuelEconomy(), i),
                                         entry(m_overview.GetTotalCost(), i)};
        const auto next = nextDue.find(car.VehicleID);
        // A car with no next due date found passes an invalid date.
        row->setInnerHTML(CHomePageMarkup::CarRowCells(
            car, m_reminders, figures, now, next != nextDue.end() ? next->second : jv::DateTime::Invalid(), format));
    }
}

void CWS_HomePage::RewriteColumn(int cell, const std::vector<std::string>& texts) {
    ElementPtr table;
    if (!GetTableById("carlist", table)) return;
    for (size_t i = 0; i < m_cars.m_cars.size(); ++i) {
        ElementPtr row;
        ElementPtr target;
        // Car i sits in table row i + 2, below the two heading rows that BuildCarList keeps; a
        // missing row or cell is skipped.
        if (!GetTableRow(table.get(), static_cast<int>(i) + 2, row) || !GetRowCell(row.get(), cell, target)) continue;
        // A car with no figure at its index shows "0".
        target->setInnerHTML(CHomePageMarkup::FigureText(i < texts.size() ? texts[i] : "0"));
    }
}

void CWS_HomePage::SetTimeSpan(const std::string& unit) {
    CJorvaneDoc* document = CJorvaneDoc::GetDoc();
    if (document == nullptr) return;
    m_overview.getDistancePerTime(m_cars.m_cars, unit, document->GetUserPreferences());
    // Only the distance-per-time column (cell 3) is rewritten, not the whole page.
    RewriteColumn(3, m_overview.GetDistancePerTime());
}

void CWS_HomePage::SetCostUnit(const std::string& unit) {
    m_overview.getCostPerUnit(m_cars.m_cars, unit);
    // Only the cost-per-unit column (cell 4) is rewritten.
    RewriteColumn(4, m_overview.GetCostPerUnit());
}

void CWS_HomePage::CarOverviewSelect(const std::string& name, const std::string& value) {
    // Any other select name is ignored.
    if (name == "TimeSpan")
        SetTimeSpan(value);
    else if (name == "CostUnit")
        SetCostUnit(value);
}

// --- The reminder actions ---------------------------------------------------------------------

void CWS_HomePage::CompletedService(int reminderId) {
    const CReminder* reminder = ReminderAt(reminderId);
    CJorvaneView* view = View();
    if (reminder == nullptr || view == nullptr) return;
    // The view keeps the reminder so the service register can take it up once it is opened.
    view->SetPendingReminder(*reminder);
    view->Navigate(CJorvaneView::kFrameset, CJorvaneView::kServiceRegisterPage);
}

void CWS_HomePage::SkipService(int reminderId) {
    const CReminder* reminder = ReminderAt(reminderId);
    if (reminder == nullptr) return;
    const CCar* car = CarWithId(reminder->VehicleID);
    if (car == nullptr) {
        TraceLog("CWS_HomePage::SkipService", TRACE_ERROR, "Couldn't find car in list.");
        return;
    }
    const jv::DateTime now = CRemindersDatabaseObject::Now();
    CMaintenancePlanItem item;
    item.MaintenancePlanItemID = reminder->MaintenancePlanItemID;
    item.DisplayText = reminder->DisplayText;
    // The skipped service and its link to the plan item are stored together, or neither is.
    CServiceRegisterDatabaseObject services(DocumentConnection());
    std::string serviceId;
    // Stores today's service at the car's current odometer (six decimals) with all other fields
    // empty, linked to the reminder's plan item. A failure is only logged, and the page is rebuilt
    // in either case.
    if (!services.AddService(serviceId, car->VehicleID, now.Format("%m/%d/%Y"),
                             jv::number::FormatFixed(car->CurrentOdometer, 6), "", "", "", "", "", "", "", "", true,
                             {item}))
        TraceLog("CWS_HomePage::SkipService", TRACE_ERROR, "The skipped service could not be stored.");
    ProcessDocument();
}

void CWS_HomePage::SkipServiceAlways(int reminderId) {
    const CReminder* reminder = ReminderAt(reminderId);
    if (reminder == nullptr) return;
    CMaintenancePlanDatabaseObject plans(DocumentConnection());
    // Deletes the maintenance plan item behind the reminder, then rebuilds the page.
    plans.DeleteMaintenanceItem(reminder->MaintenancePlanItemID);
    ProcessDocument();
}

void CWS_HomePage::EditServiceItem(const std::string& vehicleId, int reminderId) {
    const CReminder* reminder = ReminderAt(reminderId);
    CJorvaneView* view = View();
    if (reminder == nullptr || view == nullptr || CarWithId(vehicleId) == nullptr) return;
    // The page argument is the vehicle id followed by "&Plan=" and the plan item id: vehicle "12"
    // and item 4 give "12&Plan=4".
    view->Navigate(CJorvaneView::kFrameset, CJorvaneView::kEnterCarPage,
                   vehicleId + "&Plan=" + std::to_string(reminder->MaintenancePlanItemID));
}

void CWS_HomePage::ChangeReminderDate(const std::string& /*date*/) {
    // The page reads the date from its field.
    ProcessDocument();
}

void CWS_HomePage::UpdateOdometer(const std::string& vehicleId) {
    const CCar* car = CarWithId(vehicleId);
    if (car == nullptr) return;
    const jv::DateTime today = CRemindersDatabaseObject::Now();
    std::string odometer;
    // The current odometer is formatted with one decimal in the user's locale for the dialog.
    DoubleToLocaleString(odometer, car->CurrentOdometer, 1);
    ShowOdometerDialog(car->VehicleID, today.Format("%m/%d/%Y"), odometer);
    // Rebuilt after the dialog whatever it returned, so a changed odometer shows at once.
    ProcessDocument();
}

void CWS_HomePage::PrintHomePage(int table) {
    ElementPtr element;
    // 0 prints the car list, 1 the reminders, and 2 the graph; any other value prints nothing.
    switch (table) {
        case 0:
            if (GetElementById("carlist", element)) ShowPrint(element->outerHTML());
            break;
        case 1: {
            if (!GetTableById("PrintTable", element)) return;
            // The print table is filled from the reminders last listed before it is printed.
            element->setInnerHTML(CHomePageMarkup::ReminderPrintRows(m_reminders, CRemindersDatabaseObject::Now(),
                                                                     jv::NumberFormat::User()));
            ShowPrint(element->outerHTML());
            break;
        }
        case 2:
            if (GetElementById("Graph", element)) ShowPrint(element->outerHTML());
            break;
        default:
            break;
    }
}

void CWS_HomePage::PrintPage() {
    std::string html;
    ElementPtr element;
    if (GetElementById("carlist", element)) html = element->outerHTML();
    html += "<br/><br/>";
    // Either part missing from the page is left out of the printout.
    if (GetElementById("reminders", element)) html += element->outerHTML();
    ShowPrint(html);
}

void CWS_HomePage::ShowPrint(const std::string& html) {
    CPrintPreviewDlg::Print(html);
}

void CWS_HomePage::ShowOdometerDialog(const std::string& vehicleId, const std::string& date,
                                      const std::string& odometer) {
    CWS_Home_UpdateOdometerDlg dialog;
    dialog.SetValues(vehicleId, date, odometer);
    // Another program deleted the car meanwhile: the car list shows the file as it stands (the
    // home page is built again after the box in any case).
    if (dialog.DoModal() != CCarDialog::kCarGone) return;
    // Only the car-gone result refreshes the navigation car list.
    if (CJorvaneView* view = View()) view->RefreshNavCarList();
}

// --- The graph --------------------------------------------------------------------------------

void CWS_HomePage::SetupGraphControls() {
    CJorvaneView* view = View();
    const std::string selected = view != nullptr ? view->GetSelectedCar() : "%";
    const bool allCars = selected == "%" || selected.empty();
    const std::vector<CCar>& cars = m_cars.m_cars;
    std::string car;
    // With no car listed, the sample is drawn without a car, and both the chooser and Print stay
    // hidden.
    if (cars.empty()) {
        // No car shown (none in the garage, or the selected one sold and hidden): the sample alone.
        HideElement("ChooseCarGraph");
        HideElement("GraphPrint");
        DrawGraph(0, "");
        return;
    }
    if (!allCars) {
        HideElement("ChooseCarGraph");
        car = selected;
    } else {
        ShowElement("ChooseCarGraph");
        car = GetSelectValue("GraphCarList");
        // An empty chooser is filled with every listed car, the first selected.
        if (car.empty()) {
            ElementPtr list;
            if (!GetElementById("GraphCarList", list)) return;
            for (size_t i = 0; i < cars.size(); ++i)
                AddSelectOption(list.get(), cars[i].Name, cars[i].VehicleID, i == 0, i == 0, static_cast<int>(i));
            car = cars.front().VehicleID;
        }
    }

    // The starting type alternates by minute: an even minute starts with total cost, an odd one
    // with fuel economy.
    int type = jv::CurrentClock().Now().GetMinute() % 2 + 1;
    for (int attempt = 0; attempt < 2; ++attempt, ++type) {
        // The second attempt moves from 2 to 3, which wraps to total cost, so both types are
        // tried. At minute 7 the order is 2, then 1.
        if (type == 3) type = kGraphTotalCost;
        SetSelectedIndex("GraphList", type - 1);
        m_nGraphType = type;
        if (allCars) {
            for (size_t i = 0; i < cars.size(); ++i) {
                // With all cars, the first car having at least three points is drawn and selected
                // in the chooser.
                if (DrawGraph(type, cars[i].VehicleID) >= 3) {
                    SetSelectedIndex("GraphCarList", static_cast<int>(i));
                    ShowElement("GraphPrint");
                    return;
                }
            }
        } else if (DrawGraph(type, car) >= 3) {
            ShowElement("GraphPrint");
            return;
        }
    }
    // The sample is a total cost graph: the list names it so.
    SetSelectedIndex("GraphList", kGraphTotalCost - 1);
    m_nGraphType = kGraphTotalCost;
    HideElement("GraphPrint");
    DrawGraph(0, car);
}

void CWS_HomePage::SelectCarGraph() {
    std::string car = GetSelectValue("GraphCarList");
    const std::string type = GetSelectValue("GraphList");
    // Only 1 and 2 are taken from the list; any other value leaves the previous graph type in
    // place.
    if (!type.empty() && type != "0") {
        const auto value = jv::number::ParseInt(type);
        if (value && (*value == kGraphTotalCost || *value == kGraphFuelEconomy))
            m_nGraphType = static_cast<int>(*value);
    }
    CJorvaneView* view = View();
    // With one car selected in the view, that car is drawn whatever the chooser says.
    if (view != nullptr && view->GetSelectedCar() != "%") car = view->GetSelectedCar();
    if (car.empty() || CarWithId(car) == nullptr) return;
    const int points = DrawGraph(m_nGraphType, car);
    // Print is shown only for a real graph with at least three points.
    if (points >= 3 && m_nGraphType != 0) ShowElement("GraphPrint");
}

// Returns the number of points drawn, 10 for the sample, or 0 when the page has no Graph element.
int CWS_HomePage::DrawGraph(int type, const std::string& vehicleId) {
    ElementPtr graphElement;
    if (!GetElementById("Graph", graphElement)) return 0;
    CJorvaneDoc* document = CJorvaneDoc::GetDoc();
    std::vector<JVGraphPoint> series;
    HtmlGraph graph;
    const std::string name = m_cars.getCarName(vehicleId);
    if (type == kGraphTotalCost && document != nullptr) {
        std::vector<CCarCost> costs;
        m_overview.getCostHistory(vehicleId, costs);
        series = CCostGraphSeries::TotalCost(costs);
        graph.title = "Total Cost For " + name;
        graph.yCaption = "Total Cost";
        graph.tooFewMessage =
            "Jorvane needs more data for your car.  Once you've entered more information (at least three entries) in "
            "the Fuel, Service and/or Miscellaneous Expense Registers, we can draw a Total Cost graph for " +
            name + ".";
        graph.average = false;
        // Value labels are turned off when the last point exceeds 1000.
        if (!series.empty() && series.back().Value > 1000.0f) graph.valueLabels = false;
    } else if (type == kGraphFuelEconomy && document != nullptr) {
        std::vector<CFuelPurchase> purchases;
        m_overview.getFuelEconomyHistory(vehicleId, document->GetUserPreferences(), purchases);
        series = CCostGraphSeries::FuelEconomy(purchases);
        const std::string unit = EconomyUnit(document->GetUserPreferences());
        graph.title = unit + " Over Time for " + name;
        graph.yCaption = unit;
        graph.legend = true;
        graph.width = 600;
        graph.valueLabels = false;
        graph.tooFewMessage =
            "Jorvane needs more data for your car.  Once you've entered more information (at least three entries) in "
            "the Fuel Register, we can draw a Fuel Efficiency graph for " +
            name + ".";
    } else {
        graphElement->setInnerHTML(kSampleGraph);
        return 10;
    }
    graph.points = &series;
    graph.Render(graphElement.get());
    return static_cast<int>(series.size());
}
