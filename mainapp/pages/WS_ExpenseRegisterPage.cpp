/*
 * The miscellaneous expense register page: each stored expense is shown as a pair of rows, with
 * date, odometer, vendor, category and cost in the top row and the memo in the row below. The page
 * also builds the blank "new" entry, fills it from a vendor's last expense, saves typed entries
 * and prints the register. The categories are read once, when the page is built, into
 * m_categories, and every category list, category span and printed category name is taken from
 * them. SaveEntry collects a row's values and the names of the fields the user changed, then hands
 * them to SaveExpense. SaveExpense checks the numbers, the date and the category, then adds or
 * updates the entry in one step.
 */
#include "mainapp/pages/WS_ExpenseRegisterPage.h"

#include <cstdlib>
#include <utility>

#include "mainapp/JorvaneDoc.h"
#include "mainapp/pages/RegisterFields.h"
#include "mainapp/pages/RegisterPrintout.h"
#include "mainapp/pages/RegisterRows.h"
#include "platform/ui/Document.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"
#include "shared/registers/ExpenseRegisterDatabaseObject.h"

using namespace registerrows;

namespace {

constexpr const char* kRegisterName = "Miscellaneous Expense Register";

}  // namespace

CWS_ExpenseRegisterPage::CWS_ExpenseRegisterPage(int resourceId, std::shared_ptr<jv::ui::Document> document)
    : CJVRegisterPageOf(resourceId, std::move(document), CExpenseRegisterDatabaseObject::Listing()) {
    // Without a document the category list stays empty: the lists offer no categories and
    // CategoryName gives an empty name.
    if (CJorvaneDoc* doc = Doc())
        CExpenseRegisterDatabaseObject(doc->GetDatabaseConnection()).GetCategories(m_categories);
}

// A linear search of the categories read at construction; an id not among them, such as -1 for "no
// category chosen", gives an empty string.
std::string CWS_ExpenseRegisterPage::CategoryName(int categoryId) const {
    for (const CExpenseCategory& category : m_categories)
        if (category.CategoryID == categoryId) return category.Name;
    return {};
}

void CWS_ExpenseRegisterPage::ProcessDocument() {
    // Besides the first column, four column specs and four header cells, in the same order:
    // right-aligned Odometer, Vendor / Memo, Category, and Cost, whose header cell gets the id
    // "last".
    ShowRegister("CWS_ExpenseRegisterPage::ProcessDocument", kRegisterName, "<col width=\"150px\">",
                 {"<col width=\"90px\" align=\"right\">", "<col>", "<col width=\"170px\">",
                  "<col width=\"120px\" align=\"right\">"},
                 {{"Odometer", "", true}, {"Vendor / Memo"}, {"Category"}, {"Cost", "last", true}}, 49, 79);
}

void CWS_ExpenseRegisterPage::FillEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, size_t index,
                                            const CCarsDB& cars, bool allCars) {
    // The shared odometer and vendor cells and the memo row take the entry's id, date, odometer,
    // vendor and memo in this form.
    const CExpense& expense = At(index);
    const OdometerEntry entry{expense.ExpenseID, expense.ExpenseDate, expense.Odometer, expense.Vendor,
                              expense.ExpenseMemo};
    AppendOdometerAndVendor(top, &entry, expense.VehicleID, cars, allCars);
    // A stored entry shows its category's name in a span, with a hidden select beside it; the
    // entry's own category is the option marked selected.
    Element* cell = Append(*this, top, "td");
    AppendText(*this, cell, "<span class=registerValueBoxNoBorder id=category_span>", CategoryName(expense.CategoryID));
    Element* select =
        Append(*this, cell, "<select class=registerValueBoxNoBorder name=category style=\"display:none\">");
    for (const CExpenseCategory& category : m_categories) {
        Element* option =
            Append(*this, select, category.CategoryID == expense.CategoryID ? "<option selected>" : "<option>");
        // An option that could not be appended is skipped, and the rest of the list is still
        // built.
        if (option == nullptr) continue;
        option->setAttribute("value", std::to_string(category.CategoryID));
        option->setTextContent(category.Name);
    }
    // The Cost cell also holds the notes, in a hidden textarea, so the row carries every field
    // SaveEntry reads back.
    cell = Append(*this, top, "<td id=last>");
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=Cost data-n=2 data-num>",
                NumberText(expense.Cost, 2));
    AppendText(*this, cell, "<textarea style=\"display:none;\" name=notes>", expense.Notes);
    AppendMemoRow(bottom, &entry, allCars, 1);
}

void CWS_ExpenseRegisterPage::FillNewEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, const CCarsDB& cars,
                                               bool allCars) {
    // A null entry gives blank odometer and vendor fields, and the new row starts with the car
    // selected on the page.
    AppendOdometerAndVendor(top, nullptr, SelectedCar(), cars, allCars);
    Element* cell = Append(*this, top, "td");
    // In the new row the span is hidden and the select is shown. Its first option, value -1, is
    // refused by SaveExpense as "no category".
    Append(*this, cell, "<span id=category_span class=registerValueBoxNoBorder style=\"display:none;\">");
    Element* select = Append(*this, cell, "<select class=registerValueBoxNoBorder name=category>");
    if (Element* option = AppendText(*this, select, "<option value=-1 selected>", "Select Category")) (void)option;
    for (const CExpenseCategory& category : m_categories) {
        Element* option = AppendText(*this, select, "option", category.Name);
        if (option != nullptr) option->setAttribute("value", std::to_string(category.CategoryID));
    }
    cell = Append(*this, top, "<td id=last>");
    // The cost input starts with the text "Cost" as its value and uses the tip style class.
    Append(*this, cell, "<input class=registerValueBoxTip name=Cost value=Cost data-n=2 data-num>");
    Append(*this, cell, "<textarea style=\"display:none;\" name=notes>");
    AppendMemoRow(bottom, nullptr, allCars, 1);
}

// Selects the option whose value equals the id's decimal text; when none matches, the selection is
// left as it was. The span's text is set in either case, to an empty name for an unknown id.
void CWS_ExpenseRegisterPage::ShowCategory(jv::ui::Element* top, int categoryId) {
    Element* select = Field(top, "category");
    if (select == nullptr) return;
    // Chosen by the category's id: the new entry's list starts with "Select Category".
    for (Element* option : select->options()) {
        if (option->getAttribute("value").value_or("") == std::to_string(categoryId)) {
            option->setSelected(true);
            break;
        }
    }
    if (Element* span = top->item("category_span")) span->setTextContent(CategoryName(categoryId));
}

void CWS_ExpenseRegisterPage::GetLastValuesForVendor(const std::string& rowId, const std::string& vehicleId,
                                                     const std::string& vendor) {
    const char* method = "CWS_ExpenseRegisterPage::GetLastValuesForVendor";
    CJorvaneDoc* doc = Doc();
    // Only the new row is filled. Nothing changes when GetExpense finds no earlier expense for
    // this vendor and car.
    if (rowId != "new" || doc == nullptr) return;
    CExpense expense;
    expense.Vendor = vendor;
    expense.VehicleID = vehicleId;
    if (!CExpenseRegisterDatabaseObject(doc->GetDatabaseConnection()).GetExpense(expense)) return;
    Element* top = FindTopRow(*this, "new");
    if (top == nullptr) {
        TraceLog(method, TRACE_ERROR, "Couldn't find \"new\" row in Miscellaneous Expense Register.");
        return;
    }
    if (Field(top, "category") == nullptr) {
        TraceLog(method, TRACE_ERROR, "Couldn't find category element in Miscellaneous Expense Register.");
        return;
    }
    ShowCategory(top, expense.CategoryID);
    SetField(top, "Cost", NumberText(expense.Cost, 2));
    ElementPtr notes;
    // The notes go both into the page's "details_notes" element, when it exists, and into the
    // row's hidden notes field, so the two agree and SaveEntry does not count the notes as
    // changed.
    if (GetElementById("details_notes", notes)) notes->setValue(expense.Notes);
    SetField(top, "notes", expense.Notes);
    Element* bottom = NextRow(top);
    if (bottom == nullptr) {
        TraceLog(method, TRACE_ERROR, "Couldn't find next row in Miscellaneous Expense Register.");
        return;
    }
    // The memo is written only when it is not empty, so an empty stored memo leaves the field as
    // it is.
    if (!expense.ExpenseMemo.empty()) SetField(bottom, "Memo", expense.ExpenseMemo);
}

void CWS_ExpenseRegisterPage::SaveExpense(const std::string& key, const std::string& date, const std::string& vehicleId,
                                          const std::string& odometer, const std::string& vendor,
                                          const std::string& memo, const std::string& categoryId,
                                          const std::string& cost, const std::string& notes, const std::string& typed) {
    // The result is marked failed first, so every early return below reports a failed save to
    // EntrySaved.
    SetSaveResult(*this, false);
    if (Doc() == nullptr) return;
    if (RefuseWithoutCar(*this, vehicleId)) return;
    const SaveTarget target = TargetOf(key);
    const std::string& rowId = target.rowId;
    // No value means a number was refused, and nothing is saved; otherwise the two texts come back
    // in the order asked for, odometer first, then cost.
    const auto numbers = NumbersForDatabase(rowId, {{"Odometer", odometer, "Odometer"}, {"Cost", cost, "Cost"}});
    if (!numbers) return;
    const std::string& odometerText = (*numbers)[0];
    const std::string& costText = (*numbers)[1];
    const CExpense* stored = StoredEntry(rowId);
    // A stored entry passes its stored date along with the typed one; a new entry passes none.
    const auto dateText = EntryDateForDatabase(date, stored != nullptr ? &stored->ExpenseDate : nullptr);
    if (!dateText) return;
    // An empty value or "-1", the "Select Category" option, means no category was chosen.
    if (categoryId.empty() || categoryId == "-1") {
        ShowMessage("Please select an Expense Category.");
        return;
    }
    const std::string vendorText = registerfields::WithoutTip(vendor, "Vendor");
    const std::string memoText = registerfields::WithoutTip(memo, "Memo");
    // A stored entry writes only what the user changed.
    const std::optional<CRowColumns::Names> changed = ChangedColumns(target, TypedFields(typed),
                                                                     {{"date", {"ExpenseDate"}},
                                                                      {"carname_select", {"VehicleID"}},
                                                                      {"Odometer", {"Odometer"}},
                                                                      {"Vendor", {"Vendor"}},
                                                                      {"Memo", {"ExpenseMemo"}},
                                                                      {"category", {"CategoryID"}},
                                                                      {"Cost", {"Cost"}},
                                                                      {"notes", {"Notes"}}});
    // The function name passed here is the add or the update, to match the call the lambda makes.
    const bool saved = SaveInOneStep(
        target, vehicleId, "The entry was not saved.",
        target.IsNew() ? "CExpenseRegisterDatabaseObject::AddExpense" : "CExpenseRegisterDatabaseObject::UpdateExpense",
        [&](const jv::db::Connection& connection) {
            CExpenseRegisterDatabaseObject expenses(connection);
            // The entry's fields show all of it: what the user emptied is stored empty.
            expenses.SetEmptyFields(EmptyFields::Clear);
            expenses.SetChangedColumns(changed);
            if (target.IsNew()) {
                return expenses.AddExpense(vehicleId, *dateText, odometerText, vendorText, memoText, categoryId,
                                           costText, notes);
            }
            return expenses.UpdateExpense(rowId, *dateText, vehicleId, odometerText, vendorText, memoText, categoryId,
                                          costText, notes);
        });
    if (!saved) {
        // When the update of a stored entry fails and the car is still there, the entry is handled
        // by RefuseGoneEntry.
        if (!target.IsNew() && !CarGone()) RefuseGoneEntry(rowId);
        return;
    }
    ShowSavedWithVendor(target.Rows(), vendorText);
}

bool CWS_ExpenseRegisterPage::SaveEntry(const std::string& key) {
    Element* top = FindTopRow(*this, RowOfKey(key));
    if (top == nullptr) return false;
    // The notes are read from the page's "details_notes" element, not from the row, and they count
    // as changed when they differ from the row's hidden notes.
    const std::string notes = PageValue(*this, "details_notes");
    // What the user changed in the entry, as the page holds it.
    std::string typed = notes != EntryValue(top, "notes") ? "notes," : "";
    for (const char* name : {"date", "carname_select", "Odometer", "Vendor", "Memo", "category", "Cost"}) {
        if (EntryFieldChanged(top, name)) typed += std::string(name) + ",";
    }
    // The field the cursor is in may not have been left: its number as the page shows it once left.
    SaveExpense(key, EntryValue(top, "date"), EntryValue(top, "carname_select"), EntryValueAsLeft(top, "Odometer"),
                EntryValue(top, "Vendor"), EntryValue(top, "Memo"), EntryValue(top, "category"),
                EntryValueAsLeft(top, "Cost"), notes, typed);
    // SaveExpense returns nothing, so the outcome is read back from the result it set on the page.
    return EntrySaved(*this);
}

void CWS_ExpenseRegisterPage::PrintPage() {
    // The car-name column is printed only for the all-cars listing. The memo cell holds the memo,
    // then the notes as a second line when there are any.
    PrintRegister("Miscellaneous Expense", {"Odometer", "Vendor", "Memo", "Category", "Cost"},
                  [this](Printout& printout, const CCarsDB& cars, bool allCars) {
                      for (const CExpense& expense : AllEntries()) {
                          printout.Row();
                          printout.Cell(DateText(expense.ExpenseDate));
                          if (allCars) printout.Cell(cars.getCarName(expense.VehicleID));
                          printout.Cell(NumberText(expense.Odometer, 1, true), "<td align=right>");
                          printout.Cell(expense.Vendor);
                          std::vector<std::string> memo = {expense.ExpenseMemo};
                          if (!expense.Notes.empty()) memo.push_back(expense.Notes);
                          printout.Lines(memo);
                          printout.Cell(CategoryName(expense.CategoryID));
                          printout.Cell(NumberText(expense.Cost, 2), "<td align=right>");
                      }
                  });
}
