#include "shared/ui/SharedUi.h"

#include "platform/base/OpenWrites.h"
#include "platform/ui/Loop.h"
#include "shared/core/ErrorReporting.h"
#include "shared/core/TraceLog.h"
#include "shared/ui/ErrorReportDlg.h"

void InstallSharedUi() {
    static CErrorReportDlg reportDialog;
    jv::ui::Resources::Install(SharedUiResources());
    CErrorReporting::InstallDialog(&reportDialog);
    // The problems kept while a write was under way are shown once the piece of work that ended
    // the last one is over, never from within the database call that ended it.
    jv::writes::SetOnAllClosed([] {
        if (jv::ui::Loop* loop = jv::ui::Loop::Current()) {
            loop->AfterThisWork([] { CErrorReporting::ShowDeferred(); });
        } else {
            CErrorReporting::ShowDeferred();
        }
    });
    jv::writes::SetOnBoxInsideWrite([](const std::string& what) {
        TraceLog("jv::ui::Dialog::DoModal", TRACE_ERROR, "A box opened while a write transaction was open: " + what);
    });
}
