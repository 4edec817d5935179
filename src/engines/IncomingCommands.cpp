// SPDX-License-Identifier: MIT
#include "engines/IncomingCommands.h"

#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "engines/IpcFields.h"

#include <map>

namespace {

// The browser hook's mode for a caller that wants every URL in a window of its own.
constexpr char kNoFrameMergingMode[] = "iexplore-noframemerging";
// The mode of an engine's own navigations: the answer is whether the agent took the URL.
constexpr char kEngineNavigationMode[] = "engine-navigation";

bool OpenUrlCommand(const wxString& payload, UrlRouting& routing)
{
    // An empty payload only starts the browser when no session is open; if a session is open, it
    // goes on as a strict open with an empty URL.
    if (payload.empty() && !routing.HasOpenSessions())
        return routing.OpenBrowser();
    OpenUrlRequest request;
    request.url = payload;
    request.strictConfiguration = true;
    return routing.OpenUrl(request);
}

bool BrowserHookCommand(const wxString& payload, UrlRouting& routing)
{
    const std::vector<wxString> fields = SplitFields(payload);
    const wxString mode = FieldAt(fields, 0);
    OpenUrlRequest request;
    request.configurationId = FieldAt(fields, 1);
    request.url = FieldAt(fields, 2);
    // A mode other than the two known ones leaves both flags false.
    request.noFrameMerging = mode == kNoFrameMergingMode;
    request.fromEngine = mode == kEngineNavigationMode;
    LogPrintfWide("BrowserHook mode='%s' session='%s' url='%s'", mode, request.configurationId,
                  HideUrlPasswords(request.url));
    return routing.OpenUrl(request);
}

bool OpenSessionCommand(const wxString& payload, UrlRouting& routing)
{
    OpenUrlRequest request;
    const size_t space = payload.find(' ');
    request.configurationId = payload.substr(0, space);
    if (space != wxString::npos)
        request.url = payload.substr(space + 1);
    request.strictConfiguration = true;
    return routing.OpenUrl(request);
}

bool OpenUrlExCommand(const wxString& payload, UrlRouting& routing)
{
    const std::vector<wxString> fields = SplitFields(payload);
    OpenUrlRequest request;
    request.url = FieldAt(fields, 0);
    request.configurationId = FieldAt(fields, 1);
    request.requester = FieldAt(fields, 2);
    // Only the exact text "DisplayError" turns error display on.
    request.displayError = FieldAt(fields, 3) == "DisplayError";
    // An empty or missing field counts as strict.
    request.strictConfiguration = FieldAt(fields, 4) != "0";
    return routing.OpenUrl(request);
}

bool BrowserAckCommand(const wxString&, UrlRouting& routing)
{
    // The payload is ignored, and the command always counts as handled.
    routing.OnBrowserAck();
    return true;
}

using CommandHandler = bool (*)(const wxString& payload, UrlRouting& routing);

const std::map<std::string, CommandHandler>& Handlers()
{
    // Built once on first use; keys are matched exactly against the raw topic bytes, case
    // included.
    static const std::map<std::string, CommandHandler> handlers = {
        {"OpenUrl", OpenUrlCommand},         {"BrowserHook", BrowserHookCommand},
        {"OpenSession", OpenSessionCommand}, {"OpenUrlEx", OpenUrlExCommand},
        {"OpenBrowserACK", BrowserAckCommand},
    };
    return handlers;
}

// The decoder refuses overlong forms, surrogates and values past U+10FFFF, which a
// round trip through the wide text would not preserve.
bool DecodeUtf8(const std::string& bytes, wxString& text)
{
    text = wxString::FromUTF8(bytes.data(), bytes.size());
    // Any byte sequence whose re-encoding differs from the input is refused, so only exact UTF-8
    // reaches a handler.
    return text.utf8_string() == bytes;
}

}  // namespace

bool DispatchIncomingCommand(const std::string& topicBytes, const std::string& payloadBytes, UrlRouting& routing)
{
    // The size is checked before decoding, so an oversized payload is never converted.
    if (payloadBytes.size() > kMaxPayloadBytes) {
        LogPrintf("IPC command refused: payload of %zu bytes, at most %zu are accepted", payloadBytes.size(),
                  kMaxPayloadBytes);
        return false;
    }
    wxString topic;
    wxString payload;
    if (!DecodeUtf8(topicBytes, topic) || !DecodeUtf8(payloadBytes, payload)) {
        LogPrintf("IPC command refused: not UTF-8 text");
        return false;
    }
    LogPrintfWide("IPC %s(%s)\n", topic, HideUrlPasswords(payload));
    // The lookup uses the raw topic bytes, which equal the decoded topic after the round-trip
    // check; an unknown topic answers false without calling any handler.
    const auto handler = Handlers().find(topicBytes);
    return handler != Handlers().end() && handler->second(payload, routing);
}
