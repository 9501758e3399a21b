/*
 * Guards the opening of every car box with a lookup of its vehicle id in the cars file, made on
 * the document's database connection just before the base dialog runs.
 */
#include "mainapp/dialogs/CarDialog.h"

#include "mainapp/JorvaneDoc.h"
#include "mainapp/pages/RegisterRows.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"

int CCarDialog::DoModal() {
    // With no document the check is skipped and the box opens as usual.
    if (CJorvaneDoc* document = CJorvaneDoc::GetDoc()) {
        CCarsDB cars(document->GetDatabaseConnection());
        if (!cars.isCarStored(m_strVehicleID)) {
            // An ordinary answer, not a fault: the car was shown before another program deleted it.
            TraceLog("CCarDialog::DoModal", TRACE_WARNING,
                     "The car " + m_strVehicleID + " is no longer in the file: the box of page " +
                         std::to_string(resourceId()) + " does not open");
            registerrows::ShowMessage(
                "This vehicle is no longer in your Jorvane file: another program may have deleted it.");
            // This answer (-2) differs from the 0, 1 and 2 that the car boxes end with.
            return kCarGone;
        }
    }
    return CJVDialog::DoModal();
}
