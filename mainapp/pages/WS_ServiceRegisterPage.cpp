/*
 * Builds the service register page: the service entries with their odometer, vendor, memo and
 * cost, plus a checklist of maintenance plan items. m_checklist holds the checklist shown for one
 * entry, and m_checklistServiceId names that entry ("new" or a row id).
 * DisplayServiceMaintenanceItems fills the checklist and draws it, AddServiceMaintenanceItem and
 * CheckMaintenanceItem change it as the user works, and SaveService uses it only when it was drawn
 * for the row being saved. SaveEntry reads the row and the detail fields, settles the cost against
 * its details, asks the user when the cost doesn't match them, then calls SaveService.
 * SettleServiceAmounts and CheckServiceCost answer the page's script in JSON.
 */
#include "mainapp/pages/WS_ServiceRegisterPage.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <tuple>

#include "mainapp/JorvaneDoc.h"
#include "mainapp/JorvaneView.h"
#include "mainapp/dialogs/GenericDlg.h"
#include "mainapp/pages/RegisterFields.h"
#include "mainapp/pages/RegisterPrintout.h"
#include "mainapp/pages/RegisterRows.h"
#include "mainapp/pages/SaveChecks.h"
#include "platform/base/NumberText.h"
#include "platform/ui/Document.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"
#include "shared/data/OdometerValue.h"
#include "shared/data/SqlValue.h"
#include "shared/registers/ServiceRegisterDatabaseObject.h"

using namespace registerrows;

namespace {

constexpr const char* kRegisterName = "Service Register";

}  // namespace

CWS_ServiceRegisterPage::CWS_ServiceRegisterPage(int resourceId, std::shared_ptr<jv::ui::Document> document)
    : CJVRegisterPageOf(resourceId, std::move(document), CServiceRegisterDatabaseObject::Listing()) {}

void CWS_ServiceRegisterPage::ProcessDocument() {
    // When ShowRegister fails, the page stops here, before looking for the new entry's row. Three
    // columns follow the date: a right-aligned Odometer, Vendor / Memo, and a right-aligned Cost
    // with the id "last".
    if (!ShowRegister("CWS_ServiceRegisterPage::ProcessDocument", kRegisterName, "<col width=\"150px\">",
                      {"<col width=\"90px\" align=\"right\">", "<col>", "<col width=\"120px\" align=\"right\">"},
                      {{"Odometer", "", true}, {"Vendor / Memo"}, {"Cost", "last", true}}, 0, 0))
        return;
    // The plan items due for the new entry's car.
    if (Element* select = Field(FindTopRow(*this, "new"), "carname_select"))
        DisplayServiceMaintenanceItems("new", select->value());
}

void CWS_ServiceRegisterPage::FillEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, size_t index,
                                            const CCarsDB& cars, bool allCars) {
    const CService& service = At(index);
    // Only the shared fields go into an OdometerEntry for the odometer, vendor and memo helpers;
    // cost and its details are added separately below.
    const OdometerEntry entry{service.ServiceID, service.ServiceDate, service.Odometer, service.Vendor,
                              service.ServiceMemo};
    AppendOdometerAndVendor(top, &entry, service.VehicleID, cars, allCars);
    Element* cell = Append(*this, top, "<td id=last>");
    AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=Cost data-n=2 data-num>",
                NumberText(service.Cost, 2));
    // The details and the notes sit in hidden fields of the row. SaveEntry compares the page's
    // details_* and details_notes fields against them to decide what the user changed.
    AppendInput(*this, cell, "<input type=hidden name=parts>", NumberText(service.Parts, 2));
    AppendInput(*this, cell, "<input type=hidden name=labor>", NumberText(service.Labor, 2));
    AppendInput(*this, cell, "<input type=hidden name=other>", NumberText(service.Other, 2));
    AppendInput(*this, cell, "<input type=hidden name=tax>", NumberText(service.Tax, 2));
    AppendText(*this, cell, "<textarea style=\"display:none;\" name=notes>", service.Notes);
    AppendMemoRow(bottom, &entry, allCars, 0);
}

void CWS_ServiceRegisterPage::FillNewEntryRows(jv::ui::Element* top, jv::ui::Element* bottom, const CCarsDB& cars,
                                               bool allCars) {
    // A service completed from the home page comes with its car.
    std::string car = SelectedCar();
    CJorvaneView* view = CJorvaneView::GetView();
    // When a reminder is pending, its car replaces the selection if the selection is "%" or
    // already is that car; any other selected car is left as it is.
    if (view != nullptr && view->HasPendingReminder() && (car == "%" || car == view->GetPendingReminder()->VehicleID))
        car = view->GetPendingReminder()->VehicleID;
    AppendOdometerAndVendor(top, nullptr, car, cars, allCars);
    Element* cell = Append(*this, top, "<td id=last>");
    // The word "Cost" shows as a tip in the cost box of the blank entry.
    Append(*this, cell, "<input class=registerValueBoxTip name=Cost value=Cost data-n=2 data-num>");
    for (const char* hidden : {"<input type=hidden name=parts>", "<input type=hidden name=labor>",
                               "<input type=hidden name=other>", "<input type=hidden name=tax>"})
        Append(*this, cell, hidden);
    Append(*this, cell, "<textarea style=\"display:none;\" name=notes>");
    AppendMemoRow(bottom, nullptr, allCars, 0);
}

void CWS_ServiceRegisterPage::AppendChecklistItem(jv::ui::Element* list, const CMaintenancePlanItem& item) {
    // CheckMaintenanceItem later finds the checkbox by its name, Item_<id>.
    const std::string id = std::to_string(item.MaintenancePlanItemID);
    Element* label = Append(*this, list, "<label class=maintenanceitem>");
    Element* box = Append(
        *this, label, "<input type=checkbox name=Item_" + id + " data-item=" + id + (item.Ticked ? " checked>" : ">"));
    (void)box;
    // Added as a text node, so DisplayText appears as plain text and is not read as markup.
    label->appendChild(GetDocument()->createTextNode(" " + item.DisplayText));
    Append(*this, list, "br");
}

void CWS_ServiceRegisterPage::DisplayServiceMaintenanceItems(const std::string& serviceId,
                                                             const std::string& vehicleId) {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr) return;
    CServiceRegisterDatabaseObject services(doc->GetDatabaseConnection());
    // The checklist is emptied and tagged with its entry before filling. SaveService compares this
    // tag with the row it saves.
    m_checklist.clear();
    m_checklistServiceId = serviceId;
    const bool newEntry = serviceId == "new";
    CJorvaneView* view = CJorvaneView::GetView();
    if (newEntry) {
        services.GetUpcomingServices(vehicleId, m_checklist, doc->GetUserPreferences());
        for (CMaintenancePlanItem& item : m_checklist) item.Ticked = false;
        // The service of a reminder the user completed is listed (and ticked below) whatever the
        // window the upcoming services are taken from.
        if (view != nullptr && view->HasPendingReminder() && view->GetPendingReminder()->VehicleID == vehicleId) {
            const CReminder& pending = *view->GetPendingReminder();
            const bool listed =
                std::any_of(m_checklist.begin(), m_checklist.end(), [&pending](const CMaintenancePlanItem& item) {
                    return item.MaintenancePlanItemID == pending.MaintenancePlanItemID;
                });
            // The reminder's item is added at the front only if it has a positive id and isn't
            // listed yet.
            if (!listed && pending.MaintenancePlanItemID > 0) {
                CMaintenancePlanItem item;
                item.MaintenancePlanItemID = pending.MaintenancePlanItemID;
                item.DisplayText = pending.DisplayText;
                m_checklist.insert(m_checklist.begin(), item);
            }
        }
    } else {
        // A stored service lists the items it already has, all ticked.
        services.GetMaintenanceItems(serviceId, m_checklist);
        for (CMaintenancePlanItem& item : m_checklist) item.Ticked = true;
    }
    // A copy of the items listed before drawing, used to leave them out of the additional-service
    // list.
    const std::vector<CMaintenancePlanItem> listed = m_checklist;
    ElementPtr list;
    // Without a MaintenanceItems element, the checklist is still kept in m_checklist but is not
    // drawn.
    if (GetElementById("MaintenanceItems", list)) {
        list->setInnerHTML(
            "<span style=\"font-weight: bold;font-size: 10px;\">Services Performed</span>&nbsp;&nbsp;<a "
            "class=selectall onclick=\"SelectAll();\">(Select All)</a><br>");
        for (CMaintenancePlanItem& item : m_checklist) {
            // The tick is set on the item in m_checklist itself, so it counts at save even if the
            // user never touches its box.
            if (newEntry && view != nullptr && view->HasPendingReminder() &&
                view->GetPendingReminder()->MaintenancePlanItemID == item.MaintenancePlanItemID)
                item.Ticked = true;
            AppendChecklistItem(list.get(), item);
        }
    }
    ElementPtr additional;
    // Without an AdditionalService select, the method ends here and its options are not rebuilt.
    if (!GetDocumentItem("AdditionalService", additional) || !additional->is("select")) return;
    RemoveAllChildren(additional.get());
    std::vector<CMaintenancePlanItem> all;
    services.GetAllMaintenanceItems(vehicleId, all, true);
    // The first option, with value "-1", is the placeholder and starts selected.
    AddSelectOption(additional.get(), "Select Additional Service Item", "-1", true, false);
    for (const CMaintenancePlanItem& item : all) {
        const bool shown = std::any_of(listed.begin(), listed.end(), [&item](const CMaintenancePlanItem& other) {
            return other.MaintenancePlanItemID == item.MaintenancePlanItemID;
        });
        // For example, when items 4 and 7 are on the checklist, the list offers every item of the
        // car except 4 and 7.
        if (!shown)
            AddSelectOption(additional.get(), item.DisplayText, std::to_string(item.MaintenancePlanItemID), false,
                            false);
    }
    additional->setSelectedIndex(0);
}

void CWS_ServiceRegisterPage::AddServiceMaintenanceItem(const std::string& itemId, const std::string& itemName) {
    // atoi gives 0 for text that is not a number, so that and the placeholder's "-1" are both
    // ignored.
    const int id = std::atoi(itemId.c_str());
    if (id <= 0) return;
    CMaintenancePlanItem item;
    item.MaintenancePlanItemID = id;
    item.DisplayText = itemName;
    item.Ticked = true;
    // The added item goes to the end of the checklist, already ticked.
    m_checklist.push_back(item);
    ElementPtr list;
    if (GetElementById("MaintenanceItems", list)) AppendChecklistItem(list.get(), item);
    ElementPtr additional;
    if (GetDocumentItem("AdditionalService", additional) && additional->is("select")) {
        // The chosen option is taken out of the list so it isn't offered again; the list starts
        // over the next time DisplayServiceMaintenanceItems runs.
        for (Element* option : additional->options()) {
            if (option->getAttribute("value").value_or("") == itemId) {
                additional->remove(option->index());
                break;
            }
        }
        additional->setSelectedIndex(0);
    }
}

void CWS_ServiceRegisterPage::CheckMaintenanceItem(int itemId) {
    ElementPtr box;
    // When the box is missing, the item keeps its current tick.
    if (!GetDocumentItem("Item_" + std::to_string(itemId), box)) return;
    for (CMaintenancePlanItem& item : m_checklist) {
        if (item.MaintenancePlanItemID == itemId) {
            // Only the first item with this id takes the box's state.
            item.Ticked = box->checked();
            break;
        }
    }
}

void CWS_ServiceRegisterPage::RemoveUncheckedItems() {
    // Each item first takes its box's state, then the unticked ones are dropped, leaving only what
    // the user kept ticked.
    for (CMaintenancePlanItem& item : m_checklist) CheckMaintenanceItem(item.MaintenancePlanItemID);
    m_checklist.erase(std::remove_if(m_checklist.begin(), m_checklist.end(),
                                     [](const CMaintenancePlanItem& item) { return !item.Ticked; }),
                      m_checklist.end());
}

std::optional<CWS_ServiceRegisterPage::Estimate> CWS_ServiceRegisterPage::EstimateOdometer(
    const jv::db::Connection& connection, const std::string& vehicleId, const std::string& dateText) const {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr) return std::nullopt;
    CCarsDB cars(connection);
    COdometerValue value;
    // -1 marks "no reading". If getOdometerAtDate leaves it negative, there is no estimate.
    value.OdometerValue = -1.0f;
    value.OdometerDate.ParseDateTime(dateText);
    // No car or nothing to estimate from: a made-up odometer would spoil the reminders.
    if (!cars.getCars(vehicleId, doc->GetUserPreferences()) || cars.m_cars.empty() ||
        !cars.getOdometerAtDate(cars.m_cars.front(), value, doc->GetUserPreferences()) || value.OdometerValue < 0)
        return std::nullopt;
    // The stored figure is parsed back from the one-decimal text, so it matches the shown one. For
    // example, if NumberText gives 12345.7, the stored text is 12345.700000.
    const std::string shown = NumberText(value.OdometerValue, 1);
    return Estimate{shown, jv::number::FormatFixed(jv::NumberFormat::User().Parse(shown), 6)};
}

void CWS_ServiceRegisterPage::SaveService(const std::string& key, const std::string& date, const std::string& vehicleId,
                                          const std::string& odometer, const std::string& vendor,
                                          const std::string& memo, const std::string& cost, const std::string& parts,
                                          const std::string& labor, const std::string& other, const std::string& tax,
                                          const std::string& notes, const std::string& typed) {
    const char* method = "CWS_ServiceRegisterPage::SaveService";
    // Starts out failed; nothing below sets it to true, so the result reported afterwards is false
    // unless SaveInOneStep or the Show calls record a success.
    SetSaveResult(*this, false);
    if (Doc() == nullptr) return;
    if (RefuseWithoutCar(*this, vehicleId)) return;
    const SaveTarget target = TargetOf(key);
    const std::string& rowId = target.rowId;
    // The results come back in this order: 0 odometer, 1 cost, 2 parts, 3 labor, 4 other and 5
    // tax. A nullopt result means a value was refused, and the save stops.
    auto numbers = NumbersForDatabase(rowId, {{"Odometer", odometer, "Odometer"},
                                              {"Cost", cost, "Cost"},
                                              {"Parts", parts, ""},
                                              {"Labor", labor, ""},
                                              {"Other", other, ""},
                                              {"Tax", tax, ""}});
    if (!numbers) return;
    std::vector<std::string>& texts = *numbers;
    const CService* stored = StoredEntry(rowId);
    // An edited service passes its stored date; when the date can't be used, this returns nullopt
    // and the save stops.
    const auto dateText = EntryDateForDatabase(date, stored != nullptr ? &stored->ServiceDate : nullptr);
    if (!dateText) return;
    // A new service without an odometer takes the estimate, worked out in the save's write from the
    // readings it finds there; a stored one whose odometer the user cleared keeps none (an estimate
    // now would be worked out from the reading being cleared).
    const bool estimate = texts[0].empty() && target.IsNew();
    // Filled inside the write callback. After the step, an estimate wanted but not filled tells a
    // missing reading apart from a failed write.
    std::optional<Estimate> estimated;
    // The pending reminder is cleared before the write, whether or not the save succeeds.
    if (CJorvaneView* view = CJorvaneView::GetView()) view->ClearPendingReminder();

    const std::vector<std::string> typedFields = TypedFields(typed);
    // The cost counts as typed only when SaveEntry listed "Cost", which needs the page's
    // CostFollows mark to read "false".
    const bool costTyped = std::find(typedFields.begin(), typedFields.end(), "Cost") != typedFields.end();
    // A stored entry writes only what the user changed; the cost follows its details.
    const std::optional<CRowColumns::Names> changed = ChangedColumns(target, typedFields,
                                                                     {{"date", {"ServiceDate"}},
                                                                      {"carname_select", {"VehicleID"}},
                                                                      {"Odometer", {"Odometer"}},
                                                                      {"Vendor", {"Vendor"}},
                                                                      {"Memo", {"ServiceMemo"}},
                                                                      {"Cost", {"Cost"}},
                                                                      {"parts", {"Parts", "Cost"}},
                                                                      {"labor", {"Labor", "Cost"}},
                                                                      {"other", {"Other", "Cost"}},
                                                                      {"tax", {"Tax", "Cost"}},
                                                                      {"notes", {"Notes"}}});
    // The cost from its details, unless the user typed it: what the page showed was a preview.
    if (!costTyped) {
        // An empty text counts as 0, and any other text is read as the number NumbersForDatabase
        // produced.
        const auto number = [&texts](size_t i) {
            return texts[i].empty() ? 0.0 : std::strtod(texts[i].c_str(), nullptr);
        };
        const savechecks::ServiceAmounts amounts{number(1), number(2), number(3), number(4), number(5)};
        const auto settled = savechecks::ServiceAmountsSettled(amounts, true);
        // The cost text is replaced only when the settlement reports "computed"; otherwise the
        // cost stays as given.
        if (settled.adjusted == "computed") texts[1] = sqlvalue::Number(settled.amounts.cost);
    }

    // Tip words left in the vendor or memo box are stripped by WithoutTip before the text is
    // stored.
    const std::string vendorText = registerfields::WithoutTip(vendor, "Vendor");
    const std::string memoText = registerfields::WithoutTip(memo, "Memo");
    // The checklist is this entry's only when it was listed for it.
    const bool withItems = m_checklistServiceId == rowId;
    // The checklist is brought in line with its checkboxes before it is copied for the write.
    if (withItems) RemoveUncheckedItems();
    const std::vector<CMaintenancePlanItem> items = withItems ? m_checklist : std::vector<CMaintenancePlanItem>{};
    const bool saved = SaveInOneStep(
        target, vehicleId, "The entry was not saved.",
        target.IsNew() ? "CServiceRegisterDatabaseObject::AddService" : "CServiceRegisterDatabaseObject::UpdateService",
        [&](const jv::db::Connection& connection) {
            // The estimate is worked out on the write's own connection, from the readings found
            // there.
            if (estimate) {
                estimated = EstimateOdometer(connection, vehicleId, *dateText);
                if (!estimated) return false;
                texts[0] = estimated->stored;
            }
            CServiceRegisterDatabaseObject services(connection);
            // The entry's fields show all of it: what the user emptied is stored empty.
            services.SetEmptyFields(EmptyFields::Clear);
            // Only the columns that ChangedColumns chose for the fields the user changed are
            // written.
            services.SetChangedColumns(changed);
            if (target.IsNew()) {
                std::string serviceId;
                return services.AddService(serviceId, vehicleId, *dateText, texts[0], vendorText, memoText, texts[1],
                                           texts[2], texts[3], texts[4], texts[5], notes, false, items);
            }
            // The items are passed only when the checklist was drawn for this row; the other call
            // leaves them out.
            return withItems ? services.UpdateService(rowId, vehicleId, *dateText, texts[0], vendorText, memoText,
                                                      texts[1], texts[2], texts[3], texts[4], texts[5], notes, items)
                             : services.UpdateService(rowId, vehicleId, *dateText, texts[0], vendorText, memoText,
                                                      texts[1], texts[2], texts[3], texts[4], texts[5], notes);
        });
    if (!saved) {
        // A car that has gone was already reported, so no further message is shown.
        if (CarGone()) return;
        if (estimate && !estimated) {
            ShowMessage("Jorvane needs an odometer value for your service to help us schedule your reminders.<p>Please "
                        "enter the odometer reading of this service.",
                        260, 240);
            return;
        }
        TraceLog(method, TRACE_ERROR, target.IsNew() ? "Failed to Add Service." : "Failed to Update Service.");
        // A stored entry whose write failed may have been removed meanwhile; RefuseGoneEntry is
        // asked about it.
        if (!target.IsNew()) RefuseGoneEntry(rowId);
        return;
    }
    // The entry shows what was stored (an estimated odometer among it); the user hears of the
    // estimate once the write is done.
    ShowSavedWithVendor(target.Rows(), vendorText);
    // The estimate message comes only after the rows already show the stored value.
    if (estimated) {
        ShowMessage("Jorvane needs an odometer value for your service to help us schedule your reminders.  We will "
                    "save the value with an estimate of " +
                        EscapeHtmlQuotes(estimated->shown) +
                        ".<p>You can go back at any time and change the odometer value.",
                    260, 280);
    }
}

bool CWS_ServiceRegisterPage::SaveEntry(const std::string& key) {
    Element* top = FindTopRow(*this, RowOfKey(key));
    if (top == nullptr) return false;
    // As the page's Submit: a cost that is not the sum of its details is stored only when the user
    // says so (nobody there to answer: not stored).
    const jv::NumberFormat& format = jv::NumberFormat::User();
    // Each amount is read with its tip word, if any, using the user's number format; an unusable
    // text gives nullopt.
    const auto amount = [&format](const std::string& typed, const char* tip) {
        return registerfields::TypedNumber(typed, tip, format);
    };
    // The field the cursor is in may not have been left: its amount as the page shows it once left.
    std::string costText = EntryValueAsLeft(top, "Cost");
    // The four details come from the page's details_* fields, normalised to two decimals as if the
    // field had been left.
    std::string details[4];
    const char* const detailIds[] = {"details_parts", "details_labor", "details_other", "details_tax"};
    for (size_t i = 0; i < std::size(details); ++i)
        details[i] = registerfields::NumberAsLeft(PageValue(*this, detailIds[i]), 2, format);
    const auto cost = amount(costText, "Cost");
    const auto parts = amount(details[0], "");
    const auto labor = amount(details[1], "");
    const auto other = amount(details[2], "");
    const auto tax = amount(details[3], "");
    // A number that is no number is refused by the save itself, with its own message.
    if (cost && parts && labor && other && tax) {
        savechecks::ServiceAmounts amounts{*cost, *parts, *labor, *other, *tax};
        // A detail typed last and not left yet gives the cost their sum, as leaving it does, unless
        // the cost is one the user typed (the page marks which): that one stays as typed.
        ElementPtr mark;
        // A missing CostFollows mark counts as "follows"; only the text "false" keeps a cost the
        // user typed.
        const bool costFollows = !GetElementById("CostFollows", mark) || mark->textContent() != "false";
        // A zero cost takes the worked figure even when the user typed it. For example, cost 0
        // with parts 50 and labor 20 takes the figure ServiceAmountsSettled works out from them.
        if (costFollows || amounts.cost == 0) {
            const double worked = savechecks::ServiceAmountsSettled(amounts, true).amounts.cost;
            // The cost text is rewritten only when the figure changes, so a matching cost keeps
            // the form it was typed in.
            if (worked != amounts.cost) {
                amounts.cost = worked;
                costText = registerfields::NumberForPage(worked, 2, false, format);
            }
        }
        if (savechecks::ServiceCostDiffers(amounts)) {
            CGenericDlg question;
            question.SetMessage(EscapeHtmlQuotes(savechecks::ServiceCostQuestion()));
            question.ShowCancelButton();
            // Any answer other than 0 stops the save and marks it as failed.
            if (question.DoModal() != 0) {
                SetSaveResult(*this, false);
                return false;
            }
        }
    }
    // What the user changed in the entry, as the page holds it; the cost counts as typed only where
    // the page marks it as the user's own.
    const std::string notes = PageValue(*this, "details_notes");
    // Notes count as changed when the page's notes differ from the row's hidden textarea.
    std::string typed = notes != EntryValue(top, "notes") ? "notes," : "";
    for (const char* name : {"date", "carname_select", "Odometer", "Vendor", "Memo"}) {
        if (EntryFieldChanged(top, name)) typed += std::string(name) + ",";
    }
    const char* const detailFields[] = {"parts", "labor", "other", "tax"};
    for (size_t i = 0; i < std::size(details); ++i) {
        // Both sides go through the same NumberAsLeft form, so "50" and "50.00" count as
        // unchanged.
        if (details[i] != registerfields::NumberAsLeft(EntryValue(top, detailFields[i]), 2, format))
            typed += std::string(detailFields[i]) + ",";
    }
    ElementPtr follows;
    // A changed cost is listed as typed only where CostFollows reads "false"; otherwise
    // SaveService works the cost out from the details.
    if (EntryFieldChanged(top, "Cost") && GetElementById("CostFollows", follows) && follows->textContent() == "false")
        typed += "Cost,";
    SaveService(key, EntryValue(top, "date"), EntryValue(top, "carname_select"), EntryValueAsLeft(top, "Odometer"),
                EntryValue(top, "Vendor"), EntryValue(top, "Memo"), costText, details[0], details[1], details[2],
                details[3], notes, typed);
    // Reports the result that SaveService left through SetSaveResult.
    return EntrySaved(*this);
}

nlohmann::json CWS_ServiceRegisterPage::SettleServiceAmounts(double cost, double parts, double labor, double other,
                                                             double tax, bool costFollows) {
    const auto settled = savechecks::ServiceAmountsSettled({cost, parts, labor, other, tax}, costFollows);
    const savechecks::ServiceAmounts& amounts = settled.amounts;
    // The message is filled only when the settlement reports "corrected"; otherwise it is an empty
    // string.
    return {{"cost", amounts.cost},
            {"parts", amounts.parts},
            {"labor", amounts.labor},
            {"other", amounts.other},
            {"tax", amounts.tax},
            {"adjusted", settled.adjusted},
            {"message", settled.adjusted == "corrected" ? savechecks::ServiceCostCorrected() : ""}};
}

nlohmann::json CWS_ServiceRegisterPage::CheckServiceCost(double cost, double parts, double labor, double other,
                                                         double tax) {
    const bool differs = savechecks::ServiceCostDiffers({cost, parts, labor, other, tax});
    // The question text is empty when the cost matches its details.
    return {{"question", differs ? savechecks::ServiceCostQuestion() : ""}};
}

void CWS_ServiceRegisterPage::PrintPage() {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr) return;
    // One connection serves every GetMaintenanceItems lookup the printout makes.
    CServiceRegisterDatabaseObject services(doc->GetDatabaseConnection());
    PrintRegister("Service",
                  {"Odometer", "Vendor", "Memo / Notes", "Services", "Parts", "Labor", "Other", "Tax", "Cost"},
                  [&](Printout& printout, const CCarsDB& cars, bool allCars) {
                      for (const CService& service : AllEntries()) {
                          printout.Row();
                          printout.Cell(DateText(service.ServiceDate), "<td valign=top>");
                          if (allCars) printout.Cell(cars.getCarName(service.VehicleID), "<td valign=top>");
                          printout.Cell(NumberText(service.Odometer, 1, true), "<td valign=top align=right>");
                          printout.Cell(service.Vendor, "<td valign=top>");
                          std::vector<std::string> memo = {service.ServiceMemo};
                          // The notes print on a second line under the memo, and only when there
                          // are any.
                          if (!service.Notes.empty()) memo.push_back(service.Notes);
                          printout.Lines(memo, "<td valign=top>");
                          std::vector<CMaintenancePlanItem> items;
                          // The items done are looked up per service by its id, one query for each
                          // printed entry.
                          services.GetMaintenanceItems(std::to_string(service.ServiceID), items);
                          std::vector<std::string> done;
                          for (const CMaintenancePlanItem& item : items) done.push_back(item.DisplayText);
                          printout.Lines(done, "<td valign=top>", true);
                          // The amounts print in the header's order: Parts, Labor, Other and Tax,
                          // then Cost.
                          for (float amount : {service.Parts, service.Labor, service.Other, service.Tax, service.Cost})
                              printout.Cell(NumberText(amount, 2), "<td valign=top align=right>");
                      }
                  });
}
