#pragma once

#include <string>

#include "shared/ui/JVDialog.h"

// The base of the boxes opened for one car: its deletion, its sale, a new odometer reading. The
// page that asks for such a box may show a car another program has deleted from the file since:
// then the box does not open, and the user is told the car is no longer in the file instead.
class CCarDialog : public CJVDialog {
public:
    // What DoModal gives when the car is not in the file.
    static constexpr int kCarGone = -2;

    CCarDialog(unsigned templateId, unsigned htmlResourceId, jv::ui::Dialog* parent)
        : CJVDialog(templateId, htmlResourceId, parent) {}

    void SetVehicleID(const std::string& vehicleId) { m_strVehicleID = vehicleId; }
    const std::string& GetVehicleID() const { return m_strVehicleID; }

    // Shows the box when its car is in the file now; otherwise says so and gives kCarGone.
    int DoModal();

private:
    std::string m_strVehicleID;
};
