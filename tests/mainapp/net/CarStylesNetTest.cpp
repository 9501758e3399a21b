#include "mainapp/net/CarStylesNet.h"

#include <functional>

#include "shared/core/FileVersion.h"
#include "shared/data/MaintenancePlan.h"
#include "tests/mainapp/net/NetTest.h"

namespace jv::test {
namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;
using TextPairs = std::vector<CCarStylesNet::TextPair>;

class CarStylesNet : public NetTest {
protected:
    CarStylesNet() { version = GetJVShortVersion(version); }

    // The one request the server saw, checked against the method and the parameters after
    // "strVersion".
    void ExpectOneCall(const std::string& method, Parameters parameters) {
        EXPECT_TRUE(server.Problems().empty()) << ::testing::PrintToString(server.Problems());
        const auto calls = server.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].soapMethod, method);
        parameters.insert(parameters.begin(), {"strVersion", version});
        EXPECT_EQ(calls[0].parameters, parameters);
    }

    std::string version;
    CCarStylesNet carStyles;
};

TEST_F(CarStylesNet, ConnectAsksTheDocumentWithItsReason) {
    EXPECT_TRUE(carStyles.connect());
    EXPECT_EQ(carStyles.m_pConn, &document.connection);
    ASSERT_EQ(document.reasons.size(), 1u);
    EXPECT_EQ(document.reasons[0],
              "to obtain car make, model, style and maintenance information.  If you choose not to connect, you can "
              "enter your own custom car data.");

    document.refuse = true;
    EXPECT_FALSE(carStyles.connect());
    EXPECT_EQ(carStyles.m_pConn, nullptr);
    EXPECT_NE(Trace().find("CCarStylesNet::connect"), std::string::npos);
    EXPECT_NE(Trace().find("m_pConn == NULL"), std::string::npos);

    IConnectionSource::Install(nullptr);
    EXPECT_FALSE(carStyles.connect());
}

TEST_F(CarStylesNet, EveryOperationFailsQuietlyWithoutAConnection) {
    std::vector<std::string> years{"kept"};
    std::vector<CMake> makes;
    std::vector<CModel> models;
    TextPairs pairs;
    CMaintenancePlan plan;
    EXPECT_FALSE(carStyles.getAllYears(years));
    EXPECT_FALSE(carStyles.getYears(years, "1"));
    EXPECT_FALSE(carStyles.getAllMakes(makes));
    EXPECT_FALSE(carStyles.getMakesByYear(makes, "2004"));
    EXPECT_FALSE(carStyles.getModels(models, "2004", "1"));
    EXPECT_FALSE(carStyles.getStyles(pairs, "2004", "1", "2"));
    EXPECT_FALSE(carStyles.getDriveTypes(pairs, "3"));
    EXPECT_FALSE(carStyles.getEngines(pairs, "3"));
    EXPECT_FALSE(carStyles.getTransmissions(pairs, "3"));
    EXPECT_FALSE(carStyles.getMaintenancePlan("a", "b", "c", "d", "e", "f", "g", "h", "i", plan));
    EXPECT_EQ(years, std::vector<std::string>{"kept"});
    EXPECT_TRUE(server.Calls().empty());
    EXPECT_EQ(Trace().find("CCarStylesNet::"), std::string::npos);
}

TEST_F(CarStylesNet, ListsAreReadFromTheAnswer) {
    struct Case {
        const char* method;
        Parameters parameters;                  // after "strVersion"
        std::string data;                       // the answer's list
        std::function<bool(std::string&)> run;  // the operation; fills a printable result
        std::string expected;
    };
    const auto printYears = [](const std::vector<std::string>& list) {
        std::string out;
        for (const auto& y : list) out += y + ";";
        return out;
    };
    const auto printPairs = [](const TextPairs& list) {
        std::string out;
        for (const auto& [first, second] : list) out += first + "=" + second + ";";
        return out;
    };
    const Case cases[] = {
        {"getAllYears",
         {},
         "<ModelYear>2005</ModelYear><ModelYear>2004</ModelYear>",
         [&](std::string& out) {
             std::vector<std::string> years{"old"};
             const bool ok = carStyles.getAllYears(years);
             out = printYears(years);
             return ok;
         },
         "2005;2004;"},
        {"getYears",
         {{"makeID", "7"}},
         "<years><ModelYear>1999</ModelYear></years>",
         [&](std::string& out) {
             std::vector<std::string> years;
             const bool ok = carStyles.getYears(years, "7");
             out = printYears(years);
             return ok;
         },
         "1999;"},
        {"getAllMakes",
         {},
         "<make><MakeID>1</MakeID><Make>Acura</Make></make><make><Make>BMW</Make><MakeID>2</MakeID></make>",
         [&](std::string& out) {
             std::vector<CMake> makes(3);
             const bool ok = carStyles.getAllMakes(makes);
             for (const auto& m : makes) out += m.MakeID + "=" + m.Make + ";";
             return ok;
         },
         "1=Acura;2=BMW;"},
        {"getMakes",
         {{"year", "2004"}},
         "<make><MakeID>9</MakeID><Make>Saab &amp; Co</Make></make>",
         [&](std::string& out) {
             std::vector<CMake> makes;
             const bool ok = carStyles.getMakesByYear(makes, "2004");
             for (const auto& m : makes) out += m.MakeID + "=" + m.Make + ";";
             return ok;
         },
         "9=Saab & Co;"},
        {"getModels",
         {{"makeID", "9"}, {"year", "2004"}},
         "<model><ModelID>90</ModelID><Model>9-3</Model></model>",
         [&](std::string& out) {
             std::vector<CModel> models;
             const bool ok = carStyles.getModels(models, "2004", "9");
             for (const auto& m : models) out += m.ModelID + "=" + m.Model + ";";
             return ok;
         },
         "90=9-3;"},
        {"getStyles",
         {{"makeID", "9"}, {"modelID", "90"}, {"year", "2004"}},
         "<style><StyleID>s1</StyleID><Style>Arc Sedan</Style></style><style><StyleID>s2</StyleID></style>",
         [&](std::string& out) {
             TextPairs styles;
             const bool ok = carStyles.getStyles(styles, "2004", "9", "90");
             out = printPairs(styles);
             return ok;
         },
         "Arc Sedan=s1;=s2;"},
        {"getDriveTypes",
         {{"styleID", "s1"}},
         "<drivetype><DriveType>FWD</DriveType></drivetype>",
         [&](std::string& out) {
             TextPairs list;
             const bool ok = carStyles.getDriveTypes(list, "s1");
             out = printPairs(list);
             return ok;
         },
         "FWD=FWD;"},
        {"getEngines",
         {{"styleID", "s1"}},
         "<engine><Engine>2.0L I4</Engine></engine><engine><Engine>V6</Engine></engine>",
         [&](std::string& out) {
             TextPairs list;
             const bool ok = carStyles.getEngines(list, "s1");
             out = printPairs(list);
             return ok;
         },
         "2.0L I4=2.0L I4;V6=V6;"},
        {"getTransmissions",
         {{"styleID", "s1"}},
         "<transmission><Transmission>5-speed</Transmission></transmission>",
         [&](std::string& out) {
             TextPairs list;
             const bool ok = carStyles.getTransmissions(list, "s1");
             out = printPairs(list);
             return ok;
         },
         "5-speed=5-speed;"},
        {"getAllMakes",
         {},
         "",
         [&](std::string& out) {
             std::vector<CMake> makes(2);
             const bool ok = carStyles.getAllMakes(makes);
             out = std::to_string(makes.size());
             return ok;
         },
         "0"},
    };
    ASSERT_TRUE(carStyles.connect());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.expected);
        server.Enqueue(SoapReply::PlainResult(std::string(c.method), c.data));
        const size_t before = server.Calls().size();
        std::string result;
        EXPECT_TRUE(c.run(result));
        EXPECT_EQ(result, c.expected);
        const auto calls = server.Calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().soapMethod, c.method);
        Parameters parameters = c.parameters;
        parameters.insert(parameters.begin(), {"strVersion", version});
        EXPECT_EQ(calls.back().parameters, parameters);
    }
    EXPECT_TRUE(server.Problems().empty()) << ::testing::PrintToString(server.Problems());
    EXPECT_EQ(shell.pumps, 0);  // the list calls show no status window
}

TEST_F(CarStylesNet, AnEntryWithoutItsFieldsStopsTheList) {
    struct Case {
        const char* method;
        std::string data;
        std::function<bool(size_t&)> run;  // the operation; gives the number of entries read
        size_t read;                       // entries read before the faulty one
        const char* traced;
    };
    const Case cases[] = {
        {"getAllMakes", "<make><MakeID>1</MakeID><Make>Acura</Make></make><make><Make>BMW</Make></make>",
         [&](size_t& n) {
             std::vector<CMake> makes;
             const bool ok = carStyles.getAllMakes(makes);
             n = makes.size();
             return ok;
         },
         1, "pnodeMakeID == NULL"},
        {"getMakes", "<make><MakeID>1</MakeID></make>",
         [&](size_t& n) {
             std::vector<CMake> makes;
             const bool ok = carStyles.getMakesByYear(makes, "2004");
             n = makes.size();
             return ok;
         },
         0, "pnodeMakeName == NULL"},
        {"getModels", "<model><Model>9-5</Model></model>",
         [&](size_t& n) {
             std::vector<CModel> models;
             const bool ok = carStyles.getModels(models, "2004", "9");
             n = models.size();
             return ok;
         },
         0, "pnodeModelID == NULL"},
        {"getStyles", "<style><Style>Arc</Style></style>",
         [&](size_t& n) {
             TextPairs list;
             const bool ok = carStyles.getStyles(list, "2004", "9", "90");
             n = list.size();
             return ok;
         },
         0, "pnodeStyleID == NULL"},
        {"getEngines", "<engine><Engine>V6</Engine></engine><engine/>",
         [&](size_t& n) {
             TextPairs list;
             const bool ok = carStyles.getEngines(list, "s1");
             n = list.size();
             return ok;
         },
         1, "pnodeEngineValue == NULL"},
    };
    ASSERT_TRUE(carStyles.connect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traced);
        server.Enqueue(SoapReply::PlainResult(c.method, c.data));
        size_t read = 99;
        EXPECT_FALSE(c.run(read));
        EXPECT_EQ(read, c.read);
        EXPECT_NE(Trace().find(c.traced), std::string::npos);
    }
}

TEST_F(CarStylesNet, AnAnswerThatIsNoListIsAFailure) {
    ASSERT_TRUE(carStyles.connect());
    const SoapReply replies[] = {
        SoapReply::Status(200, "<make><MakeID>1", "text/xml"),
        SoapReply::Status(200, "<?xml version=\"1.0\"?><makes><make><MakeID>1</MakeID><Make>A</Make></make></makes>",
                          "text/xml"),
        SoapReply::Fault("soap:Server", "database offline"),
    };
    for (const SoapReply& reply : replies) {
        SCOPED_TRACE(reply.response.body);
        server.Enqueue(reply);
        std::vector<CMake> makes{CMake{"5", "Kept"}};
        EXPECT_FALSE(carStyles.getAllMakes(makes));
        EXPECT_EQ(makes, (std::vector<CMake>{CMake{"5", "Kept"}}));
    }
    EXPECT_NE(Trace().find("failed CJVSOAP::GetResponse() call"), std::string::npos);
    // An answer that arrived, even a bad one, leaves the connection up.
    EXPECT_EQ(document.connection.GetState(), 2);
}

std::string PlanItem(const std::string& item, const std::string& action, const std::string& more = "") {
    return "<maintenanceItem><ItemDescription>" + item + "</ItemDescription><ActionDescription>" + action +
           "</ActionDescription>" + more + "</maintenanceItem>";
}

TEST_F(CarStylesNet, AMaintenancePlanIsReadItemByItem) {
    ASSERT_TRUE(carStyles.connect());
    server.Enqueue(SoapReply::PlainResult(
        "getMaintenancePlan",
        PlanItem(
            "ENGINE OIL", "replace",
            "<InitialMiles>3000</InitialMiles><InitialMonths>3</InitialMonths><IntervalMiles>3000 mi</IntervalMiles>"
            "<IntervalMonths>6</IntervalMonths><MVC_Qualifiers>Q1</MVC_Qualifiers>"
            "<Non_MVC_Qualifiers>Q2</Non_MVC_Qualifiers><ServiceType>EVERY SERVICE</ServiceType>"
            "<ServiceIndicator>Yes</ServiceIndicator>") +
            PlanItem("Engine Oil", "REPLACE", "<IntervalMiles>5000</IntervalMiles>") +
            PlanItem("tires", "rotate", "<ServiceIndicator></ServiceIndicator><IntervalMiles>junk</IntervalMiles>") +
            "<maintenanceItem/>"));
    CMaintenancePlan plan;
    plan.Items.resize(4);
    plan.Name = "kept";
    ASSERT_TRUE(
        carStyles.getMaintenancePlan("Saab", "9-3", "2004", "Base style", "FWD", "2.0L", "5-speed", "N", "USA", plan));
    ExpectOneCall("getMaintenancePlan", {{"Make", "Saab"},
                                         {"Model", "9-3"},
                                         {"Year", "2004"},
                                         {"Style", ""},
                                         {"DriveType", "FWD"},
                                         {"Engine", "2.0L"},
                                         {"Transmission", "5-speed"},
                                         {"SevereServiceFlag", "N"},
                                         {"Region", "USA"}});
    EXPECT_EQ(plan.Name, "kept");
    // The second item has the same display text as the first once capitalised: dropped, so the
    // ids skip its position.
    ASSERT_EQ(plan.Items.size(), 3u);
    const CMaintenancePlanItem& oil = plan.Items[0];
    EXPECT_EQ(oil.MaintenancePlanItemID, 0);
    EXPECT_EQ(oil.ITEM_DESCRIPTION, "Engine Oil");
    EXPECT_EQ(oil.ACTION_DESCRIPTION, "Replace");
    EXPECT_EQ(oil.DisplayText, "Engine Oil - Replace");
    EXPECT_EQ(oil.INITIAL_MILEAGE, 3000);
    EXPECT_EQ(oil.INITIAL_MONTH, 3);
    EXPECT_EQ(oil.INTERVAL_MILEAGE, 3000);
    EXPECT_EQ(oil.INTERVAL_MONTH, 6);
    EXPECT_EQ(oil.MVC_Qualifiers, "Q1");
    EXPECT_EQ(oil.Non_MVC_Qualifiers, "Q2");
    EXPECT_EQ(oil.Service_Type, "Every Service");
    EXPECT_EQ(oil.Service_Indicator, 'Y');
    EXPECT_EQ(oil.severe_service_flag, 'S');

    const CMaintenancePlanItem& tires = plan.Items[1];
    EXPECT_EQ(tires.MaintenancePlanItemID, 2);
    EXPECT_EQ(tires.DisplayText, "Tires - Rotate");
    EXPECT_EQ(tires.INTERVAL_MILEAGE, 0);
    EXPECT_EQ(tires.Service_Indicator, 'N');  // an empty indicator keeps the default

    const CMaintenancePlanItem& empty = plan.Items[2];
    EXPECT_EQ(empty.MaintenancePlanItemID, 3);
    EXPECT_EQ(empty.DisplayText, " - ");

    // The search shows the status window.
    ASSERT_EQ(shell.dialogs.size(), 1u);
    EXPECT_EQ(shell.dialogs[0].message,
              "Jorvane is searching our database of 10,000+ maintenance plans to find one for your car!");
    EXPECT_EQ(shell.dialogs[0].destroyed, 1);
    EXPECT_GT(shell.pumps, 0);
}

TEST_F(CarStylesNet, AbsurdPlanNumbersAreStoredAsNoneOrAsTheLargestThePlanHolds) {
    // Each text as every one of the item's four numbers: a negative count is none, a number
    // beyond what the plan holds is the largest it holds (never due), a fraction is cut.
    const struct {
        const char* text;
        int stored;
    } cases[] = {
        {"-1", 0},
        {"-2147483649", 0},
        {"1e308", 2147483647},
        {"1E4", 10000},
        {"99999999999999999999999", 2147483647},
        {"2147483648", 2147483647},
        {"2147483647", 2147483647},
        {"7500.9", 7500},
        {"+12", 12},
        {"inf", 0},
        {"nan", 0},
        {"-0", 0},
    };
    ASSERT_TRUE(carStyles.connect());
    std::string items;
    for (const auto& c : cases) {
        const std::string text = c.text;
        items += PlanItem(std::string("item ") + c.text, "check",
                          "<InitialMiles>" + text + "</InitialMiles><InitialMonths>" + text +
                              "</InitialMonths><IntervalMiles>" + text + "</IntervalMiles><IntervalMonths>" + text +
                              "</IntervalMonths>");
    }
    server.Enqueue(SoapReply::PlainResult("getMaintenancePlan", items));
    CMaintenancePlan plan;
    ASSERT_TRUE(
        carStyles.getMaintenancePlan("Saab", "9-3", "2004", "Base style", "FWD", "2.0L", "5-speed", "N", "USA", plan));
    ASSERT_EQ(plan.Items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const CMaintenancePlanItem& item = plan.Items[i];
        EXPECT_EQ(item.INITIAL_MILEAGE, cases[i].stored);
        EXPECT_EQ(item.INITIAL_MONTH, cases[i].stored);
        EXPECT_EQ(item.INTERVAL_MILEAGE, cases[i].stored);
        EXPECT_EQ(item.INTERVAL_MONTH, cases[i].stored);
    }
}

TEST_F(CarStylesNet, AMaintenancePlanSearchThatFindsNothingLeavesThePlanAlone) {
    ASSERT_TRUE(carStyles.connect());
    CMaintenancePlan plan;
    plan.Items.resize(2);

    // Any empty argument is refused before anything is sent.
    EXPECT_FALSE(carStyles.getMaintenancePlan("Saab", "9-3", "2004", "Arc", "FWD", "2.0L", "5-speed", "N", "", plan));
    EXPECT_TRUE(server.Calls().empty());
    EXPECT_NE(Trace().find("Missing required parameter for maintenance plan. Make = Saab, Model = 9-3, Year = 2004, "
                           "Style = Arc, DriveType = FWD, DrivingCondition = N, EngineCode = 2.0L, "
                           "TransmissionCode = 5-speed, Region = "),
              std::string::npos);

    server.Enqueue(SoapReply::PlainResult("getMaintenancePlan", ""));
    EXPECT_FALSE(
        carStyles.getMaintenancePlan("Saab", "9-3", "2004", "Arc", "FWD", "2.0L", "5-speed", "S", "USA", plan));
    server.Enqueue(SoapReply::Status(200, "not xml", "text/xml"));
    EXPECT_FALSE(
        carStyles.getMaintenancePlan("Saab", "9-3", "2004", "Arc", "FWD", "2.0L", "5-speed", "S", "USA", plan));
    EXPECT_EQ(plan.Items.size(), 2u);
    ASSERT_EQ(server.Calls().size(), 2u);
    EXPECT_EQ(server.Calls()[0].parameters[4], (std::pair<std::string, std::string>{"Style", "Arc"}));
}

TEST_F(CarStylesNet, TheRequestForMakesOfAYearIsWrittenByteForByte) {
    ASSERT_TRUE(carStyles.connect());
    server.Enqueue(SoapReply::PlainResult("getMakes", ""));
    std::vector<CMake> makes;
    ASSERT_TRUE(carStyles.getMakesByYear(makes, "2004"));

    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<jv:getMakes xmlns:jv=\"http://jorvane.com/webservices/jvs/\"><jv:strVersion>" +
        version + "</jv:strVersion><jv:year>2004</jv:year></jv:getMakes></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::string expected =
        "POST /webservices/jvs/jvs.asmx HTTP/1.1\r\n"
        "Host: " +
        server.Host() +
        "\r\n"
        "Authorization: Basic anZ1c2VyOk5xNXZkckwlbTN0dDg=\r\n"
        "Accept: */*\r\n"
        "Content-Type: text/xml; charset=\"UTF-8\"\r\n"
        "SOAPAction: \"http://jorvane.com/webservices/jvs/getMakes\"\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\n"
        "\r\n" +
        body;
    ASSERT_EQ(server.Calls().size(), 1u);
    EXPECT_EQ(server.Calls()[0].request.raw, expected);
}

}  // namespace
}  // namespace jv::test
