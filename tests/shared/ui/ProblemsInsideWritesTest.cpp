// What the user sees of problems and boxes that come while the program holds a write transaction:
// nothing until the transaction has ended, so that neither the other program nor the user's
// next clicks wait inside an unfinished write.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/OpenWrites.h"
#include "shared/core/ErrorReporting.h"
#include "shared/core/TraceLog.h"
#include "shared/data/DatabaseObject.h"
#include "shared/ui/ErrorReportDlg.h"
#include "shared/ui/SharedUi.h"
#include "tests/platform/db/SqliteFixture.h"
#include "tests/platform/ui/UiTestEnvironment.h"
#include "tests/support/TestSupport.h"

using jv::ui::FakeHost;

namespace {

class ProblemsInsideWrites : public ::testing::Test {
protected:
    ProblemsInsideWrites() : path_(dir_.File("user.data")), logPath_(dir_.File("JVtrace.log")) {
        jv::ui::Resources::ClearForTesting();
        InstallSharedUi();
        OpenTraceLog(logPath_.c_str(), kTraceLogSizeKB);
        jv::test::SqliteFile(path_).Run("CREATE TABLE Readings (Value INTEGER)");
    }
    // The person in front of the next problem report: notes what the file held as it showed.
    void AnswerReport() {
        ui_.host.AnswerDialog(CErrorReportDlg::kPageID, [this](FakeHost::User& user) {
            Shown shown;
            shown.writeOpen = jv::writes::AnyOpen();
            // Another program finds nothing of the failed save.
            jv::test::SqliteFile other(path_);
            shown.rows = other.Rows("SELECT count(*) FROM Readings").front();
            shown_.push_back(shown);
            user.Click("ButtonDontSend");
        });
    }
    ~ProblemsInsideWrites() override {
        CloseTraceLog();
        jv::writes::SetOnAllClosed(nullptr);
        jv::writes::SetOnBoxInsideWrite(nullptr);
        CErrorReporting::InstallDialog(nullptr);
        jv::ui::Resources::ClearForTesting();
    }

    struct Shown {
        bool writeOpen = true;
        std::string rows;
    };

    jv::test::TempDir dir_;
    std::string path_;
    std::string logPath_;
    jv::test::UiEnvironment ui_;
    std::vector<Shown> shown_;
};

// A statement that fails after a reading was written, reported as every database operation does.
bool WriteThenFail(CDatabaseObject& database) {
    database.ExecuteCommand("INSERT INTO Readings VALUES (1)");
    try {
        database.ExecuteCommand("INSERT INTO NoSuchTable VALUES (1)");
        return true;
    } catch (const jv::db::DbError& error) {
        CDatabaseObject::ReportQueryError("Readings::Save", 10, error);
        return false;
    }
}

TEST_F(ProblemsInsideWrites, AProblemIsShownOnlyOnceTheOutermostTransactionHasEnded) {
    const struct {
        const char* what;
        std::function<bool(CDatabaseObject&)> save;
    } cases[] = {
        {"a save failing midway",
         [](CDatabaseObject& database) {
             return database.SaveInOneStep([&] { return WriteThenFail(database); }, "Readings::Save", 20);
         }},
        {"a save inside another one",
         [](CDatabaseObject& database) {
             return database.SaveInOneStep(
                 [&] {
                     database.ExecuteCommand("INSERT INTO Readings VALUES (2)");
                     return database.SaveInOneStep([&] { return WriteThenFail(database); }, "Readings::Inner", 30);
                 },
                 "Readings::Outer", 40);
         }},
        {"a transaction begun and rolled back by hand",
         [](CDatabaseObject& database) {
             database.BeginTransaction();
             WriteThenFail(database);
             database.RollbackTransaction();
             return false;
         }},
    };
    for (const auto& c : cases) {
        shown_.clear();
        CDatabaseObject database(jv::db::Connection::Open(path_));
        bool saved = true;
        AnswerReport();
        // As the program runs it: one piece of work of the loop, the way a page's call comes in.
        ui_.loop.Post([&] { saved = c.save(database); });
        ui_.loop.RunPending();
        EXPECT_FALSE(saved) << c.what;
        ASSERT_EQ(shown_.size(), 1u) << c.what;
        EXPECT_FALSE(shown_[0].writeOpen) << c.what;
        EXPECT_EQ(shown_[0].rows, "0") << c.what;
        EXPECT_EQ(CErrorReporting::DeferredCount(), 0u) << c.what;
    }
}

TEST_F(ProblemsInsideWrites, ABoxOpenedInsideATransactionIsLoggedAsAnError) {
    const std::string kLogged = "A box opened while a write transaction was open: dialog";
    CDatabaseObject database(jv::db::Connection::Open(path_));
    const auto ask = [this] {
        ui_.host.AnswerDialog(CErrorReportDlg::kPageID, [](FakeHost::User& user) { user.Click("ButtonDontSend"); });
        CErrorReportDlg box;
        box.SetMessage("details");
        box.DoModal();
    };
    ask();
    EXPECT_EQ(jv::test::ReadFile(logPath_).find(kLogged), std::string::npos);
    database.SaveInOneStep(
        [&] {
            ask();
            return true;
        },
        "Readings::Save", 50);
    EXPECT_NE(jv::test::ReadFile(logPath_).find(kLogged), std::string::npos);
}

}  // namespace
