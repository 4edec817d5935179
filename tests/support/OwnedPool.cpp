// SPDX-License-Identifier: MIT
#include "support/OwnedPool.h"

#include <algorithm>
#include <new>

OwnedPool::OwnedPool(size_t bytes)
    : storage_(bytes)
{
    // The allocator is a function-local static, so its address stays valid after the constructor
    // returns and can be installed. Allocate and Release reach this pool only through active_, so
    // just one pool can be watched at a time.
    static const SecureBufferAllocator allocator{Allocate, Release};
    active_ = this;
    SetSecureBufferAllocator(&allocator);
}

OwnedPool::~OwnedPool()
{
    SetSecureBufferAllocator(nullptr);
    active_ = nullptr;
}

bool OwnedPool::AllZero(const Block& block) const
{
    return std::all_of(storage_.begin() + block.offset, storage_.begin() + block.offset + block.size,
                       [](unsigned char c) { return c == 0; });
}

bool OwnedPool::Holds(const std::string& text) const
{
    const auto end = storage_.begin() + used_;
    return std::search(storage_.begin(), end, text.begin(), text.end()) != end;
}

std::string OwnedPool::Content(const Block& block, size_t length) const
{
    return std::string(storage_.begin() + block.offset, storage_.begin() + block.offset + length);
}

void OwnedPool::Poison()
{
    std::fill(storage_.begin(), storage_.end(), 0xA5);
}

void* OwnedPool::Allocate(size_t size)
{
    OwnedPool& pool = *active_;
    // A request that would run past the end throws instead of growing storage_. Growing it could
    // move the blocks already handed out.
    if (pool.used_ + size > pool.storage_.size())
        throw std::bad_alloc();
    void* block = pool.storage_.data() + pool.used_;
    pool.blocks_.push_back({pool.used_, size, false});
    // Each block takes its size rounded up to 16. For example, 20 bytes at used_ 0 gives used_
    // (20+15)/16*16 = 32. The min keeps used_ within storage_ when the last block ends past it.
    pool.used_ = std::min(pool.storage_.size(), pool.used_ + (size + 15) / 16 * 16);
    return block;
}

void OwnedPool::Release(void* data, size_t)
{
    OwnedPool& pool = *active_;
    // The block is found by its start offset only. The size argument is not needed, and the bytes
    // are left in storage_ for the test to read.
    const size_t offset = static_cast<unsigned char*>(data) - pool.storage_.data();
    for (Block& block : pool.blocks_) {
        if (block.offset == offset)
            block.released = true;
    }
}
