// SPDX-License-Identifier: MIT
// What a browser writes to its native messaging host: the host reads messages until the stream
// ends or one is refused. A message read writes back and reads again as the same value, no
// message is over the limit, and the host answers the same bytes without a crash.
#include "engines/NativeMessageFraming.h"
#include "nativehost/EngineNavigationHost.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void CheckRoundTrip(const NativeMessage& message)
{
    if (message.length > kMaxNativeMessageBytes)
        abort();
    std::stringstream written;
    if (!WriteNativeMessage(written, message.value))
        return;
    const NativeMessage again = ReadNativeMessage(written);
    if (again.result != NativeRead::kMessage || again.value != message.value)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    for (;;) {
        const NativeMessage message = ReadNativeMessage(in);
        if (message.result != NativeRead::kMessage)
            break;
        CheckRoundTrip(message);
    }

    std::istringstream again(bytes);
    std::ostringstream answers;
    std::ostringstream errors;
    EngineNavigationHost host("office", [](const std::string&, const std::string& url) { return url.size() % 2 == 0; });
    const int status = host.Run(again, answers, errors);
    if ((status == 0) != errors.str().empty())
        abort();
    return 0;
}
