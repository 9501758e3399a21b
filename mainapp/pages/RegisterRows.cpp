/*
 * Shared markup and form helpers for the register pages. They find the open document and the car
 * chosen in the view, build an entry's cells and fields into table rows, read and set the fields
 * of an entry's two rows, and report a save's outcome through the "SaveResult" span and a message
 * dialog. They also lay out the register's body: Segments splits the entries into built rows and
 * gap runs, Window picks the range to build around what the script shows, and the gap helpers keep
 * each gap row's count and neighbour ids in attributes the script reads. Every helper works
 * through the CJVPage passed in and keeps no state of its own.
 */
#include "mainapp/pages/RegisterRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "mainapp/JorvaneDoc.h"
#include "mainapp/JorvaneView.h"
#include "mainapp/dialogs/GenericDlg.h"
#include "mainapp/pages/RegisterFields.h"
#include "platform/base/Clock.h"
#include "platform/base/NumberFormat.h"
#include "platform/ui/Document.h"
#include "shared/core/ErrorReporting.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"

namespace registerrows {

CJorvaneDoc* Doc() {
    return CJorvaneDoc::GetDoc();
}

// "%" means all cars, and it is used when there is no view; AllCars tests for that same value.
std::string SelectedCar() {
    const CJorvaneView* view = CJorvaneView::GetView();
    return view != nullptr ? view->GetSelectedCar() : std::string("%");
}

bool AllCars() {
    return SelectedCar() == "%";
}

// Fills `cars` with every car ("%") under the user's preferences, and leaves it untouched when
// there is no document.
void LoadAllCars(CCarsDB& cars) {
    if (CJorvaneDoc* doc = Doc()) cars.getCars("%", doc->GetUserPreferences());
}

// The register's date format, month/day/two-digit year, taken from the program's clock rather than
// the machine's, so an installed test clock moves it too.
std::string Today() {
    return jv::CurrentClock().Now().Format("%m/%d/%y");
}

std::string DateText(const jv::DateTime& date) {
    return date.Format("%m/%d/%y");
}

// Does nothing without a document or body; data-today is given in ISO form for the script.
void PublishToday(CJVPage& page) {
    Element* body = page.GetDocument() ? page.GetDocument()->body() : nullptr;
    if (body == nullptr) return;
    // Subtracting two DateTimes gives days, hence the factor 86400: a test clock one hour ahead
    // differs by 1/24 day and is published as 3600.
    const jv::DateTime now = jv::CurrentClock().Now();
    body->setAttribute("data-today", now.Format("%Y-%m-%d"));
    // How far the program's clock is from this machine's, in seconds (0 but where a test installed
    // another): the script adds it to its own clock, so that a page left open past midnight checks
    // dates against the new day, as the program's save does.
    body->setAttribute("data-clock-shift", std::to_string(std::llround((now - jv::SystemClock().Now()) * 86400)));
}

// Checks the typed date against now and the stored date. On success it returns the database text;
// otherwise it shows the refusal (with the typed text escaped) followed by `notSaved` and returns
// nothing, so the caller must stop its save.
std::optional<std::string> EntryDateForDatabase(const std::string& typed, const jv::DateTime* stored,
                                                const std::string& notSaved) {
    const auto date = registerfields::DateForDatabase(typed, jv::CurrentClock().Now(), stored);
    if (date.problem == registerfields::EntryDate::Problem::None) return date.text;
    ShowMessage("The date \"" + EscapeHtmlQuotes(typed) + "\" " + registerfields::DateRefusal(date.problem) + ".<p>" +
                notSaved);
    return std::nullopt;
}

// With emptyWhenZero, the test !(value > 0) gives an empty text for zero, for negatives and also
// for NaN; any other value is formatted in the user's number format with `digits` decimals.
std::string NumberText(double value, int digits, bool emptyWhenZero) {
    if (emptyWhenZero && !(value > 0)) return {};
    return jv::NumberFormat::User().Format(value, digits);
}

// Copies the user's number format onto the "NumberFormat" span so the script parses and shows
// numbers the same way; does nothing when the span is missing.
void PublishNumberFormat(CJVPage& page) {
    ElementPtr span;
    if (!page.GetElementById("NumberFormat", span)) return;
    const jv::NumberFormat& format = jv::NumberFormat::User();
    span->setAttribute("data-decimal", format.decimalSeparator);
    span->setAttribute("data-thousand", format.thousandSeparator);
    span->setAttribute("data-grouping", std::to_string(format.grouping));
    span->setAttribute("data-leading-zero", format.leadingZero ? "1" : "0");
    span->setAttribute("data-negative-order", std::to_string(format.negativeOrder));
}

// Each Append helper returns the new element, or null when the page could not add it; AppendText
// and AppendInput then skip setting the text or value.
Element* Append(CJVPage& page, Node* parent, const std::string& tag) {
    ElementPtr element;
    return page.AppendNewElement(parent, tag, element) ? element.get() : nullptr;
}

Element* AppendHtml(CJVPage& page, Node* parent, const std::string& tag, const std::string& html) {
    ElementPtr element;
    return page.AppendNewElementWithHTML(parent, tag, html, element) ? element.get() : nullptr;
}

Element* AppendText(CJVPage& page, Node* parent, const std::string& tag, const std::string& text) {
    Element* element = Append(page, parent, tag);
    if (element != nullptr) element->setTextContent(text);
    return element;
}

Element* AppendInput(CJVPage& page, Node* parent, const std::string& tag, const std::string& value) {
    Element* element = Append(page, parent, tag);
    if (element != nullptr) element->setAttribute("value", value);
    return element;
}

// Adds one option per car, in the order of cars.m_cars, and marks the car whose VehicleID equals
// selectedId as selected; an option that fails to append is skipped.
void AppendCarOptions(CJVPage& page, Element* select, const CCarsDB& cars, const std::string& selectedId) {
    if (select == nullptr) return;
    for (const CCar& car : cars.m_cars) {
        Element* option = Append(page, select, car.VehicleID == selectedId ? "<option selected>" : "<option>");
        if (option == nullptr) continue;
        option->setAttribute("value", car.VehicleID);
        option->setTextContent(car.Name);
    }
}

// The date input shows the stored date, or today for a new entry. The car cell is added only when
// all cars are shown and is returned so the car field can go into it; otherwise the result is
// null.
Element* AppendDateCells(CJVPage& page, Element* top, const jv::DateTime* stored, bool allCars,
                         const std::string* carName) {
    Element* cell = Append(page, top, "<td id=first>");
    const std::string date = stored != nullptr ? DateText(*stored) : Today();
    Element* input = AppendInput(page, cell, "<input class=registerValueBoxNoBorder name=date>", date);
    // The script reads a two-digit year typed over a stored date as the program does: near its year.
    if (input != nullptr && stored != nullptr && stored->IsValid())
        input->setAttribute("data-year", std::to_string(stored->GetYear()));
    if (!allCars) return nullptr;
    Element* carCell = Append(page, top, "td");
    if (carName != nullptr) AppendText(page, carCell, "span", *carName);
    return carCell;
}

// Without a car list, the car travels as a hidden input holding vehicleId. With a list it becomes
// a select, hidden when there is no car cell, so the form always carries the car but only the
// all-cars view shows it.
void AppendCarField(CJVPage& page, Element* carCell, Element* cell, const std::string& vehicleId, const CCarsDB* cars) {
    Element* parent = carCell != nullptr ? carCell : cell;
    if (cars == nullptr) {
        AppendInput(page, parent, "<input type=hidden name=carname_select>", vehicleId);
        return;
    }
    Element* select = Append(page, parent,
                             std::string("<select class=registerValueBoxNoBorder style=\"") +
                                 (carCell != nullptr ? "" : "display: none;") + "\" name=carname_select>");
    AppendCarOptions(page, select, *cars, vehicleId);
}

// The two hidden spans, named after rowId, are where GetVendor puts the completion. A new entry's
// input shows the tip "Vendor" in the tip class, which SetField swaps once a value is set.
void AppendVendorField(CJVPage& page, Element* cell, const std::string& rowId, const std::string& vendor) {
    const bool newEntry = rowId == "new";
    Append(page, cell, "<span id=vendorEnd_" + rowId + " style=\"display:none\">");
    AppendText(page, cell, "<span id=vendorWhole_" + rowId + " style=\"display:none\">", newEntry ? "" : vendor);
    if (newEntry) {
        Append(page, cell, "<input class=registerValueBoxTip name=Vendor value=Vendor autocomplete=off>");
    } else {
        AppendInput(page, cell, "<input class=registerValueBoxNoBorder name=Vendor autocomplete=off>", vendor);
    }
}

// Only the new entry's Submit button shows; a stored entry's is added hidden.
void AppendSubmitCell(CJVPage& page, Element* row, bool newEntry) {
    Element* cell = AppendHtml(page, row, "<td id=last>", "<img src=250 alt=\"\">");
    if (cell == nullptr) return;
    AppendHtml(page, cell,
               newEntry ? "<button class=registerButton name=Submit>"
                        : "<button class=registerButton name=Submit style=\"display:none;\">",
               "Submit");
}

void AppendFillerCell(CJVPage& page, Element* row, bool first) {
    AppendHtml(page, row, first ? "<td id=first>" : "td", "&nbsp;");
}

namespace {

// The error is always traced, and it is reported only for a nonzero call site, so 0 means log
// only.
void Missing(const std::string& method, const std::string& message, int callSite) {
    TraceLog(method, TRACE_ERROR, message);
    if (callSite != 0) CErrorReporting::Report(method, callSite, message);
}

}  // namespace

// Fails, logging at callSite, when the page has no "RegisterColumns"; otherwise it sets each
// column's markup in order.
bool SetColumns(CJVPage& page, const std::vector<std::string>& columns, const std::string& method,
                const std::string& registerName, int callSite) {
    ElementPtr group;
    if (!page.GetElementById("RegisterColumns", group)) {
        Missing(method, "Couldn't find RegisterColumns in " + registerName + ".", callSite);
        return false;
    }
    // Cleared first, so that filling the page again does not add columns.
    page.RemoveAllChildren(group.get());
    for (const std::string& column : columns) Append(page, group.get(), column);
    return true;
}

// Existing cells are removed first, so a second fill does not double the heading; a cell gets its
// id only when one is given and is right aligned for a number.
bool SetHeading(CJVPage& page, const std::vector<Heading>& headings, const std::string& method,
                const std::string& registerName, int callSite) {
    ElementPtr row;
    if (!page.GetElementById("RegisterHeadingRow", row)) {
        Missing(method, "Couldn't find RegisterHeadingRow in " + registerName + ".", callSite);
        return false;
    }
    page.DeleteRowCells(row.get());
    for (const Heading& heading : headings) {
        std::string tag = "<td";
        if (!heading.id.empty()) tag += " id=" + heading.id;
        if (heading.number) tag += " align=right";
        tag += ">";
        AppendText(page, row.get(), tag, heading.text);
    }
    return true;
}

// A fresh tbody named RegisterTBody that is not yet in the page; null without a document.
ElementPtr NewBody(CJVPage& page) {
    const auto& document = page.GetDocument();
    if (!document) return nullptr;
    ElementPtr body = document->createElement("tbody");
    if (body) body->setId("RegisterTBody");
    return body;
}

// The old RegisterTBody is replaced only when it is a child of this table; otherwise the body is
// appended. A null table or body leaves the page unchanged.
void ReplaceBody(CJVPage& page, Element* table, const ElementPtr& body) {
    if (table == nullptr || !body) return;
    ElementPtr old;
    if (page.GetElementById("RegisterTBody", old) && old->parentNode() == table)
        page.ReplaceChildNode(table, body, old.get());
    else
        page.AppendChildNode(table, body);
}

void FocusNewEntry(CJVPage& page) {
    if (Element* date = Field(FindTopRow(page, "new"), "date")) date->focus();
}

ElementPtr NewRow(CJVPage& page, const std::string& tag) {
    const auto& document = page.GetDocument();
    return document ? document->createElement(tag) : nullptr;
}

Element* FindTopRow(CJVPage& page, const std::string& rowId) {
    ElementPtr row;
    if (!page.GetElementById(rowId, row) || !row->is("tr")) return nullptr;
    return row.get();
}

// Finds the next tr sibling and skips text nodes and other elements; null at the end or without a
// parent. This is how an entry's bottom row is reached from its top row.
Element* NextRow(Element* row) {
    if (row == nullptr || row->parentNode() == nullptr) return nullptr;
    const auto& siblings = row->parentNode()->childNodes();
    for (size_t i = static_cast<size_t>(row->indexInParent()) + 1; i < siblings.size(); ++i) {
        if (Element* element = siblings[i]->asElement(); element != nullptr && element->is("tr")) return element;
    }
    return nullptr;
}

Element* Field(Element* row, const std::string& name) {
    return row != nullptr ? row->item(name) : nullptr;
}

void SetField(Element* row, const std::string& name, const std::string& value) {
    if (Element* field = Field(row, name)) {
        field->setValue(value);
        // A field that showed its tip shows a value now.
        if (field->className() == "registerValueBoxTip") field->setClassName("registerValueBoxNoBorder");
    }
}

void SetChecked(Element* row, const std::string& name, bool checked) {
    if (Element* field = Field(row, name)) field->setChecked(checked);
}

namespace {

// Looks in the top row first, then the next row, so a field is found in either of the entry's two
// rows; if both rows hold the name, the top row's field wins.
Element* EntryField(Element* top, const std::string& name) {
    Element* field = Field(top, name);
    return field != nullptr ? field : Field(NextRow(top), name);
}

}  // namespace

std::string EntryValue(Element* top, const std::string& name) {
    Element* field = EntryField(top, name);
    return field != nullptr ? field->value() : std::string();
}

// A field carrying data-n has its typed text passed through registerfields::NumberAsLeft with that
// many digits and the user's format; a field without it is returned as typed.
std::string EntryValueAsLeft(Element* top, const std::string& name) {
    Element* field = EntryField(top, name);
    if (field == nullptr) return {};
    const auto digits = field->getAttribute("data-n");
    if (!digits) return field->value();
    return registerfields::NumberAsLeft(field->value(), std::atoi(digits->c_str()), jv::NumberFormat::User());
}

// A field counts as changed when its value differs from its value attribute, the text it was built
// with, where an absent attribute counts as empty.
bool EntryFieldChanged(Element* top, const std::string& name) {
    Element* field = EntryField(top, name);
    return field != nullptr && field->value() != field->getAttribute("value").value_or("");
}

// Unlike EntryValue, this looks only in the top row.
bool EntryChecked(Element* top, const std::string& name) {
    Element* field = Field(top, name);
    return field != nullptr && field->checked();
}

std::string PageValue(CJVPage& page, const std::string& id) {
    ElementPtr element;
    return page.GetElementById(id, element) ? element->value() : std::string();
}

// "SaveResult" holds the last save's outcome, "saved" or "refused"; a missing span counts as not
// saved.
bool EntrySaved(CJVPage& page) {
    ElementPtr span;
    return page.GetElementById("SaveResult", span) && span->textContent() == "saved";
}

void SetSaveResult(CJVPage& page, bool saved) {
    ElementPtr span;
    if (page.GetElementById("SaveResult", span)) span->setTextContent(saved ? "saved" : "refused");
}

void ShowMessage(const std::string& message, int width, int height) {
    CGenericDlg dialog;
    dialog.SetMessage(message);
    dialog.SetSize(width, height);
    dialog.DoModal();
}

// Refuses only an empty vehicleId: it marks the save refused and tells the user. A false result
// lets the save go on.
bool RefuseWithoutCar(CJVPage& page, const std::string& vehicleId, const std::string& notSaved) {
    if (!vehicleId.empty()) return false;
    SetSaveResult(page, false);
    ShowMessage("There is no car to record this for. Add a car first.<p>" + notSaved);
    return true;
}

// `built` and `unreadable` must be sorted, since lower_bound searches them. Indices at or past
// total, or below `next` (repeats), are skipped. Example: total 10, built {3,7}, unreadable {5}
// gives gap 0 (3 entries), row 3, gap 4 (2 entries, since 5 is left out), row 7, gap 8 (2
// entries). A run made only of unreadable entries gets no gap.
std::vector<Segment> Segments(size_t total, const std::vector<size_t>& built, const std::vector<size_t>& unreadable) {
    std::vector<Segment> segments;
    // The entries from..to-1 as a gap, less those that cannot be read.
    const auto gap = [&](size_t from, size_t to) {
        const auto first = std::lower_bound(unreadable.begin(), unreadable.end(), from);
        const auto last = std::lower_bound(first, unreadable.end(), to);
        const size_t count = to - from - static_cast<size_t>(std::distance(first, last));
        if (count > 0) segments.push_back({from, count, false});
    };
    size_t next = 0;  // the first entry not yet in a segment
    for (size_t index : built) {
        if (index >= total || index < next) continue;
        if (index > next) gap(next, index);
        segments.push_back({index, 1, true});
        next = index + 1;
    }
    if (next < total) gap(next, total);
    return segments;
}

// Returns the half-open range [from, to) to build, or (0,0) when total or most is 0. A reversed
// first and last are swapped, clamped to the register, widened by margin on each side, then cut to
// `most` around the middle. Example: total 120, first 110, last 119, margin 30, most 20 gives
// 80..120, which is too wide; the middle is 114, so from 104 and to 120, and the last step pulls
// from back to 100 so the window still holds 20.
std::pair<size_t, size_t> Window(long first, long last, size_t margin, size_t most, size_t total) {
    if (total == 0 || most == 0) return {0, 0};
    if (last < first) std::swap(first, last);
    const long end = static_cast<long>(total) - 1;
    first = std::clamp(first, 0L, end);
    last = std::clamp(last, 0L, end);
    size_t from = static_cast<size_t>(first) > margin ? static_cast<size_t>(first) - margin : 0;
    size_t to = std::min(total, static_cast<size_t>(last) + 1 + margin);
    if (to - from > most) {
        // Around the middle of the view.
        const size_t middle = (static_cast<size_t>(first) + static_cast<size_t>(last)) / 2;
        from = middle > most / 2 ? middle - most / 2 : 0;
        to = std::min(total, from + most);
        from = to - std::min(to, most);
    }
    return {from, to};
}

// A single cell spans every column (at least one), so the gap fills the table's width.
ElementPtr NewGap(CJVPage& page, size_t columns, size_t count) {
    ElementPtr gap = NewRow(page, "<tr class=registergap>");
    if (!gap) return nullptr;
    Append(page, gap.get(), "<td colspan=" + std::to_string(std::max<size_t>(columns, 1)) + ">");
    SetGapCount(gap.get(), count);
    return gap;
}

// Writes nothing when data-count already holds the count, so an unchanged gap is not touched in
// the page; setting style replaces any other inline style of the row.
void SetGapCount(Element* gap, size_t count) {
    const std::string text = std::to_string(count);
    if (gap == nullptr || gap->getAttribute("data-count") == text) return;
    gap->setAttribute("data-count", text);
    // As high as that many entries (the style sheet's entry height).
    gap->setAttribute("style", "--entries: " + text);
}

// An id of 0 or less names no neighbour and removes its attribute; each attribute is written only
// when its text changes.
void SetGapBeside(Element* gap, int after, int before) {
    if (gap == nullptr) return;
    for (const auto& [name, id] : {std::pair{"data-after", after}, std::pair{"data-before", before}}) {
        const std::string text = id > 0 ? std::to_string(id) : std::string();
        if (gap->getAttribute(name).value_or("") == text) continue;
        if (text.empty())
            gap->removeAttribute(name);
        else
            gap->setAttribute(name, text);
    }
}

bool IsGap(const Element& row) {
    return row.is("tr") && row.className() == "registergap";
}

}  // namespace registerrows
