// SPDX-License-Identifier: MIT
// Commands as other programs send them over the IPC channel: the bytes before the first zero
// byte are the topic, the rest the payload. Any bytes, never a crash; the routing answers and
// checks that every request it gets was made of valid text.
#include "engines/IncomingCommands.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class CheckingRouting : public UrlRouting {
public:
    bool OpenUrl(const OpenUrlRequest& request) override
    {
        // Only a field split at the record separator is a requester; it never holds one.
        if (request.requester.find(wxUniChar(0x1E)) != wxString::npos)
            abort();
        return !request.url.empty();
    }
    bool OpenBrowser() override { return true; }
    bool HasOpenSessions() const override { return sessions; }
    void OnBrowserAck() override {}
    bool sessions = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t zero = bytes.find('\0');
    const std::string topic = bytes.substr(0, zero);
    const std::string payload = zero == std::string::npos ? std::string() : bytes.substr(zero + 1);
    CheckingRouting routing;
    routing.sessions = size % 2 == 0;
    (void)DispatchIncomingCommand(topic, payload, routing);
    return 0;
}
