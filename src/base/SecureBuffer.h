// SPDX-License-Identifier: MIT
// A growable byte buffer for secrets. Its bytes are always followed by one zero byte that is
// not part of the length, and every byte it gives back (when it grows, when it is destroyed)
// is overwritten with zeros first, in a way the compiler cannot leave out. It is never shared
// between owners: a buffer that two values referred to could not be wiped by one of them.
#pragma once

#include <cstddef>

class SecureBuffer {
public:
    explicit SecureBuffer(size_t initialCapacity);
    ~SecureBuffer();
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    unsigned char* Data() { return data; }
    const unsigned char* Data() const { return data; }
    size_t Length() const { return length; }
    size_t Capacity() const { return capacity; }

    // Makes room for at least `wanted` bytes, terminator included; moves the bytes into new
    // storage and wipes the old.
    void Reserve(size_t wanted);
    // Sets the length (growing first when needed) and writes the terminating zero byte.
    void SetLength(size_t newLength);
    // Appends `count` bytes, growing as needed. `bytes` must not point into this buffer.
    void Append(const unsigned char* bytes, size_t count);
    // Becomes a copy of `other`'s bytes.
    void CopyFrom(const SecureBuffer& other);
    // Overwrites every byte with zeros; the length becomes 0, the storage is kept.
    void Wipe();

private:
    unsigned char* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

// Overwrites `length` bytes at `data` with zeros, in a way the compiler cannot leave out.
void SecureWipe(void* data, size_t length);

// Where SecureBuffer storage comes from and goes to. The default is the ordinary heap; tests
// install their own so that they can look at memory after a buffer has given it back.
struct SecureBufferAllocator {
    void* (*allocate)(size_t size);
    void (*release)(void* data, size_t size);
};

// Null restores the ordinary heap. Change it only while no SecureBuffer exists.
void SetSecureBufferAllocator(const SecureBufferAllocator* allocator);
