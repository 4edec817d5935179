// SPDX-License-Identifier: MIT
#include "platform/binarypatch/Bsdiff40.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Eight magic bytes, then three 8-byte offsets at 8, 16 and 24.
constexpr size_t kHeaderBytes = 32;
constexpr size_t kOffsetBytes = 8;
constexpr char kMagic[] = "BSDIFF40";
// Diff and extra bytes pass through one buffer of this size, so memory stays fixed whatever the
// new size.
constexpr size_t kChunkBytes = 64 * 1024;
// bsdiff emits at most one control triple per byte of the new file, plus the closing one.
constexpr uint64_t kSpareControlTriples = 16;

// The format's sign-and-magnitude 64-bit little-endian integer.
int64_t ReadOffset(const uint8_t* bytes)
{
    // Little-endian, with the top bit of the last byte as the sign: 05 00 00 00 00 00 00 80 gives
    // magnitude 5 and value -5. Masking that bit keeps the magnitude under 2^63, so the cast
    // cannot overflow.
    uint64_t magnitude = bytes[7] & 0x7F;
    for (int i = 6; i >= 0; --i)
        magnitude = magnitude * 256 + bytes[i];
    const auto value = static_cast<int64_t>(magnitude);
    return (bytes[7] & 0x80) ? -value : value;
}

// One bzip2 stream held in memory, read in exact amounts.
class Bzip2Reader {
public:
    Bzip2Reader(const uint8_t* data, size_t length)
    {
        // A failed init leaves `ok` false, so every Read fails and the destructor skips the end
        // call.
        ok = BZ2_bzDecompressInit(&stream, 0, 0) == BZ_OK;
        // bzlib takes unsigned int lengths; a longer slice is simply cut, and reading past the
        // cut reports a truncated stream.
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        stream.avail_in = static_cast<unsigned int>(std::min<size_t>(length, UINT_MAX));
    }
    ~Bzip2Reader()
    {
        if (ok)
            BZ2_bzDecompressEnd(&stream);
    }
    Bzip2Reader(const Bzip2Reader&) = delete;
    Bzip2Reader& operator=(const Bzip2Reader&) = delete;

    // Fills exactly `length` bytes or fails.
    [[nodiscard]] bool Read(uint8_t* out, size_t length)
    {
        while (length > 0) {
            // Once the stream has ended, any bytes still requested mean the slice is shorter than
            // the control values claim.
            if (!ok || ended)
                return false;
            const unsigned int asked = static_cast<unsigned int>(std::min<size_t>(length, UINT_MAX));
            stream.next_out = reinterpret_cast<char*>(out);
            stream.avail_out = asked;
            const int result = BZ2_bzDecompress(&stream);
            const size_t produced = asked - stream.avail_out;
            // A call that produced nothing while no input is left can never progress, so it fails
            // instead of looping forever.
            if (result == BZ_STREAM_END)
                ended = true;
            else if (result != BZ_OK || (produced == 0 && stream.avail_in == 0))
                ok = false;
            out += produced;
            length -= produced;
        }
        return true;
    }

private:
    bz_stream stream{};
    bool ok = false;
    bool ended = false;
};

struct Header {
    uint64_t controlBytes = 0;
    uint64_t diffBytes = 0;
    uint64_t newSize = 0;
};

bool ReadHeader(const uint8_t* delta, size_t deltaSize, uint64_t maxNewSize, Header& header, std::string& error)
{
    // Only the eight letters are compared, not the string's terminator.
    if (deltaSize < kHeaderBytes || std::memcmp(delta, kMagic, kOffsetBytes) != 0) {
        error = "not a BSDIFF40 delta";
        return false;
    }
    const int64_t control = ReadOffset(delta + 8);
    const int64_t diff = ReadOffset(delta + 16);
    const int64_t newSize = ReadOffset(delta + 24);
    // Cannot wrap: deltaSize is at least 32 here.
    const uint64_t body = deltaSize - kHeaderBytes;
    // Ordered so no subtraction wraps: control fits the body, diff fits what remains, and extra
    // takes the rest. A 132-byte delta with control 40 and diff 50 has a body of 100 and an extra
    // block of 10.
    if (control < 0 || diff < 0 || newSize < 0 || static_cast<uint64_t>(control) > body ||
        static_cast<uint64_t>(diff) > body - static_cast<uint64_t>(control) ||
        static_cast<uint64_t>(newSize) > maxNewSize) {
        error = "BSDIFF40 header values out of range";
        return false;
    }
    header = {static_cast<uint64_t>(control), static_cast<uint64_t>(diff), static_cast<uint64_t>(newSize)};
    return true;
}

class DeltaApplier {
public:
    // The three streams lie back to back after the header; the header checks keep their slices
    // inside the delta.
    DeltaApplier(const uint8_t* delta, size_t deltaSize, const Header& header, const uint8_t* oldBytes,
                 size_t oldLength, const ByteSink& output)
        : control(delta + kHeaderBytes, header.controlBytes),
          diff(delta + kHeaderBytes + header.controlBytes, header.diffBytes),
          extra(delta + kHeaderBytes + header.controlBytes + header.diffBytes,
                 deltaSize - kHeaderBytes - header.controlBytes - header.diffBytes),
          old(oldBytes), oldSize(oldLength), newSize(header.newSize), sink(output), buffer(kChunkBytes)
    {
    }

    bool Run(std::string& error)
    {
        uint64_t triples = 0;
        while (newPos < newSize) {
            // A triple may write nothing when its diff and extra lengths are both zero, so the
            // count of triples, not newPos, bounds the loop. With newSize 100, the 117th triple
            // fails.
            if (++triples > newSize + kSpareControlTriples)
                return Fail(error, "too many BSDIFF40 control entries");
            if (!Step(error))
                return false;
        }
        return true;
    }

private:
    bool Step(std::string& error)
    {
        // A triple holds a diff length, an extra length and a seek over the old file.
        uint8_t raw[3 * kOffsetBytes];
        if (!control.Read(raw, sizeof raw))
            return Fail(error, "truncated BSDIFF40 control block");
        const int64_t diffLength = ReadOffset(raw);
        const int64_t extraLength = ReadOffset(raw + 8);
        const int64_t seek = ReadOffset(raw + 16);
        if (diffLength < 0 || extraLength < 0)
            return Fail(error, "BSDIFF40 control values out of range");
        const auto x = static_cast<uint64_t>(diffLength);
        const auto y = static_cast<uint64_t>(extraLength);
        // Each bound is a subtraction from positions already in range, so no sum can overflow.
        // With newSize 100, newPos 90 and x 6, y may be at most 4; x must also fit the old file
        // from oldPos, since diff bytes are added to old ones.
        if (x > newSize - newPos || x > oldSize - oldPos || y > newSize - newPos - x)
            return Fail(error, "BSDIFF40 control values out of range");
        if (!CopyDiff(x, error) || !CopyExtra(y, error))
            return false;
        // The next old position must stay inside the old file.
        if (seek < -static_cast<int64_t>(oldPos) || (seek > 0 && static_cast<uint64_t>(seek) > oldSize - oldPos))
            return Fail(error, "BSDIFF40 control values out of range");
        // The seek check keeps oldPos within 0..oldSize, so the conversion back to unsigned is
        // exact.
        oldPos = static_cast<uint64_t>(static_cast<int64_t>(oldPos) + seek);
        return true;
    }

    bool CopyDiff(uint64_t length, std::string& error)
    {
        while (length > 0) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
            if (!diff.Read(buffer.data(), part))
                return Fail(error, "truncated BSDIFF40 diff block");
            const uint8_t* from = old + oldPos;
            // The addition wraps modulo 256: diff byte 0xFF over old byte 0x02 gives 0x01.
            for (size_t i = 0; i < part; ++i)
                buffer[i] = static_cast<uint8_t>(buffer[i] + from[i]);
            if (!Emit(part, error))
                return false;
            // oldPos moves with newPos, which Emit has just advanced.
            oldPos += part;
            length -= part;
        }
        return true;
    }

    bool CopyExtra(uint64_t length, std::string& error)
    {
        while (length > 0) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
            // Extra bytes go to the output as they are, with no old bytes added.
            if (!extra.Read(buffer.data(), part))
                return Fail(error, "truncated BSDIFF40 extra block");
            if (!Emit(part, error))
                return false;
            length -= part;
        }
        return true;
    }

    bool Emit(size_t length, std::string& error)
    {
        if (!sink(buffer.data(), length))
            return Fail(error, "unable to write the patched file");
        // newPos advances only after the sink has accepted the bytes.
        newPos += length;
        return true;
    }

    static bool Fail(std::string& error, const char* text)
    {
        error = text;
        return false;
    }

    // Each reader owns its own bzip2 decoder over one slice of the delta.
    Bzip2Reader control;
    Bzip2Reader diff;
    Bzip2Reader extra;
    const uint8_t* old;
    uint64_t oldSize;
    uint64_t newSize;
    uint64_t oldPos = 0;
    uint64_t newPos = 0;
    // Held by reference; the caller's sink outlives the single Run inside ApplyBsdiff40.
    const ByteSink& sink;
    std::vector<uint8_t> buffer;
};

}  // namespace

bool ApplyBsdiff40(const uint8_t* delta, size_t deltaSize, const uint8_t* old, size_t oldSize, uint64_t maxNewSize,
                   const ByteSink& sink, std::string& error)
{
    Header header;
    if (!ReadHeader(delta, deltaSize, maxNewSize, header, error))
        return false;
    // The applier is built only after the header is checked, because its slices rely on those
    // checks.
    DeltaApplier applier(delta, deltaSize, header, old, oldSize, sink);
    return applier.Run(error);
}
