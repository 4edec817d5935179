// SPDX-License-Identifier: MIT
// Requests as bytes arrive on the IPC socket: the first byte picks how the rest is cut into the
// pieces the reader is fed, so that every split of a length or the magic is tried. A complete
// request encodes back to the bytes it was read from and stays within the limits; what the
// reader takes is then dispatched as the agent's service does.
#include "engines/IncomingCommands.h"
#include "engines/IpcFrame.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class AnsweringRouting : public UrlRouting {
public:
    bool OpenUrl(const OpenUrlRequest& request) override { return !request.url.empty(); }
    bool OpenBrowser() override { return true; }
    bool HasOpenSessions() const override { return false; }
    void OnBrowserAck() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    IpcRequestReader reader;
    size_t fed = 0;
    while (fed < bytes.size() && reader.Current() == IpcRequestReader::Status::kNeedMore) {
        const std::string_view next = bytes.substr(fed, piece);
        reader.Feed(next);
        fed += next.size();
    }
    if (reader.Current() == IpcRequestReader::Status::kComplete) {
        if (reader.Topic().size() > kMaxTopicBytes || reader.Payload().size() > kMaxPayloadBytes)
            abort();
        const std::optional<std::string> encoded = EncodeIpcRequest(reader.Topic(), reader.Payload());
        if (!encoded || bytes.substr(0, encoded->size()) != *encoded)
            abort();
        AnsweringRouting routing;
        (void)DispatchIncomingCommand(reader.Topic(), reader.Payload(), routing);
    }
    if (reader.Current() == IpcRequestReader::Status::kRefused && reader.Refusal().empty())
        abort();
    return 0;
}
