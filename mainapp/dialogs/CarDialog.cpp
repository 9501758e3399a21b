#include "mainapp/dialogs/CarDialog.h"

#include "mainapp/JorvaneDoc.h"
#include "mainapp/pages/RegisterRows.h"
#include "shared/core/TraceLog.h"
#include "shared/data/CarsDB.h"

int CCarDialog::DoModal() {
    if (CJorvaneDoc* document = CJorvaneDoc::GetDoc()) {
        CCarsDB cars(document->GetDatabaseConnection());
        if (!cars.isCarStored(m_strVehicleID)) {
            TellCarGone(m_strVehicleID, "the box of page " + std::to_string(resourceId()) + " does not open");
            return kCarGone;
        }
    }
    return CJVDialog::DoModal();
}

bool CCarDialog::SaveForCar(const std::function<bool()>& save, const std::string& method, int callSite) {
    CJorvaneDoc* document = CJorvaneDoc::GetDoc();
    if (document == nullptr) return false;
    CCarsDB cars(document->GetDatabaseConnection());
    bool gone = false;
    const auto forCar = [&] {
        gone = !cars.isCarStored(m_strVehicleID);
        return !gone && save();
    };
    const bool saved = cars.SaveInOneStep(forCar, method, callSite);
    if (gone) {
        TellCarGone(m_strVehicleID, "the save of page " + std::to_string(resourceId()) + " stored nothing");
        EndDialog(kCarGone);
    }
    return saved;
}

void CCarDialog::TellCarGone(const std::string& vehicleId, const std::string& why) {
    // An ordinary answer, not a fault: the car was shown before another program deleted it.
    TraceLog("CCarDialog", TRACE_WARNING, "The car " + vehicleId + " is no longer in the file: " + why);
    registerrows::ShowMessage("This vehicle is no longer in your Jorvane file: another program may have deleted it.");
}
