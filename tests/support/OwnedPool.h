// SPDX-License-Identifier: MIT
// Storage for SecureBuffer that the test owns: the blocks a buffer gives back are never returned
// to the heap, so a test can read what they hold after the buffer has let them go.
#pragma once

#include "base/SecureBuffer.h"

#include <cstddef>
#include <string>
#include <vector>

class OwnedPool {
public:
    // Installs itself as the allocator of every SecureBuffer until it goes; create it before
    // the buffers it is to watch.
    explicit OwnedPool(size_t bytes = 64 * 1024);
    ~OwnedPool();
    OwnedPool(const OwnedPool&) = delete;
    OwnedPool& operator=(const OwnedPool&) = delete;

    struct Block {
        size_t offset;
        size_t size;
        bool released;
    };
    const std::vector<Block>& Blocks() const { return blocks_; }
    bool AllZero(const Block& block) const;
    // Whether `text` is anywhere in the storage handed out so far, released or not.
    bool Holds(const std::string& text) const;
    std::string Content(const Block& block, size_t length) const;
    // Writes a recognisable pattern into the whole pool, so zeros can only come from wiping.
    void Poison();

private:
    static void* Allocate(size_t size);
    static void Release(void* data, size_t size);

    static inline OwnedPool* active_ = nullptr;
    std::vector<unsigned char> storage_;
    std::vector<Block> blocks_;
    size_t used_ = 0;
};
