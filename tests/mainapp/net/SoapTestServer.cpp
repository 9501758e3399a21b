#include "tests/mainapp/net/SoapTestServer.h"

#include "mainapp/net/JVSOAP.h"
#include "platform/xml/Document.h"

namespace jv::test {
namespace {

const char kEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kServicePath[] = "/webservices/jvs/jvs.asmx";
// "jvuser:Nq5vdrL%m3tt8" in Base64.
const char kAuthorization[] = "Basic anZ1c2VyOk5xNXZkckwlbTN0dDg=";

// Reads the SOAP side of the call and notes what the service would refuse.
SoapCall CheckCall(const RecordedRequest& request) {
    SoapCall call{request, {}, {}, {}};
    auto& problems = call.problems;
    if (request.method != "POST") problems.push_back("method " + request.method);
    if (request.target != kServicePath) problems.push_back("path " + request.target);
    if (request.Header("Authorization") != kAuthorization) {
        problems.push_back("credentials '" + request.Header("Authorization") + "'");
    }
    if (request.Header("Content-Type").rfind("text/xml", 0) != 0) {
        problems.push_back("content type '" + request.Header("Content-Type") + "'");
    }

    xml::Document doc;
    if (!doc.LoadXml(request.body)) {
        problems.push_back("body is not XML: " + doc.LastError().reason);
        return call;
    }
    doc.RegisterNamespace("env", kEnvelopeNamespace);
    doc.RegisterNamespace("jv", CJVSOAP::kNamespaceURI);
    const auto bodyChildren = doc.SelectNodes("/env:Envelope/env:Body/*");
    const auto methods = doc.SelectNodes("/env:Envelope/env:Body/jv:*");
    if (bodyChildren.size() != 1 || methods.size() != 1) {
        problems.push_back("the body does not hold exactly one method element in the service's namespace");
        return call;
    }
    call.soapMethod = methods.front().Name();
    const std::string expectedAction = std::string("\"") + CJVSOAP::kNamespaceURI + call.soapMethod + "\"";
    if (request.Header("SOAPAction") != expectedAction) {
        problems.push_back("SOAPAction " + request.Header("SOAPAction") + " for method " + call.soapMethod);
    }
    const auto parameters = methods.front().SelectNodes("jv:*");
    if (parameters.size() != methods.front().Children().size()) {
        problems.push_back("a parameter of " + call.soapMethod + " is not in the service's namespace");
    }
    for (const auto& parameter : parameters) call.parameters.emplace_back(parameter.Name(), parameter.Text());
    return call;
}

}  // namespace

SoapReply SoapReply::Envelope(const std::string& content) {
    return Status(200,
                  std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") +
                      kEnvelopeNamespace + "\"><soap:Body>" + content + "</soap:Body></soap:Envelope>",
                  "text/xml; charset=utf-8");
}

SoapReply SoapReply::Result(const std::string& method, const std::string& result) {
    return Envelope("<" + method + "Response xmlns=\"" + CJVSOAP::kNamespaceURI + "\"><" + method + "Result>" + result +
                    "</" + method + "Result></" + method + "Response>");
}

SoapReply SoapReply::PlainResult(const std::string& method, const std::string& data) {
    return Result(method, "<data xmlns=\"\">" + data + "</data>");
}

SoapReply SoapReply::Fault(const std::string& code, const std::string& text) {
    SoapReply reply =
        Envelope("<soap:Fault><faultcode>" + code + "</faultcode><faultstring>" + text + "</faultstring></soap:Fault>");
    reply.response.status = 500;
    return reply;
}

SoapReply SoapReply::Status(int status, const std::string& body, const std::string& contentType) {
    SoapReply reply;
    reply.response.status = status;
    reply.response.headers = {{"Content-Type", contentType}};
    reply.response.body = body;
    return reply;
}

SoapReply SoapReply::Stall() {
    SoapReply reply = Envelope("");
    reply.response.delayMs = 60000;
    return reply;
}

SoapReply SoapReply::Drip(const std::string& content) {
    SoapReply reply = Envelope(content);
    reply.response.dripMs = 200;
    return reply;
}

SoapTestServer::SoapTestServer() : http_([this](const RecordedRequest& request) { return Answer(request); }) {}

CannedResponse SoapTestServer::Answer(const RecordedRequest& request) {
    SoapCall call = CheckCall(request);
    std::lock_guard<std::mutex> lock(mutex_);
    SoapReply reply;
    if (!call.problems.empty()) {
        reply = SoapReply::Status(400, "the request does not match the service");
    } else if (replies_.empty()) {
        call.problems.push_back("no reply scripted for " + call.soapMethod);
        reply = SoapReply::Fault("soap:Server", "no reply scripted");
    } else {
        reply = std::move(replies_.front());
        replies_.pop_front();
    }
    calls_.push_back(std::move(call));
    return reply.response;
}

void SoapTestServer::Enqueue(SoapReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back(std::move(reply));
}

std::vector<SoapCall> SoapTestServer::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> SoapTestServer::Problems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> problems;
    for (const auto& call : calls_) problems.insert(problems.end(), call.problems.begin(), call.problems.end());
    return problems;
}

}  // namespace jv::test
