// SPDX-License-Identifier: MIT
#include "base/SecureBuffer.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

void* HeapAllocate(size_t size)
{
    return ::operator new(size);
}

void HeapRelease(void* data, size_t)
{
    ::operator delete(data);
}

constexpr SecureBufferAllocator kHeap{HeapAllocate, HeapRelease};
// Atomic so that buffers on any thread see one allocator; Release asks the current one, which is
// why it may change only while no buffer exists.
std::atomic<const SecureBufferAllocator*> currentAllocator{&kHeap};

unsigned char* Allocate(size_t size)
{
    auto* data = static_cast<unsigned char*>(currentAllocator.load()->allocate(size));
    // New storage starts zeroed, so every byte past the length reads as zero.
    std::memset(data, 0, size);
    return data;
}

void Release(unsigned char* data, size_t size)
{
    if (data == nullptr)
        return;
    // The whole capacity is cleansed, not just the length, because earlier contents may lie beyond
    // it.
    OPENSSL_cleanse(data, size);
    currentAllocator.load()->release(data, size);
}

}  // namespace

void SecureWipe(void* data, size_t length)
{
    if (data != nullptr && length > 0)
        OPENSSL_cleanse(data, length);
}

void SetSecureBufferAllocator(const SecureBufferAllocator* allocator)
{
    currentAllocator.store(allocator != nullptr ? allocator : &kHeap);
}

// At least one byte is allocated, so even an empty buffer has room for its terminator.
SecureBuffer::SecureBuffer(size_t initialCapacity)
    : data(Allocate(std::max<size_t>(initialCapacity, 1))), capacity(std::max<size_t>(initialCapacity, 1))
{
}

SecureBuffer::~SecureBuffer()
{
    Release(data, capacity);
}

void SecureBuffer::Reserve(size_t wanted)
{
    if (wanted <= capacity)
        return;
    // Doubling keeps repeated appends linear.
    const size_t grown = std::max(wanted, capacity * 2);
    unsigned char* bigger = Allocate(grown);
    // Copying length + 1 bytes carries the terminating zero over with the data.
    std::memcpy(bigger, data, length + 1);
    Release(data, capacity);
    data = bigger;
    capacity = grown;
}

void SecureBuffer::SetLength(size_t newLength)
{
    Reserve(newLength + 1);
    length = newLength;
    data[length] = 0;
}

void SecureBuffer::Append(const unsigned char* bytes, size_t count)
{
    const size_t start = length;
    SetLength(start + count);
    // memcpy is skipped for zero bytes, so a null `bytes` is accepted then.
    if (count > 0)
        std::memcpy(data + start, bytes, count);
}

void SecureBuffer::CopyFrom(const SecureBuffer& other)
{
    // Copying into itself would wipe the source before it was read.
    if (&other == this)
        return;
    Wipe();
    Append(other.data, other.length);
}

void SecureBuffer::Wipe()
{
    // The terminator is included; after cleansing it is zero again, as the buffer requires.
    OPENSSL_cleanse(data, length + 1);
    length = 0;
}
