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
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A server that has said everything it will say, as the client's whole transport.
class MemoryServer : public Transport {
public:
    MemoryServer(const uint8_t* data, size_t size, TransportOwner& owner)
        : data(data), left(size), owner(owner), socket(::open("/dev/null", O_RDONLY))  // never read
    {
    }
    ~MemoryServer() override { Close(); }

    long Send(const void*, size_t length) override { return static_cast<long>(length); }
    long Receive(void* buffer, size_t length) override
    {
        if (left == 0) {
            owner.Fail(ErrorClass::Local, "closed by the server");
            return -1;
        }
        const size_t taken = length < left ? length : left;
        memcpy(buffer, data, taken);
        data += taken;
        left -= taken;
        return static_cast<long>(taken);
    }
    bool HasPendingInput() const override { return true; }
    int Wait(bool, int) override { return 1; }
    int Descriptor() const override { return socket; }
    void Close() override
    {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }

private:
    const uint8_t* data;
    size_t left;
    TransportOwner& owner;
    int socket;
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
    ProtocolClient proto(nullptr);
    proto.UseTransport(std::make_unique<MemoryServer>(data + 1, size - 1, proto.Channel()));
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
