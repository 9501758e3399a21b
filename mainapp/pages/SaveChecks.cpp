/*
 * Works out and checks the values the register and car pages save: service cost against its parts,
 * labor, other and tax, a fuel entry's odometer against its distance, its volume, price per unit
 * and total against each other, and the fields a car needs. Each function takes plain numbers or
 * texts and gives back settled values, an outcome word or a refusal, with no state kept between
 * calls. The fuel functions build on one another: FuelAmountsWorkedOut settles through
 * FuelAmountsSettled and then rounds as the page shows. FuelReadingWorkedOut and
 * FuelReadingToStore both go through DistanceFromOdometer and OdometerFromDistance. CarRefusal
 * runs the custom-car check before the odometer check, so the user is told of one missing field at
 * a time.
 */
#include "mainapp/pages/SaveChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace savechecks {

namespace {

// The 1e-9 nudge away from zero lets halves stored just below themselves round up: 2.675 * 100 is
// 267.49999999999997, which becomes 267.500000001 and gives 2.68.
double RoundTo(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale + (value >= 0 ? 1e-9 : -1e-9)) / scale;
}

// Only spaces, tabs, carriage returns and line feeds are stripped; text of nothing else gives an
// empty string.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

namespace {

// The first sentence of both the page's notice and the save's question.
constexpr const char* kServiceCostMismatch = "The Cost value doesn't match the Parts, Labor, Other and Tax values.  ";

// Zero counts as not given, so the cost is checked against the details only when at least one of
// the four is set.
bool DetailsGiven(const ServiceAmounts& amounts) {
    return amounts.parts != 0 || amounts.labor != 0 || amounts.other != 0 || amounts.tax != 0;
}

}  // namespace

std::string ServiceCostCorrected() {
    return std::string(kServiceCostMismatch) + "The Cost value will be adjusted accordingly.";
}

std::string ServiceCostQuestion() {
    return std::string(kServiceCostMismatch) + "Do you want to save anyway?";
}

// The cost is rebuilt from the details when it follows them or is 0. Otherwise the details must
// add up to the cost, and a single zero detail is filled in from the rest.
ServiceSettled ServiceAmountsSettled(const ServiceAmounts& amounts, bool costFollows) {
    ServiceSettled result{amounts, ""};
    const double sum = RoundTo(amounts.parts + amounts.labor + amounts.other + amounts.tax, 2);
    if (costFollows || amounts.cost == 0) {
        if (!DetailsGiven(amounts) || std::fabs(amounts.cost - sum) <= 0.005) return result;
        result.amounts.cost = sum;
        result.adjusted = "computed";
        return result;
    }
    // Pointers into the copy in result, so the zero detail found below can be written back in
    // place.
    double* const details[] = {&result.amounts.parts, &result.amounts.labor, &result.amounts.other,
                               &result.amounts.tax};
    double* missing = nullptr;
    int missingCount = 0;
    for (double* detail : details) {
        if (*detail == 0) {
            missing = detail;
            ++missingCount;
        }
    }
    if (missingCount == 0) {
        if (std::fabs(amounts.cost - sum) > 0.005) {
            result.amounts.cost = sum;
            result.adjusted = "corrected";
        }
        return result;
    }
    // With two or more details at 0, which one takes the rest can't be told, so nothing changes.
    if (missingCount != 1) return result;
    // The missing one is 0, so the sum is the other three's.
    const double value = RoundTo(amounts.cost - sum, 2);
    // Only "other" may take a value of 0 or below; parts, labor or tax is filled only with a
    // positive rest.
    if (missing == &result.amounts.other || value > 0) {
        *missing = value;
        result.adjusted = "computed";
    }
    return result;
}

// Unlike ServiceAmountsSettled, the sum is not rounded first; a gap of more than half a cent
// counts as a mismatch.
bool ServiceCostDiffers(const ServiceAmounts& amounts) {
    const double sum = amounts.parts + amounts.labor + amounts.other + amounts.tax;
    return DetailsGiven(amounts) && std::fabs(amounts.cost - sum) > 0.005;
}

// The "!(x > 0)" tests also turn away NaN. With no usable odometer or previous odometer, the empty
// result means nothing to work out. Example: odometer 12500 over 12200 gives 300; a typed distance
// of 290 makes it "differs".
ReadingSettled DistanceFromOdometer(double odometer, double distance, std::optional<double> previousOdometer) {
    if (!(odometer > 0) || !previousOdometer || !(*previousOdometer > 0)) return {};
    if (odometer < *previousOdometer) return {"below", 0};
    const double worked = odometer - *previousOdometer;
    return {distance > 0 && std::fabs(distance - worked) > 0.05 ? "differs" : "worked", worked};
}

ReadingSettled OdometerFromDistance(double distance, double odometer, std::optional<double> previousOdometer) {
    if (!(distance > 0) || !previousOdometer || !(*previousOdometer > 0)) return {};
    const double worked = *previousOdometer + distance;
    return {odometer > 0 && std::fabs(odometer - worked) > 0.05 ? "differs" : "worked", worked};
}

// A distance or odometer that "differs" from what the other gives is left as typed; only an
// outcome of "worked" overwrites.
FuelReading FuelReadingWorkedOut(const FuelReading& typed, std::optional<double> previousOdometer) {
    FuelReading result = typed;
    // The distance from the odometer, as leaving the odometer works it out; with no odometer, the
    // odometer from the distance.
    if (typed.odometer > 0) {
        const ReadingSettled distance = DistanceFromOdometer(typed.odometer, typed.distance, previousOdometer);
        if (distance.outcome == "worked") result.distance = RoundTo(distance.value, 1);
    } else {
        const ReadingSettled odometer = OdometerFromDistance(typed.distance, typed.odometer, previousOdometer);
        if (odometer.outcome == "worked") result.odometer = RoundTo(odometer.value, 1);
    }
    return result;
}

// A distance the user typed wins and only fills a missing odometer. Otherwise the distance always
// comes from the odometer, and is 0 when it can't be worked out (no previous reading, or "below").
FuelReading FuelReadingToStore(const FuelReading& given, bool distanceTyped, std::optional<double> previousOdometer) {
    FuelReading result = given;
    if (distanceTyped && given.distance > 0) {
        if (!(given.odometer > 0)) {
            const ReadingSettled odometer = OdometerFromDistance(given.distance, 0, previousOdometer);
            if (odometer.outcome == "worked") result.odometer = RoundTo(odometer.value, 1);
        }
        return result;
    }
    const ReadingSettled distance = DistanceFromOdometer(given.odometer, 0, previousOdometer);
    result.distance = distance.outcome == "worked" ? RoundTo(distance.value, 1) : 0;
    return result;
}

// With two of the three amounts given, the third is worked out. With all three and a mismatch
// beyond the slack, the one the user typed longest ago is recomputed.
FuelSettled FuelAmountsSettled(const FuelAmounts& typed, const std::vector<std::string>& typedOrder) {
    FuelSettled result{typed, ""};
    const bool volume = typed.volume != 0;
    const bool costPer = typed.costPer != 0;
    const bool cost = typed.cost != 0;
    const int given = volume + costPer + cost;
    if (given < 2) return result;
    std::string worked;
    if (given == 2) {
        worked = !volume ? "volume" : !costPer ? "costPer" : "cost";
    } else {
        // Within what the shown decimals explain: half a cent of the total, half a thousandth of
        // the volume and of the price.
        const double slack = 0.005 + 0.0005 * std::fabs(typed.volume) + 0.0005 * std::fabs(typed.costPer) + 1e-9;
        if (std::fabs(typed.volume * typed.costPer - typed.cost) <= slack) return result;
        // The last place of a name in typedOrder; a name never typed is -1, the oldest of all.
        const auto age = [&typedOrder](const std::string& name) {
            for (size_t i = typedOrder.size(); i-- > 0;)
                if (typedOrder[i] == name) return static_cast<long>(i);
            return -1L;
        };
        worked = "costPer";
        // Ties keep costPer, so with none of the three typed the price is recomputed.
        for (const char* name : {"volume", "cost"})
            if (age(name) < age(worked)) worked = name;
    }
    if (worked == "cost")
        result.amounts.cost = RoundTo(typed.volume * typed.costPer, 2);
    else if (worked == "costPer")
        result.amounts.costPer = RoundTo(typed.cost / typed.volume, 3);
    else
        result.amounts.volume = RoundTo(typed.cost / typed.costPer, 3);
    // "computed" for a filled-in amount; otherwise the name of the amount that was overwritten.
    result.adjusted = given == 2 ? "computed" : worked;
    return result;
}

// Rounds to millionths first, then half up at `digits` decimals, so float noise doesn't decide the
// last digit: 1.000499999 becomes 1000500 millionths and rounds to 1.001.
double RoundedAsShown(double value, int digits) {
    const double micro = std::round(std::fabs(value) * 1e6);
    const double unit = std::pow(10.0, 6 - digits);
    const double rounded = std::floor(micro / unit + 0.5) * unit / 1e6;
    return value < 0 ? -rounded : rounded;
}

FuelAmounts FuelAmountsWorkedOut(const FuelAmounts& typed, const std::vector<std::string>& typedOrder, bool changed) {
    // Amounts the user left alone: nothing for the page to settle (a stored entry as stored).
    if (!changed) return typed;
    FuelAmounts result = FuelAmountsSettled(typed, typedOrder).amounts;
    result.volume = RoundedAsShown(result.volume, 3);
    result.costPer = RoundedAsShown(result.costPer, 3);
    result.cost = RoundedAsShown(result.cost, 2);
    return result;
}

// An empty year is accepted here; CustomCarRefusal counts it as missing.
bool CustomYearAccepted(const std::string& typed, int nextYear) {
    const std::string year = Trim(typed);
    if (year.empty()) return true;
    // Four digits and nothing else: the car stores the year as a whole number read from the text,
    // so "19e2" or "1950.5" would be stored as another year than the one checked.
    if (year.size() != 4 || !std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int value = std::stoi(year);
    return value >= 1900 && value <= nextYear;
}

std::string YearRefusal(int nextYear) {
    return "Year must be between 1900 and " + std::to_string(nextYear) + ".";
}

// The fields are checked in the order make, year, model, style, and the first one missing is
// named, so the page can go to it.
Refusal CustomCarRefusal(const CarFields& fields, int nextYear) {
    if (!fields.custom) return {};
    // The page empties a year it does not take; the year is then missing.
    const bool yearGiven = !Trim(fields.customYear).empty() && CustomYearAccepted(fields.customYear, nextYear);
    const std::pair<bool, const char*> typed[] = {{!Trim(fields.customMake).empty(), "CustomCarMake"},
                                                  {yearGiven, "CustomCarYear"},
                                                  {!Trim(fields.customModel).empty(), "CustomCarModel"},
                                                  {!Trim(fields.customStyle).empty(), "CustomCarStyle"}};
    for (const auto& [given, field] : typed)
        if (!given) return {"Please enter your car's make, year, model and style.", field};
    return {};
}

// Only a new car must have a current odometer; an existing car's empty field passes.
Refusal OdometerRefusal(const CarFields& fields) {
    if (!fields.newCar || !Trim(fields.currentOdometer).empty()) return {};
    return {
        "Please enter a value for your car's current odometer.  If you don't know for sure what it is, just make "
        "an estimated guess.  Jorvane needs a basis to begin recommending services.",
        "CarCurrentOdometer"};
}

std::string StyleRefusal() {
    return "Please choose a Style before saving your car.";
}

Refusal CarRefusal(const CarFields& fields, int nextYear) {
    Refusal refusal = CustomCarRefusal(fields, nextYear);
    return refusal.message.empty() ? OdometerRefusal(fields) : refusal;
}

}  // namespace savechecks
