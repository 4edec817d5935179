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
std::atomic<const SecureBufferAllocator*> currentAllocator{&kHeap};

unsigned char* Allocate(size_t size)
{
    auto* data = static_cast<unsigned char*>(currentAllocator.load()->allocate(size));
    std::memset(data, 0, size);
    return data;
}

void Release(unsigned char* data, size_t size)
{
    if (data == nullptr)
        return;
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

SecureBuffer::SecureBuffer(size_t initialCapacity)
    : data_(Allocate(std::max<size_t>(initialCapacity, 1))), capacity_(std::max<size_t>(initialCapacity, 1))
{
}

SecureBuffer::~SecureBuffer()
{
    Release(data_, capacity_);
}

void SecureBuffer::Reserve(size_t capacity)
{
    if (capacity <= capacity_)
        return;
    // Doubling keeps repeated appends linear.
    const size_t grown = std::max(capacity, capacity_ * 2);
    unsigned char* bigger = Allocate(grown);
    std::memcpy(bigger, data_, length_ + 1);
    Release(data_, capacity_);
    data_ = bigger;
    capacity_ = grown;
}

void SecureBuffer::SetLength(size_t length)
{
    Reserve(length + 1);
    length_ = length;
    data_[length_] = 0;
}

void SecureBuffer::Append(const unsigned char* bytes, size_t length)
{
    const size_t start = length_;
    SetLength(start + length);
    if (length > 0)
        std::memcpy(data_ + start, bytes, length);
}

void SecureBuffer::CopyFrom(const SecureBuffer& other)
{
    if (&other == this)
        return;
    Wipe();
    Append(other.data_, other.length_);
}

void SecureBuffer::Wipe()
{
    OPENSSL_cleanse(data_, length_ + 1);
    length_ = 0;
}
