#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mainapp/pages/RegisterRows.h"
#include "shared/data/RegisterQuery.h"
#include "shared/registers/RowColumns.h"
#include "shared/ui/JVPage.h"

class CCarsDB;
namespace registerrows {
class Printout;
}  // namespace registerrows

// The base of the registers (fuel, expenses, services, odometer readings): editable tables of past
// entries with a blank new entry at the bottom, whose Vendor field completes itself from every
// vendor the user has saved (the document's CAutocompleteList). The page script (resource 190)
// moves what the user does to the page's methods; the markup helpers are in RegisterRows. What
// the registers do alike is done here (showing the register, deleting and printing entries, the
// cells of a date, car, odometer, vendor and memo, reading typed numbers, the steps after a
// save); each page keeps its own columns, fields and checks.
//
// A register may hold tens of thousands of entries, of which the user sees a few dozen. The body
// of the table ("RegisterTBody") holds the entries built as rows (the latest ones when the page
// opens, those around what the user scrolls to, the selected one) and, for each run of entries
// not built, one gap row as high as those entries together (class "registergap", data-count the
// number of entries, data-after and data-before the ids of the entries built beside it), so that
// the scroll bar stands for the whole register. The script names the entries it shows by how far
// they stand from an entry beside their gap (ShowEntries); the page reads them by that entry's key,
// builds them and lets far ones go. A page object that
// looks up an entry not built (by its id, or "vendorEnd_<id>") gets it built in its place, for as
// long as the work that looked it up runs: then it is let go again, unless the script has shown
// it since.
//
// The page reads from the database only the entries it builds (and how many there are): the
// latest ones when it opens, those the script shows as the user scrolls, and after a save those
// that stay built, where they stand now. It lets go of the others. When another program changed
// the file, the entries built are read again by id before anything else is built (the entry the
// user is at keeps its rows). A printout reads the whole register.
class CJVRegisterPage : public CJVPage {
public:
    // `listing` is the register's, as its database object lists it.
    CJVRegisterPage(int resourceId, std::shared_ptr<jv::ui::Document> document, const RegisterListing& listing);
    ~CJVRegisterPage() override;

    // Unit labels, columns, heading row, then BuildRows.
    void ProcessDocument() override = 0;
    // Fills other fields of the new entry from the last entry with this vendor (expenses only).
    virtual void GetLastValuesForVendor(const std::string& /*rowId*/, const std::string& /*vehicleId*/,
                                        const std::string& /*vendor*/) {}
    // Builds the printout of the register and hands it to the print preview.
    virtual void PrintPage() = 0;
    // Saves the entry with this key (a stored entry's id, or a new entry's token: "new#2") as the
    // page shows it (with the details below the register), as its Submit button does; the user
    // asked for it on leaving the page. A new entry's token names the row an earlier save of it
    // stored, so that it is stored once. False when it was refused (a message said why).
    virtual bool SaveEntry(const std::string& key) = 0;
    // The id of the top row of the entry with this key ("new" for a new entry's token).
    static std::string RowOfKey(const std::string& key);

    // Counts the entries in the database, reads the latest of them and builds those and the blank
    // new entry, whose date gets the focus.
    void BuildRows();
    // The Delete of an entry: the stored entry rowId goes, and its rows with it ("new": nothing).
    void DeleteEntry(const std::string& rowId);
    // The script shows the entries from `first` to `last`, counted from the entry `besideId` (0;
    // those before it negative; no id: from the oldest, 1): those and a margin around them are
    // built, with the selected entry (selectedId) and the new entry; others built before become
    // gaps again.
    void ShowEntries(const std::string& besideId, int first, int last, const std::string& selectedId);

    // Completes the typed vendor text of the entry rowId: the rest of the first stored vendor that
    // begins with it goes into the span "vendorEnd_<row>", the whole vendor into "vendorWhole_<row>";
    // both are emptied when none does.
    void GetVendor(const std::string& rowId, const std::string& typed);

    // How many entries the register holds (as last counted).
    size_t EntryCount() const { return m_count; }
    // How many entries the page holds read from the database now.
    virtual size_t LoadedCount() const = 0;

protected:
    // The register's listing for the car shown (all cars: "%"); empty without a document.
    std::optional<CRegisterQuery> Query() const;

    // What each register keeps of the entries read (see CJVRegisterPageOf): the entry at a
    // position (counting from the oldest, 0) with its id and car, read from its row.
    virtual void KeepEntry(size_t position, int id, std::string car, const jv::db::Recordset& row) = 0;
    // Lets go of the entries read, but those at the positions given (sorted).
    virtual void KeepOnly(const std::vector<size_t>& positions) = 0;
    // The positions of the entries read, in order; the position of an entry read, or -1.
    virtual std::vector<size_t> LoadedIndices() const = 0;
    virtual long LoadedIndexOf(int id) const = 0;
    // The id and the car of an entry read.
    virtual int EntryId(size_t index) const = 0;
    virtual std::string EntryCar(size_t index) const = 0;
    // The cells and fields of an entry's two rows (an entry read).
    virtual void FillEntryRows(Element* top, Element* bottom, size_t index, const CCarsDB& cars, bool allCars) = 0;
    virtual void FillNewEntryRows(Element* top, Element* bottom, const CCarsDB& cars, bool allCars) = 0;

    // After an entry was stored: the entries built are read again where they stand now, and the
    // saved entry's rows are built anew where the register now orders it ("new": the entry just
    // added, then a fresh blank entry with the focus). Every other row stays as it is, in the
    // program and in the browser.
    void ShowSaved(const std::string& rowId);
    // After an entry was deleted: its rows go, the others stay.
    void ShowDeleted(const std::string& rowId);
    // Puts an entry back as stored, its rows built again ("new": a fresh blank entry).
    void RestoreEntry(const std::string& rowId);
    // The index of the entry with this id ("12"), or -1; an entry not read yet is read.
    long IndexOf(const std::string& rowId);
    // The stored entries the page holds as changed and unsaved (its ChangedEntries), by id.
    std::vector<int> ChangedEntries();

    // After an entry with a vendor was stored: it shows as stored (ShowSaved), its vendor joins the
    // completion list and the save is reported done.
    void ShowSavedWithVendor(const std::string& rowId, const std::string& vendor);

    // After the save of a stored entry failed, or before one that would not notice: when the file no
    // longer holds the entry (another program deleted it), the user is told that it was not saved
    // (`notSaved`), and the entry stays on the page as typed. True then.
    bool RefuseGoneEntry(const std::string& rowId, const std::string& notSaved = "The entry was not saved.");

    // The entry a save is for. The page names a new entry by a token of its own ("new", or
    // "new#<n>"): the first save of a token stores a row, a later save of the same token (the
    // user's second Enter, the program's save at a stop) updates that row instead of storing
    // another.
    struct SaveTarget {
        std::string rowId;  // the stored row ("12"), or "new"
        std::string token;  // the new entry's token, when it has one
        bool IsNew() const { return rowId == "new"; }
        // The page's rows of the entry: a new entry's are the blank entry's ("new").
        std::string Rows() const { return token.empty() ? rowId : "new"; }
    };
    SaveTarget TargetOf(const std::string& key) const;
    // The field names the page lists as typed in the entry since it was opened ("Odometer,Vendor"),
    // in the order they were typed, the latest last.
    static std::vector<std::string> TypedFields(const std::string& typed);
    // Whether the last SaveInOneStep found the car gone (and told the user so).
    bool CarGone() const { return m_carGone; }
    // Which columns each field of the page writes, with the columns worked out from it.
    using FieldColumns = std::vector<std::pair<const char*, std::vector<const char*>>>;
    // The columns an update of the stored entry writes: those of the fields the user typed in
    // (`typed`, see TypedFields). None for a new entry, which writes every column.
    static std::optional<CRowColumns::Names> ChangedColumns(const SaveTarget& target,
                                                            const std::vector<std::string>& typed,
                                                            const FieldColumns& columns);
    // The one save of an entry that every register goes through, its own save and the program's
    // save at a stop alike: in one write transaction, checks that the car is still in the file,
    // then runs `write`, which works out and writes the entry from what is being saved and from
    // what the file holds now. Nothing waits for the user meanwhile: a car another program deleted
    // is told (with `notSaved`) once the transaction has ended, and nothing is stored. True when
    // the entry was stored; a new entry's token then names its row.
    // `method` names the register operation the save is (its failures are logged under it).
    bool SaveInOneStep(const SaveTarget& target, const std::string& vehicleId, const std::string& notSaved,
                       const std::string& method, const std::function<bool(const jv::db::Connection&)>& write);
    // Deletes a stored entry from the register (its id checked there).
    virtual void DeleteStored(const jv::db::Connection& connection, const std::string& rowId) = 0;

    // Prints the whole register as "<what> History for <car>": a column for the date, one for the
    // car when all cars are shown, then `headings`; `rows` adds a row for each entry.
    void PrintRegister(const std::string& what, const std::vector<std::string>& headings,
                       const std::function<void(registerrows::Printout&, const CCarsDB& cars, bool allCars)>& rows);

    // Shows the register: the number format and today's date for its script, the columns (the
    // date's, the car's `carColumn` when all cars are shown, then `columns`), the heading ("Date",
    // "Car" likewise, then `headings`), then the entries (BuildRows). False when the register's
    // table is not on the page or its columns or heading could not be set (logged at the call
    // sites given).
    bool ShowRegister(const char* method, const char* registerName, const char* carColumn,
                      const std::vector<std::string>& columns, const std::vector<registerrows::Heading>& headings,
                      int columnsCallSite, int headingCallSite);

    // What the rows of an expense and of a service hold alike. A stored entry's values; the new
    // entry has none (its fields show their tips).
    struct OdometerEntry {
        int id;
        const jv::DateTime& date;
        float odometer;
        const std::string& vendor;
        const std::string& memo;
    };
    // The top row's first cells: the date (and the car, for all cars), the odometer, the vendor
    // with the field of the car `vehicleId`.
    void AppendOdometerAndVendor(Element* top, const OdometerEntry* stored, const std::string& vehicleId,
                                 const CCarsDB& cars, bool allCars);
    // The bottom row: empty cells below those, the memo, `gap` more empty cells, the Submit cell.
    void AppendMemoRow(Element* bottom, const OdometerEntry* stored, bool allCars, size_t gap);

    // A number field of the entry being saved, as typed: its name in the message, its text, its tip.
    struct TypedNumber {
        const char* label;
        const std::string& typed;
        const char* tip;
    };
    // The numbers as the database takes them (empty: not given), those after the first (the
    // odometer) as an update of a stored entry takes amounts. Nothing when one is not a number:
    // the user was told so, and the entry is not to be saved.
    static std::optional<std::vector<std::string>> NumbersForDatabase(const std::string& rowId,
                                                                      std::initializer_list<TypedNumber> numbers);

private:
    struct BodyRows;
    struct Rebuild {
        int entryId = 0;             // an entry whose rows are built anew (0: none)
        bool newEntry = false;       // the blank new entry is built anew
        bool whole = false;          // nothing built before is kept
        bool rows = false;           // every entry's rows are built anew, but those of `changed`
        std::vector<int> changed{};  // the entries the user changed and has not saved, kept as typed
    };
    enum class Reread { Positions, Rows };
    BodyRows ScanBody();
    // The indices of the entries built in rows.
    std::vector<size_t> BuiltIndices(const BodyRows& rows) const;
    // Makes the body hold the entries `wanted` (sorted indices) as rows, gaps for the others and
    // the new entry at the end, keeping the rows that stay.
    void LayOut(const std::vector<size_t>& wanted, const Rebuild& rebuild);
    // Counts the entries again, reads those built before and changedId (and the entry added last,
    // for a new entry) where they stand now, and lays the body out anew with them; with
    // Reread::Rows their rows are built anew as stored, but those of the entries the user changed.
    void Reload(int changedId, bool newEntry, Reread reread = Reread::Positions);
    // Counts the entries (and notes the file's content as read).
    size_t CountEntries(CRegisterQuery& query);
    // The file's content version now; none when unknown.
    std::optional<std::uint64_t> ContentVersion() const;
    // When the file changed since the entries were read (another program may have added, deleted or
    // changed entries), the entries built are read again by id (Reload with Reread::Rows).
    void RereadIfChanged();
    // Reads the entries of a part and keeps them.
    void LoadPart(const RegisterPart& part);
    // Keeps the entry of a row at its position; a row that cannot be read is noted as such (and
    // the row reader leaves it out).
    void KeepRow(size_t position, const jv::db::Recordset& row);
    // Reads the entries of a run beside the entry at `besideAt` and keeps them where they stand.
    void LoadRun(const RegisterRun& run, long besideAt);
    // Reads the entries at the positions from..to that are not read yet, by the key of the entry
    // `id` at `at` (0 and -1: from the oldest).
    void LoadBeside(int id, long at, size_t from, size_t to);
    // Builds the entry an id that is not on the page names ("12", "vendorEnd_12") and gives the
    // element; null when the id names no entry.
    Element* BuildNamedEntry(std::string_view id);
    // Lets go of the entries built only because they were looked up.
    void LetLookedUpEntriesGo();

    // The ids of the entries built only because they were looked up, and whether letting them go
    // is already due.
    std::unordered_set<int> m_lookedUp;
    // The rows that the new entries' tokens stored, for the life of the page.
    std::map<std::string, int> m_tokenRows;
    bool m_carGone = false;
    bool m_letGoDue = false;
    const RegisterListing& m_listing;
    size_t m_count = 0;
    // The rows counted among the entries that cannot be read (another program wrote them): their
    // positions and ids, as far as they were read.
    std::map<size_t, int> m_unreadable;
    // The file's content version when the entries were read; none when unknown.
    std::optional<std::uint64_t> m_readVersion;
};

// A register page whose entries are of type Entry, read from their rows by Database::ReadEntry
// and deleted by Database's `Delete`.
template <class Database, class Entry, bool (Database::*Delete)(const std::string&)>
class CJVRegisterPageOf : public CJVRegisterPage {
public:
    using CJVRegisterPage::CJVRegisterPage;

    size_t LoadedCount() const override { return m_loaded.size(); }

protected:
    // An entry read (see LoadedIndices).
    const Entry& At(size_t index) const { return m_loaded.at(index).entry; }
    // The stored entry rowId ("12"), read if it was not; null for "new" or an entry not there.
    const Entry* StoredEntry(const std::string& rowId) {
        const long index = IndexOf(rowId);
        return index >= 0 ? &At(static_cast<size_t>(index)) : nullptr;
    }
    // Every entry of the register, the oldest first, read for this once (a printout).
    std::vector<Entry> AllEntries() const {
        std::vector<Entry> entries;
        if (auto query = Query())
            query->ReadAll([&](const jv::db::Recordset& row) { entries.push_back(Database::ReadEntry(row)); });
        return entries;
    }

    void KeepEntry(size_t position, int id, std::string car, const jv::db::Recordset& row) override {
        m_loaded.insert_or_assign(position, Loaded{id, std::move(car), Database::ReadEntry(row)});
    }
    void KeepOnly(const std::vector<size_t>& positions) override {
        std::map<size_t, Loaded> kept;
        for (size_t position : positions) {
            if (auto found = m_loaded.find(position); found != m_loaded.end())
                kept.emplace_hint(kept.end(), position, std::move(found->second));
        }
        m_loaded = std::move(kept);
    }
    std::vector<size_t> LoadedIndices() const override {
        std::vector<size_t> positions;
        positions.reserve(m_loaded.size());
        for (const auto& entry : m_loaded) positions.push_back(entry.first);
        return positions;
    }
    long LoadedIndexOf(int id) const override {
        for (const auto& [position, entry] : m_loaded)
            if (entry.id == id) return static_cast<long>(position);
        return -1;
    }
    int EntryId(size_t index) const override { return m_loaded.at(index).id; }
    std::string EntryCar(size_t index) const override { return m_loaded.at(index).car; }
    void DeleteStored(const jv::db::Connection& connection, const std::string& rowId) override {
        (Database(connection).*Delete)(rowId);
    }

private:
    struct Loaded {
        int id;
        std::string car;
        Entry entry;
    };
    std::map<size_t, Loaded> m_loaded;
};
