/*
 * Builds the car list table from the cars in the document's database and keeps the view's selected
 * car and the window caption in step with the highlighted row. ProcessDocument rebuilds the rows
 * and picks the row for the car stored in the profile. ShowCarsAsStored calls it only when the
 * file's content version changed since LoadCars last read. Every highlight goes through SelectCar,
 * which decides from the loaded cars in m_cars which rows may be selected, so the cars must be
 * loaded before a row is selected.
 */
#include "mainapp/Main_NavCarListPage.h"

#include "mainapp/JorvaneDoc.h"
#include "mainapp/JorvaneView.h"
#include "platform/base/Profile.h"
#include "platform/ui/Document.h"

namespace {

// With no document open, the default Connection is returned; ContentVersionNow treats a connection
// that is not open as an unknown version.
jv::db::Connection DocumentConnection() {
    CJorvaneDoc* document = CJorvaneDoc::GetDoc();
    return document != nullptr ? document->GetDatabaseConnection() : jv::db::Connection();
}

// The profile is read on every call, so a selection saved in the meantime is seen by the next
// rebuild.
std::string SelectedCarInProfile() {
    return jv::Profile("Jorvane").GetProfileString("Settings", "SelectedCar");
}

// The label of a row as the caption shows it: without the no-break space the list puts before it.
std::string Label(std::string text) {
    // Leading no-break spaces and then plain spaces are stripped, so a cell built as "&nbsp;My
    // Car" yields "My Car".
    const std::string noBreakSpace = "\xC2\xA0";
    while (text.rfind(noBreakSpace, 0) == 0) text.erase(0, noBreakSpace.size());
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// The file's content version now; none when unknown.
std::optional<std::uint64_t> ContentVersionNow() {
    jv::db::Connection connection = DocumentConnection();
    if (!connection.IsOpen()) return std::nullopt;
    return connection.ContentVersion();
}

}  // namespace

// The car set is bound to the document's connection as it stands when the page is made, or to the
// default connection when there is no document.
CMain_NavCarListPage::CMain_NavCarListPage(int resourceId, std::shared_ptr<jv::ui::Document> document)
    : CJVPage(resourceId, std::move(document)), m_cars(DocumentConnection()) {}

CJorvaneView* CMain_NavCarListPage::View() const {
    return CJorvaneView::GetView();
}

void CMain_NavCarListPage::LoadCars() {
    CJorvaneDoc* document = CJorvaneDoc::GetDoc();
    if (document == nullptr) return;
    // The version is taken before the cars are read, so a change made during the read shows as a
    // newer version and makes the next ShowCarsAsStored rebuild.
    m_readVersion = ContentVersionNow();
    m_cars.getCars("%", document->GetUserPreferences());
}

void CMain_NavCarListPage::ShowCarsAsStored() {
    const auto version = ContentVersionNow();
    // The rebuild is skipped only when both versions are known and equal; an unknown version on
    // either side always rebuilds.
    if (version && m_readVersion && *version == *m_readVersion) return;
    ProcessDocument();
}

void CMain_NavCarListPage::ProcessDocument() {
    ElementPtr table;
    if (!GetTableById("carlist", table)) return;
    // Keep the top spacer and the page's last two rows; everything between is ours.
    int rows = static_cast<int>(table->rows().size());
    // Deleting from the highest index down keeps the lower indices valid. With the spacer, three
    // cars, All Cars, "lastrow" and "Add A Car" (7 rows) it removes rows 4 down to 1, while a
    // fresh 3-row table loses nothing; a "New Car" row between them goes too.
    for (int i = rows - 3; i >= 1; --i) table->deleteRow(i);

    LoadCars();
    const int count = GetCarCount();
    const std::string selected = SelectedCarInProfile();
    for (int i = 0; i < count; ++i) {
        const CCar& car = m_cars.m_cars[static_cast<size_t>(i)];
        ElementPtr row;
        if (InsertTableRow(table.get(), row, i + 1)) {
            row->setId(car.VehicleID);
            const std::string name = EscapeHtmlQuotes(car.Name);
            ElementPtr cell;
            AppendNewElementWithHTML(row.get(), "<td >",
                                     "<DIV onmouseup=\"DoMouseUp(event);\" onmouseover=\"DoMouseOver(event);\" "
                                     "onmouseout=\"DoMouseOut(event);\" class=\"CarNavListDiv\" "
                                     "STYLE=\"cursor: pointer\" title=\"" +
                                         name + "\">&nbsp;" + name + "</div>",
                                     cell);
            AppendNewElement(row.get(), "<td align=right>", cell);
        }
        // The caption follows the car stored in the profile; SelectCar below sets it again from
        // the row it highlights.
        if (car.VehicleID == selected && View() != nullptr) View()->SetDocumentTitle(car.Name);
    }
    // All Cars sits right after the last car, at count + 1, with the id "%" by which SelectCar and
    // LastSelectableRow find it.
    if (count > 1) {
        ElementPtr row;
        if (InsertTableRow(table.get(), row, count + 1)) {
            row->setId("%");
            ElementPtr cell;
            AppendNewElementWithHTML(row.get(), "<td>",
                                     "<DIV onmouseup=\"DoMouseUp(event);\" onmouseover=\"DoMouseOver(event);\" "
                                     "onmouseout=\"DoMouseOut(event);\" style=\"cursor: pointer\" "
                                     "class=\"CarNavListDiv\" title=\"All Cars\">&nbsp;All Cars</div>",
                                     cell);
            AppendNewElement(row.get(), "<td align=right>", cell);
        }
    }

    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (m_cars.m_cars[static_cast<size_t>(i)].VehicleID == SelectedCarInProfile()) {
            SelectCar(i + 1);
            found = true;
        }
    }
    // When the profile's car is not listed, or is "%", several cars select All Cars at count + 1,
    // a single car selects row 1 and no car selects nothing.
    if (!found) {
        if (count > 1)
            SelectCar(count + 1);
        else if (count == 1)
            SelectCar(1);
    }
    // No car shown (the only car sold and sold cars hidden, or the last one deleted): the pages
    // must not go on showing a car the list no longer holds, so nothing is selected, as in a new
    // garage. The new car being typed in ("0") stays selected.
    if (count == 0 && View() != nullptr) {
        const std::string shown = View()->GetSelectedCar();
        if (!shown.empty() && shown != "%" && shown != "0") {
            View()->SetSelectedCar("");
            View()->SetDocumentTitle("");
        }
    }
}

bool CMain_NavCarListPage::IsSelectableRow(int row) const {
    ElementPtr table;
    ElementPtr tableRow;
    // Row 0 is the top spacer; a row is selectable only with the id "%", "0" or the id of a loaded
    // car, which rules out the bottom spacer and "Add A Car".
    if (row < 1 || !GetTableById("carlist", table) || !GetTableRow(table.get(), row, tableRow)) return false;
    const std::string id = tableRow->id();
    if (id == "%" || id == "0") return true;
    for (const CCar& car : m_cars.m_cars)
        if (car.VehicleID == id) return true;
    return false;
}

int CMain_NavCarListPage::LastSelectableRow() const {
    const int count = GetCarCount();
    // Returning -1 with no cars makes SelectCar return without touching the rows.
    if (count == 0) return -1;
    if (count == 1) return 1;
    // The All Cars row: right after the cars, or after the "New Car" row when there is one.
    ElementPtr table;
    if (GetTableById("carlist", table)) {
        const auto& rows = table->rows();
        // Searching by id from the bottom finds All Cars even when a "New Car" row pushed it down;
        // without a "%" row the last car is used.
        for (int i = static_cast<int>(rows.size()) - 1; i >= 1; --i)
            if (rows[static_cast<size_t>(i)]->id() == "%") return i;
    }
    return count;
}

void CMain_NavCarListPage::SelectCar(int row) {
    CJorvaneView* view = View();
    const int count = GetCarCount();
    // An index that is out of range or lands on a spacer falls back; with 3 cars, row 9 becomes
    // the All Cars row 4.
    if (row < 1 || row > count + 1 || !IsSelectableRow(row)) row = LastSelectableRow();
    if (row < 1) return;
    // While a new car (id "0") is being entered on the car entry page, the highlight stays on it.
    if (view != nullptr && view->GetSelectedCar() == "0" && view->IsCurrentPage(CJorvaneView::kEnterCarPage)) return;

    ElementPtr table;
    if (!GetTableById("carlist", table)) return;
    const auto rows = table->rows();
    const int n = static_cast<int>(rows.size());
    // Every row is reset first, with its second cell emptied of any corner image and given the id
    // "secondcell", so only one row ends up highlighted.
    for (int i = 0; i < n; ++i) {
        Element* tableRow = rows[static_cast<size_t>(i)];
        ElementPtr cell;
        if (GetRowCell(tableRow, 0, cell)) cell->setClassName("mouseout");
        if (GetRowCell(tableRow, 1, cell)) {
            cell->setInnerHTML("");
            cell->setClassName("mouseout");
            cell->setId("secondcell");
        }
    }
    // An index past the table leaves every row reset and the view's selection unchanged.
    if (row >= n) return;
    Element* selectedRow = rows[static_cast<size_t>(row)];
    if (view != nullptr) view->SetSelectedCar(selectedRow->id());
    ElementPtr cell;
    if (GetRowCell(selectedRow, 0, cell)) {
        // The caption is the row's visible text passed through Label, which also suits "All Cars"
        // and "New Car".
        if (view != nullptr) view->SetDocumentTitle(Label(cell->innerText()));
        cell->setClassName("selected");
    }
    if (GetRowCell(selectedRow, 1, cell)) cell->setClassName("selected");
    // The corner images go into the second cells of the rows above and below; since row is at
    // least 1, the row above is at least the top spacer.
    if (GetRowCell(rows[static_cast<size_t>(row - 1)], 1, cell)) cell->setInnerHTML("<IMG src=211>");
    if (row + 1 < n && GetRowCell(rows[static_cast<size_t>(row + 1)], 1, cell)) cell->setInnerHTML("<IMG src=212>");
    if (view != nullptr && view->IsCurrentPage(CJorvaneView::kOdometerRegisterPage)) view->SetCurrentCar("");
}

void CMain_NavCarListPage::SelectCarByID(const std::string& vehicleId) {
    const int count = GetCarCount();
    // "%" picks All Cars when there are several cars and the only car otherwise; an id that
    // matches no loaded car leaves the selection as it is.
    if (vehicleId == "%") {
        if (count > 1)
            SelectCar(LastSelectableRow());
        else if (count == 1)
            SelectCar(1);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (m_cars.m_cars[static_cast<size_t>(i)].VehicleID == vehicleId) {
            SelectCar(i + 1);
            return;
        }
    }
}

void CMain_NavCarListPage::AddNewCarRow() {
    ElementPtr existing;
    // At most one "New Car" row exists, so a second call changes nothing.
    if (GetElementById("0", existing)) return;
    // Reloading makes count match the file, so the new row lands right after the last car and
    // ahead of All Cars, which moves down one and is still found by its id.
    LoadCars();
    ElementPtr table;
    if (!GetTableById("carlist", table)) return;
    const int count = GetCarCount();
    ElementPtr row;
    if (!InsertTableRow(table.get(), row, count + 1)) return;
    row->setId("0");
    ElementPtr cell;
    AppendNewElementWithHTML(row.get(), "td", "&nbsp;New Car", cell);
    AppendNewElement(row.get(), "<td align=right>", cell);
    SelectCar(count + 1);
}

void CMain_NavCarListPage::UpdateNewCarInNavList(const std::string& name) {
    ElementPtr row;
    if (!GetElementById("0", row)) return;
    ElementPtr cell;
    // The name is escaped and given the same leading no-break space as the car rows, which Label
    // strips when the caption is taken from it.
    if (GetRowCell(row.get(), 0, cell)) cell->setInnerHTML("&nbsp;" + EscapeHtmlQuotes(name));
}
