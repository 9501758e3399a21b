#include "platform/db/RowReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "tests/platform/db/SqliteFixture.h"
#include "tests/support/TestSupport.h"

using jv::db::DbError;
using jv::db::LeftOutRow;
using jv::db::Recordset;
using jv::db::UnreadableValue;

namespace {

// A services table as another program may leave it: rows this program wrote, and rows whose date,
// odometer or count cannot be read as the program reads them.
class RowReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("user.data");
        jv::test::SqliteFile(path_).Run(
            "CREATE TABLE Services (ServiceID INTEGER PRIMARY KEY AUTOINCREMENT, ServiceDate DATETIME,"
            " Odometer REAL, Visits INTEGER);"
            "INSERT INTO Services (ServiceDate, Odometer, Visits) VALUES"
            " (45300, 1000, 1),"           // 1: read
            " ('soon', 1100, 1),"          // 2: its date is no date
            " (45310, 'far', 1),"          // 3: its odometer is no number
            " ('2024-03-01', 1200, 1),"    // 4: a date as text, read
            " (45320, 1300, 3000000000),"  // 5: a count beyond 32 bits
            " (NULL, NULL, NULL),"         // 6: nothing, read as nothing
            " (45330, 1400, 2);");         // 7: read
        connection_ = jv::db::Connection::Open(path_);
    }

    // What the program keeps of a row: its id, date and odometer, each read before any is kept.
    template <class Row>
    static std::string Kept(const Row& row) {
        const int id = row.GetInt("ServiceID").value_or(0);
        const auto date = row.GetDate("ServiceDate");
        const double odometer = row.GetDouble("Odometer").value_or(-1);
        const int visits = row.GetInt("Visits").value_or(0);
        return std::to_string(id) + (date ? "" : " no date") + " " + std::to_string(static_cast<int>(odometer)) + " x" +
               std::to_string(visits);
    }

    static std::string Named(const LeftOutRow& row) {
        return row.table + " " + row.key + "=" + row.id + " " + row.column + " \"" + row.text + "\"";
    }

    jv::test::TempDir dir_;
    std::string path_;
    jv::db::Connection connection_;
};

const std::vector<std::string> kRead = {"1 1000 x1", "4 1200 x1", "6 no date -1 x0", "7 1400 x2"};
const std::vector<std::string> kLeftOut = {
    "Services ServiceID=2 ServiceDate \"soon\"",
    "Services ServiceID=3 Odometer \"far\"",
    "Services ServiceID=5 Visits \"3000000000\"",
};
const char* const kAll = "SELECT ServiceID, ServiceDate, Odometer, Visits FROM Services ORDER BY ServiceID";

TEST_F(RowReaderTest, RowsWithAValueThatCannotBeReadAreLeftOutAndNamedTheOthersRead) {
    // The same rows whether the query's rows are kept (a recordset) or stepped to one at a time.
    struct Case {
        const char* what;
        std::function<size_t(std::vector<std::string>&, std::vector<std::string>&)> run;
    };
    const jv::db::RowSource source{"Services", "ServiceID"};
    const Case cases[] = {
        {"a recordset",
         [&](std::vector<std::string>& read, std::vector<std::string>& leftOut) {
             Recordset rs = connection_.Execute(kAll);
             return jv::db::ForEachReadableRow(
                 rs, source, [&](const Recordset& row) { read.push_back(Kept(row)); },
                 [&](const LeftOutRow& row) { leftOut.push_back(Named(row)); });
         }},
        {"rows stepped to",
         [&](std::vector<std::string>& read, std::vector<std::string>& leftOut) {
             jv::db::Rows rows = connection_.Query(kAll);
             return jv::db::ForEachReadableRow(
                 rows, source, [&](const jv::db::Rows& row) { read.push_back(Kept(row.Row())); },
                 [&](const LeftOutRow& row) { leftOut.push_back(Named(row)); });
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> read;
        std::vector<std::string> leftOut;
        EXPECT_EQ(c.run(read, leftOut), 3u) << c.what;
        EXPECT_EQ(read, kRead) << c.what;
        EXPECT_EQ(leftOut, kLeftOut) << c.what;
    }
}

TEST_F(RowReaderTest, AFailedStatementIsNoUnreadableValueAndEndsTheReading) {
    // A column the query does not have is the program's fault: it reaches the caller.
    Recordset rs = connection_.Execute(kAll);
    size_t read = 0;
    size_t leftOut = 0;
    EXPECT_THROW(jv::db::ForEachReadableRow(
                     rs, {"Services", "ServiceID"},
                     [&](const Recordset& row) {
                         ++read;
                         (void)row.GetText("NoSuchColumn");
                     },
                     [&](const LeftOutRow&) { ++leftOut; }),
                 DbError);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(leftOut, 0u);

    // The two kinds apart: an unreadable value names its column and text, a missing column is none.
    Recordset again = connection_.Execute(kAll + std::string(" LIMIT 1 OFFSET 1"));
    try {
        (void)again.GetDate("ServiceDate");
        ADD_FAILURE() << "no error";
    } catch (const UnreadableValue& error) {
        EXPECT_EQ(error.column(), "ServiceDate");
        EXPECT_EQ(error.text(), "soon");
        EXPECT_NE(error.statement().find("FROM Services"), std::string::npos);
    }
    try {
        (void)again.GetText("NoSuchColumn");
        ADD_FAILURE() << "no error";
    } catch (const UnreadableValue&) {
        ADD_FAILURE() << "a missing column is no unreadable value";
    } catch (const DbError&) {
    }
}

TEST_F(RowReaderTest, AReaderThatGivesFalseStopsAndARowWithoutItsKeyIsNamedByItsValue) {
    Recordset rs = connection_.Execute("SELECT ServiceDate FROM Services ORDER BY ServiceID");
    std::vector<std::string> dates;
    std::vector<std::string> leftOut;
    jv::db::ForEachReadableRow(
        rs, {"Services", "ServiceID"},
        [&](const Recordset& row) {
            dates.push_back(row.GetText("ServiceDate").value_or("none"));
            return row.GetDate("ServiceDate").has_value() && dates.size() < 3;
        },
        [&](const LeftOutRow& row) { leftOut.push_back(Named(row)); });
    // The second row's date is read as text first, then left out as no date; the third row stops.
    EXPECT_EQ(dates, (std::vector<std::string>{"1/9/2024", "soon", "1/19/2024"}));
    EXPECT_EQ(leftOut, (std::vector<std::string>{"Services ServiceID= ServiceDate \"soon\""}));
}

TEST_F(RowReaderTest, StatementsOverDatesLeaveOutTheRowsWhoseDatesCannotBeRead) {
    struct Case {
        const char* sql;
        std::string expected;
    };
    const Case cases[] = {
        // Text that is a date is read, and sorts after the day numbers as the engine orders them.
        {"SELECT max(ServiceDate) FROM Services WHERE ReadableDate(ServiceDate)", "2024-03-01"},
        {"SELECT min(ServiceDate) FROM Services WHERE ReadableDate(ServiceDate)", "1/9/2024"},
        {"SELECT count(*) FROM Services WHERE ReadableDate(ServiceDate)", "6"},
        {"SELECT group_concat(ServiceID) FROM Services WHERE NOT ReadableDate(ServiceDate)", "2"},
        {"SELECT ReadableDate(NULL) || ReadableDate(1.5) || ReadableDate('1/31/2024') || ReadableDate('x')", "1110"},
    };
    for (const Case& c : cases) {
        Recordset rs = connection_.Execute(c.sql);
        ASSERT_FALSE(rs.IsEOF()) << c.sql;
        EXPECT_EQ(rs.GetText(rs.Columns().front()).value_or("NULL"), c.expected) << c.sql;
    }
}

}  // namespace
