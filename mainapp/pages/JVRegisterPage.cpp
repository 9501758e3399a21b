#include "mainapp/pages/JVRegisterPage.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "mainapp/AutocompleteList.h"
#include "mainapp/JorvaneDoc.h"
#include "mainapp/pages/RegisterFields.h"
#include "mainapp/pages/RegisterPrintout.h"
#include "mainapp/pages/RegisterRows.h"
#include "platform/ui/Document.h"
#include "platform/ui/Loop.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"
#include "shared/data/SqlValue.h"

using namespace registerrows;

namespace {

// Built when the page opens: more than a tall window shows.
constexpr size_t kLatest = 30;
// Built beyond what the script shows, either way, so that scrolling meets rows before gaps.
constexpr size_t kMargin = 8;
// The most entries built at once (besides the selected and the new entry).
constexpr size_t kMostBuilt = 300;

// The id of a stored entry's top row ("12"), or 0.
int EntryIdOf(std::string_view text) {
    if (text.empty() || text.size() > 9) return 0;
    int id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        id = id * 10 + (c - '0');
    }
    return id;
}

// The selected entry was just stored or put back as stored: the page no longer holds unsaved work.
// The page's script marks it so too, but the program would hear of that only with the script's
// next message; until then a way out would take the blank new entry for a changed one.
void ShowUnchanged(CJVPage& page) {
    CJVPage::ElementPtr flag;
    if (page.GetElementById("DirtyFlag", flag)) flag->setTextContent("false");
}

}  // namespace

// What the register's body holds now.
struct CJVRegisterPage::BodyRows {
    ElementPtr body;
    std::unordered_map<int, std::pair<ElementPtr, ElementPtr>> entries;  // by id: top and bottom row
    std::vector<ElementPtr> gaps;
    ElementPtr newTop;
    ElementPtr newBottom;
};

CJVRegisterPage::CJVRegisterPage(int resourceId, std::shared_ptr<jv::ui::Document> document,
                                 const RegisterListing& listing)
    : CJVPage(resourceId, std::move(document)), m_listing(listing) {
    if (m_pDocument) m_pDocument->SetMissingIdResolver([this](std::string_view id) { return BuildNamedEntry(id); });
}

CJVRegisterPage::~CJVRegisterPage() {
    if (m_pDocument) m_pDocument->SetMissingIdResolver({});
}

void CJVRegisterPage::GetVendor(const std::string& rowId, const std::string& typed) {
    const char* method = "CJVRegisterPage::GetVendor";
    // No row id names no entry: there is nothing to complete, and no span is missing.
    if (rowId.empty()) return;
    std::string remainder;
    std::string whole;
    CJorvaneDoc* doc = CJorvaneDoc::GetDoc();
    CAutocompleteList* list = doc != nullptr ? doc->GetAutocompleteList() : nullptr;
    if (list == nullptr || !list->Lookup(typed, remainder, whole)) {
        remainder.clear();
        whole.clear();
    }
    // An entry that is not there (another program deleted it, or the id names no entry) has no
    // spans: the answer is empty, and the log says why.
    ElementPtr end;
    ElementPtr complete;
    if (!GetElementById("vendorEnd_" + rowId, end) || !GetElementById("vendorWhole_" + rowId, complete)) {
        TraceLog(method, TRACE_WARNING, "No entry " + rowId + " in the register to complete the vendor of.");
        return;
    }
    end->setTextContent(remainder);
    complete->setTextContent(whole);
}

void CJVRegisterPage::ShowSavedWithVendor(const std::string& rowId, const std::string& vendor) {
    ShowSaved(rowId);
    CJorvaneDoc* doc = CJorvaneDoc::GetDoc();
    if (CAutocompleteList* list = doc != nullptr ? doc->GetAutocompleteList() : nullptr) list->Add(vendor);
    SetSaveResult(*this, true);
}

bool CJVRegisterPage::RefuseGoneEntry(const std::string& rowId, const std::string& notSaved) {
    const int id = EntryIdOf(rowId);
    auto query = Query();
    if (id == 0 || !query || query->IsStored(id)) return false;
    SetSaveResult(*this, false);
    ShowMessage("This entry is no longer in your Jorvane file: another program may have deleted it.<p>" + notSaved);
    return true;
}

CJVRegisterPage::SaveTarget CJVRegisterPage::TargetOf(const std::string& key) const {
    if (key != "new" && key.rfind("new#", 0) != 0) return {key, ""};
    const auto stored = m_tokenRows.find(key);
    if (key == "new" || stored == m_tokenRows.end()) return {"new", key == "new" ? "" : key};
    return {std::to_string(stored->second), key};
}

std::string CJVRegisterPage::RowOfKey(const std::string& key) {
    return key.rfind("new#", 0) == 0 ? "new" : key;
}

std::vector<std::string> CJVRegisterPage::TypedFields(const std::string& typed) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= typed.size()) {
        size_t end = typed.find(',', start);
        if (end == std::string::npos) end = typed.size();
        std::string name = typed.substr(start, end - start);
        const size_t first = name.find_first_not_of(' ');
        name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
        if (!name.empty()) {
            std::erase(names, name);
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}

std::optional<CRowColumns::Names> CJVRegisterPage::ChangedColumns(const SaveTarget& target,
                                                                  const std::vector<std::string>& typed,
                                                                  const FieldColumns& columns) {
    if (target.IsNew()) return std::nullopt;
    CRowColumns::Names changed;
    for (const auto& [field, written] : columns) {
        if (std::find(typed.begin(), typed.end(), field) != typed.end()) changed.insert(written.begin(), written.end());
    }
    return changed;
}

bool CJVRegisterPage::SaveInOneStep(const SaveTarget& target, const std::string& vehicleId, const std::string& notSaved,
                                    const std::string& method,
                                    const std::function<bool(const jv::db::Connection&)>& write) {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr) return false;
    CDatabaseObject database(doc->GetDatabaseConnection());
    bool& carGone = m_carGone;
    carGone = false;
    int newRow = 0;
    const bool saved = database.SaveInOneStep(
        [&] {
            // Under the write lock: the car cannot go between this look and the write.
            jv::db::Recordset car =
                database.ExecuteQuery("SELECT VehicleID FROM Vehicles WHERE VehicleID=" + sqlvalue::Quoted(vehicleId));
            if (!car.IsOpen()) return false;
            if (car.IsEOF()) {
                carGone = true;
                return false;
            }
            car.Close();
            if (!write(database.GetConnection())) return false;
            if (target.IsNew() && !target.token.empty()) {
                // The newest row of the register is this one: the write lock is held.
                jv::db::Recordset added = database.ExecuteQuery(std::string("SELECT MAX(") + m_listing.key +
                                                                ") AS NewID FROM " + m_listing.table);
                if (added.IsOpen() && !added.IsEOF()) newRow = added.GetInt("NewID").value_or(0);
            }
            return true;
        },
        method, 1);
    if (carGone) {
        TraceLog(method, TRACE_WARNING, "The car " + vehicleId + " is no longer in the file: nothing was stored.");
        SetSaveResult(*this, false);
        ShowMessage("This entry's car is no longer in your Jorvane file: another program may have deleted it.<p>" +
                    notSaved);
        return false;
    }
    if (saved && newRow > 0) m_tokenRows[target.token] = newRow;
    return saved;
}

void CJVRegisterPage::DeleteEntry(const std::string& rowId) {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr || rowId == "new") return;
    DeleteStored(doc->GetDatabaseConnection(), rowId);
    ShowDeleted(rowId);
}

void CJVRegisterPage::PrintRegister(
    const std::string& what, const std::vector<std::string>& headings,
    const std::function<void(registerrows::Printout&, const CCarsDB& cars, bool allCars)>& rows) {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr) return;
    CCarsDB cars(doc->GetDatabaseConnection());
    LoadAllCars(cars);
    const bool allCars = AllCars();
    std::vector<std::string> columns = {"Date"};
    if (allCars) columns.emplace_back("Car");
    columns.insert(columns.end(), headings.begin(), headings.end());
    Printout printout(columns);
    rows(printout, cars, allCars);
    PrintPrintout(printout, what + " History for " + cars.getCarName(SelectedCar()));
}

bool CJVRegisterPage::ShowRegister(const char* method, const char* registerName, const char* carColumn,
                                   const std::vector<std::string>& columns, const std::vector<Heading>& headings,
                                   int columnsCallSite, int headingCallSite) {
    PublishNumberFormat(*this);
    PublishToday(*this);
    ElementPtr table;
    if (!GetTableById("Register", table)) return false;
    const bool allCars = AllCars();
    std::vector<std::string> allColumns = {"<col width=\"80px\">"};
    if (allCars) allColumns.emplace_back(carColumn);
    allColumns.insert(allColumns.end(), columns.begin(), columns.end());
    if (!SetColumns(*this, allColumns, method, registerName, columnsCallSite)) return false;
    std::vector<Heading> allHeadings = {{"Date", "first"}};
    if (allCars) allHeadings.emplace_back("Car");
    allHeadings.insert(allHeadings.end(), headings.begin(), headings.end());
    if (!SetHeading(*this, allHeadings, method, registerName, headingCallSite)) return false;
    BuildRows();
    return true;
}

void CJVRegisterPage::AppendOdometerAndVendor(Element* top, const OdometerEntry* stored, const std::string& vehicleId,
                                              const CCarsDB& cars, bool allCars) {
    const std::string carName = stored != nullptr ? cars.getCarName(vehicleId) : std::string();
    Element* carCell = AppendDateCells(*this, top, stored != nullptr ? &stored->date : nullptr, allCars,
                                       stored != nullptr ? &carName : nullptr);
    Element* cell = Append(*this, top, "td");
    if (stored != nullptr) {
        AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=Odometer data-n=1 data-num>",
                    NumberText(stored->odometer, 1, true));
    } else {
        Append(*this, cell, "<input class=registerValueBoxTip name=Odometer value=Odometer data-n=1 data-num>");
    }
    cell = Append(*this, top, "td");
    AppendVendorField(*this, cell, stored != nullptr ? std::to_string(stored->id) : "new",
                      stored != nullptr ? stored->vendor : "");
    AppendCarField(*this, carCell, cell, vehicleId, stored != nullptr ? nullptr : &cars);
}

void CJVRegisterPage::AppendMemoRow(Element* bottom, const OdometerEntry* stored, bool allCars, size_t gap) {
    AppendFillerCell(*this, bottom, true);
    AppendFillerCell(*this, bottom, false);
    if (allCars) AppendFillerCell(*this, bottom, false);
    Element* cell = Append(*this, bottom, "td");
    if (stored != nullptr)
        AppendInput(*this, cell, "<input class=registerValueBoxNoBorder name=Memo>", stored->memo);
    else
        Append(*this, cell, "<input class=registerValueBoxTip name=Memo value=Memo>");
    for (size_t i = 0; i < gap; ++i) AppendFillerCell(*this, bottom, false);
    AppendSubmitCell(*this, bottom, stored == nullptr);
}

std::optional<std::vector<std::string>> CJVRegisterPage::NumbersForDatabase(
    const std::string& rowId, std::initializer_list<TypedNumber> numbers) {
    const jv::NumberFormat& format = jv::NumberFormat::User();
    std::vector<std::string> texts;
    texts.reserve(numbers.size());
    for (const TypedNumber& number : numbers) {
        const auto text = registerfields::NumberForDatabase(number.typed, number.tip, format);
        if (!text) {
            ShowMessage(std::string("The ") + number.label + " \"" + EscapeHtmlQuotes(number.typed) +
                        "\" is not a number.<p>The entry was not saved.");
            return std::nullopt;
        }
        texts.push_back(texts.empty() || rowId == "new" ? *text : registerfields::AmountForUpdate(*text));
    }
    return texts;
}

// --- the entries read from the database ---------------------------------------------------------------

std::optional<CRegisterQuery> CJVRegisterPage::Query() const {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr) return std::nullopt;
    return std::optional<CRegisterQuery>(std::in_place, doc->GetDatabaseConnection(), m_listing, SelectedCar(),
                                         doc->GetUserPreferences());
}

void CJVRegisterPage::LoadPart(const RegisterPart& part) {
    auto query = Query();
    if (!query) return;
    query->ReadPart(part, [&](const jv::db::Recordset& row, size_t position) { KeepRow(position, row); });
}

void CJVRegisterPage::KeepRow(size_t position, const jv::db::Recordset& row) {
    const int id = static_cast<int>(row.GetInt(m_listing.key).value_or(0));
    try {
        KeepEntry(position, id, row.GetText("VehicleID").value_or(""), row);
    } catch (const jv::db::UnreadableValue&) {
        // The row reader leaves it out and names it in the log; its place takes no room.
        m_unreadable[position] = id;
        throw;
    }
}

void CJVRegisterPage::LoadRun(const RegisterRun& run, long besideAt) {
    auto query = Query();
    if (!query) return;
    // Each entry stands one on from the one before, on the run's side. The place is counted before
    // the row is read: a row left out because a value of it cannot be read keeps its place, so
    // the entries beyond it stand where every other read puts them.
    const long step = run.side == Side::After ? 1 : -1;
    long next = besideAt + step * static_cast<long>(run.skip + 1);
    query->ReadRun(run, [&](const jv::db::Recordset& row) {
        const long at = next;
        next += step;
        if (at >= 0) KeepRow(static_cast<size_t>(at), row);
    });
}

void CJVRegisterPage::LoadBeside(int id, long at, size_t from, size_t to) {
    const std::vector<size_t> loaded = LoadedIndices();
    // Each run of entries not read yet is read in one statement, from the entry on the side of it
    // that the entry `id` stands (at `at`; none: -1, before the oldest).
    const auto readRun = [&](size_t first, size_t last) {
        const long low = static_cast<long>(first);
        const long high = static_cast<long>(last);
        if (low > at) {
            LoadRun(RegisterRun{id, Side::After, static_cast<size_t>(low - at - 1), last - first + 1}, at);
        } else if (high < at) {
            LoadRun(RegisterRun{id, Side::Before, static_cast<size_t>(at - high - 1), last - first + 1}, at);
        }
    };
    constexpr size_t kNoRun = static_cast<size_t>(-1);
    size_t runStart = kNoRun;  // the first entry of the run not read yet, if any
    for (size_t position = from; position <= to && position < m_count; ++position) {
        const bool missing = static_cast<long>(position) != at &&
                             !std::binary_search(loaded.begin(), loaded.end(), position) &&
                             m_unreadable.count(position) == 0;
        // A run ends at an entry read already and at the entry it is read from.
        if (missing && runStart != kNoRun && static_cast<long>(runStart) < at && static_cast<long>(position) > at) {
            readRun(runStart, position - 1);
            runStart = kNoRun;
        }
        if (missing && runStart == kNoRun) runStart = position;
        if (!missing && runStart != kNoRun) {
            readRun(runStart, position - 1);
            runStart = kNoRun;
        }
    }
    if (runStart != kNoRun) readRun(runStart, std::min(to, m_count - 1));
}

// --- the entries built as rows ---------------------------------------------------------------------

size_t CJVRegisterPage::CountEntries(CRegisterQuery& query) {
    m_readVersion = ContentVersion();
    // The places of the rows that cannot be read are found again as they are read.
    m_unreadable.clear();
    return query.Count();
}

std::optional<std::uint64_t> CJVRegisterPage::ContentVersion() const {
    CJorvaneDoc* doc = Doc();
    if (doc == nullptr || !doc->GetDatabaseConnection().IsOpen()) return std::nullopt;
    return doc->GetDatabaseConnection().ContentVersion();
}

void CJVRegisterPage::RereadIfChanged() {
    const auto version = ContentVersion();
    if (version && m_readVersion && *version == *m_readVersion) return;
    m_lookedUp.clear();
    Reload(0, false, Reread::Rows);
}

void CJVRegisterPage::BuildRows() {
    auto query = Query();
    m_count = query ? CountEntries(*query) : 0;
    KeepOnly({});
    const size_t count = EntryCount();
    // The latest entries, read from the end of the register.
    LoadRun(RegisterRun{0, Side::Before, 0, std::min(count, kLatest)}, static_cast<long>(count));
    // Another car or other columns: nothing built before stays.
    m_lookedUp.clear();
    LayOut(LoadedIndices(), Rebuild{.newEntry = true, .whole = true});
    FocusNewEntry(*this);
}

void CJVRegisterPage::ShowEntries(const std::string& besideId, int first, int last, const std::string& selectedId) {
    // The script names the entries in view by how far they stand from an entry it shows (the one
    // beside the gap they are in; none: counted from the oldest). Those are read by that entry's
    // key, so that entries another program added or deleted elsewhere meanwhile move nothing the
    // user sees. The rows shown are read again first when the file changed.
    RereadIfChanged();
    int beside = 0;
    long at = -1;
    if (!besideId.empty()) {
        beside = EntryIdOf(besideId);
        at = beside != 0 ? IndexOf(besideId) : -1;
        if (at < 0) {
            // Gone meanwhile: the body, laid out anew without it, gives the script another to count from.
            TraceLog("CJVRegisterPage::ShowEntries", TRACE_INFO, "Entry " + besideId + " is no longer in the file");
            return;
        }
    }
    const auto [from, to] = Window(at + first, at + last, kMargin, kMostBuilt, EntryCount());
    if (from < to) LoadBeside(beside, at, from, to - 1);
    std::vector<size_t> wanted;
    wanted.reserve(to - from + 1);
    const long selected = selectedId == "new" ? -1 : IndexOf(selectedId);
    if (selected >= 0 && static_cast<size_t>(selected) < from) wanted.push_back(static_cast<size_t>(selected));
    for (size_t i = from; i < to; ++i) wanted.push_back(i);
    if (selected >= 0 && static_cast<size_t>(selected) >= to) wanted.push_back(static_cast<size_t>(selected));
    // What was built besides goes.
    m_lookedUp.clear();
    LayOut(wanted, Rebuild{});
}

void CJVRegisterPage::ShowSaved(const std::string& rowId) {
    ShowUnchanged(*this);
    if (rowId == "new") {
        Reload(0, true);
        FocusNewEntry(*this);
        return;
    }
    Reload(EntryIdOf(rowId), false);
}

void CJVRegisterPage::ShowDeleted(const std::string& /*rowId*/) {
    Reload(0, false);
}

void CJVRegisterPage::RestoreEntry(const std::string& rowId) {
    ShowUnchanged(*this);
    const BodyRows rows = ScanBody();
    if (rowId == "new") {
        LayOut(BuiltIndices(rows), Rebuild{.newEntry = true});
        return;
    }
    const long index = IndexOf(rowId);
    if (index < 0) {
        TraceLog("CJVRegisterPage::RestoreEntry", TRACE_ERROR, "Couldn't find entry " + rowId);
        return;
    }
    std::vector<size_t> wanted = BuiltIndices(rows);
    if (rows.entries.count(EntryId(static_cast<size_t>(index))) == 0) {
        wanted.push_back(static_cast<size_t>(index));
        std::sort(wanted.begin(), wanted.end());
    }
    LayOut(wanted, Rebuild{.entryId = EntryId(static_cast<size_t>(index))});
}

std::vector<int> CJVRegisterPage::ChangedEntries() {
    std::vector<int> ids;
    ElementPtr changed;
    if (!GetElementById("ChangedEntries", changed)) return ids;
    std::istringstream keys(changed->textContent());
    for (std::string key; keys >> key;) {
        // The new entry's key names no stored entry.
        if (const int id = EntryIdOf(key); id != 0) ids.push_back(id);
    }
    return ids;
}

long CJVRegisterPage::IndexOf(const std::string& rowId) {
    const int id = EntryIdOf(rowId);
    if (id == 0) return -1;
    if (const long index = LoadedIndexOf(id); index >= 0) return index;
    LoadPart(RegisterPart{{id}, false});
    return LoadedIndexOf(id);
}

CJVRegisterPage::BodyRows CJVRegisterPage::ScanBody() {
    BodyRows rows;
    ElementPtr table;
    if (!GetTableById("Register", table)) return rows;
    for (Element* body : table->tBodies()) {
        if (body->id() == "RegisterTBody") rows.body = body->selfElement();
    }
    if (!rows.body) return rows;
    const auto& children = rows.body->childNodes();
    for (size_t i = 0; i < children.size(); ++i) {
        Element* row = children[i]->asElement();
        if (row == nullptr || !row->is("tr")) continue;
        if (IsGap(*row)) {
            rows.gaps.push_back(row->selfElement());
            continue;
        }
        const std::string id = row->id();
        Element* bottom = NextRow(row);
        if (bottom == nullptr || !bottom->id().empty()) continue;
        if (id == "new") {
            rows.newTop = row->selfElement();
            rows.newBottom = bottom->selfElement();
        } else if (const int entryId = EntryIdOf(id); entryId != 0) {
            rows.entries[entryId] = {row->selfElement(), bottom->selfElement()};
        } else {
            continue;
        }
        i = static_cast<size_t>(bottom->indexInParent());
    }
    return rows;
}

std::vector<size_t> CJVRegisterPage::BuiltIndices(const BodyRows& rows) const {
    // Every entry built was read (what is not built is let go of as the body is laid out).
    std::vector<size_t> indices;
    if (rows.entries.empty()) return indices;
    for (size_t i : LoadedIndices())
        if (rows.entries.count(EntryId(i)) != 0) indices.push_back(i);
    return indices;
}

void CJVRegisterPage::Reload(int changedId, bool newEntry, Reread reread) {
    const BodyRows rows = ScanBody();
    RegisterPart part;
    for (const auto& entry : rows.entries) part.ids.push_back(entry.first);
    if (changedId != 0) part.ids.push_back(changedId);
    // The rows that could not be read are read again, to find where they stand now (and whether
    // they can be read now).
    for (const auto& [position, id] : m_unreadable) part.ids.push_back(id);
    // The entry just added is the one with the highest id: ids are never given twice.
    part.newest = newEntry;
    auto query = Query();
    m_count = query ? CountEntries(*query) : 0;
    KeepOnly({});
    // The rows built before (an entry deleted meanwhile is no longer there), and the new one.
    if (!part.ids.empty() || part.newest) LoadPart(part);
    Rebuild rebuild{.entryId = changedId, .newEntry = newEntry};
    if (reread == Reread::Rows) {
        // Another program may have changed any of them: each is built anew as stored, but the
        // entries the user changed (the page names them), which keep what is typed in them.
        rebuild.rows = true;
        rebuild.changed = ChangedEntries();
    }
    LayOut(LoadedIndices(), rebuild);
}

void CJVRegisterPage::LayOut(const std::vector<size_t>& asked, const Rebuild& rebuild) {
    const char* method = "CJVRegisterPage::LayOut";
    // Only what could be read is built (a statement may have failed, another program may have
    // deleted entries meanwhile).
    std::vector<size_t> wanted;
    wanted.reserve(asked.size());
    const std::vector<size_t> loaded = LoadedIndices();
    for (size_t index : asked)
        if (index < EntryCount() && std::binary_search(loaded.begin(), loaded.end(), index)) wanted.push_back(index);
    CJorvaneDoc* doc = Doc();
    ElementPtr table;
    if (doc == nullptr || !GetTableById("Register", table)) return;
    BodyRows rows = rebuild.whole ? BodyRows{} : ScanBody();
    if (rebuild.whole || !rows.body) rows = BodyRows{};

    // The car names are read once, when a row is built.
    std::optional<CCarsDB> cars;
    const bool allCars = AllCars();
    const auto carList = [&]() -> const CCarsDB& {
        if (!cars) {
            cars.emplace(doc->GetDatabaseConnection());
            LoadAllCars(*cars);
        }
        return *cars;
    };
    size_t columns = 1;
    ElementPtr heading;
    if (GetElementById("RegisterHeadingRow", heading)) columns = heading->cells().size();

    std::vector<jv::ui::NodePtr> desired;
    desired.reserve(wanted.size() * 2 + 8);
    size_t gapsUsed = 0;
    std::vector<size_t> unreadable;
    unreadable.reserve(m_unreadable.size());
    for (const auto& [position, id] : m_unreadable) unreadable.push_back(position);
    const std::vector<Segment> segments = Segments(EntryCount(), wanted, unreadable);
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        if (!segment.built) {
            ElementPtr gap = gapsUsed < rows.gaps.size() ? rows.gaps[gapsUsed++] : NewGap(*this, columns, 0);
            if (!gap) return;
            SetGapCount(gap.get(), segment.count);
            // The script reads the gap's entries from the entries beside it, by their keys.
            const auto besideId = [&](size_t at) { return segments[at].built ? EntryId(segments[at].first) : 0; };
            SetGapBeside(gap.get(), i > 0 ? besideId(i - 1) : 0, i + 1 < segments.size() ? besideId(i + 1) : 0);
            desired.push_back(gap);
            continue;
        }
        const int id = EntryId(segment.first);
        const bool kept = rebuild.rows
                              ? std::find(rebuild.changed.begin(), rebuild.changed.end(), id) != rebuild.changed.end()
                              : id != rebuild.entryId;
        if (const auto found = rows.entries.find(id); found != rows.entries.end() && kept) {
            desired.push_back(found->second.first);
            desired.push_back(found->second.second);
            continue;
        }
        ElementPtr top = NewRow(*this, "<tr class=registerrowtop>");
        ElementPtr bottom = NewRow(*this, "<tr class=registerrowbottom>");
        if (!top || !bottom) {
            TraceLog(method, TRACE_ERROR, "Failed to add rows to the register");
            return;
        }
        top->setId(std::to_string(id));
        FillEntryRows(top.get(), bottom.get(), segment.first, carList(), allCars);
        desired.push_back(top);
        desired.push_back(bottom);
    }
    if (rows.newTop && rows.newBottom && !rebuild.newEntry) {
        desired.push_back(rows.newTop);
        desired.push_back(rows.newBottom);
    } else {
        ElementPtr top = NewRow(*this, "<tr class=registerrowcurrent_top>");
        ElementPtr bottom = NewRow(*this, "<tr class=registerrowcurrent_bottom>");
        if (!top || !bottom) {
            TraceLog(method, TRACE_ERROR, "Failed to add new row to the register");
            return;
        }
        top->setId("new");
        FillNewEntryRows(top.get(), bottom.get(), carList(), allCars);
        desired.push_back(top);
        desired.push_back(bottom);
    }

    if (!rows.body) {
        // Nothing stays: a new body put in place whole is one change for the browser.
        ElementPtr body = NewBody(*this);
        if (!body) return;
        for (const auto& node : desired) body->appendChild(node);
        ReplaceBody(*this, table.get(), body);
        KeepOnly(wanted);
        return;
    }
    // The rows in the order wanted, each moved or added where it differs; what is not wanted goes.
    jv::ui::Node& body = *rows.body;
    std::unordered_set<const jv::ui::Node*> keep;
    for (const auto& node : desired) keep.insert(node.get());
    size_t at = 0;
    for (const auto& node : desired) {
        while (at < body.childNodes().size() && keep.count(body.childNodes()[at].get()) == 0)
            body.removeChild(body.childNodes()[at].get());
        const auto& children = body.childNodes();
        if (at < children.size() && children[at] == node) {
            ++at;
            continue;
        }
        body.insertBefore(node, at < children.size() ? children[at].get() : nullptr);
        ++at;
    }
    while (body.childNodes().size() > at) body.removeChild(body.childNodes().back().get());
    KeepOnly(wanted);
}

Element* CJVRegisterPage::BuildNamedEntry(std::string_view id) {
    std::string_view entry = id;
    for (std::string_view prefix : {std::string_view("vendorEnd_"), std::string_view("vendorWhole_")}) {
        if (entry.substr(0, prefix.size()) == prefix) entry.remove_prefix(prefix.size());
    }
    const long index = IndexOf(std::string(entry));
    if (index < 0) return nullptr;
    BodyRows rows = ScanBody();
    if (!rows.body) return nullptr;
    std::vector<size_t> wanted = BuiltIndices(rows);
    const int entryId = EntryId(static_cast<size_t>(index));
    if (rows.entries.count(entryId) == 0) {
        wanted.push_back(static_cast<size_t>(index));
        std::sort(wanted.begin(), wanted.end());
        // Whoever looked it up may hold on to it until the work it does has ended.
        m_lookedUp.insert(entryId);
        jv::ui::Loop* loop = jv::ui::Loop::Current();
        if (!m_letGoDue && loop != nullptr) {
            m_letGoDue = true;
            loop->AfterThisWork([page = weak_from_this()] {
                if (const auto self = std::static_pointer_cast<CJVRegisterPage>(page.lock()))
                    self->LetLookedUpEntriesGo();
            });
        }
    }
    rows = BodyRows{};
    LayOut(wanted, Rebuild{});
    return m_pDocument ? m_pDocument->getElementById(id) : nullptr;
}

void CJVRegisterPage::LetLookedUpEntriesGo() {
    m_letGoDue = false;
    if (m_lookedUp.empty()) return;
    const BodyRows rows = ScanBody();
    std::vector<size_t> wanted;
    for (size_t index : BuiltIndices(rows))
        if (m_lookedUp.count(EntryId(index)) == 0) wanted.push_back(index);
    m_lookedUp.clear();
    if (rows.body) LayOut(wanted, Rebuild{});
}
