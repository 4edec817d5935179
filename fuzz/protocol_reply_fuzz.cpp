// SPDX-License-Identifier: MIT
// Whatever a server answers to a command: the first byte picks the command's shape (a document
// into memory, a package into a stream, output data to give), the rest are the server's bytes,
// served from memory. Never a crash, never a read past a buffer, and an announced size never
// reserves more than the memory sink's bound.
#include "protocol/MemorySink.h"
#include "protocol/ProtocolClient.h"

#include <wx/init.h>
#include <wx/stream.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The protocol client over a server that has said everything it will say.
class MemoryServerProto : public ProtocolClient {
public:
    MemoryServerProto(const uint8_t* data, size_t size) : ProtocolClient(static_cast<RunContext*>(nullptr)), data(data), left(size)
    {
        socket = ::open("/dev/null", O_RDONLY);  // never read: the bytes come from memory
        flags = IO_CONNECTED | IO_OPEN;
    }
    ~MemoryServerProto() override { CloseSocket(); }

protected:
    long Send(const void*, size_t length) override { return static_cast<long>(length); }
    long Receive(void* buffer, size_t length) override
    {
        if (left == 0) {
            SetError(kErrorLocal, "closed by the server", false);
            return -1;
        }
        const size_t taken = length < left ? length : left;
        memcpy(buffer, data, taken);
        data += taken;
        left -= taken;
        return static_cast<long>(taken);
    }
    bool HasPendingInput() override { return true; }
    void Close() override { CloseSocket(); }

private:
    const uint8_t* data;
    size_t left;
};

// Discards what it is given, so that a long block costs no memory.
class NullSink : public wxOutputStream {
protected:
    size_t OnSysWrite(const void*, size_t length) override { return length; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    if (size == 0)
        return 0;
    MemoryServerProto proto(data + 1, size - 1);
    static const unsigned char kOutData[] = "SIMPLE-PLAIN user 'p w'";
    const OutputData outData(kOutData, sizeof kOutData - 1);
    switch (data[0] % 4) {
    case 0: {
        wxMemoryBuffer buffer;
        (void)proto.Get("KW-CONFIG", buffer, data[0] & 0x10);
        if (buffer.GetBufSize() > MemorySink::kMaxReserveBytes + size + ByteChannel::kChunkBytes)
            abort();
        break;
    }
    case 1: {
        NullSink sink;
        wxString digest;
        proto.EnableProgress(true);
        proto.StartProgress(1 + data[0]);
        (void)proto.GetToStream("PACKAGE a.zip", sink, &digest);
        break;
    }
    case 2:
        (void)proto.AuthCommand("AUTH", 202, data[0] & 0x10, &outData);
        break;
    default:
        (void)proto.Feat("PLATFORM-LINUX-6.1");
        break;
    }
    return 0;
}
